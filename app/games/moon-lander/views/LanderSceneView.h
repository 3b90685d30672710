#pragma once
// The lander's scene: the attempt's terrain as a wireframe, the vehicle, the
// booster's tower and a crash's debris, seen through the game's camera. A
// drag turns the camera, a pinch or Ctrl+wheel zooms. It repaints only when the game
// moves and tells the game while it is visible, so an unseen or still scene
// costs no frames.
//
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <optional>

namespace Orvanta {

class LanderGameSession;

class LanderSceneView : public QWidget {
  Q_OBJECT
 public:
  LanderSceneView(LanderGameSession& game, QWidget* parent = nullptr);
  ~LanderSceneView() override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void setShown(bool shown);

  QPointer<LanderGameSession> game_;
  bool shown_ = false;
  std::optional<QPointF> dragStart_;
  double pinchScale_ = 1;
};

}  // namespace Orvanta
