#pragma once
// Tide forecasts outside Japan from NOAA CO-OPS: the station inventory of
// tide-prediction stations (downloaded once, kept also when empty, tried
// again after a failure) and the nearest station's hourly predictions, in
// UTC and metres above MLLW, for the UTC days from today to three days on.
//
// Owner: the regional tide client. Thread: the session's (main) thread; the
// bodies are decoded on the thread pool.
// Failures: the exchange's, badServerResponse, cannotParseResponse,
// unavailableForLocation, invalidOfficialData.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/info/tides-quakes/OfficialDataDownload.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

struct NOAAStation {
  QString id;
  QString name;
  double lat = 0;
  double lng = 0;

  friend bool operator==(const NOAAStation&, const NOAAStation&) = default;
};

class NOAAStationRepository {
 public:
  static constexpr qint64 maximumInventoryBytes = 8 * 1024 * 1024;

  NOAAStationRepository(QNetworkAccessManager* session, ServiceHosts hosts);

  QCoro::Task<OfficialDataResult<NOAAStation>> nearestStation(double latitude, double longitude,
                                                               std::stop_token stop = {});
  static std::optional<std::vector<NOAAStation>> decodeInventory(const QByteArray& body);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  std::shared_ptr<std::optional<std::vector<NOAAStation>>> cached_;
};

class NOAATideClient {
 public:
  static constexpr qint64 maximumPredictionBytes = 1024 * 1024;

  NOAATideClient(QNetworkAccessManager* session, ServiceHosts hosts);

  QCoro::Task<OfficialDataResult<TideForecast>> forecast(double latitude, double longitude, KestrelwoodCore::Date now,
                                                         std::stop_token stop = {});
  // The predictions request's address for a station and time.
  QUrl predictionsURL(const QString& stationID, KestrelwoodCore::Date now) const;
  static OfficialDataResult<TideForecast> makeForecast(const QByteArray& body, const QString& stationName,
                                                       KestrelwoodCore::Date now);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  std::shared_ptr<NOAAStationRepository> stations_;
};

}  // namespace Orvanta
