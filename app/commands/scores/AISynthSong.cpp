/*
 * Turns the assistant's JSON into studio content without touching the caller's data. makeSong
 * validates a song, parses each section with appendSection, lays the section's settings over a
 * fresh template and puts the four tracks through the voice budget together; songSnapshot then
 * moves the result into note storages. writeStudioTrack reuses that path by wrapping one section
 * as a one-track song, then merges the parsed notes into a copy of the current snapshot. The first
 * refusal ends a call and is handed up as the error value.
 */
#include "app/commands/scores/AISynthSong.h"

#include <algorithm>

#include "app/commands/scores/AISynthScoreModel.h"
#include "app/commands/scores/AISynthScoreSection.h"
#include "app/commands/scores/AISynthSoundPatch.h"
#include "app/commands/scores/AISynthVoiceBudget.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

AIAppControlError songRefusal(const QString& text) { return AIAppControlError::invalid(text); }

// The section keys that makeSong copies into the fragment for the score parser. A new score key
// must be added here, and in aiWriteTrackKeys if write_track should take it too.
const std::set<std::string>& songScoreKeys() {
  static const std::set<std::string> keys{"notes", "motifs", "patterns", "pedal", "length_beats", "offset"};
  return keys;
}

// Counts graphemes, not bytes, so 200 accented letters pass although their UTF-8 form is longer. A
// value that is not a string gives false, so callers may call get_ref once this has returned true.
bool isShortSongText(const AIJSONValue& value) {
  return value.is_string() && graphemeCount(qtext(value.get_ref<const std::string&>())) <= 200;
}

// Reduces a track to what checkVoiceBudget reads. It sorts a copy, so the caller's note order is
// unchanged.
AISynthBudgetTrack budgetTrack(const SynthTrackInfoDocument& document, const std::vector<SynthTrackNote>& notes,
                               const std::vector<SynthMIDIControllerEvent>& controllers) {
  AISynthBudgetTrack track;
  track.instrumentID = document.instrumentID.value_or(QString());
  track.sound = document.sound;
  track.lengthBeats = document.lengthBeats;
  // The stored order: by beat, then id.
  std::vector<SynthTrackNote> stored = notes;
  std::ranges::stable_sort(stored, [](const auto& a, const auto& b) {
    return a.beat != b.beat ? a.beat < b.beat : a.id < b.id;
  });
  for (const auto& note : stored) {
    track.notes.push_back({note.beat, note.duration, note.pitch, note.velocity, note.channel, std::nullopt});
  }
  for (const auto& event : controllers) {
    // Controller 64 is the MIDI sustain pedal; other controllers are left out of the budget. The
    // value is clamped before it is narrowed, so 300 becomes 127 instead of wrapping to 44.
    if (event.controller == 64) {
      track.pedals.push_back({event.beat, event.channel, static_cast<std::uint8_t>(std::clamp<std::int64_t>(event.value, 0, 127))});
    }
  }
  return track;
}

}  // namespace

// Used by makeSong, joined with the score keys, and alone by configureTrackDocument. "track" is
// accepted here, but applyTrackSettings does not read it.
const std::set<std::string>& aiSongTrackSettingKeys() {
  static const std::set<std::string> keys{"track", "instrument", "generate",   "patch",     "macros",        "gain",
                                          "muted", "solo",       "drum_style", "drum_seed", "drum_variation"};
  return keys;
}

SynthParameters aiSongDefaultSound() {
  return {SynthInstrument::aetherGlass, 0, 0.62, 0.48, 0.38, 0, 0.72, std::nullopt};
}

SynthTrackInfoDocument aiSongTrackTemplate() {
  SynthTrackInfoDocument track;
  track.gain = 0.8;
  track.sound = aiSongDefaultSound();
  return track;
}

// Works on a copy of base, with base's values as the fallbacks for absent keys. makeSong passes
// the template as base, while configureTrackDocument passes the track's present document, so the
// same section can give different results.
AIAppControlResult<SynthTrackInfoDocument> applyTrackSettings(const AIJSONValue& section,
                                                              const SynthTrackInfoDocument& base) {
  SynthTrackInfoDocument result = base;
  // The sound comes first because the instrument id and the effect chain below are taken from it.
  const auto sound = applyInstrumentSpec(section, base.sound.value_or(aiSongDefaultSound()));
  if (!sound) return std::unexpected(sound.error());
  result.sound = *sound;
  // The pointer refers into section, so it is valid only while section lives. A section that is
  // not an object reads as having no keys.
  const auto member = [&](const char* key) -> const AIJSONValue* {
    if (!section.is_object()) return nullptr;
    const auto found = section.find(key);
    return found == section.end() ? nullptr : &*found;
  };
  // An explicit instrument wins over the one a generated sound brings. With only a patch, the id
  // stays as base had it.
  if (const auto* instrument = member("instrument")) {
    if (!isShortSongText(*instrument)) {
      return std::unexpected(songRefusal(QStringLiteral("instrument must be text of at most 200 characters")));
    }
    result.instrumentID = qtext(instrument->get_ref<const std::string&>());
  } else if (member("generate") != nullptr) {
    result.instrumentID = rawValueString(sound->instrument);
  }
  // The chain is replaced only when the sound's design was addressed, so an edit of gain alone
  // keeps the track's pedals. A resulting sound without a design empties the chain.
  if (member("patch") != nullptr || member("generate") != nullptr) {
    result.pedals = sound->design ? sound->design->effects : std::vector<SynthPedalSettings>{};
  }
  const auto gain = unitInterval(section, "gain", base.gain);
  if (!gain) return std::unexpected(gain.error());
  result.gain = *gain;
  const auto muted = songBool(section, "muted", base.muted);
  if (!muted) return std::unexpected(muted.error());
  result.muted = *muted;
  const auto solo = songBool(section, "solo", base.solo);
  if (!solo) return std::unexpected(solo.error());
  result.solo = *solo;
  if (const auto* style = member("drum_style")) {
    if (!isShortSongText(*style)) {
      return std::unexpected(songRefusal(QStringLiteral("drum_style must be text of at most 200 characters")));
    }
    const auto known = fromRawValue<SynthDrumStyle>(std::string_view(style->get_ref<const std::string&>()));
    if (!known) return std::unexpected(songRefusal(QStringLiteral("Unknown drum_style")));
    result.drumStyle = *known;
  }
  if (member("drum_seed") != nullptr) {
    // The upper bound is the largest 32-bit unsigned value, so the cast below loses nothing.
    const auto seed = requiredScoreInteger(section, "drum_seed", std::nullopt, 0, 4294967295LL);
    if (!seed) return std::unexpected(seed.error());
    result.drumKitSeed = static_cast<std::uint32_t>(*seed);
  }
  // The result has a variation even when neither section nor base gives one: 0.35 is then stored.
  const auto variation = unitInterval(section, "drum_variation", base.drumVariation.value_or(0.35));
  if (!variation) return std::unexpected(variation.error());
  result.drumVariation = *variation;
  // Tested against the final instrument id, so drum keys pass if base is already a drumKit or if
  // this same section makes it one. On other instruments the mere presence of a drum_ key is
  // refused, whatever its value.
  if (result.instrumentID != QStringLiteral("drumKit") && section.is_object()) {
    for (const auto& [name, value] : section.items()) {
      if (name.starts_with("drum_")) {
        return std::unexpected(songRefusal(QStringLiteral("Drum settings require instrument drumKit")));
      }
    }
  }
  return result;
}

AIAppControlResult<AISynthSongContent> makeSong(const AIJSONValue& song) {
  if (auto checked = rejectUnsupportedFields(song, {"bpm", "length_beats", "tracks", "replace_existing"}); !checked) {
    return std::unexpected(checked.error());
  }
  // Only the type matters here. The value is dropped, because makeSong builds new content either
  // way.
  if (const auto replace = songBool(song, "replace_existing", false); !replace) return std::unexpected(replace.error());
  const auto bpm = requiredScoreInteger(song, "bpm", 120, 60, 180);
  if (!bpm) return std::unexpected(bpm.error());
  const auto length = requiredScoreNumber(song, "length_beats", 0.0);
  if (!length) return std::unexpected(length.error());
  // Beats times 60 over bpm gives seconds: at 120 bpm, 7200 beats are 3600 seconds and pass, while
  // 7201 are refused. The bpm range above keeps the divisor from being zero.
  if (*length < 0 || *length * 60 / static_cast<double>(*bpm) > 3600) {
    return std::unexpected(songRefusal(QStringLiteral("Song length must be 0...one hour")));
  }
  const auto sections = scoreEventArray(song, "tracks");
  if (!sections) return std::unexpected(sections.error());
  if (sections->empty() || sections->size() > 4) {
    return std::unexpected(songRefusal(QStringLiteral("Supply one to four tracks with actual notes/patterns")));
  }
  AISynthSongContent content;
  content.document.bpm = *bpm;
  content.document.bars = 1;
  content.document.songMode = true;
  // All four slots get a template, so a track the song does not mention still has a document, with
  // no notes.
  content.document.tracks.assign(4, aiSongTrackTemplate());
  std::set<std::int64_t> used;
  std::size_t noteTotal = 0;
  std::set<std::string> sectionKeys = aiSongTrackSettingKeys();
  sectionKeys.insert(songScoreKeys().begin(), songScoreKeys().end());
  for (std::size_t index = 0; index < sections->size(); ++index) {
    const AIJSONValue& section = (*sections)[index];
    if (!section.is_object()) return std::unexpected(songRefusal(QStringLiteral("Score event must be an object")));
    if (auto checked = rejectUnsupportedFields(section, sectionKeys); !checked) return std::unexpected(checked.error());
    // Without "track" a section takes its position. Mixing both forms can collide: in [{track: 2},
    // {}] the second section also becomes 2 and is refused below.
    const auto number = requiredScoreInteger(section, "track", static_cast<std::int64_t>(index) + 1, 1, 4);
    if (!number) return std::unexpected(number.error());
    if (!used.insert(*number).second) return std::unexpected(songRefusal(QStringLiteral("Duplicate track number")));
    // These limits count the entries as written, before parsing; noteTotal further down counts the
    // parsed notes of the whole song.
    for (const auto& [key, limit] : {std::pair{"notes", 1024U}, std::pair{"patterns", 128U}, std::pair{"motifs", 128U},
                                     std::pair{"pedal", 1024U}}) {
      if (!section.contains(key)) continue;
      const auto events = scoreEventArray(section, key);
      if (!events) return std::unexpected(events.error());
      if (events->size() > limit) {
        return std::unexpected(songRefusal(QStringLiteral("Too many %1 in one track section").arg(QLatin1String(key))));
      }
    }
    AISynthScore score;
    score.bpm = static_cast<double>(*bpm);
    // The parser gets only score keys plus the song's tempo, so track settings never reach it. A
    // new score for each section keeps the tracks' notes apart.
    AIJSONValue fragment = AIJSONValue::object();
    for (const auto& [name, value] : section.items()) {
      if (songScoreKeys().contains(name)) fragment[name] = value;
    }
    fragment["bpm"] = *bpm;
    if (auto appended = appendSection(score, fragment); !appended) return std::unexpected(appended.error());
    if (score.notes.empty() ||
        std::ranges::any_of(score.notes, [](const auto& note) { return note.instrument.has_value(); })) {
      return std::unexpected(
          songRefusal(QStringLiteral("Each track needs notes; set instrument on the track, not notes/patterns")));
    }
    noteTotal += score.notes.size();
    if (noteTotal > aiScoreNoteLimit) return std::unexpected(songRefusal(QStringLiteral("Song exceeds 50,000 notes")));
    auto document = applyTrackSettings(section, aiSongTrackTemplate());
    if (!document) return std::unexpected(document.error());
    // Still unset when the section gave neither instrument nor generate. applyTrackSettings has
    // just set the sound, so reading it is valid.
    if (!document->instrumentID) document->instrumentID = rawValueString(document->sound->instrument);
    document->noteCount = static_cast<std::int64_t>(score.notes.size());
    // The requested length is a minimum: with 16 asked for and an endBeat of 18.5, the track is
    // 18.5 beats long.
    document->lengthBeats = std::max(*length, endBeat(score));
    const auto track = static_cast<std::size_t>(*number - 1);
    content.document.tracks[track] = std::move(*document);
    auto& notes = content.notes[track];
    notes.reserve(score.notes.size());
    for (std::size_t k = 0; k < score.notes.size(); ++k) {
      const auto& note = score.notes[k];
      const auto id = static_cast<std::uint32_t>(k + 1);
      // The seed depends only on the id, so the same song gives the same seeds. The product wraps
      // at 32 bits: id 2 gives 0x3C6EF362. As the step is odd, different ids give different seeds.
      notes.push_back({note.beat, note.duration, id, id * aiSongNoteSeedStep, static_cast<std::uint8_t>(note.pitch),
                       note.velocity, note.channel, 0});
    }
    for (const auto& pedal : score.pedals) {
      content.controllers[track].push_back({pedal.beat, pedal.channel, 64, pedal.value});
    }
  }
  // Checked after the loop because the budget is taken over the four tracks together; unused ones
  // enter without notes.
  std::array<AISynthBudgetTrack, 4> tracks;
  for (std::size_t index = 0; index < 4; ++index) {
    tracks[index] = budgetTrack(content.document.tracks[index], content.notes[index], content.controllers[index]);
  }
  if (auto checked = checkVoiceBudget(tracks, static_cast<int>(*bpm)); !checked) return std::unexpected(checked.error());
  return content;
}

SynthStudioSnapshot songSnapshot(AISynthSongContent content) {
  SynthStudioSnapshot snapshot;
  snapshot.document = std::move(content.document);
  for (std::size_t index = 0; index < content.notes.size(); ++index) {
    // A track without notes gets no storage, which is why readers test the pointer before using
    // it.
    if (!content.notes[index].empty()) {
      snapshot.notes[index] = std::make_shared<SynthNoteStorage>(std::move(content.notes[index]));
    }
    snapshot.controllers[index] = std::move(content.controllers[index]);
  }
  return snapshot;
}

AIAppControlResult<SynthStudioSnapshot> composeStudioSong(const AIJSONValue& arguments) {
  auto content = makeSong(arguments);
  if (!content) return std::unexpected(content.error());
  return songSnapshot(std::move(*content));
}

// Holds no sound, mix or tempo keys, so write_track cannot change them.
const std::set<std::string>& aiWriteTrackKeys() {
  static const std::set<std::string> keys{"track", "mode",  "notes",        "motifs",
                                          "patterns", "pedal", "length_beats", "offset"};
  return keys;
}

AIAppControlResult<void> checkStudioVoiceBudget(const SynthStudioSnapshot& snapshot) {
  std::array<AISynthBudgetTrack, 4> tracks;
  // Bounded by both sizes: a document with fewer than four tracks leaves the remaining budget
  // entries empty.
  for (std::size_t index = 0; index < tracks.size() && index < snapshot.document.tracks.size(); ++index) {
    const auto& storage = snapshot.notes[index];
    tracks[index] = budgetTrack(snapshot.document.tracks[index],
                                storage ? storage->notes() : std::vector<SynthTrackNote>{},
                                snapshot.controllers[index]);
  }
  return checkVoiceBudget(tracks, static_cast<int>(snapshot.document.bpm));
}

const QString writeTrackModeText = QStringLiteral("write_track mode must be replace/append and target a MIDI track");

AIAppControlResult<SynthStudioSnapshot> writeStudioTrack(const AIJSONValue& arguments,
                                                         const SynthStudioSnapshot& current) {
  if (auto checked = rejectUnsupportedFields(arguments, aiWriteTrackKeys()); !checked) {
    return std::unexpected(checked.error());
  }
  // There is no fallback, so the track must be named, unlike in makeSong, where the position
  // stands in.
  const auto number = requiredScoreInteger(arguments, "track", std::nullopt, 1, 4);
  if (!number) return std::unexpected(number.error());
  const auto track = static_cast<std::size_t>(*number - 1);
  // Leaving out mode means replace.
  bool appending = false;
  if (const auto found = arguments.find("mode"); found != arguments.end()) {
    if (!isShortSongText(*found)) {
      return std::unexpected(songRefusal(QStringLiteral("mode must be text of at most 200 characters")));
    }
    const auto& mode = found->get_ref<const std::string&>();
    if (mode != "replace" && mode != "append") {
      return std::unexpected(songRefusal(writeTrackModeText));
    }
    appending = mode == "append";
  }
  // The range test must come first, as it guards the index in the second test.
  if (track >= current.document.tracks.size() || current.document.tracks[track].hasAudio) {
    return std::unexpected(songRefusal(writeTrackModeText));
  }
  AIJSONValue section = arguments;
  // makeSong would refuse "mode" as an unsupported field. "track" stays, so the parsed notes land
  // at the same index as the target.
  section.erase("mode");
  AIJSONValue song = AIJSONValue::object();
  // The current tempo passes through makeSong's 60...180 check, so a document outside that range
  // is refused here.
  song["bpm"] = current.document.bpm;
  song["tracks"] = AIJSONValue::array({std::move(section)});
  auto written = makeSong(song);
  if (!written) return std::unexpected(written.error());
  auto& notes = written->notes[track];
  auto& controllers = written->controllers[track];
  // Only the notes, controller events and length are taken from the temporary song. Its template
  // sound and mix are dropped, and the track keeps its own.
  const double writtenLength = written->document.tracks[track].lengthBeats.value_or(0);

  SynthStudioSnapshot next = current;
  SynthTrackInfoDocument& document = next.document.tracks[track];
  // Replacing also drops the old controller events, even if the new section has no pedal, and may
  // shorten the track.
  if (!appending) {
    next.notes[track] = std::make_shared<SynthNoteStorage>(std::move(notes));
    next.controllers[track] = std::move(controllers);
    document.lengthBeats = writtenLength;
  } else {
    const auto& storage = current.notes[track];
    // Appended notes keep their written beats and are not moved behind the existing ones: a note
    // at beat 0 sounds together with what is already there.
    std::vector<SynthTrackNote> merged = storage ? storage->notes() : std::vector<SynthTrackNote>{};
    // makeSong limited only the new notes; this limits the sum, so 40,000 stored plus 10,001 new
    // are refused.
    if (merged.size() + notes.size() > aiScoreNoteLimit) {
      return std::unexpected(songRefusal(QStringLiteral("Track exceeds 50,000 notes")));
    }
    // Numbering continues from the largest id, not the count, since ids may have gaps: after 1, 2
    // and 9 comes 10. The 64-bit type lets the test below see an overflow instead of a wrap to 0.
    std::uint64_t largest = 0;
    for (const auto& note : merged) largest = std::max<std::uint64_t>(largest, note.id);
    // Numbered in the order the track stores them.
    std::ranges::stable_sort(notes, SynthNoteStorage::storedBefore);
    for (std::size_t k = 0; k < notes.size(); ++k) {
      const std::uint64_t id = largest + 1 + k;
      if (id > 4294967295ULL) {
        return std::unexpected(songRefusal(QStringLiteral("Track note IDs exhausted; replace the track notes")));
      }
      // Only the id is renewed; the seed stays as makeSong derived it.
      SynthTrackNote note = notes[k];
      note.id = static_cast<std::uint32_t>(id);
      merged.push_back(note);
    }
    next.notes[track] = std::make_shared<SynthNoteStorage>(std::move(merged));
    auto& events = next.controllers[track];
    events.insert(events.end(), controllers.begin(), controllers.end());
    // The sort is stable and new events were added at the end, so on equal beats the stored events
    // stay ahead of the new ones.
    std::ranges::stable_sort(events, [](const auto& a, const auto& b) { return a.beat < b.beat; });
    // Appending never shortens a track: 32 beats stored and 16 written leave 32.
    document.lengthBeats = std::max(document.lengthBeats.value_or(0), writtenLength);
  }
  document.noteCount = static_cast<std::int64_t>(next.notes[track] ? next.notes[track]->count() : 0);
  // The check inside makeSong saw this section alone with the template's sound. This one uses the
  // tracks' real sounds and the merged notes, so both are needed before next is returned.
  if (auto checked = checkStudioVoiceBudget(next); !checked) return std::unexpected(checked.error());
  return next;
}

AIAppControlResult<SynthTrackInfoDocument> configureTrackDocument(const AIJSONValue& arguments,
                                                                  const SynthTrackInfoDocument& document) {
  // Checked here because applyTrackSettings passes over most keys it does not know. The voice
  // budget is not run, as this function sees a document without its notes.
  if (auto checked = rejectUnsupportedFields(arguments, aiSongTrackSettingKeys()); !checked) {
    return std::unexpected(checked.error());
  }
  return applyTrackSettings(arguments, document);
}

}  // namespace Orvanta
