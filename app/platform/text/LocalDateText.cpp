#include "app/platform/text/LocalDateText.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <memory>

namespace Orvanta {

QString abbreviatedDateShortTimeText(const QDateTime& date) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
  if (!format || !date.isValid()) return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
  icu::UnicodeString text;
  format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace Orvanta
