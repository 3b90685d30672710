/*
 * Supplies a wind field for a map region, from a cache when that is fresh and wide enough,
 * otherwise over HTTP from a forecast filter service. A region becomes a quarter-degree box, the
 * clock becomes a list of model runs, and the runs are tried newest first until one yields a whole
 * field. A box that crosses 0° is fetched as two pieces and joined. The result goes to memory and
 * then to the cache file. The coroutines share one state object, and file work and decoding run on
 * pool threads.
 */
#include "app/info/weather-maps/GFSWindClient.h"

#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "app/info/weather-maps/GFSWindGRIB2Decoder.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(windLog, "orvanta.weather.wind")

constexpr double coverTolerance = 0.001;

// The whole file when it is a regular file within the cap.
std::optional<std::string> readBoundedFile(const std::filesystem::path& file, qint64 cap) {
  // The size is taken from the open descriptor, not the path, so the cap and the read concern the
  // same file even if the path is replaced meanwhile. An empty file gives an empty string, not
  // nullopt.
  const auto fd = KestrelwoodCore::openRegularFile(file, O_RDONLY);
  if (!fd) return std::nullopt;
  struct stat info {};
  std::optional<std::string> bytes;
  if (::fstat(*fd, &info) == 0 && info.st_size <= cap) {
    std::string read(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t at = 0;
    while (at < read.size()) {
      const ssize_t n = ::read(*fd, read.data() + at, read.size() - at);
      if (n < 0 && errno == EINTR) continue;
      // An early end or a read error leaves the count short of the size, so the check after the
      // loop returns nullopt instead of a partial file.
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // A file that grew or shrank under us is not trusted.
    char extra = 0;
    if (at == read.size() && ::read(*fd, &extra, 1) == 0) bytes = std::move(read);
  }
  ::close(*fd);
  return bytes;
}

QUrl filterRequestURL(const ServiceHosts& hosts, const GFSModelRun& run, const WindRequestBounds& box);

// Three outcomes: a field, a failure (no field, not cancelled) and a cancellation. windField moves
// on to an older run after a failure but ends the whole pass on a cancellation.
struct PieceResult {
  std::optional<GFSWindField> field;
  bool cancelled = false;
};

// The cache file's read and decode, off the GUI thread.
std::optional<GFSWindField> readCacheFile(const std::filesystem::path& file) {
  const auto bytes = readBoundedFile(file, GFSWindClient::maximumCacheFileBytes);
  if (!bytes) return std::nullopt;
  auto field = decodeGFSWindField(*bytes);
  if (!field) qCInfo(windLog) << "the wind cache file is not a wind field; it is ignored";
  return field;
}

// The encode and the atomic write with its fsync, off the GUI thread.
bool writeCacheFileNow(const std::filesystem::path& file, const GFSWindField& field) {
  const auto encoded = encodeGFSWindField(field);
  // The same cap as in readCacheFile, so a file that the next read would refuse for its size is
  // not written.
  if (!encoded || static_cast<qint64>(encoded->size()) > GFSWindClient::maximumCacheFileBytes) return false;
  // A folder that cannot be made still lets the write try.
  (void)KestrelwoodCore::createDirectories(file.parent_path());
  const auto written = KestrelwoodCore::writeFileAtomically(file, *encoded, 0644);
  if (!written) qCInfo(windLog) << "the wind cache file could not be written:" << written.error().message().c_str();
  return written.has_value();
}

}  // namespace

// What the client and its running coroutines share. The member coroutines reach it through a plain
// this, so whoever awaits one must keep a shared_ptr to it until it ends. The session is a
// QPointer because the network manager may be destroyed during a pass.
struct GFSWindClient::State {
  QPointer<QNetworkAccessManager> session;
  ServiceHosts hosts;
  std::optional<std::filesystem::path> cacheFile;
  std::optional<GFSWindField> memoryCache;

  // Callers hold the state for the whole await.
  QCoro::Task<std::optional<GFSWindField>> cachedField() {
    // Memory wins over the file, and without a cache file the answer is whatever memory holds,
    // perhaps nothing. A failed read is not remembered, so the next call tries the file again.
    if (memoryCache || !cacheFile) co_return memoryCache;
    ThreadPoolWork<std::optional<GFSWindField>> reading{[file = *cacheFile] { return readCacheFile(file); }};
    auto field = co_await reading;
    // A field fetched meanwhile is newer than the file.
    if (field && !memoryCache) memoryCache = std::move(field);
    co_return memoryCache;
  }

  QCoro::Task<void> writeCacheFile(GFSWindField field) {
    if (!cacheFile) co_return;
    // The work owns its own path and field, so the pool thread does not touch the state. A failed
    // write is dropped here: the field stays in memory and only the file copy is missing.
    ThreadPoolWork<bool> writing{[file = *cacheFile, field = std::move(field)] { return writeCacheFileNow(file, field); }};
    (void)co_await writing;
  }

  // Fetches and decodes one box of one run. The arguments are taken by value because they must
  // outlive the suspensions.
  QCoro::Task<PieceResult> fetchPiece(QUrl url, GFSModelRun run, QDateTime now, std::stop_token stop) {
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(url);
    // Skips Qt's own network cache; how old a field may be is decided by isFresh alone.
    exchange.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    exchange.maximumBodyBytes = maximumBodyBytes;
    exchange.transferTimeout = requestTimeout;
    auto exchanging = performExchange(session, std::move(exchange), stop);
    const auto result = co_await exchanging;
    // A stop request counts even when the exchange succeeded, so a late answer is not decoded for
    // a caller that has given up.
    if (stop.stop_requested() || (!result && result.error().error == HTTPExchangeError::cancelled)) {
      co_return PieceResult{std::nullopt, true};
    }
    if (!result) {
      qCInfo(windLog) << "wind request failed:" << message(result.error().error).data() << loggableAddress(url);
      co_return PieceResult{};
    }
    // Success needs both a 2xx status and the GRIB marker at the start: a 200 that carries an HTML
    // page is a failure of this piece.
    if (result->statusCode < 200 || result->statusCode > 299 || !result->body.startsWith("GRIB")) {
      qCInfo(windLog) << "no wind field at" << loggableAddress(url) << "status" << result->statusCode;
      co_return PieceResult{};
    }
    // The captured QByteArray keeps the bytes alive while the span points into them. The decoder's
    // error is reduced to nullopt, since a piece that fails to decode is handled like one that was
    // not found.
    ThreadPoolWork<std::optional<GFSWindField>> decoding{[body = result->body, run, now] {
      const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(body.constData()),
                                   static_cast<std::size_t>(body.size()));
      auto field = GFSWindGRIB2Decoder::decode(bytes, run.runAt, run.validAt, now);
      return field ? std::optional<GFSWindField>(std::move(*field)) : std::nullopt;
    }};
    auto field = co_await decoding;
    if (stop.stop_requested()) co_return PieceResult{std::nullopt, true};
    if (!field) {
      qCInfo(windLog) << "the wind body could not be decoded" << loggableAddress(url);
      co_return PieceResult{};
    }
    co_return PieceResult{std::move(*field), false};
  }
};

GFSWindClient::GFSWindClient(QNetworkAccessManager* session, ServiceHosts hosts,
                             std::optional<std::filesystem::path> cacheFile)
    : state_(std::make_shared<State>()) {
  state_->session = session;
  state_->hosts = std::move(hosts);
  state_->cacheFile = std::move(cacheFile);
}

std::optional<std::filesystem::path> GFSWindClient::standardCacheFile() {
  // The user's caches folder and the application's folder in it, beside its other caches.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  // With no folder there is no path, and a client built with nullopt caches in memory only.
  if (folder.isEmpty()) return std::nullopt;
  return std::filesystem::path(folder.toStdString()) / KestrelwoodCore::applicationFolderName / cacheFileName;
}

// Widens the region by half a degree on each side, then rounds outward to quarter degrees.
// Latitude 50.1 with a span of 10 gives 44.6 to 55.6, which becomes 44.5 to 55.75. Returns nullopt
// if a number is not finite.
std::optional<WindRequestBounds> GFSWindClient::requestBounds(const WindRegion& region) {
  if (!std::isfinite(region.centerLatitude) || !std::isfinite(region.centerLongitude) ||
      !std::isfinite(region.latitudeSpan) || !std::isfinite(region.longitudeSpan)) {
    return std::nullopt;
  }
  const double lon = normalizedWindLongitude(region.centerLongitude);
  WindRequestBounds bounds;
  bounds.south = std::max(std::floor((region.centerLatitude - region.latitudeSpan / 2 - 0.5) * 4) / 4, -90.0);
  bounds.north = std::min(std::ceil((region.centerLatitude + region.latitudeSpan / 2 + 0.5) * 4) / 4, 90.0);
  bounds.west = std::floor((lon - region.longitudeSpan / 2 - 0.5) * 4) / 4;
  bounds.east = std::ceil((lon + region.longitudeSpan / 2 + 0.5) * 4) / 4;
  // Measured after the margin, so a span of 359 already asks for the whole circle. Longitude 2
  // with a span of 10 gives -3.5 to 7.5, which the next branch turns into 356.5 to 367.5; east may
  // thus pass 360.
  if (bounds.east - bounds.west >= 360) {
    bounds.west = 0;
    bounds.east = 360;
  } else if (bounds.west < 0) {
    // Across 0° on the west side: the same box, counted from west of 360.
    bounds.west += 360;
    bounds.east += 360;
  }
  return bounds;
}

// Lists four runs, newest first and six hours apart, each with the forecast hour nearest to now.
// At 14:20 UTC, five hours back is 09:20, so the newest is the 06:00 run; its age of 8.33 hours
// rounds to hour 8, valid at 14:00. The 00:00 run before it uses hour 14 for the same moment. An
// invalid clock gives an empty list.
std::vector<GFSModelRun> GFSWindClient::candidateModelRuns(const QDateTime& now) {
  if (!now.isValid()) return {};
  const QDateTime published = now.addSecs(-18'000).toUTC();
  // Integer division floors the hour to 0, 6, 12 or 18. The date comes from the shifted UTC time,
  // so shortly after midnight the run belongs to the day before.
  const QDateTime newest(published.date(), QTime(published.time().hour() / 6 * 6, 0), Qt::UTC);
  if (!newest.isValid()) return {};
  std::vector<GFSModelRun> runs;
  for (int back = 0; back < 4; ++back) {
    GFSModelRun run;
    run.runAt = newest.addSecs(-21'600LL * back);
    // secsTo gives whole seconds, so the milliseconds are added back before rounding. Ages here
    // run from 5 to under 29 hours, well inside the clamp.
    const double age = static_cast<double>(run.runAt.secsTo(now)) +
                       static_cast<double>(now.time().msec() - run.runAt.time().msec()) / 1000.0;
    run.forecastHour = static_cast<int>(std::clamp(std::round(age / 3600.0), 0.0, 120.0));
    run.validAt = run.runAt.addSecs(3600LL * run.forecastHour);
    runs.push_back(run);
  }
  return runs;
}

namespace {

// Builds the filter query for one run and box. The run's hour has two digits and the forecast hour
// three, so the 06:00 run at hour 8 asks for gfs.t06z.pgrb2.0p25.f008. Two decimals hold a quarter
// degree exactly.
QUrl filterRequestURL(const ServiceHosts& hosts, const GFSModelRun& run, const WindRequestBounds& box) {
  const QDateTime at = run.runAt.toUTC();
  const QString hour = QStringLiteral("%1").arg(at.time().hour(), 2, 10, QChar(u'0'));
  const QString day = at.date().toString(QStringLiteral("yyyyMMdd"));
  const auto fixed = [](double value) { return QString::fromStdString(KestrelwoodCore::formatFixed(value, 2)); };
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("file"), QStringLiteral("gfs.t%1z.pgrb2.0p25.f%2")
                                                 .arg(hour)
                                                 .arg(run.forecastHour, 3, 10, QChar(u'0')));
  query.addQueryItem(QStringLiteral("lev_10_m_above_ground"), QStringLiteral("on"));
  query.addQueryItem(QStringLiteral("var_UGRD"), QStringLiteral("on"));
  query.addQueryItem(QStringLiteral("var_VGRD"), QStringLiteral("on"));
  // Empty, not null: the filter wants "subregion=".
  query.addQueryItem(QStringLiteral("subregion"), QStringLiteral(""));
  query.addQueryItem(QStringLiteral("leftlon"), fixed(box.west));
  query.addQueryItem(QStringLiteral("rightlon"), fixed(box.east));
  query.addQueryItem(QStringLiteral("toplat"), fixed(box.north));
  query.addQueryItem(QStringLiteral("bottomlat"), fixed(box.south));
  query.addQueryItem(QStringLiteral("dir"), QStringLiteral("/gfs.%1/%2/atmos").arg(day, hour));
  return hosts.url(ServiceHost::noaaNOMADS, QStringLiteral("/cgi-bin/filter_gfs_0p25.pl"), query);
}

}  // namespace

QUrl GFSWindClient::requestURL(const GFSModelRun& run, const WindRequestBounds& box) const {
  return filterRequestURL(state_->hosts, run, box);
}

// True when the field contains the whole box, within a small tolerance for rounding. A field from
// 356.5 to 367.5 covers a box from 1 to 5 through the second test, as 361 to 365.
bool GFSWindClient::covers(const GFSWindField& field, const WindRequestBounds& bounds) {
  const auto within = [&](double west, double east) {
    return field.southLatitude <= bounds.south + coverTolerance && field.northLatitude >= bounds.north - coverTolerance &&
           field.westLongitude <= west + coverTolerance && field.eastLongitude >= east - coverTolerance;
  };
  // A field joined across 0° holds the eastern box past 360.
  return within(bounds.west, bounds.east) || within(bounds.west + 360, bounds.east + 360);
}

bool GFSWindClient::isFresh(const GFSWindField& field, const QDateTime& now) {
  const double age = static_cast<double>(field.fetchedAt.msecsTo(now)) / 1000.0;
  // A fetch in the future is a clock that moved back: refetch.
  return age >= 0 && age < maximumCacheAgeSeconds;
}

// Puts the east piece to the right of the west piece. Both must have the same rows and latitudes
// and meet at 0°, otherwise nullopt.
std::optional<GFSWindField> GFSWindClient::joinedAcrossPrimeMeridian(const GFSWindField& west,
                                                                     const GFSWindField& east) {
  if (!west.isUsable() || !east.isUsable() || west.rows != east.rows ||
      std::abs(west.southLatitude - east.southLatitude) > coverTolerance ||
      std::abs(west.northLatitude - east.northLatitude) > coverTolerance) {
    return std::nullopt;
  }
  // The gap is the distance from the last west column to the first east one, with east counted
  // past 360. West 356.5 to 360 has 15 columns, so the step is 0.25; an east piece starting at 0
  // gives a gap of 0, and its first column is skipped. Had west ended at 359.75, the gap would
  // equal the step and nothing would be skipped.
  const double step = (west.eastLongitude - west.westLongitude) / (west.columns - 1);
  const double gap = east.westLongitude + 360 - west.eastLongitude;
  // The filter may send the 0° column in both boxes (as 360 and as 0).
  int skipped = 0;
  if (std::abs(gap) < coverTolerance) {
    skipped = 1;
  } else if (std::abs(gap - step) > coverTolerance) {
    return std::nullopt;
  }
  const int eastColumns = east.columns - skipped;
  // Counted in 64 bits so that the product with the rows cannot wrap before it is compared with
  // the limit.
  const auto columns = static_cast<std::uint64_t>(west.columns) + static_cast<std::uint64_t>(eastColumns);
  if (columns * static_cast<std::uint64_t>(west.rows) > maximumWindFieldPoints) return std::nullopt;
  // Whatever is not replaced below, such as the rows and latitudes, is taken from the west piece.
  GFSWindField joined = west;
  joined.eastLongitude = east.eastLongitude + 360;
  joined.columns = static_cast<int>(columns);
  // Values are stored row by row, so each joined row is a west row followed by its east row;
  // appending one whole array to the other would mix up the rows. With 15 west columns and 31 east
  // ones, one skipped, each row has 45.
  const auto join = [&](const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> values;
    values.reserve(columns * static_cast<std::size_t>(west.rows));
    for (int row = 0; row < west.rows; ++row) {
      const auto westRow = a.begin() + static_cast<std::ptrdiff_t>(row) * west.columns;
      const auto eastRow = b.begin() + static_cast<std::ptrdiff_t>(row) * east.columns + skipped;
      values.insert(values.end(), westRow, westRow + west.columns);
      values.insert(values.end(), eastRow, eastRow + eastColumns);
    }
    return values;
  };
  joined.eastwardValues = join(west.eastwardValues, east.eastwardValues);
  joined.northwardValues = join(west.northwardValues, east.northwardValues);
  return joined;
}

QCoro::Task<std::optional<GFSWindField>> GFSWindClient::cachedField() {
  // This local copy keeps the state alive through the await, even if the client is destroyed
  // meanwhile.
  const std::shared_ptr<State> state = state_;
  co_return co_await state->cachedField();
}

QCoro::Task<void> GFSWindClient::writeCacheFile(GFSWindField field) {
  const std::shared_ptr<State> state = state_;
  co_await state->writeCacheFile(std::move(field));
}

QCoro::Task<GFSWindResult> GFSWindClient::windField(WindRegion region, QDateTime now, std::stop_token stop) {
  // The pass holds the state, so the client may go while a request runs.
  const std::shared_ptr<State> state = state_;
  const auto bounds = requestBounds(region);
  if (!bounds) co_return std::unexpected(GFSWindError::unavailable);
  auto reading = state->cachedField();
  // The cached field must be both fresh and wide enough; a fresh one for another region still
  // leads to a fetch.
  if (const auto cached = co_await reading; cached && isFresh(*cached, now) && covers(*cached, *bounds)) {
    co_return GFSWindField(*cached);
  }
  if (stop.stop_requested()) co_return std::unexpected(GFSWindError::cancelled);
  std::vector<WindRequestBounds> boxes;
  if (bounds->crossesPrimeMeridian()) {
    // A box from 356.5 to 367.5 becomes 356.5 to 360 and 0 to 7.5. West goes first, the order in
    // which the join takes the pieces.
    boxes.push_back({bounds->south, bounds->north, bounds->west, 360});
    boxes.push_back({bounds->south, bounds->north, 0, bounds->east - 360});
  } else {
    boxes.push_back(*bounds);
  }
  for (const GFSModelRun& run : candidateModelRuns(now)) {
    std::vector<GFSWindField> pieces;
    for (const auto& box : boxes) {
      // Tested before each request, as either may change during an await. A destroyed session ends
      // the pass as cancelled.
      if (stop.stop_requested() || !state->session) co_return std::unexpected(GFSWindError::cancelled);
      const QUrl url = filterRequestURL(state->hosts, run, box);
      auto fetching = state->fetchPiece(url, run, now, stop);
      auto piece = co_await fetching;
      if (piece.cancelled) co_return std::unexpected(GFSWindError::cancelled);
      // One missing piece gives up this run, so the two halves of a joined field come from the
      // same run. The size check below then moves on to the next older one.
      if (!piece.field) break;
      pieces.push_back(std::move(*piece.field));
    }
    if (pieces.size() != boxes.size()) continue;
    auto field = pieces.size() == 2 ? joinedAcrossPrimeMeridian(pieces[0], pieces[1])
                                    : std::optional<GFSWindField>(std::move(pieces[0]));
    if (!field) {
      qCInfo(windLog) << "the two wind boxes beside 0° do not meet";
      continue;
    }
    // Memory is set before the write is awaited, so a call that arrives during the write already
    // finds the new field, and a file read still under way does not replace it.
    state->memoryCache = *field;
    auto writing = state->writeCacheFile(*field);
    co_await writing;
    co_return GFSWindField(*field);
  }
  // Reached when no candidate run gave a whole field, or when an invalid clock gave no candidates.
  co_return std::unexpected(GFSWindError::unavailable);
}

}  // namespace Orvanta
