#pragma once
// The scene of a native world: a 30 Hz timer that ticks the session with
// the keys held over it (arrows, W/A/S/D, Space), and the engine's wireframe
// drawing, each frame timed for the session's budget. The world runs only
// while the scene can be seen and used: enabled, its window key and
// exposed, shown, no thermal pressure, screens awake and the session
// active; losing any of these stops the world until the user presses Play.
//
// Owner: the world view. Thread: main thread. The session is shared with its
// owner (the creator's model) and may outlive the scene.
#include <QPointer>

#include "app/created-modules/programs/views/ModuleSceneCanvas.h"
#include "app/created-modules/worlds/ModuleWorldSession.h"

namespace Orvanta {

class ModuleWorldCanvas final : public ModuleSceneCanvas {
  Q_OBJECT
 public:
  explicit ModuleWorldCanvas(ModuleWorldSession* session, QWidget* parent = nullptr,
                             std::shared_ptr<ModuleSceneEnvironment> environment = nullptr,
                             std::shared_ptr<const Clock> clock = nullptr);
  ~ModuleWorldCanvas() override;

  void updateTimer() override;
  // One timer fire, as the timer does it.
  void tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool readsKey(std::string_view name) const override { return name != "p"; }

 private:
  // Stops the world as well as the timer.
  void stopTimer();

  QPointer<ModuleWorldSession> session_;
};

}  // namespace Orvanta
