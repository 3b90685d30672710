/*
 * Drives the instrument designer against a fake host that holds the sound in force, the live
 * effect chain and the studio's lock. An edit reads the host's sound, changes a design and applies
 * it back through the host, while the designer keeps the undo list, the alternate and the message.
 * The tests therefore check both sides after each step. Some also write host.sound directly, which
 * sets up a starting sound without adding an undo entry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"
#include "app/support/FakeDesignerHost.h"

namespace {

using namespace Orvanta;

using DesignerTestHost = OrvantaTest::FakeDesignerHost;

// The host is declared before the designer so that it is destroyed after it, as the designer is
// given a pointer to it. The cutoff reads as -1 while the sound has no design.
struct DesignerFixture : ::testing::Test {
  DesignerTestHost host;
  SynthInstrumentDesigner designer;
  DesignerFixture() { designer.setHost(&host); }
  double cutoff() const { return host.sound.design ? host.sound.design->synthesis.cutoff : -1; }
  void setCutoff(double value) {
    // The lambda states double& as its return type because plain deduction would return a copy,
    // and the edit has to write into the design's own field.
    designer.editDesign([](SynthSoundDesign& design) -> double& { return design.synthesis.cutoff; }, value);
  }
};

// Every value a view shows tells the views when it changes, and only then.
TEST_F(DesignerFixture, EachValueAViewShowsNotifiesWhenItChanges) {
  int notices = 0;
  QObject::connect(&designer, &SynthInstrumentDesigner::changed, [&] { ++notices; });
  // Each row must write a value other than the one in force, or its first write would give no
  // notice. That is why two of the locks are set to false: they start out true.
  const std::vector<std::pair<const char*, std::function<void()>>> writes{
      {"family", [&] { designer.family = QStringLiteral("Pads"); }},
      {"character", [&] { designer.character = 0.9; }},
      {"movement", [&] { designer.movement = 0.1; }},
      {"attack character", [&] { designer.attackCharacter = 0.8; }},
      {"roughness", [&] { designer.roughness = 0.6; }},
      {"procedural effects", [&] { designer.randomizeEffects = true; }},
      {"lock sound", [&] { designer.lockSound = true; }},
      {"lock effects", [&] { designer.lockEffects = true; }},
      {"lock performance", [&] { designer.lockPerformance = false; }},
      {"lock sample", [&] { designer.lockSample = false; }},
      {"busy", [&] { designer.busy = true; }},
      {"recording", [&] { designer.recording = true; }},
      {"import start", [&] { designer.importStart = 1.5; }},
      {"stereo", [&] { designer.preserveStereo = true; }},
      {"expanded", [&] { designer.expanded = true; }},
      {"editor page", [&] { designer.editorPage = QStringLiteral("Effects"); }},
      {"seed", [&] { designer.setSeed(7); }},
  };
  // The second write repeats the value just stored, so the count has to stay at 1. Values are not
  // put back between rows: busy and recording are still true when the seed and the choices are
  // set, and those still notify.
  for (const auto& [what, write] : writes) {
    notices = 0;
    write();
    EXPECT_EQ(notices, 1) << what;
    write();
    EXPECT_EQ(notices, 1) << what << ": an equal value is stored silently";
  }
  // Several choices at once: one notice.
  notices = 0;
  // The choices are a copy, so nothing is stored or announced until they are handed back. All
  // three fields differ from what the table left: Pads, 0.9 and 7.
  auto choices = designer.generationChoices();
  choices.family = QStringLiteral("Keys");
  choices.character = 0.2;
  choices.seed = 9;
  designer.setGenerationChoices(choices);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(designer.family, QStringLiteral("Keys"));
}

TEST_F(DesignerFixture, UndoKeepsTheLast32SoundsAndComparingSwapsWithoutTouchingIt) {
  // With no edit made yet there is neither an alternate nor an undo entry, and both calls must
  // return without applying a sound.
  designer.compareAlternate();
  designer.undoLastChange();
  EXPECT_EQ(host.applies, 0);

  // Each edit stores the sound it replaces. Edit 1 stores the starting sound, edit 2 stores 0.01
  // and edit 33 stores 0.32; that makes 33 entries, so the starting sound drops out.
  for (int step = 1; step <= 33; ++step) setCutoff(step / 100.0);
  EXPECT_EQ(designer.undoList().size(), 32u);
  // The oldest kept entry is the sound after the first edit.
  EXPECT_EQ(designer.undoList().front().design->synthesis.cutoff, 0.01);
  EXPECT_DOUBLE_EQ(designer.alternate()->design->synthesis.cutoff, 0.32);

  // The first comparison puts 0.32 in force and keeps 0.33 as the alternate, and the second swaps
  // them back. Neither adds or removes an undo entry.
  designer.compareAlternate();
  EXPECT_DOUBLE_EQ(cutoff(), 0.32);
  designer.compareAlternate();
  EXPECT_DOUBLE_EQ(cutoff(), 0.33);
  EXPECT_EQ(designer.undoList().size(), 32u);

  designer.undoLastChange();
  EXPECT_DOUBLE_EQ(cutoff(), 0.32);
  EXPECT_EQ(designer.undoList().size(), 31u);
  // Undoing leaves the alternate where the last comparison put it.
  EXPECT_DOUBLE_EQ(designer.alternate()->design->synthesis.cutoff, 0.32);
  // Everything but the design comes back too.
  EXPECT_EQ(host.sound.instrument, SynthInstrument::concertPiano);
  EXPECT_EQ(host.sound.tuningCents, 12);
}

TEST_F(DesignerFixture, ARefusedEditLeavesSoundUndoAndAlternateAsTheyWere) {
  // Four effects fill the chain, so the flanger below is refused for its count alone. The
  // equalizer enters at full mix, whereas the chorus enters at 0.35.
  for (const auto kind : {SynthPedalKind::chorus, SynthPedalKind::reverb, SynthPedalKind::tapeEcho,
                          SynthPedalKind::equalizer}) {
    designer.addEffect(kind);
  }
  ASSERT_EQ(host.sound.design->effects.size(), 4u);
  EXPECT_EQ(host.sound.design->effects[3].mix, 1.0);
  EXPECT_EQ(host.sound.design->effects[3].amount, 0.5);
  EXPECT_EQ(host.sound.design->effects[0].mix, 0.35);
  // These are copies, taken after the last accepted edit, so that each refusal is compared with
  // the same state.
  const auto sound = host.sound;
  const auto undo = designer.undoList();
  const auto alternate = designer.alternate();
  for (const auto& refused : std::initializer_list<std::function<void()>>{
           [&] { designer.addEffect(SynthPedalKind::flanger); },
           [&] { setCutoff(std::numeric_limits<double>::quiet_NaN()); },
           [&] { setCutoff(7); },
           [&] { designer.setArpStepCount(0); }}) {
    refused();
    EXPECT_EQ(host.sound, sound);
    EXPECT_EQ(designer.undoList(), undo);
    EXPECT_EQ(designer.alternate(), alternate);
    EXPECT_EQ(designer.message(), SynthInstrumentDesigner::invalidMessage);
  }
}

TEST_F(DesignerFixture, EditsTakeTheLiveChainAndWriteOnlyWhereTheirPartExists) {
  designer.addEffect(SynthPedalKind::chorus);
  auto live = host.sound.design->effects;
  // The changed amount exists only in the host's live chain, not in the design, as when a knob was
  // turned while playing. An edit that started from the design's own chain would lose the 0.9.
  live[0].amount = 0.9;
  host.liveChain = live;
  // No source yet: the journey edit applies the design unchanged, one undo
  // entry more, with the knob change the engine holds.
  designer.editJourney(&SynthProceduralSource::Journey::bloom, 0.5);
  EXPECT_EQ(designer.undoList().size(), 2u);
  EXPECT_FALSE(host.sound.design->source);
  EXPECT_EQ(host.sound.design->effects[0].amount, 0.9);

  // Without a live chain, later edits start from the design's own effects.
  host.liveChain.reset();
  host.sound = SynthSoundGenerator::generate(QStringLiteral("Keys"), 3, std::nullopt, 0.5, 0);
  // The articulation is removed so that the change to resonantSwarm has to supply its default one.
  // The later change to modal keeps it.
  host.sound.design->source->articulation.reset();
  host.sound.design->source->structure = SynthProceduralSource::Structure::spectrum;
  designer.setSourceStructure(SynthProceduralSource::Structure::resonantSwarm);
  EXPECT_EQ(host.sound.design->source->articulation, (SynthProceduralSource::Articulation{0, 2, 0.1, 0, 0.4}));
  designer.setSourceStructure(SynthProceduralSource::Structure::modal);
  EXPECT_EQ(host.sound.design->source->structure, SynthProceduralSource::Structure::modal);
  EXPECT_TRUE(host.sound.design->source->articulation);

  designer.setLFOBeats(0.5, true);
  EXPECT_EQ(host.sound.design->lfo1.beats, 0.5);
  // Zero beats clears the optional value instead of storing 0.
  designer.setLFOBeats(0, true);
  EXPECT_FALSE(host.sound.design->lfo1.beats);
  designer.setArpStepCount(6);
  EXPECT_EQ(host.sound.design->performance.steps, (std::vector<double>{1, 1, 1, 1, 1, 1}));
  // A step cycles through three values. From 1, two presses reach 0, as step 2 shows, and a third
  // returns to 1, as step 1 shows. Steps are counted from 0.
  for (int press = 0; press < 3; ++press) designer.cycleArpStep(1);
  designer.cycleArpStep(2);
  designer.cycleArpStep(2);
  EXPECT_EQ(host.sound.design->performance.steps, (std::vector<double>{1, 1, 0, 1, 1, 1}));
  designer.editChordIntervals({0, 3, 7, 10});
  EXPECT_EQ(host.sound.design->performance.intervals, (std::vector<std::int64_t>{0, 3, 7, 10}));
}

TEST_F(DesignerFixture, ALockedOrDetachedDesignerChangesNothing) {
  // This edit gives undo an entry and comparison an alternate, so the calls below would change the
  // sound if a lock let them through.
  setCutoff(0.5);
  const auto sound = host.sound;
  const auto message = designer.message();
  for (const auto lock : {0, 1, 2, 3}) {
    // Each pass clears the lock of the pass before, so every condition is tried alone. Detaching
    // comes last because the host is not attached again. Unlike an invalid edit, a locked one
    // leaves the message as it was.
    designer.busy = lock == 0;
    designer.recording = lock == 1;
    host.studioLocked = lock == 2;
    if (lock == 3) designer.setHost(nullptr);
    setCutoff(0.9);
    designer.generate(false);
    designer.undoLastChange();
    designer.compareAlternate();
    EXPECT_EQ(host.sound, sound) << lock;
    EXPECT_EQ(designer.undoList().size(), 1u) << lock;
    EXPECT_EQ(designer.message(), message) << lock;
  }
  // The host is still detached here, so the designer answers with a default design and an empty
  // chain.
  EXPECT_EQ(designer.currentDesign(), SynthSoundDesign{});
  EXPECT_TRUE(designer.liveEffects().empty());
}

TEST_F(DesignerFixture, GenerateMovesTheSeedOnlyWhenTheSoundCameFromIt) {
  // The sound in force has no source: the shown seed is used.
  designer.generate(false);
  EXPECT_EQ(designer.seed(), 1u);
  const auto first = host.sound;
  EXPECT_EQ(first.design->seed, 1u);
  EXPECT_EQ(first.tuningCents, 12);
  EXPECT_EQ(designer.message(), SynthInstrumentDesigner::generatedMessage);
  EXPECT_TRUE(designer.generationTime());

  // The sound in force now carries the shown seed 1, so this generation moves on to 2. With tracks
  // present, the generation time is cleared as well.
  host.tracks = true;
  designer.generate(false);
  EXPECT_EQ(designer.seed(), 2u);
  EXPECT_FALSE(designer.generationTime());
  EXPECT_NE(host.sound.design, first.design);

  // A seed typed back in is used as shown: the first sound again.
  host.tracks = false;
  // The sound in force came from seed 2, so the typed 1 is not advanced. Equality with the first
  // sound covers the effect identifiers too, which therefore follow from the seed.
  designer.setSeed(1);
  designer.generate(false);
  EXPECT_EQ(designer.seed(), 1u);
  EXPECT_EQ(host.sound, first);
  designer.setSeed(std::numeric_limits<std::uint64_t>::max());
  // Passing true advances the seed even though the sound did not come from it, and the largest
  // value wraps round to 0.
  designer.generate(true);
  EXPECT_EQ(designer.seed(), 0u);
  std::uint64_t reported = 99;
  designer.didGenerate = [&](std::uint64_t seed) { reported = seed; };
  designer.generateSound(1'234);
  EXPECT_EQ(designer.seed(), 1'234u);
  EXPECT_EQ(reported, 1'234u);
}

TEST_F(DesignerFixture, LocksDecideWhatAGenerationReplaces) {
  // A sound in force with a sample and a chord.
  host.sound = SynthSoundGenerator::generate(QStringLiteral("Pads"), 40, std::nullopt, 0.5, 0.6);
  host.sound.tuningCents = -20;
  // This refers into host.sound, which a generation replaces, so the checks further down use the
  // copy in before.
  auto& inForce = *host.sound.design;
  inForce.sample.assetID = QUuid::createUuid();
  inForce.sample.blend = 0.9;
  inForce.performance.chordEnabled = true;
  ASSERT_TRUE(isValid(inForce));
  const auto before = host.sound;

  designer.lockSound = true;
  designer.generate(false);
  // With the sound locked and the effects free, only the chain and the seed may differ from
  // before. The arguments are the designer's untouched starting choices.
  SynthParameters expected = before;
  expected.design->effects = SynthSoundGenerator::generate(QStringLiteral("Unrestricted"), designer.seed(),
                                                           std::nullopt, 0.5, 0.55)
                                 .design->effects;
  expected.design->seed = designer.seed();
  EXPECT_EQ(host.sound, expected);

  designer.lockEffects = true;
  auto live = host.sound.design->effects;
  // The altered mix shows that the effect lock keeps the live chain, not the design's stored one.
  live[0].mix = 0.05;
  host.liveChain = live;
  designer.lockSound = false;
  // Unlocking the sample still keeps its asset; only its settings are replaced, so the blend goes
  // from 0.9 to 0.5. The performance lock is on from the start, which keeps the chord.
  designer.lockSample = false;
  designer.family = QStringLiteral("Keys");
  designer.roughness = 0;
  designer.generate(false);
  const auto& design = *host.sound.design;
  EXPECT_EQ(design.effects, live);
  EXPECT_EQ(design.sample.assetID, before.design->sample.assetID);
  EXPECT_DOUBLE_EQ(design.sample.blend, 0.5);
  EXPECT_TRUE(design.performance.chordEnabled);
  EXPECT_EQ(design.synthesis.fm, 0);
  EXPECT_EQ(host.sound.tuningCents, -20);
  EXPECT_EQ(host.sound.texture, SynthSoundGenerator::generate(QStringLiteral("Keys"), designer.seed(), std::nullopt,
                                                              0.5, 0.55)
                                    .texture);
}

}  // namespace
