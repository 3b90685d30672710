/*
 * Downloads the agency's JSON list of reports and turns it into an earthquake feed.
 * recentEarthquakes() fetches the body, then has a second client run feed() on the thread pool,
 * where the whole list is decoded before event() judges the reports one by one in list order. A
 * malformed list fails as a whole, while an unusable report is just left out. The set of claimed
 * ids lives for a single feed() call, so nothing carries over between downloads.
 */
#include "app/info/tides-quakes/JMAEarthquakeClient.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include "app/interfaces/info/StrictTextReaders.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

std::optional<std::vector<JMAEarthquakeReport>> decodeJMAReports(const QByteArray& body) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), body.size()));
  // An empty array passes and gives a feed without events, not an error.
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<JMAEarthquakeReport> reports;
  reports.reserve(parsed->size());
  for (const auto& element : *parsed) {
    if (!element.is_object()) return std::nullopt;
    JMAEarthquakeReport report;
    // Pairs each JSON key with the field it fills, so one loop puts the same test to them all. The
    // pointers aim into `report`, which must not be moved away until that loop is done.
    const std::pair<const char*, QString*> members[] = {
        {"ctt", &report.contentTime}, {"eid", &report.eventID},   {"ttl", &report.title},
        {"at", &report.occurredAt},   {"anm", &report.placeName}, {"en_anm", &report.englishPlaceName},
        {"cod", &report.coordinate},  {"mag", &report.magnitude}, {"maxi", &report.maximumIntensity}};
    for (const auto& [key, field] : members) {
      const auto found = element.find(key);
      if (found == element.end() || !found->is_string()) return std::nullopt;
      *field = QString::fromStdString(found->get<std::string>());
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

// Compares with ASCII bounds because QChar::isDigit() also accepts the digits of other scripts.
// Empty text is refused, so no link is made without an id.
bool isASCIIDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

JMAEarthquakeClient::JMAEarthquakeClient(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(std::move(hosts)) {}

bool JMAEarthquakeClient::prefersJapanese() { return QLocale().language() == QLocale::Japanese; }

std::optional<JMAHypocentre> JMAEarthquakeClient::parseCoordinate(const QString& text) {
  // Three signed numbers and a closing slash. In "+35.7+139.8-50000/" the groups are +35.7, +139.8
  // and -50000; the height, in metres, loses its sign and becomes a depth of 50 km. Text without
  // the third number does not match, so its latitude and longitude are not used either.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([+-]\d+(?:\.\d+)?)([+-]\d+(?:\.\d+)?)([+-]\d+(?:\.\d+)?)/$)"));
  if (!pattern.isValid()) return std::nullopt;
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const auto latitude = strictDecimal(match.capturedView(1));
  const auto longitude = strictDecimal(match.capturedView(2));
  const auto height = strictDecimal(match.capturedView(3));
  if (!latitude || !longitude || !height) return std::nullopt;
  return JMAHypocentre{*latitude, *longitude, std::abs(*height) / 1000.0};
}

std::optional<EarthquakeEvent> JMAEarthquakeClient::event(const JMAEarthquakeReport& report,
                                                          QSet<QString>& seenEventIDs, bool prefersJapanese) const {
  // Tested before the id is claimed, so a report of another kind does not use up the id for a
  // wanted report further down the list.
  if (report.title != QStringLiteral("震源・震度情報") && report.title != QStringLiteral("遠地地震に関する情報")) {
    return std::nullopt;
  }
  // Claimed before the checks below: later reports of a rejected first one
  // stay unused.
  if (seenEventIDs.contains(report.eventID)) return std::nullopt;
  seenEventIDs.insert(report.eventID);
  const auto occurredAt = internetDateTime(report.occurredAt, false);
  if (!occurredAt) return std::nullopt;
  const auto magnitude = strictDecimal(report.magnitude);
  if (!magnitude) return std::nullopt;
  if (report.placeName.isEmpty()) return std::nullopt;
  EarthquakeEvent event;
  event.id = report.eventID;
  event.occurredAt = *occurredAt;
  event.magnitude = *magnitude;
  // The condition groups as (prefersJapanese || no English name), so the Japanese name also serves
  // other readers when the English one is empty.
  event.place = prefersJapanese || report.englishPlaceName.isEmpty() ? report.placeName : report.englishPlaceName;
  // The position is optional: when the coordinate cannot be read the event is still returned, with
  // these three fields left at their defaults.
  if (const auto hypocentre = parseCoordinate(report.coordinate)) {
    event.latitude = hypocentre->latitude;
    event.longitude = hypocentre->longitude;
    event.depthKilometers = hypocentre->depthKilometers;
  }
  if (!report.maximumIntensity.isEmpty()) event.maximumIntensity = report.maximumIntensity;
  // The content time joins the address unescaped, so only digits may.
  if (isASCIIDigits(report.contentTime)) {
    QUrl link = hosts_.url(ServiceHost::jmaMultilingual, QStringLiteral("/multi/quake/quake_detail.html"));
    // The query's eventID is filled with the report's content time, not with report.eventID.
    link.setQuery(QStringLiteral("eventID=") + report.contentTime + QStringLiteral("&lang=") +
                  (prefersJapanese ? QStringLiteral("jp") : QStringLiteral("en")));
    if (link.isValid()) event.detailURL = link;
  }
  return event;
}

OfficialDataResult<EarthquakeFeed> JMAEarthquakeClient::feed(const QByteArray& body, KestrelwoodCore::Date now,
                                                             bool prefersJapanese) const {
  const auto reports = decodeJMAReports(body);
  if (!reports) return std::unexpected(OfficialDataFailure(OfficialDataError::cannotParseResponse));
  EarthquakeFeed result;
  result.provider = EarthquakeFeed::Provider::jma;
  result.regionName = QCoreApplication::translate("Orvanta", "Japan");
  result.fetchedAt = now;
  QSet<QString> seen;
  for (const auto& report : *reports) {
    if (auto made = event(report, seen, prefersJapanese)) result.events.push_back(std::move(*made));
  }
  finishEarthquakeEvents(result.events);
  return result;
}

QCoro::Task<OfficialDataResult<EarthquakeFeed>> JMAEarthquakeClient::recentEarthquakes(KestrelwoodCore::Date now,
                                                                                       std::stop_token stop) {
  const QUrl url = hosts_.url(ServiceHost::jmaDisasterInformation, QString::fromLatin1(listPath));
  auto downloading = downloadOfficialData(session_, url, maximumBodyBytes, stop);
  const auto body = co_await downloading;
  if (!body) co_return std::unexpected(body.error());
  // Decoded on the pool by a client of its own: this one may go meanwhile.
  ThreadPoolWork<OfficialDataResult<EarthquakeFeed>> decoding{
      [hosts = hosts_, bytes = body->bytes, now, japanese = prefersJapanese()] {
        // feed() uses the hosts but not the session, so a null session is enough here. The bytes,
        // the time and the language were captured by value before the work left this thread.
        return JMAEarthquakeClient(nullptr, hosts).feed(bytes, now, japanese);
      }};
  co_return co_await decoding;
}

}  // namespace Orvanta
