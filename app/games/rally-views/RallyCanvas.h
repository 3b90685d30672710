#pragma once
// The race's 3D view: draws the session's race through its own rally scene,
// takes the keyboard for one or two local drivers, drives the race at 30 Hz
// while the race runs and the view may play, pauses the race when its
// window stops being key or exposed, or when the system asks (thermal
// state, screens asleep, session switched out), and lets the user orbit the
// pre-race camera. Several canvases may show one session; only the one that
// owns it ticks, and a halt releases it. The card's preview may drive a race
// no playing canvas owns while it is seen; a playing canvas takes over. Idle, it draws nothing; a canvas
// that does not own the session draws on changes outside races only.
// Its scene lives on a frame thread of its own (the OpenGL driver loaded off
// the GUI thread first), which draws it offscreen at a reduced internal size
// from a copy of the race; the canvas paints the latest picture scaled, so
// its window stays a plain widget window and a slow frame is skipped, never
// waited for.
//
// Owner: its parent widget. Thread: main thread only.
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/games/rally-scene/RallyOrbit.h"

class QPainter;

namespace Orvanta {

class FirstPictureHold;

class Clock;
class ClockTimer;
class ModuleSceneEnvironment;
class SceneFrameThread;
class RallySession;

// A scene view's rounded corners: the window's colour behind them and the
// clip inside them.
void clipRallyScenePaint(QPainter& painter, const QWidget& widget, double cornerRadius);

class RallyCanvas : public QWidget {
  Q_OBJECT
 public:
  // `environment` defaults to the system's gate.
  RallyCanvas(RallySession& session, std::shared_ptr<Clock> clock,
              std::shared_ptr<ModuleSceneEnvironment> environment = {}, QWidget* parent = nullptr);
  ~RallyCanvas() override;

  // Whether the canvas may run and take the keyboard (the card's preview may not).
  void setRaceEnabled(bool enabled);
  bool raceEnabled() const { return enabled_; }
  // A disabled preview drives a running race no playing canvas owns while
  // it is seen (a race the assistant started), with no keys of its own.
  void setDrivesUnowned(bool drives);
  // The course is drawn inside rounded corners of this radius.
  void setCornerRadius(double radius);
  // The cards laid over the canvas, in its coordinates: no rival's name
  // badge is drawn under them.
  void setCoveredAreas(std::vector<QRectF> areas);
  const std::vector<QRectF>& coveredAreas() const { return covered_; }
  bool isTicking() const { return timer_ != nullptr; }
  bool ownsSession() const;
  const std::set<std::uint16_t>& heldKeys() const { return keys_; }
  const Rally::RallyOrbit& orbit() const { return orbit_; }
  // Pictures painted so far, and the latest one the frame thread drew.
  std::uint64_t frameCount() const { return framesPainted_; }
  const QImage& picture() const { return picture_; }

  // The window and system state it races under.
  ModuleSceneEnvironment& environment() const { return *environment_; }
  void updateRunState();
  // Pauses a race this canvas drives, for `cause`, and lets go of the session.
  void halt(RallyStopCause cause = RallyStopCause::none);
  void renderFrame();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isActive() const;
  bool inPreRace() const;
  bool finishEffectActive() const;
  void tick();
  void schedule();
  void sessionChanged();
  void startFrames();

  QPointer<RallySession> session_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<ModuleSceneEnvironment> environment_;
  bool enabled_ = false;
  bool drivesUnowned_ = false;
  std::unique_ptr<ClockTimer> timer_;
  std::set<std::uint16_t> keys_;
  Rally::RallyOrbit orbit_;
  bool wasRacing_ = false;
  bool wasRunning_ = false;
  double nextDue_ = 0;
  std::optional<double> finishEffectClock_;
  QPointF lastDrag_;
  double cornerRadius_ = 0;
  std::vector<QRectF> covered_;
  // The frame thread's own scene and course; the GUI thread never touches them.
  struct FrameWork;
  std::shared_ptr<FrameWork> work_;
  std::unique_ptr<SceneFrameThread> frames_;
  bool framesAsked_ = false;
  QImage picture_;
  std::uint64_t framesPainted_ = 0;
  FirstPictureHold* firstPicture_ = nullptr;
};

}  // namespace Orvanta
