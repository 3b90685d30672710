/*
 * Two stateless checks tell whether typed sign-in text is complete enough to send.
 */
#include "app/created-modules/store/ModuleStoreSignIn.h"

#include <algorithm>

#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

std::optional<QString> normalizedEmail(const QString& text) {
  // Compatibility normalisation comes first, so a full-width at sign has become a plain one before
  // it is searched for below.
  const QString normalized = text.normalized(QString::NormalizationForm_KC).trimmed().toLower();
  const qsizetype length = graphemeCount(normalized);
  if (length < 3 || length > 320) return std::nullopt;
  if (normalized.contains(u'\n') || normalized.contains(u'\r')) return std::nullopt;
  const qsizetype at = normalized.lastIndexOf(u'@');
  // No at sign gives -1 and "@ab" gives 0; "ab@" gives 2, the last index. All three are refused.
  if (at <= 0 || at == normalized.size() - 1) return std::nullopt;
  return normalized;
}

bool isSignInCode(const QString& text) {
  const QStringList characters = graphemes(text);
  if (characters.size() < 6 || characters.size() > 10) return false;
  return std::all_of(characters.cbegin(), characters.cend(), isNumericCharacter);
}

}  // namespace Orvanta
