#pragma once
// How the application ends on request. Every way of asking (Ctrl+Q in any
// Orvanta window, "Quit Orvanta" in the Rado Redozuz menu, SIGTERM or
// SIGINT, the end of the desktop session) comes to AppQuitController::
// requestQuit(), which lets the module creator stop its programs before
// the event loop ends; termination itself then runs on aboutToQuit
// (AppDelegate::applicationWillTerminate). Also here: the update relaunch
// preparation that the software-update controller calls before it installs.
//
// Owner: OrvantaApp, for the life of the process. Thread: main thread only.
// A quit request never fails and is never cancelled.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>

namespace Orvanta {

class AppModel;

enum class TerminateReply { terminateNow, terminateLater };

class AppQuitController : public QObject {
  Q_OBJECT
 public:
  // A module creator that does not finish in this time holds the quit no
  // longer: a stuck program must not keep the process alive.
  static constexpr std::chrono::milliseconds defaultModuleCreatorDeadline{5000};

  // `proceed` ends the event loop (QCoreApplication::exit by default);
  // `sharedModel` finds the connected model (AppDelegate::sharedModel).
  explicit AppQuitController(std::function<void()> proceed = {}, std::function<AppModel*()> sharedModel = {},
                             QObject* parent = nullptr);
  ~AppQuitController() override;

  // Without a connected model: terminateNow, and termination proceeds at
  // once. Otherwise terminateLater: termination proceeds once the module
  // creator has prepared, or at the deadline. A request while one waits
  // adds nothing and also answers terminateLater.
  TerminateReply requestQuit();
  bool isWaitingForModuleCreator() const { return waiting_; }

  std::chrono::milliseconds moduleCreatorDeadline = defaultModuleCreatorDeadline;
  // After the deadline, the time the creator's session gets to close.
  std::chrono::milliseconds sessionCloseDeadline{1000};

  // Called once the creator's session is closed after the deadline.
  void proceedAfterSessionClosed();

 signals:
  // Once per process, just before the event loop is told to end.
  void terminationProceeds();

 private:
  void proceedOnce();

  std::function<void()> proceed_;
  std::function<AppModel*()> sharedModel_;
  QTimer deadline_;
  bool waiting_ = false;
  bool proceeded_ = false;
  bool closingSession_ = false;
};

// Ctrl+Q (the platform's Quit keys) typed in any window of the application,
// and a Quit event sent to the application (the session manager ending the
// session, QCoreApplication::quit()), ask `controller` to quit. The filter
// is a child of `controller`.
void installQuitShortcut(AppQuitController& controller);

// The event loop then ends only on a quit request: neither a last window
// closing nor Qt's last QEventLoopLocker going (which, while windows do not
// hold the loop, quits with status 0) ends it.
void endEventLoopOnlyOnRequest();

// Where the studio session goes before an update relaunch:
// <data home>/com.kestrelwood.Tessarine/UpdateRecovery/Synth.kestloop.
std::filesystem::path updateRecoverySynthSessionURL();

// The update controller's hook before it installs and relaunches: commits
// the text being edited in every window, then has the connected model wait
// for its pending work and save the studio session and the restart
// snapshot. Without a connected model it fails with "The file could not be
// saved." and writes nothing; a failure of the model's save is returned as
// it is. The model is held weakly.
QCoro::Task<std::expected<void, QString>> prepareForRestart();

}  // namespace Orvanta
