#pragma once
// Helpers for tests that start their own services (a private bus, a keyring,
// a mock server).
#include <QProcess>

#include <cstdlib>
#include <string_view>

namespace OrvantaTest {

// Under CI a missing service fails the test; elsewhere it may skip.
inline bool runsInCI() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// Stops its process when the test ends, by its own pid.
struct ChildProcess {
  QProcess process;
  ~ChildProcess() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
      process.kill();
      process.waitForFinished(3000);
    }
  }
};

}  // namespace OrvantaTest
