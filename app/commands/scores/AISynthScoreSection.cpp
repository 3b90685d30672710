/*
 * Merges one JSON section into an AISynthScore. appendSection reads the scalar members first, then
 * the event lists, and writes each piece to the score as it goes, so an error stops the work with
 * the earlier pieces already in place. Motifs are gathered into a local map before the patterns
 * run, so a pattern may name any motif whatever its place in the list. expandPattern turns a
 * pattern into plain notes, so the closing validate call meets notes only, not patterns.
 */
#include "app/commands/scores/AISynthScoreSection.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/commands/scores/AISynthScoreModel.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// The tool schema repeats these three limits as literals, so a change here needs the same change
// there.
constexpr std::size_t motifLimit = 128;
constexpr std::size_t patternNoteLimit = 1'024;
constexpr std::int64_t repeatLimit = 256;

AIAppControlError refusal(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

// The pointer refers into `object` and is good only while that object lives unchanged. Null means
// the key is absent; a key that holds JSON null still gives a pointer.
const AIJSONValue* sectionMember(const AIJSONValue& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A text of at most 200 characters, as a reader sees them (an accented
// letter written with a combining mark is one).
AIAppControlResult<QString> boundedText(const AIJSONValue& value, const char* name) {
  if (value.is_string()) {
    const QString text = qtext(value.get<std::string>());
    if (graphemeCount(text) <= 200) return text;
  }
  return std::unexpected(
      AIAppControlError::invalid(QString::fromUtf8(name) + QStringLiteral(" must be text of at most 200 characters")));
}

// Reads and checks the whole pattern before it touches `score`, so a refused pattern adds nothing.
// A motif supplies the notes and the default length; start, repetition, transposition and loudness
// come from the pattern itself. `source` may point into `motifs`, which must stay unchanged during
// the call.
AIAppControlResult<void> expandPattern(AISynthScore& score, const AIJSONValue& pattern, double offset,
                                       const std::map<QString, AIJSONValue>& motifs) {
  if (!pattern.is_object()) return std::unexpected(refusal("Score event must be an object"));
  const AIJSONValue* source = &pattern;
  if (const auto* motif = sectionMember(pattern, "motif")) {
    const auto id = boundedText(*motif, "motif");
    if (!id) return std::unexpected(id.error());
    const auto found = motifs.find(*id);
    // A motif together with "notes", even an empty list, is refused, since the two would be rival
    // sources for the same music.
    if (found == motifs.end() || pattern.contains("notes")) {
      return std::unexpected(
          refusal("Pattern motif must reference a definition in this request; do not also supply notes"));
    }
    source = &found->second;
  }
  const auto start = requiredScoreNumber(pattern, "start", 0.0);
  if (!start) return std::unexpected(start.error());
  // The pattern's own length wins over the motif's. Without a motif `source` is the pattern
  // itself, so both branches read the same object.
  const auto length = requiredScoreNumber(pattern.contains("length") ? pattern : *source, "length");
  if (!length) return std::unexpected(length.error());
  const auto repeats = requiredScoreInteger(pattern, "repeat_count", 1, 1, repeatLimit);
  if (!repeats) return std::unexpected(repeats.error());
  const auto transpose = requiredScoreInteger(pattern, "transpose", 0, -127, 127);
  if (!transpose) return std::unexpected(transpose.error());
  std::vector<std::int64_t> shifts;
  if (const auto* list = sectionMember(pattern, "transpose_by_repeat")) {
    const auto entries = scoreEventArray(pattern, "transpose_by_repeat");
    if (!entries) return std::unexpected(entries.error());
    for (const auto& entry : *entries) {
      // requiredScoreInteger reads a named member, so each bare list entry is wrapped in a small
      // object to get the same check.
      const auto shift = requiredScoreInteger(AIJSONValue{{"shift", entry}}, "shift", std::nullopt, -127, 127);
      if (!shift) return std::unexpected(shift.error());
      shifts.push_back(*shift);
    }
    // An empty list counts as no shifts. Otherwise the sizes must agree, because the expansion
    // loop indexes `shifts` by repetition.
    if (!list->empty() && static_cast<std::int64_t>(shifts.size()) != *repeats) {
      return std::unexpected(refusal("transpose_by_repeat needs one integer per repetition"));
    }
  }
  const auto scale = requiredScoreNumber(pattern, "velocity_scale", 1.0);
  if (!scale) return std::unexpected(scale.error());
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(*scale > 0 && *scale <= 4)) {
    return std::unexpected(refusal("velocity_scale must be greater than 0 and at most 4"));
  }
  // Stays empty when the pattern names no channel, and each note then keeps its own.
  std::optional<std::uint8_t> channel;
  if (pattern.contains("channel")) {
    const auto value = requiredScoreInteger(pattern, "channel", std::nullopt, 0, 15);
    if (!value) return std::unexpected(value.error());
    channel = static_cast<std::uint8_t>(*value);
  }
  const auto instrument = scoreEventInstrument(pattern);
  if (!instrument) return std::unexpected(instrument.error());
  const auto sourceNotes = scoreEventArray(*source, "notes");
  if (!sourceNotes) return std::unexpected(sourceNotes.error());
  std::vector<AISynthScore::Note> notes;
  for (const auto& entry : *sourceNotes) {
    // Offset 0 keeps the beats local to the pattern, as the length check below needs; the
    // expansion loop adds the real offset.
    const auto note = scoreNoteEvent(entry, 0);
    if (!note) return std::unexpected(note.error());
    notes.push_back(*note);
  }
  // Held at 0 because the unsigned subtraction would wrap around if the score were already past
  // the limit.
  const std::size_t room = score.notes.size() < aiScoreNoteLimit ? aiScoreNoteLimit - score.notes.size() : 0;
  // The room is divided instead of multiplying the note count: with room for 100 notes and 3
  // repetitions, 33 notes fit (99) and 34 do not (102).
  const bool fits = offset + *start >= 0 && *length > 0 && !notes.empty() && notes.size() <= patternNoteLimit &&
                    std::ranges::all_of(notes, [&](const auto& note) { return note.beat < *length; }) &&
                    notes.size() <= room / static_cast<std::size_t>(*repeats);
  if (!fits) {
    return std::unexpected(refusal(
        "patterns need positive length, notes starting inside that length, and at most 50,000 expanded notes"));
  }
  // The score reaches to the end of the last full repetition, trailing rest included: offset 8,
  // start 2, length 4 and 3 repetitions give 22 beats. A score that is already longer keeps its
  // length.
  score.lengthBeats = std::max(score.lengthBeats, offset + *start + *length * static_cast<double>(*repeats));
  for (std::int64_t repeat = 0; repeat < *repeats; ++repeat) {
    // The shift adds to `transpose`: 12 with a shift of -5 raises this repetition by 7 semitones.
    const std::int64_t shift = shifts.empty() ? 0 : shifts[static_cast<std::size_t>(repeat)];
    for (const auto& note : notes) {
      // Rounded and clamped before the cast to 8 bits: 1.5 times 100 becomes 127, and 0.01 times
      // 40 rounds to 0 and is raised to 1.
      const double velocity = std::clamp(std::round(*scale * note.velocity), 1.0, 127.0);
      score.notes.push_back({offset + *start + *length * static_cast<double>(repeat) + note.beat, note.duration,
                             note.pitch + *transpose + shift, static_cast<std::uint8_t>(velocity),
                             channel.value_or(note.channel), *instrument ? *instrument : note.instrument});
    }
  }
  return {};
}

}  // namespace

// Absent members leave the title, key, meter and bpm as they were, and the lists add to the
// score's events instead of replacing them.
AIAppControlResult<void> appendSection(AISynthScore& score, const AIJSONValue& section) {
  const auto offset = requiredScoreNumber(section, "offset", 0.0);
  if (!offset) return std::unexpected(offset.error());
  if (*offset < 0) return std::unexpected(refusal("offset must be nonnegative quarter-note beats"));
  for (auto [key, field] : {std::pair{"title", &score.title}, std::pair{"key", &score.key},
                            std::pair{"time_signature", &score.meter}}) {
    if (const auto* value = sectionMember(section, key)) {
      const auto text = boundedText(*value, key);
      if (!text) return std::unexpected(text.error());
      *field = *text;
    }
  }
  if (section.contains("bpm")) {
    const auto bpm = requiredScoreNumber(section, "bpm");
    if (!bpm) return std::unexpected(bpm.error());
    score.bpm = *bpm;
  }
  if (section.contains("length_beats")) {
    const auto length = requiredScoreNumber(section, "length_beats");
    if (!length) return std::unexpected(length.error());
    if (*length < 0) return std::unexpected(refusal("length_beats must be nonnegative"));
    // Only extends: offset 16 with length_beats 8 asks for at least 24 beats, and a score of 30
    // stays at 30.
    score.lengthBeats = std::max(score.lengthBeats, *offset + *length);
  }
  const auto notes = scoreEventArray(section, "notes");
  if (!notes) return std::unexpected(notes.error());
  for (std::size_t index = 0; index < notes->size(); ++index) {
    const auto note = scoreNoteEvent((*notes)[index], *offset);
    // The index counts within this section's own list, not within the score, so the caller can
    // find the entry it sent.
    if (!note) {
      return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("notes[%1]: ").arg(index) + note.error().text));
    }
    score.notes.push_back(*note);
  }
  const auto motifList = scoreEventArray(section, "motifs");
  if (!motifList) return std::unexpected(motifList.error());
  if (motifList->size() > motifLimit) return std::unexpected(refusal("At most 128 motif definitions per section"));
  std::map<QString, AIJSONValue> motifs;
  for (const auto& motif : *motifList) {
    if (!motif.is_object()) return std::unexpected(refusal("Score event must be an object"));
    const auto* idValue = sectionMember(motif, "id");
    if (!idValue) return std::unexpected(refusal("Each motif requires an id"));
    const auto id = boundedText(*idValue, "motif id");
    if (!id) return std::unexpected(id.error());
    // Duplicates must be caught here, since emplace would silently keep the first definition. The
    // limit of 80 is tighter than the 200 boundedText allows.
    if (id->isEmpty() || graphemeCount(*id) > 80 || motifs.contains(*id)) {
      return std::unexpected(refusal("Motif IDs must be unique, nonempty and at most 80 characters"));
    }
    // The whole motif object is stored; its length and notes are read only when a pattern uses it.
    motifs.emplace(*id, motif);
  }
  const auto patterns = scoreEventArray(section, "patterns");
  if (!patterns) return std::unexpected(patterns.error());
  // The section's plain notes are already in the score here, so they count against the room each
  // pattern finds.
  for (const auto& pattern : *patterns) {
    if (const auto expanded = expandPattern(score, pattern, *offset, motifs); !expanded) return expanded;
  }
  const auto tempos = scoreEventArray(section, "tempo_changes");
  if (!tempos) return std::unexpected(tempos.error());
  for (const auto& tempo : *tempos) {
    if (!tempo.is_object()) return std::unexpected(refusal("Score event must be an object"));
    const auto beat = requiredScoreNumber(tempo, "beat");
    if (!beat) return std::unexpected(beat.error());
    const auto bpm = requiredScoreNumber(tempo, "bpm");
    if (!bpm) return std::unexpected(bpm.error());
    score.tempos.push_back({*offset + *beat, *bpm});
  }
  const auto pedals = scoreEventArray(section, "pedal");
  if (!pedals) return std::unexpected(pedals.error());
  for (const auto& pedal : *pedals) {
    if (!pedal.is_object()) return std::unexpected(refusal("Score event must be an object"));
    const auto beat = requiredScoreNumber(pedal, "beat");
    if (!beat) return std::unexpected(beat.error());
    // A missing channel falls back to 0, while `value` is given no fallback.
    const auto channel = requiredScoreInteger(pedal, "channel", 0, 0, 15);
    if (!channel) return std::unexpected(channel.error());
    const auto value = requiredScoreInteger(pedal, "value", std::nullopt, 0, 127);
    if (!value) return std::unexpected(value.error());
    score.pedals.push_back({*offset + *beat, static_cast<std::uint8_t>(*channel), static_cast<std::uint8_t>(*value)});
  }
  // Runs last so that the new events are judged together with those the score already had.
  return validate(score);
}

}  // namespace Orvanta
