#pragma once
// The arena's drawing surface: it draws the session's presented match
// through its own scene, and, when enabled and allowed to play (its window
// key and exposed, itself visible, no thermal pressure), drives the match
// loop: a 60 Hz timer (30 Hz under thermal pressure or reduced motion)
// that hands the held and freshly pressed game keys to the session. Only
// the surface named in the session's `renderOwner` ticks. P pauses; any
// thermal change, the screens' sleep or a switched-out session pauses too.
//
// Owner: its parent view. Thread: main thread only.
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/games/arena-scene/DivaderaScene.h"
#include "app/games/arena-session/DivaderaSession.h"

namespace Orvanta {

class Clock;
class ModuleSceneEnvironment;
class SceneView;

class DivaderaCanvas final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::uint16_t pauseKey = 35;

  DivaderaCanvas(DivaderaSession& session, std::shared_ptr<Clock> clock,
                 std::shared_ptr<ModuleSceneEnvironment> environment, bool enabled, QWidget* parent = nullptr);
  ~DivaderaCanvas() override;

  bool isDriving() const { return timer_.isActive(); }
  int cadenceMs() const { return timer_.interval(); }
  const KestrelwoodCore::UUID& owner() const { return owner_; }
  const DivaderaSession::Keys& heldKeys() const { return keys_; }
  const Arena::DivaderaScene& scene() const { return scene_; }

  // Starts, re-times or stops the loop as the gates and the session say.
  void refresh();
  // One turn of the loop (the timer's action; public for the tests).
  void tick();
  // Stops the loop; the owner also pauses the match and lets go.
  void stop();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  bool holdsFinish() const;
  void letGo();
  static bool isGameKey(std::uint16_t code);

  DivaderaSession& session_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<ModuleSceneEnvironment> environment_;
  bool enabled_;
  Arena::DivaderaScene scene_;
  SceneView* view_ = nullptr;
  QTimer timer_;
  DivaderaSession::Keys keys_;
  DivaderaSession::Keys taps_;
  KestrelwoodCore::UUID owner_ = KestrelwoodCore::UUID::random();
  std::optional<double> finishClock_;
};

}  // namespace Orvanta
