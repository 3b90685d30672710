/*
 * Reads forecasts down to the few values the weather views and the model need: a category, a
 * highest precipitation chance, a rain mention, a temperature text. Codes and Japanese texts are
 * each mapped to a category by their own rules, and the service class passes its calls on to the
 * free functions here. Fixed English texts double as translation keys, so changing one here also
 * changes the key it is looked up by. Nothing is kept between calls except the Tokyo time zone.
 */
#include "app/info/weather/WeatherService.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace Orvanta {

namespace {

// Optional sign, then one or more digits, within 64 bits.
std::optional<long long> signedDecimal(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  // Empty text leaves here, so reading the first character below is in bounds.
  if (text.isEmpty() || bytes.size() != text.size()) return std::nullopt;
  const char* first = bytes.constData();
  const char* last = first + bytes.size();
  bool negative = false;
  // std::from_chars accepts a minus but no plus, so the sign is taken off here and only a minus is
  // put back.
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  // A sign with no digits after it is not a number.
  if (first == last) return std::nullopt;
  for (const char* c = first; c != last; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
  }
  // Parsed with the sign so that the 64-bit minimum reads.
  const std::string digits = (negative ? "-" : "") + std::string(first, last);
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits beyond 64 bits come back as an error from std::from_chars and read as no number, not as
  // a clamped one.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

const QTimeZone& japanTime() {
  static const QTimeZone zone("Asia/Tokyo");
  return zone;
}

}  // namespace

QString localizedWeatherText(std::string_view english) {
  // translate() needs a terminated string, which a string_view does not promise; the temporary
  // copy lives until the call returns.
  return QCoreApplication::translate("Orvanta", std::string(english).c_str());
}

std::string_view label(JMAWeatherCategory category) {
  switch (category) {
    case JMAWeatherCategory::clear:
      return "Clear";
    case JMAWeatherCategory::partlyCloudy:
      return "Partly cloudy";
    case JMAWeatherCategory::overcast:
      return "Overcast";
    case JMAWeatherCategory::rain:
      return "Rain";
    case JMAWeatherCategory::snow:
      return "Snow";
    case JMAWeatherCategory::thunderstorms:
      return "Thunderstorms";
  }
  return {};
}

QString localizedLabel(JMAWeatherCategory category) { return localizedWeatherText(label(category)); }

JMAWeatherCategory weatherCategoryForCode(const QString& weatherCode) {
  const auto number = signedDecimal(weatherCode);
  if (!number) return JMAWeatherCategory::overcast;
  // The listed codes must be matched before the division below: 119 / 100 is 1 and would come out
  // as partly cloudy.
  switch (*number) {
    case 119:
    case 219:
    case 240:
    case 350:
    case 450:
      return JMAWeatherCategory::thunderstorms;
    default:
      break;
  }
  // "100" is clear and "101" partly cloudy; "200" is overcast and "201" partly cloudy. A negative,
  // one-digit or four-digit number such as "1000" (quotient 10) falls to the default.
  switch (*number / 100) {
    case 1:
      return *number == 100 ? JMAWeatherCategory::clear : JMAWeatherCategory::partlyCloudy;
    case 2:
      return *number == 200 ? JMAWeatherCategory::overcast : JMAWeatherCategory::partlyCloudy;
    case 3:
      return JMAWeatherCategory::rain;
    case 4:
      return JMAWeatherCategory::snow;
    default:
      return JMAWeatherCategory::overcast;
  }
}

JMAWeatherCategory weatherCategoryForText(const QString& weatherText) {
  // The order of the tests is the priority: a text naming both clear sky and rain is rain, and one
  // naming both rain and snow is snow.
  if (weatherText.contains(QChar(0x96F7))) return JMAWeatherCategory::thunderstorms;
  if (weatherText.contains(QChar(0x96EA))) return JMAWeatherCategory::snow;
  if (weatherText.contains(QChar(0x96E8))) return JMAWeatherCategory::rain;
  if (weatherText.contains(QChar(0x6674))) return JMAWeatherCategory::clear;
  return JMAWeatherCategory::overcast;
}

std::optional<JMAWeatherCategory> precipitationCategoryForText(const QString& weatherText) {
  // Snow is not tested, so a snow-only text gives none, while a text with both snow and rain gives
  // rain here.
  if (weatherText.contains(QChar(0x96F7))) return JMAWeatherCategory::thunderstorms;
  if (weatherText.contains(QChar(0x96E8))) return JMAWeatherCategory::rain;
  return std::nullopt;
}

std::optional<JMAWeatherCategory> weatherCategory(const JMAForecast& forecast, const QDateTime& on) {
  // Both instants are moved to Tokyo before their dates are compared: 16:00 UTC is already 01:00
  // of the next day there.
  const QDate day = on.toTimeZone(japanTime()).date();
  for (const auto& period : forecast.periods) {
    // The first period on that day settles the answer, even when its text is dry; later periods of
    // the same day are not looked at.
    if (period.start.toTimeZone(japanTime()).date() == day) return precipitationCategoryForText(period.weatherText);
  }
  return std::nullopt;
}

std::optional<int> maximumPrecipitationProbability(const JMAForecast& forecast, const QDateTime& from, int hours) {
  const QDateTime end = from.addSecs(static_cast<qint64>(hours) * 3600);
  std::optional<int> largest;
  for (const auto& period : forecast.precipitationPeriods) {
    // Both comparisons are strict, so periods that only touch the window are left out. From 10:00
    // for 3 hours, 06:00–12:00 and 12:00–18:00 count, but one ending at 10:00 or starting at 13:00
    // does not.
    if (period.end > from && period.start < end) largest = std::max(largest.value_or(period.probability), period.probability);
  }
  return largest;
}

std::optional<int> maximumPrecipitationProbability(const AppleWeatherForecast& forecast, const QDateTime& from,
                                                   int hours) {
  const QDateTime end = from.addSecs(static_cast<qint64>(hours) * 3600);
  std::optional<int> largest;
  for (const auto& hour : forecast.hourly) {
    // An hour counts by its stamp, not its span: from 10:20 for 3 hours takes 11:00, 12:00 and
    // 13:00 but not 10:00.
    if (hour.date >= from && hour.date < end) {
      largest = std::max(largest.value_or(hour.precipitationProbability), hour.precipitationProbability);
    }
  }
  return largest;
}

QString formattedTemperature(std::optional<double> celsius) {
  if (!celsius || !std::isfinite(*celsius)) return QStringLiteral("\u2014");
  // Doubling, rounding and halving gives half-degree steps: 12.3 becomes 24.6, then 25, then 12.5;
  // 12.2 becomes 24 and shows as 12 without a decimal.
  const double rounded = std::round(*celsius * 2) / 2;
  const bool whole = rounded == std::trunc(rounded);
  // Negative zero would read "-0".
  const double shown = rounded == 0 ? 0.0 : rounded;
  return QLocale().toString(shown, 'f', whole ? 0 : 1) + QStringLiteral("\u00B0C");
}

std::string_view message(WeatherServiceError error) {
  switch (error) {
    case WeatherServiceError::locationNotFound:
      return "No matching location was found. Try adding a prefecture or country.";
    case WeatherServiceError::areaMapUnavailable:
      return "The bundled JMA forecast area map is unavailable.";
    case WeatherServiceError::outsideJMAForecastArea:
      return "JMA forecasts are available for locations in Japan.";
    case WeatherServiceError::forecastAreaMissing:
      return "JMA did not include the selected area in this forecast.";
  }
  return {};
}

QString localizedMessage(WeatherServiceError error) { return localizedWeatherText(message(error)); }

std::optional<int> WeatherForecastService::maximumPrecipitationProbability(const JMAForecast& forecast,
                                                                           const QDateTime& from, int hours) const {
  // The qualification is needed: the member's name hides the free function, and an unqualified
  // call would call this method again without end.
  return Orvanta::maximumPrecipitationProbability(forecast, from, hours);
}

std::optional<int> WeatherForecastService::maximumPrecipitationProbability(const AppleWeatherForecast& forecast,
                                                                           const QDateTime& from, int hours) const {
  return Orvanta::maximumPrecipitationProbability(forecast, from, hours);
}

std::optional<JMARainMention> WeatherForecastService::rainMention(const JMAForecast& forecast,
                                                                  const QDateTime& on) const {
  // An empty category equals neither value below, so a day without a period and a dry day both
  // give no mention.
  const auto category = weatherCategory(forecast, on);
  if (category == JMAWeatherCategory::thunderstorms) return JMARainMention::thunder;
  if (category == JMAWeatherCategory::rain) return JMARainMention::rain;
  return std::nullopt;
}

}  // namespace Orvanta
