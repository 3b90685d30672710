#pragma once
// A private Xorg with the dummy driver whose one 2880x1000 output is split
// into the monitors LEFT (1600x1000+0+0) and RIGHT (1280x800+1600+0), which
// Qt reports as two screens (Xvfb and Xinerama do not); and the X client
// tools the end-to-end tests drive it with.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <vector>

#include "app/support/PrivateBus.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

// Polls `condition` every 100 ms until it holds or `timeout` has passed.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    QThread::msleep(100);
  }
  return condition();
}

// A top-level window as xwininfo reports it, in root coordinates.
struct XWindow {
  QString id;
  QString title;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// Owned by one test; stops its server, by its own pid, when destroyed.
// Failures are reported to GoogleTest and returned as false or nullopt.
class DummyTwoScreenServer {
 public:
  // The first of Xorg, xrandr and `tools` that is not on the PATH; empty
  // when all are there.
  static QString missingTool(std::initializer_list<const char*> tools);

  // Starts the server on the first free display from `firstDisplay` on and
  // sets up the two monitors.
  bool start(int firstDisplay);

  const QString& display() const { return display_; }

  // Runs an X client on this display; its standard output when it exits 0.
  std::optional<QString> tool(const QString& program, const QStringList& arguments,
                              bool reportsFailure = true) const;

  // The windows whose title starts with `titlePrefix`, mapped or not.
  std::vector<XWindow> windows(const QString& titlePrefix) const;

  // An environment for the application on this display, with config, data
  // and runtime folders of its own that live as long as the server, and a
  // session bus of its own when the test has none.
  std::optional<QProcessEnvironment> applicationEnvironment() const;
  // Runs this test executable again on this display with `filter`, with
  // `childVariable` set so that the on-screen half runs there, plus `extra`.
  // The child runs without leak checks: Mesa's software driver is unloaded
  // at exit with allocations no frame can be named for. Its merged output
  // once it exited 0; nothing (after a reported failure) otherwise.
  std::optional<QString> runChildTests(const QString& childVariable, const QString& filter,
                                       const QProcessEnvironment& extra = {}, int timeoutMs = 90'000) const;

  // The application's XDG_CONFIG_HOME in that environment.
  QString configHome() const { return folder_.filePath("config"); }
  QString dataHome() const { return folder_.filePath("data"); }

 private:
  QTemporaryDir folder_;
  QString display_;
  ChildProcess xorg_;
  mutable PrivateBus sessionBus_;
};

}  // namespace OrvantaTest
