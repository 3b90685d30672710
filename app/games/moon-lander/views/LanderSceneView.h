#pragma once
// The lander's scene: the attempt's terrain as a wireframe, the vehicle, the
// booster's tower and a crash's debris, seen through the game's camera. A
// drag turns the camera, a pinch or Ctrl+wheel zooms. It repaints only when the game
// moves and tells the game while it is visible, so an unseen or still scene
// costs no frames. The terrain is kept as a picture while the camera holds
// still; a frame repaints only where the moving shapes were and are.
//
// Owner: its parent widget. Thread: main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "app/interfaces/games/LanderVehicle.h"
#include "app/interfaces/games/LunarLanderCamera.h"

namespace Orvanta {

class LanderGameSession;

class LanderSceneView : public QWidget {
  Q_OBJECT
 public:
  LanderSceneView(LanderGameSession& game, QWidget* parent = nullptr);
  ~LanderSceneView() override;

  // Clear: only the drags, pinches and focus, over the wallpaper that
  // draws the flight (Rado Redozuz); otherwise it draws the scene itself.
  void setClear(bool clear);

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
  // After every change of the game: the moving shapes' boxes, or all.
  void sceneChanged();

  // What the still picture was drawn from.
  struct SceneryKey {
    LunarLanderCamera camera;
    QSize size;
    qreal ratio = 1;
    std::uint64_t terrain = 0;
    bool hasTower = false;
    double towerX = 0, towerZ = 0, towerArmGap = 0;
    double hue = 0;
    LanderVehicle vehicle = LanderVehicle::lunar;
    friend bool operator==(const SceneryKey&, const SceneryKey&) = default;
  };
  SceneryKey sceneryKey() const;

  QPointer<LanderGameSession> game_;
  bool shown_ = false;
  bool clear_ = false;
  std::optional<QPointF> dragStart_;
  double pinchScale_ = 1;
  QImage scenery_;
  std::optional<SceneryKey> drawnScenery_;
  QRect overlayBounds_;
};

}  // namespace Orvanta
