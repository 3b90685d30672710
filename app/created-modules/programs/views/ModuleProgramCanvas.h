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
#include <QPointer>

#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/views/ModuleSceneCanvas.h"

namespace Orvanta {

class ModuleProgramCanvas final : public ModuleSceneCanvas {
  Q_OBJECT
 public:
  explicit ModuleProgramCanvas(ModuleProgramRuntime* runtime, QWidget* parent = nullptr,
                               std::shared_ptr<ModuleSceneEnvironment> environment = nullptr,
                               std::shared_ptr<const Clock> clock = nullptr);
  ~ModuleProgramCanvas() override;

  // The one gate of play, run on every change that may affect it.
  void updateTimer() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool readsKey(std::string_view name) const override;

 private:
  void stopTimer();
  void stopPlay();
  void timerFired();
  void thermalNotification();
  void suspendNotification();

  QPointer<ModuleProgramRuntime> runtime_;
};

inline const QString thermalPlayNotice = QStringLiteral("Play is paused while this computer is under high thermal pressure.");

}  // namespace Orvanta
