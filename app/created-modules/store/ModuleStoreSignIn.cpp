#include "app/created-modules/store/ModuleStoreSignIn.h"

#include <algorithm>

#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

std::optional<QString> normalizedEmail(const QString& text) {
  const QString normalized = text.normalized(QString::NormalizationForm_KC).trimmed().toLower();
  const qsizetype length = graphemeCount(normalized);
  if (length < 3 || length > 320) return std::nullopt;
  if (normalized.contains(u'\n') || normalized.contains(u'\r')) return std::nullopt;
  const qsizetype at = normalized.lastIndexOf(u'@');
  if (at <= 0 || at == normalized.size() - 1) return std::nullopt;
  return normalized;
}

bool isSignInCode(const QString& text) {
  // Every code point a decimal digit: a digit never joins another into one
  // character, so the count of code points is the count of characters.
  const auto points = text.toUcs4();
  if (points.size() < 6 || points.size() > 10) return false;
  return std::all_of(points.cbegin(), points.cend(),
                     [](char32_t point) { return QChar::category(point) == QChar::Number_DecimalDigit; });
}

}  // namespace Orvanta
