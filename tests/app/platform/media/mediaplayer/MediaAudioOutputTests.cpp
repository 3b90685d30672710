// The sound output without a server: the clock it holds through a seek and
// counts on from once the producer has flushed, the ring the producer fills.
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "app/platform/media/MediaAudioOutput.h"
#include "tests/app/platform/media/mediaplayer/PlayerTestClips.h"

namespace {

using Orvanta::MediaTime;
using Orvanta::media::MediaAudioOutput;

TEST(MediaAudioOutputWithoutServer, HoldsTheClockUntilItsFlushThenRunsOnlyWhilePlaying) {
  OrvantaTest::MediaFixtures folder;
  OrvantaTest::NoSoundServer noServer(folder.path("no-server"));
  auto output = MediaAudioOutput::create({.ringFrames = 4'096});
  output->connect();
  ASSERT_FALSE(output->hasServer());

  output->holdClock(MediaTime::fromSeconds(2), 7);
  output->setPlaying(true);
  output->runStream(true);
  // A flush for an earlier seek leaves the clock held at the later one.
  output->flush(6);
  QTest::qWait(50);
  EXPECT_EQ(output->clock(), MediaTime::fromSeconds(2));
  output->flush(7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return output->clock() >= MediaTime::fromSeconds(2.05); }, 5000));

  output->setPlaying(false);
  output->runStream(false);
  const MediaTime paused = output->clock();
  QTest::qWait(50);
  EXPECT_EQ(output->clock(), paused);
  EXPECT_EQ(output->underrunCount(), 0U);
}

TEST(MediaAudioOutputWithoutServer, TheRingTakesWhatFitsAndAFlushEmptiesIt) {
  OrvantaTest::MediaFixtures folder;
  OrvantaTest::NoSoundServer noServer(folder.path("no-server"));
  auto output = MediaAudioOutput::create({.ringFrames = 3'000});
  // Rounded up to a power of two.
  ASSERT_EQ(output->writableFrames(), 4'096U);
  const std::vector<float> second(2 * 3'000, 0.25F);
  EXPECT_EQ(output->write(second), 3'000U);
  EXPECT_EQ(output->writableFrames(), 1'096U);
  EXPECT_EQ(output->write(second), 1'096U);
  EXPECT_EQ(output->writableFrames(), 0U);
  output->holdClock(MediaTime{}, 1);
  output->flush(1);
  EXPECT_EQ(output->writableFrames(), 4'096U);
}

}  // namespace
