#pragma once
// A model over a fresh settings suite with a hand-driven clock, a scripted
// power controller and a sensor whose readings the test sets.
#include "TestPaths.h"
#include <QLocale>
#include <QTest>
#include <QThreadPool>

#include "app/support/PoolWorkDrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/support/ManualClock.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

using KestrelwoodCore::ChipTemperatureReading;
using KestrelwoodCore::Date;
using KestrelwoodCore::PowerControlError;
using KestrelwoodCore::SystemThermalState;
using KestrelwoodCore::TemperatureSample;
using KestrelwoodCore::TimeInterval;



// Each call takes the next scripted failure, if any.
class ScriptedPowerController final : public KestrelwoodCore::PowerControlling {
 public:
  int starts = 0;
  int stops = 0;
  int reasserts = 0;
  int restores = 0;
  std::deque<PowerControlError> startFailures;
  std::deque<PowerControlError> stopFailures;
  std::deque<PowerControlError> reassertFailures;
  std::deque<PowerControlError> restoreFailures;

  // Called on the worker that starts, before the start answers.
  std::function<void()> beforeStart;
  // Called on the worker that stops, before the stop answers.
  std::function<void()> beforeStop;

  // The choices of the last start.
  std::atomic<bool> startedAllowingDisplaySleep = false;
  std::atomic<bool> startedWithClosedLid = false;

  std::expected<void, PowerControlError> start(bool allowsDisplaySleep, bool closedLid) override {
    startedAllowingDisplaySleep = allowsDisplaySleep;
    startedWithClosedLid = closedLid;
    if (beforeStart) beforeStart();
    return take(++starts, startFailures);
  }
  std::expected<void, PowerControlError> stop() override {
    if (beforeStop) beforeStop();
    return take(++stops, stopFailures);
  }
  std::expected<void, PowerControlError> reassertClosedLidSession() override {
    return take(++reasserts, reassertFailures);
  }
  std::expected<void, PowerControlError> restoreClosedLidSleep() override {
    return take(++restores, restoreFailures);
  }

 private:
  static std::expected<void, PowerControlError> take(int, std::deque<PowerControlError>& failures) {
    if (failures.empty()) return {};
    const auto failure = failures.front();
    failures.pop_front();
    return std::unexpected(failure);
  }
};

// The model reads it on a pool thread, and a read may still run after the
// test has ended: it shares the clock rather than pointing into the fixture.
class SetSensor final : public KestrelwoodCore::TemperatureReading {
 public:
  explicit SetSensor(std::shared_ptr<const ManualClock> clock) : clock_(std::move(clock)) {}

  std::optional<double> batteryCelsius = 30.0;
  SystemThermalState thermalState = SystemThermalState::nominal;
  std::optional<ChipTemperatureReading> chip;
  mutable int reads = 0;

  TemperatureSample read(bool sessionActive) const override {
    ++reads;
    return TemperatureSample::make(KestrelwoodCore::UUID::random(), clock_->wall, batteryCelsius, thermalState,
                                   sessionActive, false);
  }
  ChipTemperatureReading readChipTemperatures() const override {
    return chip.value_or(ChipTemperatureReading{.recordedAt = clock_->wall, .cpuCelsius = {}, .gpuCelsius = {}});
  }

 private:
  std::shared_ptr<const ManualClock> clock_;
};

class FakePowerEvents final : public Orvanta::SystemPowerEvents {
 public:
  void setChangedHandler(std::function<void()> changed) override { changed_ = std::move(changed); }
  void fire() {
    if (changed_) changed_();
  }

 private:
  std::function<void()> changed_;
};

inline const PowerControlError releaseFailure = PowerControlError::assertionReleaseFailed(-5);
inline const PowerControlError clamshellFailure = PowerControlError::clamshellUpdateFailed(-13);

class KeepAwakeTest : public ::testing::Test {
 protected:
  KeepAwakeTest() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    clock_->afterEachFire = [this] { settle(); };
    auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
    EXPECT_TRUE(suite.has_value());
    store_ = std::move(*suite);
    buildModel();
  }
  // A chip read or a power call the model left on the pool ends with the test.
  ~KeepAwakeTest() override {
    model_.reset();
    finishPoolWork();
  }

  // A model over the same settings and fakes, as at a launch.
  void buildModel() {
    model_.reset();
    Orvanta::AppModelServices services;
    services.sensor = sensor_;
    services.powerController = power_;
    services.powerRestorationRetryInterval = TimeInterval(2.0);
    model_ = std::make_unique<Orvanta::AppModel>(*store_, std::move(services));
    model_->installClock(clock_);
    auto events = std::make_unique<FakePowerEvents>();
    events_ = events.get();
    model_->installPowerEvents(std::move(events));
    model_->crashWatchdogCandidates = {QStringLiteral(ORVANTA_WATCHDOG_PATH)};
    model_->setClosedLidByDefault(false);
    model_->setStopAtHighTemperature(true);
    model_->setHighTemperatureThreshold(45.0);
    settle();
  }

  // Waits for the power controller's calls that run on a worker (the
  // launch's restore, an end, a retry, an upkeep) to be answered.
  void settle() {
    if (!model_) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model_->isPowerCallRunning(); }, 10'000))
        << "a power controller call did not finish";
  }

  // Ends the session and waits for the power controller's answer.
  bool endSession(Orvanta::OptionalText reason) {
    auto ending = model_->endKeepAwakeSession(std::move(reason));
    return QCoro::waitFor(ending);
  }

  void fireEvents() {
    events_->fire();
    settle();
  }

  void destroyModel() { model_.reset(); }

  // Starts a session and waits for the power controller's answer, which
  // comes from a worker.
  void startSession(std::optional<std::int64_t> minutes) {
    auto starting = model_->startKeepAwakeSession(minutes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return starting.isReady(); }, 10'000)) << "the start did not finish";
  }

  Orvanta::AppModel& model() { return *model_; }
  ManualClock& clock() { return *clock_; }
  SetSensor& sensor() { return *sensor_; }
  ScriptedPowerController& power() { return *power_; }
  FakePowerEvents& events() { return *events_; }

  ChipTemperatureReading chipReading(double ageSeconds, std::optional<double> cpu, std::optional<double> gpu) const {
    return {.recordedAt = clock_->wall - TimeInterval(ageSeconds), .cpuCelsius = cpu, .gpuCelsius = gpu};
  }

 private:
  TemporaryConfigHome home_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<SetSensor> sensor_ = std::make_shared<SetSensor>(clock_);
  std::shared_ptr<ScriptedPowerController> power_ = std::make_shared<ScriptedPowerController>();
  std::unique_ptr<Orvanta::UserDefaults> store_;
  FakePowerEvents* events_ = nullptr;
  std::unique_ptr<Orvanta::AppModel> model_;
};

}  // namespace OrvantaTest
