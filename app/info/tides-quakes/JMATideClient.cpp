/*
 * Builds a tide forecast from the agency's yearly pages. forecast() takes the year from Japan's
 * clock, asks the repository for the nearest station, downloads that station's text for the same
 * year and gives it to makeForecast(), which cuts fixed byte columns into hourly levels and high
 * and low tides. The repository keeps the station lists by year in a shared map, so a later lookup
 * in the same year needs no download.
 */
#include "app/info/tides-quakes/JMATideClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "app/interfaces/info/StrictTextReaders.h"
#include "app/info/tides-quakes/TideForecastRules.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

// Japan is at UTC+9 all year, without summer time, so one fixed shift serves in both directions.
constexpr qint64 japanOffsetSeconds = 9 * 3600;

// Degrees and minutes from the first two runs of digits ("35°41.2'N").
std::optional<double> degreesAndMinutes(const QString& text) {
  QStringList runs;
  QString run;
  // The added blank closes a run of digits that reaches the end of the text; without it that run
  // would not be stored.
  for (const QChar c : text + u' ') {
    if (c.isDigit()) {
      run += c;
    } else if (!run.isEmpty()) {
      runs << run;
      run.clear();
    }
  }
  // "35°41.2'N" gives the runs 35, 41 and 2, of which the first two count: 35 + 41/60 is about
  // 35.683.
  if (runs.size() < 2) return std::nullopt;
  const auto degrees = strictDecimal(runs[0]);
  const auto minutes = strictDecimal(runs[1]);
  if (!degrees || !minutes) return std::nullopt;
  return *degrees + *minutes / 60;
}

bool isSafeStationCode(const QString& code) {
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9]+$"));
  return safe.match(code).hasMatch();
}

// The instant of a Japan wall-clock time, when it exists.
std::optional<KestrelwoodCore::Date> japanTime(int year, int month, int day, int hour, int minute) {
  const QDate date(year, month, day);
  if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  // Reads the wall-clock time as if it were UTC, then takes nine hours off: 08:00 on 1 January
  // becomes 23:00 UTC on 31 December.
  const qint64 seconds = QDateTime(date, QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch() - japanOffsetSeconds;
  return KestrelwoodCore::dateFromUnixSeconds(static_cast<double>(seconds));
}

// Lines at every line break, CR LF as one; empty lines dropped.
QStringList tideLines(const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
  return text.split(breaks, Qt::SkipEmptyParts);
}

}  // namespace

std::optional<QString> utf8Text(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the bytes an error, instead of being held
  // back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The type must be QString and not auto: decode() returns a lazy object, and hasError() tells
  // something only once the conversion has run.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

JMATideStationRepository::JMATideStationRepository(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(std::move(hosts)),
      cached_(std::make_shared<std::map<int, std::vector<JMATideStation>>>()) {}

// A matching row gives code, name, latitude, longitude and datum, in that order. A row with an
// unreadable coordinate is skipped, while an unreadable datum leaves just that field empty and
// keeps the station.
std::vector<JMATideStation> JMATideStationRepository::parseStationTable(const QString& page) {
  static const QRegularExpression row(QStringLiteral(
      R"((?s)<tr\s+class="mtx"><td>\d+</td>\s*<td>([^<]+)</td><td><a[^>]*>([^<]+)</a></td>\s*<td>([^<]+)</td>\s*<td>([^<]+)</td>\s*<td>([^<]+)</td>)"));
  std::vector<JMATideStation> stations;
  for (auto it = row.globalMatch(page); it.hasNext();) {
    const auto match = it.next();
    const auto latitude = degreesAndMinutes(match.captured(3));
    if (!latitude) continue;
    const auto longitude = degreesAndMinutes(match.captured(4));
    if (!longitude) continue;
    stations.push_back({match.captured(1).trimmed(), match.captured(2).trimmed(), *latitude, *longitude,
                        strictDecimal(match.captured(5).trimmed())});
  }
  return stations;
}

QCoro::Task<OfficialDataResult<JMATideStation>> JMATideStationRepository::nearestStation(int year, double latitude,
                                                                                        double longitude,
                                                                                        std::stop_token stop) {
  // The coroutine's own copy keeps the map alive if the repository goes while the page is
  // downloading.
  auto cached = cached_;
  // A failed download or a page that is not UTF-8 stores nothing, so the next call asks again.
  if (!cached->contains(year)) {
    const QUrl url = hosts_.url(ServiceHost::jmaData, QStringLiteral("/kaiyou/db/tide/suisan/station%1.php").arg(year));
    auto downloading = downloadOfficialData(session_, url, maximumPageBytes, stop);
    const auto body = co_await downloading;
    if (!body) co_return std::unexpected(body.error());
    const auto page = utf8Text(body->bytes);
    if (!page) co_return std::unexpected(OfficialDataFailure(OfficialDataError::badServerResponse));
    (*cached)[year] = parseStationTable(*page);
  }
  // There is no suspension after this, so the reference into the map stays valid until the station
  // is copied out.
  const auto& stations = cached->at(year);
  const auto nearest = nearestTideStation(
      stations, latitude, longitude, [](const JMATideStation& s) { return s.latitude; },
      [](const JMATideStation& s) { return s.longitude; });
  if (!nearest) co_return std::unexpected(OfficialDataFailure(TideServiceError::unavailableForLocation));
  co_return JMATideStation(stations[*nearest]);
}

JMATideClient::JMATideClient(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(hosts), stations_(std::make_shared<JMATideStationRepository>(session, hosts)) {}

// A blank field or a range beyond the line gives none rather than 0, since 0 is a valid height.
std::optional<int> JMATideClient::integerField(const QByteArray& line, int from, int to) {
  if (from < 0 || to > line.size() || from > to) return std::nullopt;
  QString text = QString::fromUtf8(line.mid(from, to - from));
  while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t')) text.remove(0, 1);
  while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
  if (text.isEmpty()) return std::nullopt;
  return KestrelwoodCore::parseInt32(text.toStdString());
}

OfficialDataResult<TideForecast> JMATideClient::makeForecast(const QString& text, const JMATideStation& station,
                                                             KestrelwoodCore::Date now) {
  // The hourly samples run from three hours (10,800 s) before now to 72 hours (259,200 s) after
  // it, both ends included.
  const auto windowStart = now - KestrelwoodCore::TimeInterval(10'800);
  const auto windowEnd = now + KestrelwoodCore::TimeInterval(259'200);
  // With a datum of 120 the offset is 1.2 m, so a table height of 150 cm becomes 1.5 - 1.2 = 0.3
  // m. Without a datum the offset is 0 and the level stays above chart datum, which the
  // description set below tells the reader.
  const double offset = station.chartDatumBelowMSLCentimeters.value_or(0) / 100;
  const auto level = [offset](int centimetres) { return centimetres / 100.0 - offset; };
  TideForecast forecast;
  for (const QString& line : tideLines(text)) {
    const QByteArray bytes = line.toUtf8();
    // The last low-tide slot ends at byte 108 + 7 × 3 + 7 = 136, so a shorter line cannot hold all
    // the columns read below.
    if (bytes.size() < 136) continue;
    // In bytes, 0 to 71 hold 24 hourly heights of three each, 72 to 77 the two-digit year, month
    // and day, 80 to 107 four high tides and 108 to 135 four low tides.
    const auto year = integerField(bytes, 72, 74), month = integerField(bytes, 74, 76), day = integerField(bytes, 76, 78);
    if (!year || !month || !day) continue;
    for (int hour = 0; hour < 24; ++hour) {
      const auto height = integerField(bytes, 3 * hour, 3 * hour + 3);
      if (!height) continue;
      const auto at = japanTime(2000 + *year, *month, *day, hour, 0);
      if (at && *at >= windowStart && *at <= windowEnd) forecast.samples.push_back({*at, level(*height)});
    }
    for (const auto& [kind, first] : {std::pair{TideEventKind::high, 80}, std::pair{TideEventKind::low, 108}}) {
      for (int slot = 0; slot < 4; ++slot) {
        // A slot is four bytes of time and three of height. A time of 512 splits into hour 5 and
        // minute 12; 9999 or 999 means the slot is skipped.
        const auto time = integerField(bytes, first + 7 * slot, first + 7 * slot + 4);
        const auto height = integerField(bytes, first + 7 * slot + 4, first + 7 * slot + 7);
        if (!time || *time == 9999 || !height || *height == 999) continue;
        const auto at = japanTime(2000 + *year, *month, *day, *time / 100, *time % 100);
        // Unlike the samples, tides must lie after now, and no far limit is set here.
        if (at && *at > now) forecast.events.push_back({kind, *at, level(*height)});
      }
    }
  }
  const auto byDate = [](const auto& a, const auto& b) { return a.date < b.date; };
  std::stable_sort(forecast.samples.begin(), forecast.samples.end(), byDate);
  // Each day's highs were added before its lows, so the two kinds have to be merged into time
  // order.
  std::stable_sort(forecast.events.begin(), forecast.events.end(), byDate);
  if (forecast.samples.size() < 3) return std::unexpected(OfficialDataFailure(TideServiceError::invalidOfficialData));
  forecast.providerName = QStringLiteral("Japan Meteorological Agency (JMA)");
  forecast.stationName = station.name;
  forecast.datumDescription = QCoreApplication::translate(
      "Orvanta", station.chartDatumBelowMSLCentimeters ? "relative to mean sea level" : "relative to local chart datum");
  finishTideForecast(forecast, now);
  return forecast;
}

QCoro::Task<OfficialDataResult<TideForecast>> JMATideClient::forecast(double latitude, double longitude,
                                                                      KestrelwoodCore::Date now, std::stop_token stop) {
  // Shifting the instant by nine hours makes the UTC calendar show Japan's date: from 15:00 UTC on
  // 31 December the new year's tables are used.
  const auto japanNow = QDateTime::fromSecsSinceEpoch(
      static_cast<qint64>(std::floor(KestrelwoodCore::unixSeconds(now))) + japanOffsetSeconds, QTimeZone::utc());
  const int year = japanNow.date().year();
  // The local copy keeps the repository alive while the lookup is awaited.
  std::shared_ptr<JMATideStationRepository> stations = stations_;
  auto looking = stations->nearestStation(year, latitude, longitude, stop);
  const auto station = co_await looking;
  if (!station) co_return std::unexpected(station.error());
  // The code comes from a scraped page: only letters and digits reach the path.
  if (!isSafeStationCode(station->code)) {
    co_return std::unexpected(OfficialDataFailure(TideServiceError::unavailableForLocation));
  }
  const QUrl url =
      hosts_.url(ServiceHost::jmaData, QStringLiteral("/kaiyou/data/db/tide/suisan/txt/%1/%2.txt").arg(year).arg(station->code));
  auto downloading = downloadOfficialData(session_, url, maximumTableBytes, stop);
  const auto body = co_await downloading;
  if (!body) co_return std::unexpected(body.error());
  const auto text = utf8Text(body->bytes);
  if (!text) co_return std::unexpected(OfficialDataFailure(OfficialDataError::badServerResponse));
  co_return makeForecast(*text, *station, now);
}

}  // namespace Orvanta
