#pragma once
// What the delegate needs of the desktop onboarding: one shared controller
// that runs the first-run tour with its wallpaper recommendation, reports
// back when the run ends and can be told to end a run early. The onboarding
// area implements it and installs its maker; until then there is no
// controller and its callers skip it.
//
// Owner: the shared instance lives until the maker is replaced or the
// process ends. Thread: main thread only. Nothing here fails.
#include <functional>
#include <memory>
#include <optional>

#include "app/common/DesktopModule.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

class QObject;
class QRectF;
class QString;
class QWidget;

namespace Orvanta {

class AppModel;

class DesktopOnboardingControlling {
 public:
  virtual ~DesktopOnboardingControlling() = default;

  // Called once the user's personalised module choice is on the desktop.
  std::function<void()> onPersonalize;
  // Called once when a run ends: whether the user personalised the desktop
  // (or changed its layout by voice) during it.
  std::function<void(bool personalized)> onFinish;

  // Starts a run with the wallpaper recommendation; `replaysTour` is false
  // from the delegate.
  virtual void begin(AppModel& model, bool replaysTour) = 0;
  // Ends a run in progress: restores what the run changed, reports through
  // onFinish and clears both callbacks. Does nothing without a run.
  virtual void finish() = 0;
  // The application quits: a setup not yet finished ends without counting
  // as finished (it comes back at the next launch, onFinish is not called)
  // and gives the user's own desktop back; any other run finishes.
  virtual void leaveAtQuit() { finish(); }
  // At launch: the user's desktop back from a run that was cut short
  // without a quit (killed), as a quit would have left it.
  virtual void recoverLeftRun(AppModel& /*model*/) {}

  // Lets the user arrange one display's modules on the live desktop; the
  // settings window closes meanwhile and comes back when it ends.
  virtual void arrangeModules(AppModel& model, DesktopDisplayContext context) = 0;
  // The settings window, held weakly: a run closes it and an arrangement
  // brings it back.
  virtual void registerSettingsWindow(QWidget* window) = 0;
  // The session's sleep and lock notices (reason as the session activity
  // events name it); a run's moving views stop while one is suspended.
  virtual void sessionActivityChanged(const QString& /*reason*/, bool /*suspended*/) {}

  // For the desktop's module cards while the module chooser is open: a card
  // reports where it is (screen coordinates), and an arriving module's card
  // stays hidden until its flight lands.
  virtual bool isChoosingModules() const { return false; }
  virtual bool isArriving(DesktopModule /*module*/) const { return false; }
  virtual void reportModuleFrame(DesktopModule /*module*/, const QRectF& /*frame*/) {}
  // Calls `changed` (while `context` lives) after each change of the two
  // answers above.
  virtual void watchModuleChooser(QObject* /*context*/, std::function<void()> /*changed*/) {}
  // How far the terrain rises behind the chooser at `seconds` on the uptime
  // clock (0...0.18); none gives the settled amount of a still frame.
  virtual double chooserBackdropAmount(std::optional<double> /*seconds*/) const { return 0; }

  // Whether a run's window (the setup, the tour, an arrangement) is up: an
  // alert meanwhile would open behind it or over a screen that is not the
  // desktop yet, so it waits for `whenPanelCloses`.
  virtual bool isShowingPanel() const { return false; }
  // Called once, on a later turn, after the run's window has closed; a later
  // call replaces an earlier one.
  std::function<void()> whenPanelCloses;
};

using DesktopOnboardingControllerMaker = std::function<std::unique_ptr<DesktopOnboardingControlling>()>;

// Replaces the maker and drops a controller made by the previous one.
void installDesktopOnboardingControllerMaker(DesktopOnboardingControllerMaker maker);
// The shared controller, made on first use; null while no maker is installed.
DesktopOnboardingControlling* sharedDesktopOnboardingController();
// The shared controller only if it was made already.
DesktopOnboardingControlling* existingDesktopOnboardingController();

}  // namespace Orvanta
