// The keyed refresh loop on a hand-driven clock: a key change mid-refresh
// drops the old result and refreshes the new key next, typing refreshes once
// after the debounce, a key that comes back still gets a fresh result, the
// interval counts through a suspend, and a stopped or destroyed loop applies
// nothing.
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/platform/clocks/KeyedRefreshLoop.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"

namespace {

using Orvanta::KeyedRefreshLoop;
using Orvanta::KeyedRefreshTiming;
using OrvantaTest::Gate;
using OrvantaTest::ManualClock;

constexpr double debounceSeconds = 0.5;
constexpr double intervalSeconds = 300;

// Every refresh waits at its own gate until the test lets it finish.
class KeyedRefreshLoopTest : public ::testing::Test {
 protected:
  // What the loop handed to one refresh, plus the gate that holds it. The entry's index in
  // `started` is the number finish() takes.
  struct Started {
    QString key;
    double uptime;
    std::stop_token cancellation;
    Gate gate;
  };

  void SetUp() override { makeLoop({debounceSeconds, intervalSeconds}); }

  void makeLoop(KeyedRefreshTiming timing) {
    loop = std::make_unique<KeyedRefreshLoop<QString>>(
        clock, timing,
        [this](QString key, std::stop_token cancellation) -> QCoro::Task<QString> {
          started.push_back({key, clock->up, cancellation, {}});
          // Copied out of the vector because a later push_back may move the entries while this
          // coroutine is suspended. The copy still answers to the stored gate that finish() opens.
          // Past the wait the coroutine touches just its own key and gate, so it can end after the
          // loop is gone.
          Gate gate = started.back().gate;
          co_await gate;
          co_return QStringLiteral("result for ") + key;
        },
        [this](const QString&, QString result) { applied.push_back(std::move(result)); });
  }

  void finish(std::size_t index) { started.at(index).gate.open(); }
  std::vector<QString> startedKeys() const {
    std::vector<QString> keys;
    for (const auto& refresh : started) keys.push_back(refresh.key);
    return keys;
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::vector<Started> started;
  std::vector<QString> applied;
  // Declared last and so destroyed first, while the clock and the vectors its callbacks write to
  // still exist.
  std::unique_ptr<KeyedRefreshLoop<QString>> loop;
};

TEST_F(KeyedRefreshLoopTest, AKeyChangeMidRefreshDropsTheOldResultAndRefreshesTheNewKeyNext) {
  loop->setKey("Oslo");
  ASSERT_EQ(started.size(), 1u) << "the first key refreshes at once";
  loop->setKey("Kyoto");
  // The refresh is told to stop but does not look at its token, so it still delivers a result,
  // which the loop has to drop.
  EXPECT_TRUE(started[0].cancellation.stop_requested());
  clock->advance(debounceSeconds);
  EXPECT_EQ(started.size(), 1u) << "two refreshes ran at once";

  finish(0);
  EXPECT_TRUE(applied.empty()) << "the result for the old key was applied";
  ASSERT_EQ(startedKeys(), (std::vector<QString>{"Oslo", "Kyoto"})) << "the asked-for refresh was dropped";
  EXPECT_TRUE(loop->isRefreshing());
  finish(1);
  EXPECT_EQ(applied, (std::vector<QString>{"result for Kyoto"}));
}

TEST_F(KeyedRefreshLoopTest, TypingRefreshesOnceTheKeyRestsForTheDebounce) {
  loop->setKey("O");
  finish(0);
  for (const char* typed : {"Os", "Osl", "Oslo"}) {
    loop->setKey(typed);
    // Each key rests 0.4 s of the 0.5 s debounce before the next replaces it. After "Oslo" the 0.1
    // s below completes the wait; had the keys not restarted it, a refresh would have begun during
    // the 1.2 s of typing.
    clock->advance(debounceSeconds * 0.8);
  }
  EXPECT_EQ(started.size(), 1u) << "a key refreshed before it rested";
  clock->advance(debounceSeconds * 0.2);
  ASSERT_EQ(startedKeys(), (std::vector<QString>{"O", "Oslo"}));
  loop->setKey("Oslo");
  clock->advance(debounceSeconds * 2);
  EXPECT_EQ(started.size(), 2u) << "an equal key restarted the refresh";
  finish(1);
  EXPECT_EQ(applied, (std::vector<QString>{"result for O", "result for Oslo"}));
}

TEST_F(KeyedRefreshLoopTest, AKeyThatComesBackMidRefreshStillGetsAFreshResult) {
  loop->setKey("Oslo");
  loop->setKey("Kyoto");
  // The key is back to the one being refreshed, but that refresh was already told to stop at
  // "Kyoto", so a second one has to run.
  loop->setKey("Oslo");
  clock->advance(debounceSeconds);
  finish(0);
  EXPECT_TRUE(applied.empty()) << "a refresh told to stop was applied";
  ASSERT_EQ(startedKeys(), (std::vector<QString>{"Oslo", "Oslo"}));
  finish(1);
  EXPECT_EQ(applied, (std::vector<QString>{"result for Oslo"}));

  // Asked again for the key that is running, the running refresh answers.
  clock->advance(intervalSeconds);
  ASSERT_EQ(started.size(), 3u);
  loop->refreshNow();
  finish(2);
  EXPECT_EQ(started.size(), 3u);
}

TEST_F(KeyedRefreshLoopTest, TheIntervalCountsThroughASuspendAndFiresOnceAtTheWake) {
  loop->setKey("Oslo");
  finish(0);
  clock->advance(intervalSeconds - 60);
  // 240 s of the interval have passed and 60 remain. The three-hour sleep covers many intervals
  // yet yields one refresh, at 5000 + 240 + 10800 = 16040 on the clock.
  clock->suspend(3 * 3600);
  ASSERT_EQ(started.size(), 2u) << "the wait did not count the sleep, or fired once per missed interval";
  EXPECT_DOUBLE_EQ(started[1].uptime, 5000 + intervalSeconds - 60 + 3 * 3600);
  finish(1);
  // The next wait starts at the end of that refresh.
  clock->advance(intervalSeconds - 1);
  EXPECT_EQ(started.size(), 2u);
  clock->advance(1);
  ASSERT_EQ(started.size(), 3u);
  finish(2);
}

TEST_F(KeyedRefreshLoopTest, AStoppedOrDestroyedLoopAppliesNothing) {
  loop->setKey("Oslo");
  loop->stop();
  finish(0);
  clock->advance(intervalSeconds * 2);
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(started.size(), 1u);
  // The same key as before the stop. A running loop ignores an equal key, so this start shows that
  // stopping forgets it.
  loop->setKey("Oslo");
  ASSERT_EQ(started.size(), 2u) << "the key after a stop did not refresh at once";

  // Refresh 1 is still waiting at its gate here, so its result arrives after the loop is
  // destroyed.
  loop.reset();
  finish(1);
  clock->advance(intervalSeconds * 2);
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(started.size(), 2u);
}

TEST(KeyedRefreshLoopWithoutInterval, RefreshesOnlyWhenTheKeyChangesOrIsAsked) {
  auto clock = std::make_shared<ManualClock>();
  int refreshes = 0;
  // A zero debounce and no interval. The refresh has nothing to wait for and is finished by the
  // time setKey returns.
  KeyedRefreshLoop<int> loop(
      clock, {0, std::nullopt},
      [&](QString, std::stop_token) -> QCoro::Task<int> { co_return ++refreshes; }, [](const QString&, int) {});
  loop.setKey("a");
  clock->advance(24 * 3600);
  EXPECT_EQ(refreshes, 1);
  loop.refreshNow();
  EXPECT_EQ(refreshes, 2);
  loop.setKey("b");
  // A key that follows another goes through the debounce even when it is zero, and advancing by
  // nothing gives that wait its chance to fire.
  clock->advance(0);
  EXPECT_EQ(refreshes, 3);
}

}  // namespace
