// Keep-awake sessions through module control, over the model's own session
// commands with a hand-driven clock and a scripted power controller.
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "app/commands/control/AIModuleControl.h"
#include "tests/app/model/keepawake/KeepAwakeFixture.h"

namespace {

using namespace Orvanta;

// Each test sends a command through performModuleControl and compares the flattened answer text,
// then checks the model, the power double or the clock for the effect behind that text. Both sides
// matter, since an ok answer can describe a session that is still active.
class KeepAwakeControl : public OrvantaTest::KeepAwakeTest {
 protected:
  // Waits for the command's task to finish and folds its result into one string, prefixed "ok: "
  // or "error: ", so one comparison checks both the outcome and its wording.
  QString control(const char* command, const char* arguments = "{}", const char* module = "session") {
    auto task = performModuleControl(module, command, AIJSONValue::parse(arguments), model(), {});
    const auto reply = QCoro::waitFor(task);
    return reply ? "ok: " + *reply : "error: " + message(reply.error());
  }
};

TEST_F(KeepAwakeControl, StartExtendAndEnd) {
  const QString minutesText =
      "error: Invalid app action: minutes must be between 1 and 525600; omit it to start indefinitely";
  EXPECT_EQ(control("status", "{}", "temperature"), "ok: Keep-awake session is inactive.");
  // Both bounds are tried one step outside, 0 and 525601. The fraction 2.5 fails earlier, as a
  // non-integer, and so gets a different message.
  EXPECT_EQ(control("start", R"({"minutes":0})"), minutesText);
  EXPECT_EQ(control("start", R"({"minutes":525601})"), minutesText);
  EXPECT_EQ(control("start", R"({"minutes":2.5})"), "error: Invalid app action: 'minutes' must be an integer");
  // Extending without a session is answered with the status and starts nothing, which the count of
  // zero starts confirms.
  EXPECT_EQ(control("extend", R"({"minutes":30})"), "ok: Keep-awake session is inactive.");
  EXPECT_EQ(power().starts, 0);

  EXPECT_EQ(control("start"), "ok: Keep-awake session is active: Running indefinitely.");
  ASSERT_TRUE(model().session());
  EXPECT_FALSE(model().session()->endsAt);
  EXPECT_EQ(control("extend"), "error: The app action requires 'minutes'.");
  EXPECT_EQ(control("extend", R"({"minutes":30})"), "ok: Keep-awake session is active: 30m.");
  ASSERT_TRUE(model().session()->endsAt);
  // Extending an indefinite session gives it an end counted from now: 30 minutes are 1800 seconds.
  EXPECT_DOUBLE_EQ((*model().session()->endsAt - model().now()).count(), 1800.0);

  EXPECT_EQ(control("end"), "ok: Keep-awake session is inactive.");
  EXPECT_EQ(power().stops, 1);
  // The upper bound itself is accepted: 525600 minutes / 60 / 24 = 365 days.
  EXPECT_EQ(control("start", R"({"minutes":525600})"), "ok: Keep-awake session is active: 365d.");
  EXPECT_EQ(control("sleep"), "error: Invalid app action: unsupported session command 'sleep'");
}

TEST_F(KeepAwakeControl, AFailedReleaseIsRetriedAndTheCommandStillAnswers) {
  ASSERT_EQ(control("start"), "ok: Keep-awake session is active: Running indefinitely.");
  // Only one failure is queued, so the first release fails and the retry made while the clock
  // advances succeeds. Until then the session is still reported as active.
  power().stopFailures.push_back(OrvantaTest::releaseFailure);
  EXPECT_EQ(control("end"), "ok: Keep-awake session is active: Running indefinitely.");
  EXPECT_TRUE(model().powerRestorationIsPending());
  clock().advance(2.5);
  EXPECT_FALSE(model().session());
  EXPECT_EQ(control("status"), "ok: Keep-awake session is inactive.");
}

// A start that did not happen is refused with the model's own reason.
TEST_F(KeepAwakeControl, AStartRefusedForThermalSafetyLeavesTheSessionInactive) {
  // The reading must be in place before the start, because the refusal is decided while the
  // command runs.
  sensor().batteryCelsius = 47.0;
  const QString refused = control("start");
  ASSERT_TRUE(model().safetyMessage());
  EXPECT_EQ(refused, "error: " + *model().safetyMessage() + " Keep-awake session is inactive.");
  EXPECT_FALSE(model().session());
  EXPECT_EQ(control("status"), "ok: Keep-awake session is inactive.");
}

TEST_F(KeepAwakeControl, AStartThePowerControlRejectsSaysWhy) {
  // A rejected start is explained by errorMessage, whereas the thermal refusal uses safetyMessage.
  // In both cases the status sentence follows the reason.
  power().startFailures.push_back(KestrelwoodCore::PowerControlError::assertionFailed(-3));
  const QString refused = control("start");
  ASSERT_TRUE(model().errorMessage());
  EXPECT_EQ(refused, "error: " + *model().errorMessage() + " Keep-awake session is inactive.");
  EXPECT_FALSE(model().session());
}

TEST_F(KeepAwakeControl, ConfigureAppliesEachKeyInTurn) {
  // The cutoff of 51 lies one above the accepted range of 35 to 50; the later 40 lies inside it
  // and is stored with the two switches.
  EXPECT_EQ(control("configure", R"({"temperature_cutoff_celsius":51})"),
            "error: Invalid app action: temperature_cutoff_celsius must be between 35 and 50");
  EXPECT_EQ(control("configure", R"({"allow_display_sleep":true,"stop_at_high_temperature":false,)"
                                  R"("temperature_cutoff_celsius":40})"),
            "ok: Keep-awake session is inactive.");
  EXPECT_TRUE(model().allowsDisplaySleepByDefault());
  EXPECT_FALSE(model().stopAtHighTemperature());
  EXPECT_EQ(model().highTemperatureThreshold(), 40.0);
}

}  // namespace
