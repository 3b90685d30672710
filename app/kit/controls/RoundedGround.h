#pragma once
// A rounded rectangle painted behind a widget's children (a card, a row, a
// list). Painted rather than set by a style sheet, under which the children
// would keep the text size and the colours they were made with. The fill is
// taken from the widget at each paint, so it follows the appearance.
// Owner: the parent widget. Thread: main thread only.
#include <QColor>
#include <QWidget>

#include <functional>

namespace Orvanta {

class RoundedGround : public QWidget {
 public:
  RoundedGround(double radius, std::function<QColor(const QWidget&)> fill, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
  std::function<QColor(const QWidget&)> fill_;
};

}  // namespace Orvanta
