#pragma once
// Text in user-perceived characters (extended grapheme clusters, as ICU's
// character break rules find them), and the trim every provider text gets.
// Pure; any thread. Should ICU refuse a break iterator, code points count.
#include <QString>

namespace Orvanta {

qsizetype characterCount(const QString& text);
// The first `count` characters of `text` (all of it when it has no more).
QString leadingCharacters(const QString& text, qsizetype count);
// Trimmed of Unicode white space and line breaks at both ends.
QString trimmedText(const QString& text);

}  // namespace Orvanta
