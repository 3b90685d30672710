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
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/Date.h"

namespace Orvanta {

enum class TideTrend { rising, falling, steady };
enum class TideEventKind { high, low };

struct TideEvent {
  TideEventKind kind = TideEventKind::high;
  KestrelwoodCore::Date date{};
  double levelMeters = 0;  // relative to the station's datum
};

struct TideSample {
  KestrelwoodCore::Date date{};
  double levelMeters = 0;
};

struct TideForecast {
  QString providerName;
  QString stationName;
  QString datumDescription;
  double currentLevelMeters = 0;
  TideTrend trend = TideTrend::steady;
  std::vector<TideSample> samples;
  std::vector<TideEvent> events;  // in the client's order
};

struct EarthquakeEvent {
  QString id;
  KestrelwoodCore::Date occurredAt{};
  QString place;
  double magnitude = 0;
  double latitude = 0;
  double longitude = 0;
  std::optional<double> depthKilometers;
  std::optional<QString> maximumIntensity;  // the JMA intensity as published
  std::optional<QUrl> detailURL;
};

struct EarthquakeFeed {
  enum class Provider { jma, usgs };
  Provider provider = Provider::usgs;
  QString regionName;
  KestrelwoodCore::Date fetchedAt{};
  std::vector<EarthquakeEvent> events;  // newest first
};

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
