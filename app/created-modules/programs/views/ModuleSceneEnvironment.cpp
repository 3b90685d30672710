/*
 * Supplies the system's answers to whether a scene may play, and the two gates built on them.
 * Focus, thermal, session and animation changes become the environment's signals, while the gates
 * are plain questions that read the state anew at each call. A scene therefore has to ask again
 * after a signal, as nothing here starts or stops it.
 */
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/desktop/SessionActivityEvents.h"
#include "app/system/ProcessThermalState.h"

namespace Orvanta {

namespace {

class SystemSceneEnvironment final : public ModuleSceneEnvironment {
 public:
  explicit SystemSceneEnvironment(QObject* parent)
      : session_([this](const QString&, bool suspendedNow) {
          // Only the change into suspension is passed on; a scene gets no matching signal when it
          // ends.
          if (suspendedNow) Q_EMIT suspended();
        }),
        reducesMotion_(desktopInterfaceDisablesAnimations()),
        animationsWatch_(watchDesktopInterfaceAnimations([this](bool disables) {
          // The value read at construction is the baseline, so a report that repeats the known
          // setting emits nothing.
          if (disables == reducesMotion_) return;
          reducesMotion_ = disables;
          Q_EMIT reducesMotionChanged();
        })) {
    setParent(parent);
    connect(&ProcessThermalState::shared(), &ProcessThermalState::thermalStateDidChange, this,
            &ModuleSceneEnvironment::thermalStateChanged);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        QWidget* oldWindow = old ? old->window() : nullptr;
        QWidget* newWindow = now ? now->window() : nullptr;
        // Focus moving inside one window leaves the key window as it was. From window A to window
        // B both are announced, A first; from A to no widget, A alone.
        if (oldWindow == newWindow) return;
        if (oldWindow) Q_EMIT keyWindowChanged(oldWindow);
        if (newWindow) Q_EMIT keyWindowChanged(newWindow);
      });
    }
  }

  bool isKeyWindow(const QWidget& window) const override { return window.isActiveWindow(); }
  KestrelwoodCore::SystemThermalState thermalState() const override {
    return ProcessThermalState::shared().thermalState();
  }
  // The desktop's "enable-animations" switched off stands for reduce motion.
  bool reducesMotion() const override { return reducesMotion_; }

 private:
  SessionActivityEvents session_;
  bool reducesMotion_;
  std::unique_ptr<DesktopAnimationsWatch> animationsWatch_;
};

}  // namespace

std::shared_ptr<ModuleSceneEnvironment> systemSceneEnvironment() {
  // One per application, owned by it, so its bus connections close with it.
  static QPointer<SystemSceneEnvironment> instance;
  if (!instance) instance = new SystemSceneEnvironment(QCoreApplication::instance());
  // The deleter does nothing because the application object deletes the instance as its child.
  // Holding the returned pointer does not keep the environment alive past the application.
  return std::shared_ptr<ModuleSceneEnvironment>(instance.data(), [](ModuleSceneEnvironment*) {});
}

bool moduleSceneIsSeen(const QWidget& scene, const ModuleSceneEnvironment& environment) {
  const QWidget* w = scene.window();
  // A window has no handle until its native window is created, so that is checked before
  // isExposed(); until then the scene counts as unseen.
  return w && w->windowHandle() && w->windowHandle()->isExposed() && !w->isMinimized() && scene.isVisible() &&
         !scene.visibleRegion().isEmpty() && !environment.isUnderThermalPressure();
}

bool moduleSceneMayPlay(const QWidget& scene, bool enabled, const ModuleSceneEnvironment& environment) {
  const QWidget* w = scene.window();
  return enabled && w && environment.isKeyWindow(*w) && moduleSceneIsSeen(scene, environment);
}

}  // namespace Orvanta
