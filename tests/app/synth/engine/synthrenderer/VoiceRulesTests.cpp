// The renderer's voice rules as one table: limits and stealing, the drum
// kit's limits and hi-hat choke, the designed-voice budget, the sustain
// pedal, controllers 120 and 123, retrigger, mono and legato, the recent
// note list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/synth/engine/SynthRenderEngine.h"
#include "tests/app/synth/engine/synthrenderer/RendererFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::RendererFixture;

// Counts releasing voices too, unlike voiceOf, so a count of 0 means the voice has left the list
// altogether.
std::size_t countVoices(const SynthDSPRenderer& renderer, const std::function<bool(const SynthVoice&)>& matches) {
  const auto voices = renderer.voices();
  return static_cast<std::size_t>(std::count_if(voices.begin(), voices.end(), matches));
}

// Skips voices in their release stage, so nullptr means the note is either gone or fading out. The
// tests look a voice up afresh for each check instead of keeping the pointer across a render or a
// message.
const SynthVoice* voiceOf(const SynthDSPRenderer& renderer, int note) {
  for (const auto& voice : renderer.voices()) {
    if (voice.note == note && voice.stage != SynthEnvelopeStage::release) return &voice;
  }
  return nullptr;
}

// A design that cannot be built is recorded as a failure here, but the test goes on with a null
// runtime, since EXPECT does not stop it.
std::unique_ptr<SynthDesignRuntime> designRuntime(const SynthSoundDesign& design) {
  auto runtime = SynthDesignRuntime::make(design);
  EXPECT_TRUE(runtime.has_value());
  return runtime ? std::move(*runtime) : nullptr;
}

// The articulation on the procedural source is what sets this design apart from the plain ones
// below: it brings the lower limit of 24 voices into play instead of 32.
SynthSoundDesign articulatedDesign() {
  SynthSoundDesign design;
  design.version = 3;
  SynthProceduralSource source;
  source.structure = SynthProceduralSource::Structure::modal;
  source.articulation = SynthProceduralSource::Articulation{0.5, 2, 0.2, 0.2, 0.1};
  source.partials = {{1, 0.5, 1, 0}, {2, 0.3, 2, 0.5}, {3, 0.2, 3, 1}};
  design.source = source;
  design.synthesis.enabled = true;
  return design;
}

// One row of the table. play drives a fresh fixture, and expect gets it as const, so it can only
// inspect what play left behind. Checks that must happen midway, as in the pedal rule, belong in
// play.
struct VoiceRule {
  const char* name;
  std::function<void(RendererFixture&)> play;
  std::function<void(const RendererFixture&)> expect;
};

void useDrumKit(RendererFixture& f) { f.useDrumTrack(0); }

// The design goes in twice, as a parameter and as the runtime built from it. Both must come from
// the same design, or the renderer would be given settings that do not match its runtime.
void useDesign(RendererFixture& f, SynthSoundDesign design) {
  auto parameters = defaultSynthParameters();
  parameters.design = design;
  f.install(parameters, designRuntime(design));
}

const VoiceRule voiceRules[] = {
    {"the 129th note takes the quietest releasing voice",
     [](RendererFixture& f) {
       // Fills all 128 places with one voice per note number, so a surviving or missing note
       // number shows which voice was taken.
       for (int note = 0; note < 128; ++note) f.noteOn(note, 100);
       f.render(256);
       f.noteOff(10);
       f.noteOff(11);
       // Lets both releases fall below the held notes. Note 10 was released first, which makes it
       // the one to go when the two are equally quiet.
       f.render(2'048);
       // Channel 1, because note 60 already sounds on channel 0 and a repeat there would also
       // release that voice.
       f.noteOn(60, 100, 1);
     },
     [](const RendererFixture& f) {
       EXPECT_EQ(f.renderer.voices().size(), 128u);
       // The two releasing voices are equally quiet: the older goes.
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.note == 10; }), 0u);
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.note == 11; }), 1u);
     }},
    {"without releasing voices the 129th note takes the oldest of the quietest",
     [](RendererFixture& f) {
       for (int note = 0; note < 128; ++note) f.noteOn(note, 100);
       // Nothing is rendered first, so no voice has become louder than another and age alone
       // decides: note 0, the first one played, goes.
       f.noteOn(60, 100, 1);
     },
     [](const RendererFixture& f) {
       EXPECT_EQ(f.renderer.voices().size(), 128u);
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.note == 0; }), 0u);
     }},
    {"32 drums: the next hit takes the quietest drum, a drum note-off does nothing",
     [](RendererFixture& f) {
       useDrumKit(f);
       // 33 hits are one more than the limit. Hits 2, 6, 10 and so on up to 30 play note 37, the
       // others 36, and the velocity climbs from 60 to 92. The render after each hit gives the
       // drums different ages and levels.
       for (int hit = 0; hit < 33; ++hit) {
         f.noteOn(36 + (hit % 4 == 2 ? 1 : 0), 60 + hit);
         f.render(256);
       }
       // Note 36 still has many sounding hits here, so a note-off that acted on drums would show
       // up as a voice in release.
       f.noteOff(36);
     },
     [](const RendererFixture& f) {
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.drum.has_value(); }), 32u);
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.stage == SynthEnvelopeStage::release; }),
                 0u);
     }},
    {"a closed hi-hat chokes the open one, and the reverse",
     [](RendererFixture& f) {
       useDrumKit(f);
       f.noteOn(46, 100);
       // Note 36 is the control: it belongs to the same kit but must outlive both chokes.
       f.noteOn(36, 100);
       f.render(256);
       f.noteOn(42, 100);
       f.render(256);
       f.noteOn(46, 100);
     },
     [](const RendererFixture& f) {
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.note == 42; }), 0u);
       // Exactly one voice of note 46 covers both directions together with the line above: the
       // first open hit is gone, and the last one sounds alone after removing the closed one.
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.note == 46; }), 1u);
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.note == 36; }), 1u);
     }},
    {"24 articulated designed voices: a 25th takes one, drums and plain notes do not count",
     [](RendererFixture& f) {
       useDesign(f, articulatedDesign());
       // Notes 40 to 64 are 25 voices, one over the limit. The first of them, note 40, has to make
       // room.
       for (int note = 40; note < 65; ++note) f.noteOn(note, 100);
     },
     [](const RendererFixture& f) {
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.designRuntime != nullptr; }), 24u);
       EXPECT_EQ(countVoices(f.renderer, [](const SynthVoice& v) { return v.note == 40; }), 0u);
     }},
    {"designs without articulation sound 32 at once",
     [](RendererFixture& f) {
       // No source is set, so there is no articulation and the higher limit applies.
       SynthSoundDesign design;
       design.synthesis.enabled = true;
       useDesign(f, design);
       // Notes 30 to 63 are 34 voices, two more than may sound.
       for (int note = 30; note < 64; ++note) f.noteOn(note, 100);
     },
     [](const RendererFixture& f) { EXPECT_EQ(f.renderer.voices().size(), 32u); }},
    {"the pedal at 64 holds released notes, at 63 lets exactly those go",
     [](RendererFixture& f) {
       f.noteOn(60, 100);
       // The pedal goes down before the note-off; in the other order note 60 would simply release.
       // 64 is the lowest value that counts as down and 63 the highest that counts as up.
       f.controller(64, 64);
       f.noteOff(60);
       // Note 62 keeps its key down, so lifting the pedal must leave it alone. Only note 60, whose
       // key is already up, may go.
       f.noteOn(62, 100);
       f.render(256);
       // Guards the dereference on the next line. A failed ASSERT leaves only this lambda, so
       // expect still runs afterwards.
       ASSERT_NE(voiceOf(f.renderer, 60), nullptr);
       EXPECT_TRUE(voiceOf(f.renderer, 60)->isSustained);
       f.controller(64, 63);
     },
     [](const RendererFixture& f) {
       EXPECT_FALSE(f.renderer.isSustaining(0));
       EXPECT_EQ(voiceOf(f.renderer, 60), nullptr);
       EXPECT_NE(voiceOf(f.renderer, 62), nullptr);
     }},
    {"controller 120 removes the channel's voices at once and clears the pedal",
     [](RendererFixture& f) {
       f.noteOn(60, 100);
       // The voice on channel 1 must survive, because the controllers below are sent on channel 0.
       f.noteOn(64, 100, 1);
       f.controller(64, 100);
       f.controller(120, 0);
     },
     [](const RendererFixture& f) {
       EXPECT_FALSE(f.renderer.isSustaining(0));
       // The count is taken without a render in between: a voice that merely went into release
       // would still be listed and make it 2. Controller 123 below does leave such a voice.
       ASSERT_EQ(f.renderer.voices().size(), 1u);
       EXPECT_EQ(f.renderer.voices()[0].channel, 1);
     }},
    {"controller 123 lets the channel's voices release and clears the pedal",
     [](RendererFixture& f) {
       f.noteOn(60, 100);
       f.controller(64, 100);
       // With the pedal down this note-off only marks the voice as sustained. Controller 123 then
       // has to end a voice whose key is already up, not just held ones.
       f.noteOff(60);
       f.controller(123, 0);
     },
     [](const RendererFixture& f) {
       EXPECT_FALSE(f.renderer.isSustaining(0));
       ASSERT_EQ(f.renderer.voices().size(), 1u);
       EXPECT_EQ(f.renderer.voices()[0].stage, SynthEnvelopeStage::release);
       EXPECT_FALSE(f.renderer.voices()[0].isSustained);
     }},
    {"the same live note twice releases the first and starts a second",
     [](RendererFixture& f) {
       f.noteOn(60, 100);
       f.render(256);
       f.noteOn(60, 80);
     },
     [](const RendererFixture& f) {
       ASSERT_EQ(f.renderer.voices().size(), 2u);
       // The list keeps starting order, so index 0 is the earlier voice and index 1 its
       // replacement.
       EXPECT_EQ(f.renderer.voices()[0].stage, SynthEnvelopeStage::release);
       EXPECT_EQ(f.renderer.voices()[1].stage, SynthEnvelopeStage::attack);
     }},
    {"a note-on of velocity 0 is a note-off",
     [](RendererFixture& f) {
       f.noteOn(60, 100);
       f.noteOn(60, 0);
     },
     [](const RendererFixture& f) {
       // One voice, not two: the second message ends the first note and starts nothing of its own.
       ASSERT_EQ(f.renderer.voices().size(), 1u);
       EXPECT_EQ(f.renderer.voices()[0].stage, SynthEnvelopeStage::release);
     }},
    {"mono: a second held note releases the first and glides from its pitch",
     [](RendererFixture& f) {
       SynthSoundDesign design;
       design.synthesis.enabled = true;
       design.synthesis.mono = true;
       design.synthesis.glide = 0.2;
       useDesign(f, design);
       f.noteOn(60, 100);
       f.render(256);
       f.noteOn(67, 100);
     },
     [](const RendererFixture& f) {
       ASSERT_EQ(f.renderer.voices().size(), 2u);
       const auto& first = f.renderer.voices()[0];
       const auto& second = f.renderer.voices()[1];
       EXPECT_EQ(first.stage, SynthEnvelopeStage::release);
       // The glide starts from the phase step of the old voice, that is, from its pitch, and not
       // from a fixed point.
       EXPECT_DOUBLE_EQ(second.glideStep, first.phaseStep);
       EXPECT_EQ(second.stage, SynthEnvelopeStage::attack);
       // Without legato the new voice starts its envelope from zero. Nothing is rendered after the
       // second note, so the starting value is still untouched.
       EXPECT_EQ(second.envelope, 0);
     }},
    {"legato: the new voice continues the old envelope and stage",
     [](RendererFixture& f) {
       SynthSoundDesign design;
       design.synthesis.enabled = true;
       design.synthesis.mono = true;
       design.synthesis.legato = true;
       useDesign(f, design);
       f.noteOn(60, 100);
       // Long enough for the first voice to pass its attack. The second can then be told from a
       // fresh start, which would be in attack with an envelope of 0.
       f.render(4'096);
       f.noteOn(67, 100);
     },
     [](const RendererFixture& f) {
       ASSERT_EQ(f.renderer.voices().size(), 2u);
       const auto& second = f.renderer.voices()[1];
       EXPECT_EQ(second.stage, SynthEnvelopeStage::decay);
       EXPECT_GT(second.envelope, 0.5);
     }},
    {"after 40 note-ons the recent list holds ids 9 to 40",
     [](RendererFixture& f) {
       // Forty different notes spread over the 16 channels, so no note-on repeats another that
       // still sounds.
       for (int note = 0; note < 40; ++note) f.noteOn(20 + note, 100, note % 16);
       f.render(256);
     },
     [](const RendererFixture& f) {
       const auto& readout = f.renderer.readout();
       ASSERT_EQ(readout.noteEventCount, 32u);
       // Ids count from 1 and the list keeps the last 32, oldest first: 40 - 32 + 1 = 9 at index 0
       // and 31 + 9 = 40 at index 31.
       for (std::size_t index = 0; index < 32; ++index) EXPECT_EQ(readout.noteEvents[index].id, index + 9);
     }},
    {"live input is ignored before the renderer accepts it, and out-of-range messages always",
     [](RendererFixture& f) {
       f.renderer.setAcceptsInput(false);
       f.drain();
       f.noteOn(60, 100);
       f.renderer.setAcceptsInput(true, std::make_unique<SynthDelayLines>());
       // Each of these three is one step past its range: channels end at 15, notes at 127 and the
       // bend, centred on 0, at 8191. Input is accepted by now, so only the range check can stop
       // them.
       f.renderer.receive(SynthMIDIMessage::noteOn(16, 60, 100));
       f.renderer.receive(SynthMIDIMessage::noteOn(0, 128, 100));
       f.renderer.receive(SynthMIDIMessage::pitchBend(0, 8192));
     },
     [](const RendererFixture& f) {
       EXPECT_TRUE(f.renderer.voices().empty());
       EXPECT_EQ(f.renderer.pitchBend(0), 0);
     }},
};

TEST(SynthVoiceRules, EachRuleHolds) {
  // Each rule gets its own fixture, so no voice, pedal or design carries over. The trace puts the
  // rule's name beside a failure, and a failed ASSERT inside a rule does not keep the later ones
  // from running.
  for (const auto& rule : voiceRules) {
    SCOPED_TRACE(rule.name);
    RendererFixture fixture;
    rule.play(fixture);
    rule.expect(fixture);
  }
}

TEST(SynthVoiceRules, ALiveNoteOffNeverEndsAPerformanceVoice) {
  RendererFixture fixture;
  auto performance = std::make_unique<SynthPerformanceInstall>();
  performance->id = QUuid::createUuid();
  performance->performance.duration = 1;
  // The same note and channel as the live note-off below. A performance ends its notes by the id
  // in the first field, here 1, so a match on note and channel must not be enough.
  performance->performance.events = {{0, SynthPerformance::On{1, 60, 100, 0}}};
  ASSERT_TRUE(fixture.renderer.startPerformance(std::move(performance)));
  fixture.render(256);
  fixture.noteOff(60);
  ASSERT_EQ(fixture.renderer.voices().size(), 1u);
  EXPECT_NE(fixture.renderer.voices()[0].stage, SynthEnvelopeStage::release);
}

TEST(SynthPerformanceControl, APerformanceRunsToItsEndAndReportsItselfCompleted) {
  RendererFixture fixture;
  const QUuid first = QUuid::createUuid();
  auto performance = std::make_unique<SynthPerformanceInstall>();
  performance->id = first;
  // Shorter than the last event on purpose: the note at 1.00001 s must still be played although
  // the duration is over by then.
  performance->performance.duration = 0.5;
  // An event at 1.00001 s is played in frame 48,000, not a block later.
  performance->performance.events = {{0, SynthPerformance::On{1, 60, 100, 0}},
                                     {0.25, SynthPerformance::Off{1}},
                                     {1.00001, SynthPerformance::On{2, 64, 100, 0}}};
  ASSERT_TRUE(fixture.renderer.startPerformance(std::move(performance)));
  auto second = std::make_unique<SynthPerformanceInstall>();
  second->id = QUuid::createUuid();
  // One performance at a time: a second start is refused while the first is pending, even before
  // anything has been rendered.
  EXPECT_FALSE(fixture.renderer.startPerformance(std::move(second)));
  fixture.drain();
  EXPECT_TRUE(fixture.renderer.performanceState(first).isRunning);
  // 47,872 frames here and 128 more below make 48,000, which are frames 0 to 47,999. The event
  // falls at 1.00001 × 48,000 = 48,000.48, so the single frame processed after them, number
  // 48,000, is the first that may start note 64.
  fixture.render(47'872);
  EXPECT_EQ(voiceOf(fixture.renderer, 64), nullptr);
  std::vector<float> left(256), right(256);
  fixture.renderer.process(left.data(), right.data(), 128, 48'000);
  EXPECT_EQ(voiceOf(fixture.renderer, 64), nullptr);
  fixture.renderer.process(left.data(), right.data(), 1, 48'000);
  EXPECT_NE(voiceOf(fixture.renderer, 64), nullptr);
  // Note 2 has no Off event, so these five seconds also show that the performance finishes without
  // one.
  fixture.render(48'000 * 5);
  const auto state = fixture.renderer.performanceState(first);
  EXPECT_FALSE(state.isRunning);
  EXPECT_TRUE(state.isCompleted);
  EXPECT_EQ(fixture.renderer.readout().completedPerformanceID, first);
}

TEST(SynthPerformanceControl, ACancelReleasesItsNotesAndAStaleOneChangesNothing) {
  RendererFixture fixture;
  const QUuid id = QUuid::createUuid();
  auto performance = std::make_unique<SynthPerformanceInstall>();
  performance->id = id;
  performance->performance.duration = 10;
  performance->performance.events = {{0, SynthPerformance::On{1, 60, 100, 0}}};
  ASSERT_TRUE(fixture.renderer.startPerformance(std::move(performance)));
  fixture.render(512);
  // An id that belongs to no performance must leave the running one untouched.
  fixture.renderer.cancelPerformance(QUuid::createUuid());
  EXPECT_TRUE(fixture.renderer.performanceState(id).isRunning);
  fixture.renderer.cancelPerformance(id);
  fixture.drain();
  const auto state = fixture.renderer.performanceState(id);
  EXPECT_FALSE(state.isRunning);
  // Ten seconds of duration against 512 rendered frames: it cannot have ended by itself. A
  // cancelled performance is neither running nor completed, which keeps it apart from one that
  // played to its end.
  EXPECT_FALSE(state.isCompleted);
  ASSERT_EQ(fixture.renderer.voices().size(), 1u);
  EXPECT_EQ(fixture.renderer.voices()[0].stage, SynthEnvelopeStage::release);
}

TEST(SynthPerformanceOrder, PedalsActBeforeReleasesAndReleasesBeforeNotes) {
  std::vector<SynthPerformance::Event> events{{1, SynthPerformance::On{1, 60, 100, 0}},
                                              {1, SynthPerformance::Off{2}},
                                              {0.5, SynthPerformance::On{3, 62, 100, 0}},
                                              {1, SynthPerformance::On{4, 64, 100, 0}},
                                              {1, SynthPerformance::Pedal{0, 0}}};
  // Time comes first, then the kind of event: at 1 s the pedal, then the Off, then the notes. The
  // two notes at the same time keep the order they had in the input, 1 before 4.
  sortIntoPlayingOrder(events);
  const std::vector<SynthPerformance::Event> expected{{0.5, SynthPerformance::On{3, 62, 100, 0}},
                                                      {1, SynthPerformance::Pedal{0, 0}},
                                                      {1, SynthPerformance::Off{2}},
                                                      {1, SynthPerformance::On{1, 60, 100, 0}},
                                                      {1, SynthPerformance::On{4, 64, 100, 0}}};
  EXPECT_EQ(events, expected);
}

TEST(SynthRenderLoop, BeforeActivationTheOutputIsExactSilence) {
  SynthDSPRenderer renderer;
  // Filled with ones, so that a renderer which returned without writing would fail. Silence has to
  // be written, and the comparison allows no tolerance.
  std::vector<float> left(256, 1.0f), right(256, 1.0f);
  renderer.receive(SynthMIDIMessage::noteOn(0, 60, 100));
  renderer.process(left.data(), right.data(), 256, 48'000);
  EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float v) { return v == 0; }));
}

TEST(SynthRenderLoop, AnUnreadableSettingNeverReachesTheOutput) {
  auto parameters = defaultSynthParameters();
  // A NaN spreads through every product and sum it enters, so one bad gain would otherwise spoil
  // each sample after it.
  parameters.masterGain = std::numeric_limits<double>::quiet_NaN();
  RendererFixture fixture(parameters);
  fixture.noteOn(60, 100);
  const auto audio = fixture.render(1'024);
  EXPECT_TRUE(std::none_of(audio.left.begin(), audio.left.end(), [](float v) { return std::isnan(v); }));
  EXPECT_TRUE(std::none_of(audio.right.begin(), audio.right.end(), [](float v) { return std::isnan(v); }));
}

TEST(SynthRenderLoop, TheMeterCountsNotesIntoTheirBands) {
  RendererFixture fixture;
  // The notes sit on both sides of the two band edges: 51 is bass, 52 and 75 are mid, 76 is high.
  // Two equally hard notes against one is why mid must exceed bass.
  for (int note : {51, 52, 75, 76}) fixture.noteOn(note, 127);
  fixture.render(2'048);
  const auto& readout = fixture.renderer.readout();
  EXPECT_GT(readout.bass, 0);
  EXPECT_GT(readout.mid, readout.bass);
  EXPECT_GT(readout.high, 0);
  ASSERT_EQ(readout.activeNoteCount, 4u);
  EXPECT_EQ(readout.activeNotes[0], 51);
  EXPECT_EQ(readout.activeNotes[3], 76);
}

}  // namespace

namespace {

// While nothing renders (no sound server), what waits stays bounded: the
// newest sound and input state replace older ones (a module shown and
// hidden over and over), one trim stands for many, and late notes are
// dropped past their limit.
TEST(SynthRenderEngineQueues, CommandsThatNobodyDrainsStayBounded) {
  using namespace Orvanta;
  SynthRenderEngine engine;
  // 8,000 commands with nothing draining them. The instrument and the input state change from
  // round to round, so the end of the test can tell the newest from an older one.
  for (int round = 0; round < 2'000; ++round) {
    auto sound = std::make_unique<SynthSoundInstall>();
    sound->parameters.instrument = static_cast<SynthInstrument>(round % 22);
    engine.post(SynthRendererCommand::install(std::move(sound)));
    engine.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::trimIdleEffectMemory));
    engine.post(SynthRendererCommand::note(SynthMIDIMessage::noteOn(0, 60, 100)));
    engine.post(SynthRendererCommand::acceptsInput(round % 2 == 1, std::make_unique<SynthDelayLines>()));
  }
  // One sound, one trim and one input state leave room for 64 notes.
  EXPECT_LE(engine.waitingCommands(), 67u);
  // Once it renders, everything waiting arrives and the last sound plays.
  std::vector<float> left(256), right(256);
  float* planes[2] = {left.data(), right.data()};
  // At least two blocks run, and at most 20, so a queue that does not empty ends in a failed check
  // below instead of an endless loop.
  for (int block = 0; block < 20 && (engine.waitingCommands() > 0 || block < 2); ++block) {
    engine.process(AudioBlock::planar(planes, 2, 256));
    engine.collect();
  }
  EXPECT_EQ(engine.waitingCommands(), 0u);
  // The last round is 1,999, and 1,999 % 22 = 19. It is also odd, so the newest input state is
  // true, while the round before it posted false.
  EXPECT_EQ(engine.renderer().parameters().instrument, static_cast<SynthInstrument>(1'999 % 22));
  EXPECT_TRUE(engine.renderer().acceptsInput()) << "the newest input state";
}

}  // namespace
