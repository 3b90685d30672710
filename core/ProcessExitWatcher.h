#pragma once
// Blocks the calling thread until a process has exited. Holds no lock and no
// state; any thread may call it. It reports nothing: a process that cannot
// be watched (gone already, not visible) ends the wait at once.
#include <cstdint>

namespace KestrelwoodCore::ProcessExitWatcher {

// Returns at once for ids below 2 (0 and 1 are never watched).
void waitForExit(std::int32_t pid);

}  // namespace KestrelwoodCore::ProcessExitWatcher
