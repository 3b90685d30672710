#pragma once
// The picture a data explorer draws for one reading: a snow-covered ridge,
// a water level or a segmented gauge, filled to a fraction. It has no size
// of its own and fills whatever its parent gives it, in the ink colour.
//
// Owner: its parent widget. Thread: main thread.
#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace Orvanta {

// What one drawing consists of, in the widget's own coordinates.
struct ModuleDataGraphicShapes {
  struct Stroke {
    QPolygonF points;  // an open polyline
    double width = 1;
    bool clipped = false;  // drawn inside `clip`
  };
  std::optional<QPolygonF> clip;
  QList<Stroke> strokes;
  QList<QRectF> fills;
};

class ModuleDataGraphic final : public QWidget {
  Q_OBJECT

 public:
  ModuleDataGraphic(QString style, double fraction, QColor ink, QWidget* parent = nullptr);

  // Not a number and anything below 0 give 0; above 1 gives 1.
  static double clamped(double fraction);
  // Style names are matched exactly; any name but "snow" and "water" is a
  // gauge, of 20 segments for "gauge" and 32 otherwise.
  static ModuleDataGraphicShapes shapes(const QString& style, double fraction, QSizeF size);
  static void draw(QPainter& painter, const ModuleDataGraphicShapes& shapes, const QColor& ink);

  QString style() const { return style_; }
  double fraction() const { return fraction_; }
  QSize sizeHint() const override { return {}; }
  QSize minimumSizeHint() const override { return {}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QString style_;
  const double fraction_;
  const QColor ink_;
};

}  // namespace Orvanta
