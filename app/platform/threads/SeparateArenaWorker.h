#pragma once
// One worker for work that makes and frees millions of allocations (a whole
// archive decoded or encoded), whose malloc arena is never the GUI thread's.
// glibc gives each thread an arena when it first allocates, a new one while
// main's cap allows and a shared one after. A thread that allocates without
// pause holds its arena's lock nearly all the time, and a thread asleep on
// that lock waits for hundreds of milliseconds. Made first in main, before
// any other thread allocates, this worker takes the second arena; the main
// arena stays the GUI thread's, and the threads made next get arenas of
// their own.
//
// Thread: `startSeparateArenaWorker` on the GUI thread, first in main; the
// rest from any thread. Before it is started (tests, tools) work runs where
// it is asked for: on the global thread pool, or in place.
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace Orvanta {

void startSeparateArenaWorker();

// The worker's pool of one thread, or null before it is started.
QThreadPool* separateArenaPool();

// True on the worker's thread.
bool isOnSeparateArenaWorker();

// Runs `work` on the worker and waits for it; in place on the worker itself,
// or when no worker was started. Never from the GUI thread, except where the
// caller already waits for the work there.
void runOnSeparateArena(const std::function<void()>& work);

// Pages freed in bulk (a 3D view's frames, scene and driver context, a
// column's cards) stay in their arena's free lists: glibc gives them back to
// the system only at a trim, so a view once shown kept its tens of MiB
// after it went. Asks for one trim on the worker a second after the last
// ask, when the deleted widgets and joined threads have freed what they
// held. GUI thread only; nothing without an application.
void returnFreedMemorySoon();

// How many of those trims have run (tests wait on it).
std::uint64_t freedMemoryReturns();

template <typename Work>
auto onSeparateArena(Work&& work) -> decltype(work()) {
  using Result = decltype(work());
  std::optional<Result> result;
  runOnSeparateArena([&] { result.emplace(work()); });
  return std::move(*result);
}

}  // namespace Orvanta
