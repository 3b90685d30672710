#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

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

// A session of the first version does not route input into the studio: the
// controls still take the opened track's sound, the same index included,
// the drum kit is told apart, and a clear of the selected track gives the
// controls the new track's sound.
TEST_F(SynthServiceTest, ASessionWithoutTrackInputStillLoadsTheSelectedTracksSound) {
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Old.kestloop";
  {
    auto& synth = restart(false);
    synth.selectInstrument(0, QStringLiteral("drumKit"));
    synth.selectInstrument(1, QStringLiteral("marimba"));
    synth.setSelectedTrack(1);
    const StudioOutcome saved = finishedOutcome(synth.saveSession(package));
    ASSERT_TRUE(saved) << saved.error().toStdString();
  }
  QFile file(QString::fromStdString((package / "session.json").string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto json = nlohmann::json::parse(file.readAll().toStdString());
  file.close();
  json["version"] = 1;
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(json.dump()));
  file.close();

  auto& synth = restart(false);
  synth.setSelectedTrack(1);
  ASSERT_EQ(synth.instrument(), SynthInstrument::aetherGlass);
  const StudioOutcome opened = finishedOutcome(synth.loadSession(package));
  ASSERT_TRUE(opened) << opened.error().toStdString();
  EXPECT_EQ(synth.selectedTrack(), 1);
  EXPECT_EQ(synth.instrument(), SynthInstrument::marimba) << "the kept index still loads the opened sound";

  // Without input the selection leaves the controls; the drum kit still shows.
  synth.setSelectedTrack(0);
  EXPECT_EQ(synth.instrument(), SynthInstrument::marimba);
  EXPECT_TRUE(synth.isDrumKitSelected());
  EXPECT_EQ(synth.soundTitle(), QStringLiteral("Drum Kit"));

  synth.clearTrack(0);
  EXPECT_FALSE(synth.isDrumKitSelected());
  EXPECT_EQ(synth.instrument(), SynthInstrument::aetherGlass) << "the controls hold the new track's sound";
  EXPECT_EQ(synth.parameters().brightness, synthStudioTrackSound().brightness);
}

// "Clear track…" leaves a new track: notes, instrument, effects and drum
// settings go, the selected track's sound reaches the controls, and
// clearing another track leaves the controls alone.
TEST_F(SynthServiceTest, AFreshStudioReportsTheInitialStatusAndALoopItsPositionAndMemory) {
  auto& synth = restart(false);
  EXPECT_EQ(synth.studioStatus(), SynthStudioStatus::initial());

  synth.setStudioSongMode(false);
  auto& studio = service->renderEngine().renderer().studio();
  studio.tracks[0].audio = std::make_shared<SynthLoopAudio>(384'000);
  ++studio.tracks[0].revision;
  studio.position = 192'000;
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();
  const SynthStudioStatus& status = synth.studioStatus();
  EXPECT_DOUBLE_EQ(status.position, 0.5);
  EXPECT_DOUBLE_EQ(status.beat, 8);
  EXPECT_TRUE(status.tracks[0].hasAudio);
  EXPECT_EQ(status.memoryBytes, 3'072'000);
}

TEST_F(SynthServiceTest, ClearingATrackGivesItANewTracksDefaults) {
  auto& synth = restart(false);
  synth.setActive(true);
  synth.selectInstrument(0, QStringLiteral("drumKit"));
  synth.setDrumStyle(SynthDrumStyle::glitch);
  synth.generateDrumKit(false);
  synth.addStudioPedal(SynthPedalKind::reverb);
  synth.selectInstrument(0, QStringLiteral("marimba"));
  synth.addStudioPedal(SynthPedalKind::tremolo);
  synth.selectInstrument(1, QStringLiteral("warmCello"));
  auto& studio = service->renderEngine().renderer().studio();
  for (std::size_t track : {0u, 1u}) {
    studio.tracks[track].notes = std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{{0, 1, 1, 5, 60, 90, 0, 0}});
    ++studio.tracks[track].revision;
  }
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();
  ASSERT_EQ(synth.studioStatus().tracks[0].pedals.size(), 2u);
  ASSERT_EQ(synth.instrument(), SynthInstrument::marimba);

  synth.clearTrack(0);
  const SynthTrackInfo& cleared = synth.studioStatus().tracks[0];
  EXPECT_EQ(cleared.noteCount, 0);
  EXPECT_TRUE(cleared.pedals.empty());
  EXPECT_EQ(cleared.instrumentID, QStringLiteral("aetherGlass"));
  EXPECT_EQ(cleared.drumStyle, SynthDrumStyle::classic);
  EXPECT_EQ(cleared.drumKitSeed, 0u);
  EXPECT_TRUE(studio.tracks[0].pedals.empty()) << "the renderer's chain too";
  EXPECT_EQ(synth.instrument(), SynthInstrument::aetherGlass);
  EXPECT_FALSE(synth.soundDesign()) << "the controls hold the new track's sound";
  EXPECT_EQ(synth.parameters().brightness, synthStudioTrackSound().brightness);

  // Another track's take holds every clear.
  studio.tracks[2].recording = true;
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();
  synth.clearTrack(1);
  EXPECT_EQ(synth.studioStatus().tracks[1].noteCount, 1);
  studio.tracks[2].recording = false;
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();

  synth.selectInstrument(0, QStringLiteral("vibraphone"));
  synth.clearTrack(1);
  EXPECT_EQ(synth.studioStatus().tracks[1].instrumentID, QStringLiteral("aetherGlass"));
  EXPECT_EQ(synth.instrument(), SynthInstrument::vibraphone) << "another track's clear leaves the controls";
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

// Switched off, the tracks let go of what they play through (runtimes,
// delay lines, space echoes) and the song stops at its start, its notes and
// settings kept. Switched on, the tracks that sound get their design's
// runtime and their memory again; a track that does not sound gets none.
TEST_F(SynthServiceTest, TheSwitchOffLetsTheTracksGoAndTheSwitchOnRebuildsThoseThatSound) {
  auto& synth = restart(false);
  synth.setActive(true);
  synth.enableTrackInput();
  SynthPedalSettings reverb;
  reverb.id = QUuid::createUuid();
  reverb.kind = SynthPedalKind::reverb;
  const auto designTrack = [&](int track, double cutoff) {
    synth.setSelectedTrack(track);
    SynthParameters parameters = synth.parameters();
    SynthSoundDesign design;
    design.synthesis.enabled = true;
    design.synthesis.cutoff = cutoff;
    design.effects = {reverb};
    parameters.design = design;
    parameters.space = 0.5;
    synth.apply(parameters);
  };
  designTrack(1, 0.3);
  designTrack(2, 0.6);
  synth.setSelectedTrack(0);
  auto& studio = service->renderEngine().renderer().studio();
  studio.tracks[1].notes = std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{{0, 3, 1, 6, 64, 90, 0, 0}});
  studio.tracks[1].contentEndBeat = 4;
  service->renderEngine().applyWhileStopped();
  // No sound server here: the studio is started where the stream would.
  studio.togglePlayback();
  render(2'048);
  ASSERT_TRUE(studio.playing);
  ASSERT_GT(studio.position, 0);
  for (const int track : {1, 2}) {
    ASSERT_NE(studio.tracks[track].designRuntime, nullptr) << track;
    ASSERT_TRUE(studio.tracks[track].pedals.at(0).hasDelay()) << track;
    ASSERT_TRUE(studio.tracks[track].spaceEffect) << track;
  }

  synth.setActive(false);
  EXPECT_FALSE(studio.playing);
  EXPECT_EQ(studio.position, 0);
  for (const SynthStudioTrack& track : studio.tracks) {
    EXPECT_EQ(track.designRuntime, nullptr);
    EXPECT_FALSE(track.spaceEffect);
    EXPECT_TRUE(std::ranges::none_of(track.pedals, &SynthPedalDSP::hasDelay));
  }
  EXPECT_EQ(renderer().designRuntime(), nullptr);
  EXPECT_TRUE(renderer().voices().empty());
  EXPECT_FALSE(synth.studioStatus().playing);
  EXPECT_EQ(synth.studioStatus().tracks.at(1).noteCount, 1);
  EXPECT_EQ(synth.studioStatus().tracks.at(1).pedals, std::vector<SynthPedalSettings>{reverb});

  synth.setActive(true);
  render(256);
  const SynthStudioTrack& sounding = studio.tracks[1];
  ASSERT_NE(sounding.designRuntime, nullptr);
  EXPECT_EQ(sounding.designRuntime->design().synthesis.cutoff, 0.3);
  EXPECT_TRUE(sounding.pedals.at(0).hasDelay());
  EXPECT_TRUE(sounding.spaceEffect);
  EXPECT_TRUE(studio.tracks[0].spaceEffect) << "the selected track plays the keys";
  EXPECT_EQ(studio.tracks[2].designRuntime, nullptr) << "no notes, not selected";
  EXPECT_FALSE(studio.tracks[2].pedals.at(0).hasDelay());
  EXPECT_FALSE(studio.tracks[2].spaceEffect);
  // The song starts again from its beginning, its track on its own design.
  studio.togglePlayback();
  render(2'048);
  const auto voice = std::ranges::find_if(renderer().voices(), [](const SynthVoice& v) { return v.trackID == 1; });
  ASSERT_NE(voice, renderer().voices().end());
  EXPECT_EQ(voice->designRuntime, sounding.designRuntime.get());
}

// Idle, the tracks give up what they play through: every effect's line on
// a track that is not selected and its echo, and on the selected track
// (which plays the keys) only a bypassed effect's line. A selection gives
// them back before the newly selected track sounds.
TEST_F(SynthServiceTest, TheIdleTrimTakesTheTracksSilentEffectsAndASelectionGivesThemBack) {
  auto& synth = restart(false);
  synth.setActive(true);
  synth.enableTrackInput();
  const auto designTrack = [&](int track) {
    synth.setSelectedTrack(track);
    SynthParameters parameters = synth.parameters();
    SynthSoundDesign design;
    design.synthesis.enabled = true;
    for (const auto kind : {SynthPedalKind::analogDelay, SynthPedalKind::tapeEcho}) {
      SynthPedalSettings effect;
      effect.id = QUuid::createUuid();
      effect.kind = kind;
      effect.mix = 0.5;
      design.effects.push_back(effect);
    }
    design.effects[0].bypassed = true;
    parameters.design = design;
    parameters.space = 0.5;
    synth.apply(parameters);
  };
  designTrack(1);
  designTrack(0);
  render(256);
  auto& studio = service->renderEngine().renderer().studio();
  for (const int track : {0, 1}) {
    ASSERT_EQ(studio.tracks[track].pedals.size(), 2u) << track;
    ASSERT_TRUE(std::ranges::all_of(studio.tracks[track].pedals, &SynthPedalDSP::hasDelay)) << track;
    ASSERT_TRUE(studio.tracks[track].spaceEffect) << track;
  }
  const std::int64_t before = synth.studioStatus().memoryBytes;

  // The meter's tick asks for the trim.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        render(2'400);
        return !studio.tracks[1].spaceEffect;
      },
      20'000));
  EXPECT_TRUE(std::ranges::none_of(studio.tracks[1].pedals, &SynthPedalDSP::hasDelay));
  EXPECT_FALSE(studio.tracks[0].pedals[0].hasDelay()) << "bypassed on the selected track";
  EXPECT_TRUE(studio.tracks[0].pedals[1].hasDelay()) << "in use on the selected track";
  EXPECT_TRUE(studio.tracks[0].spaceEffect) << "the selected track's echo";
  synth.refreshStatus();
  EXPECT_LT(synth.studioStatus().memoryBytes, before);

  // Selected, track 1 plays the keys through its effect in use and its echo
  // (its bypassed effect may be trimmed again).
  synth.setSelectedTrack(1);
  render(256);
  EXPECT_TRUE(studio.tracks[1].pedals[1].hasDelay());
  EXPECT_TRUE(studio.tracks[1].spaceEffect);
}

// A take on track 0 with two effects, as the renderer records it: the
// service's studio is started where the stream would.
class SynthTakeTest : public SynthServiceTest {
 protected:
  SynthesizerService& withEffects() {
    auto& synth = restart(false);
    synth.setActive(true);
    synth.enableTrackInput();
    synth.addStudioPedal(SynthPedalKind::tremolo);
    synth.addStudioPedal(SynthPedalKind::reverb);
    const auto pedals = synth.studioStatus().tracks[0].pedals;
    EXPECT_EQ(pedals.size(), 2u);
    if (pedals.size() == 2) {
      tremolo = pedals[0];
      reverb = pedals[1];
    }
    return synth;
  }
  SynthTrackStudio& studio() { return service->renderEngine().renderer().studio(); }
  void startTake() {
    SynthStudioTake take = SynthTrackStudio::prepareTake();
    ASSERT_TRUE(studio().startMIDIRecording(0, take));
    service->renderEngine().applyWhileStopped();
    service->refreshStatus();
    ASSERT_TRUE(service->studioStatus().tracks[0].isRecording);
  }
  // The session saved and opened in a new service, as after a restart; none
  // when either fails.
  SynthesizerService* reopenedAfterSaving(SynthesizerService& synth) {
    QTemporaryDir folder;
    const fs::path package = fs::path(folder.path().toStdString()) / "Take.kestloop";
    const StudioOutcome saved = finishedOutcome(synth.saveSession(package));
    EXPECT_TRUE(saved) << saved.error().toStdString();
    if (!saved) return nullptr;
    auto& reopened = restart(false);
    const StudioOutcome opened = finishedOutcome(reopened.loadSession(package));
    EXPECT_TRUE(opened) << opened.error().toStdString();
    return opened ? &reopened : nullptr;
  }
  // A take that turns the reverb up at beat 4, stopped: three points.
  void takeWithALouderReverb() {
    startTake();
    studio().position = 96'000;
    SynthPedalSettings louder = reverb;
    louder.amount = 0.8;
    service->updateStudioPedal(louder);
    service->stopStudio();
  }
  void key(std::uint8_t note, bool down) {
    auto& renderer = service->renderEngine().renderer();
    renderer.play(down ? SynthMIDIMessage::noteOn(0, note, 100) : SynthMIDIMessage::noteOff(0, note, 0));
  }

  SynthPedalSettings tremolo;
  SynthPedalSettings reverb;
};

// The effect operations' guards: a change, a move and a removal go on while
// the studio works, only a change while a take runs; an add waits for both.
// The designer's own sample work refuses none of them.
TEST_F(SynthTakeTest, EffectOperationsKeepToTheirOwnGuards) {
  auto& synth = withEffects();
  const auto chain = [&] { return synth.studioStatus().tracks[0].pedals; };
  auto& designer = synth.soundDesigner();
  designer.busy = true;
  synth.addStudioPedal(SynthPedalKind::chorus);
  ASSERT_EQ(chain().size(), 3u) << "the designer's sample work does not hold an add";
  designer.busy = false;

  synth.setStudioWorking(true);
  synth.addStudioPedal(SynthPedalKind::lowpass);
  EXPECT_EQ(chain().size(), 3u) << "an add waits while the studio works";
  SynthPedalSettings louder = reverb;
  louder.amount = 0.9;
  synth.updateStudioPedal(louder);
  EXPECT_DOUBLE_EQ(chain()[1].amount, 0.9);
  EXPECT_FALSE(synth.studioMessage());
  synth.moveStudioPedal(reverb.id, -1);
  ASSERT_EQ(chain()[0].id, reverb.id);
  synth.removeStudioPedal(tremolo.id);
  ASSERT_EQ(chain().size(), 2u);
  synth.setStudioWorking(false);

  startTake();
  const auto before = chain();
  synth.addStudioPedal(SynthPedalKind::lowpass);
  synth.moveStudioPedal(reverb.id, 1);
  synth.removeStudioPedal(reverb.id);
  EXPECT_EQ(chain(), before) << "a take holds the chain's shape";
  louder.amount = 0.2;
  synth.updateStudioPedal(louder);
  EXPECT_DOUBLE_EQ(chain()[0].amount, 0.2);
  EXPECT_EQ(studio().tracks[0].automation.size(), 3u) << "the change in the take is a point";
}

// An effect change while the track records is a point at the playhead; past
// the 16,384 points the take stops, keeps what it has and says so. Removing
// an effect takes its points, and the saved session opens with all four
// tracks.
TEST_F(SynthTakeTest, EffectChangesInATakeAreAutomationThatLeavesWithItsEffect) {
  auto& synth = withEffects();
  synth.setTrackMix(3, 0.4, true, false);
  synth.selectInstrument(2, QStringLiteral("drumKit"));
  startTake();
  EXPECT_EQ(studio().tracks[0].automation.size(), 2u) << "one seed point per effect";
  studio().position = 96'000;
  SynthPedalSettings louder = reverb;
  louder.amount = 0.8;
  synth.updateStudioPedal(louder);
  ASSERT_EQ(studio().tracks[0].automation.size(), 3u);
  EXPECT_DOUBLE_EQ(studio().tracks[0].automation[2].beat, 4.0);
  EXPECT_EQ(studio().tracks[0].automation[2].settings, louder);
  SynthPedalSettings slower = tremolo;
  slower.character = 0.7;
  synth.updateStudioPedal(slower);
  key(60, true);
  key(60, false);
  synth.stopStudio();
  synth.refreshStatus();
  ASSERT_FALSE(synth.studioStatus().tracks[0].isRecording);
  ASSERT_EQ(synth.studioStatus().tracks[0].noteCount, 1);
  EXPECT_EQ(synth.studioStatus().tracks[0].automationCount, 4);
  // Two note pages, the points and the two effects at least.
  EXPECT_GT(synth.studioStatus().memoryBytes, 2 * 32'768 + 4 * 128 + 2 * 464);

  synth.removeStudioPedal(reverb.id);
  const auto& points = studio().tracks[0].automation;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].settings.id, tremolo.id);
  EXPECT_EQ(points[1].settings, slower);

  const SynthesizerService* reopened = reopenedAfterSaving(synth);
  ASSERT_NE(reopened, nullptr);
  const auto& tracks = reopened->studioStatus().tracks;
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[0].noteCount, 1);
  ASSERT_EQ(tracks[0].pedals.size(), 1u);
  EXPECT_EQ(tracks[0].pedals[0].id, tremolo.id);
  EXPECT_EQ(tracks[2].instrumentID, QStringLiteral("drumKit"));
  EXPECT_TRUE(tracks[3].muted);
  EXPECT_EQ(studio().tracks[0].automation.size(), 2u);
}

// Every update in a take is a point, also one that changes nothing (the
// same sidechain source picked again), and one only; an effect the track
// does not hold gets none.
TEST_F(SynthTakeTest, EachUpdateInATakeIsOnePointEvenWhenNothingChanged) {
  auto& synth = withEffects();
  synth.addStudioPedal(SynthPedalKind::sidechainCompressor);
  ASSERT_EQ(synth.studioStatus().tracks[0].pedals.size(), 3u);
  SynthPedalSettings ducker = synth.studioStatus().tracks[0].pedals[2];
  ducker.sidechainTrack = 1;
  synth.updateStudioPedal(ducker);
  startTake();
  const auto& points = studio().tracks[0].automation;
  ASSERT_EQ(points.size(), 3u) << "one seed point per effect";
  studio().position = 48'000;  // beat 2
  synth.updateStudioPedal(ducker);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_DOUBLE_EQ(points[3].beat, 2.0);
  EXPECT_EQ(points[3].settings, ducker);

  ducker.sidechainTrack = 2;
  ducker.mix = 1.5;
  synth.updateStudioPedal(ducker);
  ASSERT_EQ(points.size(), 5u) << "a change is one point too";
  EXPECT_EQ(points[4].settings.sidechainTrack, 2);
  EXPECT_DOUBLE_EQ(points[4].settings.mix, 1.0) << "the settings as normalised";
  EXPECT_DOUBLE_EQ(studio().tracks[0].pedals[2].settings().mix, 1.0);

  SynthPedalSettings stranger = ducker;
  stranger.id = QUuid::createUuid();
  synth.updateStudioPedal(stranger);
  EXPECT_EQ(points.size(), 5u);
}

// A sound without a design on the selected track (a plain instrument) leaves
// the track its effects and the points recorded for them; the session keeps
// both.
TEST_F(SynthTakeTest, ASoundWithoutADesignKeepsTheTracksEffectsAndAutomation) {
  auto& synth = withEffects();
  takeWithALouderReverb();
  synth.refreshStatus();
  ASSERT_EQ(synth.studioStatus().tracks[0].automationCount, 3);

  SynthParameters plain = defaultSynthParameters();
  plain.instrument = SynthInstrument::marimba;
  synth.apply(plain);
  synth.refreshStatus();
  EXPECT_EQ(studio().tracks[0].sound.instrument, SynthInstrument::marimba);
  EXPECT_EQ(synth.studioStatus().tracks[0].automationCount, 3);
  ASSERT_EQ(studio().tracks[0].pedals.size(), 2u);
  EXPECT_EQ(studio().tracks[0].pedals[0].settings().id, tremolo.id);
  EXPECT_EQ(synth.studioStatus().tracks[0].pedals.size(), 2u);

  const SynthesizerService* reopened = reopenedAfterSaving(synth);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->studioStatus().tracks[0].pedals.size(), 2u);
  EXPECT_EQ(studio().tracks[0].automation.size(), 3u);
}

// While the studio takes input the sound in force carries the selected
// track's effects as its automation plays them, not as the design stores them.
TEST_F(SynthTakeTest, TheSoundInForceCarriesTheEffectsAsTheTracksAutomationPlaysThem) {
  auto& synth = withEffects();
  startTake();
  key(60, true);
  key(60, false);
  studio().position = 96'000;  // beat 4
  SynthPedalSettings louder = reverb;
  louder.amount = 0.8;
  synth.updateStudioPedal(louder);
  synth.stopStudio();
  synth.updateStudioPedal(reverb);
  ASSERT_DOUBLE_EQ(synth.liveEffects()[1].amount, reverb.amount);

  synth.setStudioSongMode(false);
  studio().togglePlayback(true);
  render(100'000);
  ASSERT_GT(studio().position, 96'000);
  const auto effects = synth.parameters().design->effects;
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[1], louder);
  EXPECT_EQ(synth.soundDesigner().liveEffects(), effects) << "the designer edits them as they play";
}

// Live input gives the selected track the sound played, also over its
// recorded audio: instrument, controls, a design's effects; points of an
// effect the new chain lacks go.
TEST_F(SynthTakeTest, LiveInputGivesATrackWithRecordedAudioTheSoundPlayed) {
  auto& synth = withEffects();
  takeWithALouderReverb();
  studio().tracks[0].audio = std::make_shared<SynthLoopAudio>(384'000);
  ++studio().tracks[0].revision;
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();
  ASSERT_TRUE(synth.studioStatus().tracks[0].hasAudio);
  ASSERT_EQ(studio().tracks[0].automation.size(), 3u);

  SynthParameters played = synth.parameters();
  played.instrument = SynthInstrument::marimba;
  played.brightness = 0.9;
  synth.apply(played);
  const SynthStudioTrack& track = studio().tracks[0];
  EXPECT_EQ(track.sound.instrument, SynthInstrument::marimba);
  EXPECT_DOUBLE_EQ(track.sound.brightness, 0.9);
  EXPECT_EQ(track.instrumentID, rawValueString(SynthInstrument::marimba));
  ASSERT_TRUE(track.audio) << "the recorded audio stays";

  SynthParameters preset = synth.parameters();
  SynthSoundDesign design;
  SynthPedalSettings grit;
  grit.kind = SynthPedalKind::distortion;
  grit.id = QUuid::createUuid();
  design.effects = {tremolo, grit};
  preset.design = design;
  synth.apply(preset);
  synth.refreshStatus();
  ASSERT_EQ(track.pedals.size(), 2u);
  EXPECT_EQ(track.pedals[0].settings().id, tremolo.id);
  EXPECT_EQ(track.pedals[1].settings().id, grit.id);
  ASSERT_EQ(track.automation.size(), 1u) << "the reverb's points go";
  EXPECT_EQ(track.automation[0].settings.id, tremolo.id);
  ASSERT_TRUE(track.sound.design);
  EXPECT_EQ(track.sound.design->effects.size(), 2u);
  EXPECT_EQ(synth.studioStatus().tracks[0].pedals.size(), 2u);
}

// A change of the sound keeps the echo of its space and what rings in it;
// space 0 leaves it silent rather than cut.
TEST_F(SynthTakeTest, ASoundChangeKeepsTheRingingEchoOfItsSpace) {
  auto& synth = restart(false);
  synth.setActive(true);
  synth.enableTrackInput();
  SynthParameters played = synth.parameters();
  played.space = 0.58;
  synth.apply(played);
  ASSERT_TRUE(studio().tracks[0].spaceEffect);
  const QUuid echo = studio().tracks[0].spaceEffect->settings().id;
  key(60, true);
  render(4'800);
  key(60, false);
  render(480);
  ASSERT_TRUE(studio().tracks[0].spaceEffect->isRinging());

  played.brightness = 0.2;
  synth.apply(played);
  const auto& kept = studio().tracks[0].spaceEffect;
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->settings().id, echo);
  EXPECT_TRUE(kept->isRinging()) << "the tail goes on";
  EXPECT_DOUBLE_EQ(kept->settings().mix, 0.58 * 0.28);

  played.space = 0.3;
  synth.apply(played);
  EXPECT_EQ(kept->settings().id, echo);
  EXPECT_DOUBLE_EQ(kept->settings().mix, 0.3 * 0.28);
  EXPECT_DOUBLE_EQ(kept->settings().character, (0.3 * 0.47 + 0.18) / 0.82);
  played.space = 0;
  synth.apply(played);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->settings().id, echo);
  EXPECT_DOUBLE_EQ(kept->settings().mix, 0);
  render(256);
  EXPECT_TRUE(kept->isRinging()) << "its line ends on its own";
}

// A take keeps one page of free slots ahead of it, a page a refresh; once
// it stops, the track keeps the pages its notes fill.
TEST_F(SynthTakeTest, ATakeGrowsItsStoreAPageAtATimeAndKeepsWhatItFillsAfterwards) {
  struct Case {
    std::size_t notes;
    std::size_t pagesWhileRecording;
    std::size_t pagesAfterwards;
  };
  for (const Case c : {Case{1'024, 2, 1}, Case{1'025, 3, 2}}) {
    auto& synth = withEffects();
    startTake();
    const auto refresh = [&] {
      service->renderEngine().applyWhileStopped();
      synth.refreshStatus();
      service->renderEngine().applyWhileStopped();
    };
    refresh();
    ASSERT_EQ(studio().tracks[0].notes->pageCount(), 2u) << "an armed track holds two pages";
    studio().tracks[0].notes->setCount(c.notes);
    refresh();
    refresh();
    EXPECT_EQ(studio().tracks[0].notes->pageCount(), c.pagesWhileRecording) << c.notes;

    synth.stopStudio();
    refresh();
    EXPECT_EQ(studio().tracks[0].notes->pageCount(), c.pagesAfterwards) << c.notes;
  }
}

TEST_F(SynthTakeTest, TheAutomationLimitStopsTheTakeAndKeepsIt) {
  auto& synth = withEffects();
  startTake();
  key(64, true);
  key(64, false);
  auto& points = studio().tracks[0].automation;
  while (points.size() < SynthStudioTrack::maximumAutomationPoints) points.push_back({1, tremolo});
  SynthPedalSettings changed = tremolo;
  changed.amount = 0.9;
  synth.updateStudioPedal(changed);
  EXPECT_EQ(points.size(), SynthStudioTrack::maximumAutomationPoints);
  synth.refreshStatus();
  EXPECT_FALSE(synth.studioStatus().tracks[0].isRecording);
  EXPECT_FALSE(synth.studioStatus().playing);
  EXPECT_EQ(synth.studioStatus().tracks[0].noteCount, 1);
  const QString limit = QStringLiteral("Effect automation limit reached. Recording stopped; your take is preserved.");
  EXPECT_EQ(synth.studioMessage(), limit);
  EXPECT_EQ(studio().tracks[0].pedals[0].settings(), changed) << "the change itself still applies";
  // Another text takes the line; the next refresh brings the studio's back.
  synth.setSelectedTrack(1);
  auto capture = synth.captureImprint();
  ASSERT_EQ(synth.studioMessage(), QStringLiteral("Record a track before capturing its imprint."));
  synth.refreshStatus();
  EXPECT_EQ(synth.studioMessage(), limit);
}

// The save by path (the update relaunch's) ends a running take first: the
// held note is closed and saved.
TEST_F(SynthTakeTest, SavingByPathEndsARunningTakeAndSavesItWhole) {
  auto& synth = withEffects();
  startTake();
  EXPECT_TRUE(synth.studioTakeRuns());
  key(60, true);
  key(60, false);
  key(67, true);
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Recovery.kestloop";
  const StudioOutcome saved = finishedOutcome(synth.saveSession(package));
  ASSERT_TRUE(saved) << saved.error().toStdString();
  synth.refreshStatus();
  EXPECT_FALSE(synth.studioStatus().tracks[0].isRecording);
  EXPECT_FALSE(synth.studioStatus().playing);
  EXPECT_FALSE(synth.studioTakeRuns());
  const auto read = readSynthStudioPackage(package);
  ASSERT_TRUE(read) << read.error().toStdString();
  ASSERT_TRUE(read->notes[0]);
  ASSERT_EQ(read->notes[0]->count(), 2u);
  EXPECT_EQ(read->notes[0]->note(1).pitch, 67);
}

// A score's sound plays live while the studio takes input, but the
// selected track keeps its own, and gets the live sound back once the
// performance ends (here at once: no sound server).
TEST_F(SynthServiceTest, AScoresSoundLeavesTheSelectedTrackAsItWas) {
  auto& synth = restart(false);
  synth.setActive(true);
  synth.selectInstrument(0, QStringLiteral("marimba"));
  ASSERT_EQ(synth.instrument(), SynthInstrument::marimba);
  const double brightness = synth.brightness();
  SynthParameters score = synth.parameters();
  score.instrument = SynthInstrument::concertPiano;
  score.brightness = 0.9;
  synth.applyPerformanceSound(score);
  render(256);
  EXPECT_EQ(synth.instrument(), SynthInstrument::concertPiano);
  EXPECT_EQ(renderer().parameters().instrument, SynthInstrument::concertPiano);
  EXPECT_EQ(synth.studioStatus().tracks[0].instrumentID, QStringLiteral("marimba"));
  EXPECT_EQ(service->renderEngine().renderer().studio().tracks[0].sound.instrument, SynthInstrument::marimba);

  SynthPerformance performance;
  performance.duration = 0.5;
  performance.events = {{0, SynthPerformance::On{1, 60, 100, 0}}};
  const auto played = QCoro::waitFor(synth.perform(performance));
  EXPECT_FALSE(played);
  EXPECT_EQ(synth.instrument(), SynthInstrument::marimba);
  EXPECT_EQ(synth.brightness(), brightness);
  render(256);
  EXPECT_EQ(renderer().parameters().instrument, SynthInstrument::marimba);
  EXPECT_EQ(service->renderEngine().renderer().studio().tracks[0].sound.instrument, SynthInstrument::marimba);
}

// A change between song and loop starts the playhead at 0; a quantize
// strength is stored as given (its use clamps it) and saved as it acts.
TEST_F(SynthServiceTest, ModeChangesRewindAndAQuantizeStrengthIsKeptAsGiven) {
  auto& synth = restart(false);
  for (const bool song : {false, true}) {
    synth.seekStudio(2);
    ASSERT_EQ(synth.studioStatus().beat, 4.0);
    synth.setStudioSongMode(song);
    EXPECT_EQ(synth.studioStatus().beat, 0.0) << song;
    EXPECT_EQ(synth.studioStatus().songMode, song);
  }
  synth.setQuantization({true, SynthQuantizeGrid::eighth, 2.5});
  EXPECT_EQ(synth.quantization(0).strength, 2.5);
  EXPECT_EQ(synth.studioStatus().tracks[0].quantization, (SynthQuantization{true, SynthQuantizeGrid::eighth, 2.5}));
  EXPECT_EQ(service->renderEngine().renderer().studio().tracks[0].quantization.strength, 2.5);
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Grid.kestloop";
  ASSERT_TRUE(finishedOutcome(synth.saveSession(package)));
  const auto read = readSynthStudioPackage(package);
  ASSERT_TRUE(read) << read.error().toStdString();
  EXPECT_EQ(read->document.tracks[0].quantization->strength, 1.0);
}

// Moving the playhead lets the tracks' sounding voices go, a held key's
// included.
TEST_F(SynthServiceTest, ASeekReleasesTheTracksVoicesAndMovesThePlayheadToTheBar) {
  auto& synth = restart(false);
  synth.setActive(true);
  synth.enableTrackInput();
  synth.pressPreviewNote(60, 100);
  render(256);
  ASSERT_EQ(renderer().voices().size(), 1u);
  ASSERT_TRUE(renderer().voices()[0].trackID.has_value());
  ASSERT_NE(renderer().voices()[0].stage, SynthEnvelopeStage::release);

  synth.seekStudio(3);
  render(256);
  EXPECT_EQ(renderer().voices()[0].stage, SynthEnvelopeStage::release);
  EXPECT_EQ(synth.studioStatus().beat, 8.0);
  synth.seekStudio(0);
  EXPECT_EQ(synth.studioStatus().beat, 0.0);
}

// Saving a session by path makes the folders it goes into; the document is
// of the current version whether or not the studio took input.
TEST_F(SynthServiceTest, ASessionSavedByPathMakesItsFolders) {
  auto& synth = restart(false);
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Not" / "Yet" / "Song.kestloop";
  const StudioOutcome saved = finishedOutcome(synth.saveSession(package));
  ASSERT_TRUE(saved) << saved.error().toStdString();
  const auto read = readSynthStudioPackage(package);
  ASSERT_TRUE(read) << read.error().toStdString();
  EXPECT_EQ(read->document.version, SynthStudioDocument::currentVersion);
}

// A long mix still rendering when the service goes away stops there and
// leaves no file behind.
TEST_F(SynthServiceTest, AMixExportEndsWithTheServiceAndLeavesNoFile) {
  auto& synth = restart(false);
  auto& studio = service->renderEngine().renderer().studio();
  // A day of song: its render would outlast the test many times over.
  studio.tracks[0].notes =
      std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{{172'800, 1, 1, 5, 60, 90, 0, 0}});
  studio.tracks[0].contentEndBeat = 172'801;
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();
  QTemporaryDir folder;
  const QDir shown(folder.path());
  const auto files = [&] { return shown.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); };
  auto exporting = synth.saveStudio(fs::path(folder.path().toStdString()) / "Mix.caf", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files().isEmpty(); }, 20'000)) << "the export never started writing";
  service.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return files().isEmpty(); }, 20'000))
      << "the render went on: " << files().join(", ").toStdString();
  // The save's last step runs once the pool hands the ended render back.
  EXPECT_TRUE(QTest::qWaitFor([&] { return exporting.isReady(); }, 20'000)) << "the save never ended";
}

// A composed song clears the imprint and its switch, and keeps the blend
// and formant the user set.
TEST_F(SynthServiceTest, AComposedSongKeepsTheImprintBlendAndFormant) {
  auto& synth = restart(false);
  synth.setCapturedImprint(SynthImprint{});
  synth.setImprintEnabled(true);
  synth.setImprintBlend(0.7);
  synth.setImprintFormant(5);
  SynthStudioSnapshot song;
  song.document.tracks.resize(4);
  ASSERT_TRUE(QCoro::waitFor(synth.installComposedSong(song, {})));
  EXPECT_FALSE(synth.capturedImprint());
  EXPECT_FALSE(synth.imprintEnabled());
  EXPECT_EQ(synth.imprintBlend(), 0.7);
  EXPECT_EQ(synth.imprintFormant(), 5);
}

// A stop requested while an install restores its studio on the worker
// leaves the studio as it was; each install answers false.
TEST_F(SynthServiceTest, AStopDuringAnInstallsRestoreChangesNothing) {
  auto& synth = restart(false);
  SynthStudioSnapshot song;
  song.document.tracks.resize(4);
  song.document.bpm = 77;
  const auto before = synth.studioStatus();
  for (int install = 0; install < 3; ++install) {
    std::stop_source stop;
    auto installing = install == 0   ? synth.installComposedSong(song, stop.get_token())
                      : install == 1 ? synth.installTrackNotes(1, song, stop.get_token())
                                     : synth.installTrackSettings(1, song, stop.get_token());
    stop.request_stop();
    EXPECT_FALSE(QCoro::waitFor(installing)) << install;
    synth.refreshStatus();
    EXPECT_EQ(synth.studioStatus(), before) << install;
  }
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

// A take needs the synthesizer on and its sound: switched off, Record arms
// nothing; on without a sound server, Record and Play say why instead.
TEST_F(SynthServiceTest, RecordAndPlayArmNothingWhileOffAndSayWhyWithoutSound) {
  auto& synth = restart(false);
  synth.startTrackRecording(0);
  synth.refreshStatus();
  EXPECT_FALSE(synth.studioStatus().tracks[0].isRecording);
  EXPECT_FALSE(synth.studioStatus().playing);
  EXPECT_FALSE(synth.studioMessage());
  // Pressed while the stream is still being made: each waits for the
  // server's answer, then says why it is silent.
  synth.setActive(true);
  synth.startTrackRecording(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return synth.studioMessage().has_value(); }, 10'000));
  synth.refreshStatus();
  EXPECT_TRUE(synth.audioError());
  EXPECT_EQ(synth.studioMessage(), synth.audioError());
  EXPECT_FALSE(synth.studioStatus().tracks[0].isRecording);
  EXPECT_FALSE(synth.studioStatus().playing);
  auto& again = restart(false);
  again.setActive(true);
  again.toggleStudioPlayback();
  ASSERT_TRUE(QTest::qWaitFor([&] { return again.studioMessage().has_value(); }, 10'000));
  EXPECT_EQ(again.studioMessage(), again.audioError()) << "Play says why it is silent too";
  again.refreshStatus();
  EXPECT_FALSE(again.studioStatus().playing);
}

}  // namespace
