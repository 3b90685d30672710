// The GUI thread's animation timers made at start: an animation started
// while a worker loads a library (its constructors run under the dynamic
// loader's lock) does not wait for the load.
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include "app/platform/stall/EarlyPoolThreads.h"

namespace {

using namespace std::chrono_literals;

TEST(EarlyAnimationTimers, AnAnimationStartsWhileAWorkerHoldsTheLoadersLock) {
  Orvanta::makeAnimationTimersEarly();
  int started[2] = {-1, -1};
  int release[2] = {-1, -1};
  ASSERT_EQ(pipe(started), 0);
  ASSERT_EQ(pipe(release), 0);
  qputenv("ORVANTA_LOADER_STARTED_FD", QByteArray::number(started[1]));
  qputenv("ORVANTA_LOADER_RELEASE_FD", QByteArray::number(release[0]));
  std::atomic<bool> loaded = false;
  std::thread loader([&] {
    void* library = dlopen(ORVANTA_LOADER_LOCK_HOLDER, RTLD_NOW | RTLD_LOCAL);
    loaded = library != nullptr;
    if (library) dlclose(library);
  });

  // Let go of the lock at the latest after a while, so a start that waits for it ends the test.
  std::atomic<bool> released = false;
  std::mutex mutex;
  std::condition_variable done;
  bool animationStarted = false;
  std::thread releaser([&] {
    std::unique_lock lock(mutex);
    done.wait_for(lock, 10s, [&] { return animationStarted; });
    released = true;
    const char byte = 1;
    EXPECT_EQ(write(release[1], &byte, 1), 1);
  });

  pollfd loading{started[0], POLLIN, 0};
  const bool holding = poll(&loading, 1, 30'000) == 1;
  EXPECT_TRUE(holding) << "the library's constructor did not run";
  bool startedWhileHeld = false;
  if (holding) {
    QVariantAnimation animation;
    animation.setDuration(1000);
    animation.start();
    startedWhileHeld = !released;
    animation.stop();
  }
  {
    const std::lock_guard lock(mutex);
    animationStarted = true;
  }
  done.notify_all();
  releaser.join();
  loader.join();
  for (const int descriptor : {started[0], started[1], release[0], release[1]}) close(descriptor);
  EXPECT_TRUE(loaded) << dlerror();
  EXPECT_TRUE(startedWhileHeld) << "the animation waited for the library to load";
}

}  // namespace
