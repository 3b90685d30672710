// The system clock's timers: they wait on a timerfd of CLOCK_BOOTTIME (the
// clock uptime reads, which counts through sleep), fire once on the arming
// thread's event loop, never from inside startTimer, and not at all once
// their handle is gone, also when the firing itself drops the handle.
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "app/platform/clocks/Clock.h"

namespace {

using Orvanta::ClockTimer;
using Orvanta::SystemClock;

// The clocks of this process's open timerfds, from /proc.
QStringList timerClocks() {
  QStringList clocks;
  const QDir descriptors(QStringLiteral("/proc/self/fdinfo"));
  for (const QString& entry : descriptors.entryList(QDir::Files)) {
    QFile info(descriptors.filePath(entry));
    if (!info.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : info.readAll().split('\n')) {
      if (line.startsWith("clockid:")) clocks.append(QString::fromLatin1(line.mid(8).trimmed()));
    }
  }
  return clocks;
}

TEST(SystemClockTimer, WaitsOnTheBootClockAndFiresOnceOnTheLoop) {
  SystemClock clock;
  const double started = clock.uptime();
  int fired = 0;
  double firedAt = 0;
  const auto before = timerClocks();
  auto timer = clock.startTimer(0.05, [&] {
    ++fired;
    firedAt = clock.uptime();
  });
  EXPECT_EQ(timerClocks().count(QStringLiteral("7")), before.count(QStringLiteral("7")) + 1)
      << "no CLOCK_BOOTTIME timerfd is armed";
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 5000));
  EXPECT_GE(firedAt - started, 0.05);
  QTest::qWait(100);
  EXPECT_EQ(fired, 1);
  timer.reset();
  EXPECT_EQ(timerClocks().count(QStringLiteral("7")), before.count(QStringLiteral("7"))) << "the timerfd stayed open";
}

TEST(SystemClockTimer, NoWaitFiresOnTheNextTurnOfTheLoop) {
  SystemClock clock;
  for (const double delay : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    bool fired = false;
    auto timer = clock.startTimer(delay, [&] { fired = true; });
    EXPECT_FALSE(fired) << delay;
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 2000)) << delay;
  }
}

TEST(SystemClockTimer, ADroppedHandleNeverFiresAndAFiringMayReplaceItsOwn) {
  SystemClock clock;
  bool cancelledFired = false;
  auto cancelled = clock.startTimer(0.01, [&] { cancelledFired = true; });
  cancelled.reset();

  // A periodic task re-arms from inside the firing, destroying the firing timer.
  std::unique_ptr<ClockTimer> periodic;
  int passes = 0;
  std::function<void()> pass = [&] {
    if (++passes < 3) periodic = clock.startTimer(0.01, pass);
  };
  periodic = clock.startTimer(0.01, pass);
  ASSERT_TRUE(QTest::qWaitFor([&] { return passes == 3; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(passes, 3);
  EXPECT_FALSE(cancelledFired);
}

}  // namespace
