/*
 * Exercises the boost session with fake fans, a fake recovery journal and a clock the tests
 * control. Begin, heartbeat, stop and tick go into the session; its status and the order of fan
 * and journal operations come out. Two clocks are in play: the uptime passed to the calls drives
 * the lease, while the date returned by the clock callback decides whether a chip reading is
 * fresh. The journal flag must be set before the fans are forced and cleared only after they are
 * restored, so that a later session can finish an interrupted restoration.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/FanBoostSession.h"

using namespace KestrelwoodCore;
using Error = FanBoostHardwareError;

namespace {

// Fans and journal share one log, so tests can see what happened in which order.
struct EventLog {
  // Holds attempts, not successes: the fakes log an operation before they decide whether it fails.
  std::vector<std::string> events;
  void clear() { events.clear(); }
};

class FakeFans final : public FanBoostControlling {
 public:
  explicit FakeFans(EventLog& log) : log_(log) {}

  std::vector<FanSpeed> fans{{0, 1800, 1200, 5000, 0, false}, {1, 1900, 1300, 5200, 0, false}};
  // While set, the matching operation fails with this error and leaves the fans unchanged;
  // resetting it lets the next call succeed.
  std::optional<Error> readError, maximumError, restoreError;
  ChipTemperatureReading chips;

  std::expected<std::vector<FanSpeed>, Error> readFans() override {
    if (readError) return std::unexpected(*readError);
    return fans;
  }
  ChipTemperatureReading readChips() override { return chips; }
  FanBoostResult setMaximum() override {
    log_.events.push_back("setMaximum");
    if (maximumError) return std::unexpected(*maximumError);
    // The comma joins both assignments into one loop body. The target must equal the maximum, or
    // the session's later check of the forced fans would fail.
    for (auto& fan : fans) fan.manual = true, fan.targetRPM = fan.maximumRPM;
    return {};
  }
  FanBoostResult restoreAutomatic() override {
    log_.events.push_back("restoreAutomatic");
    if (restoreError) return std::unexpected(*restoreError);
    // Only the mode is reset and the target stays, just as the hardware layer leaves it.
    for (auto& fan : fans) fan.manual = false;
    return {};
  }

 private:
  EventLog& log_;
};

class FakeJournal final : public FanBoostRecoveryJournal {
 public:
  explicit FakeJournal(EventLog& log, bool needsRestoration = false) : log_(log), flag_(needsRestoration) {}

  bool failWrites = false;

  bool needsRestoration() const override { return flag_; }
  FanBoostResult setNeedsRestoration(bool value) override {
    log_.events.push_back(value ? "journal=1" : "journal=0");
    // A failed write is logged but keeps the old flag.
    if (failWrites) return std::unexpected(Error::unavailable);
    flag_ = value;
    return {};
  }

 private:
  EventLog& log_;
  bool flag_;
};

const Date kSessionNow = dateFromUnixSeconds(1741529100);
const FanBoostConfiguration kBoostAt80{80, 80};

struct StatusForm {
  bool enabled, boosting, restorationPending;
  std::size_t fanCount;
  // Compared as text and may be empty, which means the status must carry no error at all.
  std::optional<std::string_view> error;
};

void expectStatus(const FanBoostStatus& status, StatusForm form) {
  EXPECT_EQ(status.enabled, form.enabled);
  EXPECT_EQ(status.boosting, form.boosting);
  EXPECT_EQ(status.restorationPending, form.restorationPending);
  EXPECT_EQ(status.fans.size(), form.fanCount);
  // The view is turned into an owned string so that both sides of the comparison have the same
  // type; an absent message stays absent.
  EXPECT_EQ(status.error, form.error ? std::optional<std::string>(std::string(*form.error)) : std::nullopt);
}

const StatusForm kIdle{false, false, false, 0, std::nullopt};
const StatusForm kHeldAutomatic{true, false, false, 2, std::nullopt};
const StatusForm kHeldForced{true, true, false, 2, std::nullopt};
// Boosting stays true although the boost is no longer enabled, because the fans may still be
// running at their forced speed.
const StatusForm kRetrying{false, true, true, 0, FanBoostMessage::restorationRetrying};

class FanBoostSessionTest : public testing::Test {
 protected:
  // Starts both chips well below the threshold, so a begin leaves the fans automatic unless the
  // test heats them first.
  FanBoostSessionTest() { setChips(50, 50); }

  FanBoostSession& makeSession() {
    // The callbacks read the fixture's members at each call, so a test can change the clock or the
    // thermal state after the session exists.
    session.emplace(fans, journal, [this] { return thermalState; }, [this] { return now; });
    return *session;
  }
  // Stamps the reading with the current clock. If a test moves the clock later without calling
  // this again, the reading grows old.
  void setChips(std::optional<double> cpu, std::optional<double> gpu) { fans.chips = {now, cpu, gpu}; }
  // A session whose boost has forced the fans at `uptime`.
  FanBoostSession& beginHotBoost(double uptime = 0) {
    // 85 is above the threshold of 80, which makes the begin itself force the fans.
    setChips(85, 50);
    auto& s = makeSession();
    expectStatus(s.begin(kBoostAt80, owner, uptime), kHeldForced);
    return s;
  }
  // A session whose boost holds the fans automatic since uptime 0.
  FanBoostSession& beginCoolBoost() {
    auto& s = makeSession();
    expectStatus(s.begin(kBoostAt80, owner, 0), kHeldAutomatic);
    return s;
  }

  // Must come before fans and journal, which keep references to it. The session comes last so that
  // it is destroyed before everything it refers to.
  EventLog log;
  FakeFans fans{log};
  FakeJournal journal{log};
  SystemThermalState thermalState = SystemThermalState::nominal;
  Date now = kSessionNow;
  UUID owner = UUID::random();
  std::optional<FanBoostSession> session;
};

}  // namespace

TEST_F(FanBoostSessionTest, CoolBeginHoldsTheBoostUnderAutomaticControl) {
  auto& s = makeSession();
  expectStatus(s.status(), kIdle);
  EXPECT_FALSE(s.needsTick());
  const auto status = s.begin(kBoostAt80, owner, 0);
  expectStatus(status, kHeldAutomatic);
  EXPECT_EQ(status.fans, fans.fans);
  EXPECT_TRUE(s.needsTick());
  // While the fans stay automatic there is nothing to restore, so neither the journal nor the fans
  // are written.
  EXPECT_TRUE(log.events.empty());
}

TEST_F(FanBoostSessionTest, HotBeginWritesTheJournalBeforeForcingTheFans) {
  beginHotBoost();
  // If the process ended between the two steps, the flag would already tell the next session to
  // restore the fans. The reverse order could leave forced fans with no record.
  EXPECT_EQ(log.events, (std::vector<std::string>{"journal=1", "setMaximum"}));
  EXPECT_TRUE(journal.needsRestoration());
}

TEST_F(FanBoostSessionTest, ForcedFansAreOnlyVerifiedUntilBothChipsAreBelowTheRelease) {
  auto& s = beginHotBoost();
  log.clear();
  // Below the threshold of 80 but not below the release of 72, so the boost holds.
  setChips(75, 75);
  s.tick(2);
  expectStatus(s.status(), kHeldForced);
  EXPECT_TRUE(log.events.empty()) << "a held maximum is not written again";
  setChips(71, 71);
  s.tick(4);
  expectStatus(s.status(), kHeldAutomatic);
  // The flag is cleared last; a failed restoration must leave it set. The boost itself stays
  // enabled and can force the fans again.
  EXPECT_EQ(log.events, (std::vector<std::string>{"restoreAutomatic", "journal=0"}));
  EXPECT_FALSE(journal.needsRestoration());
}

TEST_F(FanBoostSessionTest, LeaseRunsFifteenSecondsFromTheLastHeartbeat) {
  auto& s = beginCoolBoost();
  // The heartbeat at 14 extends the lease to 29, and the one at 28 extends it to 43. It is still
  // held at 42.9 and over at exactly 43.0. The wall clock does not move, so the readings stay
  // fresh and only the lease can end the boost.
  for (double uptime : {14.0, 28.0}) expectStatus(s.heartbeat(owner, uptime), kHeldAutomatic);
  s.tick(42.9);
  expectStatus(s.status(), kHeldAutomatic);
  s.tick(43.0);
  expectStatus(s.status(), {false, false, false, 0, FanBoostMessage::leaseExpired});
  EXPECT_FALSE(s.needsTick());
}

TEST_F(FanBoostSessionTest, LateHeartbeatEndsTheBoostLikeAStop) {
  auto& s = beginHotBoost(10);
  // The lease from 10 ends at 25, so a heartbeat at exactly 25.0 is too late. It restores the fans
  // and leaves no message, whereas expiry noticed by a tick reports one.
  expectStatus(s.heartbeat(owner, 25.0), kIdle);
  EXPECT_FALSE(journal.needsRestoration());
  EXPECT_FALSE(fans.fans[0].manual);
}

TEST_F(FanBoostSessionTest, OnlyTheOwnerRenewsOrStops) {
  auto& s = beginCoolBoost();
  const auto stranger = UUID::random();
  s.heartbeat(stranger, 10);
  s.stop(stranger);
  // The lease from 0 is still running at 14.9, so a boost that had ended by now would have been
  // ended by the stranger's stop.
  s.tick(14.9);
  expectStatus(s.status(), kHeldAutomatic);
  s.stop(owner);
  expectStatus(s.status(), kIdle);
  EXPECT_FALSE(s.needsTick());
}

TEST_F(FanBoostSessionTest, RefusedBeginsLeaveTheHeldBoostAlone) {
  auto& s = beginHotBoost();
  log.clear();
  // Busy: another owner, or the owner itself again; the fans being forced,
  // the journal says a restoration would be pending.
  for (const auto& who : {owner, UUID::random()}) {
    expectStatus(s.begin(kBoostAt80, who, 1), {false, false, true, 0, FanBoostMessage::busy});
  }
  // Thresholds out of range, or an unusable clock.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Validity is checked before ownership: a boost is held here as well, yet the answer is not
  // busy.
  expectStatus(s.begin({64.9, 80}, owner, 1), {false, false, false, 0, FanBoostMessage::invalidThresholds});
  expectStatus(s.begin(kBoostAt80, owner, nan), {false, false, false, 0, FanBoostMessage::invalidThresholds});
  // A refusal is only returned to its caller; the status of the running boost is not overwritten.
  expectStatus(s.status(), kHeldForced);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(FanBoostSessionTest, UnusableFansRefuseTheBeginWithoutWriting) {
  auto& s = makeSession();
  const StatusForm unavailable{false, false, false, 0, FanBoostMessage::unavailable};

  // The speed of 3000 lies within this fan's range, so the reading is plausible. The begin is
  // refused because something else already has manual control of the fan.
  fans.fans[1].manual = true;
  fans.fans[1].targetRPM = 3000;
  expectStatus(s.begin(kBoostAt80, owner, 0), unavailable);
  fans.fans[1].manual = false;

  fans.readError = Error::unsupported;
  expectStatus(s.begin(kBoostAt80, owner, 0), unavailable);
  fans.readError.reset();

  // A single remaining fan is refused as well; the session needs both.
  fans.fans.pop_back();
  expectStatus(s.begin(kBoostAt80, owner, 0), unavailable);

  // With no boost to protect, the refusal becomes the session's own status, unlike the case where
  // one is held.
  expectStatus(s.status(), unavailable);
  EXPECT_FALSE(s.needsTick());
  EXPECT_TRUE(log.events.empty());
}

TEST_F(FanBoostSessionTest, MissingGPUReadingStopsTheBoost) {
  auto& s = beginHotBoost();
  // The CPU alone would justify the maximum, but both readings are needed. The fans go back to
  // automatic control instead of staying forced without supervision.
  setChips(85, std::nullopt);
  s.tick(2);
  expectStatus(s.status(), {false, false, false, 0, FanBoostMessage::readingsUnavailable});
  EXPECT_FALSE(journal.needsRestoration());
  EXPECT_FALSE(fans.fans[0].manual);
}

TEST_F(FanBoostSessionTest, StaleReadingStopsTheBoost) {
  auto& s = beginCoolBoost();
  // Moves only the clock, so the reading taken at the start is now just over the ten-second limit.
  now += TimeInterval(10.001);
  s.tick(2);
  expectStatus(s.status(), {false, false, false, 0, FanBoostMessage::readingsUnavailable});
}

TEST_F(FanBoostSessionTest, FailedJournalWriteLeavesTheFansUntouched) {
  setChips(85, 50);
  journal.failWrites = true;
  auto& s = makeSession();
  expectStatus(s.begin(kBoostAt80, owner, 0), {false, false, false, 0, FanBoostMessage::controlRejected});
  // The failed journal write ends the attempt: the fans are not forced, so there is nothing to
  // restore and nothing to retry.
  EXPECT_EQ(log.events, (std::vector<std::string>{"journal=1"}));
  EXPECT_FALSE(s.needsTick());
}

TEST_F(FanBoostSessionTest, FanControlFailuresHandTheFansBack) {
  const struct {
    const char* what;
    // Chooses whether the fault is there from the start or appears once the fans are forced and a
    // tick checks them.
    bool beforeBegin;
    std::function<void(FakeFans&)> breakIt;
  } cases[] = {
      {"setMaximum fails", true, [](FakeFans& f) { f.maximumError = Error::rejected; }},
      {"a fan went back to automatic", false, [](FakeFans& f) { f.fans[1].manual = false; }},
      {"the fans cannot be read", false, [](FakeFans& f) { f.readError = Error::rejected; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own log, fans and journal, so a fault set in one cannot leak into the
    // next.
    EventLog caseLog;
    FakeFans caseFans(caseLog);
    FakeJournal caseJournal(caseLog);
    caseFans.chips = {now, 85.0, 50.0};
    FanBoostSession s(caseFans, caseJournal, [] { return SystemThermalState::nominal; }, [this] { return now; });
    if (c.beforeBegin) c.breakIt(caseFans);
    s.begin(kBoostAt80, owner, 0);
    if (!c.beforeBegin) {
      expectStatus(s.status(), kHeldForced);
      c.breakIt(caseFans);
      s.tick(2);
    }
    expectStatus(s.status(), {false, false, false, 0, FanBoostMessage::controlRejected});
    // Must stop the test when too few events exist, because size() - 2 would wrap round and index
    // far out of range. Only the last two events are compared, since what comes before them
    // depends on the case.
    ASSERT_GE(caseLog.events.size(), 2u);
    EXPECT_EQ(caseLog.events[caseLog.events.size() - 2], "restoreAutomatic");
    EXPECT_EQ(caseLog.events.back(), "journal=0");
    EXPECT_FALSE(s.needsTick());
  }
}

TEST_F(FanBoostSessionTest, FailedRestorationIsRetriedEveryTick) {
  auto& s = beginHotBoost();
  fans.restoreError = Error::rejected;
  s.stop(owner);
  expectStatus(s.status(), kRetrying);
  EXPECT_TRUE(s.needsTick());
  // The flag survives the failed restoration, so a new session could still finish the job.
  EXPECT_TRUE(journal.needsRestoration());
  // Busy while the fans may still be forced.
  expectStatus(s.begin(kBoostAt80, UUID::random(), 3), {false, false, true, 0, FanBoostMessage::busy});

  s.tick(4);
  expectStatus(s.status(), kRetrying);
  fans.restoreError.reset();
  // The tick alone retries the restoration; no owner has to call again.
  s.tick(6);
  // The status keeps the message it carried when the retry succeeded.
  expectStatus(s.status(), {false, false, false, 0, FanBoostMessage::restorationRetrying});
  EXPECT_FALSE(s.needsTick());
  EXPECT_FALSE(fans.fans[0].manual);
}

TEST_F(FanBoostSessionTest, CreationRestoresWhatTheJournalRecorded) {
  // Uses its own journal with the flag already set, as if an earlier session had ended while the
  // fans were forced.
  FakeJournal setJournal(log, true);
  for (auto& fan : fans.fans) fan.manual = true, fan.targetRPM = fan.maximumRPM;
  FanBoostSession recovered(fans, setJournal, [] { return SystemThermalState::nominal; }, [this] { return now; });
  expectStatus(recovered.status(), {false, false, false, 0, FanBoostMessage::recovering});
  // Restoring happens inside the constructor, before any begin or tick, and the flag is cleared
  // once it has succeeded.
  EXPECT_EQ(log.events, (std::vector<std::string>{"restoreAutomatic", "journal=0"}));
  EXPECT_FALSE(fans.fans[0].manual);
  EXPECT_FALSE(recovered.needsTick());
}

TEST_F(FanBoostSessionTest, CreationWhoseRestorationFailsStaysPending) {
  FakeJournal setJournal(log, true);
  fans.restoreError = Error::unavailable;
  FanBoostSession pending(fans, setJournal, [] { return SystemThermalState::nominal; }, [this] { return now; });
  // The failure turns the recovery into an ordinary pending restoration, so ticks must go on until
  // one succeeds.
  expectStatus(pending.status(), kRetrying);
  EXPECT_TRUE(pending.needsTick());
}
