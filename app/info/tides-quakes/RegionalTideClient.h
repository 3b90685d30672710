#pragma once
// The one entry point for tide forecasts: JMA's tables for a place in (or
// within 0.05° of) a JMA forecast area, NOAA CO-OPS elsewhere; a missing
// area map counts as outside. The chosen source's failure is the answer:
// neither stands in for the other. Each source keeps its station list for
// the life of this client.
//
// Owner: the tide dashboard. Thread: main thread.
#include <memory>
#include <stop_token>

#include "app/info/tides-quakes/JMATideClient.h"
#include "app/info/tides-quakes/NOAATideClient.h"
#include "app/info/weather/JMAForecastAreaMap.h"

namespace Orvanta {

class RegionalTideClient {
 public:
  RegionalTideClient(QNetworkAccessManager* session, ServiceHosts hosts, std::shared_ptr<JMAForecastAreaMap> areas);

  QCoro::Task<OfficialDataResult<TideForecast>> forecast(double latitude, double longitude, KestrelwoodCore::Date now,
                                                         std::stop_token stop = {});
  // Tells when the area map arrives, after which a place may get another source.
  JMAForecastAreaNotices* areaNotices() const { return areas_ ? areas_->notices() : nullptr; }

 private:
  std::shared_ptr<JMATideClient> jma_;
  std::shared_ptr<NOAATideClient> noaa_;
  std::shared_ptr<JMAForecastAreaMap> areas_;
};

}  // namespace Orvanta
