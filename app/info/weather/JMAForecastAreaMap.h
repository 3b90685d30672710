#pragma once
// The forecast-area map of the running program, made from JMA's own area
// endpoints (the class-10 outlines and the area list) the first time it is
// needed and kept as "JMAForecastAreas.json" in the cache folder, fetched
// again after 30 days. A file of that name in the data folders (a
// packager's) wins and is never fetched. No coordinate leaves the computer:
// the whole map comes down and the lookup runs here.
//
// The file is read, converted and written on the thread pool. One load runs
// at a time and every caller asking meanwhile joins it, so the first callers
// of a new profile all get the fetched map. Until a map exists every place
// counts as outside the areas, and a failed fetch is tried again after 10
// minutes; a bad download keeps the previous map. Outlines are capped at
// 32 MiB, the list at 4 MiB.
//
// Owner: the weather service (one per process, shared by its clients).
// Thread: main thread. Failures: none escape; they leave the map as it was.
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/info/weather/JMAForecastAreas.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

using JMAForecastAreaList = std::shared_ptr<const std::vector<JMAForecastArea>>;

struct JMAForecastAreaMapFolders {
  // Searched in order for a packager's map.
  std::vector<std::filesystem::path> dataFolders;
  std::filesystem::path cacheFolder;

  // The application's data folders and its cache folder.
  static JMAForecastAreaMapFolders standard();
};

// Tells those who chose without the map (or with an older one) to choose
// again.
class JMAForecastAreaNotices final : public QObject {
  Q_OBJECT

 public:
  // A map was read or fetched and now answers `current()`.
  Q_SIGNAL void arrived();
};

class JMAForecastAreaMap {
 public:
  static constexpr const char* fileName = "JMAForecastAreas.json";
  static constexpr double refreshAgeSeconds = 30.0 * 24 * 3600;
  static constexpr double retrySeconds = 600;
  static constexpr qint64 maximumOutlineBytes = 32 * 1024 * 1024;
  static constexpr qint64 maximumListBytes = 4 * 1024 * 1024;

  JMAForecastAreaMap(QNetworkAccessManager* session, ServiceHosts hosts, std::shared_ptr<Clock> clock,
                     JMAForecastAreaMapFolders folders);

  // The map in memory, without reading or fetching; none until a load has
  // brought one.
  JMAForecastAreaList current() const;
  // The map, read from disk first and fetched when there is none or it is
  // due; joins the load under way; the map as it was when the fetch fails.
  QCoro::Task<JMAForecastAreaList> areas();
  JMAForecastAreaNotices* notices() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Orvanta
