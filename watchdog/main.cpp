// KestrelwoodWatchdog PID: restores closed-lid sleep once process PID (the
// application that started it) has exited. Prints nothing; exits 0 always.
#include "core/Watchdog.h"

int main(int argc, char** argv) {
  try {
    return KestrelwoodCore::runWatchdog(argc, argv, KestrelwoodCore::defaultWatchdogDependencies());
  } catch (...) {
    return 0;
  }
}
