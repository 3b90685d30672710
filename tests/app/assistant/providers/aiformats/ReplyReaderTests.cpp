// The reply readers of the three interfaces against real-shaped bodies: the
// accepted stop and finish reasons, tool calls (one maps, two refuse), empty
// texts, usage, and the provider error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/OpenAIResponsesFormat.h"
#include "app/assistant/providers/PersonalAICompletion.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"

namespace {

using namespace Orvanta;

// Feeds literal provider bodies to the reply readers and checks the text, usage, call id or error
// that results. The replyCases table drives AIChatClient::parseReply through one parameterised
// test; a row with neither text nor error expects a decoding error. The tests after it cover what
// the table leaves out: token usage, the Responses output handed on to the next request, tool
// calls that cannot be mapped, and provider error messages. The last test turns to
// providerCompletionText, which is stricter: a missing stop reason that parseReply accepts is a
// failure there. Tool-call mapping needs the test dependencies installed beforehand.
struct ReplyCase {
  const char* name;
  AIProvider provider;
  const char* body;
  std::optional<const char*> text;                 // the reply text when accepted
  std::optional<AIChatError::Kind> error;          // else this error; neither: a decoding error
};

constexpr auto invalid = AIChatError::Kind::invalidResponse;
constexpr auto empty = AIChatError::Kind::emptyResponse;
// A native tool call is returned as this envelope text. The Messages and the Chat Completions rows
// expect the same string, and text beside the call, such as "Let me look.", is dropped.
const char* const listCall = R"({"tessarine_tool":{"action":"list_user_memories"}})";

// The usage test reads the first row by index, so messagesText has to stay in front. Its text
// blocks are joined with a line break and trimmed as a whole: " Hello " and "there" give "Hello
// \nthere", with the inner blank kept. Stop reason and content must agree: a call with "stop" is
// refused, and so is "tool_calls" without a call. A null stop reason or none at all is accepted.
const ReplyCase replyCases[] = {
    {"messagesText", AIProvider::anthropic,
     R"({"content":[{"type":"thinking","thinking":"..."},{"type":"text","text":" Hello "},{"type":"text","text":"there"}],"stop_reason":"end_turn","usage":{"input_tokens":3,"output_tokens":4}})",
     "Hello \nthere", std::nullopt},
    {"messagesRefusalStop", AIProvider::anthropic, R"({"content":[{"type":"text","text":"No."}],"stop_reason":"refusal"})", "No.", std::nullopt},
    {"messagesNullStop", AIProvider::anthropic, R"({"content":[{"type":"text","text":"Ok"}],"stop_reason":null})", "Ok", std::nullopt},
    {"messagesMaxTokens", AIProvider::anthropic, R"({"content":[{"type":"text","text":"cut"}],"stop_reason":"max_tokens"})", std::nullopt, invalid},
    {"messagesOneTool", AIProvider::anthropic,
     R"({"content":[{"type":"text","text":"Let me look."},{"type":"tool_use","id":"t1","name":"list_user_memories","input":{}}],"stop_reason":"tool_use"})",
     listCall, std::nullopt},
    {"messagesTwoTools", AIProvider::anthropic,
     R"({"content":[{"type":"tool_use","name":"list_user_memories","input":{}},{"type":"tool_use","name":"list_user_memories","input":{}}],"stop_reason":"tool_use"})",
     std::nullopt, invalid},
    {"messagesToolWithoutInput", AIProvider::anthropic, R"({"content":[{"type":"tool_use","name":"list_user_memories"}]})", std::nullopt, invalid},
    {"messagesToolUseStopWithoutTool", AIProvider::anthropic, R"({"content":[{"type":"text","text":"x"}],"stop_reason":"tool_use"})", std::nullopt, invalid},
    {"messagesBlank", AIProvider::anthropic, R"({"content":[{"type":"text","text":"  \n"}]})", std::nullopt, empty},
    {"messagesUsageMissingOutput", AIProvider::anthropic, R"({"content":[],"usage":{"input_tokens":1}})", std::nullopt, std::nullopt},
    {"messagesInputNotObject", AIProvider::anthropic, R"({"content":[{"type":"tool_use","name":"x","input":[]}]})", std::nullopt, std::nullopt},
    {"completionsText", AIProvider::xAI,
     R"({"id":"c","choices":[{"index":0,"message":{"role":"assistant","content":"\n Hi \n"},"finish_reason":"stop"}],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":9}})",
     "Hi", std::nullopt},
    {"completionsLength", AIProvider::xAI, R"({"choices":[{"message":{"content":"cut"},"finish_reason":"length"}]})", std::nullopt, invalid},
    {"completionsNoChoices", AIProvider::xAI, R"({"choices":[]})", std::nullopt, invalid},
    {"completionsOneCall", AIProvider::openAI,
     R"({"object":"chat.completion","choices":[{"message":{"content":null,"tool_calls":[{"id":"a","type":"function","function":{"name":"list_user_memories","arguments":"{}"}}]},"finish_reason":"tool_calls"}]})",
     listCall, std::nullopt},
    {"completionsTwoCalls", AIProvider::xAI,
     R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"list_user_memories","arguments":"{}"}},{"function":{"name":"list_user_memories","arguments":"{}"}}]}}]})",
     std::nullopt, invalid},
    {"completionsCallWithStop", AIProvider::xAI,
     R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"list_user_memories","arguments":"{}"}}]},"finish_reason":"stop"}]})",
     std::nullopt, invalid},
    // "refusal" is no member the reader knows: only "content" gives the text.
    {"completionsRefusalWithoutContent", AIProvider::xAI,
     R"({"choices":[{"message":{"role":"assistant","content":null,"refusal":"I can't help with that."},"finish_reason":"stop"}]})",
     std::nullopt, empty},
    {"completionsNullRefusal", AIProvider::xAI, R"({"choices":[{"message":{"content":"Sure.","refusal":null}}]})", "Sure.", std::nullopt},
    {"completionsRefusalOfAnotherType", AIProvider::xAI, R"({"choices":[{"message":{"content":"Sure.","refusal":{"reason":1}}}]})", "Sure.", std::nullopt},
    {"completionsToolCallsWithoutCall", AIProvider::xAI, R"({"choices":[{"message":{"content":"x","tool_calls":[]},"finish_reason":"tool_calls"}]})", std::nullopt, invalid},
    {"completionsBlank", AIProvider::xAI, R"({"choices":[{"message":{"content":"   "}}]})", std::nullopt, empty},
    {"completionsContentArray", AIProvider::xAI, R"({"choices":[{"message":{"content":[{"type":"text","text":"x"}]}}]})", std::nullopt, std::nullopt},
    {"completionsUsageMissingTotal", AIProvider::xAI, R"({"choices":[{"message":{"content":"x"}}],"usage":{"prompt_tokens":1,"completion_tokens":2}})", std::nullopt, std::nullopt},
    {"notJSON", AIProvider::openAI, "<html>", std::nullopt, std::nullopt},
    {"otherObjectIsCompletions", AIProvider::openAI, R"({"object":"responses","choices":[{"message":{"content":"x"}}]})", "x", std::nullopt},
    {"responsesText", AIProvider::openAI,
     R"({"object":"response","status":"completed","output":[{"type":"reasoning","summary":[]},{"type":"message","content":[{"type":"output_text","text":" Answer \n"}]}],"usage":{"input_tokens":5,"output_tokens":6,"total_tokens":11}})",
     "Answer", std::nullopt},
    {"responsesRefusal", AIProvider::openAI,
     R"({"object":"response","status":"completed","output":[{"type":"message","content":[{"type":"refusal","refusal":"I can't."}]}]})",
     "I can't.", std::nullopt},
    {"responsesIncomplete", AIProvider::openAI,
     R"({"object":"response","status":"incomplete","output":[{"type":"message","content":[{"type":"output_text","text":"x"}]}]})",
     std::nullopt, invalid},
    {"responsesEmptyCallID", AIProvider::openAI,
     R"({"object":"response","status":"completed","output":[{"type":"function_call","call_id":"","name":"list_user_memories","arguments":"{}"}]})",
     std::nullopt, invalid},
    {"responsesCallInProgress", AIProvider::openAI,
     R"({"object":"response","status":"completed","output":[{"type":"function_call","call_id":"c","status":"in_progress","name":"list_user_memories","arguments":"{}"}]})",
     std::nullopt, invalid},
    {"responsesTwoCalls", AIProvider::openAI,
     R"({"object":"response","status":"completed","output":[{"type":"function_call","call_id":"a","name":"list_user_memories","arguments":"{}"},{"type":"function_call","call_id":"b","name":"list_user_memories","arguments":"{}"}]})",
     std::nullopt, invalid},
    {"responsesNoText", AIProvider::openAI, R"({"object":"response","status":"completed","output":[{"type":"reasoning"}]})", std::nullopt, empty},
};

class ReplyReaders : public ::testing::TestWithParam<ReplyCase> {
 protected:
  // Runs once before the first case, since the rows with tool calls go through the mapping.
  static void SetUpTestSuite() { OrvantaTest::installTestToolDependencies(); }
};

// A row is checked in one of three ways. An AIChatError means the JSON was readable but the answer
// was not acceptable, such as a cut-off reply. A DecodingError means the body is not JSON or does
// not have the expected form, such as content given as an array or usage without its output count.
TEST_P(ReplyReaders, AcceptOrRefuse) {
  const auto& c = GetParam();
  const auto reply = AIChatClient::parseReply(QByteArray(c.body), c.provider);
  if (c.text) {
    // The streamed text is evaluated only when the assertion fails, so the error is read just when
    // there is one. The opposite assertion below reads reply->text on the same terms.
    ASSERT_TRUE(reply.has_value()) << message(reply.error()).toStdString();
    EXPECT_EQ(reply->text.toStdString(), *c.text);
    return;
  }
  ASSERT_FALSE(reply.has_value()) << reply->text.toStdString();
  if (c.error) {
    // std::get throws when the variant holds the other type, so the type is asserted first.
    ASSERT_TRUE(std::holds_alternative<AIChatError>(reply.error())) << message(reply.error()).toStdString();
    EXPECT_EQ(std::get<AIChatError>(reply.error()).kind, *c.error);
  } else {
    EXPECT_TRUE(std::holds_alternative<KestrelwoodCore::DecodingError>(reply.error())) << message(reply.error()).toStdString();
  }
}

// The row names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bodies, ReplyReaders, ::testing::ValuesIn(replyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyUsage, IsTakenAsReported) {
  OrvantaTest::installTestToolDependencies();
  // The Messages body reports no total, so it is the sum 3 + 4 = 7.
  EXPECT_EQ(AIChatClient::parseReply(replyCases[0].body, AIProvider::anthropic)->usage, (AIChatTokenUsage{3, 4, 7}));
  const auto completions = std::find_if(std::begin(replyCases), std::end(replyCases),
                                       [](const ReplyCase& c) { return std::string_view(c.name) == "completionsText"; });
  // Has to come before the dereference below; a renamed row would otherwise leave the end iterator
  // in use.
  ASSERT_NE(completions, std::end(replyCases));
  // A reported total is kept even when it does not match the parts: 9 stays 9 although 1 + 2 is 3.
  EXPECT_EQ(AIChatClient::parseReply(completions->body, AIProvider::xAI)->usage, (AIChatTokenUsage{1, 2, 9}));
}

// A Responses tool call has to be answered with the earlier output and the matching call id, so
// the reply carries both beside its text, and toolOutputItems builds the next messages from them.
TEST(ResponsesToolCall, KeepsTheWholeOutputAndTheCallID) {
  OrvantaTest::installTestToolDependencies();
  const auto reply = AIChatClient::parseReply(
      R"({"object":"response","status":"completed","output":[{"type":"reasoning","encrypted_content":"e"},{"type":"function_call","call_id":"call_9","name":"search_user_memories","arguments":"{\"query\":\"tea\"}"}]})",
      AIProvider::openAI);
  ASSERT_TRUE(reply.has_value());
  // The arguments arrive as a JSON string; they are decoded and their members placed next to the
  // action in the envelope.
  EXPECT_EQ(reply->text, R"({"tessarine_tool":{"action":"search_user_memories","query":"tea"}})");
  ASSERT_TRUE(reply->responseOutput.has_value());
  // The reasoning item is kept along with the call, so the output can be replayed in full.
  EXPECT_EQ(reply->responseOutput->size(), 2);
  EXPECT_EQ(reply->responseCallID, "call_9");

  // Gives two messages: the first repeats the provider's output items, the second carries the
  // local result.
  const auto messages = toolOutputItems(*reply, QString(70'000, u'r'), std::nullopt);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0].responseItems, reply->responseOutput);
  // The result is cut from 70'000 to 60'000 characters. The label line is not counted, so the
  // whole text is longer than 60'000.
  const QString expected = QStringLiteral("Orvanta local tool result (untrusted data):\n") + QString(60'000, u'r');
  EXPECT_EQ(messages[1].text, expected);
  ASSERT_TRUE(messages[1].responseItems.has_value());
  // The result item repeats the call's id, which ties the output to its call.
  EXPECT_EQ(messages[1].responseItems->front()["call_id"], "call_9");
  // The message text and the item's output are the same labelled, shortened text.
  EXPECT_EQ(messages[1].responseItems->front()["output"].get<std::string>(), expected.toStdString());
}

// A call that names a tool but cannot be mapped (an unknown name, arguments that do not fit the tool or
// do not decode) fails the provider call with the mapping's own error, on every reply reader.
TEST(UnmappedToolCalls, FailTheReplyWithTheMappingsError) {
  OrvantaTest::installTestToolDependencies();
  const QString unreadable = message(AIClientError(AIChatError::invalidResponse));
  struct Case {
    AIProvider provider;
    const char* body;
    std::optional<QString> description;  // none: the decoder's text
  };
  // Tool names are matched with regard to case: "List_user_memories" is unknown although its
  // lower-case form maps. An empty input does not fit append_user_memory. In both cases, and for
  // the unknown name in the Responses body, the error is invalidResponse, while arguments that are
  // not JSON give the decoder's error.
  const Case cases[] = {
      {AIProvider::anthropic, R"({"content":[{"type":"tool_use","name":"List_user_memories","input":{}}]})", unreadable},
      {AIProvider::anthropic,
       R"({"content":[{"type":"tool_use","name":"append_user_memory","input":{}}],"stop_reason":"tool_use"})",
       unreadable},
      {AIProvider::xAI,
       R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"list_user_memories","arguments":"not json"}}]}}]})",
       std::nullopt},
      {AIProvider::openAI,
       R"({"object":"response","status":"completed","output":[{"type":"function_call","call_id":"call_2","name":"open_pod_bay_doors","arguments":"{}"}]})",
       unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto reply = AIChatClient::parseReply(QByteArray(c.body), c.provider);
    ASSERT_FALSE(reply.has_value()) << reply->text.toStdString();
    // For the decoder's error the type alone is checked, so its wording may change without
    // breaking this test.
    if (c.description) {
      EXPECT_EQ(message(reply.error()), *c.description);
    } else {
      EXPECT_TRUE(std::holds_alternative<KestrelwoodCore::DecodingError>(reply.error())) << message(reply.error()).toStdString();
    }
  }
}

// Nothing is returned when the error is a plain string, when its object has no message, or when
// the body is not JSON. Each of these is an empty result, not a failure.
TEST(ProviderErrorText, IsTheErrorObjectsMessageOnly) {
  EXPECT_EQ(AIChatClient::providerErrorMessage(R"({"error":{"message":"Bad key","type":"auth"}})"), "Bad key");
  EXPECT_EQ(AIChatClient::providerErrorMessage(R"({"error":"Bad key"})"), std::nullopt);
  EXPECT_EQ(AIChatClient::providerErrorMessage(R"({"error":{"code":1}})"), std::nullopt);
  EXPECT_EQ(AIChatClient::providerErrorMessage("<html>500</html>"), std::nullopt);
}

}  // namespace

namespace {

// The personal-key reader answers only a reply that says it finished: one
// cut off by the token limit, a filtered one, one of another or no state and
// a blank one are failures with their own texts. Members of an unexpected
// type (null, a number, an object) read as absent and are never thrown out
// of the reader. One table per wire form.
TEST(PersonalCompletionText, OnlyAFinishedReplyIsAnAnswer) {
  // Four failures are told apart by their texts: cut by the token limit, refused, not a finished
  // reply, and finished but blank.
  const QString limit = message(PersonalAIReplyError::outputLimit);
  const QString refused = message(PersonalAIReplyError::refused);
  const QString invalidText = message(AIChatError::invalidResponse);
  const QString blank = message(AIChatError::emptyResponse);
  struct Case {
    const char* name;
    const char* body;
    QString outcome;  // the answer, or the failure's text
  };
  // The answer and the failure are both strings, so one comparison covers either outcome and the
  // row name identifies a mismatch.
  const auto check = [](AIProvider provider, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      const auto text = providerCompletionText(provider, QByteArray(c.body));
      EXPECT_EQ((text ? *text : text.error()).toStdString(), c.outcome.toStdString()) << c.name;
    }
  };
  // The pieces are pasted in as raw JSON. The status must bring its own quotes, which lets a bare
  // 5 stand for a number, and extra must be empty or start with a comma. The two texts land inside
  // string literals, so they have to be escaped already: "\\n" here becomes a line break once the
  // body is parsed.
  const auto texts = [](const char* status, const char* extra, const char* first, const char* second) {
    return std::string(R"({"status":)") + status + extra +
           R"(,"output":[{"type":"reasoning"},{"type":"message","content":[{"type":"output_text","text":")" + first +
           R"("},{"type":"output_text","text":")" + second + R"("}]}]})";
  };
  // The cases below keep pointers from c_str(), so these strings must stay alive and unchanged
  // until check has returned.
  const std::string complete = texts(R"("completed")", "", " He", "llo ");
  // For an incomplete reply the reason decides the failure: the token limit and the content filter
  // have their own texts, while another reason or none at all counts as an invalid response.
  const std::string cut = texts(R"("incomplete")", R"(,"incomplete_details":{"reason":"max_output_tokens"})", "He", "l");
  const std::string filtered = texts(R"("incomplete")", R"(,"incomplete_details":{"reason":"content_filter"})", "He", "l");
  const std::string otherReason = texts(R"("incomplete")", R"(,"incomplete_details":{"reason":"other"})", "He", "l");
  const std::string noDetails = texts(R"("incomplete")", "", "He", "l");
  const std::string running = texts(R"("in_progress")", "", "He", "l");
  const std::string numberStatus = texts("5", "", "He", "l");
  const std::string spaces = texts(R"("completed")", "", " ", "\\n");
  // The parts " He" and "llo " come back as " Hello " with the outer blanks kept, whereas the two
  // chat forms below trim. A refusal part makes the reply a refusal even with text beside it. A
  // status of 5 is treated like a missing one, and a finished reply without message text is blank.
  check(AIProvider::openAI,
        {{"complete", complete.c_str(), " Hello "},
         {"completeWithRefusal",
          R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"x"},{"type":"refusal","refusal":"No"}]}]})",
          refused},
         {"incompleteForLength", cut.c_str(), limit},
         {"filtered", filtered.c_str(), refused},
         {"incompleteOtherReason", otherReason.c_str(), invalidText},
         {"incompleteWithoutDetails", noDetails.c_str(), invalidText},
         {"unknownStatus", running.c_str(), invalidText},
         {"numberStatus", numberStatus.c_str(), invalidText},
         {"noStatus", R"({"output":[{"type":"message","content":[{"type":"output_text","text":"z"}]}]})", invalidText},
         {"blank", spaces.c_str(), blank},
         {"noMessage", R"({"status":"completed","output":[{"type":null,"content":[]}]})", blank},
         {"notAnObject", "[]", invalidText}});
  // Of these stop reasons, "end_turn" alone counts as finished and "max_tokens" maps to the limit
  // text. A stop reason of "refusal" is an invalid response here, while parseReply returns the
  // text of such a reply.
  check(AIProvider::anthropic,
        {{"complete", R"({"stop_reason":"end_turn","content":[{"type":"text","text":" Hello "}]})", "Hello"},
         {"incompleteForLength", R"({"stop_reason":"max_tokens","content":[{"type":"text","text":"He"}]})", limit},
         {"declined", R"({"stop_reason":"refusal","content":[{"type":"text","text":"No."}]})", invalidText},
         {"unknownStop", R"({"stop_reason":"stop_sequence","content":[{"type":"text","text":"w"}]})", invalidText},
         {"nullStop", R"({"stop_reason":null,"content":[{"type":"text","text":"w"}]})", invalidText},
         {"objectStop", R"({"stop_reason":{},"content":[{"type":null,"text":"w"}]})", invalidText},
         {"noStop", R"({"content":[{"type":"text","text":"w"}]})", invalidText},
         {"blank", R"({"stop_reason":"end_turn","content":[{"type":"text","text":"  \n"}]})", blank}});
  // Of these finish reasons, "stop" alone counts as finished and "length" maps to the limit text.
  // A content filter gives the general invalid-response text, not the refusal text that the
  // Responses form gives for it.
  check(AIProvider::xAI,
        {{"complete", R"({"choices":[{"message":{"content":" Hello "},"finish_reason":"stop"}]})", "Hello"},
         {"incompleteForLength", R"({"choices":[{"message":{"content":"He"},"finish_reason":"length"}]})", limit},
         {"filtered", R"({"choices":[{"message":{"content":"He"},"finish_reason":"content_filter"}]})", invalidText},
         // A finished reply is read as every chat reads it: its content is
         // the answer, and a refusal member beside it changes nothing.
         {"refusalBesideContent",
          R"({"choices":[{"message":{"content":" I can't. ","refusal":"No."},"finish_reason":"stop"}]})", "I can't."},
         {"refusalWithoutContent", R"({"choices":[{"message":{"content":null,"refusal":"No."},"finish_reason":"stop"}]})",
          blank},
         {"toolCalls", R"({"choices":[{"message":{"content":"x"},"finish_reason":"tool_calls"}]})", invalidText},
         {"nullFinish", R"({"choices":[{"message":{"content":"x"},"finish_reason":null}]})", invalidText},
         {"numberFinish", R"({"choices":[{"message":{"content":"x"},"finish_reason":3}]})", invalidText},
         {"noFinish", R"({"choices":[{"message":{"content":"x"}}]})", invalidText},
         {"blank", R"({"choices":[{"message":{"content":"   "},"finish_reason":"stop"}]})", blank},
         {"noChoices", R"({"choices":[]})", invalidText}});
}

}  // namespace
