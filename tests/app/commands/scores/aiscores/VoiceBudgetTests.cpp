// The studio's voice budget at its edges.
#include <gtest/gtest.h>

#include "app/commands/scores/AISynthVoiceBudget.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace {

using namespace Orvanta;

// Feeds checkVoiceBudget sets of up to four tracks whose notes sound together and compares the
// outcome as text. The table cases sit on either side of a limit, and later tests add sustain
// pedals and the song's note total. The expected results fit a cost of 3 units per simple voice
// and 4 per layered voice against 96 units, with 128 engine voices and 32 drum voices as further
// limits.
enum class VoiceKind { engine, simple, layered, drums };

// `count` notes held together from beat `start`, on channel `channel`.
AISynthBudgetTrack heldTogether(VoiceKind kind, int count, double start = 0, std::uint8_t channel = 0) {
  AISynthBudgetTrack track;
  track.instrumentID = kind == VoiceKind::drums ? QStringLiteral("drumKit") : QStringLiteral("concertPiano");
  // Engine and drum tracks leave the sound unset; only the two designed kinds carry one, and the
  // articulated source is what makes a voice layered.
  if (kind == VoiceKind::simple || kind == VoiceKind::layered) {
    SynthSoundDesign design;
    if (kind == VoiceKind::layered) {
      design.source = SynthProceduralSource{};
      design.source->articulation = SynthProceduralSource::Articulation{};
    }
    track.sound = SynthParameters{SynthInstrument::concertPiano, 0, 0.5, 0.5, 0.5, 0.5, 0.8, design};
  }
  for (int index = 0; index < count; ++index) {
    // Each note lasts 4 beats. The modulo keeps pitches between 20 and 119, so with 128 notes some
    // pitches repeat.
    track.notes.push_back({start, 4, 20 + index % 100, 100, channel, std::nullopt});
  }
  return track;
}

// Callers may list fewer than four tracks; the remaining array elements are then empty tracks.
std::string budget(std::array<AISynthBudgetTrack, 4> tracks) {
  const auto checked = checkVoiceBudget(tracks, 120);
  return checked ? "passes" : message(checked.error()).toStdString();
}

// The whole message is compared, so a refusal for some other reason does not count as over budget.
const std::string overBudget = "Invalid app action: " + aiSynthVoiceBudgetText.toStdString();

TEST(VoiceBudget, ItsEdgesAsOneTable) {
  // The mixed rows show the units adding up across tracks: 12 × 4 + 16 × 3 = 96 passes, and one
  // more simple voice makes 99.
  const struct {
    const char* name;
    std::array<AISynthBudgetTrack, 4> tracks;
    bool passes;
  } cases[] = {
      {"24 layered", {heldTogether(VoiceKind::layered, 24)}, true},
      {"25 layered", {heldTogether(VoiceKind::layered, 25)}, false},
      {"32 simple", {heldTogether(VoiceKind::simple, 32)}, true},
      {"33 simple", {heldTogether(VoiceKind::simple, 33)}, false},
      {"12 layered and 16 simple", {heldTogether(VoiceKind::layered, 12), heldTogether(VoiceKind::simple, 16)}, true},
      {"12 layered and 17 simple", {heldTogether(VoiceKind::layered, 12), heldTogether(VoiceKind::simple, 17)}, false},
      {"128 on one engine track", {heldTogether(VoiceKind::engine, 128)}, true},
      {"64, 64 and one more",
       {heldTogether(VoiceKind::engine, 64), heldTogether(VoiceKind::engine, 64), heldTogether(VoiceKind::engine, 1)},
       false},
      {"32 drums", {heldTogether(VoiceKind::drums, 32)}, true},
      {"33 drums", {heldTogether(VoiceKind::drums, 33)}, false},
      {"32 drums beside 96 designed units",
       {heldTogether(VoiceKind::drums, 32), heldTogether(VoiceKind::layered, 24)},
       true},
      // Ends at beat 4 exactly where the next 32 begin: the releases come first.
      {"back to back", {heldTogether(VoiceKind::simple, 32), heldTogether(VoiceKind::simple, 32, 4)}, true},
      {"all empty", {}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(budget(c.tracks), c.passes ? "passes" : overBudget) << c.name;
}

TEST(VoiceBudget, ThePedalKeepsReleasedNotesOfItsChannelOnlyAndNeverDrums) {
  // 20 simple notes end at beat 4 under channel 0's pedal; 20 more start at
  // beat 4: 40 voices (120 units) while the pedal is down.
  const auto pedalled = [](VoiceKind kind, std::uint8_t releaseChannel, std::uint8_t value) {
    auto first = heldTogether(kind, 20);
    // The pedal goes down at beat 0 and is released at beat 6, two beats after the first group
    // ends, so a held group overlaps the second one.
    first.pedals = {{0, 0, value}, {6, releaseChannel, 0}};
    auto second = heldTogether(kind, 20, 4);
    return std::array<AISynthBudgetTrack, 4>{first, second};
  };
  EXPECT_EQ(budget(pedalled(VoiceKind::simple, 0, 64)), overBudget) << "64 holds";
  EXPECT_EQ(budget(pedalled(VoiceKind::simple, 0, 63)), "passes") << "63 does not";
  EXPECT_EQ(budget(pedalled(VoiceKind::simple, 1, 127)), overBudget) << "a release on channel 1 frees nothing on channel 0";
  // Sustained drums would reach 20 + 20 = 40 voices, over the 32 allowed, so passing shows that
  // the pedal is ignored.
  EXPECT_EQ(budget(pedalled(VoiceKind::drums, 0, 127)), "passes") << "drums are never sustained";

  // A pedal with no notes to hold costs nothing.
  auto emptyWithPedal = AISynthBudgetTrack{};
  emptyWithPedal.pedals = {{0, 0, 127}};
  EXPECT_EQ(budget({emptyWithPedal}), "passes");
}

TEST(VoiceBudget, TheNoteTotalIsCheckedBeforeRendering) {
  AISynthBudgetTrack many;
  many.instrumentID = "concertPiano";
  // Notes last half their spacing, so few ever sound together and the voice budget cannot be the
  // cause. Each track stays under the limit alone; the two together hold 50,002 notes.
  for (int index = 0; index < 25'001; ++index) many.notes.push_back({index * 0.01, 0.005, 60, 100, 0, std::nullopt});
  EXPECT_EQ(budget({many, many}), "Invalid app action: Song exceeds 50,000 notes");
}

}  // namespace
