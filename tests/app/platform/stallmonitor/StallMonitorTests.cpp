// The stall monitor on the suite's own GUI thread: a timer that sleeps is
// reported once with its duration and its event; a nested event loop is the
// thread returning to its loop, work after it is not; another thread's
// events are not watched; at idle nothing is reported and the watcher sleeps;
// a stall's wait for a processor is told apart from its own time; a
// monitor ends while its watcher is still busy.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "app/platform/stall/StallMonitor.h"

namespace {

using namespace std::chrono_literals;
using Orvanta::GUIStall;
using Orvanta::StallMonitor;

class StallMonitorTest : public ::testing::Test {
 protected:
  std::vector<GUIStall> stalls() {
    const std::lock_guard lock(mutex_);
    return seen_;
  }
  bool reported(std::size_t count) {
    return QTest::qWaitFor([&] { return stalls().size() >= count; }, 10'000);
  }

  std::mutex mutex_;
  std::vector<GUIStall> seen_;
  StallMonitor monitor_{[this](const GUIStall& stall) {
    const std::lock_guard lock(mutex_);
    seen_.push_back(stall);
  }};
};

// The watcher thread's voluntary context switches: how often it woke.
std::optional<long> watcherWakeUps() {
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "stall-watch") continue;
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
  }
  return std::nullopt;
}

TEST_F(StallMonitorTest, ATimerThatSleepsIsReportedOnceWithItsDurationAndEvent) {
  QObject owner;
  QTimer timer(&owner);
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [] { std::this_thread::sleep_for(300ms); });
  timer.start(10);
  ASSERT_TRUE(reported(1));
  const GUIStall stall = stalls().front();
  EXPECT_TRUE(stall.ended);
  EXPECT_GE(stall.duration, 300ms);
  EXPECT_LT(stall.duration, 3000ms);
  EXPECT_EQ(stall.event, QStringLiteral("Timer to QTimer (child of QObject)"));
  const QString line = Orvanta::stallLogLine(stall);
  EXPECT_TRUE(line.startsWith(QStringLiteral("the GUI thread was away from its event loop for %1 ms in Timer")
                                  .arg(stall.duration.count())))
      << line.toStdString();
  if (StallMonitor::defaultStackAfter() <= 300ms) {
    EXPECT_TRUE(stall.stack.join(u'\n').contains(QStringLiteral("QTimer"))) << line.toStdString();
  }
  // A short event after it is no stall of its own.
  QTimer::singleShot(0, [] {});
  QTest::qWait(100);
  EXPECT_EQ(stalls().size(), 1U);
}

TEST_F(StallMonitorTest, ANestedLoopReturnsToTheLoopButWorkAfterItIsAStall) {
  bool done = false;
  // 400 ms in a nested loop that keeps dispatching (as a modal dialog does),
  // then 300 ms of work in the same handler once it has returned.
  QTimer::singleShot(10, [&] {
    QEventLoop nested;
    QTimer::singleShot(400, &nested, &QEventLoop::quit);
    nested.exec();
    std::this_thread::sleep_for(300ms);
    done = true;
  });
  // Another thread's long event is not the GUI thread's stall.
  QThread worker;
  worker.start();
  QObject onWorker;
  onWorker.moveToThread(&worker);
  QMetaObject::invokeMethod(&onWorker, [] { std::this_thread::sleep_for(300ms); });
  ASSERT_TRUE(reported(1));
  ASSERT_TRUE(done);
  worker.quit();
  worker.wait();
  QTest::qWait(100);
  const auto seen = stalls();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_GE(seen.front().duration, 300ms);
  EXPECT_LT(seen.front().duration, 700ms) << "the nested loop's time counted";
  EXPECT_TRUE(seen.front().event.endsWith(QStringLiteral("after a nested event loop"))) << seen.front().event.toStdString();
}

// CPU time of the calling thread.
std::chrono::nanoseconds threadCPUTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST_F(StallMonitorTest, AStallsWaitForAProcessorIsToldApartFromItsOwnTime) {
  // A sleep is the stall's own time: the thread waits, but not for a
  // processor (on a busy machine its wake-up may still queue a while).
  QTimer::singleShot(10, [] { std::this_thread::sleep_for(300ms); });
  ASSERT_TRUE(reported(1));
  EXPECT_GE(stalls().front().ownTime(), 150ms) << Orvanta::stallLogLine(stalls().front()).toStdString();

  // 300 ms of the GUI thread's own CPU while a spinning thread shares its
  // one processor: about as long again waiting for it.
  cpu_set_t allowed;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  ASSERT_LT(cpu, CPU_SETSIZE);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  std::atomic<bool> spinning{true};
  std::thread spinner([&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    while (spinning.load(std::memory_order_relaxed)) {
    }
  });
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
  QTimer::singleShot(10, [] {
    const auto until = threadCPUTime() + 300ms;
    while (threadCPUTime() < until) {
    }
  });
  const bool second = reported(2);
  spinning = false;
  spinner.join();
  pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
  ASSERT_TRUE(second);
  const GUIStall shared = stalls().back();
  EXPECT_GE(shared.processorWait, 100ms) << Orvanta::stallLogLine(shared).toStdString();
  EXPECT_LE(shared.processorWait, shared.duration);
  EXPECT_GE(shared.ownTime(), 250ms) << Orvanta::stallLogLine(shared).toStdString();
  EXPECT_TRUE(Orvanta::stallLogLine(shared).contains(
      QStringLiteral("; %1 ms of it waiting for a processor").arg(shared.processorWait.count())));
}

TEST_F(StallMonitorTest, NothingIsReportedAtIdleAndTheWatcherSleeps) {
  ASSERT_TRUE(QTest::qWaitFor([] { return watcherWakeUps().has_value(); }, 5000));
  // Let the watcher see the idle thread and settle.
  QTest::qWait(500);
  const long before = *watcherWakeUps();
  QEventLoop idle;
  QTimer::singleShot(10'000, &idle, &QEventLoop::quit);
  idle.exec();
  const long after = *watcherWakeUps();
  EXPECT_TRUE(stalls().empty());
  // One wake-up for the timer that ends the wait, a few for the loop's own.
  EXPECT_LE(after - before, 10) << "the watcher woke " << after - before << " times in ten idle seconds";
}

// A quit ends although the watcher is still busy with a stall (naming its
// stack can take many seconds on a loaded machine): the monitor waits for it
// a short while, then leaves it to end with the process.
TEST(StallMonitorQuit, TheMonitorEndsWhileItsWatcherIsStillBusy) {
  struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
  };
  const auto held = std::make_shared<Held>();
  auto monitor = std::make_unique<StallMonitor>(
      [held](const GUIStall&) {
        std::unique_lock lock(held->mutex);
        held->entered = true;
        held->changed.notify_all();
        held->changed.wait(lock, [&] { return held->released; });
      },
      100ms, 100ms);
  QTimer::singleShot(10, [] { std::this_thread::sleep_for(300ms); });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::lock_guard lock(held->mutex);
        return held->entered;
      },
      10'000));
  // Released late, so that a monitor that waited for its watcher would take
  // that long.
  std::thread releaser([held] {
    std::unique_lock lock(held->mutex);
    held->changed.wait_for(lock, 20s, [&] { return held->released; });
    held->released = true;
    held->changed.notify_all();
  });
  const auto started = std::chrono::steady_clock::now();
  monitor.reset();
  const auto took = std::chrono::steady_clock::now() - started;
  {
    const std::lock_guard lock(held->mutex);
    held->released = true;
  }
  held->changed.notify_all();
  releaser.join();
  EXPECT_LT(took, 10s);
}

}  // namespace
