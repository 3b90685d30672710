#pragma once
// Work a model left on the thread pool ends with the test, and the coroutines
// awaiting it resume on this thread (and end, their owner gone) before the
// next test starts: a frame left waiting for its posted resume would hold
// the fixture's fakes past the test.
#include <QDeadlineTimer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>

#include "app/support/EventWait.h"

namespace OrvantaTest {

// Until the pool stays idle through a round of events that delivers nothing.
inline void finishPoolWork(std::chrono::milliseconds deadline = eventWaitDeadline) {
  auto* pool = QThreadPool::globalInstance();
  const QDeadlineTimer until(deadline);
  EXPECT_TRUE(waitUntilQuiet(
      [&] {
        if (pool->activeThreadCount() == 0) return true;
        pool->waitForDone(static_cast<int>(until.remainingTime()));
        return false;
      },
      deadline))
      << "the thread pool's work and what it posted back did not end";
}

}  // namespace OrvantaTest
