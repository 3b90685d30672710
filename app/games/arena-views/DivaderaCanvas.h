#pragma once
// The arena's drawing surface: it draws the session's presented match
// through its own scene, and, when enabled and allowed to play (its window
// key and exposed, itself visible, no thermal pressure), drives the match
// loop: a 60 Hz timer (30 Hz under thermal pressure or reduced motion)
// that hands the held and freshly pressed game keys to the session. Only
// the surface named in the session's `renderOwner` ticks. P pauses; any
// thermal change, the screens' sleep or a switched-out session pauses too.
// A card's preview may drive a running match that no playing surface owns
// while it is seen (a match the assistant started), with no keys of its
// own, at 30 Hz; a playing surface takes the loop over from it.
// Its scene lives on a frame thread of its own (the OpenGL driver loaded
// off the GUI thread first), which draws it offscreen at a reduced internal
// size (the bloom makes it soft); the canvas paints the latest picture, so
// its window stays a plain widget window and a slow frame is skipped, never
// waited for.
//
// Owner: its parent view. Thread: main thread only.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/games/arena-scene/DivaderaScene.h"
#include "app/games/arena-session/DivaderaSession.h"

namespace Orvanta {

class FirstPictureHold;

class Clock;
class ModuleSceneEnvironment;
class SceneFrameThread;

class DivaderaCanvas final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::uint16_t pauseKey = 35;

  DivaderaCanvas(DivaderaSession& session, std::shared_ptr<Clock> clock,
                 std::shared_ptr<ModuleSceneEnvironment> environment, bool enabled, QWidget* parent = nullptr);
  ~DivaderaCanvas() override;

  // The card's preview drives a match no playing surface owns while it is seen.
  void setDrivesUnowned(bool drives);
  // Rounded corners for a frame that may reach `below` points under the canvas.
  void setCornerRadius(double radius, double below = 0);
  bool isDriving() const { return timer_.isActive(); }
  int cadenceMs() const { return timer_.interval(); }
  const KestrelwoodCore::UUID& owner() const { return owner_; }
  const DivaderaSession::Keys& heldKeys() const { return keys_; }
  // Pictures painted so far.
  std::uint64_t frameCount() const { return framesPainted_; }
  // Pictures the loop asked for so far: at most 30 a second, whatever its rate.
  std::uint64_t picturesAsked() const { return picturesAsked_; }

  // Starts, re-times or stops the loop as the gates and the session say.
  void refresh();
  // One turn of the loop (the timer's action; public for the tests).
  void tick();
  // Stops the loop; the owner also pauses the match and lets go.
  void stop();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void startFrames();
  bool holdsFinish() const;
  void letGo();
  void release();
  void drive();
  static bool isGameKey(std::uint16_t code);

  DivaderaSession& session_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<ModuleSceneEnvironment> environment_;
  bool enabled_;
  bool drivesUnowned_ = false;
  double cornerRadius_ = 0, frameBelow_ = 0;
  // The frame thread's own; the GUI thread never touches it.
  std::shared_ptr<std::unique_ptr<Arena::DivaderaScene>> scene_;
  std::unique_ptr<SceneFrameThread> frames_;
  bool framesAsked_ = false;
  QImage picture_;
  std::uint64_t framesPainted_ = 0;
  FirstPictureHold* firstPicture_ = nullptr;
  QTimer timer_;
  DivaderaSession::Keys keys_;
  DivaderaSession::Keys taps_;
  KestrelwoodCore::UUID owner_ = KestrelwoodCore::UUID::random();
  std::optional<double> finishClock_;
  // When the loop last asked for a picture.
  std::optional<double> lastPicture_;
  std::uint64_t picturesAsked_ = 0;
};

}  // namespace Orvanta
