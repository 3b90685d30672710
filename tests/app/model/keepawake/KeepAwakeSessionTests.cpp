// Starting, extending, ending and describing keep-awake sessions, and the
// thermal cut-offs that end them on their own.
#include <semaphore>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

#include "app/model/keepawake/KeepAwakeFixture.h"

namespace OrvantaTest {
namespace {

// Checks how a keep-awake session starts, is extended, ends and describes itself. A table of start
// cases runs through one parameterized test, which arranges a condition, starts a session and
// compares the model's messages with the number of power calls made. The remaining tests script
// the sensor, the clock and the power service, then tell the model to react. Time moves only when
// a test advances the clock or sets the model's now, so limits can be tested to a fraction of a
// second.
const QString durationText = QStringLiteral("Choose a duration from 1 minute to 1 year, or run indefinitely.");

// One row of the start table. arrange runs before the start; an empty error or safety means that
// no such message may be present afterwards, not that it goes unchecked. restorationPending
// defaults to false, so only the rows whose stop fails have to give it.
struct StartCase {
  const char* name;
  std::optional<int> minutes;
  std::function<void(KeepAwakeTest&)> arrange;
  bool starts;
  int expectedStarts;
  int expectedStops;
  std::optional<QString> error;
  std::optional<QString> safety;
  bool restorationPending = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// failures; without it the struct would appear as raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// The using-declarations make these accessors public, so the table's lambdas, which are not
// members, can call them through a StartTest reference. Their downcast from KeepAwakeTest& is
// valid because the test body passes its own object, which is a StartTest.
class StartTest : public KeepAwakeTest, public ::testing::WithParamInterface<StartCase> {
 public:
  using KeepAwakeTest::chipReading;
  using KeepAwakeTest::model;
  using KeepAwakeTest::power;
  using KeepAwakeTest::sensor;
};

const auto nothing = [](KeepAwakeTest&) {};

// The rows sit on the limits: 1 and 525600 minutes (365 × 24 × 60) are accepted, 0 and 525601
// refused. The battery cutoff is inclusive, so exactly 45.0 refuses, while a chip has to exceed
// 100. Refusals for duration or heat expect 0 starts and 0 stops, as the power service must not be
// touched.
const StartCase startCases[] = {
    {"zero_minutes", 0, nothing, false, 0, 0, durationText, std::nullopt},
    {"negative_minutes", -5, nothing, false, 0, 0, durationText, std::nullopt},
    {"over_a_year", 525601, nothing, false, 0, 0, durationText, std::nullopt},
    {"one_minute", 1, nothing, true, 1, 0, std::nullopt, std::nullopt},
    {"one_year", 525600, nothing, true, 1, 0, std::nullopt, std::nullopt},
    {"indefinitely", std::nullopt, nothing, true, 1, 0, std::nullopt, std::nullopt},
    {"battery_at_cutoff",
     30,
     [](KeepAwakeTest& t) { static_cast<StartTest&>(t).sensor().batteryCelsius = 45.0; },
     false, 0, 0, std::nullopt,
     QStringLiteral("Session was not started for thermal safety because battery temperature reached 45.0 °C "
                    "(configured cutoff: 45.0 °C). Let the computer cool before trying again.")},
    {"battery_cutoff_disabled",
     30,
     [](KeepAwakeTest& t) {
       auto& test = static_cast<StartTest&>(t);
       // Well above the 45.0 cutoff, so the start can only succeed because the setting is off.
       test.sensor().batteryCelsius = 60.0;
       test.model().setStopAtHighTemperature(false);
     },
     true, 1, 0, std::nullopt, std::nullopt},
    {"no_battery_reading",
     30,
     [](KeepAwakeTest& t) { static_cast<StartTest&>(t).sensor().batteryCelsius = std::nullopt; },
     true, 1, 0, std::nullopt, std::nullopt},
    {"serious_without_battery",
     30,
     [](KeepAwakeTest& t) {
       auto& test = static_cast<StartTest&>(t);
       // Serious pressure is tolerated for a while only beside a cool battery reading; with no
       // reading there is no grace and the start is refused at once.
       test.sensor().batteryCelsius = std::nullopt;
       test.sensor().thermalState = SystemThermalState::serious;
     },
     false, 0, 0, std::nullopt,
     QStringLiteral("Session was not started for thermal safety because Linux reported Serious thermal pressure "
                    "beyond the cool-battery grace period or without a battery reading below 35 °C. Let the "
                    "computer cool before trying again.")},
    {"hot_gpu",
     30,
     [](KeepAwakeTest& t) {
       auto& test = static_cast<StartTest&>(t);
       // The CPU's 90 stays under the limit, so the message has to name the GPU alone.
       test.model().setLatestChipTemperatures(test.chipReading(10, 90.0, 100.01));
     },
     false, 0, 0, std::nullopt,
     QStringLiteral("Session was not started for thermal safety because GPU reached 100.01 °C (cutoff: above 100 "
                    "°C). Let the computer cool before trying again.")},
    {"power_start_fails",
     30,
     [](KeepAwakeTest& t) { static_cast<StartTest&>(t).power().startFailures = {clamshellFailure}; },
     false, 1, 1, QStringLiteral("Linux rejected the closed-lid setting (-13)."), std::nullopt},
    {"rollback_stop_fails_too",
     30,
     [](KeepAwakeTest& t) {
       auto& test = static_cast<StartTest&>(t);
       // The failed start is still followed by one stop as rollback. When that stop fails as well,
       // its error replaces the start's and the restoration stays pending for a retry.
       test.power().startFailures = {clamshellFailure};
       test.power().stopFailures = {releaseFailure};
     },
     false, 1, 1, QStringLiteral("Linux could not release the keep-awake assertion (-5)."), std::nullopt, true},
    {"watchdog_missing",
     30,
     [](KeepAwakeTest& t) {
       auto& test = static_cast<StartTest&>(t);
       // Closed-lid mode needs the watchdog, and its absence is found before the power start: 0
       // starts, yet still one stop.
       test.model().setClosedLidByDefault(true);
       test.model().crashWatchdogCandidates = {QStringLiteral("/nonexistent/KestrelwoodWatchdog")};
     },
     false, 0, 1, QStringLiteral("The watchdog program could not be found."), std::nullopt},
    {"pending_restoration_stop_fails",
     30,
     [](KeepAwakeTest& t) {
       auto& test = static_cast<StartTest&>(t);
       // A restoration left over from before must succeed before anything new starts. Here its
       // stop fails again, so the power start is never asked for.
       test.model().schedulePowerRestoration(releaseFailure, false, std::nullopt);
       test.power().stopFailures = {releaseFailure};
     },
     false, 0, 1, QStringLiteral("Linux could not release the keep-awake assertion (-5)."), std::nullopt, true},
    {"pending_restoration_cleared_first",
     30,
     [](KeepAwakeTest& t) {
       // With no stop failure queued, the leftover restoration succeeds first (1 stop), its error
       // is gone, and the start then goes through (1 start).
       static_cast<StartTest&>(t).model().schedulePowerRestoration(releaseFailure, false, std::nullopt);
     },
     true, 1, 1, std::nullopt, std::nullopt},
};

TEST_P(StartTest, FollowsTheRefusalOrderAndRollsBack) {
  const auto& c = GetParam();
  c.arrange(*this);
  startSession(c.minutes);

  EXPECT_EQ(model().hasActiveSession(), c.starts);
  EXPECT_EQ(power().starts, c.expectedStarts);
  EXPECT_EQ(power().stops, c.expectedStops);
  EXPECT_EQ(model().errorMessage(), c.error);
  EXPECT_EQ(model().safetyMessage(), c.safety);
  EXPECT_EQ(model().powerRestorationIsPending(), c.restorationPending);
  // A refused start leaves no session, so dereferencing it below would be invalid.
  if (!c.starts) return;
  const auto& session = *model().session();
  if (c.minutes) {
    ASSERT_TRUE(session.endsAt);
    // The end is stored as a time, and the difference is in seconds: one_year gives 525600 × 60 =
    // 31536000.
    EXPECT_DOUBLE_EQ((*session.endsAt - session.startedAt).count(), *c.minutes * 60.0);
  } else {
    EXPECT_FALSE(session.endsAt);
  }
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StartTest, ::testing::ValuesIn(startCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeepAwakeTest, StartingWhileRunningOnlyClearsTheSafetyMessage) {
  startSession(10);
  const auto running = model().session();
  // Set by hand so that its clearing can be seen; the second start's 99 minutes must leave the
  // running session equal to the copy taken before.
  model().setSafetyMessage(QStringLiteral("earlier notice"));
  startSession(99);
  EXPECT_EQ(model().session(), running);
  EXPECT_FALSE(model().safetyMessage());
  EXPECT_EQ(power().starts, 1);

  // The duration is checked even while a session runs, so a bad one still reports its error.
  startSession(0);
  EXPECT_EQ(model().errorMessage(), durationText);
}

TEST_F(KeepAwakeTest, ExtensionCountsFromNowWhenTheEndIsGoneOrAbsent) {
  // With no session there is nothing to extend and none is created, though an invalid duration is
  // still reported.
  model().extendKeepAwakeSession(10);
  EXPECT_FALSE(model().hasActiveSession());
  model().extendKeepAwakeSession(0);
  EXPECT_EQ(model().errorMessage(), durationText);

  startSession(std::nullopt);
  model().setNow(clock().wall + TimeInterval(30));
  model().extendKeepAwakeSession(5);
  // An indefinite session has no end to add to, so the first 5 minutes count from now (300 s). The
  // second extension adds to that end, giving 600 s, and neither asks the power service to start
  // again.
  EXPECT_EQ(model().session()->endsAt, model().now() + TimeInterval(300));
  model().extendKeepAwakeSession(5);
  EXPECT_EQ(model().session()->endsAt, model().now() + TimeInterval(600));
  EXPECT_EQ(power().starts, 1);
}

TEST_F(KeepAwakeTest, StatusTextDescribesTheSession) {
  EXPECT_EQ(model().sessionStatusText(), QStringLiteral("No active session"));
  EXPECT_FALSE(model().sessionEndTimeText());
  startSession(std::nullopt);
  EXPECT_EQ(model().sessionStatusText(), QStringLiteral("Running indefinitely"));
  EXPECT_FALSE(model().sessionEndTimeText());
  ASSERT_TRUE(endSession(std::nullopt));

  // 1501 minutes are 1440 + 60 + 1, hence one day, one hour and one minute.
  startSession(24 * 60 + 61);
  EXPECT_EQ(model().sessionStatusText(), QStringLiteral("1d 1h 1m"));
  EXPECT_TRUE(model().sessionEndTimeText());
  // 3601 s left are 1 h and 1 s; the zero minutes are left out of the text.
  model().setNow(*model().session()->endsAt - TimeInterval(3601));
  EXPECT_EQ(model().sessionStatusText(), QStringLiteral("1h 1s"));
  // Five seconds past the end the remaining time is held at zero instead of going negative.
  model().setNow(*model().session()->endsAt + TimeInterval(5));
  EXPECT_EQ(model().sessionStatusText(), QStringLiteral("0s"));
}

TEST_F(KeepAwakeTest, ChipReadingsCountOnlyWhileFresh) {
  struct Case {
    double age;
    std::optional<double> gpu;
    std::optional<double> expectedCPU;
    std::optional<double> expectedGPU;
  };
  // A reading counts up to and including 125 s of age. Just past that, or with a negative age,
  // both values are dropped; a missing GPU value does not take the CPU's with it.
  const Case cases[] = {
      {125.0, 55.0, 70.0, 55.0},
      {125.001, 55.0, std::nullopt, std::nullopt},
      {-1.0, 55.0, std::nullopt, std::nullopt},
      {3.0, std::nullopt, 70.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    model().setLatestChipTemperatures(chipReading(c.age, 70.0, c.gpu));
    EXPECT_EQ(model().currentCPUCelsius(), c.expectedCPU);
    EXPECT_EQ(model().currentGPUCelsius(), c.expectedGPU);
  }
}

TEST_F(KeepAwakeTest, PressureGraceEndsTheSessionWhenItRunsOut) {
  startSession(120);
  ASSERT_TRUE(model().hasActiveSession());

  // The battery is cool here, so serious pressure starts a grace period instead of ending the
  // session at once.
  sensor().thermalState = SystemThermalState::serious;
  model().thermalStateDidChange();
  EXPECT_TRUE(model().hasActiveSession());
  ASSERT_TRUE(model().sessionThermalSafety().graceRemaining());

  // The grace lasts 30 s: at 29.5 the session still runs, and the last 0.5 ends it.
  clock().advance(29.5);
  EXPECT_TRUE(model().hasActiveSession());
  clock().advance(0.5);
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(model().safetyMessage(),
            QStringLiteral("Session ended for thermal safety because Linux reported Serious thermal pressure beyond "
                           "the cool-battery grace period or without a battery reading below 35 °C. Open the "
                           "computer and let it cool before starting another session."));
  EXPECT_EQ(power().stops, 1);
}

TEST_F(KeepAwakeTest, PressureThatEasesCancelsTheGrace) {
  startSession(120);
  sensor().thermalState = SystemThermalState::critical;
  model().thermalStateDidChange();
  clock().advance(10);
  sensor().thermalState = SystemThermalState::fair;
  model().thermalStateDidChange();
  // With the 10 s before, this goes far beyond the 30 s grace, so a countdown that had not been
  // cancelled would have ended the session.
  clock().advance(60);
  EXPECT_TRUE(model().hasActiveSession());
  EXPECT_FALSE(model().safetyMessage());
}

TEST_F(KeepAwakeTest, BatteryAndChipCutoffsEndARunningSession) {
  startSession(120);
  model().setStopAtHighTemperature(false);
  sensor().batteryCelsius = 60.0;
  model().thermalStateDidChange();
  EXPECT_TRUE(model().hasActiveSession());

  model().setStopAtHighTemperature(true);
  sensor().batteryCelsius = 45.0;
  model().thermalStateDidChange();
  // The stop is asked for on a worker, so let it finish before looking at the result.
  settle();
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(model().safetyMessage(),
            QStringLiteral("Session ended for thermal safety because battery temperature reached 45.0 °C (configured "
                           "cutoff: 45.0 °C). Open the computer and let it cool before starting another session."));

  // Cool the battery first; at 45.0 the new start would be refused.
  sensor().batteryCelsius = 30.0;
  startSession(120);
  // Neither may end the session: 130 °C is 126 s old and so stale, and a fresh 100.0 is at the
  // limit but not above it.
  for (const auto& harmless : {chipReading(126, 130.0, std::nullopt), chipReading(0, 100.0, std::nullopt)}) {
    model().setLatestChipTemperatures(harmless);
    model().handleChipTemperatures(harmless);
    EXPECT_TRUE(model().hasActiveSession());
  }
  // Only the CPU is over the limit, so the notice must name it and not the GPU at 99.
  const auto hot = chipReading(10, 100.01, 99.0);
  model().setLatestChipTemperatures(hot);
  model().handleChipTemperatures(hot);
  settle();
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(model().safetyMessage(),
            QStringLiteral("Session ended for thermal safety because CPU reached 100.01 °C (cutoff: above 100 °C). "
                           "Open the computer and let it cool before starting another session."));
}

TEST_F(KeepAwakeTest, TimedSessionEndsOnTheClockWithoutANotice) {
  startSession(1);
  clock().advance(59);
  EXPECT_TRUE(model().hasActiveSession());
  clock().advance(1);
  EXPECT_FALSE(model().hasActiveSession());
  // Running out of time is a normal end, so unlike a thermal one it leaves no safety message.
  EXPECT_FALSE(model().safetyMessage());
  EXPECT_EQ(model().now(), clock().wall);
}

// The power service is asked on a worker: while it has not answered, the
// GUI thread goes on, the session shows as starting and a second start is
// ignored; a service that gave no answer is named as such.
TEST_F(KeepAwakeTest, AStartWaitsForThePowerServiceOffTheGUIThread) {
  std::mutex lock;
  std::condition_variable changed;
  bool answers = false;
  // Holds the worker inside the power start until answers is set. The hook refers to locals of
  // this test, so it is removed again before the later start.
  power().beforeStart = [&] {
    std::unique_lock held(lock);
    changed.wait(held, [&] { return answers; });
  };
  auto starting = model().startKeepAwakeSession(30);
  EXPECT_FALSE(starting.isReady());
  EXPECT_TRUE(model().isStartingKeepAwakeSession());
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(model().sessionStatusText(), QStringLiteral("Starting…"));
  // Ready at once because it is ignored, not queued: the start count stays at 1 after the first
  // one completes.
  auto second = model().startKeepAwakeSession(30);
  EXPECT_TRUE(second.isReady());
  {
    const std::lock_guard held(lock);
    answers = true;
  }
  changed.notify_all();
  // qWaitFor keeps processing events while it waits, so the worker's answer can reach this thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return starting.isReady(); }, 10'000));
  EXPECT_TRUE(model().hasActiveSession());
  EXPECT_FALSE(model().isStartingKeepAwakeSession());
  EXPECT_EQ(power().starts, 1);
  power().beforeStart = nullptr;
  ASSERT_TRUE(endSession(std::nullopt));

  // -ETIMEDOUT is -110 on Linux; this code gets its own text in place of the general assertion
  // error.
  power().startFailures.push_back(PowerControlError::assertionFailed(-ETIMEDOUT));
  startSession(30);
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(model().errorMessage(),
            QStringLiteral("The system's power service (logind) did not answer in time (-110)."));
}

// The assistant's "end" can meet a start still waiting on the power
// service: the end waits for it and then releases the power, so no session
// runs once the end has answered.
TEST_F(KeepAwakeTest, AnEndWhileAStartIsPendingEndsTheSessionItStarted) {
  // The power service answers once released; the worker owns a share of it.
  auto answer = std::make_shared<std::binary_semaphore>(0);
  power().beforeStart = [answer] { answer->acquire(); };
  auto starting = model().startKeepAwakeSession(30);
  ASSERT_TRUE(model().isStartingKeepAwakeSession());
  // Asked while the start is still blocked, so it cannot be ready yet; it must first see the start
  // through and then make the single stop.
  auto ending = model().endKeepAwakeSession(std::nullopt);
  EXPECT_FALSE(ending.isReady());
  answer->release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return starting.isReady() && ending.isReady(); }, 10'000));
  EXPECT_TRUE(QCoro::waitFor(ending));
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(power().starts, 1);
  EXPECT_EQ(power().stops, 1);
  power().beforeStart = nullptr;
  // Lets any remaining work run, to show that a late start result does not bring the session back.
  settle();
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_FALSE(model().isEndingKeepAwakeSession());
}

}  // namespace
}  // namespace OrvantaTest
