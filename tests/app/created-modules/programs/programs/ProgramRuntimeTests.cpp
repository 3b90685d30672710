/*
 * Drives the program runtime with a four-rule program and a clock that moves only by the steps a
 * test queues. A test starts the runtime, calls tick, send or recordFrame itself, and then
 * compares the machine's values with what was published. Signal spies count publications and
 * changes of the running state. The budget tests depend on the order of fast and slow steps,
 * because one fast step clears the count of slow ones.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <deque>

#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "ProgramOperands.h"

using namespace Orvanta;

namespace {

using Operand = ModuleProgram::Operand;
using OrvantaTest::lit;

// Each tick reads the clock twice; every second reading adds the next step.
class SteppedClock final : public Clock {
 public:
  // Seconds that successive ticks will seem to take, used from the front. With the queue empty the
  // time stands still, so tests that leave it alone have ticks of zero length. It is mutable
  // because uptime is const yet consumes it.
  mutable std::deque<double> steps;
  KestrelwoodCore::Date wallNow() const override { return {}; }
  double uptime() const override {
    // The count before the reading decides: even starts a tick, odd ends it. With a step of 0.009
    // the first reading gives 100 and the second 100.009. One extra reading inside a tick would
    // shift the pairs and put the step between ticks instead of within one.
    if (reads_++ % 2 == 1 && !steps.empty()) {
      now_ += steps.front();
      steps.pop_front();
    }
    return now_;
  }
  // No timer is made, so the callback is dropped and time passes only where a test calls tick.
  std::unique_ptr<ClockTimer> startTimer(double, std::function<void()>) override { return nullptr; }

 private:
  mutable double now_ = 100;
  mutable long reads_ = 0;
};

// Only price is an input and only hidden lacks a label among the changing values. So a plain tick
// changes an unlabelled variable, space or go changes a labelled one, and boom raises a fault by
// dividing by zero.
ModuleProgram program() {
  ModuleProgram p;
  p.mode = "game";
  p.variables = {{"price", "Price", 10, 0, 100, true},
                 {"hidden", "", 0, 0, 1000, false},
                 {"shown", "Shown", 0, 0, 1000, false}};
  p.buttons = {{"go", "Go"}, {"boom", "Boom"}};
  const auto rule = [](std::string event, std::string target, std::string op, Operand o) {
    return ModuleProgram::Rule{std::move(event), lit(0), "always", lit(0), std::move(target), std::move(op), o};
  };
  p.rules = {rule("tick", "hidden", "add", lit(1)), rule("key:space", "shown", "add", lit(1)),
             rule("button:go", "shown", "add", lit(100)), rule("button:boom", "shown", "divide", lit(0))};
  return p;
}

struct RuntimeFixture : ::testing::Test {
  // Members are built in this order: the clock must exist before the runtime that receives it, and
  // the runtime before the spies that connect to its signals.
  std::shared_ptr<SteppedClock> clock = std::make_shared<SteppedClock>();
  ModuleProgramRuntime runtime{program(), std::nullopt, clock};
  QSignalSpy revisions{&runtime, &ModuleProgramRuntime::revisionChanged};
  QSignalSpy runningChanges{&runtime, &ModuleProgramRuntime::runningChanged};
};

}  // namespace

TEST(ProgramRuntimeSavedValues, AdoptedOnlyWhenAllFit) {
  struct Case {
    const char* name;
    std::vector<double> saved;
    bool adopted;
  };
  const std::vector<Case> cases = {
      {"fits, bounds included", {100, 0, 1000}, true},
      {"one fewer", {1, 2}, false},
      {"a NaN", {1, std::nan(""), 2}, false},
      {"out of range", {1, 2, 1001}, false},
  };
  for (const auto& c : cases) {
    ModuleProgramRuntime runtime(program(), c.saved);
    EXPECT_EQ(runtime.machine().values == c.saved, c.adopted) << c.name;
    // A NaN is unequal to itself, so the comparison above is false for that case whatever the
    // runtime did. Comparing with the initial values proves that the whole saved list was dropped,
    // not just the bad entry.
    if (!c.adopted) {
      EXPECT_EQ(runtime.machine().values, (std::vector<double>{10, 0, 0})) << c.name;
    }
    EXPECT_EQ(runtime.revision(), 0);
    EXPECT_EQ(runtime.publishedValues(), runtime.machine().values);
  }
}

TEST_F(RuntimeFixture, TicksOnlyWhileRunningAndPublishEveryThirdOnLabelledChanges) {
  runtime.tick({"space"});
  EXPECT_EQ(runtime.tickCount(), 0);
  EXPECT_EQ(*runtime.machine().value("shown"), 0);

  runtime.setRunning(true);
  // Setting the state it already has emits no second signal.
  runtime.setRunning(true);
  EXPECT_EQ(runningChanges.count(), 1);
  runtime.tick({});
  runtime.tick({});
  runtime.tick({});
  EXPECT_EQ(runtime.tickCount(), 3);
  EXPECT_EQ(revisions.count(), 0) << "only an unlabelled variable changed";
  runtime.tick({"space"});
  runtime.tick({});
  EXPECT_EQ(revisions.count(), 0) << "a labelled change waits for the third tick";
  runtime.tick({});
  EXPECT_EQ(revisions.count(), 1);
  // Position 1 is hidden, raised by one on each of the six ticks.
  EXPECT_EQ(runtime.publishedValues()[1], 6) << "the publication carries the unlabelled value too";
}

TEST_F(RuntimeFixture, TickBudget) {
  runtime.setRunning(true);
  // The first two steps count as slow, 0.005 clears the count and the last 0.009 starts again at
  // 1. The two steps of 0.0081 below make it three in a row, which pauses the runtime.
  clock->steps = {0.009, 0.009, 0.005, 0.009};
  for (int i = 0; i < 4; ++i) runtime.tick({});
  EXPECT_EQ(runtime.slowTicks(), 1);
  EXPECT_TRUE(runtime.running());
  clock->steps = {0.0081, 0.0081};
  runtime.tick({});
  runtime.tick({});
  EXPECT_TRUE(runtime.performancePaused());
  EXPECT_FALSE(runtime.running());
  EXPECT_EQ(runtime.notice(), QString());
  runtime.reset(false);
  EXPECT_FALSE(runtime.performancePaused());
  EXPECT_EQ(runtime.slowTicks(), 0);
  EXPECT_EQ(runtime.tickCount(), 0);
}

TEST_F(RuntimeFixture, FrameBudget) {
  runtime.recordFrame(1.0);
  EXPECT_EQ(runtime.slowFrames(), 0) << "a slow frame while stopped clears the count";
  runtime.setRunning(true);
  runtime.recordFrame(0.02);
  runtime.recordFrame(0.016);
  EXPECT_EQ(runtime.slowFrames(), 0) << "exactly 0.016 s is fast";
  // One slow frame followed by a NaN ends at 0, so a length that is not a number clears the count
  // as a fast frame does. The loop then needs three slow frames in a row to pause.
  runtime.recordFrame(0.02);
  runtime.recordFrame(std::nan(""));
  EXPECT_EQ(runtime.slowFrames(), 0);
  for (int i = 0; i < 3; ++i) runtime.recordFrame(0.02);
  EXPECT_TRUE(runtime.performancePaused());
  EXPECT_FALSE(runtime.running());
}

TEST_F(RuntimeFixture, InputsEventsFaultsAndReset) {
  int changes = 0;
  runtime.onChange = [&] { ++changes; };
  runtime.setInput("hidden", 5);
  EXPECT_EQ(*runtime.machine().value("hidden"), 0) << "not an input";
  // The refused input still raises the revision and calls onChange once.
  EXPECT_EQ(revisions.count(), 1);
  EXPECT_EQ(changes, 1);
  runtime.setInput("price", 42);
  runtime.send("button:go");
  EXPECT_EQ(*runtime.machine().value("shown"), 100);
  EXPECT_EQ(revisions.count(), 3);

  runtime.setRunning(true);
  // A fault stops the runtime too, but leaves performancePaused false, so the two reasons for
  // stopping can be told apart.
  runtime.send("button:boom");
  EXPECT_FALSE(runtime.running());
  EXPECT_FALSE(runtime.performancePaused());
  EXPECT_TRUE(runtime.machine().fault);
  runtime.setNotice(QStringLiteral("Paused"));

  runtime.reset(true);
  EXPECT_FALSE(runtime.machine().fault);
  EXPECT_EQ(runtime.machine().values, (std::vector<double>{42, 0, 0})) << "the input kept, the rest initial";
  EXPECT_EQ(runtime.notice(), QString());
  EXPECT_EQ(changes, 4) << "reset does not call onChange";
  runtime.setInput("price", 7);
  runtime.reset(false);
  EXPECT_EQ(runtime.machine().values, (std::vector<double>{10, 0, 0}));
}
