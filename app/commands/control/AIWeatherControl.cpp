// The weather handler: the forecast's place, from a typed name or the
// computer's location, and the number of days shown.
#include <QCoreApplication>
#include <QPointer>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"
#include "app/model/settings-store/SettingsStore.h"

namespace Orvanta {

namespace {

QString weatherReply(const AppModel& model) {
  return QStringLiteral("Weather configured for %1, %2 day(s).")
      .arg(model.weatherLocationName(), QString::number(model.weatherForecastDays()));
}

// The feedback of the failed request, or the refusal of a second one.
AIAppControlError locationNotApplied(const AppModel& model) {
  return AIAppControlError::unavailable(model.weatherLocationFeedback().value_or(
      QCoreApplication::translate("Weather", "A location request is already in progress.")));
}

}  // namespace

QCoro::Task<AIAppControlResult<QString>> controlWeather(AppModel& model, QString command,
                                                        AIControlArguments arguments, std::stop_token stop) {
  // The model can be destroyed while this coroutine is suspended. The guarded pointer then becomes
  // null, which is how the checks after each wait notice it before the plain reference is used
  // again.
  QPointer<AppModel> held(&model);
  if (command == QLatin1String("status")) co_return weatherReply(model);
  if (command == QLatin1String("configure")) {
    const auto days = optionalIntegerArgument("days", arguments);
    // There are two layers here: an error for an argument that cannot be used, and an empty
    // optional for one that was left out. With neither days nor location given, configure changes
    // nothing and replies with the current settings.
    if (!days) co_return std::unexpected(days.error());
    // The forecast has as many days as the settings offer; more would show
    // empty rows.
    constexpr auto range = Settings::weatherForecastDaysRange;
    // Days are checked before the search starts, so a bad number is refused while the place is
    // still unchanged.
    if (*days && (**days < range.lower || **days > range.upper)) {
      co_return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("days must be %1...%2")
                                         .arg(QString::number(range.lower), QString::number(range.upper))));
    }
    const auto location = optionalStringArgument("location", arguments);
    if (!location) co_return std::unexpected(location.error());
    if (*location) {
      auto searching = model.searchWeatherLocation(**location, stop);
      const bool applied = co_await searching;
      // This has to precede the test of the search result, because building that error reads the
      // model.
      if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
      if (!applied) co_return std::unexpected(locationNotApplied(model));
    }
    // Days are stored last: if the location could not be applied, the old number of days stays as
    // well.
    if (*days) model.setWeatherForecastDays(static_cast<int>(**days));
    co_return weatherReply(model);
  }
  if (command == QLatin1String("use_current_location")) {
    auto locating = model.useCurrentWeatherLocation(stop);
    const bool applied = co_await locating;
    if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
    if (!applied) co_return std::unexpected(locationNotApplied(model));
    co_return weatherReply(model);
  }
  co_return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("unsupported weather command '%1'").arg(command)));
}

}  // namespace Orvanta
