#pragma once
// The USGS weekly summary of earthquakes of magnitude 2.5 and above, cut to
// the configured region: for the code "US" the events whose place ends in a
// state, territory or "United States" (name or two-letter code), for another
// code the events naming that country, without a code those naming the last
// part of the place name. At most the 12 newest.
//
// Owner: the regional client. Thread: the session's (main) thread.
// Failures: the exchange's, badServerResponse, cannotParseResponse.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <optional>
#include <stop_token>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/info/tides-quakes/OfficialDataDownload.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

class USGSEarthquakeClient {
 public:
  static constexpr qint64 maximumBodyBytes = 8 * 1024 * 1024;
  static constexpr const char* feedPath = "/earthquakes/feed/v1.0/summary/2.5_week.geojson";
  // The places that stand for the United States, with their postal codes.
  static const std::array<std::pair<const char*, const char*>, 55>& unitedStatesPlaceNames();

  USGSEarthquakeClient(QNetworkAccessManager* session, ServiceHosts hosts);

  QCoro::Task<OfficialDataResult<EarthquakeFeed>> recentEarthquakes(QString locationName, QString countryCode,
                                                                     KestrelwoodCore::Date now,
                                                                     std::stop_token stop = {});

  // The body into the finished feed.
  static OfficialDataResult<EarthquakeFeed> feed(const QByteArray& body, const QString& locationName,
                                                 const QString& countryCode, KestrelwoodCore::Date now);
  // Whether an event's place belongs to the region the code or name gives;
  // the event's longitude tells the state of Georgia from the country.
  static bool placeIsInRegion(const QString& place, const QString& locationName, const QString& countryCode,
                              std::optional<double> longitude = std::nullopt);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
};

}  // namespace Orvanta
