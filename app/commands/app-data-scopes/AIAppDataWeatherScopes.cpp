// The weather and radar scopes over a cached forecast or radar frame. Every
// time is in the weather location's zone; the texts from the provider are
// bounded like any outside text.
#include <QStringList>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace AIAppData;

// Applied to each provider text on its own, not to the finished line, so one long text can't push
// out the times and figures beside it.
constexpr qsizetype providerTextLimit = 300;
// Passed to the service as its look-ahead; both texts say "next 12h" as fixed wording, which has
// to change together with it.
constexpr int upcomingHours = 12;
// Periods that began up to half an hour ago still count as upcoming.
constexpr qint64 upcomingGraceSeconds = 1800;

// Provider text stays on its line, so it cannot forge lines of its own.
QString provided(const QString& text) { return boundedLineText(text, providerTextLimit); }
QString celsius(double value) { return fixed(value, 1) + QStringLiteral(" \u00B0C"); }
// Also the answer when a forecast has periods but `upcoming` found all of them too old, so
// "unavailable" does not mean that the cache is empty.
QString listOrUnavailable(const QStringList& lines) {
  return lines.isEmpty() ? QStringLiteral("- unavailable") : lines.join(u'\n');
}
QString umbrella(bool recommended) {
  return recommended ? QStringLiteral("recommended") : QStringLiteral("not needed");
}

// Entries dated no earlier than the grace before `now`, in stored order, at
// most `limit` of them.
template <typename Period, typename Line>
QStringList upcoming(const std::vector<Period>& periods, const QDateTime& now, qsizetype limit, Line&& line) {
  // At 14:20 the bound is 13:50, so the 14:00 period is kept and the 13:00 one dropped. At 14:31
  // the bound is 14:01 and the 14:00 period goes as well. A period exactly on the bound is kept.
  const QDateTime earliest = now.addSecs(-upcomingGraceSeconds);
  QStringList lines;
  for (const auto& period : periods) {
    // Only accepted periods count towards the limit; skipped old ones don't. Nothing is sorted
    // here, so the result is the nearest periods only if the stored list is in date order.
    if (lines.size() == limit) break;
    if (period.date >= earliest) lines.append(line(period));
  }
  return lines;
}

// Takes the first five entries without looking at their dates, so a cache fetched yesterday still
// begins with its first stored day.
template <typename Entry, typename Line>
QStringList firstDays(const std::vector<Entry>& entries, Line&& line) {
  QStringList lines;
  // The type is named because size() and the literal 5 differ in type and std::min could not
  // deduce a common one.
  for (std::size_t index = 0; index < std::min<std::size_t>(entries.size(), 5); ++index) {
    lines.append(line(entries[index]));
  }
  return lines;
}

// Unlike appleText this weighs two signs of rain, the highest probability and a mention in the
// detailed forecast, and it shows at most 8 detailed periods instead of 12.
QString jmaText(const QString& location, const QString& fetched, const JMAForecast& forecast,
                const WeatherForecastServicing& service, const QDateTime& now, const QTimeZone& zone) {
  const QStringList periods = upcoming(forecast.hourly, now, 8, [&](const JMAHourlyPeriod& period) {
    // A period may carry no probability; it is then written as "unavailable", not as 0%, which
    // would read as a dry forecast.
    const auto& probability = period.precipitationProbability;
    return QStringLiteral("- ") + timestampText(period.date, zone) + QStringLiteral(": ") +
           provided(period.weatherText) + QStringLiteral("; temp ") + temperatureText(period.temperatureCelsius) +
           QStringLiteral("; precipitation ") +
           (probability ? QString::number(*probability) + u'%' : QStringLiteral("unavailable"));
  });
  const QStringList daily = firstDays(forecast.periods, [&](const JMAForecastPeriod& period) {
    return QStringLiteral("- ") + timestampText(period.start, zone) + QStringLiteral(": ") +
           provided(period.weatherText);
  });
  // When the service finds no probability the maximum is written as 0%. The rain mention alone
  // then decides about the umbrella.
  const int maximum = service.maximumPrecipitationProbability(forecast, now, upcomingHours).value_or(0);
  const bool mentionsRain = service.rainMention(forecast, now).has_value();
  // Either sign is enough: 40% without a mention recommends the umbrella, and so does 10% with
  // one, while 39% without a mention does not. Both signs are written next to the result, so the
  // reader can see where it came from.
  return QStringLiteral("Location: ") + location + QStringLiteral("\nProvider: Japan Meteorological Agency (") +
         provided(forecast.publishingOffice) + QStringLiteral(")\nForecast area: ") +
         provided(forecast.areaEnglishName) + QStringLiteral(" / ") + provided(forecast.areaName) +
         QStringLiteral("\nCache fetched: ") + fetched + QStringLiteral("\nForecast issued: ") +
         timestampText(forecast.issuedAt, zone) + QStringLiteral("\nOrvanta umbrella recommendation: ") +
         umbrella(maximum >= 40 || mentionsRain) + QStringLiteral("; next 12h maximum ") + QString::number(maximum) +
         QStringLiteral("%; detailed forecast mentions rain: ") + yesNo(mentionsRain) +
         QStringLiteral("\nUpcoming detailed periods:\n") + listOrUnavailable(periods) +
         QStringLiteral("\nDaily forecast:\n") + listOrUnavailable(daily);
}

// Each hourly period here has a plain probability and temperature, so no per-period fallback is
// needed as in jmaText.
QString appleText(const QString& location, const QString& fetched, const AppleWeatherForecast& forecast,
                  const WeatherForecastServicing& service, const QDateTime& now, const QTimeZone& zone) {
  const QStringList hourly = upcoming(forecast.hourly, now, 12, [&](const AppleWeatherPeriod& period) {
    return QStringLiteral("- ") + timestampText(period.date, zone) + QStringLiteral(": ") +
           provided(period.condition) + QStringLiteral("; ") + celsius(period.temperatureCelsius) +
           QStringLiteral("; precipitation ") + QString::number(period.precipitationProbability) + u'%';
  });
  const QStringList daily = firstDays(forecast.daily, [&](const AppleWeatherDay& day) {
    return QStringLiteral("- ") + timestampText(day.date, zone) + QStringLiteral(": ") + provided(day.condition) +
           QStringLiteral("; high ") + celsius(day.highTemperatureCelsius) + QStringLiteral("; low ") +
           celsius(day.lowTemperatureCelsius);
  });
  // There is no rain mention for this provider, so the umbrella rests on the maximum alone: 40
  // recommends it, 39 does not, and a missing value counts as 0.
  const int maximum = service.maximumPrecipitationProbability(forecast, now, upcomingHours).value_or(0);
  return QStringLiteral("Location: ") + location + QStringLiteral("\nProvider: Apple Weather\nCache fetched: ") +
         fetched + QStringLiteral("\nCurrent: ") + provided(forecast.currentCondition) + QStringLiteral(", ") +
         celsius(forecast.currentTemperatureCelsius) + QStringLiteral("\nOrvanta umbrella recommendation: ") +
         umbrella(maximum >= 40) + QStringLiteral("; next 12h maximum ") + QString::number(maximum) +
         QStringLiteral("%\nHourly forecast:\n") + listOrUnavailable(hourly) + QStringLiteral("\nDaily forecast:\n") +
         listOrUnavailable(daily);
}

// The fetch time is kept apart from the forecast, so it can be missing while a forecast exists;
// the text then says "unknown" and the rest is still written.
QString fetchedText(const OptionalDateTime& fetchedAt, const QTimeZone& zone) {
  return fetchedAt ? timestampText(*fetchedAt, zone) : QStringLiteral("unknown");
}

}  // namespace

std::optional<QString> cachedWeatherAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone) {
  const auto& service = model.weatherForecastService;
  // The service is needed besides the forecast because the precipitation maximum and the rain
  // mention are computed by it.
  if (!model.cachedWeatherForecast || !service) return std::nullopt;
  const QString location = model.weatherLocationName();
  const QString fetched = fetchedText(model.cachedWeatherFetchedAt, zone);
  // Both branches return a QString, as std::visit needs one result type for every alternative; it
  // is wrapped into the optional on return.
  return std::visit(
      [&](const auto& forecast) {
        // The choice has to be made at compile time, because each helper accepts only its own
        // forecast type. Everything that isn't a JMAForecast goes to appleText, so a further
        // provider needs a branch of its own here.
        if constexpr (std::is_same_v<std::decay_t<decltype(forecast)>, JMAForecast>) {
          return jmaText(location, fetched, forecast, *service, now, zone);
        } else {
          return appleText(location, fetched, forecast, *service, now, zone);
        }
      },
      model.cachedWeatherForecast->forecast);
}

// The frame comes from the caller, while the place name and the fetch time are read from the
// model, so the frame passed in should be the cached one. Observed and fetched times are both
// given because a recently fetched frame can show an older observation.
QString cachedRadarAppDataText(const AppModel& model, const JMARadarFrame& frame, const QTimeZone& zone) {
  return QStringLiteral("Provider: Japan Meteorological Agency\nLocation center: ") + model.weatherLocationName() +
         QStringLiteral("\nRadar frame observed: ") + timestampText(frame.observedAt, zone) +
         QStringLiteral("\nCache fetched: ") + fetchedText(model.cachedRadarFetchedAt, zone) +
         QStringLiteral(
             "\nA radar image frame is available in Orvanta, but the cached metadata does not quantify precipitation "
             "at the exact point. Do not infer whether it is raining from frame availability alone; use the weather "
             "scope for forecast precipitation.");
}

}  // namespace Orvanta
