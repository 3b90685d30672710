/*
 * Composes a map picture in stages: look in the cache, draw the grey base map, work out which
 * tiles the image covers, download and recolour them, then paint them together. Base map and tiles
 * line up because both are placed through the same map rectangle, the one the base map came back
 * with. windBaseMapSnapshot stops after the base map and keeps it in a cache of its own. Both
 * caches belong to the process and not to a renderer, so a key has to carry whatever changes the
 * pixels.
 */
#include "app/info/weather-maps/RadarSnapshotRenderer.h"

#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

#include "app/info/weather-maps/JMARadarClient.h"
#include "app/info/weather-maps/RadarTileColouring.h"
#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(radarLog, "orvanta.weather.radar")

constexpr const char* attributionText = "attribution";

// Built on first use and shared by all renderers, so a new renderer still finds pictures an
// earlier one made.
RemoteImageCache& snapshotCache() {
  static RemoteImageCache cache(RadarSnapshotRenderer::snapshotCacheCount, RadarSnapshotRenderer::snapshotCacheBytes);
  return cache;
}

// Separate from the radar pictures, so a run of new frames cannot push the base maps out.
RemoteImageCache& windBaseMapCache() {
  static RemoteImageCache cache(RadarSnapshotRenderer::windBaseMapCacheCount,
                                RadarSnapshotRenderer::windBaseMapCacheBytes);
  return cache;
}

// A region without extent still shows the map around its centre.
MapCoordinateRegion drawableRegion(MapCoordinateRegion region) {
  constexpr double smallestSpan = 0.01;
  // Written as "not greater than zero" so that NaN counts as no extent too. Both spans must fail:
  // 0 by 0 becomes 0.01 by 0.01, while 0 by 0.5 passes unchanged.
  if (!(region.span.latitudeDelta > 0) && !(region.span.longitudeDelta > 0)) region.span = {smallestSpan, smallestSpan};
  return region;
}

// The picture a cached image stands for; the attribution travels in the
// image's own text.
WeatherMapPicture cachedPicture(QImage image, const MapCoordinateRegion& region, QSizeF size) {
  // complete keeps its default of true, since snapshot stores nothing less. The map rectangle is
  // not stored but computed again, so this must stay the same calculation as the request in
  // greyBaseMap.
  WeatherMapPicture picture;
  // Read before the image is moved from on the next line.
  picture.attribution = image.text(QString::fromLatin1(attributionText));
  picture.image = std::move(image);
  picture.mapRect = fittedMapRect(drawableRegion(region), size);
  picture.size = size;
  return picture;
}

// The text is set on a copy; QImage detaches on write, so the caller's picture stays as it was.
void keep(RemoteImageCache& cache, const QString& key, const WeatherMapPicture& picture) {
  QImage image = picture.image;
  image.setText(QString::fromLatin1(attributionText), picture.attribution);
  cache.insert(key, std::move(image));
}

// The grey base map, veiled on dark wallpapers.
QCoro::Task<WeatherMapPictureResult> greyBaseMap(const BaseMapRenderer* baseMaps, MapCoordinateRegion region,
                                                 QSizeF size, BaseMapAppearance appearance) {
  // Region and size are parameters by value, so they live in the coroutine's frame across the
  // wait. baseMaps is a plain pointer, and its object must outlive the call.
  BaseMapRequest request{fittedMapRect(drawableRegion(region), size), size, 1, appearance};
  auto rendering = baseMaps->snapshot(request);
  const auto base = co_await rendering;
  if (!base) co_return std::unexpected(RadarSnapshotError::invalidMap);
  WeatherMapPicture picture;
  picture.image = grayscaleMap(base->image);
  picture.mapRect = base->mapRect;
  picture.size = size;
  picture.attribution = base->attribution;
  // Painted after the greying and before any tile, so the veil dims the map but not the rain:
  // white at 255 drops to about 148.
  if (appearance == BaseMapAppearance::dark) {
    QPainter painter(&picture.image);
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0, 0, 0, 0.42f));
  }
  co_return picture;
}

// The image's edges in tile units, or none when the region's corners meet
// (a zero span) and no tile can be placed.
std::optional<QRectF> tileRectangle(const WeatherMapPicture& picture, const MapCoordinateRegion& region, int zoom) {
  // Uses the region as requested, not drawableRegion, so that a zero span is still seen here.
  const double north = region.center.latitude + region.span.latitudeDelta / 2;
  const double south = region.center.latitude - region.span.latitudeDelta / 2;
  const double west = region.center.longitude - region.span.longitudeDelta / 2;
  const double east = region.center.longitude + region.span.longitudeDelta / 2;
  const QPointF northWest = picture.point({north, west});
  const QPointF southEast = picture.point({south, east});
  // Two known corners give a straight-line rule from image points to tile units. If west is tile
  // 10 at x 50 and east is tile 12 at x 250, the scale is 0.01 and the left edge 9.5; an image 300
  // wide then ends at 12.5, margins beyond the region included.
  const double scaleX = (radarTileX(east, zoom) - radarTileX(west, zoom)) / (southEast.x() - northWest.x());
  const double scaleY = (radarTileY(south, zoom) - radarTileY(north, zoom)) / (southEast.y() - northWest.y());
  // A zero span on either axis divides 0 by 0, and the NaN is caught here.
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY)) return std::nullopt;
  const double originX = radarTileX(west, zoom) - northWest.x() * scaleX;
  const double originY = radarTileY(north, zoom) - northWest.y() * scaleY;
  const double x1 = originX + picture.size.width() * scaleX;
  const double y1 = originY + picture.size.height() * scaleY;
  return QRectF(QPointF(std::min(originX, x1), std::min(originY, y1)), QPointF(std::max(originX, x1), std::max(originY, y1)));
}

}  // namespace

std::string_view message(RadarSnapshotError error) {
  switch (error) {
    case RadarSnapshotError::invalidMap:
      return "The map picture could not be drawn.";
    case RadarSnapshotError::cancelled:
      return "The map picture was cancelled.";
    case RadarSnapshotError::noRadarTiles:
      return "No radar tile could be loaded.";
  }
  // Reached only by a value outside the enumerators; without a default label the compiler can warn
  // when a new one has no text.
  return {};
}

RadarSnapshotRenderer::RadarSnapshotRenderer(QNetworkAccessManager* session, ServiceHosts hosts,
                                             const BaseMapRenderer& baseMaps)
    : session_(session), hosts_(std::move(hosts)), baseMaps_(&baseMaps) {}

QCoro::Task<WeatherMapPictureResult> RadarSnapshotRenderer::snapshot(JMARadarFrame frame, MapCoordinateRegion region,
                                                                     int zoom, QSizeF size,
                                                                     BaseMapAppearance appearance, bool windAligned,
                                                                     std::stop_token stop) {
  // A cached picture is given without looking at the stop token.
  const QString key = radarSnapshotKey(frame, region, zoom, size, appearance, windAligned);
  if (auto cached = snapshotCache().find(key)) co_return cachedPicture(std::move(*cached), region, size);
  // What the work needs is copied: the renderer may go while it waits.
  const QPointer<QNetworkAccessManager> session = session_;
  // Holds its own copy of the hosts; after the first wait no member of the renderer is read.
  const JMARadarClient tileAddresses(session_, hosts_);
  auto basing = greyBaseMap(baseMaps_, region, size, appearance);
  auto based = co_await basing;
  if (!based) co_return based;
  WeatherMapPicture picture = std::move(*based);
  const auto covering = tileRectangle(picture, region, zoom);
  if (!covering) co_return picture;

  struct PlacedTile {
    QImage image;
    QRectF rect;
  };
  std::vector<PlacedTile> placed;
  const auto tiles = radarTiles(*covering, zoom);
  for (const auto& tile : tiles) {
    // The QPointer turns null if the network manager is destroyed during a wait, which ends the
    // work like a stop.
    if (stop.stop_requested() || !session) co_return std::unexpected(RadarSnapshotError::cancelled);
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(tileAddresses.tileURL(frame, tile.x, tile.y, tile.z));
    exchange.maximumBodyBytes = maximumRadarTileBytes;
    auto downloading = performExchange(session, std::move(exchange), stop);
    const auto response = co_await downloading;
    // Asked again after the wait and before the response is judged, so a stopped download is not
    // counted as a failed tile.
    if (stop.stop_requested() || (!response && response.error().error == HTTPExchangeError::cancelled)) {
      co_return std::unexpected(RadarSnapshotError::cancelled);
    }
    // A tile that fails is skipped, and shows up later as a difference between the two counts.
    if (!response || response->statusCode < 200 || response->statusCode > 299) continue;
    auto recoloured = recoloredRadarTile(response->body, appearance);
    if (!recoloured) continue;
    const QPointF northWest = picture.point(radarTileNorthWest(tile));
    const QPointF southEast = picture.point(radarTileSouthEast(tile));
    placed.push_back({std::move(*recoloured), QRectF(northWest, southEast).normalized()});
  }
  // radarTiles gives at least one tile, so nothing placed means that each one failed.
  if (placed.empty()) {
    qCInfo(radarLog) << "none of the" << tiles.size() << "radar tiles of" << frame.validTime << "loaded";
    co_return std::unexpected(RadarSnapshotError::noRadarTiles);
  }
  {
    // The inner scope ends the painter before the image is shared with the cache and returned.
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& tile : placed) painter.drawImage(tile.rect, tile.image);
  }
  // With 5 of 6 tiles placed the picture is returned as incomplete and not stored.
  picture.complete = placed.size() == tiles.size();
  if (picture.complete) keep(snapshotCache(), key, picture);
  co_return picture;
}

QCoro::Task<WeatherMapPictureResult> RadarSnapshotRenderer::windBaseMapSnapshot(MapCoordinateRegion region,
                                                                                QSizeF size,
                                                                                BaseMapAppearance appearance) {
  const QString key = windBaseMapKey(region, size, appearance);
  if (auto cached = windBaseMapCache().find(key)) co_return cachedPicture(std::move(*cached), region, size);
  auto basing = greyBaseMap(baseMaps_, region, size, appearance);
  auto based = co_await basing;
  // A failure is not stored, so the next request draws again.
  if (based) keep(windBaseMapCache(), key, *based);
  co_return based;
}

}  // namespace Orvanta
