// The information caches: the last tracked flight and X feed, kept across
// launches, and the caches of the current weather location.
#include "app/model/AppModel.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/settings-store/SettingsStore.h"

namespace Orvanta {

namespace {

const QString trackedFlightKey = QStringLiteral("cachedTrackedFlight");
const QString trackedFlightVersionKey = QStringLiteral("cachedTrackedFlightVersion");
const QString xPostFeedKey = QStringLiteral("cachedXPostFeed");

// Passing the decoder as a function pointer lets storedRecord serve both record types with one
// body.
template <typename Record>
using RecordDecoder = std::expected<Record, KestrelwoodCore::DecodingError> (*)(const nlohmann::json&);

template <typename Record>
std::optional<Record> storedRecord(const UserDefaults& defaults, const QString& key, RecordDecoder<Record> decode) {
  // Absent data, broken JSON and a record that fails to decode all end as nullopt, so callers
  // can't tell them apart. The stored bytes are left in place.
  const auto data = defaults.data(key);
  if (!data) return std::nullopt;
  const auto json = decodedJSON(*data);
  if (!json) return std::nullopt;
  auto record = decode(*json);
  if (!record) return std::nullopt;
  return std::move(*record);
}

}  // namespace

void AppModel::restoreFeedCaches() {
  // A flight stored in another format is removed before anything reads it.
  Settings::discardStaleTrackedFlightCache(defaults_);
  cachedTrackedFlight = storedRecord(defaults_, trackedFlightKey, &decodeTrackedFlight);
  cachedXPostFeed = storedRecord(defaults_, xPostFeedKey, &decodeXPostFeed);
}

void AppModel::saveCachedTrackedFlight(const TrackedFlight& flight) {
  // The copy in memory is set first, so this session has the flight even if encoding fails and
  // nothing is persisted.
  cachedTrackedFlight = flight;
  const auto data = encodedData(encodeJSON(flight));
  if (!data) return;
  persist(trackedFlightKey, *data);
  // The version goes with the data and is removed with it too, because restoreFeedCaches has stale
  // formats discarded before decoding.
  persist(trackedFlightVersionKey, std::int64_t{Settings::currentTrackedFlightCacheVersion});
}

void AppModel::clearCachedTrackedFlight() {
  cachedTrackedFlight.reset();
  defaults_.removeObject(trackedFlightKey);
  defaults_.removeObject(trackedFlightVersionKey);
}

void AppModel::saveCachedXPostFeed(const XPostFeed& feed) {
  cachedXPostFeed = feed;
  // A failed encoding leaves the previously stored feed in place, while memory already holds the
  // new one.
  if (const auto data = encodedData(encodeJSON(feed))) persist(xPostFeedKey, *data);
}

void AppModel::clearCachedXPostFeed() {
  cachedXPostFeed.reset();
  defaults_.removeObject(xPostFeedKey);
}

// Clears memory only and leaves defaults_ alone. Each fetch time goes with its data, so none
// outlives the forecast or frame it describes. The tracked flight and X feed aren't tied to the
// location and stay.
void AppModel::clearLocationBoundCaches() {
  cachedWeatherForecast.reset();
  cachedWeatherFetchedAt.reset();
  cachedRadarFrame.reset();
  cachedRadarFetchedAt.reset();
  cachedTideForecast.reset();
  cachedTideFetchedAt.reset();
  cachedEarthquakeFeed.reset();
}

void AppModel::setSelectedEarthquakeEvent(std::optional<EarthquakeEvent> event) {
  // Selecting the same event again emits nothing; a real change is stored before the signal, so
  // listeners read the new value.
  if (selectedEarthquakeEvent == event) return;
  selectedEarthquakeEvent = std::move(event);
  emit selectedEarthquakeEventChanged();
}

}  // namespace Orvanta
