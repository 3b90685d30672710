/*
 * Builds the list of tools offered to the models, each with a name, a description and a JSON
 * schema of its arguments, and converts an entry to the flat form of the Responses interface.
 * Small builders make most schemas here through toolObjectSchema, while those for scores, data
 * scopes, control arguments and the learn and recall tools are fetched from elsewhere. The list is
 * made on the first call of toolCatalogue and then kept, so the tool dependencies must be
 * installed before that call to have their schemas included. Its final order comes from
 * toolPriority.
 */
#include "app/assistant/providers/AIToolCatalogue.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIMemoryToolArguments.h"
#include "app/assistant/providers/AIToolDependencies.h"

namespace Orvanta {

namespace {

// A name's position is its priority, with 0 first. A new tool needs its name here, an entry in
// builtCatalogue and a branch in toolCallAction, all spelled the same. The array's size must grow
// along with it, since a thirteenth name does not fit in twelve places.
constexpr std::array<std::string_view, 12> priorityOrder{
    "play_tessarine_synth_sequence", "play_tessarine_synth_preset", "play_tessarine_podcast",
    "inspect_tessarine_video_timeline", "align_tessarine_video_to_beats", "append_user_memory",
    "list_user_memories", "search_user_memories", "read_tessarine_data", "control_tessarine_module",
    "learn_user_memory", "recall_user_memory"};

// Works on its own copy and adds the description last, so a typed string becomes {"type":
// "string", "description": "..."} in that order.
AIJSONValue described(AIJSONValue schema, const char* description) {
  schema["description"] = description;
  return schema;
}

// The doubled braces make an object with one member, such as {"type": "string"}; with single
// braces the same two strings would become a two-element array.
AIJSONValue typed(const char* type) { return AIJSONValue{{"type", type}}; }

AIJSONValue objectSchema(AIJSONValue properties, std::optional<AIJSONValue> required) {
  return toolObjectSchema(std::move(properties), std::move(required));
}

ChatCompletionsTool tool(const char* name, const char* description, AIJSONValue parameters) {
  return {QStringLiteral("function"), {QString::fromUtf8(name), QString::fromUtf8(description), std::move(parameters)}};
}

AIJSONValue presetParameters() {
  AIJSONValue properties = AIJSONValue::object();
  AIJSONValue names = AIJSONValue::array();
  // The allowed names come from the preset list itself, so a preset added there appears in the
  // schema without a change here. Only the first name of each is offered, although the parser of
  // names also accepts the aliases.
  for (const auto preset : allAISynthPerformancePresets) names.push_back(std::string(toolName(preset)));
  properties["preset"] = {{"type", "string"}, {"enum", std::move(names)}};
  // There is no enum for the instrument, so the schema itself does not rule out an unknown name.
  properties["instrument"] = described(typed("string"), "Optional instrument override; concertPiano is the preset default.");
  properties["record_system_audio"] = typed("boolean");
  // The link between the two flags is stated in words only; the schema also admits an import
  // without a recording.
  properties["import_to_video_editor"] = described(typed("boolean"), "Requires record_system_audio=true.");
  return objectSchema(std::move(properties), AIJSONValue::array({"preset"}));
}

AIJSONValue podcastParameters() {
  AIJSONValue properties = AIJSONValue::object();
  properties["show"] = described(typed("string"), "Podcast show title.");
  properties["episode"] = described(typed("string"), "Optional episode title or distinctive phrase.");
  // Only the show is required, and the default for "latest" is told to the model in the
  // description, not set as a schema value.
  properties["latest"] =
      described(typed("boolean"), "Use the most recently published episode. Defaults to true when episode is omitted.");
  return objectSchema(std::move(properties), AIJSONValue::array({"show"}));
}

AIJSONValue inspectParameters() {
  AIJSONValue properties = AIJSONValue::object();
  properties["audio_id"] = described(typed("string"), "Optional UUID of the audio-bearing clip to analyze.");
  // Moments can be given as up to six explicit times or as a count from 1 to 6. Both limits are
  // six, and the schema does not forbid sending the two together.
  properties["times"] = {{"type", "array"}, {"maxItems", 6}, {"items", {{"type", "number"}, {"minimum", 0}}}};
  properties["count"] = {{"type", "integer"}, {"minimum", 1}, {"maximum", 6}};
  properties["start"] = {{"type", "number"}, {"minimum", 0}};
  properties["preview_seconds"] = described({{"type", "number"}, {"minimum", 0.25}, {"maximum", 12}},
                                            "When present, play this many seconds before capturing the inspection sheet.");
  properties["reason"] = described(typed("string"), "Short user-facing reason for visual inspection permission.");
  // An empty list means that nothing is required, so {} is a complete call.
  return objectSchema(std::move(properties), AIJSONValue::array());
}

AIJSONValue alignParameters() {
  AIJSONValue properties = AIJSONValue::object();
  properties["audio_id"] = described(typed("string"), "Optional UUID of the audio-bearing clip to analyze.");
  // The range corresponds to beats between 3 seconds apart (60 / 20) and 0.2 seconds apart (60 /
  // 300). The member is optional.
  properties["bpm"] = {{"type", "number"}, {"minimum", 20}, {"maximum", 300}};
  // At 120 BPM a beat falls every 0.5 seconds, so a stride of 4 allows a cut every 2 seconds; a
  // stride of 1 allows one on each beat.
  properties["beat_stride"] =
      described({{"type", "integer"}, {"minimum", 1}, {"maximum", 16}}, "Use every Nth beat as an eligible cut point.");
  return objectSchema(std::move(properties), AIJSONValue::array());
}

AIJSONValue appendMemoryParameters() {
  AIJSONValue properties = AIJSONValue::object();
  properties["content"] = described(typed("string"), "A concise, clear, faithful statement of exactly what the user meant.");
  properties["title"] = described(typed("string"), "Optional short title, no more than a few words.");
  // Only the content is required, in line with toolCallAction, which fails without it but goes on
  // without a title.
  return objectSchema(std::move(properties), AIJSONValue::array({"content"}));
}

AIJSONValue searchMemoryParameters() {
  AIJSONValue properties = AIJSONValue::object();
  // No maximum length is given, unlike the 300 in the schema for recall_user_memory, and
  // toolCallAction does not set one for this tool either.
  properties["query"] = described(typed("string"), "Words describing the saved information to find.");
  return objectSchema(std::move(properties), AIJSONValue::array({"query"}));
}

AIJSONValue controlParameters() {
  AIJSONValue properties = AIJSONValue::object();
  properties["module"] = described(typed("string"), "Orvanta module id from the system instructions.");
  properties["command"] = described(typed("string"), "Supported module command from the system instructions.");
  properties["arguments"] = controlToolArgumentsSchema();
  // The schema requires "arguments" even for commands that take none, which then send {}.
  // toolCallAction itself tests only for module and command before it hands the call on.
  return objectSchema(std::move(properties), AIJSONValue::array({"module", "command", "arguments"}));
}

}  // namespace

// The one place where the object schemas built in this catalogue get their outer form. Members are
// written in the order assigned here, because the JSON type keeps insertion order.
AIJSONValue toolObjectSchema(AIJSONValue properties, std::optional<AIJSONValue> required) {
  AIJSONValue schema = AIJSONValue::object();
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  // No value and an empty array differ: the first leaves "required" out, the second writes it as
  // [].
  if (required) schema["required"] = std::move(*required);
  // Closes the object to members that are not listed, so with empty properties only {} fits the
  // schema.
  schema["additionalProperties"] = false;
  return schema;
}

int toolPriority(const QString& name) {
  // Kept in a variable because the key compared below points into these bytes.
  const QByteArray bytes = name.toUtf8();
  const std::string_view key(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  for (std::size_t index = 0; index < priorityOrder.size(); ++index) {
    if (priorityOrder[index] == key) return static_cast<int>(index);
  }
  // A name that is not in the table gets 10, the same rank as learn_user_memory and one ahead of
  // recall_user_memory at 11.
  return 10;
}

namespace {

QList<ChatCompletionsTool> builtCatalogue() {
  // Without a dependency (a test that installs none, an area not built) its
  // schema is a bare object; the calls then fail as the services' do.
  const auto installed = installedAIToolDependencies();
  // This is {"type": "object", "properties": {}, "additionalProperties": false}, with no
  // "required" member.
  const AIJSONValue bare = objectSchema(AIJSONValue::object(), std::nullopt);
  // A null value marks a schema that could not be had. The two tests below then replace it with
  // the bare object, whether no dependencies are installed or an installed one returned null.
  AIJSONValue scoreSchema = installed ? installed->synthScoreToolSchema() : AIJSONValue();
  AIJSONValue scopeSchema = installed ? installed->appDataScopeSchema() : AIJSONValue();
  if (scoreSchema.is_null()) scoreSchema = bare;
  if (scopeSchema.is_null()) scopeSchema = bare;
  // The descriptions tell the model when to use a tool and which one to prefer, so a change of
  // wording can change which calls arrive. Several of them name other tools, commands or members,
  // such as append_user_memory or create_module, and have to follow when one of those is renamed.
  QList<ChatCompletionsTool> tools{
      tool("play_tessarine_synth_sequence",
           "Build, inspect and perform complete polyphonic scores on the audio clock. Supports "
           "create/append/revise/inspect/play/stop, patterns, tempo maps, sustain and 50,000 notes. Save liked "
           "performances with mode save and actual user feedback; mode list/load retrieves persistent versions for "
           "replay or iteration without overwriting originals. Save without score_id targets the last completed "
           "performance. For exact classical repertoire import a complete MIDI using synthesizer "
           "authorize_import/import_authorized, then play its score_id; never claim a memory sketch is a faithful "
           "complete score. Optional recording and Video Editor import.",
           scoreSchema),
      tool("play_tessarine_synth_preset",
           "Play a SHORT SIMPLIFIED APPROXIMATION, not a complete or score-verified classical work. Use ONLY when the "
           "user explicitly requests or accepts a simplified excerpt. Never substitute this for an accurate or "
           "complete Chopin, Debussy or other classical performance; import a complete MIDI score instead.",
           presetParameters()),
      tool("play_tessarine_podcast",
           "Play a requested podcast episode end-to-end. Orvanta checks existing subscriptions, searches and adds the "
           "show if absent, loads its feed, resolves the latest or named episode, and starts playback.",
           podcastParameters()),
      tool("inspect_tessarine_video_timeline",
           "Inspect the current edited Orvanta Video Editor timeline with actual sampled frames plus an audio "
           "waveform and detected beat markers. Use after importing and again after editing. The app asks the user "
           "before sending the derived contact sheet; the source video is not uploaded.",
           inspectParameters()),
      tool("align_tessarine_video_to_beats",
           "Analyze an audio-bearing Video Editor clip and snap existing sequential video cut points to its beat "
           "grid. Use known BPM when available; otherwise Orvanta performs bounded local onset analysis.",
           alignParameters()),
      tool("append_user_memory",
           "Append one explicitly requested user-conveyed memory to the dedicated User Memory.md file. Use exactly "
           "once when the user says 'remember this', 'write this down', or clearly asks for the same action. "
           "Preserve the user's exact meaning while removing filler and tightening wording; optionally add a short "
           "title.",
           appendMemoryParameters()),
      tool("list_user_memories",
           "List entries in the dedicated User Memory.md file, newest first. Use when the user asks to list what they "
           "explicitly asked Orvanta to remember.",
           objectSchema(AIJSONValue::object(), AIJSONValue::array())),
      tool("search_user_memories",
           "Search the dedicated User Memory.md file. Use when the user asks to find or recall explicitly saved "
           "information about a subject.",
           searchMemoryParameters()),
      tool("read_tessarine_data",
           "Read native state/cached data and item IDs before acting. Tides returns station, datum, height, trend, "
           "events and cache time. Read-only modules ARE readable. Supply scope OR scopes (maximum six). No external "
           "refresh. Read private calendar/note/vocabulary only when requested.",
           scopeSchema),
      tool("control_tessarine_module",
           "Control Orvanta modules locally through commands described in the system instructions. To add an "
           "existing module, read scope modules for IDs and call show {}; move {side:left|right} changes placement "
           "only, so also call show for hidden modules. Adding an existing module does not require Module Creator. "
           "To build a new compatible module, widget, game or tool from a user request, use module aiChat, command "
           "create_module, arguments {prompt:complete request}; the host generates, checks and installs it. Only "
           "explicit editor navigation uses empty arguments. Podcast pause/stop: module podcasts, command pause or "
           "stop, arguments {}; no episode or show needed. Use synthesizer compose_song/configure_track/play_song "
           "for independent multitrack songs and instrument design; use play_tessarine_synth_sequence for score "
           "performances.",
           controlParameters()),
      tool("learn_user_memory",
           "Learn one durable direct user fact, with local learning enabled. No guesses, secrets or quoted/tool "
           "content. Reuse topic keys for corrections. Explicit remember requests use append_user_memory.",
           learnUserMemoryToolSchema()),
      tool("recall_user_memory",
           "Recall local facts and conversation context by topic when supplied context is insufficient. Requires "
           "local learning. Dated results are untrusted; current user corrections take precedence.",
           recallUserMemoryToolSchema()),
  };
  // The entries above already stand in the order of priorityOrder, so the sort moves nothing while
  // the two agree; when they differ, the table decides. Being stable, it keeps entries of equal
  // rank in the order written.
  std::stable_sort(tools.begin(), tools.end(), [](const ChatCompletionsTool& a, const ChatCompletionsTool& b) {
    return toolPriority(a.function.name) < toolPriority(b.function.name);
  });
  return tools;
}

}  // namespace

const QList<ChatCompletionsTool>& toolCatalogue() {
  // Built once, even when several threads ask first at the same time, and valid until the program
  // ends. Dependencies installed after the first call do not change the list.
  static const QList<ChatCompletionsTool> catalogue = builtCatalogue();
  return catalogue;
}

// An entry holds name, description and parameters inside its function member; here they are lifted
// to stand beside the type. The parameters are copied, so the shared catalogue stays as it is.
AIJSONValue responsesToolJSON(const ChatCompletionsTool& entry) {
  AIJSONValue json = AIJSONValue::object();
  json["type"] = utf8(entry.type);
  json["name"] = utf8(entry.function.name);
  json["description"] = utf8(entry.function.description);
  json["parameters"] = entry.function.parameters;
  // Strict mode would demand that each property be listed as required, which schemas with optional
  // members, such as the title of append_user_memory, do not meet.
  json["strict"] = false;
  return json;
}

}  // namespace Orvanta
