// The tool catalogue in its three renderings, and the mapping of native
// tool calls into action envelopes with its error texts.
#include <gtest/gtest.h>

#include "app/assistant/providers/AIToolCallMapping.h"
#include "app/assistant/providers/AIToolCatalogue.h"
#include "app/assistant/providers/AnthropicMessagesFormat.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"

namespace {

using namespace Orvanta;

class ToolCatalogue : public ::testing::Test {
 protected:
  // Must come before the first call of parameters(), which keeps the catalogue it sees for the
  // rest of the run.
  static void SetUpTestSuite() { OrvantaTest::installTestToolDependencies(); }
};

// Returns a reference into a static copy of the catalogue, so callers may hold on to it. A name
// that isn't listed yields a default-constructed value instead of a failure.
const AIJSONValue& parameters(const char* name) {
  static const QList<ChatCompletionsTool> catalogue = toolCatalogue();  // read once the suite installed its services
  for (const auto& tool : catalogue) {
    if (tool.function.name == QLatin1String(name)) return tool.function.parameters;
  }
  static const AIJSONValue none;
  return none;
}

TEST_F(ToolCatalogue, HasTwelveToolsInPriorityOrderInEveryRendering) {
  const auto& catalogue = toolCatalogue();
  ASSERT_EQ(catalogue.size(), 12);
  for (qsizetype index = 0; index < catalogue.size(); ++index) {
    // A tool's place in the catalogue is its priority, so moving or inserting an entry means
    // changing toolPriority along with it.
    EXPECT_EQ(toolPriority(catalogue[index].function.name), index);
    EXPECT_EQ(catalogue[index].type, "function");
    const AIJSONValue responses = responsesToolJSON(catalogue[index]);
    EXPECT_EQ(responses["strict"], false);
    // The strict flag belongs to the Responses rendering alone. The Chat Completions form must
    // lack it both at the top level and inside "function".
    EXPECT_FALSE(encodeJSON(catalogue[index]).contains("strict"));
    EXPECT_FALSE(encodeJSON(catalogue[index])["function"].contains("strict"));
  }
  EXPECT_EQ(catalogue.front().function.name, "play_tessarine_synth_sequence");
  EXPECT_EQ(catalogue.back().function.name, "recall_user_memory");
  // The exact name is last and so has priority 11. With a capital R it gets 10 instead, so the
  // lookup heeds case.
  EXPECT_EQ(toolPriority("Recall_user_memory"), 10);
  // The Anthropic rendering keeps order, names and schemas, and just moves the schema from
  // parameters to inputSchema.
  const auto anthropic = anthropicTools(catalogue);
  ASSERT_EQ(anthropic.size(), 12);
  for (qsizetype index = 0; index < 12; ++index) {
    EXPECT_EQ(anthropic[index].name, catalogue[index].function.name);
    EXPECT_EQ(anthropic[index].inputSchema, catalogue[index].function.parameters);
  }
}

TEST_F(ToolCatalogue, SchemasHoldTheirRequiredListsAndLimits) {
  // A tool without parameters still spells out an empty object and an empty array; leaving either
  // key out would fail here.
  EXPECT_EQ(parameters("list_user_memories")["properties"], AIJSONValue::object());
  EXPECT_EQ(parameters("list_user_memories")["required"], AIJSONValue::array());
  // Here the key is absent altogether: a call may give scope or scopes, so neither can be listed
  // as required. The mapping enforces the choice, as the "readBoth" and "readNoScope" cases show.
  EXPECT_FALSE(parameters("read_tessarine_data").contains("required"));
  EXPECT_EQ(parameters("inspect_tessarine_video_timeline")["required"], AIJSONValue::array());
  EXPECT_EQ(parameters("align_tessarine_video_to_beats")["required"], AIJSONValue::array());
  const AIJSONValue& control = parameters("control_tessarine_module");
  EXPECT_EQ(control["additionalProperties"], false);
  // The outer object is closed, but the inner arguments stay open, because their fields depend on
  // the module and command.
  EXPECT_EQ(control["properties"]["arguments"]["additionalProperties"], true);
  EXPECT_FALSE(control["properties"]["arguments"].contains("required"));
  const AIJSONValue& presets = parameters("play_tessarine_synth_preset")["properties"]["preset"]["enum"];
  ASSERT_EQ(presets.size(), 4u);
  EXPECT_EQ(presets.front(), "clair_de_lune_opening");
  EXPECT_EQ(presets.back(), "moonlight_sonata_opening");
  // Comparing the written text also pins the key order, type first and additionalProperties last,
  // which a comparison of values needn't notice.
  EXPECT_EQ(*KestrelwoodCore::writeJSON(parameters("recall_user_memory")),
            R"({"type":"object","properties":{"query":{"type":"string","maxLength":300}},"required":["query"],"additionalProperties":false})");
}

// Each case sets exactly one of envelope and error and leaves the other null; a null envelope is
// what sends the test down the refusal branch. The name becomes the gtest suffix, so it has to be
// unique and free of spaces and punctuation.
struct MappingCase {
  const char* name;
  const char* tool;
  const char* arguments;
  const char* envelope;  // expected text; nullptr: refused with `error`
  const char* error;     // the refusal's message
};

// Expected when a required argument is absent, as in "controlNoCommand", and when the tool's name
// doesn't match exactly, as in "otherCase".
const char* const invalidResponse = "The AI provider returned an invalid response.";
// Shared by a blank query, a kind that isn't accepted and a refusal by the sanitiser, so the text
// alone doesn't tell which rule applied.
const char* const invalidMemory = "That memory is empty or contains sensitive data.";

// Some rows rewrite arguments. In "controlLegacyScore" the tempo of 90 inside sequence is lifted
// out as both tempo and bpm, and beats passes through canonicalScoreNotes into notes, while the
// old fields stay. "sequenceRecording" changes module and command, drops record_system_audio and
// adds import_to_video_editor as false. "presetAlias" starts from the preset's score, lets the
// caller's harp replace concertPiano and keeps bpm 60. "controlInnerTextWins" passes arguments as
// a JSON string, which is parsed, and its text beats the outer one.
const MappingCase mappingCases[] = {
    {"readScope", "read_tessarine_data", R"({"scope":"tides"})", R"({"tessarine_tool":{"action":"read_app_data","scope":"tides"}})", nullptr},
    {"readScopes", "read_tessarine_data", R"({"scopes":["tides","Modules"]})", R"({"tessarine_tool":{"action":"read_app_data","scopes":["tides","Modules"]}})", nullptr},
    {"readBoth", "read_tessarine_data", R"({"scope":"tides","scopes":["tides"]})", nullptr, "Invalid app action: Supply scope OR scopes (1\u20136 scope names), not both"},
    {"readEmptyScopes", "read_tessarine_data", R"({"scopes":[]})", nullptr, "Invalid app action: Supply scope OR scopes (1\u20136 scope names), not both"},
    {"readSevenScopes", "read_tessarine_data", R"({"scopes":["tides","tides","tides","tides","tides","tides","tides"]})", nullptr, "Invalid app action: Supply scope OR scopes (1\u20136 scope names), not both"},
    {"readUnknownInList", "read_tessarine_data", R"({"scopes":["tides","moon"]})", nullptr, "Invalid app action: Unknown app-data scope; use the listed scope names"},
    {"readNoScope", "read_tessarine_data", R"({})", nullptr, "Invalid app action: Supply scope or scopes from the available app-data scopes"},
    {"controlTopLevelText", "control_tessarine_module", R"({"module":"notepad","command":"set","text":"a"})",
     R"({"tessarine_tool":{"action":"control_app","module":"notepad","command":"set","arguments":{"text":"a"}}})", nullptr},
    {"controlInnerTextWins", "control_tessarine_module", R"({"module":"notepad","command":"set","text":"outer","arguments":"{\"text\":\"inner\"}"})",
     R"({"tessarine_tool":{"action":"control_app","module":"notepad","command":"set","arguments":{"text":"inner"}}})", nullptr},
    {"controlNullArguments", "control_tessarine_module", R"({"module":"m","command":"c","arguments":null,"before":null})",
     R"({"tessarine_tool":{"action":"control_app","module":"m","command":"c","arguments":{}}})", nullptr},
    {"controlNumberArguments", "control_tessarine_module", R"({"module":"m","command":"c","arguments":3})", nullptr, "Invalid app action: arguments must be a JSON object"},
    {"controlNoCommand", "control_tessarine_module", R"({"module":"m"})", nullptr, invalidResponse},
    {"controlLegacyScore", "control_tessarine_module", R"({"module":"synthesizer","command":"play_sequence","arguments":{"sequence":{"tempo":90},"beats":[1]}})",
     R"({"tessarine_tool":{"action":"control_app","module":"synthesizer","command":"play_sequence","arguments":{"sequence":{"tempo":90},"beats":[1],"tempo":90,"bpm":90,"notes":{"converted":[1]}}}})", nullptr},
    {"sequenceImportWithoutRecording", "play_tessarine_synth_sequence", R"({"import_to_video_editor":true})", nullptr, "Invalid app action: import_to_video_editor requires record_system_audio to be true"},
    {"sequenceRecordingCreate", "play_tessarine_synth_sequence", R"({"record_system_audio":true,"mode":"create"})", nullptr, "Invalid app action: Recording requires mode play, not score creation, editing or inspection"},
    {"sequenceRecordingFlagNotBool", "play_tessarine_synth_sequence", R"({"record_system_audio":"yes"})", nullptr, "Invalid app action: record_system_audio must be true or false"},
    {"sequenceRecording", "play_tessarine_synth_sequence", R"({"record_system_audio":true,"bpm":80})",
     R"({"tessarine_tool":{"action":"control_app","module":"audioRecorder","command":"record_synth_sequence","arguments":{"bpm":80,"import_to_video_editor":false}}})", nullptr},
    {"sequencePlain", "play_tessarine_synth_sequence", R"({"mode":"create"})",
     R"({"tessarine_tool":{"action":"control_app","module":"synthesizer","command":"play_sequence","arguments":{"mode":"create"}}})", nullptr},
    {"presetAlias", "play_tessarine_synth_preset", R"({"preset":"Moonlight Sonata","instrument":"harp"})",
     R"({"tessarine_tool":{"action":"control_app","module":"synthesizer","command":"play_sequence","arguments":{"title":"moonlight_sonata_opening","instrument":"harp","bpm":60}}})", nullptr},
    {"presetUnknown", "play_tessarine_synth_preset", R"({"preset":"Fur Elise"})", nullptr,
     "Invalid app action: preset must be one of: clair_de_lune_opening, chopin_nocturne_op9_no2_opening, bach_prelude_c_major, moonlight_sonata_opening"},
    {"inspectPreview", "inspect_tessarine_video_timeline", R"({"preview_seconds":3,"count":2})",
     R"({"tessarine_tool":{"action":"control_app","module":"videoEditor","command":"preview_and_inspect","arguments":{"count":2,"seconds":3}}})", nullptr},
    {"inspect", "inspect_tessarine_video_timeline", R"({})", R"({"tessarine_tool":{"action":"control_app","module":"videoEditor","command":"inspect_timeline","arguments":{}}})", nullptr},
    {"podcast", "play_tessarine_podcast", R"({"show":"S"})", R"({"tessarine_tool":{"action":"control_app","module":"podcasts","command":"play_requested","arguments":{"show":"S"}}})", nullptr},
    {"align", "align_tessarine_video_to_beats", R"({"bpm":120})", R"({"tessarine_tool":{"action":"control_app","module":"videoEditor","command":"align_to_beats","arguments":{"bpm":120}}})", nullptr},
    {"appendNumericTitle", "append_user_memory", R"({"content":"Likes tea","title":5})", R"({"tessarine_tool":{"action":"append_user_memory","content":"Likes tea"}})", nullptr},
    {"appendWithoutContent", "append_user_memory", R"({"title":"t"})", nullptr, invalidResponse},
    {"searchEmpty", "search_user_memories", R"({"query":""})", R"({"tessarine_tool":{"action":"search_user_memories","query":""}})", nullptr},
    {"recallBlank", "recall_user_memory", R"({"query":"  "})", nullptr, invalidMemory},
    {"recallKeepsSpaces", "recall_user_memory", R"({"query":" tea "})", R"({"tessarine_tool":{"action":"recall_user_memory","query":" tea "}})", nullptr},
    {"learnCommitment", "learn_user_memory", R"({"kind":"commitment","key":"k","value":"v is long"})", nullptr, invalidMemory},
    {"learnCapitalKind", "learn_user_memory", R"({"kind":"Profile","key":"k","value":"v is long"})", nullptr, invalidMemory},
    {"learnSanitiserRefuses", "learn_user_memory", R"({"kind":"profile","key":"k","value":"my password is x"})", nullptr, invalidMemory},
    {"learn", "learn_user_memory", R"({"kind":"profile","key":"drink","value":"Likes tea"})",
     R"({"tessarine_tool":{"action":"learn_user_memory","arguments":{"kind":"profile","key":"drink","value":"Likes tea"}}})", nullptr},
    {"list", "list_user_memories", R"({"ignored":1})", R"({"tessarine_tool":{"action":"list_user_memories"}})", nullptr},
    {"otherCase", "List_User_Memories", R"({})", nullptr, invalidResponse},
    {"argumentsNotObject", "list_user_memories", R"([1])", nullptr, "The value of the data has the wrong type: expected object."},
};

class ToolCallMapping : public ::testing::TestWithParam<MappingCase> {
 protected:
  static void SetUpTestSuite() { OrvantaTest::installTestToolDependencies(); }
};

// Envelopes are compared as text, so key order counts. In "inspectPreview" preview_seconds comes
// first in the call, yet the renamed seconds is expected after count.
TEST_P(ToolCallMapping, BuildsTheEnvelopeOrRefuses) {
  const auto& c = GetParam();
  const auto envelope = toolCallEnvelope(QString::fromUtf8(c.tool), QString::fromUtf8(c.arguments));
  if (c.envelope) {
    // gtest evaluates the streamed text just when the assertion fails, so error() is read here
    // only if there is one. The ASSERT form also ends the test before the next line can
    // dereference an empty result.
    ASSERT_TRUE(envelope.has_value()) << message(envelope.error()).toStdString();
    EXPECT_EQ(envelope->toStdString(), c.envelope);
  } else {
    // The same holds the other way round: the envelope is dereferenced for the message only when
    // it unexpectedly exists.
    ASSERT_FALSE(envelope.has_value()) << envelope->toStdString();
    EXPECT_EQ(message(envelope.error()).toStdString(), c.error);
  }
}

// Makes names such as Tools/ToolCallMapping.BuildsTheEnvelopeOrRefuses/readScope, so one row can
// be run alone with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Tools, ToolCallMapping, ::testing::ValuesIn(mappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolCallMappingLimits, MemoryKeyAndValueLengths) {
  // A plain TEST has no suite fixture to do this, and the learn calls need the sanitiser when this
  // test runs on its own.
  OrvantaTest::installTestToolDependencies();
  // Passes the arguments as a JSON value, where the table cases pass text, and reports just
  // whether an envelope came back. The kind is a valid one and the filler letters satisfy the
  // sanitiser, so in the first three checks the lengths alone decide.
  auto learn = [](int keyLength, int valueLength) {
    AIJSONValue arguments{{"kind", "profile"}, {"key", std::string(keyLength, 'k')}, {"value", std::string(valueLength, 'v')}};
    return toolCallEnvelope("learn_user_memory", arguments).has_value();
  };
  // Both limits are inclusive, 80 for the key and 320 for the value, and each is then exceeded by
  // one with the other held at its limit. The test sanitiser has no upper bound, so these refusals
  // come from the mapping itself.
  EXPECT_TRUE(learn(80, 320));
  EXPECT_FALSE(learn(81, 320));
  EXPECT_FALSE(learn(80, 321));
  // An empty key is also turned down by the test sanitiser, so this check holds whichever of the
  // two sees it first.
  EXPECT_FALSE(learn(0, 10));
}

}  // namespace
