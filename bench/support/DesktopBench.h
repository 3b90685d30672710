#pragma once
// What the desktop benchmarks share: the two-screen dummy X server of the
// end-to-end tests, a private session bus with an unlocked keyring on it
// (as a desktop session has), the settings a user has from the second start
// on (both first-run recommendations shown, so the default animated
// wallpaper runs), and a watch on the X server that times when windows of a
// title are mapped.
// Owned by one benchmark; everything it starts stops with it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <optional>

#include "app/platform/settings/UserDefaults.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/PrivateBus.h"
#include "app/support/TestProcesses.h"

namespace OrvantaBench {

// The application's column windows; the bare program uses the same titles.
inline const QString columnTitlePrefix = QStringLiteral("Orvanta Desktop Dashboard ");
// One per screen and side in the "mirror" display mode.
inline constexpr int columnWindowCount = 4;

// The program a benchmark measures: the one built beside it, or the one
// ORVANTA_BENCH_APP names (an older build, to compare in one run, or a
// wrapper that starts it under a profiler).
inline QString measuredProgram(const char* built) {
  const QString named = qEnvironmentVariable("ORVANTA_BENCH_APP");
  return named.isEmpty() ? QString::fromUtf8(built) : named;
}

class DesktopBench {
 public:
  DesktopBench() = default;
  DesktopBench(const DesktopBench&) = delete;
  DesktopBench& operator=(const DesktopBench&) = delete;
  ~DesktopBench();

  // The server, the bus, the keyring and the settings; the reason when one
  // of them did not start.
  std::optional<QString> start();

  // Starts `program` with the environment and times, from just before the
  // exec, the map of its first and of all column windows; none when they do
  // not appear within `timeout`. Its errors go to `errorsFile` when one is
  // named, else nowhere.
  struct Launch {
    std::chrono::duration<double> firstColumn{};
    std::chrono::duration<double> allColumns{};
  };
  std::optional<Launch> launch(const QString& program, OrvantaTest::ChildProcess& child,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30),
                               int columnWindows = columnWindowCount, const QString& errorsFile = {});

  // Changes the stored settings the next launch starts with; false where
  // they could not be written.
  bool configure(const std::function<void(Orvanta::UserDefaults&)>& change);
  // The X server, for its tools and windows.
  const OrvantaTest::DummyTwoScreenServer& server() const { return server_; }

  // The default animated wallpaper (the wallpaper follows the system's
  // appearance) or none; false where the settings could not be written.
  bool setAnimatedWallpaper(bool running);
  // One scene running instead (its raw name, "fluidSilk" ...), with the
  // configuration's other defaults.
  bool setAnimatedWallpaperScene(const QString& animation);

  // SIGTERM, then waits for the exit.
  static bool quit(OrvantaTest::ChildProcess& child);

  // An accessibility bus on the session bus, as a desktop with assistive
  // technology has, which the programs launched after it join; the reason
  // when it did not start.
  std::optional<QString> startAccessibilityBus();
  // Where on the screen the launched program shows the element named
  // `name`; none when no element has that name (or the bus is not started).
  std::optional<QRect> accessibleElement(const QString& name) const;

 private:
  OrvantaTest::DummyTwoScreenServer server_;
  OrvantaTest::PrivateBus bus_;
  OrvantaTest::ChildProcess keyring_;
  OrvantaTest::ChildProcess accessibility_;
  QString accessibilityAddress_;
  QProcessEnvironment environment_;
  xcb_connection_t* connection_ = nullptr;
  xcb_atom_t nameAtom_ = 0;
};

// Ends the benchmark as failed: its error is shown and the program exits
// non-zero, so that a run collecting the figures notices it gave none.
void failBenchmark(benchmark::State& state, const char* reason);

// The process's user and system CPU time so far, in seconds.
std::optional<double> processCPUSeconds(qint64 pid);
// A field of /proc/PID/status in MiB ("VmRSS:", "VmHWM:").
std::optional<double> processStatusMiB(qint64 pid, const char* field);
// The process's peak resident set so far (VmHWM), in MiB.
std::optional<double> processPeakResidentMiB(qint64 pid);

}  // namespace OrvantaBench
