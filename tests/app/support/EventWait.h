#pragma once
// Waits in the event loop for a condition against a deadline in time. A count
// of rounds is no wait: processEvents returns at once while the work it waits
// for runs on another thread, and a loaded machine runs that thread late.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

namespace OrvantaTest {

// Long enough for a busy machine; only a fault waits it out.
inline constexpr std::chrono::milliseconds eventWaitDeadline{20'000};

// Runs events, posted deferred deletes among them, with a short sleep between
// rounds until `condition` holds or `deadline` passes. Use it as
// ASSERT_TRUE(waitUntil(...)) << "what was awaited".
template <typename Condition>
[[nodiscard]] testing::AssertionResult waitUntil(Condition&& condition,
                                                 std::chrono::milliseconds deadline = eventWaitDeadline) {
  if (QTest::qWaitFor(std::forward<Condition>(condition), static_cast<int>(deadline.count())))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the awaited condition did not hold within " << deadline.count() << " ms";
}

// Until `condition` holds at the ends of two rounds of the event loop and the
// second round delivered no event to this thread's objects: the layouts,
// deferred rebuilds, queued calls and deletes posted so far and whatever they
// post in turn have run. Timers and repaints do not count, so a running
// animation does not hold it up.
template <typename Condition>
[[nodiscard]] testing::AssertionResult waitUntilQuiet(Condition condition,
                                                      std::chrono::milliseconds deadline = eventWaitDeadline) {
  class Delivered final : public QObject {
   public:
    int count = 0;

   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      switch (event->type()) {
        case QEvent::Timer:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
          break;
        default:
          ++count;
      }
      return false;
    }
  } delivered;
  QCoreApplication::instance()->installEventFilter(&delivered);
  bool heldBefore = false;
  auto result = waitUntil(
      [&] {
        const bool holds = condition();
        const bool quiet = heldBefore && holds && delivered.count == 0;
        heldBefore = holds;
        delivered.count = 0;
        return quiet;
      },
      deadline);
  QCoreApplication::instance()->removeEventFilter(&delivered);
  if (!result) result << " at the end of a round without events";
  return result;
}

// Until `read()` gives the same value at both ends of `still` of running
// events: a count of frames or a position that has stopped changing. A
// loaded machine may deliver the last change late, so the reading repeats
// until it holds or `deadline` passes.
template <typename Read>
[[nodiscard]] testing::AssertionResult waitUntilSteady(Read read, std::chrono::milliseconds still,
                                                       std::chrono::milliseconds deadline = eventWaitDeadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  auto last = read();
  while (std::chrono::steady_clock::now() < until) {
    QTest::qWait(static_cast<int>(still.count()));
    auto now = read();
    if (now == last) return testing::AssertionSuccess();
    last = std::move(now);
  }
  return testing::AssertionFailure() << "the value still changed after " << deadline.count() << " ms";
}

// Until a round of the event loop delivers no event (see waitUntilQuiet).
[[nodiscard]] inline testing::AssertionResult waitForPostedEvents(
    std::chrono::milliseconds deadline = eventWaitDeadline) {
  return waitUntilQuiet([] { return true; }, deadline);
}

}  // namespace OrvantaTest
