#pragma once
// When the sign-in fields' buttons are enabled: the e-mail address
// normalised (NFKC, trimmed, lower-cased; 3 to 320 characters with an at sign
// inside, no line break), and a code of 6 to 10 decimal digits from any
// script. The fields themselves are sent as typed; the service normalises.
// Pure; any thread.
#include <QString>

#include <optional>

namespace Orvanta {

std::optional<QString> normalizedEmail(const QString& text);
bool isSignInCode(const QString& text);

}  // namespace Orvanta
