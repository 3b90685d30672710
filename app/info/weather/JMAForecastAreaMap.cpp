#include "app/info/weather/JMAForecastAreaMap.h"

#include <QLoggingCategory>
#include <QStandardPaths>

#include <chrono>

#include "app/platform/HTTPExchange.h"
#include "core/AtomicFile.h"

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

}  // namespace

JMAForecastAreaMapFolders JMAForecastAreaMapFolders::standard() {
  JMAForecastAreaMapFolders folders;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation)) {
    folders.dataFolders.emplace_back(folder.toStdString());
  }
  folders.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString();
  return folders;
}

struct JMAForecastAreaMap::State {
  QPointer<QNetworkAccessManager> session;
  ServiceHosts hosts;
  std::shared_ptr<Clock> clock;
  JMAForecastAreaMapFolders folders;
  bool readDisk = false;
  bool packaged = false;
  JMAForecastAreaList areas;
  // Whether the map on hand is due for a fetch.
  bool due = true;
  bool fetching = false;
  std::optional<double> lastFailureUptime;

  void readFromDisk() {
    if (readDisk) return;
    readDisk = true;
    for (const auto& folder : folders.dataFolders) {
      if (auto packagedMap = readMapFile(folder / fileName)) {
        areas = std::move(packagedMap);
        packaged = true;
        due = false;
        return;
      }
    }
    const auto cached = folders.cacheFolder / fileName;
    areas = readMapFile(cached);
    const auto age = fileAgeSeconds(cached);
    due = !areas || !age || *age < 0 || *age >= refreshAgeSeconds;
  }

  QCoro::Task<std::optional<QByteArray>> download(const QString& path, qint64 cap) {
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(hosts.url(ServiceHost::jmaForecast, path));
    exchange.maximumBodyBytes = cap;
    auto exchanging = performExchange(session, std::move(exchange));
    const auto result = co_await exchanging;
    if (!result || result->statusCode < 200 || result->statusCode > 299) co_return std::nullopt;
    co_return QByteArray(result->body);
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

JMAForecastAreaList JMAForecastAreaMap::current() {
  state_->readFromDisk();
  return state_->areas;
}

QCoro::Task<JMAForecastAreaList> JMAForecastAreaMap::areas() {
  // The pass holds the state, so the map may go while a fetch runs.
  const std::shared_ptr<State> state = state_;
  state->readFromDisk();
  const bool waiting = state->lastFailureUptime && state->clock->uptime() - *state->lastFailureUptime < retrySeconds;
  if (!state->due || state->fetching || waiting || !state->session) co_return JMAForecastAreaList(state->areas);
  state->fetching = true;
  auto outlineFetch = state->download(QStringLiteral("/bosai/common/const/geojson/class10s.json"), maximumOutlineBytes);
  const auto outlines = co_await outlineFetch;
  std::optional<QByteArray> list;
  if (outlines) {
    auto listFetch = state->download(QStringLiteral("/bosai/common/const/area.json"), maximumListBytes);
    list = co_await listFetch;
  }
  state->fetching = false;
  auto converted = outlines && list ? convertJMAAreaSources(*outlines, *list) : std::nullopt;
  if (!converted) {
    qCWarning(areaMapLog) << "the forecast-area map could not be fetched; trying again in ten minutes";
    state->lastFailureUptime = state->clock->uptime();
    co_return JMAForecastAreaList(state->areas);
  }
  state->lastFailureUptime.reset();
  state->due = false;
  state->areas = std::make_shared<const std::vector<JMAForecastArea>>(std::move(*converted));
  // The map serves this run even when the cache cannot be written.
  const auto made = KestrelwoodCore::createDirectories(state->folders.cacheFolder);
  const auto written =
      made ? KestrelwoodCore::writeFileAtomically(state->folders.cacheFolder / fileName,
                                                  encodeJMAForecastAreas(*state->areas), 0644)
           : std::expected<void, std::error_code>(std::unexpected(made.error()));
  if (!written) qCWarning(areaMapLog) << "the forecast-area map could not be cached:" << written.error().message().c_str();
  co_return JMAForecastAreaList(state->areas);
}

}  // namespace Orvanta
