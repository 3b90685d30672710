// Provider replies nested 100,000 deep on every reading path of the layer:
// each is refused with that reader's own error, before anything walks it.
#include <gtest/gtest.h>

#include <functional>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/AIImageGenerationClient.h"
#include "app/assistant/providers/AIToolCallMapping.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"
#include "app/assistant/providers/PersonalAICompletion.h"
#include "app/support/DeepJSONText.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"

namespace {

using namespace Orvanta;
using OrvantaTest::withDeeplyNestedJSON;

// Hands over-deep JSON to the readers of provider data and compares the text each one answers
// with. A table row pairs a closure that runs one reader with the expected string, and the closure
// reduces the result to an error text, to noneFound, or to a marker such as "(accepted)". A reader
// that takes the input therefore shows up as a plain text mismatch under the row's path. The test
// tool dependencies are installed first because some rows lead into the mapping of tool calls.
const QString notValidJSON = QStringLiteral("The value of the data is corrupted: The given data was not valid JSON.");
// Used for readers that return an optional and so have no error text to compare.
const QString noneFound = QStringLiteral("(nothing)");

// What a reading path answered: its error text, or `noneFound`.
using DeepReplyReading = std::function<QString()>;

// An object whose one member, opened by `start`, holds the deep value.
std::string deepBody(const char* start) { return withDeeplyNestedJSON(start, "}"); }

// The provider selects the wire form. OpenAI has two, so its bodies here also carry
// "object":"response" to reach the Responses reader.
QString chatReplyOutcome(const std::string& body, AIProvider provider) {
  const auto reply = AIChatClient::parseReply(QByteArray::fromStdString(body), provider);
  if (!reply) return message(reply.error());
  return QStringLiteral("(accepted)");
}

// What counts as a refusal differs by reader: the reply readers and the mapping give the decoder's
// text, the control call gives its own argument error, and the envelope and provider-error readers
// simply find nothing.
TEST(DeepProviderJSON, EveryReplyReaderRefusesItWithItsOwnError) {
  OrvantaTest::installTestToolDependencies();
  // A tool call's arguments arrive as a JSON string inside the reply.
  const std::string deepArguments = deepBody(R"({"a":)");
  // Some closures capture deepArguments by reference, so it must be declared before the table and
  // live until the loop below has run them.
  const struct {
    const char* path;
    DeepReplyReading reading;
    QString expected;
  } rows[] = {
      {"Responses reply",
       [] { return chatReplyOutcome(deepBody(R"({"object":"response","output":)"), AIProvider::openAI); },
       notValidJSON},
      {"Chat Completions reply", [] { return chatReplyOutcome(deepBody(R"({"choices":)"), AIProvider::xAI); },
       notValidJSON},
      {"Messages reply", [] { return chatReplyOutcome(deepBody(R"({"content":)"), AIProvider::anthropic); },
       notValidJSON},
      {"Responses tool arguments",
       [&] {
         return chatReplyOutcome(R"({"object":"response","status":"completed","output":[{"type":"function_call",)"
                                 R"("call_id":"c1","name":"list_user_memories","arguments":")" +
                                     deepArguments + R"("}]})",
                                 AIProvider::openAI);
       },
       notValidJSON},
      {"Chat Completions tool arguments",
       [&] {
         return chatReplyOutcome(R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"list_user_memories",)"
                                 R"("arguments":")" + deepArguments + R"("}}]}}]})",
                                 AIProvider::xAI);
       },
       notValidJSON},
      {"tool call mapping",
       [&] {
         // The deep text is passed straight in as the arguments, with no reply around it, so the
         // refusal comes from the mapping itself.
         const auto reply = toolCallReply(QStringLiteral("list_user_memories"), QString::fromStdString(deepArguments));
         return reply ? QStringLiteral("(mapped)") : message(reply.error());
       },
       notValidJSON},
      {"tool envelope in a reply text",
       [] {
         // Ordinary reply text need not hold a tool call, so text that cannot be read as an
         // envelope means no call rather than an error.
         const auto call = AIWorkspaceToolEnvelope::toolCall(
             QString::fromStdString(deepBody(R"({"tessarine_tool":)")));
         return call ? QStringLiteral("(a call)") : noneFound;
       },
       noneFound},
      {"control call arguments",
       [&] {
         // The deep text is stored as a string under "arguments", so the outer object stays
         // shallow and the reader has to decode the inner text itself.
         AIJSONValue arguments = AIJSONValue::object();
         arguments["arguments"] = deepArguments;
         const auto read = controlCallArguments(QStringLiteral("clock"), QStringLiteral("set"), arguments);
         return read ? QStringLiteral("(read)") : message(read.error());
       },
       message(AIAppControlError::invalid(QStringLiteral("arguments must be a JSON object")))},
      {"provider error body",
       [] {
         // An error body that cannot be read yields no message, which leaves the caller with just
         // the status to report.
         return AIChatClient::providerErrorMessage(QByteArray::fromStdString(deepBody(R"({"error":)")))
             .value_or(noneFound);
       },
       noneFound},
      {"image generation reply",
       [] {
         const QByteArray body = QByteArray::fromStdString(deepBody(R"({"data":)"));
         const auto decoded = AIImageGenerationClient::decodeReply(AIProvider::openAI, body);
         return decoded ? QStringLiteral("(an image)") : message(decoded.error());
       },
       notValidJSON},
      {"personal-key completion",
       [] {
         const auto text =
             providerCompletionText(AIProvider::anthropic, QByteArray::fromStdString(deepBody(R"({"content":)")));
         // Answer and failure are both strings in this reader's result, so either can be returned
         // for the comparison.
         return text ? *text : text.error();
       },
       notValidJSON},
  };
  for (const auto& row : rows) {
    // The readers run here, not while the table is built. EXPECT lets the remaining rows run after
    // a mismatch.
    EXPECT_EQ(row.reading(), row.expected) << row.path;
  }
}

}  // namespace
