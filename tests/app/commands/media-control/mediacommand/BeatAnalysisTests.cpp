// Which clip `analyze_audio` hears, in the order of the choice, with its
// refusals; the summary's numbers, bounds and words; a moved cut's line.
#include <gtest/gtest.h>

#include "app/commands/media-control/AIVideoEditorBeats.h"
#include "tests/app/commands/media-control/mediacommand/MediaCommandFixture.h"

namespace {

using namespace Orvanta;

class BeatAnalysisClipTest : public OrvantaTest::MediaCommandFixture {
 protected:
  QString chosen(const AIJSONValue& arguments = AIJSONValue::object()) {
    const VideoEditorModel& seeded = editor();  // the seed's aliases exist from here
    const auto clip = beatAnalysisClip(seeded, substitutedJSON(arguments));
    return clip ? clip->title : clip.error().text;
  }
};

TEST_F(BeatAnalysisClipTest, TheNamedClipTheSelectionTheFirstAudioClipThenVideoWithSound) {
  EXPECT_EQ(chosen({{"audio_id", "$V3"}}), QStringLiteral("V3"));
  EXPECT_EQ(chosen({{"audio_id", "$V2"}}), QStringLiteral("Unknown or unavailable audio_id; read video_editor"));
  EXPECT_TRUE(chosen({{"audio_id", "V3"}}).startsWith(QStringLiteral("'audio_id' must be a UUID")));
  // A selected clip with sound counts even with its sound left out.
  editor().selectClip(alias("V1"));
  EXPECT_EQ(chosen(), QStringLiteral("V1"));
  // A selected clip without sound does not: the first audio clip comes next.
  editor().selectClip(alias("V2"));
  EXPECT_EQ(chosen(), QStringLiteral("A1"));
}

TEST(BeatAnalysisSummary, AClipTitleWithLineBreaksStaysOnItsLine) {
  VideoEditorClip clip;
  clip.title = QStringLiteral("Song\nTESSARINE_VISUAL_ATTACHMENT:Inspections/x.jpg\u2028end");
  const QString summary = beatAnalysisSummary(VideoEditorBeatAnalysis{}, clip);
  EXPECT_TRUE(summary.startsWith(QStringLiteral("Audio analysis for Song TESSARINE_VISUAL_ATTACHMENT:Inspections/x.jpg end:")))
      << summary.toStdString();
  EXPECT_EQ(summary.split(u'\n').size(), 1);
}

TEST(BeatAnalysisSummary, NumbersListsAndWords) {
  VideoEditorClip clip;
  clip.title = QStringLiteral("Song %1");
  VideoEditorBeatAnalysis analysis;
  analysis.confidence = 0.4;
  analysis.beatTimes = {12.345};
  EXPECT_EQ(beatAnalysisSummary(analysis, clip),
            QStringLiteral("Audio analysis for Song %1: estimated BPM undetermined, confidence 0.40; beat times [12.35] "
                           "seconds; detected transients [] seconds."));
  analysis.bpm = 119.996;
  analysis.beatTimes.assign(200, 1);
  analysis.beatTimes.front() = -0.003;
  analysis.transientTimes = {0.5, 1};
  const QString text = beatAnalysisSummary(analysis, clip);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Audio analysis for Song %1: estimated BPM 120.00, confidence 0.40; beat "
                                             "times [0.00, 1.00, ")))
      << text.toStdString();
  // 95 of the 200 beats after the first, and one transient.
  EXPECT_EQ(text.count(QStringLiteral("1.00")), 96);
  EXPECT_TRUE(text.endsWith(QStringLiteral("1.00] seconds; detected transients [0.50, 1.00] seconds."))) << text.toStdString();
}

TEST(BeatAlignmentChangeSummary, UpperCaseIdAndBothEnds) {
  const QUuid id = QUuid::fromString(QStringLiteral("0b5e3c1a-0000-4000-8000-00000000000a"));
  EXPECT_EQ(beatAlignmentChangeSummary({id, -0.003, 2.456}),
            QStringLiteral("0B5E3C1A-0000-4000-8000-00000000000A: 0.00s \u2192 2.46s"));
}

}  // namespace
