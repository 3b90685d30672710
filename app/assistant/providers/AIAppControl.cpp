/*
 * Turns the loosely shaped arguments of assistant tool calls into workspace calls that name a
 * module, a command and a JSON payload. One path merges and normalises the arguments of a general
 * control call; the others serve single tools and choose the command from the arguments given.
 * Score playback meets in synthSequenceToolCall, which presets also go through, and there the
 * recording flags decide between the synthesizer and the audio recorder. Work on scores needs the
 * installed tool dependencies and reports the score as unavailable without them. Nothing is
 * executed here: the result is a call or an error.
 */
#include "app/assistant/providers/AIAppControl.h"

#include <QStringList>

#include "app/assistant/providers/AISynthPerformancePreset.h"
#include "app/assistant/providers/AIText.h"
#include "app/assistant/providers/AIToolDependencies.h"

namespace Orvanta {

// For missing and invalid the error's text is a fragment set into a sentence, so missing with
// "date" reads "The app action requires 'date'." For unavailable the text must already be a full
// sentence.
QString message(const AIAppControlError& error) {
  switch (error.kind) {
    case AIAppControlError::Kind::missing: return QStringLiteral("The app action requires '%1'.").arg(error.text);
    case AIAppControlError::Kind::invalid: return QStringLiteral("Invalid app action: %1").arg(error.text);
    case AIAppControlError::Kind::unavailable: return error.text;
  }
  // Reached only if kind holds a value outside the enumerators. Leaving out a default case lets
  // compilers warn when a new kind is not handled.
  return {};
}

namespace {

bool has(const AIJSONValue& object, const char* key) { return object.is_object() && object.contains(key); }

AIAppControlError scoreToolsUnavailable() {
  return AIAppControlError::unavailable(QStringLiteral("The synthesizer score is not available yet."));
}

// Scores written the older way: members of a "sequence" object lifted, a
// default tempo, and the first legacy note list as "notes".
AIAppControlResult<void> normaliseLegacyScore(AIJSONValue& arguments) {
  // Lifting comes first so that a mode, tempo or note list inside "sequence" counts in the steps
  // below. Outer members win over inner ones. For example, {"sequence":{"tempo":90,"notes":[...]}}
  // gains tempo and notes, then bpm 90.
  if (auto sequence = arguments.find("sequence"); sequence != arguments.end() && sequence->is_object()) {
    // A copy, so the loop does not walk a part of the object it is inserting into.
    const AIJSONValue inner = *sequence;
    for (const auto& [key, value] : inner.items()) {
      if (!arguments.contains(key)) arguments[key] = value;
    }
  }
  // The has test must stay first: indexing a missing "mode" would add it to the arguments as null.
  const bool playOrCreate = !has(arguments, "mode") || arguments["mode"] == "play" || arguments["mode"] == "create";
  // A call that names a score_id, or has a mode other than play or create, gets no default, so no
  // tempo is added that the caller did not ask for.
  if (!has(arguments, "bpm") && !has(arguments, "score_id") && playOrCreate) {
    arguments["bpm"] = has(arguments, "tempo") ? arguments["tempo"] : AIJSONValue(120);
  }
  const auto installed = installedAIToolDependencies();
  // The order is the priority. With both "notes" and "events" present only "notes" is converted,
  // and the function returns before it looks at the others or at an array under "sequence".
  for (const char* key : {"notes", "events", "beats", "beat"}) {
    if (has(arguments, key)) {
      // Null stands both for no installed tools and for a conversion that gave nothing; either way
      // the caller sees the same unavailable error.
      auto notes = installed ? installed->canonicalScoreNotes(arguments[key]) : AIJSONValue();
      if (notes.is_null()) return std::unexpected(scoreToolsUnavailable());
      arguments["notes"] = std::move(notes);
      return {};
    }
  }
  // Here "sequence" is itself the note list. It is looked up again because members may have been
  // added since the first search. Arguments without any note list still succeed.
  if (auto sequence = arguments.find("sequence"); sequence != arguments.end() && sequence->is_array()) {
    auto notes = installed ? installed->canonicalScoreNotes(*sequence) : AIJSONValue();
    if (notes.is_null()) return std::unexpected(scoreToolsUnavailable());
    arguments["notes"] = std::move(notes);
  }
  return {};
}

// Tool argument names shared by the flag handling and the preset action. The import name is also
// the key written into the recorder's payload, so changing it changes both sides.
const char* const recordKey = "record_system_audio";
const char* const importKey = "import_to_video_editor";

}  // namespace

AIWorkspaceToolCall controlCall(const QString& module, const QString& command, AIJSONValue arguments) {
  AIWorkspaceToolCall call;
  call.action = AIWorkspaceToolCall::Action::controlApp;
  call.module = module;
  call.command = command;
  call.arguments = std::move(arguments);
  return call;
}

// Accepts the payload nested under "arguments", spread over the top level, or both, with nested
// values winning: {"text":"a","arguments":{"text":"b"}} gives {"text":"b"}. A null or absent
// "arguments" starts from an empty object.
AIAppControlResult<AIJSONValue> controlCallArguments(const QString& module, const QString& command,
                                                     const AIJSONValue& toolArguments) {
  const auto notAnObject = AIAppControlError::invalid(QStringLiteral("arguments must be a JSON object"));
  AIJSONValue arguments = AIJSONValue::object();
  if (toolArguments.is_object() && toolArguments.contains("arguments")) {
    const AIJSONValue& given = toolArguments["arguments"];
    if (given.is_object()) {
      arguments = given;
    } else if (given.is_string()) {
      // The nested payload may also arrive as a string of JSON text, which has to decode to an
      // object.
      auto parsed = decodeAIJSONObject(given.get<std::string>());
      if (!parsed) return std::unexpected(notAnObject);
      arguments = std::move(*parsed);
    } else if (!given.is_null()) {
      return std::unexpected(notAnObject);
    }
  }
  if (toolArguments.is_object()) {
    for (const auto& [key, value] : toolArguments.items()) {
      // These names address the call itself and would pollute the payload. Only top-level ones are
      // skipped; the same names inside "arguments" are kept.
      if (key == "module" || key == "command" || key == "action" || key == "arguments") continue;
      if (!arguments.contains(key)) arguments[key] = value;
    }
  }
  // An explicit null then means the same as leaving the member out, which the schema describes as
  // the bottom position.
  if (auto before = arguments.find("before"); before != arguments.end() && before->is_null()) arguments.erase(before);
  if (lettersOnly(module) == u"synthesizer" && lettersOnly(command) == u"playsequence") {
    if (auto normalised = normaliseLegacyScore(arguments); !normalised) return std::unexpected(normalised.error());
  }
  return arguments;
}

// Without flags the score goes to the synthesizer. With recording on it goes to the audio
// recorder, and import without recording is an error. The flags are taken out first, so
// play_sequence never receives them.
AIAppControlResult<AIWorkspaceToolCall> synthSequenceToolCall(AIJSONValue arguments) {
  if (!arguments.is_object()) arguments = AIJSONValue::object();
  // An absent flag counts as false, but a null or the string "true" is refused instead of being
  // interpreted.
  auto takeFlag = [&arguments](const char* key) -> AIAppControlResult<bool> {
    const auto found = arguments.find(key);
    if (found == arguments.end()) return false;
    if (!found->is_boolean()) {
      return std::unexpected(AIAppControlError::invalid(QString::fromUtf8(key) + QStringLiteral(" must be true or false")));
    }
    const bool value = found->get<bool>();
    arguments.erase(found);
    return value;
  };
  const auto record = takeFlag(recordKey);
  if (!record) return std::unexpected(record.error());
  const auto import = takeFlag(importKey);
  if (!import) return std::unexpected(import.error());
  // Must come before the plain playback return below, which would otherwise drop the import
  // request without a word.
  if (*import && !*record) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("import_to_video_editor requires record_system_audio to be true")));
  }
  if (!*record) return controlCall(QStringLiteral("synthesizer"), QStringLiteral("play_sequence"), std::move(arguments));
  // Put back even when false, so the recorder command gets an explicit value. The record flag
  // stays out, since the command already implies it.
  arguments[importKey] = *import;
  // A missing mode passes as play; any other value stops here before a recording is requested.
  if (const auto mode = arguments.find("mode"); mode != arguments.end() && *mode != "play") {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("Recording requires mode play, not score creation, editing or inspection")));
  }
  return controlCall(QStringLiteral("audioRecorder"), QStringLiteral("record_synth_sequence"), std::move(arguments));
}

AIAppControlResult<AIWorkspaceToolCall> playSynthPresetAction(const AIJSONValue& arguments) {
  std::optional<AISynthPerformancePreset> preset;
  if (const auto name = stringMember(arguments, "preset")) preset = synthPerformancePresetFromName(qtext(*name));
  // A missing name and an unknown one end in the same error, which lists the accepted names so the
  // model can try again.
  if (!preset) {
    QStringList names;
    for (const auto each : allAISynthPerformancePresets) names.append(qtext(toolName(each)));
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("preset must be one of: ") + names.join(u", ")));
  }
  const auto installed = installedAIToolDependencies();
  AIJSONValue score = installed ? installed->synthPresetScoreArguments(*preset) : AIJSONValue();
  if (score.is_null()) return std::unexpected(scoreToolsUnavailable());
  if (!score.is_object()) score = AIJSONValue::object();
  // Only these members of the request are laid over the preset's score; others, such as a bpm, are
  // ignored. The flags are then checked and removed by synthSequenceToolCall.
  for (const char* key : {"instrument", recordKey, importKey}) {
    if (has(arguments, key)) score[key] = arguments[key];
  }
  return synthSequenceToolCall(std::move(score));
}

AIWorkspaceToolCall playPodcastAction(const AIJSONValue& arguments) {
  return controlCall(QStringLiteral("podcasts"), QStringLiteral("play_requested"), arguments);
}

// The presence of preview_seconds picks the command, and the value is passed on as "seconds",
// replacing one already there: {"preview_seconds":4.5} becomes preview_and_inspect with
// {"seconds":4.5}.
AIWorkspaceToolCall inspectVideoTimelineAction(AIJSONValue arguments) {
  if (!arguments.is_object()) arguments = AIJSONValue::object();
  const auto preview = arguments.find("preview_seconds");
  if (preview == arguments.end()) {
    return controlCall(QStringLiteral("videoEditor"), QStringLiteral("inspect_timeline"), std::move(arguments));
  }
  // Copied out before the erase, which invalidates the iterator.
  AIJSONValue seconds = *preview;
  arguments.erase(preview);
  arguments["seconds"] = std::move(seconds);
  return controlCall(QStringLiteral("videoEditor"), QStringLiteral("preview_and_inspect"), std::move(arguments));
}

AIWorkspaceToolCall alignVideoToBeatsAction(const AIJSONValue& arguments) {
  return controlCall(QStringLiteral("videoEditor"), QStringLiteral("align_to_beats"), arguments);
}

// Built once by the lambda and then shared by reference for the life of the program.
const AIJSONValue& controlToolArgumentsSchema() {
  static const AIJSONValue schema = [] {
    auto text = [](const char* description) { return AIJSONValue{{"type", "string"}, {"description", description}}; };
    AIJSONValue properties = AIJSONValue::object();
    properties["text"] = text("Content");
    properties["date"] = text("YYYY-MM-DD");
    properties["id"] = text("ID from read");
    properties["side"] = {{"type", "string"}, {"enum", {"left", "right"}}};
    properties["before"] = text("Module ID; omit for bottom");
    properties["timezone"] = text("First clock IANA zone");
    // The double braces around the item type matter: a list of key and value pairs becomes an
    // object, while {"type", "string"} alone would become an array of two strings.
    properties["timezones"] = {
        {"type", "array"}, {"items", {{"type", "string"}}}, {"description", "All 1...4 IANA zones in order"}};
    properties["reminder_at"] = text("Future ISO-8601 with zone");
    AIJSONValue result = AIJSONValue::object();
    result["type"] = "object";
    result["description"] =
        "Payload: notepad set/append, todoList add {text}; calendar set/append {date,text}; clock configure "
        "{timezone|timezones}; move {side,before?}. Other fields: module help. {} only for parameterless commands.";
    result["properties"] = std::move(properties);
    // Keeps the schema open for fields that other modules take and that are not listed above.
    result["additionalProperties"] = true;
    return result;
  }();
  return schema;
}

}  // namespace Orvanta
