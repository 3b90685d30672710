#pragma once
// The 10 m wind of NOAA's GFS 0.25° model over a map region, from the
// NOMADS GRIB filter, for the newest model run that counts as published
// (five hours after its start), older runs tried when it is not there yet.
// A field younger than three hours that covers the region is served from
// memory or from the cache file without a request.
//
// A region across the 0° meridian is asked for as two filter boxes (up to
// 360° and from 0°) and joined into one field whose east edge runs past
// 360. Bodies are capped at 8 MiB; the cache file at 16 MiB, read only as a
// whole, valid field; a fetched time in the future makes it stale.
//
// Owner: whoever makes it (the views share one). Thread: main thread (the
// session's); the file, the JSON and the GRIB bodies are read, decoded and
// written on the thread pool. A call may outlive the client. Failures: GFSWindError.
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/info/weather-maps/GFSWindField.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

struct WindRegion {
  double centerLatitude = 0;
  double centerLongitude = 0;
  double latitudeSpan = 0;
  double longitudeSpan = 0;
};

// Snapped to the product's 0.25° grid. West lies in 0…360; east passes 360
// only for a box across the 0° meridian.
struct WindRequestBounds {
  double south = 0;
  double north = 0;
  double west = 0;
  double east = 0;

  friend bool operator==(const WindRequestBounds&, const WindRequestBounds&) = default;
  bool crossesPrimeMeridian() const { return east > 360; }
};

// One row of the run table: a model run and the forecast hour asked of it.
struct GFSModelRun {
  QDateTime runAt;
  int forecastHour = 0;
  QDateTime validAt;

  friend bool operator==(const GFSModelRun&, const GFSModelRun&) = default;
};

using GFSWindResult = std::expected<GFSWindField, GFSWindError>;

class GFSWindClient {
 public:
  static constexpr double maximumCacheAgeSeconds = 10'800;
  static constexpr qint64 maximumBodyBytes = 8 * 1024 * 1024;
  static constexpr qint64 maximumCacheFileBytes = 16 * 1024 * 1024;
  static constexpr std::chrono::milliseconds requestTimeout{25'000};
  static constexpr const char* cacheFileName = "gfs-wind-field.json";

  // No cache file when `cacheFile` is none.
  GFSWindClient(QNetworkAccessManager* session, ServiceHosts hosts, std::optional<std::filesystem::path> cacheFile);

  // The cache folder's "gfs-wind-field.json"; none without a cache folder.
  static std::optional<std::filesystem::path> standardCacheFile();

  QCoro::Task<GFSWindResult> windField(WindRegion region, QDateTime now, std::stop_token stop = {});

  // Memory first (whatever its age), else the cache file, read and decoded
  // on the thread pool.
  QCoro::Task<std::optional<GFSWindField>> cachedField();
  // Encoded and written on the thread pool. Never fails to the caller; a
  // field whose form passes the cap is not written.
  QCoro::Task<void> writeCacheFile(GFSWindField field);

  static std::optional<WindRequestBounds> requestBounds(const WindRegion& region);
  // Newest first: the run five hours back and the three before it.
  static std::vector<GFSModelRun> candidateModelRuns(const QDateTime& now);
  // One filter request of a run for a box that does not cross 0°.
  QUrl requestURL(const GFSModelRun& run, const WindRequestBounds& box) const;

  static bool covers(const GFSWindField& field, const WindRequestBounds& bounds);
  static bool isFresh(const GFSWindField& field, const QDateTime& now);
  // The box west of 0° and the one east of it as one field; none when their
  // rows or columns do not meet.
  static std::optional<GFSWindField> joinedAcrossPrimeMeridian(const GFSWindField& west, const GFSWindField& east);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Orvanta
