#pragma once
// Recent earthquakes for a configured place: JMA's list when the coordinate
// lies in (or within 0.05° of) a JMA forecast area, the USGS feed elsewhere.
// The choice rests on the coordinate alone; a missing area map counts as
// outside. Neither provider stands in for the other, and nothing is kept
// between calls. It is also the model's `earthquakeFeedClient`, which module
// control refreshes through.
//
// Owner: the application (shared by the card and module control). Thread:
// main thread. Failures: the chosen provider's, unchanged.
#include <QNetworkAccessManager>

#include <memory>
#include <stop_token>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/info/tides-quakes/JMAEarthquakeClient.h"
#include "app/info/tides-quakes/USGSEarthquakeClient.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

// Whether a coordinate is served by JMA; the map's own fetch when due.
QCoro::Task<bool> isInJMAForecastArea(std::shared_ptr<JMAForecastAreaMap> areas, double latitude,
                                      double longitude);

class RegionalEarthquakeClient final : public EarthquakeFeedFetching {
 public:
  RegionalEarthquakeClient(QNetworkAccessManager* session, ServiceHosts hosts,
                           std::shared_ptr<JMAForecastAreaMap> areas, std::shared_ptr<Clock> clock);

  QCoro::Task<OfficialDataResult<EarthquakeFeed>> recentEarthquakes(double latitude, double longitude,
                                                                     QString locationName, QString countryCode,
                                                                     KestrelwoodCore::Date now,
                                                                     std::stop_token stop = {});

  QCoro::Task<bool> isInJMAForecastArea(double latitude, double longitude) override;
  // Tells when the area map arrives, after which a place may get another source.
  JMAForecastAreaNotices* areaNotices() const { return areas_ ? areas_->notices() : nullptr; }
  QCoro::Task<EarthquakeFetch> fetchJMAFeed() override;
  QCoro::Task<EarthquakeFetch> fetchUSGSFeed(QString regionName, QString countryCode,
                                             KestrelwoodCore::Date fetchedAt) override;

 private:
  JMAEarthquakeClient jma_;
  USGSEarthquakeClient usgs_;
  std::shared_ptr<JMAForecastAreaMap> areas_;
  std::shared_ptr<Clock> clock_;
};

}  // namespace Orvanta
