/*
 * Feeds MIDI messages to a SynthNoteGenerator and checks, to the frame, which notes it starts and
 * stops. Messages go in through handle(), which takes no callback; notes come out of tick(), which
 * run() calls once per frame, so a test presses keys first and then runs. The generator is the
 * only state shared between the helpers, and it carries its keys, pedal and sounding notes from
 * one run() to the next. The expected frames rest on 48,000 frames a second at 120 bpm: a beat is
 * 24,000 frames, and the arpeggio's default step is a quarter of it, 6,000.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/synth/engine/SynthNoteGenerator.h"

namespace {

using namespace Orvanta;

constexpr double rate = 48'000;

struct Played {
  std::int64_t frame;
  int pitch;
  int velocity;
  bool on;
  // The defaulted comparison lets a test match a whole vector of events at once, so an extra,
  // missing or late event fails it too.
  friend bool operator==(const Played&, const Played&) = default;
};

std::vector<Played> run(SynthNoteGenerator& generator, std::int64_t frames, double bpm = 120) {
  std::vector<Played> played;
  for (std::int64_t frame = 0; frame < frames; ++frame) {
    // The clock is read before the tick, so an event carries the number of the frame it fires in
    // and not of the one after. The loop's own counter would not do: it restarts at 0 in every
    // call.
    const std::int64_t clock = generator.clock();
    generator.tick(rate, bpm, [&](std::uint8_t, std::uint8_t pitch, std::uint8_t velocity, std::uint64_t, bool on) {
      played.push_back({clock, pitch, velocity, on});
    });
  }
  return played;
}

std::vector<Played> startsOf(const std::vector<Played>& played) {
  std::vector<Played> starts;
  for (const auto& event : played) {
    if (event.on) starts.push_back(event);
  }
  return starts;
}

void press(SynthNoteGenerator& generator, int key, int velocity = 100) {
  // A true result means the generator took the key for itself. The control changes in the tests
  // below return false instead, as they are passed on.
  EXPECT_TRUE(generator.handle(SynthMIDIMessage::noteOn(0, static_cast<std::uint8_t>(key),
                                                       static_cast<std::uint8_t>(velocity)),
                               rate));
}

void lift(SynthNoteGenerator& generator, int key) {
  EXPECT_TRUE(generator.handle(SynthMIDIMessage::noteOff(0, static_cast<std::uint8_t>(key), 0), rate));
}

// Sets only the switch and the pattern; step length, gate and swing stay at their defaults, and
// the frame numbers in the tests depend on that.
SynthNoteSettings arpeggio(SynthArpPattern pattern) {
  SynthNoteSettings settings;
  settings.arpEnabled = true;
  settings.pattern = pattern;
  return settings;
}

TEST(SynthNoteGenerator, AStrummedChordStartsItsNotesApartInEitherDirection) {
  for (const double strum : {0.05, -0.05}) {
    SynthNoteSettings settings;
    settings.chordEnabled = true;
    settings.strum = strum;
    SynthNoteGenerator generator(settings);
    press(generator, 60);
    // A negative strum starts from the top note. The 0.05 s between notes is 2,400 frames, so the
    // third starts at frame 4,800 and the run needs 4,801 frames to include it.
    const std::vector<int> order = strum > 0 ? std::vector<int>{60, 64, 67} : std::vector<int>{67, 64, 60};
    const std::vector<Played> expected{
        {0, order[0], 100, true}, {2'400, order[1], 100, true}, {4'800, order[2], 100, true}};
    EXPECT_EQ(startsOf(run(generator, 4'801)), expected) << strum;
    // The same key again stops the chord before its new starts.
    press(generator, 60);
    const auto again = run(generator, 1);
    // Three stops and one start: the second and third notes of the new chord are still waiting for
    // their strum delay.
    ASSERT_EQ(again.size(), 4u);
    EXPECT_FALSE(again[0].on);
    EXPECT_FALSE(again[2].on);
    EXPECT_TRUE(again[3].on);
  }
}

TEST(SynthNoteGenerator, SwingAlternatesLongAndShortStepsAndRestsStillCount) {
  auto settings = arpeggio(SynthArpPattern::up);
  // A swing of 0.2 makes steps of 6,000 * 1.2 = 7,200 and 6,000 * 0.8 = 4,800 frames in turn, so
  // each pair still lasts 12,000.
  settings.swing = 0.2;
  // The 0 is a rest that uses up its step without a start. At 0.001 the velocity 100 scales to 0.1
  // but is sent as 1, since a note-on of velocity 0 would mean a note-off.
  settings.steps = {1, 0, 2, 0.001};
  SynthNoteGenerator generator(settings);
  press(generator, 60);
  // Steps at 0, 7,200, 12,000 (rest at 7,200), 19,200: levels 1, 0, 2, 0.001.
  EXPECT_EQ(startsOf(run(generator, 19'201)),
            (std::vector<Played>{{0, 60, 100, true}, {12'000, 60, 200, true}, {19'200, 60, 1, true}}));
}

TEST(SynthNoteGenerator, PatternsWalkThePoolInTheirOrder) {
  struct PatternCase {
    SynthArpPattern pattern;
    std::vector<int> keys;
    std::int64_t octaves;
    std::vector<int> pitches;
  };
  // The orders differ in what repeats first: up sorts the keys and finishes an octave before the
  // next, while played takes each key through its octaves in the order pressed. UpDown does not
  // repeat its end notes, so four keys make a cycle of six, and a single key must still repeat.
  const std::vector<PatternCase> cases{
      {SynthArpPattern::up, {64, 60}, 2, {60, 64, 72, 76, 60}},
      {SynthArpPattern::played, {64, 60}, 2, {64, 76, 60, 72, 64}},
      {SynthArpPattern::down, {64, 60}, 1, {64, 60, 64}},
      {SynthArpPattern::upDown, {60, 62, 64, 65}, 1, {60, 62, 64, 65, 64, 62, 60, 62}},
      {SynthArpPattern::upDown, {60}, 1, {60, 60, 60}},
  };
  for (const auto& entry : cases) {
    auto settings = arpeggio(entry.pattern);
    settings.octaves = entry.octaves;
    SynthNoteGenerator generator(settings);
    for (int key : entry.keys) press(generator, key);
    std::vector<int> pitches;
    // One frame short of the next step: five pitches run for 29,999 frames, with the last start at
    // 24,000 and the sixth step left out.
    for (const auto& start : startsOf(run(generator, 6'000 * static_cast<std::int64_t>(entry.pitches.size()) - 1))) {
      pitches.push_back(start.pitch);
    }
    EXPECT_EQ(pitches, entry.pitches) << static_cast<int>(entry.pattern);
  }
}

TEST(SynthNoteGenerator, ThePedalKeepsReleasedKeysAndTheLimitHoldsWithIt) {
  SynthNoteGenerator generator(arpeggio(SynthArpPattern::up));
  EXPECT_FALSE(generator.handle(SynthMIDIMessage::controlChange(0, 64, 127), rate));
  for (int key = 40; key < 72; ++key) {
    press(generator, key);
    lift(generator, key);
  }
  // Keys 40 to 71 are all lifted by now, so only the pedal keeps these 32.
  ASSERT_EQ(generator.held().size(), 32u);
  EXPECT_FALSE(generator.overflowed());
  // A 33rd key with the pedal down overflows too: no held key gives way.
  press(generator, 90);
  EXPECT_TRUE(generator.overflowed());
  EXPECT_EQ(generator.held().size(), 32u);
  EXPECT_EQ(generator.held().front().pitch, 40);
  EXPECT_EQ(generator.held().back().pitch, 71);
  generator.reset();
  // Lifting the pedal lets the released keys go.
  EXPECT_FALSE(generator.handle(SynthMIDIMessage::controlChange(0, 64, 127), rate));
  press(generator, 60);
  lift(generator, 60);
  press(generator, 64);
  EXPECT_FALSE(generator.handle(SynthMIDIMessage::controlChange(0, 64, 0), rate));
  // Key 60 was lifted under the pedal and goes with it; 64 is still down and stays.
  ASSERT_EQ(generator.pool().size(), 1u);
  EXPECT_EQ(generator.pool().front().pitch, 64);
}

TEST(SynthNoteGenerator, ThirtyThreeHeldKeysSilenceItUntilReset) {
  SynthNoteGenerator generator(arpeggio(SynthArpPattern::up));
  for (int key = 40; key < 73; ++key) press(generator, key);
  EXPECT_TRUE(generator.overflowed());
  // 12,000 frames span the steps at 0 and 6,000, so a generator that still played would be caught.
  EXPECT_TRUE(startsOf(run(generator, 12'000)).empty());
  generator.reset();
  press(generator, 60);
  EXPECT_EQ(startsOf(run(generator, 1)).size(), 1u);
}

TEST(SynthNoteGenerator, AllNotesOffStopsTheChannelNowAndIsPassedOn) {
  SynthNoteSettings settings;
  settings.chordEnabled = true;
  SynthNoteGenerator generator(settings);
  press(generator, 60);
  run(generator, 10);
  EXPECT_EQ(generator.active().size(), 3u);
  EXPECT_FALSE(generator.handle(SynthMIDIMessage::controlChange(0, 123, 0), rate));
  // The stops come out at the next tick, as handle() has no way to emit them.
  const auto stops = run(generator, 1);
  EXPECT_EQ(stops.size(), 3u);
  for (const auto& stop : stops) EXPECT_FALSE(stop.on);
  EXPECT_TRUE(generator.active().empty());
}

}  // namespace
