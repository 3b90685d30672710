#pragma once
// The top of the application: opens the standard settings suite, creates
// the shared services and the one AppModel, the scenes and their module
// search command, creates the delegate and connects it to the model, follows
// screen changes, and quits through one path on Ctrl+Q, SIGTERM, SIGINT or
// the end of the desktop session. One runs per user session: a second
// launch hands its request to the first and exits.
//
// Owner: main(), for the life of the process; needs a QApplication first.
// Thread: main thread only. Fails only when the settings folder cannot be
// opened or another copy runs (run() then returns with the reason on
// standard error).
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace Orvanta {

class AppDelegate;
class AppModel;
class AppQuitController;
class AppScenes;
class ModuleSearchCommands;
class OrvanCapabilityAccess;
class OneShotLocationProvider;
class QtScreenProvider;
class SessionActivityEvents;
class SettingsSaveNotice;
class SingleInstanceLock;
class SingleInstanceService;
class UsageAnalytics;
class UserDefaults;
class WeatherLocationSearching;

class OrvantaApp : public QObject {
  Q_OBJECT
 public:
  OrvantaApp();
  ~OrvantaApp() override;

  // Builds everything, then runs the event loop until the application quits.
  int run();
  // Called once the first column shows (before its frame).
  std::function<void()> firstColumnShown;
  // Called once every column has painted its first frame.
  std::function<void()> columnsFramed;

  AppModel* model() const { return model_.get(); }
  AppDelegate* delegate() const { return delegate_.get(); }
  // Where later subsystems install the contents of their windows.
  AppScenes* scenes() const { return scenes_.get(); }

 private:
  void watchTerminationSignals();
  // A later launch's request: show this copy's windows.
  void bringForward();
  // Runs `work` once the desktop's first frames are on screen; what asks
  // before the delegate stages the launch waits for it here.
  void afterLaunchFrame(std::function<void()> work);

  // Declared first, released last: after the settings' final write.
  std::unique_ptr<SingleInstanceLock> instanceLock_;
  std::unique_ptr<UserDefaults> defaults_;
  // Tells the user once when the settings cannot be saved; ends before them.
  std::unique_ptr<SettingsSaveNotice> settingsNotice_;
  std::shared_ptr<UsageAnalytics> usage_;
  // Sleep, screen saver and session switches pause the usage counting.
  std::unique_ptr<SessionActivityEvents> sessionActivity_;
  // Outlives the model, which holds it for "Use Current Location".
  std::unique_ptr<OneShotLocationProvider> locationProvider_;
  // Outlives the model, which holds it as its weather client.
  std::unique_ptr<WeatherLocationSearching> weatherClient_;
  std::unique_ptr<AppModel> model_;
  // Agent access and the assistant's runtime module; ends before the model.
  std::shared_ptr<OrvanCapabilityAccess> capabilityAccess_;
  std::unique_ptr<AppScenes> scenes_;
  std::unique_ptr<ModuleSearchCommands> searchCommands_;
  std::unique_ptr<QtScreenProvider> screens_;
  std::unique_ptr<AppDelegate> delegate_;
  bool launchStaged_ = false;
  std::vector<std::function<void()>> heldForLaunchFrame_;
  std::unique_ptr<AppQuitController> quit_;
  std::unique_ptr<SingleInstanceService> instanceService_;
};

}  // namespace Orvanta
