/*
 * Assembles the JSON Schema that describes a call of the score tool. Small helpers each build one
 * kind of node, and synthScoreToolSchema works from the inside out: the instrument node first,
 * then the note, pattern, edit, motif, tempo and pedal objects, which end up as list items of the
 * top-level object. Rules that join several members, such as which mode needs score_id, stand only
 * in the description texts. Several limits are literals that repeat those of the section code, so
 * both places must be changed together.
 */
#include "app/commands/scores/AISynthScoreToolSchema.h"

#include <optional>
#include <string_view>

#include "app/platform/settings/RawValueEnum.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

namespace {

// Both bounds are inclusive. A limit that excludes its end has to be written another way, as a
// note's duration does with exclusiveMinimum, or be told in the description.
AIJSONValue numberSchema(const char* description, double minimum, std::optional<double> maximum = std::nullopt) {
  AIJSONValue schema = {{"type", "number"}, {"description", description}, {"minimum", minimum}};
  if (maximum) schema["maximum"] = *maximum;
  return schema;
}

// JSON Schema counts maxLength in code points, while the section code counts letters as a reader
// sees them. An e followed by a combining accent is 2 here and 1 there, so the schema is the
// stricter of the two.
AIJSONValue stringSchema(const char* description, std::optional<double> maxLength = std::nullopt) {
  AIJSONValue schema = {{"type", "string"}, {"description", description}};
  if (maxLength) schema["maxLength"] = *maxLength;
  return schema;
}

// additionalProperties is false, so a member that is not listed does not fit the schema; a newly
// supported member has to be added to `properties` to be usable. With nothing required, `required`
// is still written, as an empty list.
AIJSONValue objectSchema(AIJSONValue properties, AIJSONValue required) {
  return {{"type", "object"},
          {"properties", std::move(properties)},
          {"required", std::move(required)},
          {"additionalProperties", false}};
}

// Only the upper limit is stated, so an empty list fits the schema.
AIJSONValue arraySchema(AIJSONValue items, double maxItems) {
  return {{"type", "array"}, {"maxItems", maxItems}, {"items", std::move(items)}};
}

// The description comes last and is left out when null. A caller with a description but no maximum
// passes nullopt in between, as the edit index does.
AIJSONValue integerSchema(double minimum, std::optional<double> maximum = std::nullopt,
                          const char* description = nullptr) {
  AIJSONValue schema = {{"type", "integer"}, {"minimum", minimum}};
  if (maximum) schema["maximum"] = *maximum;
  if (description) schema["description"] = description;
  return schema;
}

// Accepts a whole number from 0 to 127 or a text. The description sits on the text branch alone,
// and the form of a pitch name is told only there: the schema itself takes any string.
AIJSONValue pitchSchema(const char* description) {
  return {{"anyOf",
           AIJSONValue::array({{{"type", "integer"}, {"minimum", 0.0}, {"maximum", 127.0}},
                               {{"type", "string"}, {"description", description}}})}};
}

// The IDs come from the raw-value table of SynthInstrument, so an instrument added to that table
// appears here without a change.
AIJSONValue instrumentSchema() {
  AIJSONValue ids = AIJSONValue::array();
  for (const std::string_view id : RawValues<SynthInstrument>::values) ids.push_back(std::string(id));
  return {{"type", "string"},
          {"enum", std::move(ids)},
          {"description",
           "Engine instrument ID, not a factory sound name. On a note overrides the score default; on a pattern "
           "overrides all motif notes. Omit to inherit. Top-level play overrides the saved instrument; omitted uses "
           "the saved instrument or concertPiano. Tone/space/gain are shared, not per part."}};
}

// The minimum of 0 is inclusive, also where the text asks for a positive length; expandPattern
// refuses a pattern length of 0 itself.
AIJSONValue beatSchema(const char* description) { return numberSchema(description, 0); }

}  // namespace

AIJSONValue synthScoreToolSchema() {
  // One node is copied into notes, patterns, edits and the top level, so its description has to
  // speak for all four places.
  const AIJSONValue instrument = instrumentSchema();
  AIJSONValue noteProperties = AIJSONValue::object();
  noteProperties["instrument"] = instrument;
  noteProperties["beat"] = beatSchema("Start in quarter-note beats, including fractional tuplets. Equal starts form chords.");
  // Built by hand because numberSchema can state only an inclusive minimum, which would admit a
  // duration of 0.
  noteProperties["duration"] = {
      {"type", "number"}, {"description", "Length in quarter-note beats, not seconds."}, {"exclusiveMinimum", 0.0}};
  noteProperties["note"] = pitchSchema("Pitch name such as C4, F#4 or Bb3; middle C is MIDI 60.");
  noteProperties["velocity"] = integerSchema(1, 127);
  noteProperties["channel"] = integerSchema(
      0, 15, "Part channel; pedal is channel-specific. Use note or pattern instrument to orchestrate separate parts.");
  // Shared by the top-level, pattern and motif note lists, so a change here reaches all three.
  // Instrument, velocity and channel stay optional.
  const AIJSONValue note = objectSchema(std::move(noteProperties), AIJSONValue::array({"beat", "duration", "note"}));

  AIJSONValue patternProperties = AIJSONValue::object();
  patternProperties["instrument"] = instrument;
  patternProperties["motif"] = {{"type", "string"},
                                {"description",
                                 "Reuse the ID of a motif defined in this same request instead of repeating notes. "
                                 "Omit notes; length defaults to the motif length."}};
  patternProperties["start"] = beatSchema("Pattern start in quarter-note beats, plus the section offset.");
  patternProperties["length"] = beatSchema("Positive repetition length; every local note start must be less than length.");
  // 256 matches repeatLimit in the section code. The 256 entries allowed in transpose_by_repeat
  // follow from it, at one shift per repetition.
  patternProperties["repeat_count"] = integerSchema(1, 256);
  patternProperties["transpose"] = integerSchema(-127, 127);
  patternProperties["transpose_by_repeat"] = arraySchema(integerSchema(-127, 127), 256);
  patternProperties["velocity_scale"] = numberSchema(
      "Multiply motif velocities for this layer, clamped to 1\u2013127. Greater than zero, at most 4.", 0, 4);
  patternProperties["channel"] = integerSchema(0, 15);
  patternProperties["notes"] = arraySchema(note, 1024);
  // Nothing is required, because the music may come from a motif or from notes, and the length may
  // come from the motif. expandPattern checks the combination that arrives.
  const AIJSONValue pattern = objectSchema(std::move(patternProperties), AIJSONValue::array());

  // Only the index is required of an edit, as note_edits states below, so a call can name just the
  // members it wants to change.
  AIJSONValue editProperties = AIJSONValue::object();
  editProperties["instrument"] = instrument;
  editProperties["index"] = integerSchema(
      0, std::nullopt, "Original note index from inspect; each index may occur only once. Re-inspect after deleting notes.");
  editProperties["note"] = pitchSchema("New pitch name");
  editProperties["beat"] = beatSchema("New absolute quarter-note start; section offset does not affect edits.");
  editProperties["duration"] = beatSchema("New positive quarter-note duration.");
  editProperties["velocity"] = integerSchema(1, 127);
  editProperties["channel"] = integerSchema(0, 15);
  editProperties["delete"] = {{"type", "boolean"}, {"description", "Remove this note; ignores other changes to it."}};

  // Beats in a motif count from the motif's own start. It has no start, transposition or channel
  // of its own, since those belong to the patterns that use it.
  AIJSONValue motifProperties = AIJSONValue::object();
  motifProperties["id"] = {{"type", "string"}, {"description", "Unique motif ID in this request, maximum 80 characters."}};
  motifProperties["length"] = beatSchema("Positive repetition length in quarter-note beats.");
  motifProperties["notes"] = arraySchema(note, 1024);

  // The bpm range of 10 to 600 is the same as that of the top-level bpm; the two literals have to
  // be kept in step.
  const AIJSONValue tempo = objectSchema(
      {{"beat", beatSchema("Quarter-note beat")}, {"bpm", numberSchema("New quarter-note BPM", 10, 600)}},
      AIJSONValue::array({"beat", "bpm"}));
  // The channel is not required because the section code falls back to 0; the pedal value has no
  // such fallback there.
  const AIJSONValue pedal = objectSchema(
      {{"beat", beatSchema("Quarter-note beat")},
       {"channel", integerSchema(0, 15)},
       {"value", integerSchema(0, 127, "Sustain CC64: 0 releases, 64...127 holds; default channel 0.")}},
      AIJSONValue::array({"beat", "value"}));

  const auto boolean = [](const char* description) {
    return AIJSONValue{{"type", "boolean"}, {"description", description}};
  };
  const auto text = [](const char* description) {
    return AIJSONValue{{"type", "string"}, {"description", description}};
  };
  // All modes share this one flat object, so a member that matters to one mode only has to say so
  // in its description.
  AIJSONValue properties = AIJSONValue::object();
  properties["mode"] = {
      {"type", "string"},
      {"enum", AIJSONValue::array({"create", "append", "revise", "inspect", "play", "stop", "save", "list", "load"})},
      {"description",
       "Default play; returns only after playback finishes, so introduce BEFORE calling and respond in past tense "
       "afterward. Create requires actual notes/patterns; metadata never generates music. Inspect without score_id "
       "reads the current draft. Draft workflow: create/append/revise/inspect/play/stop. Library: save an immutable "
       "version after clear positive feedback or explicit save request; list searches saved works; load creates an "
       "editable copy without audio. Saved works persist across conversations and restarts."}};
  properties["empty_draft"] = boolean(
      "Create only: explicitly reserve an empty draft. Otherwise create requires nonempty notes or patterns. Metadata "
      "descriptions NEVER generate note data. Prefer create with actual notes; copy its returned score_id and await "
      "each result before the next dependent call.");
  properties["score_id"] = text(
      "Exact draft UUID from create/import/load/inspect or a synthesizer read. Required for append/revise. Omit for "
      "inspect to read the current draft; an explicitly supplied ID must match. Save with an ID saves that draft; save "
      "WITHOUT an ID saves the exact last completed performance, even if the draft changed.");
  properties["saved_id"] = text(
      "Persistent library UUID returned by save/list. Required for load; loading generates a new draft score_id and "
      "preserves parent lineage.");
  properties["feedback"] = text(
      "For save: the user's actual feedback, up to 2,000 characters; do not invent praise. Optional for explicit save "
      "requests.");
  properties["query"] = text(
      "For list: case-insensitive search of saved titles, feedback and keys. Omit to browse newest first.");
  // Listing and inspecting share the one `limit` member below. Its node allows up to 256, so the
  // narrower range for a list can be told only in this text.
  properties["library_offset"] =
      integerSchema(0, 500, "For list: pagination offset; default 0. List limit is 1...100, default 20.");
  // Moves `editProperties` away, so any further edit member has to be added above this line.
  properties["note_edits"] = arraySchema(objectSchema(std::move(editProperties), AIJSONValue::array({"index"})), 1024);
  // The 200 given for title and key is the cap that boundedText applies in the section code.
  properties["title"] = stringSchema("Score/composition title; explicitly label any approximation or excerpt.", 200);
  properties["key"] = stringSchema(
      "Short tonal center and mode, e.g. Eb major, C# minor, D dorian. Not a composition prompt; actual music must be "
      "in notes/patterns. Does not transpose pitches.",
      200);
  properties["time_signature"] = text(
      "Notated meter such as 4/4, 3/4, 6/8, 9/8 or 12/8. Beat offsets and BPM always use quarter notes.");
  properties["offset"] = beatSchema(
      "For append, shift this section's notes, patterns, tempo and pedal events by these quarter-note beats.");
  // The section code takes the larger of the old length and offset plus span: offset 8 and a span
  // of 4 ask for at least 12 beats.
  properties["length_beats"] = beatSchema(
      "Optional section span in quarter-note beats, including trailing rests. Extends the score through offset + "
      "length_beats; does not truncate notes.");
  properties["start_beat"] = beatSchema("Inspect notes starting at or after this quarter-note beat; default 0.");
  properties["limit"] = integerSchema(
      1, 256, "Inspect at most this many notes, default 128; no playback or truncation of the stored score.");
  properties["bpm"] = numberSchema(
      "Quarter-note BPM; dotted-quarter 60 means bpm=90. Tempo defaults to 120 only for a new score.", 10, 600);
  properties["notes"] = arraySchema(note, 1024);
  // 128 matches motifLimit. A motif must state its length, which is what lets a pattern that uses
  // it leave its own out.
  properties["motifs"] =
      arraySchema(objectSchema(std::move(motifProperties), AIJSONValue::array({"id", "length", "notes"})), 128);
  properties["patterns"] = arraySchema(pattern, 128);
  properties["tempo_changes"] = arraySchema(tempo, 1024);
  properties["pedal"] = arraySchema(pedal, 1024);
  properties["instrument"] = instrument;
  // The tie between the two recording flags and the mode is told in words only; the schema accepts
  // either flag alone and with any mode.
  properties["record_system_audio"] = boolean("Only with mode play. Record the complete performance locally.");
  properties["import_to_video_editor"] = boolean("Requires record_system_audio=true and mode play.");
  // No member is required, not even the mode, so an empty object fits the schema.
  return objectSchema(std::move(properties), AIJSONValue::array());
}

}  // namespace Orvanta
