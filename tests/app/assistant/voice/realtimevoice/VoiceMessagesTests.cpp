// The realtime voice's wire forms as golden JSON with exact number types, the
// tool catalogue, the translation of voice calls, the tool flow's once-only
// bookkeeping, the socket requests and the error texts.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/assistant/voice/RealtimeVoiceMessages.h"
#include "app/assistant/voice/RealtimeVoiceToolFlow.h"
#include "app/assistant/voice/XAIRealtimeVoiceError.h"
#include "app/support/TestProcesses.h"
#include "app/support/ToolSchemaCheck.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"
#include "TestPaths.h"

using namespace Orvanta;

namespace {

// Checks the realtime voice's message builders, socket requests, error texts and tool-call
// handling without a connection or sound. Built messages are parsed back into JSON here, so the
// comparisons concern values and number types, not spacing or key order. The fixture installs the
// tool dependencies before each of its tests, while the tool flow test does without them because
// it works on RealtimeVoiceToolFlow alone. Two tests change process-wide settings, the provider
// address and the default locale, and put them back after use, since later tests share the
// process.
AIJSONValue parsedFrame(const RealtimeVoiceResult<QString>& text) {
  EXPECT_TRUE(text.has_value());
  const QByteArray bytes = text.value_or(QString()).toUtf8();
  return AIJSONValue::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Keeps the order of the array, so comparing the result with a list checks the catalogue's order
// as well as its names.
QStringList toolNames(const AIJSONValue& tools) {
  QStringList names;
  for (const auto& tool : tools) names.append(qtext(tool["name"].get<std::string>()));
  return names;
}

class VoiceMessages : public ::testing::Test {
 protected:
  void SetUp() override { OrvantaTest::installTestToolDependencies(); }
};

TEST_F(VoiceMessages, OpenAIConfigurationIsTheGoldenMessageWithExactTypes) {
  const AIJSONValue message = parsedFrame(openAISessionUpdateMessage(QStringLiteral("Be brief.")));
  // The expected message has no tools; they are taken out of a copy of the real one before
  // comparing and counted separately at the end.
  AIJSONValue expected = AIJSONValue::parse(R"({
    "type": "session.update",
    "session": {"type": "realtime", "model": "gpt-realtime-2.1-mini", "output_modalities": ["audio"],
      "instructions": "Be brief.",
      "audio": {"input": {"format": {"type": "audio/pcm", "rate": 24000}, "noise_reduction": {"type": "far_field"},
                          "transcription": {"model": "gpt-4o-mini-transcribe"},
                          "turn_detection": {"type": "server_vad", "threshold": 0.75, "prefix_padding_ms": 300,
                                             "silence_duration_ms": 700, "create_response": true,
                                             "interrupt_response": true}},
                "output": {"format": {"type": "audio/pcm", "rate": 24000}, "voice": "marin"}},
      "tool_choice": "auto"}})");
  AIJSONValue withoutTools = message;
  withoutTools["session"].erase("tools");
  EXPECT_TRUE(equalJSONValues(withoutTools, expected)) << withoutTools.dump();
  const AIJSONValue& detection = message["session"]["audio"]["input"]["turn_detection"];
  // The number types are part of the wire form: a threshold must be written as a fraction and the
  // millisecond counts and rate as whole numbers. A 300 sent as 300.0 would parse as a float and
  // fail here.
  EXPECT_TRUE(detection["threshold"].is_number_float());
  for (const auto* key : {"prefix_padding_ms", "silence_duration_ms"}) EXPECT_TRUE(detection[key].is_number_integer());
  EXPECT_TRUE(message["session"]["audio"]["input"]["format"]["rate"].is_number_integer());
  // Twelve is the full catalogue, whose names and order the xAI test below spells out.
  EXPECT_EQ(toolNames(message["session"]["tools"]).size(), 12);
}

TEST_F(VoiceMessages, XAIConfigurationAndTheOrientationCatalogue) {
  // Empty instructions are sent as an empty string; the key is not left out.
  const AIJSONValue message = parsedFrame(xAISessionConfiguration(QString()));
  const AIJSONValue& session = message["session"];
  EXPECT_EQ(session["voice"], "ara");
  EXPECT_EQ(session["instructions"], "");
  EXPECT_TRUE(session["turn_detection"]["threshold"].is_number_float());
  // Comparing doubles exactly works because the text 0.55 parses to the same double as the
  // literal. A value that had passed through a float would come back as about 0.55000001 and fail.
  EXPECT_EQ(session["turn_detection"]["threshold"].get<double>(), 0.55);
  EXPECT_TRUE(session["turn_detection"]["silence_duration_ms"].is_number_integer());
  EXPECT_EQ(session["audio"]["input"]["transcription"]["keyterms"], AIJSONValue::array({"Orvanta", "xAI", "Grok"}));
  // The order matters as well as the names: the indices used below (3, 6 and 8) and the ranks 10
  // and 11 are positions in this list, so inserting a tool shifts them.
  EXPECT_EQ(toolNames(session["tools"]),
            (QStringList{"play_tessarine_synth_sequence", "play_tessarine_synth_preset", "play_tessarine_podcast",
                         "inspect_tessarine_video_timeline", "align_tessarine_video_to_beats", "append_user_memory",
                         "list_user_memories", "search_user_memories", "read_tessarine_data",
                         "control_tessarine_module", "learn_user_memory", "recall_user_memory"}));
  for (const auto& tool : session["tools"]) {
    // The size check keeps stray keys out of a tool's definition: exactly four are allowed, type
    // and name among them.
    EXPECT_EQ(tool.size(), 4u) << tool["name"];
    EXPECT_EQ(tool["type"], "function");
  }
  // Index 8 is read_tessarine_data. It takes one scope or a list of scopes, so neither can be
  // marked as required, and both must offer the same choices.
  const AIJSONValue& read = session["tools"][8]["parameters"];
  EXPECT_FALSE(read.contains("required"));
  EXPECT_EQ(read["properties"]["scope"]["enum"], read["properties"]["scopes"]["items"]["enum"]);
  EXPECT_TRUE(session["tools"][3]["parameters"]["properties"]["preview_seconds"]["minimum"].is_number_float());
  // Index 6 is list_user_memories, which takes no arguments; its schema still carries an empty
  // properties object and an empty required list.
  EXPECT_TRUE(session["tools"][6]["parameters"]["properties"].empty());
  EXPECT_TRUE(session["tools"][6]["parameters"]["required"].empty());

  // Anything that is not a voice tool ranks with learn_user_memory.
  for (const char* other : {R"({})", R"({"name":3})", R"({"name":"write_file"})", R"({"name":"learn_user_memory"})"}) {
    // A missing name, a name that is not a string and an unknown name share rank 10, the place of
    // learn_user_memory, so they sort ahead of recall_user_memory at 11.
    EXPECT_EQ(voiceToolSortRank(AIJSONValue::parse(other)), 10) << other;
  }
  EXPECT_EQ(voiceToolSortRank(AIJSONValue::parse(R"({"name":"recall_user_memory"})")), 11);

  const QStringList orientation{"read_tessarine_data", "control_tessarine_module", "learn_user_memory",
                                "recall_user_memory"};
  // The marker line inside the instructions is what cuts the catalogue down to four tools, for
  // both providers.
  const QString marked = QStringLiteral("Welcome.\nORVANTA_VOICE_ORIENTATION\nGuide the user.");
  EXPECT_EQ(toolNames(parsedFrame(xAISessionConfiguration(marked))["session"]["tools"]), orientation);
  EXPECT_EQ(toolNames(parsedFrame(openAISessionUpdateMessage(marked))["session"]["tools"]), orientation);
  // The marker is matched with its case: in lower case it is ordinary text, and the twelve tools
  // remain.
  EXPECT_EQ(toolNames(parsedFrame(openAISessionUpdateMessage(marked.toLower()))["session"]["tools"]).size(), 12);
}

TEST_F(VoiceMessages, ClientMessagesEncodeAudioAndEscapeText) {
  struct Case {
    qsizetype bytes;
    qsizetype base64;
  };
  // Base64 writes four characters for each group of three bytes, padding the last one: 3 bytes
  // give 4, 4800 bytes are 1600 groups and give 6400, and a single byte still gives 4.
  for (const Case& c : {Case{3, 4}, Case{4'800, 6'400}, Case{1, 4}}) {
    const AIJSONValue message = parsedFrame(inputAudioBufferAppendMessage(QByteArray(c.bytes, '\x7f')));
    EXPECT_EQ(message["type"], "input_audio_buffer.append");
    EXPECT_EQ(static_cast<qsizetype>(message["audio"].get<std::string>().size()), c.base64) << c.bytes;
  }
  // The live session names its audio message differently from the realtime one, so the two
  // builders cannot stand in for each other.
  EXPECT_EQ(parsedFrame(liveInputAudioAppendMessage(QByteArray("abc")))["type"], "session.input_audio.append");

  // Holds quotes, a backslash and a line break, the characters JSON must escape. It is used as the
  // call id too, since both fields come from outside and must survive the round trip.
  const QString awkward = QStringLiteral("say \"hi\"\\\nnow");
  const AIJSONValue output = parsedFrame(functionCallOutputMessage(awkward, awkward));
  EXPECT_EQ(output["item"]["call_id"], awkward.toStdString());
  EXPECT_EQ(output["item"]["output"], awkward.toStdString());
  EXPECT_EQ(output["item"]["type"], "function_call_output");

  const AIJSONValue start = parsedFrame(sessionStartMessage(QStringLiteral("Mine.")));
  EXPECT_EQ(start["session"]["model"], "gpt-live-1");
  EXPECT_EQ(start["session"]["store"], false);
  // The caller's instructions follow the built-in ones on a line of their own; they do not replace
  // them.
  EXPECT_TRUE(start["session"]["instructions"].get<std::string>().ends_with("verified result.\nMine."));
  EXPECT_TRUE(start["session"]["audio"]["format"]["rate"].is_number_integer());

  // Commentary is cut to 500 bytes: of 600 letters, 500 remain.
  EXPECT_EQ(parsedFrame(commentaryMessage(QStringLiteral("d"), QString(600, u'a')))["content"].get<std::string>().size(), 500u);
  // 499 ASCII bytes and a two-byte character that would end at byte 501.
  const QString straddling = QString(499, u'a') + QStringLiteral("\u00e9tail");
  // The limit counts UTF-8 bytes, not QString's units. Byte 500 would fall inside the accented
  // letter, so the cut moves back to 499.
  EXPECT_EQ(utf8Prefix(straddling, 500), QString(499, u'a'));
  // The emoji takes two units in a QString but four bytes in UTF-8, so it fills the limit exactly
  // and the x is dropped.
  EXPECT_EQ(utf8Prefix(QStringLiteral("\U0001F600x"), 4), QStringLiteral("\U0001F600"));
  // A letter and its combining accent (three bytes) go together or not at all.
  EXPECT_EQ(utf8Prefix(QString(497, u'a') + QStringLiteral("e\u0301x"), 500), QString(497, u'a') + QStringLiteral("e\u0301"));
  // 498 bytes and the three of the accented letter make 501. The plain e alone would fit, but
  // keeping it without its accent would change the letter, so both go.
  EXPECT_EQ(utf8Prefix(QString(498, u'a') + QStringLiteral("e\u0301"), 500), QString(498, u'a'));
}

TEST_F(VoiceMessages, SocketRequestsAndHostedAddresses) {
  // The override is an https address; the socket builders turn it into wss and keep its host and
  // port, while the secret exchange stays on https.
  overrideProviderBaseURLForTesting(QUrl(QStringLiteral("https://127.0.0.1:4443")));
  auto openAI = openAIWebSocketRequest(QStringLiteral(" sk-1 \n"));
  ASSERT_TRUE(openAI);
  EXPECT_EQ(openAI->url().toString(), "wss://127.0.0.1:4443/v1/realtime?model=gpt-realtime-2.1-mini");
  // The OpenAI key is trimmed, because a pasted key may bring spaces or a line break that do not
  // belong in a header.
  EXPECT_EQ(openAI->rawHeader("Authorization"), "Bearer sk-1");
  auto xAI = xAIWebSocketRequest(QStringLiteral(" secret "));
  ASSERT_TRUE(xAI);
  EXPECT_EQ(xAI->url().toString(), "wss://127.0.0.1:4443/v1/realtime?model=grok-voice-latest");
  // The xAI secret goes out exactly as given, spaces included, which is why two spaces follow
  // Bearer here. The managed request further down does the same.
  EXPECT_EQ(xAI->rawHeader("Authorization"), "Bearer  secret ");
  auto exchange = clientSecretRequest(QStringLiteral("\tkey "));
  ASSERT_TRUE(exchange);
  EXPECT_EQ(exchange->url().toString(), "https://127.0.0.1:4443/v1/realtime/client_secrets");
  EXPECT_EQ(exchange->rawHeader("Authorization"), "Bearer key");
  EXPECT_EQ(AIJSONValue::parse(clientSecretRequestBody().toStdString())["expires_after"]["seconds"], 300);
  auto live = liveSessionRequest(QStringLiteral("k"));
  ASSERT_TRUE(live);
  EXPECT_EQ(live->url().path(), "/v1/live/sessions");
  // Keys that are empty after trimming give an error instead of a request, so no header with a
  // bare Bearer is built.
  for (const auto& refused : {clientSecretRequest(QStringLiteral(" \n")), openAIWebSocketRequest(QString()),
                              liveSessionRequest(QStringLiteral("  "))}) {
    ASSERT_FALSE(refused);
  }
  // The override is process-wide; left in place it would send later tests to the loopback address.
  overrideProviderBaseURLForTesting({});

  struct Address {
    const char* url;
    bool accepted;
  };
  // Refused are an unencrypted scheme, user info with or without a password, a missing host, and a
  // scheme not written in lower case. QUrl lowers the scheme when it parses, so refusing WSS and
  // Wss depends on checking the address as it was written.
  for (const Address& address : {Address{"ws://voice.example/s", false}, Address{"wss://u:p@voice.example/s", false},
                                 Address{"wss://u@voice.example/s", false}, Address{"wss:///s", false},
                                 Address{"WSS://voice.example/s", false}, Address{"Wss://voice.example/s", false},
                                 Address{"wss://voice.example/s?t=1&b=2", true}}) {
    // The address as the hosted service's grant carries it.
    const auto session = decodeTessarineManagedVoiceSession(
        {{"clientSecret", "s"}, {"webSocketURL", address.url}, {"expiresAt", "2026-12-21T10:02:24Z"},
         {"maximumDurationSeconds", 600}});
    // Decoding the grant accepts each of these addresses; refusing a bad one is left to
    // managedWebSocketRequest, so a decoded session alone does not mean its address can be used.
    ASSERT_TRUE(session) << address.url;
    auto request = managedWebSocketRequest(session->webSocketURL, QStringLiteral(" s "));
    EXPECT_EQ(request.has_value(), address.accepted) << address.url;
    if (!request) {
      EXPECT_EQ(request.error(), "Invalid managed Voice connection.");
    } else {
      EXPECT_EQ(request->rawHeader("Authorization"), "Bearer  s ");
      // The query must survive unchanged, since the granted address may carry parameters the
      // service needs.
      if (QByteArray(address.url).contains("?")) EXPECT_EQ(request->url().query(), "t=1&b=2");
    }
  }
}

TEST_F(VoiceMessages, ErrorBodiesSelectionsAndTexts) {
  // No message means the body yields no text at all, which is different from an empty one.
  struct Body {
    const char* json;
    std::optional<QString> message;
  };
  // An error object decides alone: with a message it gives that text, without one it gives none,
  // even beside a top-level message. The top-level message is used when error is absent or is not
  // an object. A body that is an array or not JSON gives none instead of failing.
  for (const Body& body : {Body{R"({"error":{"message":"Bad key"}})", "Bad key"}, Body{R"({"message":"Top"})", "Top"},
                           Body{R"({"error":"x","message":"Top"})", "Top"}, Body{R"({"error":{},"message":"Top"})", {}},
                           Body{"[1]", {}}, Body{"not json", {}}}) {
    EXPECT_EQ(realtimeVoiceErrorMessage(QByteArray(body.json)), body.message) << body.json;
  }
  EXPECT_EQ(decodeClientSecret(R"({"value":"abc"})").value_or(QString()), "abc");
  // The secret is read from the value key; an answer without it is an error, not an empty secret.
  EXPECT_FALSE(decodeClientSecret(R"({"secret":"abc"})"));

  EXPECT_EQ(realtimeVoiceSelection(QStringLiteral("gpt-realtime-mini")), AIRealtimeVoiceSelection::openAI);
  EXPECT_EQ(realtimeVoiceSelection(QStringLiteral("gpt-live-1")), AIRealtimeVoiceSelection::openAILive);
  // The live model is recognised by its exact spelling. In capitals it falls back to the OpenAI
  // realtime voice, as does a missing model.
  EXPECT_EQ(realtimeVoiceSelection(QStringLiteral("GPT-LIVE-1")), AIRealtimeVoiceSelection::openAI);
  EXPECT_EQ(realtimeVoiceSelection(QStringLiteral("grok-voice-latest")), AIRealtimeVoiceSelection::xAI);
  EXPECT_EQ(realtimeVoiceSelection(std::nullopt), AIRealtimeVoiceSelection::openAI);

  // An empty provider text counts as no text, so the short sentence is used and nothing dangles
  // after a colon.
  EXPECT_EQ(message(XAIRealtimeVoiceError::providerError(500, QString())), "The voice service returned error 500.");
  EXPECT_EQ(message(XAIRealtimeVoiceError::providerError(401, QStringLiteral("No"))), "Voice service error 401: No");
  EXPECT_EQ(message(XAIRealtimeVoiceError::providerMessage(QString())), "");
  EXPECT_EQ(voiceDisconnectedText(), "Orvanta voice disconnected");
}

// The status reads in the user's own digits; the fixed texts are word for
// word what the voice views show.
TEST_F(VoiceMessages, ErrorTextsFollowTheLocaleAndReadInFull) {
  // Copies the default locale in force, so the test can put back whatever was set before it. The
  // Arabic texts are made first and compared after the default is restored.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const QString arabic = message(XAIRealtimeVoiceError::providerError(503, std::nullopt));
  const QString arabicWithText = message(XAIRealtimeVoiceError::providerError(401, QStringLiteral("No")));
  QLocale::setDefault(before);
  // The digits are Arabic-Indic: 503 becomes 5, 0, 3 from U+0665, U+0660 and U+0663. The sentence
  // around them stays English.
  EXPECT_EQ(arabic, QStringLiteral("The voice service returned error \u0665\u0660\u0663."));
  EXPECT_EQ(arabicWithText, QStringLiteral("Voice service error \u0664\u0660\u0661: No"));

  using Kind = XAIRealtimeVoiceError::Kind;
  const std::pair<Kind, const char*> texts[] = {
      {Kind::invalidResponse, "The voice service returned an invalid response."},
      {Kind::microphoneUnavailable, "Orvanta could not start the microphone."},
      {Kind::microphoneTimedOut,
       "Orvanta started the microphone, but Linux sent no audio. Reconnect or unmute the input device and try again."},
      {Kind::echoCancellationUnavailable,
       "Orvanta could not enable system echo cancellation. Reconnect your audio device and try again."},
      {Kind::configurationTimedOut,
       "The voice service did not finish configuring the session. Check your connection and try again."},
      {Kind::disconnected, "Voice disconnected"},
  };
  // These kinds carry no status or provider text, so the kind alone determines the sentence.
  for (const auto& [kind, text] : texts) EXPECT_EQ(message(XAIRealtimeVoiceError::of(kind)), text);
}

TEST_F(VoiceMessages, VoiceCallsBecomeTheAssistantsActions) {
  using Action = AIWorkspaceToolCall::Action;
  struct Case {
    const char* name;
    const char* arguments;
    std::optional<Action> action;  // none: refused
    // False marks a name that is no voice tool, which voiceToolCall reports differently from bad
    // arguments.
    bool known = true;
  };
  // The rows cover three outcomes: an action, a refusal for bad arguments, and an unknown name.
  // Names are matched with their case, so List_User_Memories is unknown, and arguments that are an
  // array are refused even for a tool that takes none.
  const Case cases[] = {
      {"list_user_memories", "{}", Action::listUserMemories},
      {"append_user_memory", "{}", std::nullopt},
      {"append_user_memory", R"({"content":"tea","title":3})", Action::appendUserMemory},
      {"search_user_memories", "{}", std::nullopt},
      {"search_user_memories", R"({"query":"tea"})", Action::searchUserMemories},
      {"control_tessarine_module", R"({"module":1,"command":"hide"})", std::nullopt},
      {"control_tessarine_module", R"({"module":"clock","command":"hide","arguments":{}})", Action::controlApp},
      {"read_tessarine_data", R"({"scope":"tides"})", Action::readAppData},
      {"read_tessarine_data", R"({"scope":"nowhere"})", std::nullopt},
      {"recall_user_memory", R"({"query":"tea"})", Action::recallUserMemory},
      {"play_tessarine_podcast", R"({"show":"News"})", Action::controlApp},
      {"list_user_memories", "[]", std::nullopt},
      {"List_User_Memories", "{}", std::nullopt, false},
      {"write_file", "{}", std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto call = voiceToolCall(QString::fromUtf8(c.name), QString::fromUtf8(c.arguments));
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    if (!c.known) {
      // An unknown name is not an error: the result succeeds and holds an empty optional. Callers
      // must check both layers before using the call.
      ASSERT_TRUE(call);
      EXPECT_FALSE(*call);
    } else if (!c.action) {
      EXPECT_FALSE(call);
    } else {
      ASSERT_TRUE(call && *call);
      EXPECT_EQ((*call)->action, *c.action);
    }
  }
  // Missing or mistyped arguments are the voice's own invalid response;
  // the readers' errors pass through with their texts.
  const QString voiceInvalid = message(XAIRealtimeVoiceError::of(XAIRealtimeVoiceError::Kind::invalidResponse));
  for (const auto& [name, arguments] : {std::pair{"append_user_memory", "{}"}, std::pair{"search_user_memories", "{}"},
                                        std::pair{"control_tessarine_module", R"({"module":1,"command":"hide"})"}}) {
    EXPECT_EQ(voiceToolCall(QString::fromUtf8(name), QString::fromUtf8(arguments)).error(), voiceInvalid) << name;
  }
  // The scope is a well-formed string, so the refusal comes from the reader of scopes and keeps
  // that reader's own text.
  EXPECT_NE(voiceToolCall(QStringLiteral("read_tessarine_data"), R"({"scope":"nowhere"})").error(), voiceInvalid);
  const QString longQuery(1'000, u'q');
  const auto search = voiceToolCall(QStringLiteral("search_user_memories"),
                                    QStringLiteral("{\"query\":\"%1\"}").arg(longQuery));
  // The query reaches the action whole: 1000 characters are not cut, unlike commentary, which
  // stops at 500 bytes.
  EXPECT_EQ((*search)->query, longQuery);
  auto append = voiceToolCall(QStringLiteral("append_user_memory"), R"({"content":"tea","title":3})");
  // An optional argument of the wrong type is dropped and the call goes ahead; a required one of
  // the wrong type refuses the call.
  EXPECT_FALSE((*append)->title.has_value());
  auto podcast = voiceToolCall(QStringLiteral("play_tessarine_podcast"), R"({"show":"News"})");
  // The podcast tool has no action of its own: it becomes a controlApp call on the podcasts
  // module.
  EXPECT_EQ((*podcast)->module, "podcasts");
}

TEST(VoiceToolFlow, CallsRunOnceAndOnlyForCompletedResponses) {
  const auto event = [](const char* text) { return AIJSONValue::parse(text); };
  RealtimeVoiceToolFlow flow;
  // Recording does not run a call; it waits under its response id until completedCalls sees that
  // response finish.
  flow.record(event(R"({"response_id":"r1","call_id":"a","name":"list_user_memories","arguments":"{}"})"));
  // Without a response id the call cannot be matched, so it is handed out with the next response
  // that completes, here r1.
  flow.record(event(R"({"call_id":"loose","name":"list_user_memories","arguments":"{}"})"));
  // A call still in progress is not kept, as its arguments may be incomplete; x is therefore
  // missing from the result below.
  flow.record(event(R"({"response_id":"r1","call_id":"x","name":"n","arguments":"{}","status":"in_progress"})"));
  auto due = flow.completedCalls(event(R"({"response":{"id":"r1","output":[
      {"type":"function_call","call_id":"a","name":"list_user_memories","arguments":"{}"},
      {"type":"function_call","call_id":"b","name":"list_user_memories","arguments":"{}"},
      {"type":"message","call_id":"c","name":"n","arguments":"{}"}]}})"));
  QStringList ids;
  for (const auto& call : due) ids.append(call.callID);
  // Call a was both recorded and listed in the output but comes once, b is known from the output
  // alone, and the loose call comes last. The message item is passed over because it is not a
  // function call, even though it has a call id.
  EXPECT_EQ(ids, (QStringList{"a", "b", "loose"}));
  // The same response reported twice gives nothing the second time, because the ids handed out are
  // remembered.
  EXPECT_TRUE(flow.completedCalls(event(R"({"response":{"id":"r1","output":[
      {"type":"function_call","call_id":"a","name":"list_user_memories","arguments":"{}"}]}})")).isEmpty());

  flow.record(event(R"({"response_id":"r2","call_id":"d","name":"list_user_memories","arguments":"{}"})"));
  // A cancelled response gives no calls, and its ids still count as seen: d, recorded again under
  // r3, does not run there either.
  EXPECT_TRUE(flow.completedCalls(event(R"({"response":{"id":"r2","status":"cancelled"}})")).isEmpty());
  flow.record(event(R"({"response_id":"r3","call_id":"d","name":"list_user_memories","arguments":"{}"})"));
  EXPECT_TRUE(flow.completedCalls(event(R"({"response":{"id":"r3"}})")).isEmpty());

  RealtimeVoiceToolFlow bounded;
  // Nine responses with one call each go in and eight remain, so responses that never finish
  // cannot pile up.
  for (int response = 0; response < 9; ++response) {
    bounded.record(AIJSONValue{{"response_id", std::to_string(response)}, {"call_id", "c" + std::to_string(response)},
                               {"name", "n"}, {"arguments", "{}"}});
  }
  EXPECT_EQ(bounded.pending.size(), 8);
  // Response 0 is offered 130 more calls and holds 128. This limit applies within one response and
  // is separate from the limit of eight responses.
  for (int call = 0; call < 130; ++call) {
    bounded.record(AIJSONValue{{"response_id", "0"}, {"call_id", "k" + std::to_string(call)}, {"name", "n"}, {"arguments", "{}"}});
  }
  EXPECT_EQ(bounded.pending.value(QStringLiteral("0")).size(), 128);

  RealtimeVoiceToolFlow forgetting;
  AIJSONValue output = AIJSONValue::array();
  // One more than the 4096 ids the flow remembers. The 4097 calls are still handed out; afterwards
  // the oldest id, id0, has dropped out of seenIDs while id1 is still there.
  for (int call = 0; call < 4097; ++call) {
    output.push_back({{"type", "function_call"}, {"call_id", "id" + std::to_string(call)}, {"name", "n"}, {"arguments", "{}"}});
  }
  // The response here has no id, and the calls in its output are handed out all the same.
  EXPECT_EQ(forgetting.completedCalls(AIJSONValue{{"response", {{"output", output}}}}).size(), 4097);
  EXPECT_FALSE(forgetting.seenIDs.contains(QStringLiteral("id0")));
  EXPECT_TRUE(forgetting.seenIDs.contains(QStringLiteral("id1")));

  const auto synth = [](const char* name, const char* arguments) {
    return RealtimeVoiceToolFlow::Call{QString::fromUtf8(name), QStringLiteral("c"), QString::fromUtf8(arguments)}.isSynthCall();
  };
  EXPECT_TRUE(synth("play_tessarine_synth_preset", "{}"));
  // The module name is compared without regard to case.
  EXPECT_TRUE(synth("control_tessarine_module", R"({"module":"SYNTHESIZER"})"));
  // The recorder counts as a synth call for its synth command only; the plain record command in
  // the next check does not.
  EXPECT_TRUE(synth("control_tessarine_module", R"({"module":"Audio_Recorder","command":"record_synth_sequence"})"));
  EXPECT_FALSE(synth("control_tessarine_module", R"({"module":"Audio_Recorder","command":"record"})"));
  // Arguments that cannot be parsed make the answer false; they do not raise an error.
  EXPECT_FALSE(synth("control_tessarine_module", "not json"));
}

// The catalogue's schemas compiled by a JSON Schema validator, with sample
// arguments each must accept or refuse.
TEST_F(VoiceMessages, ToolSchemasCompileAndCheckSampleArguments) {
  // The check needs an outside tool. Under CI its absence is a failure, so the test cannot quietly
  // stop running there; elsewhere it is a skip.
  if (!OrvantaTest::toolSchemaCheckerInstalled()) {
    if (OrvantaTest::runsInCI()) FAIL() << "ajv is missing: scripts/setup installs it";
    GTEST_SKIP() << "ajv is not installed (scripts/setup)";
  }
  // The samples name synth, podcast and video tools, which the orientation set lacks, so the list
  // asked for here has to be the full catalogue.
  auto tools = voiceToolDefinitions(false);
  ASSERT_TRUE(tools);
  // Each refused sample breaks one rule: a preset outside the list, a missing show, a count of 7,
  // an extra key, an empty scopes list, an unknown scope, or a control call without its arguments
  // object. That object is required even when empty, as the accepted sample just before shows.
  const auto check = OrvantaTest::checkToolSchemas(tools->dump(), R"([
    {"tool": "play_tessarine_synth_preset", "arguments": {"preset": "bach_prelude_c_major"}, "valid": true},
    {"tool": "play_tessarine_synth_preset", "arguments": {"preset": "chopin_nocturne_op9_no2_opening"}, "valid": true},
    {"tool": "play_tessarine_synth_preset", "arguments": {"preset": "unknown"}, "valid": false},
    {"tool": "play_tessarine_podcast", "arguments": {"show": "News", "latest": true}, "valid": true},
    {"tool": "play_tessarine_podcast", "arguments": {}, "valid": false},
    {"tool": "inspect_tessarine_video_timeline", "arguments": {"count": 7}, "valid": false},
    {"tool": "inspect_tessarine_video_timeline", "arguments": {"preview_seconds": 0.25}, "valid": true},
    {"tool": "align_tessarine_video_to_beats", "arguments": {"bpm": 120, "beat_stride": 2}, "valid": true},
    {"tool": "append_user_memory", "arguments": {"content": "Tea, no sugar"}, "valid": true},
    {"tool": "append_user_memory", "arguments": {"content": "x", "extra": 1}, "valid": false},
    {"tool": "list_user_memories", "arguments": {}, "valid": true},
    {"tool": "search_user_memories", "arguments": {"query": "tea"}, "valid": true},
    {"tool": "read_tessarine_data", "arguments": {"scope": "tides"}, "valid": true},
    {"tool": "read_tessarine_data", "arguments": {"scopes": ["tides", "overview"]}, "valid": true},
    {"tool": "read_tessarine_data", "arguments": {"scopes": []}, "valid": false},
    {"tool": "read_tessarine_data", "arguments": {"scope": "nowhere"}, "valid": false},
    {"tool": "control_tessarine_module", "arguments": {"module": "clock", "command": "hide", "arguments": {}}, "valid": true},
    {"tool": "control_tessarine_module", "arguments": {"module": "clock", "command": "hide"}, "valid": false},
    {"tool": "recall_user_memory", "arguments": {"query": "tea"}, "valid": true}
  ])");
  // The report is printed on failure, so the sample that went wrong can be found without running
  // the checker by hand.
  EXPECT_TRUE(check.passed) << check.report.toStdString();
}

}  // namespace
