#pragma once
// The star map of the atlas: the chart (stars above the horizon, figures,
// labels, altitude circles, compass letters), its workspace view (loads the
// sky for its request, drag to pan, Ctrl+wheel or pinch to zoom, click to
// select the nearest star within 12 points, double click to reset) and the
// inspector beside it (place, switches, zoom, selection, search).
//
// Owner: the atlas view. Thread: main thread.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/info/astronomy/StarMapState.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class HoverButton;

struct StarChartFrame {
  double radius = 1;  // the horizon's radius at zoom 1, in points
  double zoom = 1;
  QPointF centre;     // the chart point at the middle of the view
  QSizeF size;

  QPointF screenPoint(QPointF chart) const;
  QPointF chartPoint(QPointF screen) const;
};
StarChartFrame starChartFrame(QSizeF size, double zoom, QPointF centre);

// The star a click at `point` selects: the nearest at or above the horizon
// within 12 points (the first listed on a tie), or none.
std::optional<int> starAtPoint(const StarMapSnapshot& sky, const StarChartFrame& frame, QPointF point);

// The sky's tint: the disc, the letters, the figures and their names and
// the selection ring.
QColor starChartTint(bool darkWallpaper);

// A name on the chart, placed where no earlier one lies: the stars' first
// (in sky order, the selected one always), then the constellations'.
struct StarChartLabel {
  QString text;
  QRectF rect;       // what it claims against later labels
  QPointF anchor;    // the star's or the label point's view point
  std::size_t index;  // in the sky's stars or constellations
  bool selected;
  bool star;
};
std::vector<StarChartLabel> placeStarChartLabels(const StarChartFrame& frame, const StarMapSnapshot& sky,
                                                 const StarMapStateControlling& state);

void paintStarChart(QPainter& painter, const StarChartFrame& frame, const StarMapSnapshot& sky,
                    const StarMapStateControlling& state, const QColor& ink, bool darkWallpaper);

class StarMapWorkspaceView final : public QWidget {
  Q_OBJECT
 public:
  StarMapWorkspaceView(StarMapState& state, QWidget* parent = nullptr);
  // Loads the sky of `request` while the view is shown, unless it is the
  // one shown or loading; hiding drops the load, showing starts it again.
  void setRequest(const StarMapRequest& request);
  void setColours(QColor ink, bool darkWallpaper);
  StarChartFrame frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void load();
  // The unavailable placeholder, shown while a failure left no sky.
  void showPlaceholder();

  StarMapState& state_;
  QWidget* unavailable_ = nullptr;
  class QLabel* unavailableSymbol_ = nullptr;
  class QLabel* unavailableMessage_ = nullptr;
  QWidget* mapping_ = nullptr;
  QWidget* mappingSpinner_ = nullptr;
  class QLabel* mappingLabel_ = nullptr;
  std::optional<StarMapRequest> request_;
  std::stop_source loading_;
  std::optional<QPointF> pressAt_;
  QPointF dragOffset_;
  double magnification_ = 1;
  bool dragged_ = false;
  QColor ink_ = Qt::white;
  bool dark_ = true;
};

// The inspector's sky condition for the sun's altitude (degrees) and its
// coordinate line ("33.50° S · 70.25° W").
QString starMapSkyCondition(double sunAltitude);
// "sun.max" above −6°, "moon.stars" from −6° down.
QString starMapSkySymbol(double sunAltitude);
QString starMapCoordinatesText(double latitude, double longitude);

// A text field's own colours on the atlas's panels: its text in the ink over
// a ground of the ink's opposite shade, so that the whole text reads in
// either appearance (the panels' text colour alone would be white on the
// field's light ground).
void setAtlasFieldColours(QWidget& field, const QColor& ink);

class StarMapInspector final : public QWidget {
  Q_OBJECT
 public:
  StarMapInspector(StarMapState& state, QWidget* parent = nullptr);
  void setPlace(const QString& name, double latitude, double longitude);
  void setInk(QColor ink);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();

  StarMapState& state_;
  QString placeName_;
  double latitude_ = 0, longitude_ = 0;
  QColor ink_ = Qt::white;
  QLabel* heading_;
  QLabel* place_;
  QLabel* coordinates_;
  QLabel* source_;
  QLabel* sky_;
  QLabel* skySymbol_;
  QCheckBox* lines_;
  QCheckBox* labels_;
  HoverButton* zoomOut_;
  HoverButton* zoomIn_;
  HoverButton* reset_;
  QWidget* divider_;
  QLabel* selectionTitle_;
  QLabel* selectionPosition_;
  QLabel* selection_;  // the detail's last line, or the prompt
  QLabel* footnote_;
  QLineEdit* search_;
  QScrollArea* list_;
  QVBoxLayout* results_;
};

}  // namespace Orvanta
