#pragma once
// A map that needs no tile service: the grey base map of World Data Bank II
// under one marker, panned by dragging, zoomed by the wheel about the
// pointer, and turned and tilted by dragging with the right button (or with
// Ctrl held): across turns it, up and down pitches it. The camera is the
// shown map rectangle; the marker and its title stay upright.
//
// Owner: its parent. Thread: main thread. Drawing failures leave the map
// blank; nothing is fetched.
#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QWidget>

#include <optional>

#include "app/info/support/BaseMapRenderer.h"
#include "app/info/support/MapGeometry.h"

namespace Orvanta {

struct OfflineMapMarker {
  MapCoordinate coordinate;
  QString text;   // in the capsule
  QColor colour;  // of the capsule and the pointer
  QString title{};  // under the tip, as a map pin's title
};

class OfflineMapView : public QWidget {
  Q_OBJECT
 public:
  OfflineMapView(MapCoordinateRegion region, std::optional<OfflineMapMarker> marker, QWidget* parent = nullptr);

  // The rectangle asked for; the view shows it widened to its own shape.
  const MapRect& camera() const { return camera_; }
  void setCamera(const MapRect& camera);
  void setMarker(std::optional<OfflineMapMarker> marker);
  void setAppearance(BaseMapAppearance appearance);
  // The marker's tip in the view, while it is inside.
  std::optional<QPointF> markerPoint() const;
  // Degrees clockwise from north up, and of tilt (0 to 60).
  double heading() const { return heading_; }
  double pitch() const { return pitch_; }
  void setHeadingAndPitch(double heading, double pitch);

  QSize sizeHint() const override { return {640, 400}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  MapRect shownRect() const;
  // From the flat, north-up map in the view's size to the view.
  QTransform viewTransform() const;
  // The flat map's point under a point of the view.
  QPointF flatPoint(QPointF viewPoint) const;
  // How much more than the view the picture covers, so that a turned or
  // tilted map has no empty corners.
  double coverage() const;
  void paintMarker(QPainter& painter, QPointF tip) const;

  MapRect camera_;
  std::optional<OfflineMapMarker> marker_;
  BaseMapAppearance appearance_ = BaseMapAppearance::light;
  std::optional<QPointF> dragFrom_;
  bool turning_ = false;
  double heading_ = 0;
  double pitch_ = 0;
  QImage picture_;
  MapRect pictureRect_;
};

}  // namespace Orvanta
