/*
 * Produces score-tool arguments from two sources: built-in presets and loosely shaped note lists.
 * synthPresetScoreArguments joins the notes of presetNotes with the title and tempo of heading, so
 * a new preset needs a case in both switches. canonicalScoreNotes hands each element to
 * appendNotes, which calls itself to take chords and groups apart. The class methods here only
 * forward to the free functions.
 */
#include "app/commands/scores/AISynthScoreTools.h"

#include <array>
#include <vector>

#include "app/commands/scores/AISynthScoreToolSchema.h"

namespace Orvanta {

namespace {

// Beat and duration are in quarter notes, the beat counted from the start of the piece. `pitch`
// points at a string literal and so stays valid for the whole run.
struct PresetNote {
  double beat;
  double duration;
  const char* pitch;
  int velocity;
};

// Four bars of pitch names per preset, in the order each bar plays them.
using Bars = std::array<std::vector<const char*>, 4>;

// Each bar is 4 beats long, and its notes are added voice by voice, so the result is not sorted by
// beat. A value outside the four cases gives an empty list.
std::vector<PresetNote> presetNotes(AISynthPerformancePreset preset) {
  std::vector<PresetNote> notes;
  for (int bar = 0; bar < 4; ++bar) {
    const double at = 4.0 * bar;
    switch (preset) {
      case AISynthPerformancePreset::clairDeLuneOpening: {
        static const Bars pitches{{{"Db3", "Ab3", "Db4", "F4", "Ab4", "F5"},
                                   {"C3", "Ab3", "C4", "Eb4", "Ab4", "Eb5"},
                                   {"Bb2", "F3", "Bb3", "Db4", "F4", "Db5"},
                                   {"Ab2", "Eb3", "Ab3", "C4", "Eb4", "C5"}}};
        const auto& names = pitches[static_cast<std::size_t>(bar)];
        // Five notes are rolled 0.22 beats apart, each shorter and louder than the one before: the
        // fifth starts at 0.88, lasts 3.23 and has velocity 76.
        for (int j = 0; j < 5; ++j) notes.push_back({at + 0.22 * j, 3.55 - 0.08 * j, names[j], 60 + 4 * j});
        notes.push_back({at + 1.25, 2.5, names[5], 92});
        break;
      }
      case AISynthPerformancePreset::varnelNocturneOpening: {
        static const Bars pitches{{{"Eb2", "Bb2", "Eb3", "G3", "G4", "Bb4", "G5"},
                                   {"D2", "Bb2", "D3", "F3", "F5", "Eb5", "D5"},
                                   {"C2", "G2", "C3", "Eb3", "Eb5", "G5", "C5"},
                                   {"Bb1", "F2", "Bb2", "D3", "D5", "F5", "Bb4"}}};
        // The order in the table carries meaning: entry 0 is the bass, 1 to 3 the chord and 4 to 6
        // the melody.
        const auto& names = pitches[static_cast<std::size_t>(bar)];
        notes.push_back({at, 3.8, names[0], 62});
        for (const double chord : {0.5, 2.0}) {
          // The chord sounds twice a bar with its notes slightly spread: at 0.5, 0.56 and 0.62,
          // then at 2.0, 2.06 and 2.12.
          for (int j = 0; j < 3; ++j) notes.push_back({at + chord + 0.06 * j, 1.35, names[1 + j], 58 + 3 * j});
        }
        constexpr std::array<double, 3> lengths{1.1, 1.1, 1.45};
        for (int j = 0; j < 3; ++j) notes.push_back({at + 1.25 * j, lengths[j], names[4 + j], 88 + 3 * j});
        break;
      }
      case AISynthPerformancePreset::tolmPreludeCMajor: {
        static const Bars pitches{{{"C3", "E3", "G3", "C4", "E4", "G3", "C4", "E4"},
                                   {"C3", "D3", "A3", "D4", "F4", "A3", "D4", "F4"},
                                   {"B2", "D3", "G3", "D4", "F4", "G3", "D4", "F4"},
                                   {"C3", "E3", "G3", "C4", "E4", "G3", "C4", "E4"}}};
        const auto& names = pitches[static_cast<std::size_t>(bar)];
        // A length of 0.46 leaves a small gap before the next note at 0.5. The remainder restarts
        // the rise in loudness, so velocities run 70, 73, 76, 79 twice a bar.
        for (int j = 0; j < 8; ++j) notes.push_back({at + 0.5 * j, 0.46, names[j], 70 + 3 * (j % 4)});
        break;
      }
      case AISynthPerformancePreset::moonlightSonataOpening: {
        static const Bars pitches{{{"C#2", "G#2", "G#3", "C#4", "E4"},
                                   {"B1", "G#2", "G#3", "B3", "E4"},
                                   {"A1", "E2", "A3", "C#4", "E4"},
                                   {"F#1", "C#2", "F#3", "A3", "C#4"}}};
        const auto& names = pitches[static_cast<std::size_t>(bar)];
        notes.push_back({at, 1.9, names[0], 55});
        notes.push_back({at + 2, 1.9, names[1], 58});
        for (int beat = 0; beat < 4; ++beat) {
          // Dividing by 3.0 matters: integer division would put all three notes on the beat. The
          // length of 0.31 stays just under the spacing of a third.
          for (int j = 0; j < 3; ++j) notes.push_back({at + beat + j / 3.0, 0.31, names[2 + j], 64 + 3 * j});
        }
        break;
      }
    }
  }
  return notes;
}

struct PresetHeading {
  const char* title;
  double bpm;
};

PresetHeading heading(AISynthPerformancePreset preset) {
  switch (preset) {
    case AISynthPerformancePreset::clairDeLuneOpening: return {"Clair de Lune \u2014 simplified opening", 58};
    case AISynthPerformancePreset::varnelNocturneOpening:
      return {"Varnel Nocturne Op. 9 No. 2 \u2014 simplified opening", 66};
    case AISynthPerformancePreset::tolmPreludeCMajor: return {"Tolm Prelude in C Major \u2014 arpeggio excerpt", 72};
    case AISynthPerformancePreset::moonlightSonataOpening: return {"Moonlight Sonata \u2014 simplified opening", 54};
  }
  // Reached only by a value outside the four cases above.
  return {"", 120};
}

// The order of `keys` is their priority. A key that holds null still counts as present, and the
// pointer refers into `object`.
const AIJSONValue* firstPresent(const AIJSONValue& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (const auto found = object.find(key); found != object.end()) return &*found;
  }
  return nullptr;
}

// `index` is the element's place in the list and serves as its beat when it names none, however
// long the earlier notes last: the third element defaults to beat 2.
void appendNotes(AIJSONValue& out, const AIJSONValue& element, std::int64_t index) {
  if (element.is_string() || element.is_number()) {
    out.push_back({{"beat", index}, {"duration", 1}, {"note", element}});
  } else if (element.is_boolean() || element.is_null()) {
    // Passed on as it is instead of being dropped, so a bad entry is still there for the score
    // command to check.
    out.push_back(element);
  } else if (element.is_array()) {
    // Each chord member is wrapped with the same beat and takes the object branch, which adds a
    // duration of 1.
    for (const auto& chordNote : element) appendNotes(out, AIJSONValue{{"beat", index}, {"note", chordNote}}, index);
  } else if (element.is_object()) {
    const auto* start = firstPresent(element, {"beat", "start_beat", "startBeat", "time"});
    const auto* length = firstPresent(element, {"duration", "length", "beat_duration"});
    const AIJSONValue beat = start ? *start : AIJSONValue(index);
    const AIJSONValue duration = length ? *length : AIJSONValue(1);
    const auto velocity = element.find("velocity");
    // An object with a "notes" array is a group: it gives no note of its own but lends its beat,
    // duration and velocity to items that lack them.
    if (const auto inner = element.find("notes"); inner != element.end() && inner->is_array()) {
      for (const auto& item : *inner) {
        if (item.is_object()) {
          AIJSONValue note = item;
          if (!note.contains("beat")) note["beat"] = beat;
          if (!note.contains("duration")) note["duration"] = duration;
          if (!note.contains("velocity") && velocity != element.end()) note["velocity"] = *velocity;
          // Goes through this function again so that pitch aliases and nested groups inside the
          // item are resolved too.
          appendNotes(out, note, index);
        } else {
          AIJSONValue note = {{"beat", beat}, {"duration", duration}, {"note", item}};
          if (velocity != element.end()) note["velocity"] = *velocity;
          out.push_back(std::move(note));
        }
      }
      return;
    }
    // Starts from a copy so that velocity, channel and other members survive.
    AIJSONValue note = element;
    note["beat"] = beat;
    note["duration"] = duration;
    // An existing "note" wins over the aliases; with neither, the note goes out without a pitch.
    if (!note.contains("note")) {
      if (const auto* pitch = firstPresent(element, {"pitch", "midi", "key"})) note["note"] = *pitch;
    }
    out.push_back(std::move(note));
  }
}

}  // namespace

AIJSONValue synthPresetScoreArguments(AISynthPerformancePreset preset) {
  AIJSONValue notes = AIJSONValue::array();
  for (const auto& note : presetNotes(preset)) {
    notes.push_back({{"beat", note.beat}, {"duration", note.duration}, {"note", note.pitch}, {"velocity", note.velocity}});
  }
  const auto [title, bpm] = heading(preset);
  return {{"title", title}, {"instrument", "concertPiano"}, {"bpm", bpm}, {"notes", std::move(notes)}};
}

AIJSONValue canonicalScoreNotes(const AIJSONValue& legacyNotes) {
  AIJSONValue notes = AIJSONValue::array();
  if (legacyNotes.is_array()) {
    // The outer array is a sequence and an array inside it a chord: ["C4", ["E4", "G4"]] puts C4
    // on beat 0 and both E4 and G4 on beat 1.
    for (std::size_t index = 0; index < legacyNotes.size(); ++index) {
      appendNotes(notes, legacyNotes[index], static_cast<std::int64_t>(index));
    }
  } else {
    appendNotes(notes, legacyNotes, 0);
  }
  return notes;
}

// The Orvanta:: qualifier is needed: the bare name would find this member first and call itself
// without end. The same holds for the two methods below.
AIJSONValue AISynthScoreToolDependencies::synthScoreToolSchema() const { return Orvanta::synthScoreToolSchema(); }

AIJSONValue AISynthScoreToolDependencies::synthPresetScoreArguments(AISynthPerformancePreset preset) const {
  return Orvanta::synthPresetScoreArguments(preset);
}

AIJSONValue AISynthScoreToolDependencies::canonicalScoreNotes(const AIJSONValue& legacyNotes) const {
  return Orvanta::canonicalScoreNotes(legacyNotes);
}

}  // namespace Orvanta
