#include "app/media-editor/rendering/VideoEditorPlaybackSeek.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/support/Gate.h"
#include "tests/app/support/ManualClock.h"

namespace {

using Orvanta::MediaTime;
using Orvanta::VideoEditorPlaybackSeek;
using Orvanta::VideoEditorPlaybackSeeker;
using Request = VideoEditorPlaybackSeek::Request;

constexpr double seekInterval = 1.0 / 30.0;

TEST(VideoEditorPlaybackSeekTest, NextStepFollowsTheStateTable) {
  const double now = 100;
  struct Case {
    const char* name;
    VideoEditorPlaybackSeek state;
    std::optional<VideoEditorPlaybackSeek::Step> expected;
  };
  const auto none = std::nullopt;
  // active, latest, completed, lastStart
  const std::vector<Case> cases{
      {"nothing asked", {}, none},
      {"one in flight", {Request{1, 0}, Request{2, 0}, none, none}, none},
      {"already there", {none, Request{2, 0.1}, Request{2, 0.1}, 50}, none},
      {"same time, other tolerance", {none, Request{2, 0.1}, Request{2, 0}, 50},
       VideoEditorPlaybackSeek::Seek{{2, 0.1}}},
      {"tolerant, started 10 ms ago", {none, Request{2, 0.1}, none, now - 0.010},
       VideoEditorPlaybackSeek::Wait{seekInterval - 0.010}},
      {"exact, started 10 ms ago", {none, Request{2, 0}, none, now - 0.010}, VideoEditorPlaybackSeek::Seek{{2, 0}}},
      {"tolerant, started 40 ms ago", {none, Request{2, 0.1}, none, now - 0.040},
       VideoEditorPlaybackSeek::Seek{{2, 0.1}}},
      {"tolerant, first ever", {none, Request{2, 0.1}, none, none}, VideoEditorPlaybackSeek::Seek{{2, 0.1}}},
  };

  for (const auto& [name, state, expected] : cases) {
    SCOPED_TRACE(name);
    VideoEditorPlaybackSeek seek = state;
    const auto step = seek.next(now);
    ASSERT_EQ(step.has_value(), expected.has_value());
    if (!step) {
      EXPECT_EQ(seek, state) << "no step changes nothing";
      continue;
    }
    if (const auto* wait = std::get_if<VideoEditorPlaybackSeek::Wait>(&*step)) {
      ASSERT_TRUE(std::holds_alternative<VideoEditorPlaybackSeek::Wait>(*expected));
      EXPECT_NEAR(wait->seconds, std::get<VideoEditorPlaybackSeek::Wait>(*expected).seconds, 1e-9);
      EXPECT_EQ(seek, state) << "a wait changes nothing";
    } else {
      EXPECT_EQ(*step, *expected);
      EXPECT_EQ(seek.active, seek.latest);
      EXPECT_EQ(seek.lastStart, now);
    }
  }
}

// The player's side as the seeker sees it: seeks are recorded with their
// completions, which the test calls when the player would finish.
class VideoEditorPlaybackSeekerTest : public ::testing::Test {
 protected:
  struct PlayerSeek {
    Request request;
    std::function<void()> complete;
  };

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::uint64_t item = 1;
  std::vector<PlayerSeek> seeks;
  std::unique_ptr<VideoEditorPlaybackSeeker> seeker = std::make_unique<VideoEditorPlaybackSeeker>(
      VideoEditorPlaybackSeeker::Player{
          .currentItem = [this] { return item; },
          .seek = [this](const Request& request, std::function<void()> completed) {
            seeks.push_back({request, std::move(completed)});
          }},
      clock);
};

TEST_F(VideoEditorPlaybackSeekerTest, ScrubRequestWaitsOneThirtiethAfterTheLastStart) {
  const double firstStart = clock->up;
  seeker->request(1.0, 0.1);
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].request, (Request{1.0, 0.1}));
  seeks[0].complete();

  clock->advance(0.010);
  seeker->request(1.5, 0.1);
  EXPECT_EQ(seeks.size(), 1u);
  EXPECT_TRUE(seeker->isWakeUpPending());
  // About 23 ms from now; nothing starts a moment before.
  clock->advance(seekInterval - 0.010 - 0.001);
  EXPECT_EQ(seeks.size(), 1u);
  clock->advance(0.002);
  ASSERT_EQ(seeks.size(), 2u);
  EXPECT_EQ(seeks[1].request, (Request{1.5, 0.1}));
  EXPECT_GE(*seeker->state().lastStart, firstStart + seekInterval - 1e-9);
  EXPECT_FALSE(seeker->isWakeUpPending());
}

TEST_F(VideoEditorPlaybackSeekerTest, RequestsDuringASeekCollapseIntoOneFollowUpToTheNewest) {
  seeker->request(1.0, 0.1);
  clock->advance(0.010);
  seeker->request(1.2, 0.1);
  clock->advance(0.010);
  seeker->request(1.5, 0.1);
  // Nothing starts while the first is in flight, however long it takes.
  clock->advance(0.5);
  EXPECT_EQ(seeks.size(), 1u);
  EXPECT_FALSE(seeker->isWakeUpPending());

  seeks[0].complete();
  ASSERT_EQ(seeks.size(), 2u);
  EXPECT_EQ(seeks[1].request, (Request{1.5, 0.1}));
  EXPECT_EQ(seeker->state().completed, (Request{1.0, 0.1}));
  seeks[1].complete();
  clock->advance(1);
  EXPECT_EQ(seeks.size(), 2u);
  EXPECT_EQ(seeker->state().completed, (Request{1.5, 0.1}));
}

TEST_F(VideoEditorPlaybackSeekerTest, ExactRequestIsNeverHeldBackAndCancelsThePendingWakeUp) {
  seeker->request(1.0, 0.1);
  seeks[0].complete();
  clock->advance(0.005);
  seeker->request(1.4, 0.1);
  ASSERT_TRUE(seeker->isWakeUpPending());

  seeker->request(2.0, 0);
  ASSERT_EQ(seeks.size(), 2u);
  EXPECT_EQ(seeks[1].request, (Request{2.0, 0}));
  EXPECT_FALSE(seeker->isWakeUpPending());
  clock->advance(1);
  EXPECT_EQ(seeks.size(), 2u);

  // While one is in flight, an exact request starts the moment it completes.
  seeker->request(3.0, 0);
  EXPECT_EQ(seeks.size(), 2u);
  seeks[1].complete();
  ASSERT_EQ(seeks.size(), 3u);
  EXPECT_EQ(seeks[2].request, (Request{3.0, 0}));
}

TEST_F(VideoEditorPlaybackSeekerTest, RequestsTheStateAlreadyHoldsStartNothing) {
  seeker->request(1.0, 0);
  seeks[0].complete();
  seeker->request(1.0, 0);
  EXPECT_EQ(seeks.size(), 1u);

  // Non-finite values keep the newest request; it is already where the
  // player is.
  const double infinity = std::numeric_limits<double>::infinity();
  seeker->request(std::nan(""), 0);
  seeker->request(2.0, infinity);
  EXPECT_EQ(seeker->state().latest, (Request{1.0, 0}));
  EXPECT_EQ(seeks.size(), 1u);
  EXPECT_FALSE(seeker->isWakeUpPending());

  // A negative tolerance is an exact seek.
  seeker->request(4.0, -1);
  ASSERT_EQ(seeks.size(), 2u);
  EXPECT_EQ(seeks[1].request, (Request{4.0, 0}));
}

TEST_F(VideoEditorPlaybackSeekerTest, CompletionsForAnOldItemAreIgnored) {
  seeker->request(1.0, 0.1);
  ASSERT_EQ(seeks.size(), 1u);
  const auto firstGeneration = seeker->generation();

  // The item is replaced while its seek runs: a fresh state, so the new
  // request starts at once instead of waiting for the old seek.
  item = 2;
  seeker->request(2.0, 0.1);
  EXPECT_EQ(seeker->generation(), firstGeneration + 1);
  ASSERT_EQ(seeks.size(), 2u);
  seeks[0].complete();
  EXPECT_EQ(seeker->state().active, (Request{2.0, 0.1}));
  EXPECT_FALSE(seeker->state().completed.has_value());

  // A pending wake-up of the old item goes with it.
  seeks[1].complete();
  clock->advance(0.005);
  seeker->request(2.5, 0.1);
  ASSERT_TRUE(seeker->isWakeUpPending());
  item = 3;
  seeker->request(3.0, 0.1);
  EXPECT_FALSE(seeker->isWakeUpPending());
  ASSERT_EQ(seeks.size(), 3u);
  EXPECT_EQ(seeks[2].request, (Request{3.0, 0.1}));

  // A completion that arrives after the player moved on to another item
  // without a request is not taken for the new item's.
  item = 4;
  seeks[2].complete();
  EXPECT_EQ(seeker->state().active, (Request{3.0, 0.1}));

  // Nor does one that outlives the seeker reach it.
  seeker.reset();
  seeks[2].complete();
  clock->advance(1);
}

TEST(VideoEditorPlaybackSeekerClockTest, WakeUpsOnTheSystemClockStartTheFollowUps) {
  std::vector<std::function<void()>> completions;
  std::vector<Request> started;
  VideoEditorPlaybackSeeker seeker(
      {.currentItem = [] { return std::uint64_t{1}; },
       .seek =
           [&](const Request& request, std::function<void()> completed) {
             started.push_back(request);
             completions.push_back(std::move(completed));
           }},
      std::make_shared<Orvanta::SystemClock>());
  // Each follow-up comes from a timer, the second one started while the
  // first is being released.
  for (const double time : {1.0, 2.0, 3.0}) {
    seeker.request(time, 0.1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !started.empty() && started.back().time == time; }, 2000)) << time;
    completions.back()();
  }
  EXPECT_EQ(started.size(), 3u);
}

// A player shaped as the engine's, whose seeks finish when the test opens
// their gate.
class VideoEditorRenderingFakePlayer : public QObject {
 public:
  struct Call {
    MediaTime time;
    MediaTime toleranceBefore;
    MediaTime toleranceAfter;
    OrvantaTest::Gate gate;
  };

  std::uint64_t itemGeneration() const { return generation; }

  QCoro::Task<bool> seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter) {
    calls.push_back({time, toleranceBefore, toleranceAfter, {}});
    return finishWhenOpen(calls.back().gate);
  }

  std::uint64_t generation = 7;
  std::vector<Call> calls;

 private:
  // Touches nothing of the player, which may be gone by the time it resumes.
  static QCoro::Task<bool> finishWhenOpen(OrvantaTest::Gate gate) {
    co_await gate;
    co_return true;
  }
};

TEST(VideoEditorPlaybackSeekerPlayerTest, SeeksTheCurrentItemAtTheMediaTimescale) {
  auto player = std::make_unique<VideoEditorRenderingFakePlayer>();
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  VideoEditorPlaybackSeeker seeker(Orvanta::seekerFor(*player), clock);

  seeker.request(1.25, 0.1);
  ASSERT_EQ(player->calls.size(), 1u);
  const auto& call = player->calls[0];
  EXPECT_EQ(call.time.value, 750'000);
  EXPECT_EQ(call.time.timescale, 600'000);
  EXPECT_EQ(call.toleranceBefore.value, 60'000);
  EXPECT_EQ(call.toleranceAfter.value, 60'000);
  EXPECT_EQ(call.toleranceAfter.timescale, 600'000);

  seeker.request(2.0, 0);
  player->calls[0].gate.open();
  EXPECT_EQ(seeker.state().completed, (Request{1.25, 0.1}));
  ASSERT_EQ(player->calls.size(), 2u);
  EXPECT_EQ(player->calls[1].time.value, 1'200'000);
  EXPECT_EQ(player->calls[1].toleranceBefore.value, 0);

  // A new item is a new generation: the old item's seek no longer counts.
  player->generation = 8;
  seeker.request(3.0, 0);
  ASSERT_EQ(player->calls.size(), 3u);
  player->calls[1].gate.open();
  EXPECT_FALSE(seeker.state().completed.has_value());

  // A player that goes away before its seek finishes reports nothing.
  auto lastGate = player->calls[2].gate;
  player.reset();
  lastGate.open();
  EXPECT_EQ(seeker.state().active, (Request{3.0, 0}));
  seeker.request(4.0, 0);
}

}  // namespace
