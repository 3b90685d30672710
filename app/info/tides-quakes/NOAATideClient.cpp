/*
 * Answers a tide request for a coordinate in two steps: it finds the nearest prediction station,
 * then turns that station's hourly levels into a forecast. NOAATideClient::forecast awaits the
 * repository's nearestStation, downloads that station's predictions and has makeForecast decode
 * the body on the pool. The station list is the only data kept between requests; it sits behind a
 * shared pointer, so a lookup already running can finish without its repository. A failed step
 * ends the request with that step's error.
 */
#include "app/info/tides-quakes/NOAATideClient.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrlQuery>

#include <cmath>

#include "app/interfaces/info/StrictTextReaders.h"
#include "app/info/tides-quakes/TideForecastRules.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

// Rounds down to the whole second, so 23:59:59.9 stays on its own UTC day and times before 1970
// also move to the earlier second.
QDateTime utcTime(KestrelwoodCore::Date at) {
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(KestrelwoodCore::unixSeconds(at))),
                                       QTimeZone::utc());
}

// "yyyy-MM-dd HH:mm" in UTC, nothing else.
std::optional<KestrelwoodCore::Date> predictionTime(const QString& text) {
  if (text.size() != 16 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':') {
    return std::nullopt;
  }
  // toInt alone would take a sign, so "+1" could pass as a month. QDate and QTime then refuse
  // digits out of range, such as month 13 or 24:00.
  for (const int index : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) {
    if (text[index] < u'0' || text[index] > u'9') return std::nullopt;
  }
  const QDate date(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
  const QTime time(text.mid(11, 2).toInt(), text.mid(14, 2).toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return KestrelwoodCore::dateFromUnixSeconds(
      static_cast<double>(QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch()));
}

}  // namespace

NOAAStationRepository::NOAAStationRepository(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(std::move(hosts)),
      cached_(std::make_shared<std::optional<std::vector<NOAAStation>>>()) {}

// An empty "stations" array gives an empty list, not a failure. One entry with a missing or
// wrongly typed member rejects the whole body.
std::optional<std::vector<NOAAStation>> NOAAStationRepository::decodeInventory(const QByteArray& body) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), body.size()));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto stations = parsed->find("stations");
  if (stations == parsed->end() || !stations->is_array()) return std::nullopt;
  std::vector<NOAAStation> inventory;
  for (const auto& entry : *stations) {
    if (!entry.is_object()) return std::nullopt;
    const auto id = entry.find("id"), name = entry.find("name"), lat = entry.find("lat"), lng = entry.find("lng");
    if (id == entry.end() || !id->is_string() || name == entry.end() || !name->is_string() || lat == entry.end() ||
        !lat->is_number() || lng == entry.end() || !lng->is_number()) {
      return std::nullopt;
    }
    inventory.push_back({QString::fromStdString(id->get<std::string>()), QString::fromStdString(name->get<std::string>()),
                         lat->get<double>(), lng->get<double>()});
  }
  return inventory;
}

QCoro::Task<OfficialDataResult<NOAAStation>> NOAAStationRepository::nearestStation(double latitude, double longitude,
                                                                                  std::stop_token stop) {
  // The local copy keeps the cache alive while the task is suspended; members are read only before
  // the first co_await. Calls that overlap while the cache is still empty each download the list,
  // and the last to finish leaves its copy.
  auto cached = cached_;
  if (!*cached) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("tidepredictions"));
    const QUrl url = hosts_.url(ServiceHost::noaaTidesAPI, QStringLiteral("/mdapi/prod/webapi/stations.json"), query);
    auto downloading = downloadOfficialData(session_, url, maximumInventoryBytes, stop);
    const auto body = co_await downloading;
    if (!body) co_return std::unexpected(body.error());
    // Tens of thousands of stations: parsed on the pool.
    ThreadPoolWork<std::optional<std::vector<NOAAStation>>> decoding{
        [bytes = body->bytes] { return decodeInventory(bytes); }};
    auto inventory = co_await decoding;
    if (!inventory) co_return std::unexpected(OfficialDataFailure(OfficialDataError::cannotParseResponse));
    *cached = std::move(*inventory);
  }
  // No co_await follows, so no other call on this thread can replace the list while this reference
  // is in use.
  const auto& stations = **cached;
  const auto nearest = nearestTideStation(
      stations, latitude, longitude, [](const NOAAStation& s) { return s.lat; }, [](const NOAAStation& s) { return s.lng; });
  if (!nearest) co_return std::unexpected(OfficialDataFailure(TideServiceError::unavailableForLocation));
  co_return NOAAStation(stations[*nearest]);
}

NOAATideClient::NOAATideClient(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(hosts), stations_(std::make_shared<NOAAStationRepository>(session, hosts)) {}

// The query fixes what makeForecast assumes of the answer: gmt for the times, metric for the
// levels and MLLW for the datum label, so these must change together. With now at 22:00 UTC on 1
// May, begin_date ends in 0501 and end_date, 259,200 s later, in 0504.
QUrl NOAATideClient::predictionsURL(const QString& stationID, KestrelwoodCore::Date now) const {
  const auto day = [](KestrelwoodCore::Date at) { return utcTime(at).date().toString(QStringLiteral("yyyyMMdd")); };
  const std::pair<const char*, QString> items[] = {
      {"product", QStringLiteral("predictions")},
      {"application", QStringLiteral("Orvanta")},
      {"begin_date", day(now)},
      {"end_date", day(now + KestrelwoodCore::TimeInterval(259'200))},
      {"datum", QStringLiteral("MLLW")},
      {"station", stationID},
      {"time_zone", QStringLiteral("gmt")},
      {"units", QStringLiteral("metric")},
      {"interval", QStringLiteral("60")},
      {"format", QStringLiteral("json")},
  };
  QUrlQuery query;
  for (const auto& [name, value] : items) {
    // Encoding comes first because QUrlQuery leaves a '+' as it is and takes '%' sequences as
    // already encoded.
    query.addQueryItem(QString::fromLatin1(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
  return hosts_.url(ServiceHost::noaaTidesAPI, QStringLiteral("/api/prod/datagetter"), query);
}

OfficialDataResult<TideForecast> NOAATideClient::makeForecast(const QByteArray& body, const QString& stationName,
                                                              KestrelwoodCore::Date now) {
  const auto unreadable = std::unexpected(OfficialDataFailure(OfficialDataError::cannotParseResponse));
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), body.size()));
  if (!parsed || !parsed->is_object()) return unreadable;
  const auto predictions = parsed->find("predictions");
  if (predictions == parsed->end() || !predictions->is_array()) return unreadable;
  TideForecast forecast;
  // A row that is not an object with string members t and v fails the whole body; a row of that
  // form whose time or level cannot be read is only left out. Samples keep the answer's order,
  // which the event search below relies on.
  for (const auto& prediction : *predictions) {
    if (!prediction.is_object()) return unreadable;
    const auto t = prediction.find("t"), v = prediction.find("v");
    if (t == prediction.end() || !t->is_string() || v == prediction.end() || !v->is_string()) return unreadable;
    const auto at = predictionTime(QString::fromStdString(t->get<std::string>()));
    const auto level = strictDecimal(QString::fromStdString(v->get<std::string>()));
    if (at && level) forecast.samples.push_back({*at, *level});
  }
  const auto& samples = forecast.samples;
  // Each sample is compared with its two neighbours, so the first and last cannot be events.
  // Levels 0.4, 1.1, 1.1, 0.7 give one high, at the first 1.1, as the second does not rise above
  // its predecessor. Writing index + 1 < size also avoids the wrap-around of size - 1 on an empty
  // list.
  for (std::size_t index = 1; index + 1 < samples.size(); ++index) {
    const auto& previous = samples[index - 1];
    const auto& current = samples[index];
    const auto& next = samples[index + 1];
    // Past samples produce no event but still serve as neighbours of the first upcoming one.
    if (current.date <= now) continue;
    // The first sample of a flat top or bottom is the event.
    if (previous.levelMeters < current.levelMeters && next.levelMeters <= current.levelMeters) {
      forecast.events.push_back({TideEventKind::high, current.date, current.levelMeters});
    } else if (current.levelMeters < previous.levelMeters && current.levelMeters <= next.levelMeters) {
      forecast.events.push_back({TideEventKind::low, current.date, current.levelMeters});
    }
  }
  // This must precede finishTideForecast, which reads a sample without checking that there is one.
  if (samples.size() < 3) return std::unexpected(OfficialDataFailure(TideServiceError::invalidOfficialData));
  forecast.providerName = QStringLiteral("NOAA CO-OPS");
  forecast.stationName = stationName;
  forecast.datumDescription = QStringLiteral("MLLW");
  finishTideForecast(forecast, now);
  return forecast;
}

QCoro::Task<OfficialDataResult<TideForecast>> NOAATideClient::forecast(double latitude, double longitude,
                                                                       KestrelwoodCore::Date now, std::stop_token stop) {
  // Holds the repository for the length of the lookup. This client itself must outlive the lookup
  // too, since session_ and hosts_ are read after it.
  std::shared_ptr<NOAAStationRepository> stations = stations_;
  auto looking = stations->nearestStation(latitude, longitude, stop);
  const auto station = co_await looking;
  if (!station) co_return std::unexpected(station.error());
  auto downloading = downloadOfficialData(session_, predictionsURL(station->id, now), maximumPredictionBytes, stop);
  const auto body = co_await downloading;
  if (!body) co_return std::unexpected(body.error());
  // makeForecast is static and the lambda owns its inputs, so the pool thread touches nothing of
  // this client.
  ThreadPoolWork<OfficialDataResult<TideForecast>> decoding{
      [bytes = body->bytes, name = station->name, now] { return makeForecast(bytes, name, now); }};
  co_return co_await decoding;
}

}  // namespace Orvanta
