/*
 * Checks a power controller against a scripted platform: which platform calls an operation makes,
 * in what order, and what it keeps after a failure. A test queues failures in the fake, runs an
 * operation, then compares the recorded calls, the ids still held and the lid flag. takeCalls
 * empties the record, so the next comparison covers only what happened since. Ids count up from
 * 100 in a fresh fake, which is why expected texts such as "release 101" can be written out in
 * advance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/PowerController.h"

using namespace KestrelwoodCore;

namespace {

// The platform behind the controller: records every call in order and
// answers as scripted. Must outlive the controller that uses it.
struct FakePlatform {
  std::vector<std::string> calls;
  std::set<std::uint32_t> held;
  // Advances only when a creation succeeds: a refused display assertion after system id 100 leaves
  // 101 unused.
  std::uint32_t nextID = 100;
  std::map<PowerAssertionType, std::int32_t> creationFailure;
  std::map<std::uint32_t, std::int32_t> releaseStatus;  // sticky; 0 when absent
  std::deque<std::expected<void, PowerControlError>> setterResults;  // success once empty
  bool lidOverride = false;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};

  PowerControllerBackend backend() {
    return {
        .clamshellSetter =
            [this](bool disabled) {
              Entered entered(*this);
              calls.push_back(disabled ? "disable lid sleep" : "restore lid sleep");
              std::expected<void, PowerControlError> result;
              if (!setterResults.empty()) {
                // Each scripted result answers one call and is then gone. With one refusal queued,
                // the first setter call fails and a retry succeeds, which the retry tests depend
                // on.
                result = setterResults.front();
                setterResults.pop_front();
              }
              // A refused call leaves the earlier setting in force, so a failed restore keeps
              // lidOverride true.
              if (result) lidOverride = disabled;
              return result;
            },
        .assertionCreator =
            [this](PowerAssertionType type, std::string_view name) -> std::expected<std::uint32_t, std::int32_t> {
              Entered entered(*this);
              calls.push_back("create " + std::string(name));
              if (creationFailure.contains(type)) return std::unexpected(creationFailure[type]);
              held.insert(nextID);
              return nextID++;
            },
        .assertionReleaser =
            [this](std::uint32_t id) {
              Entered entered(*this);
              calls.push_back("release " + std::to_string(id));
              const std::int32_t status = releaseStatus.contains(id) ? releaseStatus[id] : 0;
              // A release answered with assertionNotFoundStatus also removes the id: the platform
              // no longer knows the assertion, so nothing is held. Any other non-zero status keeps
              // it.
              if (status == 0 || status == assertionNotFoundStatus) held.erase(id);
              return status;
            },
    };
  }

  std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

  // Notes two platform calls running at once: the controller's lock must prevent it.
  struct Entered {
    explicit Entered(FakePlatform& platform) : platform(platform) {
      // fetch_add returns the count before this call, so a non-zero value means another callback
      // has not left yet. The flag is only ever set, so one overlap anywhere in a run stays
      // visible at the end.
      if (platform.inside.fetch_add(1) != 0) platform.overlapped = true;
    }
    ~Entered() { platform.inside.fetch_sub(1); }
    FakePlatform& platform;
  };
};

using Calls = std::vector<std::string>;
const std::string createSystem = "create Orvanta active session";
const std::string createDisplay = "create Orvanta active session display";
const auto rootDomainUnavailable = PowerControlError::rootDomainUnavailable();
const auto clamshellRefused = PowerControlError::clamshellUpdateFailed(-13);

class PowerControllerTest : public ::testing::Test {
 protected:
  // Declared before the controller because members are destroyed in reverse order: the
  // controller's destructor may still call into the fake, through lambdas that hold its address.
  FakePlatform platform;
  PowerController controller{platform.backend()};
};

}  // namespace

TEST(PowerControlError, FixedTextsWithTheStatusInDecimal) {
  EXPECT_EQ(message(PowerControlError::assertionFailed(-13)), "Linux rejected the keep-awake assertion (-13).");
  EXPECT_EQ(message(PowerControlError::assertionReleaseFailed(-5)),
            "Linux could not release the keep-awake assertion (-5).");
  EXPECT_EQ(message(PowerControlError::rootDomainOpenFailed(2)), "Orvanta could not open the power root domain (2).");
  // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the smallest
  // value cannot be a single negated literal of that type.
  EXPECT_EQ(message(PowerControlError::clamshellUpdateFailed(-2147483647 - 1)),
            "Linux rejected the closed-lid setting (-2147483648).");
  EXPECT_EQ(message(rootDomainUnavailable), "The Linux power root domain is unavailable.");
  // A service that gives no answer, or cannot be reached, is not said to refuse.
  EXPECT_EQ(message(PowerControlError::assertionFailed(-ETIMEDOUT)),
            "The system's power service (logind) did not answer in time (-110).");
  EXPECT_EQ(message(PowerControlError::assertionFailed(-EINTR)),
            "The system's power service (logind) did not answer in time (-4).");
  // The timeout wording goes by the status, not the kind: a lid update that timed out reads the
  // same as an assertion that did.
  EXPECT_EQ(message(PowerControlError::clamshellUpdateFailed(-ETIMEDOUT)),
            "The system's power service (logind) did not answer in time (-110).");
  EXPECT_EQ(message(PowerControlError::assertionFailed(-ENOENT)),
            "The system's power service (logind) could not be reached (-2).");
  EXPECT_EQ(PowerControlError::assertionFailed(-1), PowerControlError::assertionFailed(-1));
  EXPECT_NE(PowerControlError::assertionFailed(-1), PowerControlError::assertionFailed(-2));
  EXPECT_NE(PowerControlError::assertionFailed(-1), PowerControlError::assertionReleaseFailed(-1));
}

TEST_F(PowerControllerTest, StartTakesWhatTheSessionAsksFor) {
  ASSERT_TRUE(controller.start(/*allowsDisplaySleep=*/true, /*closedLidEnabled=*/false));
  EXPECT_EQ(platform.takeCalls(), (Calls{createSystem}));
  ASSERT_TRUE(controller.stop());
  EXPECT_EQ(platform.takeCalls(), (Calls{"release 100"}));

  ASSERT_TRUE(controller.start(false, true));
  EXPECT_EQ(platform.takeCalls(), (Calls{createSystem, createDisplay, "disable lid sleep"}));
  EXPECT_TRUE(platform.lidOverride);
  ASSERT_TRUE(controller.stop());
  // Undoing starts with the lid and then releases the system assertion before the display one. The
  // ids are 101 and 102 because the first session used up 100.
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep", "release 101", "release 102"}));
  EXPECT_TRUE(platform.held.empty());
  EXPECT_FALSE(platform.lidOverride);
}

TEST_F(PowerControllerTest, ASecondStartUndoesTheFirstBeforeTakingFreshAssertions) {
  ASSERT_TRUE(controller.start(false, true));
  platform.takeCalls();
  ASSERT_TRUE(controller.start(false, true));
  // Even with identical arguments nothing is carried over: 100 and 101 go back first, and the new
  // session holds 102 and 103.
  EXPECT_EQ(platform.takeCalls(),
            (Calls{"restore lid sleep", "release 100", "release 101", createSystem, createDisplay, "disable lid sleep"}));
  EXPECT_EQ(platform.held, (std::set<std::uint32_t>{102, 103}));
}

TEST_F(PowerControllerTest, StopOnAnIdleControllerDoesNothing) {
  EXPECT_TRUE(controller.stop());
  EXPECT_TRUE(controller.reassertClosedLidSession());
  EXPECT_TRUE(platform.calls.empty());
}

TEST(PowerController, ReleaseFailuresKeepTheirIdsAndTheSystemStatusComesFirst) {
  struct Case {
    std::int32_t systemStatus;
    std::int32_t displayStatus;
    std::optional<std::int32_t> reported;
    // Offsets from the first id: 0 is the system assertion (100), 1 the display assertion (101).
    std::set<std::uint32_t> stillHeld;
  };
  // A status of not found counts as released. When both releases truly fail, as with -5 and -7,
  // the caller gets the system's -5 and both ids stay recorded.
  const Case cases[] = {
      {0, 0, std::nullopt, {}},
      {assertionNotFoundStatus, assertionNotFoundStatus, std::nullopt, {}},
      {-5, -7, -5, {0, 1}},
      {0, -7, -7, {1}},
      {-5, assertionNotFoundStatus, -5, {0}},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    PowerController controller(platform.backend());
    ASSERT_TRUE(controller.start(false, false));
    platform.releaseStatus = {{100, c.systemStatus}, {101, c.displayStatus}};
    auto stopped = controller.stop();
    EXPECT_EQ(platform.calls.back(), "release 101") << "both releases are always attempted";
    if (c.reported) {
      EXPECT_EQ(stopped, std::unexpected(PowerControlError::assertionReleaseFailed(*c.reported)));
    } else {
      EXPECT_TRUE(stopped);
    }
    std::set<std::uint32_t> expectedHeld;
    for (auto offset : c.stillHeld) expectedHeld.insert(100 + offset);
    EXPECT_EQ(platform.held, expectedHeld);

    // What stayed recorded is released again by the next stop, and only that.
    platform.releaseStatus.clear();
    platform.takeCalls();
    EXPECT_TRUE(controller.stop());
    EXPECT_EQ(platform.calls.size(), c.stillHeld.size());
    EXPECT_TRUE(platform.held.empty());
  }
}

TEST_F(PowerControllerTest, StopReportsTheClosedLidFailureFirstAndTriesAgainLater) {
  ASSERT_TRUE(controller.start(false, true));
  platform.takeCalls();
  platform.setterResults = {std::unexpected(clamshellRefused)};
  platform.releaseStatus[100] = -5;
  // The release of 100 fails with -5 as well, but the lid error is the one returned. A lid failure
  // does not cut the stop short: both assertions are still tried.
  EXPECT_EQ(controller.stop(), std::unexpected(clamshellRefused));
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep", "release 100", "release 101"}));

  // Restore pending and one assertion still held: the next stop does both again.
  platform.releaseStatus.clear();
  EXPECT_TRUE(controller.stop());
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep", "release 100"}));
  EXPECT_TRUE(controller.stop());
  EXPECT_TRUE(platform.calls.empty());
}

TEST(PowerController, AFailedStartLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::map<PowerAssertionType, std::int32_t> creationFailure;
    std::optional<PowerControlError> setterFailure;
    PowerControlError expected;
    Calls calls;
  };
  // Each row fails one step later than the row before, and the calls show the rollback. Only
  // assertions already created are released, and a refused override is not followed by a restore,
  // since it never took effect.
  const Case cases[] = {
      {"system assertion refused",
       {{PowerAssertionType::preventUserIdleSystemSleep, -13}},
       std::nullopt,
       PowerControlError::assertionFailed(-13),
       {createSystem}},
      {"display assertion refused",
       {{PowerAssertionType::preventUserIdleDisplaySleep, -22}},
       std::nullopt,
       PowerControlError::assertionFailed(-22),
       {createSystem, createDisplay, "release 100"}},
      {"closed-lid override refused", {}, rootDomainUnavailable, rootDomainUnavailable,
       {createSystem, createDisplay, "disable lid sleep", "release 100", "release 101"}},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    PowerController controller(platform.backend());
    platform.creationFailure = c.creationFailure;
    if (c.setterFailure) platform.setterResults = {std::unexpected(*c.setterFailure)};
    EXPECT_EQ(controller.start(false, true), std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(platform.takeCalls(), c.calls) << c.name;
    EXPECT_TRUE(platform.held.empty()) << c.name;
    // Idle again: the closed-lid flag stayed clear and no id is recorded.
    EXPECT_TRUE(controller.stop()) << c.name;
    EXPECT_TRUE(controller.reassertClosedLidSession()) << c.name;
    EXPECT_TRUE(platform.calls.empty()) << c.name;
  }
}

TEST_F(PowerControllerTest, StartStopsAtAFailedUndoOfThePreviousSession) {
  ASSERT_TRUE(controller.start(true, true));
  platform.takeCalls();
  platform.setterResults = {std::unexpected(clamshellRefused)};
  // Unlike stop, a start gives up at the first failed undo: 100 is not released and nothing new is
  // created, so the old assertion is not joined by a second.
  EXPECT_EQ(controller.start(true, true), std::unexpected(clamshellRefused));
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep"}));

  platform.releaseStatus[100] = -5;
  EXPECT_EQ(controller.start(true, false), std::unexpected(PowerControlError::assertionReleaseFailed(-5)));
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep", "release 100"}));

  platform.releaseStatus.clear();
  ASSERT_TRUE(controller.start(true, false));
  // Only the part still outstanding is repeated: the lid was already restored, so just 100 is
  // released before 101 is taken.
  EXPECT_EQ(platform.takeCalls(), (Calls{"release 100", createSystem}));
  EXPECT_EQ(platform.held, (std::set<std::uint32_t>{101}));
}

TEST_F(PowerControllerTest, ReassertOnlyWhileAClosedLidSessionRuns) {
  ASSERT_TRUE(controller.start(true, false));
  platform.takeCalls();
  EXPECT_TRUE(controller.reassertClosedLidSession());
  EXPECT_TRUE(platform.takeCalls().empty());

  ASSERT_TRUE(controller.start(true, true));
  platform.takeCalls();
  platform.setterResults = {std::unexpected(clamshellRefused)};
  EXPECT_EQ(controller.reassertClosedLidSession(), std::unexpected(clamshellRefused));
  EXPECT_TRUE(controller.reassertClosedLidSession());
  EXPECT_EQ(platform.takeCalls(), (Calls{"disable lid sleep", "disable lid sleep"}));

  // A failed reassert leaves the override marked, so stop still undoes it.
  ASSERT_TRUE(controller.stop());
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep", "release 101"}));

  // Restore pending but no session: nothing to reassert.
  platform.setterResults = {std::unexpected(clamshellRefused)};
  // The session has ended, yet a failed restore marks the override as pending. That mark alone
  // must not let a reassert disable lid sleep again.
  EXPECT_FALSE(controller.restoreClosedLidSleep());
  platform.takeCalls();
  EXPECT_TRUE(controller.reassertClosedLidSession());
  EXPECT_TRUE(platform.calls.empty());
}

TEST_F(PowerControllerTest, RestoreRunsWhateverTheControllerBelievesAndStaysPendingOnFailure) {
  // A fresh controller has no override of its own recorded and still sends the restore; once that
  // succeeds, stop finds nothing pending.
  ASSERT_TRUE(controller.restoreClosedLidSleep());
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep"}));
  EXPECT_TRUE(controller.stop());
  EXPECT_TRUE(platform.takeCalls().empty());

  platform.setterResults = {std::unexpected(rootDomainUnavailable)};
  EXPECT_EQ(controller.restoreClosedLidSleep(), std::unexpected(rootDomainUnavailable));
  EXPECT_TRUE(controller.stop());  // the pending restore is retried, and now succeeds
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep", "restore lid sleep"}));
  EXPECT_TRUE(controller.stop());
  EXPECT_TRUE(platform.calls.empty());

  platform.setterResults = {std::unexpected(rootDomainUnavailable)};
  EXPECT_FALSE(controller.restoreClosedLidSleep());
  EXPECT_TRUE(controller.restoreClosedLidSleep());
  // The direct retry succeeded and cleared the pending mark, so this stop adds no third restore.
  EXPECT_TRUE(controller.stop());
  EXPECT_EQ(platform.takeCalls(), (Calls{"restore lid sleep", "restore lid sleep"}));
}

TEST(PowerController, DestructionStopsAndDropsTheError) {
  FakePlatform platform;
  {
    PowerController controller(platform.backend());
    ASSERT_TRUE(controller.start(false, true));
    platform.takeCalls();
    // Left queued for the destructor, which has no way to return the refusal; both assertions must
    // still be released.
    platform.setterResults = {std::unexpected(clamshellRefused)};
  }
  EXPECT_EQ(platform.calls, (Calls{"restore lid sleep", "release 100", "release 101"}));
  EXPECT_TRUE(platform.held.empty());
}

TEST(PowerController, OperationsFromManyThreadsAreSerialised) {
  FakePlatform platform;
  {
    PowerController controller(platform.backend());
    // Declared after the controller, so leaving the block joins every thread first and destroys
    // the controller, with its implied stop, afterwards.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&controller, t] {
        for (int i = 0; i < 200; ++i) {
          // The offset by t puts the four threads on different operations: at i = 0 they run
          // start, reassert, stop and restore. At i = 199 thread 1 ends on a start, (199 + 1) % 4
          // = 0, so the destructor's stop may have a session to undo.
          switch ((i + t) % 4) {
            case 0: (void)controller.start(false, true); break;
            case 1: (void)controller.reassertClosedLidSession(); break;
            case 2: (void)controller.stop(); break;
            case 3: (void)controller.restoreClosedLidSleep(); break;
          }
        }
      });
    }
  }
  EXPECT_FALSE(platform.overlapped);
  // Read only after the threads are joined and the controller is gone, so these plain fields need
  // no lock. With no failure scripted, the last stop must leave nothing.
  EXPECT_TRUE(platform.held.empty());
  EXPECT_FALSE(platform.lidOverride);
}
