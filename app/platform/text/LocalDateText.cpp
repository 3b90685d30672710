#include "app/platform/text/LocalDateText.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <memory>

namespace Orvanta {

namespace {

// Empty where ICU has no format or the date is invalid.
QString formatted(std::unique_ptr<icu::DateFormat> format, const QDateTime& date) {
  if (!format || !date.isValid()) return {};
  icu::UnicodeString text;
  format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

QString abbreviatedDateShortTimeText(const QDateTime& date) {
  const QString text = formatted(std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
                                     icu::DateFormat::kMedium, icu::DateFormat::kShort)),
                                 date);
  return text.isEmpty() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat) : text;
}

QString abbreviatedDateText(const QDateTime& date) {
  const QString text =
      formatted(std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium)), date);
  return text.isEmpty() ? QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat) : text;
}

QString shortTimeText(const QDateTime& date) {
  const QString text =
      formatted(std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort)), date);
  return text.isEmpty() ? date.toLocalTime().time().toString(QStringLiteral("HH:mm")) : text;
}

}  // namespace Orvanta
