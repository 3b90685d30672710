#include "app/info/tides-quakes/views/OfflineMapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {

// From a street's width to two worlds across.
constexpr double narrowestMapWidth = 2000;
constexpr double widestMapWidth = 2 * mapWorldSize;

}  // namespace

OfflineMapView::OfflineMapView(MapCoordinateRegion region, std::optional<OfflineMapMarker> marker, QWidget* parent)
    : QWidget(parent), camera_(mapRectForRegion(region)), marker_(std::move(marker)) {
  setObjectName(QStringLiteral("offlineMapView"));
  setMinimumSize(200, 150);
  setCursor(Qt::OpenHandCursor);
}

void OfflineMapView::setCamera(const MapRect& camera) {
  if (!camera.isDrawable()) return;
  camera_ = camera;
  update();
}

void OfflineMapView::setMarker(std::optional<OfflineMapMarker> marker) {
  marker_ = std::move(marker);
  update();
}

void OfflineMapView::setAppearance(BaseMapAppearance appearance) {
  if (appearance_ == appearance) return;
  appearance_ = appearance;
  picture_ = {};
  update();
}

MapRect OfflineMapView::shownRect() const { return fittedMapRect(camera_, QSizeF(size())); }

std::optional<QPointF> OfflineMapView::markerPoint() const {
  if (!marker_) return std::nullopt;
  const QPointF tip = imagePointForCoordinate(marker_->coordinate, shownRect(), QSizeF(size()));
  if (!QRectF(rect()).contains(tip)) return std::nullopt;
  return tip;
}

void OfflineMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const MapRect shown = shownRect();
  if (picture_.isNull() || !(pictureRect_ == shown) || picture_.size() / picture_.devicePixelRatio() != size()) {
    BaseMapRequest request{shown, QSizeF(size()), devicePixelRatioF(), appearance_};
    if (auto snapshot = BaseMapRenderer::shared().render(request)) {
      picture_ = snapshot->image;
      pictureRect_ = shown;
    } else {
      picture_ = {};
    }
  }
  if (!picture_.isNull()) painter.drawImage(QPointF(0, 0), picture_);
  if (const auto tip = markerPoint()) paintMarker(painter, *tip);
}

void OfflineMapView::paintMarker(QPainter& painter, QPointF tip) const {
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  font.setPointSizeF(13);
  font.setBold(true);
  const QFontMetricsF metrics(font);
  const QSizeF capsuleSize(metrics.horizontalAdvance(marker_->text) + 18, metrics.height() + 10);
  constexpr double pointerHeight = 8;
  const QRectF capsule(tip.x() - capsuleSize.width() / 2, tip.y() - pointerHeight - 2 - capsuleSize.height(),
                       capsuleSize.width(), capsuleSize.height());
  QPainterPath pointer;
  pointer.moveTo(tip);
  pointer.lineTo(tip.x() - 5, tip.y() - pointerHeight);
  pointer.lineTo(tip.x() + 5, tip.y() - pointerHeight);
  pointer.closeSubpath();
  QPainterPath shape;
  shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  // The shadow: black at a third, two points down.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 84));
  painter.drawPath(shape.translated(0, 2));
  painter.drawPath(pointer.translated(0, 2));
  painter.setBrush(marker_->colour);
  painter.drawPath(shape);
  painter.drawPath(pointer);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(capsule, Qt::AlignCenter, marker_->text);
}

void OfflineMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void OfflineMapView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_ || width() <= 0) return;
  const MapRect shown = shownRect();
  const double pointsPerPixel = shown.width / width();
  const QPointF moved = event->position() - *dragFrom_;
  dragFrom_ = event->position();
  MapRect next = camera_;
  next.origin.x -= moved.x() * pointsPerPixel;
  next.origin.y = std::clamp(next.origin.y - moved.y() * pointsPerPixel, -next.height / 2,
                             mapWorldSize - next.height / 2);
  setCamera(next);
}

void OfflineMapView::mouseReleaseEvent(QMouseEvent* event) {
  dragFrom_.reset();
  setCursor(Qt::OpenHandCursor);
  QWidget::mouseReleaseEvent(event);
}

void OfflineMapView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0 || width() <= 0 || height() <= 0) return;
  const MapRect shown = shownRect();
  const double factor = std::pow(1.25, -notches);
  const double width = std::clamp(shown.width * factor, narrowestMapWidth, widestMapWidth);
  const double applied = width / shown.width;
  // The map point under the pointer stays under it.
  const MapPoint anchor = mapPointForImagePoint(event->position(), shown, QSizeF(size()));
  MapRect next;
  next.width = shown.width * applied;
  next.height = shown.height * applied;
  next.origin.x = anchor.x - (anchor.x - shown.origin.x) * applied;
  next.origin.y = anchor.y - (anchor.y - shown.origin.y) * applied;
  setCamera(next);
  event->accept();
}

}  // namespace Orvanta
