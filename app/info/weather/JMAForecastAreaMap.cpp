/*
 * Loads the forecast-area map from disk, refreshes it from JMA when it is due, and hands out an
 * immutable shared list. A caller either joins the running load, gets the map in memory at once,
 * or starts a load that reads the disk once and then may download, convert and cache. File and
 * conversion work runs on pool threads with copies of its inputs, while the state is changed only
 * in the coroutines and not by the pool work. Each newly installed map is announced, so one load
 * can announce twice: first the old cached map, then its replacement.
 */
#include "app/info/weather/JMAForecastAreaMap.h"

#include <QLoggingCategory>
#include <QStandardPaths>

#include <chrono>

#include "app/info/weather/WeatherSharedFetch.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(areaMapLog, "orvanta.weather.areas")

// The file's age by the calendar (the map outlives the process); a time in
// the future counts as due.
std::optional<double> fileAgeSeconds(const std::filesystem::path& file) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  const auto age = std::filesystem::file_time_type::clock::now() - written;
  return std::chrono::duration<double>(age).count();
}

// Null covers both a file that cannot be read, which is passed over silently, and one that does
// not decode, which is logged.
JMAForecastAreaList readMapFile(const std::filesystem::path& file) {
  const auto bytes = KestrelwoodCore::readRegularFile(file);
  if (!bytes) return nullptr;
  auto areas = decodeJMAForecastAreas(QByteArray::fromStdString(*bytes));
  if (!areas) {
    qCWarning(areaMapLog) << "the forecast-area map" << QString::fromStdString(file.string()) << "is unreadable";
    return nullptr;
  }
  return std::make_shared<const std::vector<JMAForecastArea>>(std::move(*areas));
}

// What the disk holds: a packager's map, else the cached one and whether it
// is due. Runs on the thread pool.
struct DiskMap {
  JMAForecastAreaList areas;
  bool due = true;
};

// The first packaged map that decodes wins and is marked as not due, which rules out a fetch; a
// broken one falls through to the next folder. A cached map past its age is still returned along
// with the due mark: at 31 days it serves callers of current() while the download runs.
DiskMap readMapFromDisk(const JMAForecastAreaMapFolders& folders) {
  for (const auto& folder : folders.dataFolders) {
    if (auto packagedMap = readMapFile(folder / JMAForecastAreaMap::fileName)) return {std::move(packagedMap), false};
  }
  const auto cached = folders.cacheFolder / JMAForecastAreaMap::fileName;
  DiskMap disk{readMapFile(cached)};
  const auto age = fileAgeSeconds(cached);
  disk.due = !disk.areas || !age || *age < 0 || *age >= JMAForecastAreaMap::refreshAgeSeconds;
  return disk;
}

// The downloads into the map, cached beside the program; none when they do
// not convert. Runs on the thread pool.
JMAForecastAreaList convertAndCache(const QByteArray& outlines, const QByteArray& list,
                                    const std::filesystem::path& cacheFolder) {
  auto converted = convertJMAAreaSources(outlines, list);
  if (!converted) return nullptr;
  auto areas = std::make_shared<const std::vector<JMAForecastArea>>(std::move(*converted));
  // The map serves this run even when the cache cannot be written.
  const auto made = KestrelwoodCore::createDirectories(cacheFolder);
  // A failure to create the folder is carried into the same result as a failed write, so one
  // warning covers both.
  const auto written =
      made ? KestrelwoodCore::writeFileAtomically(cacheFolder / JMAForecastAreaMap::fileName,
                                                  encodeJMAForecastAreas(*areas), 0644)
           : std::expected<void, std::error_code>(std::unexpected(made.error()));
  if (!written) qCWarning(areaMapLog) << "the forecast-area map could not be cached:" << written.error().message().c_str();
  return areas;
}

}  // namespace

JMAForecastAreaMapFolders JMAForecastAreaMapFolders::standard() {
  JMAForecastAreaMapFolders folders;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation)) {
    folders.dataFolders.emplace_back(folder.toStdString());
  }
  // The application's folder in the user's caches folder, as the wind field's.
  if (const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); !caches.isEmpty()) {
    folders.cacheFolder = std::filesystem::path(caches.toStdString()) / KestrelwoodCore::applicationFolderName;
  }
  return folders;
}

// Held by shared pointer because a load can still be suspended when the map object is destroyed.
struct JMAForecastAreaMap::State {
  // Turns null when the network manager is destroyed, which makes fetchAllowed() refuse.
  QPointer<QNetworkAccessManager> session;
  ServiceHosts hosts;
  std::shared_ptr<Clock> clock;
  JMAForecastAreaMapFolders folders;
  bool readDisk = false;
  JMAForecastAreaList areas;
  // Whether the map on hand is due for a fetch.
  bool due = true;
  // Empty after a success. After a failure at uptime 1,000, fetching is refused until 1,600.
  std::optional<double> lastFailureUptime;
  // The load under way, which later callers join.
  std::shared_ptr<SharedWeatherFetch<JMAForecastAreaList>> loading;
  JMAForecastAreaNotices notices;

  bool fetchAllowed() const {
    const bool waiting = lastFailureUptime && clock->uptime() - *lastFailureUptime < retrySeconds;
    return due && !waiting && session;
  }

  void install(JMAForecastAreaList next) {
    // The list is replaced before the signal, so a slot that calls current() already sees the new
    // map. A slot that calls areas() joins the load still under way.
    areas = std::move(next);
    emit notices.arrived();
  }

  // Gives nothing for a failed exchange or a status outside 200 to 299. The path may refer to the
  // caller's temporary, so it must be read before the first co_await, as it is here.
  QCoro::Task<std::optional<QByteArray>> download(const QString& path, qint64 cap) {
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(hosts.url(ServiceHost::jmaForecast, path));
    exchange.maximumBodyBytes = cap;
    auto exchanging = performExchange(session, std::move(exchange));
    const auto result = co_await exchanging;
    if (!result || result->statusCode < 200 || result->statusCode > 299) co_return std::nullopt;
    co_return QByteArray(result->body);
  }

  // The pass holds the state, so the map may go while a load runs.
  static QCoro::Task<JMAForecastAreaList> load(std::shared_ptr<State> state) {
    if (!state->readDisk) {
      ThreadPoolWork<DiskMap> reading{[folders = state->folders] { return readMapFromDisk(folders); }};
      DiskMap disk = co_await reading;
      // Set even when no map was found, so the disk is not read again for this state.
      state->readDisk = true;
      state->due = disk.due;
      if (disk.areas) state->install(std::move(disk.areas));
    }
    if (!state->fetchAllowed()) co_return JMAForecastAreaList(state->areas);
    auto outlineFetch = state->download(QStringLiteral("/bosai/common/const/geojson/class10s.json"), maximumOutlineBytes);
    const auto outlines = co_await outlineFetch;
    std::optional<QByteArray> list;
    // The list is worth fetching only with the outlines, since the conversion needs both.
    if (outlines) {
      auto listFetch = state->download(QStringLiteral("/bosai/common/const/area.json"), maximumListBytes);
      list = co_await listFetch;
    }
    JMAForecastAreaList converted;
    if (outlines && list) {
      // The lambda captures its own copies because it runs on another thread.
      ThreadPoolWork<JMAForecastAreaList> converting{
          [outlines = *outlines, list = *list, folder = state->folders.cacheFolder] {
            return convertAndCache(outlines, list, folder);
          }};
      converted = co_await converting;
    }
    // Reached by a failed download and by a failed conversion alike. Both start the retry wait,
    // and the caller gets the earlier map, or null if there was none.
    if (!converted) {
      qCWarning(areaMapLog) << "the forecast-area map could not be fetched; trying again in ten minutes";
      state->lastFailureUptime = state->clock->uptime();
      co_return JMAForecastAreaList(state->areas);
    }
    state->lastFailureUptime.reset();
    state->due = false;
    state->install(std::move(converted));
    co_return JMAForecastAreaList(state->areas);
  }
};

JMAForecastAreaMap::JMAForecastAreaMap(QNetworkAccessManager* session, ServiceHosts hosts,
                                       std::shared_ptr<Clock> clock, JMAForecastAreaMapFolders folders)
    : state_(std::make_shared<State>()) {
  state_->session = session;
  state_->hosts = std::move(hosts);
  state_->clock = std::move(clock);
  state_->folders = std::move(folders);
}

JMAForecastAreaList JMAForecastAreaMap::current() const { return state_->areas; }

// The state owns this object, so the pointer must not be deleted or used after the state is gone.
JMAForecastAreaNotices* JMAForecastAreaMap::notices() const { return &state_->notices; }

QCoro::Task<JMAForecastAreaList> JMAForecastAreaMap::areas() {
  const std::shared_ptr<State> state = state_;
  if (auto running = state->loading) {
    auto joining = joinedWeatherFetch(std::move(running));
    co_return co_await joining;
  }
  // Answers without starting a load when the disk has been read and the map is not due, a retry is
  // still waiting or the session is gone.
  if (state->readDisk && !state->fetchAllowed()) co_return JMAForecastAreaList(state->areas);
  auto fetch = std::make_shared<SharedWeatherFetch<JMAForecastAreaList>>();
  // Published before the load starts, because the load runs at once up to its first suspension,
  // and callers arriving from then on must find it.
  state->loading = fetch;
  auto loading = State::load(state);
  JMAForecastAreaList result = co_await loading;
  // Cleared before the joined callers are given the result, so one that asks again does not join a
  // finished load.
  state->loading.reset();
  fetch->finish(result);
  co_return result;
}

}  // namespace Orvanta
