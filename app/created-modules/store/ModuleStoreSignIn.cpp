#include "app/created-modules/store/ModuleStoreSignIn.h"

#include "app/platform/GraphemeText.h"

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

std::optional<QString> normalizedSignInCode(const QString& text) {
  // Every code point a decimal digit: a digit never joins another into one
  // character, so the count of code points is the count of characters.
  QString digits;
  for (const char32_t point : text.toUcs4()) {
    const int value = QChar::digitValue(point);
    if (value < 0 || QChar::category(point) != QChar::Number_DecimalDigit) return std::nullopt;
    digits += QChar(u'0' + value);
  }
  if (digits.size() < 6 || digits.size() > 10) return std::nullopt;
  return digits;
}

}  // namespace Orvanta
