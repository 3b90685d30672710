/*
 * Formats a fraction with ICU's percent pattern for the default locale, or with Qt's number and
 * percent sign when ICU gives no formatter.
 */
#include "app/platform/text/LocalPercentText.h"

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <memory>

#include "app/platform/text/IcuText.h"

namespace Orvanta {

QString localePercentText(double fraction) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(status));
  if (U_SUCCESS(status) && format) {
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    // ICU's percent format multiplies by 100 itself, so 0.42 goes in as it is.
    format->format(fraction, text);
    return qStringFromIcu(text);
  }
  // Without ICU's patterns the locale's sign follows the number.
  return QLocale().toString(fraction * 100, 'f', 0) + QLocale().percent();
}

}  // namespace Orvanta
