#pragma once
// What the sign-in fields send: the e-mail address normalised (NFKC,
// trimmed, lower-cased; 3 to 320 characters with an at sign inside, no line
// break) and the code's decimal digits in ASCII (6 to 10 of them, from any
// script). None where the field's text may not be sent, which is also what
// keeps the field's button disabled.
// Pure; any thread.
#include <QString>

#include <optional>

namespace Orvanta {

std::optional<QString> normalizedEmail(const QString& text);
std::optional<QString> normalizedSignInCode(const QString& text);

}  // namespace Orvanta
