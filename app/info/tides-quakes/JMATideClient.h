#pragma once
// Tide forecasts in Japan from JMA's yearly astronomical tide tables: the
// year's station page (stations with their coordinates and chart datum,
// read once per year and kept for the life of the repository) and the
// nearest station's fixed-width yearly text, one line per day. Times are
// Japan time; levels metres above mean sea level where the station gives
// its datum, else above the chart datum.
//
// Safe form: a station code enters a path only as [A-Za-z0-9]+. Pages are
// capped at 2 MiB, a tide text at 1 MiB.
//
// Owner: the regional tide client. Thread: the session's (main) thread.
// Failures: the exchange's, badServerResponse (also for a body that is not
// UTF-8), unavailableForLocation, invalidOfficialData.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/info/tides-quakes/OfficialDataDownload.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

struct JMATideStation {
  QString code;
  QString name;
  double latitude = 0;   // degrees north
  double longitude = 0;  // degrees east
  std::optional<double> chartDatumBelowMSLCentimeters;

  friend bool operator==(const JMATideStation&, const JMATideStation&) = default;
};

class JMATideStationRepository {
 public:
  static constexpr qint64 maximumPageBytes = 2 * 1024 * 1024;

  JMATideStationRepository(QNetworkAccessManager* session, ServiceHosts hosts);

  // The year's nearest station within 200 km; the year's list is fetched
  // once, and kept also when empty.
  QCoro::Task<OfficialDataResult<JMATideStation>> nearestStation(int year, double latitude, double longitude,
                                                                  std::stop_token stop = {});
  static std::vector<JMATideStation> parseStationTable(const QString& page);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  std::shared_ptr<std::map<int, std::vector<JMATideStation>>> cached_;
};

class JMATideClient {
 public:
  static constexpr qint64 maximumTableBytes = 1024 * 1024;

  JMATideClient(QNetworkAccessManager* session, ServiceHosts hosts);

  QCoro::Task<OfficialDataResult<TideForecast>> forecast(double latitude, double longitude, KestrelwoodCore::Date now,
                                                         std::stop_token stop = {});
  // The integer in bytes [from, to) of a line, blanks trimmed.
  static std::optional<int> integerField(const QByteArray& line, int from, int to);
  static OfficialDataResult<TideForecast> makeForecast(const QString& text, const JMATideStation& station,
                                                       KestrelwoodCore::Date now);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  std::shared_ptr<JMATideStationRepository> stations_;
};

// A body as UTF-8, or none when it is not.
std::optional<QString> utf8Text(const QByteArray& bytes);

}  // namespace Orvanta
