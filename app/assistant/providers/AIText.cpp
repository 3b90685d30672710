/*
 * Trims text and reduces names to their lower-case letters, so that spacing, digits and
 * punctuation do not affect a comparison.
 */
#include "app/assistant/providers/AIText.h"

namespace Orvanta {

QString trimmedText(const QString& text) { return text.trimmed(); }

QString lettersOnly(const QString& text) {
  QString letters;
  for (const QChar c : text.toLower()) {
    if (c.isLetter()) letters.append(c);
  }
  return letters;
}

}  // namespace Orvanta
