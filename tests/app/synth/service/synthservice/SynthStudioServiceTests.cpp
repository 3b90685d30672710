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

// The effects' live readouts: taken only while an expanded view is shown
// and an owner watches, from the selected track's chain as the last block
// left it; the last owner's leaving, or the last expanded view's, empties
// them.
TEST_F(SynthServiceTest, EffectReadoutsFollowTheSelectedTrackWhileAnOwnerWatches) {
  auto& synth = restart(false);
  synth.setExpandedSurface(QStringLiteral("workspace"), true);
  for (const auto kind : {SynthPedalKind::tremolo, SynthPedalKind::lowpass, SynthPedalKind::classicPhaser})
    synth.addStudioPedal(kind);
  const auto chain = synth.studioStatus().tracks[0].pedals;
  ASSERT_EQ(chain.size(), 3u);
  QSignalSpy changes(&synth, &SynthesizerService::effectReadoutsChanged);
  const auto settle = [&] {
    synth.renderEngine().applyWhileStopped();
    synth.refreshStatus();
  };
  settle();
  EXPECT_TRUE(synth.effectReadouts().empty()) << "no owner yet";

  const QUuid panel = QUuid::createUuid();
  const QUuid page = QUuid::createUuid();
  synth.setEffectVisualization(panel, true);
  settle();
  const auto& pedals = synth.renderEngine().renderer().studio().tracks[0].pedals;
  ASSERT_EQ(synth.effectReadouts().size(), 3u);
  for (const auto& pedal : pedals) {
    const auto found = synth.effectReadouts().find(pedal.settings().id);
    ASSERT_NE(found, synth.effectReadouts().end());
    EXPECT_EQ(found->second, pedal.readout());
  }
  const auto notified = changes.count();
  EXPECT_GE(notified, 1);
  settle();
  EXPECT_EQ(changes.count(), notified) << "an unchanged readout notifies nobody";

  // Another track's chain replaces them.
  synth.setSelectedTrack(1);
  synth.addStudioPedal(SynthPedalKind::ringModulator);
  settle();
  const auto other = synth.studioStatus().tracks[1].pedals;
  ASSERT_EQ(other.size(), 1u);
  ASSERT_EQ(synth.effectReadouts().size(), 1u);
  EXPECT_TRUE(synth.effectReadouts().contains(other[0].id));

  synth.setEffectVisualization(page, true);
  synth.setEffectVisualization(panel, false);
  EXPECT_EQ(synth.effectReadouts().size(), 1u) << "one owner still watches";
  synth.setExpandedSurface(QStringLiteral("workspace"), false);
  EXPECT_TRUE(synth.effectReadouts().empty()) << "nothing expanded";
  settle();
  EXPECT_TRUE(synth.effectReadouts().empty());
  synth.setExpandedSurface(QStringLiteral("workspace"), true);
  settle();
  EXPECT_EQ(synth.effectReadouts().size(), 1u);
  synth.setEffectVisualization(page, false);
  EXPECT_TRUE(synth.effectReadouts().empty()) << "the last owner left";
  settle();
  EXPECT_TRUE(synth.effectReadouts().empty());
}

// A track not selected plays its own designed sound, not the selected
// track's, and keeps it through another track's sound changes and a saved
// and reopened session.
TEST_F(SynthServiceTest, EachTrackPlaysItsOwnDesignedSoundWhileAnotherIsSelected) {
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Designs.kestloop";
  auto& synth = restart(false);
  synth.setActive(true);
  synth.enableTrackInput();
  auto designed = [&](double cutoff) {
    SynthParameters parameters = synth.parameters();
    SynthSoundDesign design;
    design.synthesis.enabled = true;
    design.synthesis.cutoff = cutoff;
    parameters.design = design;
    synth.apply(parameters);
  };
  synth.setSelectedTrack(1);
  designed(0.2);
  synth.setSelectedTrack(0);
  render(256);
  auto& studio = service->renderEngine().renderer().studio();
  ASSERT_NE(studio.tracks[1].designRuntime, nullptr);
  EXPECT_EQ(studio.tracks[1].designRuntime->design().synthesis.cutoff, 0.2);
  EXPECT_EQ(studio.tracks[0].designRuntime, nullptr);
  EXPECT_EQ(renderer().designRuntime(), nullptr);
  const SynthDesignRuntime* own = studio.tracks[1].designRuntime.get();

  studio.tracks[0].notes = std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{{0, 3, 1, 5, 60, 90, 0, 0}});
  studio.tracks[1].notes = std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{{0, 3, 1, 6, 64, 90, 0, 0}});
  studio.tracks[0].contentEndBeat = 4;
  studio.tracks[1].contentEndBeat = 4;
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();
  // No sound server here: the studio is started where the stream would.
  studio.togglePlayback();
  render(2'048);
  const auto voiceOf = [&](int track) -> const SynthVoice* {
    for (const SynthVoice& voice : renderer().voices())
      if (voice.trackID == track) return &voice;
    return nullptr;
  };
  ASSERT_NE(voiceOf(0), nullptr);
  ASSERT_NE(voiceOf(1), nullptr);
  EXPECT_EQ(voiceOf(1)->designRuntime, own);
  EXPECT_EQ(voiceOf(0)->designRuntime, nullptr);

  // A design on the selected track reaches its own voice, not track 1's.
  designed(0.7);
  render(256);
  ASSERT_NE(renderer().designRuntime(), nullptr);
  const SynthDesignRuntime* selectedOwn = studio.tracks[0].designRuntime.get();
  ASSERT_NE(selectedOwn, nullptr);
  EXPECT_EQ(selectedOwn->design().synthesis.cutoff, 0.7);
  EXPECT_EQ(voiceOf(0)->designRuntime, selectedOwn);
  EXPECT_EQ(voiceOf(1)->designRuntime, own);
  EXPECT_EQ(studio.tracks[1].designRuntime.get(), own);
  // An unchanged design keeps the runtime the track holds.
  synth.setBrightness(0.9);
  render(256);
  EXPECT_EQ(studio.tracks[0].designRuntime.get(), selectedOwn);
  synth.stopStudio();
  render(256);

  ASSERT_TRUE(finishedOutcome(synth.saveSession(package)));
  auto& reopened = restart(false);
  reopened.setActive(true);
  ASSERT_TRUE(finishedOutcome(reopened.loadSession(package)));
  render(256);
  auto& fresh = service->renderEngine().renderer().studio();
  ASSERT_NE(fresh.tracks[1].designRuntime, nullptr);
  EXPECT_EQ(fresh.tracks[1].designRuntime->design().synthesis.cutoff, 0.2);
  EXPECT_EQ(reopened.selectedTrack(), 0);
}

// Once a track stops, the pages its notes do not use go back to the main
// thread, but not while anything else holds its store.
TEST_F(SynthServiceTest, AStoppedTracksUnusedNotePagesAreGivenBack) {
  auto& synth = restart(false);
  synth.setActive(true);
  auto& studio = service->renderEngine().renderer().studio();
  std::vector<SynthTrackNote> notes;
  for (std::uint32_t id = 1; id <= 1'500; ++id) notes.push_back({id * 0.01, 0.01, id, id, 60, 90, 0, 0});
  studio.tracks[2].notes = std::make_shared<SynthNoteStorage>(std::move(notes));
  for (int page = 0; page < 6; ++page) studio.tracks[2].notes->addPage();
  service->renderEngine().applyWhileStopped();
  const auto refreshes = [&] {
    for (int tick = 0; tick < 10; ++tick) synth.refreshStatus();
    service->renderEngine().collect();
  };
  {
    const std::shared_ptr<SynthNoteStorage> reader = studio.tracks[2].notes;
    refreshes();
    EXPECT_EQ(reader->pageCount(), 8u);
  }
  refreshes();
  EXPECT_EQ(studio.tracks[2].notes->pageCount(), 2u);
  EXPECT_EQ(studio.tracks[2].notes->count(), 1'500u);
  EXPECT_EQ(studio.tracks[2].notes->note(1'499).id, 1'500u);
  EXPECT_EQ(synth.studioStatus().tracks[2].noteCount, 1'500);
}

}  // namespace
