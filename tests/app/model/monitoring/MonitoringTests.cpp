// The temperature task over the real history store, the restart wait and
// the order of termination's stops.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/model/keepawake/KeepAwakeFixture.h"
#include "app/model/PendingWork.h"
#include "app/support/QuietSynthesizer.h"

namespace OrvantaTest {
namespace {

// The log is held by reference and must outlive the recorder. Each switch adds one entry made of
// the name and the state, such as "synth:on".
struct SynthRecorder : QuietSynthesizer {
  SynthRecorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void setActive(bool active) override { log.push_back(name + (active ? ":on" : ":off")); }
  std::vector<std::string>& log;
  std::string name;
};

// Runs a whole model on a manual clock, with a scripted sensor and power controller but real files
// for the settings and the history. A reading goes from the sensor through the temperature task
// into the history and then into samples(). Time moves through clock_, while work on the pool is
// awaited with waitFor(). Members are destroyed in reverse order, so folder_ goes last.
class MonitoringTest : public ::testing::Test {
 protected:
  MonitoringTest() {
    auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
    store_ = std::move(*suite);
    Orvanta::AppModelServices services;
    services.sensor = sensor_;
    services.powerController = power_;
    services.historyStore = history_;
    services.synthesizer = std::make_unique<SynthRecorder>(log_, "synth");
    model_ = std::make_unique<Orvanta::AppModel>(*store_, std::move(services));
    // Installed before the event loop first runs. The tasks' start is posted, so they begin on the
    // manual clock.
    model_->installClock(clock_);
  }

  // The history's appends run on the pool and write into folder_: they end
  // before it goes.
  ~MonitoringTest() override {
    // The model goes first so that it can queue no further append once the pool has been drained.
    model_.reset();
    OrvantaTest::finishPoolWork();
  }

  void settle() { QCoreApplication::processEvents(); }
  // The posted start of the tasks, then their first passes.
  void startTasks() {
    // The order matters: until the posted start has run there is no task whose first pass could
    // happen. Advancing by 0 moves no time.
    settle();
    clock_->advance(0);
  }
  // Keeps the event loop running for up to ten real seconds. The manual clock does not govern the
  // pool's threads, so their results need a real wait.
  template <typename Condition>
  bool waitFor(Condition condition) { return QTest::qWaitFor(condition, 10'000); }

  QTemporaryDir folder_;
  TemporaryConfigHome home_;
  std::vector<std::string> log_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<SetSensor> sensor_ = std::make_shared<SetSensor>(clock_);
  std::shared_ptr<ScriptedPowerController> power_ = std::make_shared<ScriptedPowerController>();
  std::shared_ptr<KestrelwoodCore::TemperatureHistoryStore> history_ =
      std::make_shared<KestrelwoodCore::TemperatureHistoryStore>(folder_.filePath("history.json").toStdString());
  std::unique_ptr<Orvanta::UserDefaults> store_;
  std::unique_ptr<Orvanta::AppModel> model_;
};

TEST_F(MonitoringTest, TemperatureTaskLoadsThenRecordsOncePerMinuteIntoTheHistory) {
  sensor_->chip = ChipTemperatureReading{.recordedAt = clock_->wall, .cpuCelsius = 61.0, .gpuCelsius = 55.0};
  startTasks();
  ASSERT_TRUE(waitFor([&] { return model_->samples().size() == 1; }));
  EXPECT_EQ(model_->samples().front().cpuCelsius, std::optional(61.0));
  EXPECT_EQ(model_->latestSample()->cpuCelsius, std::optional(61.0));
  // 59 seconds are one short of the interval, so the count stays at 1; the further second makes 60
  // and brings the second sample.
  clock_->advance(59.0);
  settle();
  EXPECT_EQ(model_->samples().size(), 1u);
  clock_->advance(1.0);
  ASSERT_TRUE(waitFor([&] { return model_->samples().size() == 2; }));
  EXPECT_EQ(history_->load()->size(), 2u);
}

TEST_F(MonitoringTest, ClearingTheHistoryLeavesOneFreshSample) {
  startTasks();
  ASSERT_TRUE(waitFor([&] { return model_->samples().size() == 1; }));
  const auto first = model_->samples().front().id;
  bool done = false;
  model_->clearTemperatureHistory([&] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_EQ(model_->samples().size(), 1u);
  // A different id shows that the remaining sample was taken after the clearing and is not the old
  // one kept.
  EXPECT_NE(model_->samples().front().id, first);
  EXPECT_EQ(history_->load()->size(), 1u);
}

TEST_F(MonitoringTest, PendingWorkWaitsUntilEveryFlagIsIdleInOnePass) {
  bool busyA = true;
  bool busyB = false;
  int checks = 0;
  bool returned = false;
  std::function<bool()> isBusy = [&] {
    ++checks;
    // B starts while A finishes: a wait that looks at A alone would return.
    if (checks == 2) { busyA = false; busyB = true; }
    if (checks == 3) busyB = false;
    return busyA || busyB;
  };
  // The coroutine reaches its captures through the lambda object, so `wait` has to stay alive
  // until the task has finished.
  auto wait = [&]() -> QCoro::Task<void> {
    co_await Orvanta::waitUntilIdle(clock_, isBusy, {});
    returned = true;
  };
  // The first check happens in this call and finds A busy. The advance to 0.2 brings check 2,
  // where B has taken over; the advance to 0.4 brings check 3, where both are idle, and the wait
  // returns.
  auto task = wait();
  EXPECT_FALSE(returned);
  clock_->advance(0.2);
  EXPECT_FALSE(returned);
  clock_->advance(0.2);
  EXPECT_TRUE(returned);
  EXPECT_EQ(checks, 3);
}

TEST_F(MonitoringTest, TerminationSwitchesServicesOffThenStopsThePower) {
  // The launch has applied the stored layout to the synthesizer already.
  log_.clear();
  model_->prepareForTermination();
  // Comparing the whole log shows one switch off and no switch back on during termination.
  EXPECT_EQ(log_, std::vector<std::string>{"synth:off"});
  EXPECT_EQ(power_->stops, 1);
  EXPECT_FALSE(model_->session().has_value());
  EXPECT_FALSE(model_->powerRestorationIsPending());
}

}  // namespace
}  // namespace OrvantaTest
