// The deck's renderer allocates, frees and locks nothing while it plays,
// scratches and takes new targets from another thread. This executable
// counts the calls made on a thread marked real-time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/audio/dj-deck/DJDeckRenderer.h"
#include "app/platform/audio/AudioOfflineDriver.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"
#include "tests/app/support/RealtimeAllocationCounter.h"

namespace {

using namespace Orvanta;
using Kind = DJDeckRenderer::Command::Kind;

TEST(DJDeckRealtimeTests, RenderingWhileTheDeckCommandsAllocatesAndLocksNothing) {
  DJDeckRenderer renderer(OrvantaTest::sineTrack(440, 30, 44'100, 2));
  AudioOfflineDriver driver(renderer, {44'100, 2}, AudioEngine::streamBlockFrames);
  std::atomic<bool> done{false};
  const RealtimeCounts before;
  std::thread audio([&] {
    driver.render(44'100 * 20, [&](const float*, std::size_t) { return true; });
    done.store(true);
  });
  // What the deck's operations send: play, filters, seeks and scratches.
  const DJDeckRenderer::Command script[] = {
      {Kind::play},        {Kind::seek, 10'000}, {Kind::beginScratch}, {Kind::scratchStep, 80'000, 3},
      {Kind::scratchStep, 20'000, -2}, {Kind::endScratch, 0, 0, true}, {Kind::pause},
  };
  for (int round = 0; !done.load(); ++round) {
    renderer.send(script[round % std::size(script)]);
    renderer.setPlaybackRate(0.5 + (round % 16) / 10.0);
    renderer.setHighPassAmount((round % 3) / 2.0);
    renderer.setLowPassEnabled(round % 2 == 0);
    std::this_thread::yield();
  }
  audio.join();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
}

}  // namespace
