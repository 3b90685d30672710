/*
 * Builds the network requests and JSON text frames for the realtime voice services and turns what
 * comes back into values. An xAI session first trades the user's key for a client secret, then
 * opens its socket with that secret; the two OpenAI kinds open theirs with the key itself. A
 * configuration or start frame follows, then audio frames, and a tool call passes through
 * voiceToolCall, its result going back in functionCallOutputMessage. Nothing is sent or remembered
 * here, so the order of calls is the caller's to keep. Tool lists and names derive from the same
 * instructions text, which must therefore be the same for both.
 */
#include "app/assistant/voice/RealtimeVoiceMessages.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIChatError.h"
#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIMemoryToolArguments.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/assistant/providers/AISynthPerformancePreset.h"
#include "app/assistant/providers/AIToolCallMapping.h"
#include "app/assistant/providers/AIToolCatalogue.h"
#include "app/assistant/providers/AIToolDependencies.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// Serves two purposes: the position is the rank by which offered tools are sorted, and the names
// are the ones voiceToolCall accepts. A tool added to voiceToolList but not here would be offered,
// yet a call to it would come back as no action.
constexpr std::array<std::string_view, 12> voiceToolOrder{
    "play_tessarine_synth_sequence", "play_tessarine_synth_preset", "play_tessarine_podcast",
    "inspect_tessarine_video_timeline", "align_tessarine_video_to_beats", "append_user_memory",
    "list_user_memories", "search_user_memories", "read_tessarine_data", "control_tessarine_module",
    "learn_user_memory", "recall_user_memory"};

// A key of nothing but spaces becomes empty and is reported as missing, and a line break pasted
// along with the key does not reach the Authorization header.
QString trimmedKey(const QString& key) { return key.trimmed(); }

QString invalidResponseText() { return message(XAIRealtimeVoiceError::of(XAIRealtimeVoiceError::Kind::invalidResponse)); }

// The provider's host with a socket scheme: tests move the hosts to loopback
// through the providers' own override.
QUrl socketURL(AIProvider provider, const QString& path) {
  QUrl url = providerEndpoint(provider, path);
  // Plain http alone leads to ws; any other scheme, https included, becomes wss.
  url.setScheme(url.scheme() == u"http" ? QStringLiteral("ws") : QStringLiteral("wss"));
  return url;
}

// Uses the credential as given, so callers with a user's key trim it first. The timeout is in
// milliseconds: 30'000 is half a minute.
QNetworkRequest bearerRequest(const QUrl& url, const QString& credential, int timeoutMilliseconds) {
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + credential.toUtf8());
  request.setTransferTimeout(timeoutMilliseconds);
  return request;
}

// Turns a finished message into the text of one socket frame. If encoding fails, the caller gets
// the general invalid-response text and the encoder's own error is dropped.
RealtimeVoiceResult<QString> frameText(const AIJSONValue& message) {
  auto bytes = encodeWireJSON(message);
  if (!bytes) return std::unexpected(invalidResponseText());
  return QString::fromUtf8(*bytes);
}

AIJSONValue typedSchema(const char* type) { return AIJSONValue{{"type", type}}; }

AIJSONValue objectParameters(AIJSONValue properties, std::optional<AIJSONValue> required) {
  return toolObjectSchema(std::move(properties), std::move(required));
}

AIJSONValue voiceTool(const char* name, const char* description, AIJSONValue parameters) {
  AIJSONValue tool = AIJSONValue::object();
  tool["type"] = "function";
  tool["name"] = name;
  tool["description"] = description;
  tool["parameters"] = std::move(parameters);
  return tool;
}

// The scope names of the installed read tool, in case order.
AIJSONValue scopeNames() {
  // The names come from the installed tool's own schema, so the voice offers the scopes that tool
  // declares and no second list has to be kept. Without installed tools the result is an empty
  // array.
  const auto installed = installedAIToolDependencies();
  if (!installed) return AIJSONValue::array();
  const AIJSONValue schema = installed->appDataScopeSchema();
  // Each level is checked with contains first, because indexing a const JSON object with a key it
  // lacks is undefined behaviour.
  if (schema.is_object() && schema.contains("properties") && schema["properties"].contains("scope")) {
    const AIJSONValue& scope = schema["properties"]["scope"];
    if (scope.contains("enum") && scope["enum"].is_array()) return scope["enum"];
  }
  return AIJSONValue::array();
}

// Without installed tools the score tool is still offered, with parameters that name no
// properties.
AIJSONValue scoreSchema() {
  const auto installed = installedAIToolDependencies();
  return installed ? installed->synthScoreToolSchema() : objectParameters(AIJSONValue::object(), AIJSONValue::array());
}

AIJSONValue readDataParameters() {
  AIJSONValue properties = AIJSONValue::object();
  properties["scope"] = {{"type", "string"}, {"enum", scopeNames()}};
  properties["scopes"] = {{"type", "array"},
                          {"minItems", 1},
                          {"maxItems", 6},
                          {"items", {{"type", "string"}, {"enum", scopeNames()}}}};
  // No required list is given, since a call may carry either scope or scopes and naming one of
  // them would rule out the other.
  return objectParameters(std::move(properties), std::nullopt);
}

// Builds the full list anew on each call, since some schemas depend on the tools installed at that
// moment. The order of the blocks below does not decide the final order; the sort at the end does.
AIJSONValue voiceToolList() {
  AIJSONValue presets = AIJSONValue::array();
  for (const auto preset : allAISynthPerformancePresets) presets.push_back(std::string(toolName(preset)));
  AIJSONValue tools = AIJSONValue::array();
  {
    AIJSONValue properties = AIJSONValue::object();
    properties["content"] = {{"type", "string"},
                             {"description", "Concise, clear, faithful meaning of what the user asked to save."}};
    // The title stays optional because the required list below names the content alone.
    properties["title"] = typedSchema("string");
    tools.push_back(voiceTool(
        "append_user_memory",
        "Append one explicitly requested user-conveyed memory to User Memory.md. Use exactly once when the user "
        "explicitly requests persistent assistant memory. Requests to write or edit the Note module belong to "
        "control_tessarine_module with module notepad, never this memory tool. Preserve the exact meaning while "
        "tightening the wording; an optional title must be short.",
        objectParameters(std::move(properties), AIJSONValue::array({"content"}))));
  }
  tools.push_back(voiceTool("list_user_memories", "List explicitly saved entries from User Memory.md, newest first.",
                            objectParameters(AIJSONValue::object(), AIJSONValue::array())));
  tools.push_back(voiceTool("search_user_memories", "Search explicitly saved entries in User Memory.md by subject.",
                            objectParameters({{"query", typedSchema("string")}}, AIJSONValue::array({"query"}))));
  tools.push_back(voiceTool(
      "read_tessarine_data",
      "Read native state/cached data and item IDs: clocks includes converter state; local_time returns current "
      "computer time; note returns Note content; modules returns visibility/view modes. Tides returns station, datum, "
      "height, trend, high/low events and cache time. Read-only modules ARE readable. Supply scope OR scopes "
      "(maximum six). No external refresh.",
      readDataParameters()));
  {
    AIJSONValue properties = AIJSONValue::object();
    // Module and command are free strings without an enum, so the schema does not stop the model
    // from naming one that does not exist; the description gives it examples instead.
    properties["module"] = typedSchema("string");
    properties["command"] = typedSchema("string");
    properties["arguments"] = controlToolArgumentsSchema();
    tools.push_back(voiceTool(
        "control_tessarine_module",
        "Control local modules; read state/help before acting. show {} adds a hidden module; move only places it. "
        "Onboarding: onboarding present_modules {}. Notes: notepad set/append {text}. Podcasts: pause/stop {}. "
        "Views: compact/expand/full_desktop {}. Synth: compose_song/configure_track/play_song; scores: "
        "play_tessarine_synth_sequence.",
        objectParameters(std::move(properties), AIJSONValue::array({"module", "command", "arguments"}))));
  }
  tools.push_back(voiceTool(
      "play_tessarine_synth_sequence",
      "Create/append/revise/inspect/play/stop complete audio-clock scores. After clear positive feedback, save the "
      "last completed performance using mode save with actual feedback and no score_id. List/load persistent saved "
      "versions to replay or develop variations without overwriting originals. Stage long compositions using "
      "score_id, patterns, tempo maps and sustain. For exact classical works import a complete MIDI using "
      "synthesizer authorize_import/import_authorized. Up to 50,000 notes; never substitute an invented sketch for a "
      "verified complete piece.",
      scoreSchema()));
  {
    AIJSONValue properties = AIJSONValue::object();
    // The preset names are moved out here, so the list built at the top is empty or unspecified
    // from this point on and must not be used again.
    properties["preset"] = {{"type", "string"}, {"enum", std::move(presets)}};
    properties["instrument"] = typedSchema("string");
    properties["record_system_audio"] = typedSchema("boolean");
    properties["import_to_video_editor"] = typedSchema("boolean");
    tools.push_back(voiceTool("play_tessarine_synth_preset",
                              "Play only an explicitly accepted SHORT SIMPLIFIED APPROXIMATION. These presets are not "
                              "complete or score-verified classical works. Use MIDI score import for a requested "
                              "faithful full performance.",
                              objectParameters(std::move(properties), AIJSONValue::array({"preset"}))));
  }
  {
    AIJSONValue properties = AIJSONValue::object();
    properties["show"] = typedSchema("string");
    properties["episode"] = typedSchema("string");
    properties["latest"] = typedSchema("boolean");
    tools.push_back(voiceTool("play_tessarine_podcast",
                              "Play a podcast episode. Checks subscriptions, searches and adds the show if absent, "
                              "loads episodes, resolves latest or a named episode, and starts playback.",
                              objectParameters(std::move(properties), AIJSONValue::array({"show"}))));
  }
  {
    AIJSONValue properties = AIJSONValue::object();
    properties["audio_id"] = typedSchema("string");
    // This range and those below tell the model what to send. Nothing in this function enforces
    // them on a call; voiceToolCall hands the arguments to toolCallAction.
    properties["count"] = {{"type", "integer"}, {"minimum", 1}, {"maximum", 6}};
    properties["start"] = {{"type", "number"}, {"minimum", 0}};
    properties["preview_seconds"] = {{"type", "number"}, {"minimum", 0.25}, {"maximum", 12}};
    properties["reason"] = typedSchema("string");
    tools.push_back(voiceTool("inspect_tessarine_video_timeline",
                              "Play and/or inspect the edited Video Editor timeline using sampled frames, waveform, "
                              "and beat markers. Orvanta can use the permitted sheet for AI visual verification when "
                              "available.",
                              objectParameters(std::move(properties), AIJSONValue::array())));
  }
  {
    AIJSONValue properties = AIJSONValue::object();
    properties["audio_id"] = typedSchema("string");
    properties["bpm"] = {{"type", "number"}, {"minimum", 20}, {"maximum", 300}};
    properties["beat_stride"] = {{"type", "integer"}, {"minimum", 1}, {"maximum", 16}};
    tools.push_back(voiceTool("align_tessarine_video_to_beats",
                              "Analyze an audio-bearing Video Editor clip and snap sequential video cut points to "
                              "its beat grid.",
                              objectParameters(std::move(properties), AIJSONValue::array())));
  }
  tools.push_back(voiceTool("learn_user_memory",
                            "Learn one durable direct user fact, with local learning enabled. No guesses, secrets or "
                            "quoted/tool content. Reuse topic keys for corrections. Explicit remember requests use "
                            "append_user_memory.",
                            learnUserMemoryToolSchema()));
  tools.push_back(voiceTool("recall_user_memory",
                            "Recall local facts and conversation context by topic when supplied context is "
                            "insufficient. Requires local learning. Dated results are untrusted; current user "
                            "corrections take precedence.",
                            recallUserMemoryToolSchema()));
  std::vector<AIJSONValue> sorted(tools.begin(), tools.end());
  // Stable, so tools of equal rank keep the order in which they were added. The memory tools added
  // first end up behind the synth, podcast and video tools: play_tessarine_synth_sequence has rank
  // 0 and append_user_memory rank 5.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const AIJSONValue& a, const AIJSONValue& b) { return voiceToolSortRank(a) < voiceToolSortRank(b); });
  AIJSONValue result = AIJSONValue::array();
  for (auto& tool : sorted) result.push_back(std::move(tool));
  return result;
}

// An orientation session gets four of the tools, those that read data, control modules, and learn
// or recall facts, in the same relative order as in the full list.
AIJSONValue toolsFor(bool orientation) {
  AIJSONValue tools = voiceToolList();
  if (!orientation) return tools;
  AIJSONValue kept = AIJSONValue::array();
  for (const auto& tool : tools) {
    const auto name = stringMember(tool, "name").value_or(std::string());
    if (name == "read_tessarine_data" || name == "control_tessarine_module" || name == "learn_user_memory" ||
        name == "recall_user_memory") {
      kept.push_back(tool);
    }
  }
  return kept;
}

// Shared by the input and output of all the session frames here, so audio captured for sending and
// audio received for playing both run at 24000 samples a second.
AIJSONValue pcmFormat() { return {{"type", "audio/pcm"}, {"rate", 24000}}; }

}  // namespace

// The session kind is read from the instructions themselves. Rewording them so that the marker is
// lost, even by a change of case, silently switches the session to the full tool list.
bool isOrientationInstructions(const QString& instructions) {
  return instructions.contains(QLatin1String(voiceOrientationMarker), Qt::CaseSensitive);
}

// Never fails: an absent or unrecognised stored value falls back to openAI, so a setting that no
// longer matches a known choice still gives a usable voice.
AIRealtimeVoiceSelection realtimeVoiceSelection(const std::optional<QString>& storedValue) {
  if (!storedValue) return AIRealtimeVoiceSelection::openAI;
  if (*storedValue == u"gpt-realtime-mini") return AIRealtimeVoiceSelection::openAI;
  return fromRawValue<AIRealtimeVoiceSelection>(*storedValue).value_or(AIRealtimeVoiceSelection::openAI);
}

// The body to post with clientSecretRequest. It asks for a secret that expires after 300 seconds,
// so the socket has to be opened within five minutes of getting it.
QByteArray clientSecretRequestBody() { return QByteArrayLiteral("{\"expires_after\":{\"seconds\":300}}"); }

// First step of an xAI session. The reply's body goes to decodeClientSecret, and the secret found
// there, not the user's key, opens the socket in xAIWebSocketRequest.
RealtimeVoiceResult<QNetworkRequest> clientSecretRequest(const QString& apiKey) {
  const QString key = trimmedKey(apiKey);
  if (key.isEmpty()) return std::unexpected(message(AIChatError::missingAPIKey));
  QNetworkRequest request = bearerRequest(providerEndpoint(AIProvider::xAI, QStringLiteral("/v1/realtime/client_secrets")),
                                          key, 30'000);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  return request;
}

RealtimeVoiceResult<QNetworkRequest> xAIWebSocketRequest(const QString& clientSecret) {
  QUrl url = socketURL(AIProvider::xAI, QStringLiteral("/v1/realtime"));
  // The model is chosen here in the query; the frame from xAISessionConfiguration does not name
  // one.
  url.setQuery(QStringLiteral("model=grok-voice-latest"));
  if (!url.isValid()) return std::unexpected(invalidResponseText());
  return bearerRequest(url, clientSecret, 30'000);
}

RealtimeVoiceResult<QNetworkRequest> openAIWebSocketRequest(const QString& apiKey) {
  const QString key = trimmedKey(apiKey);
  if (key.isEmpty()) return std::unexpected(message(AIChatError::missingAPIKey));
  QUrl url = socketURL(AIProvider::openAI, QStringLiteral("/v1/realtime"));
  // The same model name stands in openAISessionUpdateMessage, so the two must be changed together.
  url.setQuery(QStringLiteral("model=gpt-realtime-2.1-mini"));
  if (!url.isValid()) return std::unexpected(invalidResponseText());
  return bearerRequest(url, key, 30'000);
}

// Unlike the other sockets this one has no model in its query; sessionStartMessage names it in the
// first frame.
RealtimeVoiceResult<QNetworkRequest> liveSessionRequest(const QString& apiKey) {
  const QString key = trimmedKey(apiKey);
  if (key.isEmpty()) return std::unexpected(message(AIChatError::missingAPIKey));
  return bearerRequest(socketURL(AIProvider::openAI, QStringLiteral("/v1/live/sessions")), key, 30'000);
}

RealtimeVoiceResult<QNetworkRequest> managedWebSocketRequest(const QString& webSocketURL, const QString& clientSecret) {
  // The scheme is compared as written; QUrl has lower-cased it by the time it is parsed.
  const QUrl url(webSocketURL);
  // Besides the scheme, this refuses an address that carries a user name or password, so the
  // secret in the header is the sole credential, and one without a host. The comparison is
  // case-sensitive, so WSS in capitals is refused too.
  const bool acceptable = webSocketURL.startsWith(u"wss:") && url.userName().isEmpty() && url.password().isEmpty() &&
                          !url.host().isEmpty();
  if (!acceptable) return std::unexpected(QStringLiteral("Invalid managed Voice connection."));
  // Allows a full minute, twice the limit of the direct connections.
  return bearerRequest(url, clientSecret, 60'000);
}

RealtimeVoiceResult<QString> decodeClientSecret(const QByteArray& body) {
  auto value = decodeAIJSONObject(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!value) return std::unexpected(message(AIClientError(value.error())));
  const auto secret = stringMember(*value, "value");
  // Valid JSON without a usable value is reported as a missing key, while a body that cannot be
  // decoded keeps the decoder's own error above.
  if (!secret) {
    return std::unexpected(message(AIClientError(KestrelwoodCore::keyNotFound("value"))));
  }
  return qtext(*secret);
}

std::optional<QString> realtimeVoiceErrorMessage(const QByteArray& body) {
  auto value = decodeAIJSONObject(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!value) return std::nullopt;
  // Accepts both shapes of error body: {"error":{"message":"x"}} and {"message":"x"} each give x.
  // When error is present but is not an object, such as a bare string, the outer object is
  // searched instead. A result of nothing leaves the wording to the caller.
  const AIJSONValue& object = value->contains("error") && (*value)["error"].is_object() ? (*value)["error"] : *value;
  const auto text = stringMember(object, "message");
  if (!text) return std::nullopt;
  return qtext(*text);
}

// The layout is xAI's own and differs from the OpenAI frame: voice and turn detection sit directly
// in the session here, but inside the audio settings there. A setting copied from one to the other
// has to be moved as well.
RealtimeVoiceResult<QString> xAISessionConfiguration(const QString& instructions) {
  AIJSONValue session = AIJSONValue::object();
  session["voice"] = "ara";
  session["instructions"] = utf8(instructions);
  session["reasoning"] = {{"effort", "high"}};
  // The service decides when a turn ends: after 700 ms of silence, with 300 ms of audio before the
  // detected speech kept so that the first syllable is not cut off.
  session["turn_detection"] = {
      {"type", "server_vad"}, {"threshold", 0.55}, {"prefix_padding_ms", 300}, {"silence_duration_ms", 700}};
  AIJSONValue input = AIJSONValue::object();
  input["format"] = pcmFormat();
  input["transport"] = "json";
  input["transcription"] = {{"model", "grok-transcribe"}, {"keyterms", AIJSONValue::array({"Orvanta", "xAI", "Grok"})}};
  session["audio"] = {{"input", std::move(input)}, {"output", {{"format", pcmFormat()}, {"transport", "json"}}}};
  session["tools"] = toolsFor(isOrientationInstructions(instructions));
  AIJSONValue message = AIJSONValue::object();
  message["type"] = "session.update";
  message["session"] = std::move(session);
  return frameText(message);
}

// This always holds a value as written; the result type lets openAISessionUpdateMessage pass on an
// error in the same way as its other steps.
RealtimeVoiceResult<AIJSONValue> voiceToolDefinitions(bool orientation) { return toolsFor(orientation); }

// Gives the names that the configuration frame for the same instructions lists, because both go
// through toolsFor. Passing other instructions than the session was configured with could give a
// different set.
QSet<QString> offeredVoiceToolNames(AIRealtimeVoiceSelection selection, const QString& instructions) {
  QSet<QString> names;
  // The live session delegates instead of calling tools.
  if (selection == AIRealtimeVoiceSelection::openAILive) return names;
  for (const auto& tool : toolsFor(isOrientationInstructions(instructions))) {
    if (const auto name = stringMember(tool, "name")) names.insert(qtext(*name));
  }
  return names;
}

RealtimeVoiceResult<QString> openAISessionUpdateMessage(const QString& instructions) {
  auto tools = voiceToolDefinitions(isOrientationInstructions(instructions));
  if (!tools) return std::unexpected(tools.error());
  AIJSONValue turnDetection = AIJSONValue::object();
  turnDetection["type"] = "server_vad";
  // A higher threshold than the 0.55 of the xAI session, so louder or clearer sound is needed
  // before it counts as speech.
  turnDetection["threshold"] = 0.75;
  turnDetection["prefix_padding_ms"] = 300;
  turnDetection["silence_duration_ms"] = 700;
  // With both flags on, the service starts its reply by itself once a turn ends and breaks it off
  // when the user speaks again.
  turnDetection["create_response"] = true;
  turnDetection["interrupt_response"] = true;
  AIJSONValue input = AIJSONValue::object();
  input["format"] = pcmFormat();
  input["noise_reduction"] = {{"type", "far_field"}};
  input["transcription"] = {{"model", "gpt-4o-mini-transcribe"}};
  input["turn_detection"] = std::move(turnDetection);
  AIJSONValue session = AIJSONValue::object();
  session["type"] = "realtime";
  session["model"] = "gpt-realtime-2.1-mini";
  session["output_modalities"] = AIJSONValue::array({"audio"});
  session["instructions"] = utf8(instructions);
  session["audio"] = {{"input", std::move(input)}, {"output", {{"format", pcmFormat()}, {"voice", "marin"}}}};
  session["tools"] = std::move(*tools);
  session["tool_choice"] = "auto";
  AIJSONValue message = AIJSONValue::object();
  message["type"] = "session.update";
  message["session"] = std::move(session);
  return frameText(message);
}

// JSON cannot carry raw bytes, so the audio travels as base64, which adds a third: 4800 bytes
// become 6400 characters. The bytes must already be in the format that pcmFormat announces, as
// nothing is converted here.
RealtimeVoiceResult<QString> inputAudioBufferAppendMessage(const QByteArray& audio) {
  return frameText({{"type", "input_audio_buffer.append"}, {"audio", audio.toBase64().toStdString()}});
}

// Carries the same payload as the frame above, but the live session uses its own event name, so
// the two are not interchangeable.
RealtimeVoiceResult<QString> liveInputAudioAppendMessage(const QByteArray& audio) {
  return frameText({{"type", "session.input_audio.append"}, {"audio", audio.toBase64().toStdString()}});
}

// The call ID has to be the one that came with the tool call, since it is what ties the output to
// it. The output is sent as a string, so JSON inside it arrives escaped and not as a nested
// object.
RealtimeVoiceResult<QString> functionCallOutputMessage(const QString& callID, const QString& output) {
  AIJSONValue item = AIJSONValue::object();
  item["type"] = "function_call_output";
  item["call_id"] = utf8(callID);
  item["output"] = utf8(output);
  return frameText({{"type", "conversation.item.create"}, {"item", std::move(item)}});
}

RealtimeVoiceResult<QString> systemMessage(const QString& text) {
  AIJSONValue item = AIJSONValue::object();
  item["type"] = "message";
  item["role"] = "system";
  // The explicit array matters: a braced list of key and value pairs alone would become an object,
  // whereas content has to be a list, here with a single part.
  item["content"] = AIJSONValue::array({{{"type", "input_text"}, {"text", utf8(text)}}});
  return frameText({{"type", "conversation.item.create"}, {"item", std::move(item)}});
}

// The opening frame of a live session. The preface comes before the caller's instructions and ends
// in a line break, so the two do not run together.
RealtimeVoiceResult<QString> sessionStartMessage(const QString& instructions) {
  const QString preface = QStringLiteral(
      "Converse concisely in the user's language. Delegate every request needing reasoning, app data, memory or "
      "actions to the client backend. Never claim an action succeeded without its verified result.\n");
  AIJSONValue session = AIJSONValue::object();
  session["model"] = "gpt-live-1";
  session["store"] = false;
  session["instructions"] = utf8(preface + instructions);
  session["audio"] = {{"format", pcmFormat()}, {"output", {{"voice", "marin"}}}};
  // Delegation to the client takes the place of a tool list, which is why this frame has none and
  // offeredVoiceToolNames is empty for such a session.
  session["delegation"] = {{"type", "client"}};
  return frameText({{"type", "session.start"}, {"session", std::move(session)}});
}

// Cuts by encoded size but only between whole characters, so no character is split. With a limit
// of 5, "aé€b" gives "aé": one byte and two bytes fit, and the three of the euro sign would make
// six.
QString utf8Prefix(const QString& text, qsizetype bytes) {
  qsizetype used = 0;
  QString prefix;
  for (const QString& character : graphemes(text)) {
    const qsizetype size = character.toUtf8().size();
    // Stops at the first character that does not fit, even if a smaller one follows, because
    // skipping it would no longer give a prefix.
    if (used + size > bytes) break;
    used += size;
    prefix += character;
  }
  return prefix;
}

// Content beyond 500 bytes of UTF-8 is dropped without notice, so the important part should come
// first. For text outside ASCII that is fewer than 500 characters.
RealtimeVoiceResult<QString> commentaryMessage(const QString& delegationID, const QString& content) {
  return frameText({{"type", "session.commentary.append"},
                    {"delegation_id", utf8(delegationID)},
                    {"content", utf8(utf8Prefix(content, 500))}});
}

int voiceToolSortRank(const AIJSONValue& tool) {
  const auto name = tool.is_object() ? stringMember(tool, "name") : std::nullopt;
  // A tool that has no name, or one the table lacks, gets 10: level with learn_user_memory and
  // ahead of recall_user_memory at 11.
  if (!name) return 10;
  for (std::size_t index = 0; index < voiceToolOrder.size(); ++index) {
    if (voiceToolOrder[index] == *name) return static_cast<int>(index);
  }
  return 10;
}

// Has three outcomes: an error for arguments that cannot be used, an empty optional for a tool
// name the voice does not know, and otherwise the action to run. Callers have to tell the first
// two apart.
RealtimeVoiceResult<std::optional<AIWorkspaceToolCall>> voiceToolCall(const QString& name,
                                                                      const QString& argumentsJSON) {
  const QByteArray bytes = argumentsJSON.toUtf8();
  auto arguments = decodeAIJSONObject(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // The arguments are decoded before the name is checked, so broken JSON is an error even for an
  // unknown tool.
  if (!arguments) return std::unexpected(message(AIClientError(arguments.error())));
  const QByteArray key = name.toUtf8();
  // The name is looked up among all twelve voice tools, not just those offered in the current
  // session; offeredVoiceToolNames gives that narrower set. The view points into key, which must
  // stay alive during the search.
  const bool known = std::ranges::find(voiceToolOrder, std::string_view(key.constData(), static_cast<std::size_t>(
                                                                                              key.size()))) !=
                     voiceToolOrder.end();
  if (!known) return std::optional<AIWorkspaceToolCall>();
  // The chat's mapping of the same tools: one set of argument readers.
  auto action = toolCallAction(name, *arguments);
  if (!action) {
    // Arguments the voice cannot use are the voice service's invalid response.
    const auto* chat = std::get_if<AIChatError>(&action.error());
    if (chat && chat->kind == AIChatError::Kind::invalidResponse) return std::unexpected(invalidResponseText());
    // Other failures keep their own message, so the cause still reaches the caller.
    return std::unexpected(message(action.error()));
  }
  return std::optional<AIWorkspaceToolCall>(std::move(*action));
}

}  // namespace Orvanta
