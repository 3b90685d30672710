/*
 * Paints a cached base map image under one marker and turns mouse input into a new camera, heading
 * or pitch. Setters and mouse handlers change that state and ask for a repaint; paintEvent then
 * fits the camera to the view's shape, renders the picture anew if its rectangle or size differs
 * from the cached one, and draws it through viewTransform. Pan and wheel positions go the opposite
 * way, through the inverse transform, so they are measured on the flat map.
 */
#include "app/info/tides-quakes/views/OfflineMapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/kit/controls/ContentShadow.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// From a street's width to two worlds across.
constexpr double narrowestMapWidth = 2000;
constexpr double widestMapWidth = 2 * mapWorldSize;
constexpr double steepestPitch = 60;
// Degrees per pixel of a turning drag.
constexpr double turnPerPixel = 0.4;

}  // namespace

OfflineMapView::OfflineMapView(MapCoordinateRegion region, std::optional<OfflineMapMarker> marker, QWidget* parent)
    : QWidget(parent), camera_(mapRectForRegion(region)), marker_(std::move(marker)) {
  setObjectName(QStringLiteral("offlineMapView"));
  setMinimumSize(200, 150);
  setCursor(Qt::OpenHandCursor);
}

void OfflineMapView::setCamera(const MapRect& camera) {
  // A rectangle that can't be drawn is dropped, so the last good camera stays.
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
  // The cache test in paintEvent compares rectangle and size but not the appearance, so the old
  // picture has to go here.
  picture_ = {};
  update();
}

MapRect OfflineMapView::shownRect() const { return fittedMapRect(camera_, QSizeF(size())); }

void OfflineMapView::setHeadingAndPitch(double heading, double pitch) {
  if (!std::isfinite(heading) || !std::isfinite(pitch)) return;
  // The heading wraps into 0 to 360: 750 becomes 30, and -30 keeps its sign through fmod and
  // becomes 330.
  heading = std::fmod(heading, 360.0);
  if (heading < 0) heading += 360;
  pitch = std::clamp(pitch, 0.0, steepestPitch);
  if (heading == heading_ && pitch == pitch_) return;
  heading_ = heading;
  pitch_ = pitch;
  update();
}

// Each call on a QTransform acts before the ones already made, so a point is first moved to the
// centre's origin, then turned, then tilted, then moved back. A heading of 90 turns the picture a
// quarter anticlockwise, which brings east to the top.
QTransform OfflineMapView::viewTransform() const {
  const QPointF centre(width() / 2.0, height() / 2.0);
  QTransform transform;
  transform.translate(centre.x(), centre.y());
  // Tilted about the centre's horizontal line, in perspective.
  transform.rotate(pitch_, Qt::XAxis);
  transform.rotate(-heading_);
  transform.translate(-centre.x(), -centre.y());
  return transform;
}

QPointF OfflineMapView::flatPoint(QPointF viewPoint) const {
  bool invertible = false;
  const QTransform inverse = viewTransform().inverted(&invertible);
  return invertible ? inverse.map(viewPoint) : viewPoint;
}

double OfflineMapView::coverage() const {
  if (heading_ == 0 && pitch_ == 0) return 1;
  return pitch_ == 0 ? std::sqrt(2.0) : 3;
}

std::optional<QPointF> OfflineMapView::markerPoint() const {
  if (!marker_) return std::nullopt;
  const QPointF flat = imagePointForCoordinate(marker_->coordinate, shownRect(), QSizeF(size()));
  const QPointF tip = viewTransform().map(flat);
  if (!QRectF(rect()).contains(tip)) return std::nullopt;
  return tip;
}

void OfflineMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const MapRect shown = shownRect();
  // The picture covers the view's rectangle widened about its centre.
  const double cover = coverage();
  const QSizeF pictureSize = QSizeF(size()) * cover;
  MapRect covered = shown;
  covered.width = shown.width * cover;
  covered.height = shown.height * cover;
  // Half of the extra width goes to each side: a shown width of 100 with a cover of 3 gives 300,
  // and the origin moves 100 to the left.
  covered.origin.x = shown.origin.x - (covered.width - shown.width) / 2;
  covered.origin.y = shown.origin.y - (covered.height - shown.height) / 2;
  if (picture_.isNull() || !(pictureRect_ == covered) ||
      picture_.size() / picture_.devicePixelRatio() != pictureSize.toSize()) {
    BaseMapRequest request{covered, pictureSize, devicePixelRatioF(), appearance_};
    if (auto snapshot = BaseMapRenderer::shared().render(request)) {
      picture_ = snapshot->image;
      pictureRect_ = covered;
    } else {
      // With no picture the next paint asks the renderer again.
      picture_ = {};
    }
  }
  if (!picture_.isNull()) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, heading_ != 0 || pitch_ != 0);
    painter.setTransform(viewTransform());
    // The offset puts the picture's centre on the view's: a view 600 wide with a cover of 3 has a
    // picture 1800 wide that starts at -600.
    painter.drawImage(QPointF(-(pictureSize.width() - width()) / 2, -(pictureSize.height() - height()) / 2), picture_);
    painter.restore();
  }
  // Painted after restore, so the transform decides where the tip lands but does not slant the
  // capsule or the texts.
  if (const auto tip = markerPoint()) paintMarker(painter, *tip);
}

void OfflineMapView::paintMarker(QPainter& painter, QPointF tip) const {
  painter.setRenderHint(QPainter::Antialiasing);
  // The magnitude and the pointer under it follow the text size.
  const double scale = appFontScale(*this);
  QFont font = fixedFont(13 * scale, QFont::Bold, FontDesign::rounded);
  const QFontMetricsF metrics(font);
  const QSizeF capsuleSize(metrics.horizontalAdvance(marker_->text) + 18, metrics.height() + 10);
  const double pointerHeight = 8 * scale;
  const QRectF capsule(tip.x() - capsuleSize.width() / 2, tip.y() - pointerHeight - 2 - capsuleSize.height(),
                       capsuleSize.width(), capsuleSize.height());
  QPainterPath pointer;
  pointer.moveTo(tip);
  pointer.lineTo(tip.x() - 5 * scale, tip.y() - pointerHeight);
  pointer.lineTo(tip.x() + 5 * scale, tip.y() - pointerHeight);
  pointer.closeSubpath();
  QPainterPath shape;
  shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  // The shadow: black at a third, two points down, blurred over 3 (a
  // deviation of half that).
  drawBlurredShape(painter, shape.united(pointer).translated(0, 2), std::nullopt, QColor(0, 0, 0, 84), 1.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(marker_->colour);
  painter.drawPath(shape);
  painter.drawPath(pointer);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(capsule, Qt::AlignCenter, marker_->text);
  if (marker_->title.isEmpty()) return;
  // The title under the tip, haloed so that it reads on land and sea.
  const QFont titleFont = fixedFont(11, QFont::Bold);
  const QFontMetricsF titleMetrics(titleFont);
  const double titleWidth = titleMetrics.horizontalAdvance(marker_->title);
  const QPointF baseline(tip.x() - titleWidth / 2, tip.y() + 4 + titleMetrics.ascent());
  QPainterPath title;
  title.addText(baseline, titleFont, marker_->title);
  const QColor text = appearance_ == BaseMapAppearance::dark ? Qt::white : QColor(28, 28, 30);
  const QColor halo = appearance_ == BaseMapAppearance::dark ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 200);
  painter.setBrush(Qt::NoBrush);
  // The halo is stroked first and the letters filled over it; in the other order the 3-wide pen
  // would cover their edges.
  painter.setPen(QPen(halo, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(title);
  painter.setPen(Qt::NoPen);
  painter.setBrush(text);
  painter.drawPath(title);
}

void OfflineMapView::mousePressEvent(QMouseEvent* event) {
  const bool turning = event->button() == Qt::RightButton ||
                       (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier));
  if (event->button() != Qt::LeftButton && !turning) return QWidget::mousePressEvent(event);
  dragFrom_ = event->position();
  turning_ = turning;
  setCursor(turning ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
}

void OfflineMapView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_ || width() <= 0) return;
  if (turning_) {
    const QPointF moved = event->position() - *dragFrom_;
    dragFrom_ = event->position();
    // The step is taken in plain view pixels: 100 to the right adds 40 degrees of heading, and
    // moving up raises the pitch.
    setHeadingAndPitch(heading_ + moved.x() * turnPerPixel, pitch_ - moved.y() * turnPerPixel);
    return;
  }
  const MapRect shown = shownRect();
  const double pointsPerPixel = shown.width / width();
  // The drag measured on the flat map, so that a turned map follows the pointer.
  const QPointF moved = flatPoint(event->position()) - flatPoint(*dragFrom_);
  dragFrom_ = event->position();
  // The move applies to the camera asked for, not to the fitted rectangle, so its own width and
  // height outlast a pan.
  MapRect next = camera_;
  next.origin.x -= moved.x() * pointsPerPixel;
  // The limits keep the camera's centre between the world's top and bottom edges: an origin of
  // -height / 2 puts the centre at 0.
  next.origin.y = std::clamp(next.origin.y - moved.y() * pointsPerPixel, -next.height / 2,
                             mapWorldSize - next.height / 2);
  setCamera(next);
}

void OfflineMapView::mouseReleaseEvent(QMouseEvent* event) {
  dragFrom_.reset();
  turning_ = false;
  setCursor(Qt::OpenHandCursor);
  QWidget::mouseReleaseEvent(event);
}

void OfflineMapView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0 || width() <= 0 || height() <= 0) return;
  const MapRect shown = shownRect();
  // Qt reports 120 for a wheel notch. One notch up gives 1 / 1.25 = 0.8, so a width of 10000
  // becomes 8000; finer wheels give fractions of that.
  const double factor = std::pow(1.25, -notches);
  const double width = std::clamp(shown.width * factor, narrowestMapWidth, widestMapWidth);
  // Taken again after the clamp, so that height and origin follow the width really reached; at a
  // limit it is 1 and the map stays put.
  const double applied = width / shown.width;
  // The map point under the pointer stays under it.
  const MapPoint anchor = mapPointForImagePoint(flatPoint(event->position()), shown, QSizeF(size()));
  MapRect next;
  next.width = shown.width * applied;
  next.height = shown.height * applied;
  // With the anchor at 500, the origin at 100 and a ratio of 0.8 the new origin is 180: the
  // distance shrinks from 400 to 320, in step with the width.
  next.origin.x = anchor.x - (anchor.x - shown.origin.x) * applied;
  next.origin.y = anchor.y - (anchor.y - shown.origin.y) * applied;
  setCamera(next);
  event->accept();
}

}  // namespace Orvanta
