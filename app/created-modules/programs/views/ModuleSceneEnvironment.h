#pragma once
// What decides whether a module scene may play besides its own widget: is
// its window the key (active) window, the system's thermal state, the
// reduce-motion preference, and the moments the user cannot be using the
// machine (screens asleep, the login session switched out, sleep). The
// system one reads Qt, the process's thermal state and logind/screensaver
// signals; tests hand in their own.
//
// Owner: shared; the system one lives for the process. Thread: main thread.
#include <QObject>
#include <QWidget>

#include <memory>

#include "core/TemperatureSample.h"

namespace Orvanta {

class ModuleSceneEnvironment : public QObject {
  Q_OBJECT
 public:
  virtual bool isKeyWindow(const QWidget& window) const = 0;
  virtual KestrelwoodCore::SystemThermalState thermalState() const = 0;
  virtual bool reducesMotion() const = 0;

  bool isUnderThermalPressure() const {
    const auto state = thermalState();
    return state == KestrelwoodCore::SystemThermalState::serious ||
           state == KestrelwoodCore::SystemThermalState::critical;
  }

 Q_SIGNALS:
  // A window became or stopped being key; null: any window may have.
  void keyWindowChanged(QWidget* window);
  void thermalStateChanged();
  void reducesMotionChanged();
  // Screens asleep, the session inactive, the machine going to sleep.
  void suspended();
};

// The gate every module scene plays behind: `enabled`, its window key,
// exposed and not minimised, the scene shown with a visible part, and no
// thermal pressure.
bool moduleSceneMayPlay(const QWidget& scene, bool enabled, const ModuleSceneEnvironment& environment);
// The same without the key window: a preview that takes no keys.
bool moduleSceneIsSeen(const QWidget& scene, const ModuleSceneEnvironment& environment);

// Qt's active window, ProcessThermalState, SessionActivityEvents and the
// desktop's animation setting; owned by the application object.
std::shared_ptr<ModuleSceneEnvironment> systemSceneEnvironment();

}  // namespace Orvanta
