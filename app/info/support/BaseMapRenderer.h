#pragma once
// The grey base map under the weather module's radar and wind pictures:
// land and lakes of World Data Bank II in muted greys (a light and a dark
// appearance), painted on a QImage of the asked size, with the conversions
// between coordinates and the image's points. Without the outlines (the
// marble-qt-data package) it draws a graticule instead.
//
// The outlines are read once, on the first render, on the thread doing it,
// and kept in map points; a renderer made without rendering reads nothing.
// Owner: whoever makes it (`shared()` is the process's own, over Debian's
// folder); the work it starts holds the outlines itself, so the renderer may
// go first. Thread: `snapshot` on the main thread (it paints on the thread
// pool); `render` on any thread.
// Failures: a size or rectangle that cannot be drawn is refused with a
// BaseMapError; missing or damaged outline files give fewer outlines (a
// graticule when none is left), never a failure.
#include <QImage>
#include <QSizeF>
#include <QString>

#include <expected>
#include <memory>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/info/support/MapGeometry.h"

namespace Orvanta {

enum class BaseMapAppearance { light, dark };

// invalidSize: not finite, under a pixel or over the limits below;
// invalidRegion: not finite, empty both ways or wider than a few worlds.
enum class BaseMapError { invalidSize, invalidRegion };

std::string_view message(BaseMapError error);

struct BaseMapRequest {
  // Widened to the size's aspect ratio about its centre (fittedMapRect).
  MapRect mapRect;
  QSizeF size;     // points
  double scale = 1;  // image pixels per point
  BaseMapAppearance appearance = BaseMapAppearance::light;
};

struct BaseMapSnapshot {
  QImage image;      // size × scale pixels, its device pixel ratio the scale
  MapRect mapRect;   // what the image shows
  QSizeF size;       // points
  QString attribution;  // names the map data; empty over the graticule alone

  QPointF point(MapCoordinate coordinate) const { return imagePointForCoordinate(coordinate, mapRect, size); }
  MapCoordinate coordinate(QPointF point) const { return coordinateForImagePoint(point, mapRect, size); }
};

class BaseMapRenderer {
 public:
  // Debian's World Data Bank II folder (marble-qt-data).
  static constexpr const char* defaultDataFolder = "/usr/share/marble/data/mwdbii";
  // At most this many pixels a side, and this many in all.
  static constexpr int maximumImageSide = 8192;
  static constexpr qint64 maximumImagePixels = 16LL * 1024 * 1024;

  explicit BaseMapRenderer(QString dataFolder = QString::fromLatin1(defaultDataFolder));

  static BaseMapRenderer& shared();

  QCoro::Task<std::expected<BaseMapSnapshot, BaseMapError>> snapshot(BaseMapRequest request) const;
  std::expected<BaseMapSnapshot, BaseMapError> render(const BaseMapRequest& request) const;

 private:
  struct Outlines;
  static QCoro::Task<std::expected<BaseMapSnapshot, BaseMapError>> renderOnPool(std::shared_ptr<Outlines> outlines,
                                                                               BaseMapRequest request);
  static std::expected<BaseMapSnapshot, BaseMapError> renderWith(Outlines& outlines, const BaseMapRequest& request);

  std::shared_ptr<Outlines> outlines_;
};

}  // namespace Orvanta
