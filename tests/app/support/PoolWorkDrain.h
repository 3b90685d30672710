#pragma once
// Work a model left on the thread pool ends with the test, and the coroutines
// awaiting it resume on this thread (and end, their owner gone) before the
// next test starts: a frame left waiting for its posted resume would hold
// the fixture's fakes past the test.
#include <QCoreApplication>
#include <QThreadPool>

namespace OrvantaTest {

inline void finishPoolWork() {
  for (int round = 0; round < 4; ++round) {
    QThreadPool::globalInstance()->waitForDone(30'000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

}  // namespace OrvantaTest
