#pragma once
// The trim every provider text gets. Pure; any thread. Counting and cutting
// in user-perceived characters is GraphemeText's.
#include <QString>

namespace Orvanta {

// Trimmed of Unicode white space and line breaks at both ends.
QString trimmedText(const QString& text);

// The letters alone, lower-cased: the loose form in which the assistant's
// names of presets, modules and instruments are compared.
QString lettersOnly(const QString& text);

}  // namespace Orvanta
