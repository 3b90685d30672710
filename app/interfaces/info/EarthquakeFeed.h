#pragma once
// The tides and earthquake modules' records that the application model
// caches for the weather location, and the earthquake feed's client as
// module control asks it for a fresh list. The tides and earthquakes area
// owns the records' fetching and installs its client as
// `AppModel::earthquakeFeedClient`; until then the model holds none.
//
// Records: pure values, any thread. Client: called on the main thread; its
// work runs off it and each call resumes on the main thread. Failures: the
// loading or decoding error's text.
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/Date.h"

namespace Orvanta {

enum class TideTrend { rising, falling, steady };
enum class TideEventKind { high, low };

// Each case's text is both its textual form and its English label
// ("High tide", "Rising"); a case is made from its exact text only.
std::string_view text(TideEventKind kind);
std::string_view text(TideTrend trend);
std::optional<TideEventKind> tideEventKindForText(std::string_view text);
std::optional<TideTrend> tideTrendForText(std::string_view text);

// The tide sources' own failures; transport and status failures are the
// exchange's.
enum class TideServiceError { unavailableForLocation, invalidOfficialData };

std::string_view message(TideServiceError error);

struct TideEvent {
  TideEventKind kind = TideEventKind::high;
  KestrelwoodCore::Date date{};
  double levelMeters = 0;  // relative to the station's datum

  friend bool operator==(const TideEvent&, const TideEvent&) = default;
};

struct TideSample {
  KestrelwoodCore::Date date{};
  double levelMeters = 0;

  friend bool operator==(const TideSample&, const TideSample&) = default;
};

struct TideForecast {
  QString providerName;
  QString stationName;
  QString datumDescription;
  double currentLevelMeters = 0;
  TideTrend trend = TideTrend::steady;
  std::vector<TideSample> samples;
  std::vector<TideEvent> events;  // in the client's order

  friend bool operator==(const TideForecast&, const TideForecast&) = default;
};

struct EarthquakeEvent {
  QString id;
  KestrelwoodCore::Date occurredAt{};
  QString place;
  double magnitude = 0;
  // Both present or both absent; a JMA event has a depth exactly when it
  // has coordinates.
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> depthKilometers;
  std::optional<QString> maximumIntensity;  // the JMA intensity as published
  std::optional<QUrl> detailURL;

  friend bool operator==(const EarthquakeEvent&, const EarthquakeEvent&) = default;
};

struct EarthquakeFeed {
  enum class Provider { jma, usgs };
  Provider provider = Provider::usgs;
  QString regionName;
  KestrelwoodCore::Date fetchedAt{};
  std::vector<EarthquakeEvent> events;  // newest first, at most 12

  friend bool operator==(const EarthquakeFeed&, const EarthquakeFeed&) = default;
};

// The provider's display name, which is also its raw value; a case from
// exactly that text only.
std::string_view displayName(EarthquakeFeed::Provider provider);
std::optional<EarthquakeFeed::Provider> earthquakeProviderForName(std::string_view name);

using EarthquakeFetch = std::expected<EarthquakeFeed, QString>;

class EarthquakeFeedFetching {
 public:
  virtual ~EarthquakeFeedFetching() = default;
  // Whether the coordinate lies in a JMA forecast area; a missing or
  // unreadable area list counts as no area.
  virtual QCoro::Task<bool> isInJMAForecastArea(double latitude, double longitude) = 0;
  // The JMA recent-earthquake list.
  virtual QCoro::Task<EarthquakeFetch> fetchJMAFeed() = 0;
  // The USGS magnitude-2.5 weekly summary, an HTTP status outside 200...299
  // failing as a bad server response; its events filtered for the place and
  // sorted.
  virtual QCoro::Task<EarthquakeFetch> fetchUSGSFeed(QString regionName, QString countryCode,
                                                     KestrelwoodCore::Date fetchedAt) = 0;
};

}  // namespace Orvanta
