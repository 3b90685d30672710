// Beats of sox click tracks (120 and 100 BPM as they are, 240 halved, 40
// doubled; at 44.1 and 48 kHz) and of two or three clicks, in timeline
// seconds through a trim, a timeline start and a double speed; the grid and
// the waveform reduction at their bounds; a stop ends the read.
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <vector>

#include "app/media-editor/pipeline/VideoEditorBeatAnalysis.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

class VideoEditorBeatAnalysisTest : public OrvantaTest::MediaFixtureTest {
 protected:
  // Short 1 kHz clicks every `period` seconds for `seconds`.
  QString clicks(const QString& name, double period, double seconds, int rate = 44100) {
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty()) return {};
    const QString path = media.path(name);
    const int repeats = static_cast<int>(std::lround(seconds / period)) - 1;
    QProcess run;
    run.start(sox, {"-n", "-r", QString::number(rate), "-c", "1", path, "synth", "0.01", "sine", "1000", "pad", "0",
                    QString::number(period - 0.01), "repeat", QString::number(repeats)});
    EXPECT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return path;
  }
};

TEST_F(VideoEditorBeatAnalysisTest, ClickTracksGiveTheirTempoAndPhaseFoldedIntoRange) {
  struct Case {
    double period;
    double bpm;
    int rate = 44100;
  };
  // At 48 kHz a half second is 23.4 blocks, at 44.1 kHz 21.5.
  for (const Case& test : {Case{0.5, 120}, Case{0.5, 120, 48000}, Case{0.6, 100}, Case{0.25, 120},
                           Case{0.25, 120, 48000}, Case{1.5, 80}, Case{1.5, 80, 48000}}) {
    SCOPED_TRACE(test.period);
    SCOPED_TRACE(test.rate);
    const QString track =
        clicks(QStringLiteral("clicks-%1-%2.wav").arg(test.period).arg(test.rate), test.period, 24, test.rate);
    if (track.isEmpty()) GTEST_SKIP() << "sox is not installed";
    const auto analysis = analyzeVideoEditorBeats(track, buildTimeMap(0, 24, {}), 0, 0, 0);
    ASSERT_TRUE(analysis) << analysis.error().description().toStdString();
    ASSERT_TRUE(analysis->bpm);
    // Blocks are 23 ms, but the fit over every click finds the exact tempo.
    EXPECT_NEAR(*analysis->bpm, test.bpm, 0.05);
    EXPECT_EQ(analysis->confidence, 1.0);
    // Every transient is a click at its onset, the one at 0 s included.
    ASSERT_GE(analysis->transientTimes.size(), 13u);
    EXPECT_NEAR(analysis->transientTimes.front(), 0, 0.003);
    for (const double time : analysis->transientTimes) {
      EXPECT_NEAR(time, std::round(time / test.period) * test.period, 0.003) << time;
    }
    // The grid stays on the clicks to the end of the track.
    const double beat = 60 / test.bpm;
    ASSERT_FALSE(analysis->beatTimes.empty());
    for (std::size_t index = 0; index < analysis->beatTimes.size(); ++index) {
      EXPECT_NEAR(analysis->beatTimes[index], double(index) * beat, 0.005) << index;
    }
    EXPECT_EQ(analysis->waveformPeaks.size(), 160u);
    EXPECT_TRUE(std::ranges::all_of(analysis->waveformPeaks, [](float peak) { return peak >= 0 && peak <= 1; }));
    EXPECT_LE(analysis->beatTimes.back(), 24);
    EXPECT_GT(analysis->beatTimes.back(), 24 - beat - 0.01);
  }
}

// Too few transients for a tempo: the beats are the transients. A click
// closer than 0.18 s to the one before it is no transient of its own.
TEST_F(VideoEditorBeatAnalysisTest, FewOrCloseClicksGiveNoTempoAndTheirOwnTimes) {
  struct Case {
    const char* name;
    const char* clickAt;
    std::vector<double> transients;
  };
  const Case cases[] = {
      {"two", "lt(t,0.01)+between(t,1,1.01)", {0, 1}},
      {"close", "lt(t,0.01)+between(t,1,1.01)+between(t,1.1,1.11)", {0, 1}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const QString track =
        make(QStringLiteral("%1.wav").arg(test.name),
             {"-f", "lavfi", "-i",
              QStringLiteral("aevalsrc='if(%1,sin(2*PI*1000*t),0)':s=48000:d=2").arg(QLatin1StringView(test.clickAt))});
    const auto analysis = analyzeVideoEditorBeats(track, buildTimeMap(0, 2, {}), 0, 0, 0);
    ASSERT_TRUE(analysis) << analysis.error().description().toStdString();
    EXPECT_FALSE(analysis->bpm);
    ASSERT_EQ(analysis->transientTimes.size(), test.transients.size());
    for (std::size_t index = 0; index < test.transients.size(); ++index) {
      EXPECT_NEAR(analysis->transientTimes[index], test.transients[index], 0.003) << index;
    }
    EXPECT_EQ(analysis->beatTimes, analysis->transientTimes);
    EXPECT_DOUBLE_EQ(analysis->confidence, 1.0 / 12);
  }
}

TEST_F(VideoEditorBeatAnalysisTest, TimesFollowTheTrimTheTimelineStartAndTheSpeed) {
  const QString track = clicks(QStringLiteral("clicks.wav"), 0.5, 12);
  if (track.isEmpty()) GTEST_SKIP() << "sox is not installed";
  // Trimmed by 2.25 s at the front and 2 s at the end, on the timeline at 10 s.
  const auto trimmed = analyzeVideoEditorBeats(track, buildTimeMap(2.25, 10, {}), 2.25, 2, 10);
  ASSERT_TRUE(trimmed);
  ASSERT_FALSE(trimmed->transientTimes.empty());
  // The first click after the trim is at source 2.5 s, 0.25 s into the clip.
  EXPECT_NEAR(trimmed->transientTimes.front(), 10.25, 0.005);
  EXPECT_LE(trimmed->beatTimes.back(), 10 + 7.75 + 0.001);

  // At double speed the clicks come twice as often on the timeline.
  VideoEditorClipAnimation fast;
  fast.rate = 2;
  const auto doubled = analyzeVideoEditorBeats(track, buildTimeMap(0, 12, fast), 0, 0, 0);
  ASSERT_TRUE(doubled && doubled->bpm);
  EXPECT_NEAR(*doubled->bpm, 240, 0.1);
  ASSERT_GE(doubled->transientTimes.size(), 3u);
  EXPECT_NEAR(doubled->transientTimes[2] - doubled->transientTimes[1], 0.25, 0.05);
}

TEST_F(VideoEditorBeatAnalysisTest, SilenceAStopAndAMissingFile) {
  const QString quiet = make(QStringLiteral("quiet.wav"), {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono:d=2"});
  const auto silent = analyzeVideoEditorBeats(quiet, buildTimeMap(0, 2, {}), 0, 0, 0);
  ASSERT_TRUE(silent);
  EXPECT_FALSE(silent->bpm);
  EXPECT_EQ(silent->confidence, 0);
  EXPECT_EQ(silent->waveformPeaks, std::vector<float>(160, 0));

  std::stop_source stop;
  stop.request_stop();
  const auto stopped = analyzeVideoEditorBeats(quiet, buildTimeMap(0, 2, {}), 0, 0, 0, stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().isCancellation());

  EXPECT_FALSE(analyzeVideoEditorBeats(media.path(QStringLiteral("missing.wav")), buildTimeMap(0, 2, {}), 0, 0, 0));
  // A trim past the end leaves nothing to read.
  const auto past = analyzeVideoEditorBeats(quiet, buildTimeMap(0, 2, {}), 3, 0, 0);
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, VideoEditorBeatAnalysis{});
}

TEST(VideoEditorBeatGrid, Bounds) {
  EXPECT_EQ(beatGrid(120, 1, 2.4), (std::vector<double>{1, 1.5, 2}));
  EXPECT_EQ(beatGrid(120, -1, 0.5), (std::vector<double>{0, 0.5}));
  EXPECT_TRUE(beatGrid(19, 0, 10).empty());
  EXPECT_TRUE(beatGrid(301, 0, 10).empty());
  EXPECT_TRUE(beatGrid(std::nan(""), 0, 10).empty());
  EXPECT_TRUE(beatGrid(120, 3, 2).empty());
  EXPECT_EQ(beatGrid(300, 0, 1000).size(), 512u);
}

TEST(VideoEditorBeatWaveform, BucketMaximaAgainstTheLargest) {
  EXPECT_EQ(reduceBeatWaveform({}, 4), std::vector<float>(4, 0));
  // Fewer values than buckets: each bucket takes at least one value.
  EXPECT_EQ(reduceBeatWaveform({0.25f, 1.0f}, 4), (std::vector<float>{0.5f, 0.5f, 1, 1}));
  EXPECT_EQ(reduceBeatWaveform({0.25f, 1.0f, 0.0625f, 0.0f}, 2), (std::vector<float>{1, 0.25f}));
  EXPECT_FALSE(fitBeatGrid({0, 0.5}));
  // Gaps of 0.1 s and 3 s are no tempo.
  EXPECT_FALSE(fitBeatGrid({0, 0.1, 3.1}));
  // A fill between beats leaves the line; the median gap is then a half beat.
  const auto fitted = fitBeatGrid({1, 1.5, 1.75, 2, 2.5, 3, 3.5});
  ASSERT_TRUE(fitted);
  EXPECT_NEAR(fitted->bpm, 120, 1e-9);
  EXPECT_NEAR(fitted->first, 1, 1e-9);
}

}  // namespace
