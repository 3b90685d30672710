#include <QSignalSpy>
#include <QTest>

#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::SynthServiceTest;
namespace fs = std::filesystem;

using OrvantaTest::StudioOutcome;
using OrvantaTest::finishedOutcome;

TEST_F(SynthServiceTest, TracksSelectionsAndTimingFollowTheirRulesAndASessionComesBackAfterARestart) {
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Song.kestloop";
  {
    auto& synth = restart(false);
    ASSERT_EQ(synth.studioStatus().tracks.size(), 4u);
    synth.setSelectedTrack(4);
    EXPECT_EQ(synth.selectedTrack(), 0);
    synth.selectInstrument(2, QStringLiteral("drumKit"));
    synth.selectInstrument(1, QStringLiteral("marimba"));
    synth.selectInstrument(1, QStringLiteral("micSample"));
    synth.setSelectedTrack(1);
    EXPECT_EQ(synth.instrument(), SynthInstrument::marimba);
    EXPECT_FALSE(synth.isDrumKitSelected());
    synth.setStudioTempo(250, 3);
    EXPECT_EQ(synth.studioStatus().bpm, 180);
    EXPECT_EQ(synth.studioStatus().bars, 2);
    synth.setStudioSongMode(false);
    synth.setTrackMix(3, 0.4, true, false);
    EXPECT_TRUE(synth.studioStatus().tracks[3].muted);
    EXPECT_EQ(synth.studioStatus().tracks[2].instrumentID, QStringLiteral("drumKit"));

    // Notes as a take would leave them (nothing renders here).
    auto& studio = service->renderEngine().renderer().studio();
    studio.tracks[1].notes = std::make_shared<SynthNoteStorage>(
        std::vector<SynthTrackNote>{{0, 1, 1, 5, 60, 90, 0, 0}, {1.5, 0.5, 2, 6, 64, 80, 0, 0}});
    studio.tracks[1].contentEndBeat = 8;
    service->renderEngine().applyWhileStopped();
    synth.refreshStatus();
    EXPECT_EQ(synth.studioStatus().tracks[1].noteCount, 2);

    QSignalSpy busy(&synth, &SynthesizerService::studioBusyChanged);
    auto saving = synth.saveSession(package);
    EXPECT_TRUE(synth.studioBusy());
    const StudioOutcome saved = finishedOutcome(std::move(saving));
    ASSERT_TRUE(saved) << saved.error().toStdString();
    EXPECT_FALSE(synth.studioBusy());
    EXPECT_EQ(busy.count(), 2);
  }

  auto& synth = restart(false);
  EXPECT_EQ(synth.studioStatus().tracks[1].noteCount, 0);
  const StudioOutcome opened = finishedOutcome(synth.loadSession(package));
  ASSERT_TRUE(opened) << opened.error().toStdString();
  const SynthStudioStatus& status = synth.studioStatus();
  EXPECT_EQ(status.bpm, 180);
  EXPECT_EQ(status.bars, 2);
  EXPECT_FALSE(status.songMode);
  EXPECT_EQ(synth.selectedTrack(), 1);
  EXPECT_EQ(synth.instrument(), SynthInstrument::marimba);
  EXPECT_EQ(status.tracks[1].noteCount, 2);
  EXPECT_TRUE(status.tracks[3].muted);
  EXPECT_DOUBLE_EQ(status.tracks[3].gain, 0.4);
  EXPECT_EQ(status.tracks[2].instrumentID, QStringLiteral("drumKit"));
  const auto& notes = *service->renderEngine().renderer().studio().tracks[1].notes;
  EXPECT_EQ(notes.note(1).pitch, 64);
  EXPECT_DOUBLE_EQ(notes.note(1).beat, 1.5);

  // A package that does not read leaves the studio as it is.
  const StudioOutcome missing = finishedOutcome(synth.loadSession(fs::path(folder.path().toStdString()) / "none.kestloop"));
  EXPECT_FALSE(missing);
  EXPECT_EQ(synth.studioStatus().tracks[1].noteCount, 2);
  EXPECT_FALSE(synth.studioBusy());
}

}  // namespace
