/*
 * Paints a view of the world into an image, as land and lakes from outline files or, when those
 * give nothing, as a grid of longitude and latitude lines. The direct and the pool route both end
 * in renderWith, which checks size and view, has the shared outlines read on first need, then
 * fills layer over layer. OutlinePainter turns map points into pixels, drops points that add
 * nothing, clips to the image and halves large pieces before drawing. Its working vectors are
 * reused from outline to outline, so one painter object serves one render on one thread.
 */
#include "app/info/support/BaseMapRenderer.h"

#include <QColor>
#include <QDir>
#include <QLoggingCategory>
#include <QPainter>

#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "app/info/support/WorldDataBankPolygons.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(baseMapLog, "orvanta.basemap")

// Wider than this many worlds is no view of the map any more.
constexpr double baseMapMaximumWorlds = 8;
// Points closer than this (pixels) to the last one drawn add nothing.
constexpr double baseMapPointTolerance = 0.9;
// Outlines are cut this far (pixels) outside the image, so that the cut
// edges never show.
constexpr double baseMapClipMargin = 2;
// Outline pieces of this many points or more are halved, down to this many rows.
constexpr std::size_t baseMapBandVertices = 64;
constexpr double baseMapBandRows = 4;

struct BaseMapPalette {
  QColor water;
  QColor land;
  QColor graticule;
};

BaseMapPalette baseMapPalette(BaseMapAppearance appearance) {
  if (appearance == BaseMapAppearance::dark) return {QColor(0x1d, 0x1d, 0x1d), QColor(0x3a, 0x3a, 0x3a), QColor(0x50, 0x50, 0x50)};
  return {QColor(0xc9, 0xc9, 0xc9), QColor(0xec, 0xec, 0xec), QColor(0xb4, 0xb4, 0xb4)};
}

// An absent file is an ordinary case and gives no outlines without a warning; other read errors
// are logged and give none either. A damaged file still yields the outlines that could be read.
std::vector<BaseMapPolygon> readOutlineFile(const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  auto bytes = KestrelwoodCore::readRegularFile(path.toStdString());
  if (!bytes) {
    if (bytes.error() != std::errc::no_such_file_or_directory)
      qCWarning(baseMapLog) << "cannot read" << name << ":" << bytes.error().message().c_str();
    return {};
  }
  WorldDataBankReading reading = readWorldDataBankPolygons(*bytes);
  if (reading.rejectedPolygons > 0 || reading.truncated)
    qCWarning(baseMapLog) << name << "is damaged:" << reading.rejectedPolygons << "outlines left out";
  return std::move(reading.polygons);
}

// Sutherland–Hodgman against one side of the clip rectangle.
template <typename Inside, typename Crossing>
void clipAgainstSide(const std::vector<QPointF>& in, std::vector<QPointF>& out, Inside inside, Crossing crossing) {
  out.clear();
  if (in.empty()) return;
  // Starting from the last point makes the closing edge, last to first, the first one tested, so
  // the outline is treated as a closed ring.
  QPointF previous = in.back();
  bool previousInside = inside(previous);
  for (const QPointF& current : in) {
    const bool currentInside = inside(current);
    // The crossing goes in before the current point, which keeps the order along the outline when
    // an edge comes back inside. An edge going out adds the crossing alone.
    if (currentInside != previousInside) out.push_back(crossing(previous, current));
    if (currentInside) out.push_back(current);
    previous = current;
    previousInside = currentInside;
  }
}

// Called just for edges whose ends lie on different sides of x, so the two x values differ and the
// division is defined. From (0,0) to (10,20) with x = 5 the result is (5,10).
QPointF crossingAtX(QPointF a, QPointF b, double x) {
  return {x, a.y() + (x - a.x()) * (b.y() - a.y()) / (b.x() - a.x())};
}

QPointF crossingAtY(QPointF a, QPointF b, double y) {
  return {a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y()), y};
}

// Fills outlines onto the image in pixels, once for every copy of the world
// the view shows.
class OutlinePainter {
 public:
  // Divides by the view's sides, so the view must be drawable. The clip rectangle runs from -2 to
  // the image's side plus 2 in both directions.
  OutlinePainter(QPainter& painter, const MapRect& view, QSize pixels)
      : painter_(painter),
        view_(view),
        scaleX_(pixels.width() / view.width),
        scaleY_(pixels.height() / view.height),
        clip_(-baseMapClipMargin, -baseMapClipMargin, pixels.width() + 2 * baseMapClipMargin,
              pixels.height() + 2 * baseMapClipMargin) {}

  void fill(const std::vector<BaseMapPolygon>& polygons, const QColor& color) {
    painter_.setBrush(color);
    for (const BaseMapPolygon& polygon : polygons) {
      const QRectF& bounds = polygon.bounds;
      // The world repeats only sideways, so an outline above or below the view can be dropped
      // before its copies are counted.
      if (bounds.bottom() < view_.origin.y || bounds.top() > view_.maxY()) continue;
      // Both sides must be tiny for an outline to be skipped; a long, thin one is still drawn.
      if (bounds.width() * scaleX_ < 0.3 && bounds.height() * scaleY_ < 0.3) continue;
      // Finds the whole-world shifts at which the bounds touch the view. With a view from 0.9 to
      // 1.2 worlds and an outline from 0.05 to 0.15, ceil(0.75) and floor(1.15) are both 1, so it
      // is drawn once, one world to the east. When no copy touches, first exceeds last and the
      // loop does not run.
      const double firstCopy = std::ceil((view_.origin.x - bounds.right()) / mapWorldSize);
      const double lastCopy = std::floor((view_.maxX() - bounds.left()) / mapWorldSize);
      for (double copy = firstCopy; copy <= lastCopy; ++copy) fillCopy(polygon, copy * mapWorldSize);
    }
  }

 private:
  void fillCopy(const BaseMapPolygon& polygon, double offsetX) {
    const double shiftX = offsetX - view_.origin.x;
    const double shiftY = -view_.origin.y;
    points_.clear();
    for (const QPointF& point : polygon.points) {
      const QPointF pixel((point.x() + shiftX) * scaleX_, (point.y() + shiftY) * scaleY_);
      // The distance is measured from the last point kept, not from the last one read, so many
      // small steps in one direction still add up to a new point.
      if (!points_.empty() && std::abs(pixel.x() - points_.back().x()) < baseMapPointTolerance &&
          std::abs(pixel.y() - points_.back().y()) < baseMapPointTolerance)
        continue;
      points_.push_back(pixel);
    }
    const QRectF pixelBounds((polygon.bounds.left() + shiftX) * scaleX_, (polygon.bounds.top() + shiftY) * scaleY_,
                             polygon.bounds.width() * scaleX_, polygon.bounds.height() * scaleY_);
    // An outline wholly inside needs no cutting. Otherwise the points go from points_ to spare_
    // and back to points_, so the result is in points_ either way.
    if (!clip_.contains(pixelBounds)) {
      clipBetweenX(points_, spare_, clip_.left(), clip_.right());
      clipBetweenY(spare_, points_, clip_.top(), clip_.bottom());
    }
    // Thinning or clipping can leave fewer than three points, which enclose no area.
    if (points_.size() < 3) return;
    const double top = std::max(pixelBounds.top(), clip_.top());
    const double bottom = std::min(pixelBounds.bottom(), clip_.bottom());
    // Widened to whole rows, because the halving cuts only at whole rows.
    drawInBands(points_, std::floor(top), std::ceil(bottom), 0);
  }

  // The rasteriser goes over all of an outline's edges again for every band
  // of rows its cell memory holds: a large outline is cut in halves of whole
  // rows (the shading of the halves meets without a seam) until each piece
  // is small, so the edges are gone over about once per halving.
  void drawInBands(const std::vector<QPointF>& piece, double top, double bottom, std::size_t depth) {
    // Either condition ends the halving: few points are cheap to draw however tall the piece is,
    // and a low band gains nothing from another cut.
    if (piece.size() < baseMapBandVertices || bottom - top <= baseMapBandRows) {
      if (piece.size() >= 3) draw(piece);
      return;
    }
    // Each depth has its own vector, since the piece being cut lives in the vector of the depth
    // above. Both halves use this one in turn, so the first must be drawn completely before the
    // second overwrites it.
    std::vector<QPointF>& half = halves_.at(depth);
    // The band is more than four rows high here, so the middle lies strictly between its ends and
    // both halves shrink: rows 0 to 5 split into 0 to 2 and 2 to 5.
    const double middle = std::floor((top + bottom) / 2);
    clipAgainstSide(piece, half, [middle](QPointF p) { return p.y() <= middle; },
                    [middle](QPointF a, QPointF b) { return crossingAtY(a, b, middle); });
    drawInBands(half, top, middle, depth + 1);
    clipAgainstSide(piece, half, [middle](QPointF p) { return p.y() >= middle; },
                    [middle](QPointF a, QPointF b) { return crossingAtY(a, b, middle); });
    drawInBands(half, middle, bottom, depth + 1);
  }

  void draw(const std::vector<QPointF>& points) {
    painter_.drawPolygon(points.data(), static_cast<int>(points.size()), Qt::WindingFill);
  }

  void clipBetweenX(const std::vector<QPointF>& in, std::vector<QPointF>& out, double left, double right) {
    // The input, between_ and the output must be three different vectors, because clipAgainstSide
    // clears its output before it reads its input.
    clipAgainstSide(in, between_, [left](QPointF p) { return p.x() >= left; },
                    [left](QPointF a, QPointF b) { return crossingAtX(a, b, left); });
    clipAgainstSide(between_, out, [right](QPointF p) { return p.x() <= right; },
                    [right](QPointF a, QPointF b) { return crossingAtX(a, b, right); });
  }
  void clipBetweenY(const std::vector<QPointF>& in, std::vector<QPointF>& out, double top, double bottom) {
    clipAgainstSide(in, between_, [top](QPointF p) { return p.y() >= top; },
                    [top](QPointF a, QPointF b) { return crossingAtY(a, b, top); });
    clipAgainstSide(between_, out, [bottom](QPointF p) { return p.y() <= bottom; },
                    [bottom](QPointF a, QPointF b) { return crossingAtY(a, b, bottom); });
  }
  QPainter& painter_;
  MapRect view_;
  double scaleX_;
  double scaleY_;
  QRectF clip_;
  std::vector<QPointF> points_;
  std::vector<QPointF> spare_;
  std::vector<QPointF> between_;              // between the two sides of a cut
  // One for each depth of halving: the image's rows (at most 8196 with the
  // margins) are down to a band in fewer than fourteen halvings.
  std::array<std::vector<QPointF>, 16> halves_;
};

// The finest step of whole-looking degrees that leaves at most ten lines
// across the view.
double graticuleStep(double spanDegrees) {
  // The steps must stay in ascending order, as the first that fits is taken. A span of 45 degrees
  // gives 22.5 lines at step 2 and 9 at step 5, so 5 is chosen. Spans over 300 degrees fall back
  // to 30, which is 12 steps for a whole world.
  constexpr std::array steps{0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0};
  for (const double step : steps)
    if (spanDegrees / step <= 10) return step;
  return steps.back();
}

void drawGraticule(QPainter& painter, const MapRect& view, QSize pixels, const QColor& color) {
  const QSizeF size(pixels);
  const MapCoordinateRegion region = regionForMapRect(view);
  // The longer of the two spans decides, so meridians and parallels share one step.
  const double step = graticuleStep(std::max(region.span.longitudeDelta, region.span.latitudeDelta));
  painter.setPen(QPen(color, 1));
  // Taken from the view itself and not from the region, whose centre longitude is wrapped. A view
  // across 180 degrees thus keeps an east edge beyond 180, and the lines land inside the image.
  const double west = view.origin.x / mapWorldSize * 360.0 - 180.0;
  const double east = view.maxX() / mapWorldSize * 360.0 - 180.0;
  // Begins at the first multiple of the step inside the view: with west at -12.3 and step 5,
  // ceil(-2.46) is -2 and the first line is at -10.
  for (double longitude = std::ceil(west / step) * step; longitude <= east; longitude += step) {
    const double x = imagePointForMapPoint(mapPointForCoordinate({0, longitude}), view, size).x();
    painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
  }
  // A view may reach past the world's north or south edge. mapPointForCoordinate would clamp
  // latitudes out there onto the edge, so the lines stop at the limit instead.
  const double north = std::min(region.center.latitude + region.span.latitudeDelta / 2, mapMaximumLatitude);
  const double south = std::max(region.center.latitude - region.span.latitudeDelta / 2, -mapMaximumLatitude);
  for (double latitude = std::ceil(south / step) * step; latitude <= north; latitude += step) {
    const double y = imagePointForMapPoint(mapPointForCoordinate({latitude, 0}), view, size).y();
    painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
  }
}

}  // namespace

std::string_view message(BaseMapError error) {
  switch (error) {
    case BaseMapError::invalidSize:
      return "The map size cannot be drawn.";
    case BaseMapError::invalidRegion:
      return "The map region cannot be drawn.";
  }
  // Reached only by a value that is none of the enumerators.
  return "The map cannot be drawn.";
}

// The outline data that a renderer and its pool work share. After readOnce has returned, the
// vectors are only read, so renders on several threads can use them together without a lock.
struct BaseMapRenderer::Outlines {
  explicit Outlines(QString folder) : folder(std::move(folder)) {}

  void readOnce() {
    // Renders that arrive during the first reading wait here until it has finished, so none sees
    // half-filled vectors.
    std::call_once(read, [this] {
      // Both files are painted in the land colour, so they are joined in one list.
      for (const char* name : {"PCOAST.PNT", "PISLAND.PNT"}) {
        auto polygons = readOutlineFile(folder, name);
        land.insert(land.end(), std::make_move_iterator(polygons.begin()), std::make_move_iterator(polygons.end()));
      }
      lakes = readOutlineFile(folder, "PLAKE.PNT");
      lakeIslands = readOutlineFile(folder, "PLAKEISLAND.PNT");
    });
  }
  // Means something only after readOnce; before it, the answer is true whatever the folder holds.
  bool empty() const { return land.empty() && lakes.empty() && lakeIslands.empty(); }

  const QString folder;
  std::once_flag read;
  std::vector<BaseMapPolygon> land;
  std::vector<BaseMapPolygon> lakes;
  std::vector<BaseMapPolygon> lakeIslands;
};

BaseMapRenderer::BaseMapRenderer(QString dataFolder) : outlines_(std::make_shared<Outlines>(std::move(dataFolder))) {}

BaseMapRenderer& BaseMapRenderer::shared() {
  static BaseMapRenderer renderer;
  return renderer;
}

QCoro::Task<std::expected<BaseMapSnapshot, BaseMapError>> BaseMapRenderer::snapshot(BaseMapRequest request) const {
  return renderOnPool(outlines_, request);
}

std::expected<BaseMapSnapshot, BaseMapError> BaseMapRenderer::render(const BaseMapRequest& request) const {
  return renderWith(*outlines_, request);
}

// Static, with both parameters by value: the coroutine keeps its own copies and never reaches back
// to the renderer or to the caller's request while it is suspended.
QCoro::Task<std::expected<BaseMapSnapshot, BaseMapError>> BaseMapRenderer::renderOnPool(
    std::shared_ptr<Outlines> outlines, BaseMapRequest request) {
  ThreadPoolWork<std::expected<BaseMapSnapshot, BaseMapError>> work{
      [outlines, request] { return renderWith(*outlines, request); }};
  co_return co_await work;
}

std::expected<BaseMapSnapshot, BaseMapError> BaseMapRenderer::renderWith(Outlines& outlines,
                                                                        const BaseMapRequest& request) {
  const QSizeF size = request.size;
  if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || !std::isfinite(request.scale) ||
      request.scale <= 0)
    return std::unexpected(BaseMapError::invalidSize);
  // The sides stay doubles until the limits are checked, since converting a double outside int's
  // range is undefined.
  const double pixelWidth = std::round(size.width() * request.scale);
  const double pixelHeight = std::round(size.height() * request.scale);
  // The total is a limit of its own: 6000 by 6000 pixels passes the limit for each side, but its
  // 36 million pixels exceed the 16,777,216 allowed.
  if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > maximumImageSide || pixelHeight > maximumImageSide ||
      pixelWidth * pixelHeight > double(maximumImagePixels))
    return std::unexpected(BaseMapError::invalidSize);
  // The checks come after the widening. A rectangle with no width but some height has become
  // drawable by now, while a modest one on a very long image may have grown past the limit on
  // worlds.
  const MapRect view = fittedMapRect(request.mapRect, size);
  if (!view.isDrawable() || view.width > baseMapMaximumWorlds * mapWorldSize ||
      view.height > baseMapMaximumWorlds * mapWorldSize)
    return std::unexpected(BaseMapError::invalidRegion);

  const QSize pixels(static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  // A null image here means its memory could not be had; it is reported as a size that cannot be
  // drawn.
  if (image.isNull()) return std::unexpected(BaseMapError::invalidSize);
  // Done after the checks, so a refused request does not touch the files.
  outlines.readOnce();
  const BaseMapPalette palette = baseMapPalette(request.appearance);
  BaseMapSnapshot snapshot;
  {
    QPainter painter(&image);
    if (outlines.empty()) {
      // The new image's pixels are uninitialised, so each branch fills it completely before
      // drawing.
      image.fill(palette.land);
      drawGraticule(painter, view, pixels, palette.graticule);
    } else {
      image.fill(palette.water);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      OutlinePainter outlinePainter(painter, view, pixels);
      // The order matters, as each layer covers the one before: lakes are painted over the land,
      // then their islands over the lakes.
      outlinePainter.fill(outlines.land, palette.land);
      outlinePainter.fill(outlines.lakes, palette.water);
      outlinePainter.fill(outlines.lakeIslands, palette.land);
      snapshot.attribution = QStringLiteral("Map data: World Data Bank II");
    }
  }
  // Set only after painting. On an image that already has a ratio, QPainter would scale its
  // coordinates, and the pixel positions worked out above would be wrong.
  image.setDevicePixelRatio(request.scale);
  snapshot.image = std::move(image);
  snapshot.mapRect = view;
  snapshot.size = size;
  return snapshot;
}

}  // namespace Orvanta
