// The pitch a note sounds at, measured in the rendered audio.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/support/DominantFrequency.h"
#include "app/synth/dsp/SynthDrumKit.h"
#include "tests/app/synth/engine/synthrenderer/RendererFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::RendererFixture;

// The strongest frequency within +-25 Hz of `near`, to a hundredth of a hertz.
double strongestFrequency(const std::vector<float>& signal, double near) {
  double best = near;
  double bestPower = -1;
  for (double f = near - 25; f <= near + 25; f += 0.25) {
    if (const double p = OrvantaTest::goertzelPower(signal, f); p > bestPower) {
      bestPower = p;
      best = f;
    }
  }
  for (double step = 0.1; step >= 0.005; step /= 4) {
    for (double f = best - 4 * step; f <= best + 4 * step; f += step) {
      if (const double p = OrvantaTest::goertzelPower(signal, f); p > bestPower) {
        bestPower = p;
        best = f;
      }
    }
  }
  return best;
}

double measuredPitch(double tuningCents, int note, double expected) {
  auto parameters = OrvantaTest::soundOf(SynthInstrument::tidalOrgan);
  parameters.tuningCents = tuningCents;
  parameters.space = 0;
  RendererFixture fixture(parameters);
  fixture.noteOn(note, 100);
  auto audio = fixture.render(48'000 + 9'600);
  // After the attack: one second of the held note.
  std::vector<float> held(audio.left.begin() + 9'600, audio.left.begin() + 9'600 + 48'000);
  return strongestFrequency(held, expected);
}

TEST(SynthPitch, ANoteSoundsAtItsFrequencyAndTuningMovesIt) {
  struct Case {
    double tuningCents;
    int note;
    double hertz;
  };
  for (const Case& c : {Case{0, 69, 440.0}, Case{100, 69, 466.1638}, Case{0, 60, 261.6256}, Case{-100, 72, 493.8833}}) {
    EXPECT_NEAR(measuredPitch(c.tuningCents, c.note, c.hertz), c.hertz, 0.05)
        << "note " << c.note << " at " << c.tuningCents << " cents";
  }
}

// A track plays at its own sound's tuning while the live sound sits at
// another, and a change to the live sound mid-song leaves it where it is.
TEST(SynthPitch, AStudioTrackPlaysAtItsOwnTuningNotTheLiveSounds) {
  auto live = OrvantaTest::soundOf(SynthInstrument::tidalOrgan);
  live.space = 0;
  RendererFixture fixture(live);
  auto trackSound = live;
  trackSound.tuningCents = 100;
  trackSound.motion = 0;
  auto sound = SynthStudioEdit::make(SynthStudioEdit::Kind::trackSound, 2);
  sound->prepareSound(trackSound, QStringLiteral("tidalOrgan"));
  fixture.renderer.apply(std::move(sound));
  auto notes = SynthStudioEdit::make(SynthStudioEdit::Kind::trackNotes, 2);
  // Eight beats at 120 bpm: four seconds of one held A.
  notes->notes = std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{{0, 8, 1, 7, 69, 100, 0, 0}});
  notes->contentEnd = 8;
  fixture.renderer.apply(std::move(notes));
  fixture.renderer.apply(SynthStudioEdit::make(SynthStudioEdit::Kind::togglePlayback));
  fixture.drain();

  auto audio = fixture.render(9'600 + 48'000);
  std::vector<float> held(audio.left.begin() + 9'600, audio.left.begin() + 9'600 + 48'000);
  EXPECT_NEAR(strongestFrequency(held, 466.0), 466.1638, 0.05);

  live.tuningCents = -100;
  live.motion = 1;
  fixture.install(live);
  audio = fixture.render(48'000);
  EXPECT_NEAR(strongestFrequency(audio.left, 466.0), 466.1638, 0.05) << "the live sound retuned the track";
}

TEST(SynthPitch, ABendOfAWholeRangeMovesTwoSemitones) {
  auto parameters = OrvantaTest::soundOf(SynthInstrument::tidalOrgan);
  parameters.space = 0;
  RendererFixture fixture(parameters);
  fixture.renderer.receive(SynthMIDIMessage::pitchBend(0, -8192));
  EXPECT_DOUBLE_EQ(fixture.renderer.pitchBend(0), -2.0);
  fixture.noteOn(69, 100);
  auto audio = fixture.render(48'000 + 9'600);
  std::vector<float> held(audio.left.begin() + 9'600, audio.left.end());
  EXPECT_NEAR(strongestFrequency(held, 392.0), 391.9954, 0.05);
  fixture.renderer.receive(SynthMIDIMessage::pitchBend(0, 8191));
  EXPECT_NEAR(fixture.renderer.pitchBend(0), 8191.0 / 4096, 1e-12);
}

// Two fresh renderers play one drum hit, one of them after other notes
// moved the running seed on: without variation the hits are identical.
std::vector<float> drumHitAfter(int earlierNotes, double variation) {
  auto parameters = defaultSynthParameters();
  parameters.space = 0;
  RendererFixture fixture(parameters);
  fixture.useDrumTrack(1, SynthDrumStyle::punch, variation, 77);
  for (int note = 0; note < earlierNotes; ++note) fixture.noteOn(40 + note, 90);
  fixture.controller(120, 0);
  fixture.noteOn(38, 110);
  return fixture.render(4'096).left;
}

TEST(SynthDrums, AHitWithoutVariationIsTheSameEveryTime) {
  EXPECT_EQ(drumHitAfter(0, 0), drumHitAfter(5, 0));
  EXPECT_NE(drumHitAfter(0, 0.5), drumHitAfter(5, 0.5));
}

}  // namespace
