/*
 * Describes a score in text for the assistant and applies its note revisions. The summary first
 * renders the score, which both proves it playable and supplies the peak voice count, then adds
 * length, range, pitch-class counts and the scale report. Revisions change the score in place:
 * edits first, then deletions, then the section's new material, so that indexes keep their meaning
 * while edits are read.
 */
#include "app/commands/scores/AISynthScoreReport.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/scores/AISynthScoreModel.h"
#include "app/commands/scores/AISynthScorePerformance.h"
#include "app/commands/scores/AISynthScoreSection.h"

namespace Orvanta {

namespace {

constexpr std::size_t editLimit = 1'024;

AIAppControlError reportRefusal(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

struct Mode {
  std::string_view name;
  // Semitones above the tonic, all within one octave.
  std::initializer_list<int> intervals;
};

// Names are in lower case because the mode taken from the key is lowered before the exact
// comparison.
const std::array<Mode, 11>& modes() {
  static const std::array<Mode, 11> table{{
      {"major", {0, 2, 4, 5, 7, 9, 11}},
      {"minor", {0, 2, 3, 5, 7, 8, 10}},
      {"harmonic minor", {0, 2, 3, 5, 7, 8, 11}},
      {"melodic minor", {0, 2, 3, 5, 7, 9, 11}},
      {"dorian", {0, 2, 3, 5, 7, 9, 10}},
      {"phrygian", {0, 1, 3, 5, 7, 8, 10}},
      {"lydian", {0, 2, 4, 6, 7, 9, 11}},
      {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
      {"whole tone", {0, 2, 4, 6, 8, 10}},
      {"major pentatonic", {0, 2, 4, 7, 9}},
      {"minor pentatonic", {0, 3, 5, 7, 10}},
  }};
  return table;
}

// The remainder keeps the sign of a negative pitch, so 12 is added before the second one: -1 gives
// -1, then 11.
int pitchClass(std::int64_t pitch) { return static_cast<int>(((pitch % 12) + 12) % 12); }

}  // namespace

// Returns an empty string when the key does not give a readable tonic and a listed mode. "F#
// minor" splits into "F#" and "minor"; with two blanks between them the mode keeps a leading blank
// and matches nothing.
QString scaleReport(const AISynthScore& score) {
  // The tonic is the first blank-free run; everything after the blank that
  // ends it, later blanks included, is the mode.
  const QString& key = score.key;
  qsizetype start = 0;
  while (start < key.size() && key[start].isSpace()) ++start;
  qsizetype end = start;
  while (end < key.size() && !key[end].isSpace()) ++end;
  // Refuses a blank key and one with nothing after the tonic, such as "C".
  if (end == start || end >= key.size()) return {};
  const QString tonic = key.mid(start, end - start);
  const QString mode = key.mid(end + 1).toLower();
  // The octave digit only completes the note name for the parser; the remainder by 12 below
  // removes its effect. For D dorian the tonic is class 2, and the interval 10 wraps to class 0.
  const auto tonicNumber = midiNoteNumber(tonic + u'4');
  if (!tonicNumber) return {};
  const auto found = std::ranges::find_if(modes(), [&](const Mode& each) {
    return mode == QLatin1String(each.name.data(), static_cast<qsizetype>(each.name.size()));
  });
  if (found == modes().end()) return {};
  std::set<int> scale;
  for (const int interval : found->intervals) scale.insert((*tonicNumber + interval) % 12);
  // Counts note events, not distinct pitches, so a repeated outside note counts each time.
  const auto outside = std::ranges::count_if(score.notes, [&](const auto& note) { return !scale.contains(pitchClass(note.pitch)); });
  return QStringLiteral(
             "%1/%2 note events are outside the declared scale; review them as possible chromatic harmony/ornaments, "
             "not automatic errors.")
      .arg(outside)
      .arg(score.notes.size());
}

AIAppControlResult<QString> summary(const AISynthScore& score) {
  // Success here guarantees at least one note, which the front() call below relies on.
  const auto rendered = performance(score);
  if (!rendered) return std::unexpected(rendered.error());
  const auto bar = beatsPerBar(score.meter);
  if (!bar) return std::unexpected(bar.error());
  // Fixed spellings whatever the declared key, so an A# is reported as Bb.
  static constexpr std::array<const char*, 12> names{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
  std::array<std::size_t, 12> counts{};
  std::int64_t lowest = score.notes.front().pitch;
  std::int64_t highest = lowest;
  for (const auto& note : score.notes) {
    ++counts[static_cast<std::size_t>(pitchClass(note.pitch))];
    lowest = std::min(lowest, note.pitch);
    highest = std::max(highest, note.pitch);
  }
  QStringList classes;
  for (std::size_t index = 0; index < counts.size(); ++index) {
    if (counts[index] > 0) classes.append(QStringLiteral("%1:%2").arg(QLatin1String(names[index])).arg(counts[index]));
  }
  const double end = endBeat(score);
  // Joined with + because the title and other inserted text could hold "%1", which a later arg()
  // would replace. Bars are the end beat divided by the beats in a bar: 18 beats at 4 to the bar
  // is 4.5.
  return QStringLiteral("Score ") + score.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(": ") +
         score.title + QStringLiteral(". ") + QString::number(score.notes.size()) + QStringLiteral(" notes, ") +
         assistantFixedText(secondsAtBeat(score, end)) + QStringLiteral(" seconds, ") +
         assistantFixedText(end / *bar) + QStringLiteral(" bars of ") + score.meter +
         QStringLiteral("; quarter-note BPM ") + assistantNumberText(score.bpm) + QStringLiteral(", ") +
         QString::number(score.tempos.size()) + QStringLiteral(" tempo changes, ") +
         QString::number(score.pedals.size()) + QStringLiteral(" pedal events, peak held/pedaled voices ") +
         QString::number(rendered->peakVoices) + QStringLiteral(". MIDI range ") + QString::number(lowest) +
         QStringLiteral("...") + QString::number(highest) + QStringLiteral(". Declared key: ") + score.key +
         QStringLiteral(". Pitch-class counts: ") + classes.join(QStringLiteral(", ")) + QStringLiteral(". ") +
         scaleReport(score) + u' ' + score.warnings.join(u' ') +
         QStringLiteral(" Validation checks structure/timing, not fidelity to a published score or artistic quality.");
}

// Every index refers to the note list as it was on entry, since deletions wait until all edits are
// read. Revisions are written at once, so a later refusal leaves the earlier ones in the score.
AIAppControlResult<void> applyNoteEdits(AISynthScore& score, const AIJSONValue& section) {
  const auto edits = scoreEventArray(section, "note_edits");
  if (!edits) return std::unexpected(edits.error());
  if (edits->size() > editLimit) return std::unexpected(reportRefusal("At most 1,024 note edits per revision"));
  std::set<std::int64_t> used;
  std::set<std::size_t> deleted;
  for (const auto& edit : *edits) {
    if (!edit.is_object()) return std::unexpected(reportRefusal("Score event must be an object"));
    // Without this check the index range below would run from 0 to -1.
    if (score.notes.empty()) return std::unexpected(reportRefusal("No notes to revise"));
    const auto index = requiredScoreInteger(edit, "index", std::nullopt, 0,
                                            static_cast<std::int64_t>(score.notes.size()) - 1);
    if (!index) return std::unexpected(index.error());
    // One edit per note, so a note cannot be both revised and deleted in the same call.
    if (!used.insert(*index).second) return std::unexpected(reportRefusal("Duplicate note edit index"));
    const auto position = static_cast<std::size_t>(*index);
    if (const auto remove = edit.find("delete"); remove != edit.end()) {
      if (!remove->is_boolean()) return std::unexpected(reportRefusal("delete must be boolean"));
      // A false value falls through, and the edit is handled as a revision.
      if (remove->get<bool>()) {
        deleted.insert(position);
        continue;
      }
    }
    const auto& note = score.notes[position];
    // Starts from the note's present values and lays the edit's keys over them, so an edit holding
    // only a velocity keeps the beat, pitch and the rest. The merged object then goes through the
    // same reader as a whole note event.
    AIJSONValue written = {{"beat", note.beat},         {"duration", note.duration}, {"note", note.pitch},
                           {"velocity", note.velocity}, {"channel", note.channel}};
    if (note.instrument) written["instrument"] = std::string(rawValue(*note.instrument));
    if (edit.contains("instrument")) written["instrument"] = edit["instrument"];
    for (const char* key : {"beat", "duration", "note", "velocity", "channel"}) {
      if (edit.contains(key)) written[key] = edit[key];
    }
    // The offset is 0 because the beat already counts from the start of the score.
    const auto revised = scoreNoteEvent(written, 0);
    if (!revised) return std::unexpected(revised.error());
    score.notes[position] = *revised;
  }
  // One pass keeps the survivors in order: deleting 1 and 3 of five notes leaves 0, 2 and 4.
  if (!deleted.empty()) {
    std::vector<AISynthScore::Note> kept;
    kept.reserve(score.notes.size() - deleted.size());
    for (std::size_t index = 0; index < score.notes.size(); ++index) {
      if (!deleted.contains(index)) kept.push_back(score.notes[index]);
    }
    score.notes = std::move(kept);
  }
  // Appending comes last, so an edit index cannot reach a note added by this same section.
  return appendSection(score, section);
}

}  // namespace Orvanta
