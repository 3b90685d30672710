#pragma once
// JMA's list of recent earthquake reports: the hypocentre-and-intensity and
// distant-earthquake reports, one event per earthquake (the first such
// report in the list claims its id), each linked to the agency's detail page
// in the user's language. At most the 12 newest; the region is "Japan".
//
// Owner: the regional client. Thread: the session's (main) thread; the
// list is decoded on the thread pool.
// Failures: the exchange's, badServerResponse, cannotParseResponse (an
// element without all nine text members fails the whole list).
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/info/tides-quakes/OfficialDataDownload.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

struct JMAEarthquakeReport {
  QString contentTime;  // "ctt"
  QString eventID;      // "eid"
  QString title;        // "ttl"
  QString occurredAt;   // "at"
  QString placeName;    // "anm"
  QString englishPlaceName;  // "en_anm"
  QString coordinate;   // "cod", ISO 6709
  QString magnitude;    // "mag"
  QString maximumIntensity;  // "maxi"
};

struct JMAHypocentre {
  double latitude;
  double longitude;
  double depthKilometers;
};

class JMAEarthquakeClient {
 public:
  static constexpr qint64 maximumBodyBytes = 2 * 1024 * 1024;
  static constexpr const char* listPath = "/bosai/quake/data/list.json";

  JMAEarthquakeClient(QNetworkAccessManager* session, ServiceHosts hosts);

  QCoro::Task<OfficialDataResult<EarthquakeFeed>> recentEarthquakes(KestrelwoodCore::Date now,
                                                                     std::stop_token stop = {});

  // The user's language is Japanese.
  static bool prefersJapanese();
  OfficialDataResult<EarthquakeFeed> feed(const QByteArray& body, KestrelwoodCore::Date now,
                                          bool prefersJapanese) const;
  // One report into an event, claiming its id in `seenEventIDs`; none when
  // a step rejects it.
  std::optional<EarthquakeEvent> event(const JMAEarthquakeReport& report, QSet<QString>& seenEventIDs,
                                       bool prefersJapanese) const;
  static std::optional<JMAHypocentre> parseCoordinate(const QString& text);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
};

}  // namespace Orvanta
