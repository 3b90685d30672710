#pragma once
// The tone curve plot of the colour panel: the grid, the dashed diagonal, one
// of the grade's four five-point curves and its points. A drag moves the
// point nearest to where it started, vertically; assistive tools step each
// point by 0.025. The plot only reports; its owner writes the grade and hands
// the new curves back.
//
// Thread: main thread.
#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

namespace Orvanta {

class VideoEditorToneCurvePlot : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorToneCurvePlot(QWidget* parent = nullptr);

  // Four curves of five outputs each (master, red, green, blue).
  void setCurves(const std::vector<std::vector<double>>& curves);
  const std::vector<std::vector<double>>& curves() const { return curves_; }
  // 0 master "RGB", 1 red, 2 green, 3 blue.
  void setChannel(int channel);
  int channel() const { return channel_; }
  void setColors(const QColor& ink, const QColor& accent);
  QColor curveColor() const;
  // The output of point 0...4 of the shown curve.
  double output(int point) const;
  std::optional<int> draggedPoint() const { return draggedPoint_; }

  // The point a drag starting at `x` of a plot `width` wide moves.
  static int pointAt(double x, double width);
  // The output a drag at `y` of a plot `height` high sets, within 0...1.
  static double outputAt(double y, double height);
  // The area inside the padding, in the widget's coordinates.
  QRectF plotArea() const;

 signals:
  // The shown curve's point set to `output` (within 0...1), or moved by
  // `step` from each edit target's own value.
  void pointMoved(int point, double output);
  void pointStepped(int point, double step);
  void dragEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void drag(const QPointF& at);

  std::vector<std::vector<double>> curves_;
  int channel_ = 0;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  std::optional<int> draggedPoint_;
};

}  // namespace Orvanta
