#pragma once
// The weather maps' pictures: the grey base map (01's BaseMapRenderer,
// greyed and, on dark wallpapers, veiled in black at 0.42) with the JMA
// nowcast tiles of one frame recoloured over it, and the same base map alone
// under the wind. Pictures are kept in two process-wide LRU caches (32
// pictures or 16 MiB, 8 or 32 MiB), keyed by the request.
//
// Tiles download one after another, a stop check before each, at most
// 1 MiB each. A picture whose tiles all failed is refused (noRadarTiles) so
// the view keeps its last good one; one with some tiles missing is given
// but not kept, so the next request tries again. A zero span gives the base
// map without tiles.
//
// Owner: whoever makes it; its work holds what it needs, so it may go
// first. Thread: main thread (the session's); the base map paints on the
// thread pool.
#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>
#include <string_view>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/support/BaseMapRenderer.h"
#include "app/info/support/MapGeometry.h"
#include "app/info/support/RemoteImageCache.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

enum class RadarSnapshotError {
  invalidMap,    // the base map could not be drawn for that size or region
  cancelled,     // stopped by the caller; views end silently
  noRadarTiles,  // every tile failed
};

std::string_view message(RadarSnapshotError error);

struct WeatherMapPicture {
  QImage image;        // the requested size, in points at scale 1
  MapRect mapRect;     // what it shows (the region fitted to the size)
  QSizeF size;
  QString attribution;  // names the map data
  bool complete = true;  // false when some tiles were left out

  QPointF point(MapCoordinate coordinate) const { return imagePointForCoordinate(coordinate, mapRect, size); }
};

using WeatherMapPictureResult = std::expected<WeatherMapPicture, RadarSnapshotError>;

class RadarSnapshotRenderer {
 public:
  static constexpr int snapshotCacheCount = 32;
  static constexpr qint64 snapshotCacheBytes = 16'777'216;
  static constexpr int windBaseMapCacheCount = 8;
  static constexpr qint64 windBaseMapCacheBytes = 33'554'432;

  RadarSnapshotRenderer(QNetworkAccessManager* session, ServiceHosts hosts,
                        const BaseMapRenderer& baseMaps = BaseMapRenderer::shared());

  QCoro::Task<WeatherMapPictureResult> snapshot(JMARadarFrame frame, MapCoordinateRegion region, int zoom,
                                                QSizeF size, BaseMapAppearance appearance, bool windAligned,
                                                std::stop_token stop = {});
  QCoro::Task<WeatherMapPictureResult> windBaseMapSnapshot(MapCoordinateRegion region, QSizeF size,
                                                           BaseMapAppearance appearance);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  const BaseMapRenderer* baseMaps_;
};

}  // namespace Orvanta
