#pragma once
// Text measured in user-perceived characters (extended grapheme clusters, as
// ICU's character break rules find them): an emoji sequence joined by
// zero-width joiners, a flag or a letter with its combining marks is one
// character. Pure; any thread.
// Failures: none reported. Should ICU refuse to open a break iterator, the
// text is counted by code points instead, so a cut never splits a surrogate
// pair.
#include <QString>
#include <QStringList>

namespace Orvanta {

qsizetype graphemeCount(const QString& text);

// The first `count` user-perceived characters of `text` (all of it when it
// has no more; nothing for a count of 0 or less).
QString graphemePrefix(const QString& text, qsizetype count);

// The user-perceived characters of `text`, in order.
QStringList graphemes(const QString& text);

// Whether the character (its first code point) has a Unicode numeric type:
// a digit of any script, a number letter such as "Ⅻ", or another number
// such as "①", "½" or the ideograph "一".
bool isNumericCharacter(const QString& character);

// At most `limit` UTF-16 units of `text`, never half a surrogate pair: a
// cheap bound on a text's length where characters need not be whole.
QString unitPrefix(const QString& text, qsizetype limit);

}  // namespace Orvanta
