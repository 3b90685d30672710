#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "app/synth/sound-design/SynthFactoryPresets.h"
#include "app/synth/sound-design/SynthSampleStore.h"
#include "app/synth/sound-design/SynthDesignRuntime.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "core/JSONWriter.h"
#include "tests/app/audio/visualizer/ToneWave.h"
#include "tests/app/platform/audio/audiomidi/FakeMIDISequencer.h"
#include "tests/app/support/PoolWorkDrain.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::SynthServiceTest;

TEST_F(SynthServiceTest, AServiceThatDoesNotPersistReadsTheRegisteredDefaultsAndWritesNothing) {
  auto& synth = restart(false);
  EXPECT_EQ(synth.instrument(), SynthInstrument::aetherGlass);
  EXPECT_EQ(synth.tuningCents(), 0);
  EXPECT_EQ(synth.brightness(), 0.48);
  EXPECT_EQ(synth.texture(), 0.28);
  EXPECT_EQ(synth.motion(), 0.2);
  EXPECT_EQ(synth.space(), 0.28);
  EXPECT_EQ(synth.masterGain(), 0.82);
  EXPECT_EQ(synth.keyboardOctave(), 4);
  synth.setInstrument(SynthInstrument::marimba);
  synth.shiftKeyboardOctave(2);
  EXPECT_FALSE(defaults->hasStoredValue(QStringLiteral("synthInstrument")));
  EXPECT_FALSE(defaults->hasStoredValue(QStringLiteral("synthKeyboardOctave")));
}

TEST_F(SynthServiceTest, AssignmentsAreClampedAndWritten) {
  auto& synth = restart();
  synth.setBrightness(1.5);
  EXPECT_EQ(synth.brightness(), 1.0);
  EXPECT_EQ(defaults->doubleValue(QStringLiteral("synthBrightness")), 1.0);
  synth.setTuningCents(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(synth.tuningCents(), -100);
  synth.setMasterGain(-3);
  EXPECT_EQ(synth.masterGain(), 0);
  synth.setKeyboardOctave(12);
  EXPECT_EQ(synth.keyboardOctave(), 7);
  synth.shiftKeyboardOctave(-9);
  EXPECT_EQ(synth.keyboardOctave(), 1);
  // Assigning the current instrument writes every key again.
  defaults->removeObject(QStringLiteral("synthSpace"));
  synth.setInstrument(synth.instrument());
  EXPECT_TRUE(defaults->hasStoredValue(QStringLiteral("synthSpace")));
}

TEST_F(SynthServiceTest, DamagedStoredSettingsAreReadWithinTheirRanges) {
  restart();
  struct Case {
    const char* key;
    DefaultsValue stored;
  };
  for (const Case& c : {Case{"synthKeyboardOctave", DefaultsValue(0)}, Case{"synthTuningCents", DefaultsValue(250.0)},
                        Case{"synthBrightness", DefaultsValue(std::numeric_limits<double>::quiet_NaN())},
                        Case{"synthInstrument", DefaultsValue("ConcertPiano")},
                        Case{"synthSoundDesign", DefaultsValue(QByteArray("{\"version\": 1}"))}}) {
    defaults->set(QString::fromLatin1(c.key), c.stored);
  }
  auto& synth = restart();
  EXPECT_EQ(synth.keyboardOctave(), 1);
  // The stored tuning is clamped on reading too: a damaged setting never plays.
  EXPECT_EQ(synth.tuningCents(), 100);
  EXPECT_EQ(synth.brightness(), 0);
  EXPECT_EQ(synth.instrument(), SynthInstrument::aetherGlass);
  EXPECT_FALSE(synth.soundDesign());
  defaults->set(QStringLiteral("synthKeyboardOctave"), DefaultsValue(9));
  EXPECT_EQ(restart().keyboardOctave(), 7);
}

// A stored sound design that does not read (damaged, or written by a newer
// version) is kept aside once, so the next change of a knob, which stores the
// sound without it, loses nothing.
TEST_F(SynthServiceTest, AStoredDesignThatDoesNotReadIsKeptAsideBeforeAChangeReplacesIt) {
  restart();
  const QByteArray unread("{\"version\": 99, \"seed\": 7}");
  defaults->set(QStringLiteral("synthSoundDesign"), DefaultsValue(unread));
  auto& synth = restart();
  EXPECT_FALSE(synth.soundDesign());
  synth.setBrightness(0.5);
  EXPECT_EQ(defaults->data(QStringLiteral("synthSoundDesign.corrupt")), unread);
  restart().setBrightness(0.6);
  EXPECT_FALSE(defaults->hasStoredValue(QStringLiteral("synthSoundDesign.corrupt-2")));
  EXPECT_EQ(defaults->data(QStringLiteral("synthSoundDesign.corrupt")), unread);
}

TEST_F(SynthServiceTest, TheInstrumentOctaveAndDesignAreKeptAcrossARestart) {
  auto& synth = restart();
  synth.setInstrument(SynthInstrument::concertPiano);
  synth.shiftKeyboardOctave(1);
  SynthSoundDesign design;
  design.seed = std::numeric_limits<std::uint64_t>::max();
  design.synthesis.enabled = true;
  auto parameters = synth.parameters();
  parameters.design = design;
  synth.apply(parameters);
  auto& again = restart();
  EXPECT_EQ(again.instrument(), SynthInstrument::concertPiano);
  EXPECT_EQ(again.keyboardOctave(), 5);
  ASSERT_TRUE(again.soundDesign());
  EXPECT_EQ(*again.soundDesign(), design);
}

TEST_F(SynthServiceTest, TheDesignersShuffleMakesAStoredSoundAndUndoReturnsTheOldOne) {
  auto& synth = restart();
  synth.setTuningCents(-30);
  auto& designer = synth.soundDesigner();
  SynthInstrumentDesigning& shuffle = designer;
  shuffle.generateSound(77);
  ASSERT_TRUE(synth.soundDesign());
  EXPECT_EQ(synth.soundDesign()->seed, 77u);
  EXPECT_EQ(synth.instrument(), SynthInstrument::velvetCurrent);
  EXPECT_EQ(synth.tuningCents(), -30);
  const auto generated = *synth.soundDesign();
  EXPECT_EQ(*restart().soundDesign(), generated);
  auto& again = service;
  again->soundDesigner().generate(true);
  EXPECT_NE(*again->soundDesign(), generated);
  again->soundDesigner().undoLastChange();
  EXPECT_EQ(*again->soundDesign(), generated);
}

// Energy after the key is let go and the voice has ended: a designed
// sound's echo and reverb ring on, the same design without its chain is
// silent.
TEST_F(SynthServiceTest, ADesignedSoundRingsOnThroughItsEffectChain) {
  const auto tailEnergy = [&](const SynthParameters& sound) {
    auto& synth = restart(false);
    synth.setActive(true);
    synth.apply(sound);
    EXPECT_EQ(synth.soundDesign(), sound.design);
    synth.pressPreviewNote(60, 104);
    render(12'000);
    synth.removePressedPreviewNote(60);
    synth.sendNoteOff(0, 60, 0);
    render(24'000);
    EXPECT_TRUE(renderer().voices().empty());
    Orvanta::AudioOfflineDriver driver(service->renderEngine(), {48'000, 2}, 256);
    const auto tail = driver.render(24'000);
    double energy = 0;
    for (const float sample : tail) energy += static_cast<double>(sample) * sample;
    synth.setActive(false);
    return energy;
  };
  const auto presets = synthFactoryPresets();
  const auto scene = std::ranges::find(presets, QStringLiteral("glass-constellation"), &SynthFactoryPreset::id);
  ASSERT_NE(scene, presets.end());
  auto echoed = scene->sound;
  echoed.design->synthesis.release = 0.05;
  echoed.design->effects[0].kind = SynthPedalKind::analogDelay;
  echoed.design->effects[0].mix = 0.5;
  echoed.design->effects[0].character = 0.8;
  auto plain = echoed;
  plain.design->effects.clear();
  const double withChain = tailEnergy(echoed);
  const double without = tailEnergy(plain);
  EXPECT_GT(withChain, 1e-3);
  EXPECT_GT(withChain, 1000 * without);
}

// An effect added in front of a ringing delay, or one removed beside it,
// leaves the delay's tail: the instrument's chain and the selected track's
// continue each pedal by id and kind.
TEST_F(SynthServiceTest, AddingOrRemovingAnEffectLeavesTheOtherDelaysTail) {
  for (const bool tracks : {false, true}) {
    SCOPED_TRACE(tracks ? "selected track" : "instrument");
    auto& synth = restart(false);
    synth.setActive(true);
    if (tracks) synth.enableTrackInput();
    const auto chain = [&]() -> std::span<const SynthPedalDSP> {
      if (tracks) return renderer().studio().tracks[0].pedals;
      return renderer().effects();
    };
    auto sound = synth.parameters();
    sound.design = SynthSoundDesign{};
    sound.design->synthesis.enabled = true;
    sound.design->synthesis.release = 0.05;
    SynthPedalSettings delay;
    delay.kind = SynthPedalKind::analogDelay;
    delay.id = QUuid::createUuid();
    delay.mix = 0.6;
    delay.character = 0.8;
    sound.design->effects.push_back(delay);
    synth.apply(sound);
    synth.pressPreviewNote(60, 110);
    render(4'800);
    synth.removePressedPreviewNote(60);
    synth.sendNoteOff(0, 60, 0);
    render(4'800);
    ASSERT_EQ(chain().size(), 1u);
    ASSERT_TRUE(chain()[0].isRinging());

    SynthPedalSettings reverb;
    reverb.kind = SynthPedalKind::reverb;
    reverb.id = QUuid::createUuid();
    sound.design->effects.insert(sound.design->effects.begin(), reverb);
    synth.apply(sound);
    render(256);
    ASSERT_EQ(chain().size(), 2u);
    EXPECT_EQ(chain()[1].settings().id, delay.id);
    EXPECT_TRUE(chain()[1].isRinging());

    sound.design->effects.erase(sound.design->effects.begin());
    synth.apply(sound);
    render(256);
    ASSERT_EQ(chain().size(), 1u);
    EXPECT_TRUE(chain()[0].isRinging());
    synth.setActive(false);
  }
}

// The idle trim frees the line of a bypassed delay once its tail has died,
// never that of an effect in use; switched back on, the delay gets a line
// again and echoes.
TEST_F(SynthServiceTest, TheIdleTrimFreesOnlyTheLinesOfSilentBypassedEffects) {
  auto& synth = restart(false);
  auto sound = synth.parameters();
  sound.design = SynthSoundDesign{};
  sound.design->synthesis.enabled = true;
  sound.design->synthesis.release = 0.05;
  for (const auto kind : {SynthPedalKind::analogDelay, SynthPedalKind::tapeEcho}) {
    SynthPedalSettings effect;
    effect.kind = kind;
    effect.id = QUuid::createUuid();
    effect.mix = 0.5;
    sound.design->effects.push_back(effect);
  }
  sound.design->effects[0].bypassed = true;
  synth.apply(sound);
  synth.setActive(true);
  synth.pressPreviewNote(60, 104);
  render(4'800);
  synth.removePressedPreviewNote(60);
  synth.sendNoteOff(0, 60, 0);
  ASSERT_EQ(renderer().effects().size(), 2u);
  // The meter timer asks for the trim; it lands once the voices and tails
  // have gone quiet.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        render(9'600);
        return !renderer().effects()[0].hasDelay();
      },
      20'000));
  EXPECT_TRUE(renderer().effects()[1].hasDelay());

  sound.design->effects[0].bypassed = false;
  sound.design->effects[1].bypassed = true;
  synth.apply(sound);
  render(256);
  ASSERT_EQ(renderer().effects().size(), 2u);
  EXPECT_TRUE(renderer().effects()[0].hasDelay());
  synth.pressPreviewNote(62, 104);
  render(2'400);
  synth.removePressedPreviewNote(62);
  synth.sendNoteOff(0, 62, 0);
  render(9'600);
  EXPECT_TRUE(renderer().effects()[0].isRinging());
}

// With an expanded view shown the meter's tick trims nothing; the refresh
// of a designed sound does, so a silent bypassed effect's line is freed
// while the editor is open too, once the studio has stopped: a playing
// studio is not idle, even in a silent stretch of its song.
TEST_F(SynthServiceTest, ADesignedSoundsRefreshTrimsWhileAnExpandedViewIsShown) {
  auto& synth = restart(false);
  synth.setExpandedSurface(QStringLiteral("workspace"), true);
  auto sound = synth.parameters();
  sound.design = SynthSoundDesign{};
  sound.design->synthesis.enabled = true;
  sound.design->synthesis.release = 0.05;
  SynthPedalSettings effect;
  effect.kind = SynthPedalKind::analogDelay;
  effect.id = QUuid::createUuid();
  effect.mix = 0.5;
  effect.bypassed = true;
  sound.design->effects.push_back(effect);
  synth.apply(sound);
  synth.setActive(true);
  render(256);
  ASSERT_EQ(renderer().effects().size(), 1u);
  ASSERT_TRUE(renderer().effects()[0].hasDelay());
  auto& studio = service->renderEngine().renderer().studio();
  studio.tracks[1].notes = std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{{12, 1, 1, 5, 60, 90, 0, 0}});
  studio.tracks[1].contentEndBeat = 13;
  service->renderEngine().applyWhileStopped();
  // No sound server here: the studio is started where the stream would.
  studio.togglePlayback();
  for (int block = 0; block < 10; ++block) {
    render(9'600);
    synth.refreshStatus();
  }
  render(256);
  ASSERT_TRUE(studio.playing);
  ASSERT_TRUE(renderer().voices().empty());
  EXPECT_TRUE(renderer().effects()[0].hasDelay()) << "trimmed while the studio played";

  studio.stop();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        render(9'600);
        synth.refreshStatus();
        render(256);
        return !renderer().effects()[0].hasDelay();
      },
      10'000));
}

// A sample still decoding when a preset is chosen never lands in it.
TEST_F(SynthServiceTest, AFactoryPresetCancelsASampleImportStillDecoding) {
  auto& synth = restart(false);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("tone.wav"));
  OrvantaTest::writeToneWave(path, 2, [](quint32) { return 440.0; });
  auto& designer = synth.soundDesigner();
  auto importing = designer.importSample(path.toStdString(), 0, false, false);
  ASSERT_TRUE(designer.busy);
  const auto& preset = synthFactoryPresets()[0];
  synth.applyFactoryPreset(preset.id);
  EXPECT_FALSE(designer.busy);
  ASSERT_TRUE(QTest::qWaitFor([&] { return importing.isReady(); }, 20'000));
  EXPECT_EQ(synth.soundDesign(), preset.sound.design);
  EXPECT_EQ(synth.instrument(), preset.sound.instrument);
}

TEST_F(SynthServiceTest, AFactoryPresetKeepsTheTuningAndTheDrumKitTakesTheLiveTrack) {
  auto& synth = restart(false);
  synth.setTuningCents(-12);
  synth.applyFactoryPreset(QStringLiteral("no-such-preset"));
  EXPECT_FALSE(synth.soundDesign());
  const auto& preset = synthFactoryPresets()[0];
  synth.applyFactoryPreset(preset.id);
  auto expected = preset.sound;
  expected.tuningCents = -12;
  EXPECT_EQ(synth.parameters(), expected);

  // The microphone's sample on a track without a texture changes nothing
  // but the studio's input.
  synth.selectInstrument(2, QStringLiteral("micSample"));
  render();
  EXPECT_TRUE(synth.renderEngine().renderer().studio().midiEnabled);
  EXPECT_NE(synth.studioStatus().tracks[2].instrumentID, QStringLiteral("micSample"));

  synth.setActive(true);
  synth.selectInstrument(1, QStringLiteral("drumKit"));
  synth.selectInstrument(0, QStringLiteral("micSample"));
  EXPECT_FALSE(synth.isDrumKitSelected());
  synth.selectInstrument(0, QStringLiteral("drumKit"));
  EXPECT_TRUE(synth.isDrumKitSelected());
  EXPECT_EQ(synth.soundTitle(), QStringLiteral("Drum Kit"));
  synth.pressPreviewNote(36, 104);
  render();
  ASSERT_EQ(renderer().voices().size(), 1u);
  EXPECT_TRUE(renderer().voices()[0].drum.has_value());
  synth.selectInstrument(0, QStringLiteral("marimba"));
  EXPECT_FALSE(synth.isDrumKitSelected());
  EXPECT_EQ(synth.instrument(), SynthInstrument::marimba);
  EXPECT_EQ(synth.soundTitle(), QStringLiteral("Marimba"));
  // The piano keeps its stored raw value and is shown as the grand.
  synth.selectInstrument(0, QStringLiteral("concertPiano"));
  EXPECT_EQ(synth.instrument(), SynthInstrument::concertPiano);
  EXPECT_EQ(synth.soundTitle(), QStringLiteral("Concert Grand"));
}

TEST_F(SynthServiceTest, ApplyingAnInvalidDesignChangesNothing) {
  auto& synth = restart();
  auto parameters = synth.parameters();
  parameters.instrument = SynthInstrument::vibraphone;
  parameters.design = SynthSoundDesign{};
  parameters.design->version = 0;
  synth.apply(parameters);
  EXPECT_EQ(synth.instrument(), SynthInstrument::aetherGlass);
  EXPECT_FALSE(synth.soundDesign());
}

TEST_F(SynthServiceTest, PreviewNotesPlayOnlyWhileActiveAndAreNotRetriggered) {
  auto& synth = restart();
  synth.pressPreviewNote(60, 100);
  EXPECT_TRUE(synth.pressedPreviewNotes().empty());
  synth.setActive(true);
  ASSERT_TRUE(synth.isActive());
  // No sound server here: the start fails on its worker and says why.
  EXPECT_TRUE(QTest::qWaitFor([&] { return synth.audioError().has_value(); }, 10'000));
  synth.pressPreviewNote(60, 100);
  synth.pressPreviewNote(60, 100);
  render();
  ASSERT_EQ(renderer().voices().size(), 1u);
  EXPECT_EQ(renderer().voices()[0].instrument, SynthInstrument::aetherGlass);
  synth.removePressedPreviewNote(60);
  synth.sendNoteOff(0, 60, 0);
  render();
  EXPECT_EQ(renderer().voices()[0].stage, SynthEnvelopeStage::release);

  synth.setInstrument(SynthInstrument::concertPiano);
  synth.pressPreviewNote(64, 100);
  render();
  EXPECT_EQ(renderer().voices().back().instrument, SynthInstrument::concertPiano);
  EXPECT_EQ(renderer().parameters().instrument, SynthInstrument::concertPiano);

  synth.setActive(false);
  EXPECT_TRUE(synth.pressedPreviewNotes().empty());
  render();
  EXPECT_TRUE(renderer().voices().empty());
  EXPECT_FALSE(renderer().acceptsInput());
  EXPECT_EQ(synth.visualFrame(), SynthVisualFrame{});
}

TEST_F(SynthServiceTest, ADesignPlaysThroughItsRuntimeOnlyWhileActive) {
  auto& synth = restart();
  SynthSoundDesign design;
  design.synthesis.enabled = true;
  auto parameters = synth.parameters();
  parameters.design = design;
  synth.apply(parameters);
  render();
  EXPECT_EQ(renderer().designRuntime(), nullptr);
  synth.setActive(true);
  render();
  const SynthDesignRuntime* runtime = renderer().designRuntime();
  ASSERT_NE(runtime, nullptr);
  // An unchanged design keeps the runtime that plays; a changed one replaces it.
  synth.setBrightness(0.9);
  render();
  EXPECT_EQ(renderer().designRuntime(), runtime);
  parameters = synth.parameters();
  parameters.design->synthesis.cutoff = 0.2;
  synth.apply(parameters);
  render();
  EXPECT_NE(renderer().designRuntime(), nullptr);
  EXPECT_EQ(renderer().designRuntime()->design().synthesis.cutoff, 0.2);
}

TEST_F(SynthServiceTest, AnEditThatKeepsTheSampleRegionKeepsItsImprintTable) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  std::optional<std::string> previousData;
  if (const char* previous = std::getenv("XDG_DATA_HOME")) previousData = previous;
  ::setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
  std::vector<float> tone(48'000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(std::sin(2 * M_PI * 440 * i / 48'000.0));
  const auto id = SynthSampleStore::save(SynthSampleAsset::make(tone, 1).value());
  ASSERT_TRUE(id);
  auto& synth = restart();
  synth.setActive(true);
  auto parameters = synth.parameters();
  SynthSoundDesign design;
  design.synthesis.enabled = true;
  design.sample.assetID = *id;
  design.sample.mode = SynthFusionMode::imprint;
  parameters.design = design;
  synth.apply(parameters);
  render();
  ASSERT_NE(renderer().designRuntime(), nullptr);
  const auto table = renderer().designRuntime()->sharedImprint();
  ASSERT_EQ(table->size(), SynthDesignRuntime::imprintSize);
  parameters.design->sample.blend = 0.9;
  synth.apply(parameters);
  render();
  EXPECT_EQ(renderer().designRuntime()->design().sample.blend, 0.9);
  EXPECT_EQ(renderer().designRuntime()->sharedImprint(), table);
  parameters.design->sample.start = 0.5;
  synth.apply(parameters);
  render();
  EXPECT_NE(renderer().designRuntime()->sharedImprint(), table);
  service.reset();
  if (previousData) {
    ::setenv("XDG_DATA_HOME", previousData->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(SynthServiceTest, TheAudioSelfTestKeepsTheSynthesizerOff) {
  auto& synth = restart();
  synth.setActive(true);
  ASSERT_TRUE(synth.isActive());
  ::setenv("TESSARINE_AUDIO_SELF_TEST_OUTPUT", "", 1);
  synth.setActive(true);
  ::unsetenv("TESSARINE_AUDIO_SELF_TEST_OUTPUT");
  EXPECT_FALSE(synth.isActive());
}

// Any activation call, on or off, changed or not, takes the synthesizer
// back from the assistant's song, which then no longer switches it off.
TEST_F(SynthServiceTest, EveryActivationCallEndsTheAssistantsOwnership) {
  auto& synth = restart();
  for (const bool active : {false, true, true, false}) {
    synth.setAIStudioOwnsActivation(true);
    synth.setActive(active);
    EXPECT_FALSE(synth.aiStudioOwnsActivation()) << active;
    EXPECT_EQ(synth.isActive(), active);
  }
}

TEST_F(SynthServiceTest, TheMeterFollowsTheRendererWhileActive) {
  auto& synth = restart();
  synth.setActive(true);
  synth.pressPreviewNote(69, 120);
  render(4'096);
  synth.refreshStatus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !synth.visualFrame().activeNotes.empty(); }, 2'000));
  EXPECT_EQ(synth.visualFrame().activeNotes, std::vector<int>{69});
  ASSERT_EQ(synth.visualFrame().noteEvents.size(), 1u);
  EXPECT_GT(synth.visualFrame().energy, 0);
  EXPECT_EQ(synth.status().studioStatus.tracks.size(), 4u);
}

}  // namespace

namespace {

// With no sound server nothing renders, so every show and hide of the card
// (or pause of the voice session) queues its input state: the waiting queue
// keeps the newest, never one per cycle.
TEST_F(SynthServiceTest, ShowAndHideWithoutASoundServerKeepsTheQueueBounded) {
  auto& synth = restart(false);
  const auto cycles = [&](int count) {
    for (int cycle = 0; cycle < count; ++cycle) {
      synth.setActive(true);
      synth.setActive(false);
    }
  };
  // Past the render queue's own room, the rest waits.
  cycles(300);
  const std::size_t settled = service->renderEngine().waitingCommands();
  EXPECT_LE(settled, 4U);
  cycles(1'000);
  EXPECT_EQ(service->renderEngine().waitingCommands(), settled);
  render(2'048);
  EXPECT_FALSE(renderer().acceptsInput());
  EXPECT_EQ(service->renderEngine().waitingCommands(), 0U);
}

// A new seed alone (a sound regenerated with the same chord and arpeggio
// settings) keeps the generator that plays, held notes and all; other
// settings make a new one.
TEST_F(SynthServiceTest, TheNoteGeneratorIsKeptWhileItsSettingsStayWhateverTheSeed) {
  auto& synth = restart(false);
  synth.setActive(true);
  SynthParameters sound = synth.parameters();
  SynthSoundDesign design;
  design.performance.arpEnabled = true;
  design.seed = 5;
  sound.design = design;
  synth.apply(sound);
  render(256);
  const SynthNoteGenerator* playing = renderer().noteGenerator();
  ASSERT_NE(playing, nullptr);
  sound.design->seed = 6;
  synth.apply(sound);
  render(256);
  EXPECT_EQ(synth.soundDesign()->seed, 6u);
  EXPECT_EQ(renderer().noteGenerator(), playing) << "a new seed made a new generator";
  sound.design->performance.chordEnabled = true;
  synth.apply(sound);
  render(256);
  EXPECT_NE(renderer().noteGenerator(), nullptr);
  EXPECT_NE(renderer().noteGenerator(), playing);
}

// A 33rd held key (no pedal) fills the chord generator: the designer's
// message line and the studio's say so, and Stop All Notes resets it.
TEST_F(SynthServiceTest, AFullNoteGeneratorIsShownUntilStopAllNotes) {
  auto& synth = restart(false);
  synth.setActive(true);
  SynthParameters sound = synth.parameters();
  SynthSoundDesign design;
  design.performance.chordEnabled = true;
  sound.design = design;
  synth.apply(sound);
  render(256);
  ASSERT_NE(renderer().noteGenerator(), nullptr);
  const QString full = QStringLiteral("Note generator capacity reached. Press Stop All Notes to reset.");
  for (std::uint8_t key = 40; key < 73; ++key)
    service->renderEngine().renderer().receive(SynthMIDIMessage::noteOn(0, key, 100));
  render(256);
  ASSERT_TRUE(renderer().noteGenerator()->overflowed());
  EXPECT_TRUE(QTest::qWaitFor([&] { return synth.soundDesigner().message() == full; }, 5'000));
  synth.refreshStatus();
  EXPECT_EQ(synth.studioMessage(), full);
  EXPECT_EQ(synth.studioStatus().message, full);
  synth.stopPerformance();
  render(256);
  EXPECT_FALSE(renderer().readout().noteGeneratorFull);
}

}  // namespace

// The program's service opens its MIDI input at the first show: a start
// with the synthesizer hidden loads no sequencer library.
TEST_F(SynthServiceTest, TheMIDIInputOpensAtTheFirstActivationAndPlaysAtOnce) {
  for (const bool activeFirst : {false, true}) {
    SCOPED_TRACE(activeFirst ? "asked while active" : "asked while hidden");
    auto& synth = restart(false);
    auto state = std::make_shared<OrvantaTest::FakeMIDISequencerState>();
    state->addSource(20, QStringLiteral("Keystation"));
    int made = 0;
    const auto makeBackend = [&] {
      ++made;
      return std::make_unique<OrvantaTest::FakeMIDISequencer>(state);
    };
    if (activeFirst) synth.setActive(true);
    synth.openMIDIWhenActive(makeBackend);
    if (!activeFirst) {
      // Whatever the pool was given has run and answered.
      OrvantaTest::finishPoolWork();
      EXPECT_EQ(made, 0);
      EXPECT_TRUE(state->clientName.isEmpty());
      synth.setActive(true);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return synth.midiSourceNames() == QStringList{QStringLiteral("Keystation")}; },
                                5'000));
    EXPECT_EQ(state->clientName, QStringLiteral("Orvanta Synth MIDI"));
    EXPECT_TRUE(state->subscribed.contains(20));
    state->deliver({0x90, 60, 100});
    render();
    ASSERT_EQ(renderer().voices().size(), 1u);
    EXPECT_EQ(renderer().voices()[0].note, 60);
    // Hidden and shown again, or asked again: the same input.
    synth.setActive(false);
    synth.setActive(true);
    synth.openMIDIWhenActive(makeBackend);
    OrvantaTest::finishPoolWork();
    EXPECT_EQ(made, 1);
  }
}
