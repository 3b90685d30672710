#pragma once
// A map that needs no tile service: the grey base map of World Data Bank II
// under one marker, panned by dragging and zoomed by the wheel about the
// pointer (no rotation, no pitch). The camera is the shown map rectangle.
//
// Owner: its parent. Thread: main thread. Drawing failures leave the map
// blank; nothing is fetched.
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

#include "app/info/support/BaseMapRenderer.h"
#include "app/info/support/MapGeometry.h"

namespace Orvanta {

struct OfflineMapMarker {
  MapCoordinate coordinate;
  QString text;   // in the capsule
  QColor colour;  // of the capsule and the pointer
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

  QSize sizeHint() const override { return {640, 400}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  MapRect shownRect() const;
  void paintMarker(QPainter& painter, QPointF tip) const;

  MapRect camera_;
  std::optional<OfflineMapMarker> marker_;
  BaseMapAppearance appearance_ = BaseMapAppearance::light;
  std::optional<QPointF> dragFrom_;
  QImage picture_;
  MapRect pictureRect_;
};

}  // namespace Orvanta
