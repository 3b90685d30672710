// A deck on a private sound server: a 44.1 kHz track plays on its own
// stream at its own rate, is heard on the null sink's monitor at its pitch,
// moves the deck's time, and falls silent on pause; once the server is out
// of reach a load fails and the deck keeps the last file's location.
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/support/DominantFrequency.h"
#include "app/support/NoSoundServer.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "app/support/TestProcesses.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"

namespace {

using namespace Orvanta;

constexpr int monitorRate = 48'000;

class DJDeckOnPrivateSoundServer : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
    recordTheSinkMonitor(recorder_, recorded_, 1);
  }

  // The recorder stops before what it writes into goes.
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
};

TEST_F(DJDeckOnPrivateSoundServer, PlayIsHeardAtTheTracksPitchAndPauseSilencesIt) {
  DJDeckPlayer deck;
  ASSERT_TRUE(deck.install(QUrl::fromLocalFile(QStringLiteral("/music/tone.wav")),
                           OrvantaTest::sineTrack(440, 20, 44'100, 2, 0.4F)));
  ASSERT_TRUE(deck.isHeard());
  deck.togglePlayback();
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, 0, 0.1F, monitorRate / 10, 32'768);
  ASSERT_TRUE(heard) << "the deck was not heard";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*heard, monitorRate), 440.0, 1.5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return deck.currentTime() > 0.3; }, 5'000));
  EXPECT_TRUE(deck.isPlaying());

  deck.pause();
  const std::size_t paused = OrvantaTest::recordedSamples(recorded_).size();
  // Past the stream's latency and the fade, the monitor hears nothing.
  std::vector<float> after;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        after = OrvantaTest::recordedSamples(recorded_);
        return after.size() > paused + monitorRate / 2;
      },
      5'000));
  const std::vector<float> tail(after.end() - monitorRate / 10, after.end());
  float loudest = 0;
  for (float sample : tail) loudest = std::max(loudest, std::fabs(sample));
  EXPECT_LT(loudest, 0.01F);
  const double stopped = deck.livePlaybackTime();
  EXPECT_NEAR(deck.currentTime(), stopped, 1e-9);
}

TEST_F(DJDeckOnPrivateSoundServer, ALoadTheServerCannotPlayLeavesTheDeckEmptyAndKeepsTheLastLocation) {
  DJDeckPlayer deck;
  const QUrl heard = QUrl::fromLocalFile(QStringLiteral("/music/heard.wav"));
  ASSERT_TRUE(deck.install(heard, OrvantaTest::sineTrack(440, 2, 44'100, 2, 0.4F)));
  ASSERT_TRUE(deck.isHeard());
  deck.togglePlayback();
  ASSERT_TRUE(deck.isPlaying());

  QTemporaryDir folder;
  const OrvantaTest::NoSoundServer noServer(folder.filePath(QStringLiteral("no-server")));
  const auto loaded =
      deck.install(QUrl::fromLocalFile(QStringLiteral("/music/unheard.wav")), OrvantaTest::sineTrack(880, 2));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(deck.errorMessage(), loaded.error());
  EXPECT_TRUE(loaded.error().startsWith(QStringLiteral("Orvanta could not load that audio file: ")))
      << loaded.error().toStdString();
  EXPECT_FALSE(deck.hasTrack());
  EXPECT_FALSE(deck.isPlaying());
  EXPECT_EQ(deck.trackTitle(), std::nullopt);
  EXPECT_EQ(deck.duration(), 0);
  EXPECT_EQ(deck.sourceURL(), heard);
  EXPECT_EQ(deck.restartState(), std::nullopt);
}

}  // namespace
