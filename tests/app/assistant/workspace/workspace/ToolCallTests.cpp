// Tool calls: the strict JSON form and the envelope found in reply texts.
#include <QString>

#include <ostream>

#include <gtest/gtest.h>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {
// Failures show the call as its JSON.
inline void PrintTo(const AIWorkspaceToolCall& call, std::ostream* out) { *out << encodeJSON(call).dump(); }
}  // namespace Orvanta

namespace OrvantaTest {
namespace {

using Orvanta::AIJSONValue;
using Orvanta::AIWorkspaceToolCall;
using Orvanta::AIWorkspaceToolEnvelope;
using Action = AIWorkspaceToolCall::Action;

// Meant for well-formed literals in the tests. Malformed text goes through decodeAIJSONValue,
// which reports it as a missing value.
AIJSONValue json(const char* text) { return AIJSONValue::parse(text); }

// Only the action is set. Comparing with this value also proves that null or unknown members left
// no trace in the decoded call.
AIWorkspaceToolCall listCall() {
  AIWorkspaceToolCall call;
  call.action = Action::listWorkspace;
  return call;
}

// Arguments are given as JSON text and parsed, so calls compare by value and not by spelling.
// Passing "{}" gives an empty object, which is not the same as leaving the arguments unset.
AIWorkspaceToolCall controlCall(QString module, QString command, const char* arguments) {
  AIWorkspaceToolCall call;
  call.action = Action::controlApp;
  call.module = std::move(module);
  call.command = std::move(command);
  call.arguments = json(arguments);
  return call;
}

// One member of the wrong type rejects the whole call instead of being skipped, down to a single
// number in "scopes".
TEST(ToolCallDecoding, StrictMembers) {
  struct Case {
    const char* json;
    bool decodes;
  };
  // A null member counts as absent and an unknown one is ignored, so the second row equals the
  // first. Action names must match exactly in their snake_case form. Arguments passed as a string
  // are refused here, although the envelope in a reply may carry them that way.
  const Case cases[] = {
      {R"({"action":"list_workspace"})", true},
      {R"({"action":"list_workspace","project":null,"arguments":null,"scopes":null,"extra":[1,2]})", true},
      {R"({"action":"List_workspace"})", false},
      {R"({"action":"listWorkspace"})", false},
      {R"({"action":"delete_everything"})", false},
      {R"({"project":"Demo"})", false},
      {R"({"action":3})", false},
      {R"({"action":"control_app","arguments":"{\"a\":1}"})", false},
      {R"({"action":"read_app_data","scopes":["weather",4]})", false},
      {R"({"action":"read_app_data","scopes":"weather"})", false},
      {R"({"action":"read_file","path":7})", false},
      {R"(["action","list_workspace"])", false},
  };
  for (const Case& c : cases) {
    auto call = Orvanta::decodeAIWorkspaceToolCall(json(c.json));
    EXPECT_EQ(call.has_value(), c.decodes) << c.json;
    // Every row that decodes is a plain list_workspace call. A new accepted row with other members
    // would need its own expected value.
    if (call && c.decodes) {
      EXPECT_EQ(*call, listCall()) << c.json;
    }
  }
}

TEST(ToolCallDecoding, EveryFieldRoundTrips) {
  AIWorkspaceToolCall call;
  call.action = Action::searchUserMemories;
  call.project = QStringLiteral("P");
  // The outer spaces here and the line break in the content below must survive, so neither
  // direction may trim text.
  call.path = QStringLiteral(" a/b.md ");
  call.content = QStringLiteral("line\n");
  call.summary = QStringLiteral("s");
  call.scope = QStringLiteral("weather");
  call.scopes = QStringList{QStringLiteral("a"), QStringLiteral("b")};
  call.destinationPath = QStringLiteral("c.md");
  call.prompt = QStringLiteral("a cat");
  call.filename = QStringLiteral("cat.png");
  call.module = QStringLiteral("m");
  call.command = QStringLiteral("c");
  // Mixes a fraction, a null inside a list and a nested object, since arguments must come back as
  // the same JSON tree whatever they contain.
  call.arguments = json(R"({"n":1.5,"list":[true,null],"o":{"k":"v"}})");
  call.title = QStringLiteral("t");
  call.query = QStringLiteral("q");
  auto decoded = Orvanta::decodeAIWorkspaceToolCall(Orvanta::encodeJSON(call));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, call);

  auto envelope = Orvanta::decodeAIWorkspaceToolEnvelope(Orvanta::encodeJSON(AIWorkspaceToolEnvelope{call}));
  ASSERT_TRUE(envelope.has_value());
  EXPECT_EQ(envelope->tool, call);
  // The member name is part of the format: the same call under "tool" is not an envelope.
  EXPECT_FALSE(Orvanta::decodeAIWorkspaceToolEnvelope(json(R"({"tool":{"action":"list_workspace"}})")).has_value());
}

TEST(ToolCallDecoding, JSONValuesAndEquality) {
  EXPECT_TRUE(Orvanta::decodeAIJSONValue("true")->is_boolean());
  EXPECT_TRUE(Orvanta::decodeAIJSONValue("1")->is_number());
  EXPECT_TRUE(Orvanta::decodeAIJSONValue("1.5")->is_number());
  // A JSON null is a successful result that holds null, unlike the broken text below, which gives
  // no value at all.
  EXPECT_TRUE(Orvanta::decodeAIJSONValue("null")->is_null());
  EXPECT_FALSE(Orvanta::decodeAIJSONValue("{bad").has_value());

  // Member order does not matter and 1 equals 1.0, but the order inside an array counts and true
  // is not 1. The two call comparisons at the end show the same treatment of arguments inside a
  // whole call.
  EXPECT_TRUE(Orvanta::equalJSONValues(json(R"({"a":1,"b":[1,2]})"), json(R"({"b":[1.0,2],"a":1.0})")));
  EXPECT_FALSE(Orvanta::equalJSONValues(json(R"({"b":[2,1]})"), json(R"({"b":[1,2]})")));
  EXPECT_FALSE(Orvanta::equalJSONValues(json("true"), json("1")));
  EXPECT_EQ(controlCall("m", "c", R"({"x":1,"y":2})"), controlCall("m", "c", R"({"y":2,"x":1})"));
  EXPECT_FALSE(controlCall("m", "c", R"({"x":1})") == controlCall("m", "c", R"({"x":2})"));
}

// The rows fit a search that takes the text from the first "{" to the last "}" and decodes it as
// one JSON document. Prose and code fences around it do no harm as long as they contain no braces.
TEST(ToolCallInReply, FindsOneEnvelope) {
  const QString envelope = QStringLiteral(R"({"tessarine_tool":{"action":"list_workspace"}})");
  struct Case {
    QString reply;
    std::optional<AIWorkspaceToolCall> expected;
  };
  // Two envelopes in a row form a span that is not one document, so neither is chosen. "Note {a}
  // first." moves the start forward and "{something}" moves the end back, and both spoil the JSON.
  // The "// done" row works because its comment lies after the last brace. In "} before {" the end
  // precedes the start.
  const Case cases[] = {
      {QString(), std::nullopt},
      {QStringLiteral("  \n\t "), std::nullopt},
      {envelope, listCall()},
      {QStringLiteral("\n  ") + envelope + QStringLiteral("  \n"), listCall()},
      {QStringLiteral("Let me look at the workspace first.\n```json\n") + envelope + QStringLiteral("\n```"),
       listCall()},
      {envelope + u' ' + envelope, std::nullopt},
      {envelope + QStringLiteral(" and then {something} else"), std::nullopt},
      {QStringLiteral("Note {a} first. ") + envelope, std::nullopt},
      {QStringLiteral(R"({"tessarine_tool":{"action":"List_workspace"}})"), std::nullopt},
      {QStringLiteral(R"({"action":"list_workspace"})"), std::nullopt},
      {QStringLiteral(R"({"Tessarine_tool":{"action":"list_workspace"}})"), std::nullopt},
      {QStringLiteral(R"({"tessarine_tool":{"action":"list_workspace"},})"), std::nullopt},
      {QStringLiteral(R"({"tessarine_tool":{"action":"list_workspace"}} // done)"), listCall()},
      {QStringLiteral("} before {"), std::nullopt},
      {QStringLiteral(R"({"tessarine_tool":"list_workspace"})"), std::nullopt},
      {QStringLiteral(R"({"tessarine_tool":{"action":"list_workspace"},"note":"ignored"})"), listCall()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AIWorkspaceToolEnvelope::toolCall(c.reply), c.expected) << c.reply.toStdString();
}

// When "command" is present, members beside the known ones are taken as arguments that the model
// put one level too high.
TEST(ToolCallInReply, ControlCallsMergeTheirArguments) {
  struct Case {
    const char* reply;
    std::optional<AIWorkspaceToolCall> expected;
  };
  // In the second row the string is parsed to {"label":"tea"} and the outer seconds is added to
  // it. In the third, both places name seconds: the inner 1 wins over the outer 5, and the null
  // "before" is dropped. Null arguments become an empty object, while a number, or a string
  // holding an array, rejects the call.
  const Case cases[] = {
      {R"({"tessarine_tool":{"action":"control_app","module":" timer ","command":"Start","seconds":5}})",
       controlCall(" timer ", "Start", R"({"seconds":5})")},
      {R"(Sure. {"tessarine_tool":{"action":"control_app","module":"timer","command":"start","arguments":"{\"label\":\"tea\"}","seconds":5}})",
       controlCall("timer", "start", R"({"label":"tea","seconds":5})")},
      {R"({"tessarine_tool":{"action":"control_app","module":"timer","command":"start","arguments":{"seconds":1},"seconds":5,"before":null}})",
       controlCall("timer", "start", R"({"seconds":1})")},
      {R"({"tessarine_tool":{"action":"control_app","module":"timer","command":"start","arguments":null}})",
       controlCall("timer", "start", "{}")},
      {R"({"tessarine_tool":{"action":"control_app","module":"timer","command":"start","arguments":5}})", std::nullopt},
      {R"({"tessarine_tool":{"action":"control_app","module":"timer","command":"start","arguments":"[1]"}})",
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AIWorkspaceToolEnvelope::toolCall(QString::fromUtf8(c.reply)), c.expected) << c.reply;
  }

  // Without "command" the call is decoded strictly: only an "arguments"
  // object counts and further members are dropped.
  AIWorkspaceToolCall strict;
  // The command stays unset in the expected value, so the decoder may not fill in an empty one.
  strict.action = Action::controlApp;
  strict.module = QStringLiteral("timer");
  strict.arguments = json(R"({"seconds":1})");
  EXPECT_EQ(AIWorkspaceToolEnvelope::toolCall(QStringLiteral(
                R"({"tessarine_tool":{"action":"control_app","module":"timer","arguments":{"seconds":1},"extra":2}})")),
            strict);
  // The same string form that is accepted beside a command is refused here.
  EXPECT_EQ(AIWorkspaceToolEnvelope::toolCall(QStringLiteral(
                R"({"tessarine_tool":{"action":"control_app","module":"timer","arguments":"{\"seconds\":1}"}})")),
            std::nullopt);
}

}  // namespace
}  // namespace OrvantaTest
