// The earthquakes module: how many events it shows, the event its map
// window shows, and a fresh list for the weather location from JMA (inside
// a JMA forecast area) or the USGS weekly feed.
#include <QPointer>

#include <algorithm>
#include <climits>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Answers the assistant's earthquakes commands, and each one that succeeds ends in the same status
// line, built from the model after the change. Status, configure and select finish without
// waiting. Refresh hands over to a second coroutine, which waits for the client and then replaces
// the cached feed as a whole. Select looks only in that cached feed, so an id is good only while
// the feed holding it is cached.
QString earthquakesStatusLine(const AppModel& model) {
  const auto events = model.cachedEarthquakeFeed ? model.cachedEarthquakeFeed->events.size() : 0;
  return QStringLiteral("Earthquakes: showing %1; %2 cached event(s).")
      .arg(QString::number(model.earthquakeDisplayCount()), QString::number(events));
}

QCoro::Task<AIAppControlResult<QString>> refreshEarthquakes(AppModel& model, std::stop_token stop) {
  // The shared pointer is held here so that the client outlives both waits, even if the model goes
  // away.
  const std::shared_ptr<EarthquakeFeedFetching> client = model.earthquakeFeedClient;
  if (!client) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("Earthquake refresh")));
  // Place and time are read before the first wait, so the area check and the fetch use the same
  // location even if it changes in between.
  const QString region = model.weatherLocationName();
  const QString country = model.weatherCountryCode();
  const double latitude = model.weatherLatitude();
  const double longitude = model.weatherLongitude();
  const KestrelwoodCore::Date fetchedAt = model.now();
  // The model can be destroyed during a wait, which leaves the reference dangling. The QPointer
  // turns null then, so each wait is followed by a check before the model is touched again.
  QPointer<AppModel> held(&model);
  auto lookingUp = client->isInJMAForecastArea(latitude, longitude);
  const bool inJMAArea = co_await lookingUp;
  if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
  EarthquakeFetch feed;
  if (inJMAArea) {
    auto fetching = client->fetchJMAFeed();
    feed = co_await fetching;
  } else {
    auto fetching = client->fetchUSGSFeed(region, country, fetchedAt);
    feed = co_await fetching;
  }
  if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
  // A failed fetch keeps the cached feed and the selection.
  if (!feed) co_return std::unexpected(AIAppControlError::unavailable(feed.error()));
  model.cachedEarthquakeFeed = std::make_shared<const EarthquakeFeed>(std::move(*feed));
  co_return earthquakesStatusLine(model);
}

}  // namespace

// The command and arguments are taken by value because the coroutine may outlive the caller's own
// copies.
QCoro::Task<AIAppControlResult<QString>> controlEarthquakes(AppModel& model, QString command,
                                                            AIControlArguments arguments, std::stop_token stop) {
  if (command == QLatin1String("status")) co_return earthquakesStatusLine(model);
  if (command == QLatin1String("configure")) {
    // The result has two layers: the outer one fails on an unusable value, the inner one is empty
    // when the key is absent. Without display_count the setting stays as it is.
    const auto count = optionalIntegerArgument("display_count", arguments);
    if (!count) co_return std::unexpected(count.error());
    // The model clamps to 2...8; a count far outside int reads as its bound.
    if (*count) model.setEarthquakeDisplayCount(static_cast<int>(std::clamp<std::int64_t>(**count, INT_MIN, INT_MAX)));
    co_return earthquakesStatusLine(model);
  }
  if (command == QLatin1String("select")) {
    const auto id = requiredStringArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    // An empty cache and an unknown id end in the same error, which tells the assistant to read
    // the list again.
    if (model.cachedEarthquakeFeed) {
      for (const EarthquakeEvent& event : model.cachedEarthquakeFeed->events) {
        if (event.id == *id) {
          model.setSelectedEarthquakeEvent(event);
          co_return earthquakesStatusLine(model);
        }
      }
    }
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Earthquake event was not found. Read the earthquakes scope again.")));
  }
  if (command == QLatin1String("refresh")) {
    auto refreshing = refreshEarthquakes(model, std::move(stop));
    co_return co_await refreshing;
  }
  co_return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("unsupported earthquakes command '%1'").arg(command)));
}

}  // namespace Orvanta
