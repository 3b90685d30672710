#pragma once
// The strip under the chat module in a dashboard stack: dragging it changes
// the stack height (the model clamps it), which is stored when the drag
// ends; the arrow keys step it by 40 points.
// Owner: its parent widget. Thread: main thread only.
#include <QWidget>

namespace Orvanta {

class AppModel;

class AIChatStackResizeHandle : public QWidget {
  Q_OBJECT
 public:
  static constexpr double keyStep = 40;
  explicit AIChatStackResizeHandle(AppModel& model, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double fontScale() const;

  AppModel& model_;
  double dragStartY_ = 0;
  double dragStartHeight_ = 0;
  bool dragging_ = false;
};

}  // namespace Orvanta
