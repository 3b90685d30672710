#pragma once
// The scene of an interactive program: draws its entities on a centred
// 1000 x 1000 square and, for games, drives play with a 30 Hz timer that
// ticks the runtime with the held arrow keys and Space. Play stops whenever
// the scene cannot be seen or used: disabled, window not key, hidden or
// empty, thermal pressure, screens asleep or the session switched out, or
// the canvas going away; the user then presses Play again.
//
// Owner: the program view. Thread: main thread. The runtime is shared with
// its owner (the creator's model or a preview) and may outlive the canvas.
#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/platform/Clock.h"

namespace Orvanta {

class ModuleProgramCanvas final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int tickIntervalMs = 33;

  explicit ModuleProgramCanvas(ModuleProgramRuntime* runtime, QWidget* parent = nullptr,
                               std::shared_ptr<ModuleSceneEnvironment> environment = nullptr,
                               std::shared_ptr<const Clock> clock = nullptr);
  ~ModuleProgramCanvas() override;

  // The view's update: ink and whether play may start, then the timer.
  void configure(const QColor& ink, bool enabled);
  const QColor& ink() const { return ink_; }
  bool sceneEnabled() const { return enabled_; }
  bool isTicking() const { return timer_ != nullptr; }
  const ModuleProgramKeys& keys() const { return keys_; }

  // The one gate of play, run on every change that may affect it.
  void updateTimer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool mayPlay() const;
  void stopTimer();
  void stopPlay();
  void timerFired();
  void thermalNotification();
  void suspendNotification();
  bool trackKey(QKeyEvent* event, bool down);

  QPointer<ModuleProgramRuntime> runtime_;
  std::shared_ptr<ModuleSceneEnvironment> environment_;
  std::shared_ptr<const Clock> clock_;
  QColor ink_;
  bool enabled_ = true;
  std::unique_ptr<QTimer> timer_;
  ModuleProgramKeys keys_;
};

inline const QString thermalPlayNotice = QStringLiteral("Play is paused while this computer is under high thermal pressure.");

}  // namespace Orvanta
