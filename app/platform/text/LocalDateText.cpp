/*
 * Writes dates through ICU formatters made for each call in ICU's default locale. The three
 * absolute forms share one helper, whose empty result sends them to Qt's formatting instead. The
 * relative form works from the difference in seconds and has no such fallback: it returns an empty
 * string when ICU fails.
 */
#include "app/platform/text/LocalDateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <cmath>
#include <memory>
#include <utility>

#include "app/platform/text/IcuText.h"

namespace Orvanta {

namespace {

// Empty where ICU has no format or the date is invalid.
QString formatted(std::unique_ptr<icu::DateFormat> format, const QDateTime& date) {
  if (!format || !date.isValid()) return {};
  icu::UnicodeString text;
  // UDate counts milliseconds since the epoch, as Qt does here, so the instant passes unscaled and
  // ICU applies its default time zone.
  format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
  return qStringFromIcu(text);
}

}  // namespace

QString abbreviatedDateShortTimeText(const QDateTime& date) {
  const QString text = formatted(std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
                                     icu::DateFormat::kMedium, icu::DateFormat::kShort)),
                                 date);
  // Qt would write the date in its own time zone, hence the conversion to local time that ICU's
  // path does not need.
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

QString relativeDateText(KestrelwoodCore::Date at, KestrelwoodCore::Date now) {
  const double seconds = (now - at).count();
  const double distance = std::abs(seconds);
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  // Less than a minute either way is "now", so the amounts below are at least 1.
  if (distance < 60) {
    formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, text, status);
  } else {
    // Rounds down to whole units: 5400 seconds is 1.5 hours and gives 1 hour, 172799 seconds still
    // gives 1 day.
    const auto [amount, unit] = distance < 3600    ? std::pair{std::floor(distance / 60), UDAT_REL_UNIT_MINUTE}
                                : distance < 86400 ? std::pair{std::floor(distance / 3600), UDAT_REL_UNIT_HOUR}
                                                   : std::pair{std::floor(distance / 86400), UDAT_REL_UNIT_DAY};
    // ICU takes the direction from the sign: `seconds` is positive when `at` is past, so the
    // amount is negated for "ago".
    formatter.formatNumeric(seconds > 0 ? -amount : amount, unit, text, status);
  }
  if (U_FAILURE(status)) return {};
  return qStringFromIcu(text);
}

}  // namespace Orvanta
