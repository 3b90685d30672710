// The request bodies of every provider and shape, byte for byte against the
// files in fixtures/: text only, with images, and after a tool round. A
// mismatch writes NAME.actual into the build folder.
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/OpenAIResponsesFormat.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"

namespace {

using namespace Orvanta;

// The path is built from a source directory compiled into the test, so fixtures are found whatever
// folder the tests run from. The case name is the file's stem.
QString fixturePath(const std::string& name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/assistant/providers/aiformats/fixtures/") + QString::fromStdString(name) +
         QStringLiteral(".json");
}

// Each call makes a fresh random id, so a body that is to match its fixture byte for byte can't
// contain a message id. The last two members start out as nullopt.
AIChatMessage text(AIChatMessage::Role role, const char* body) {
  return {QUuid::createUuid(), role, QString::fromUtf8(body), std::nullopt, std::nullopt};
}

// Takes the message by value and returns the changed copy. The attachment's path is relative: it
// resolves only once the test has written Inspections/a.png and set the turn's workspaceRoot to
// the folder above it.
AIChatMessage withImage(AIChatMessage message) {
  message.attachments = QList<AIChatAttachment>{{QUuid::createUuid(), AIChatAttachment::Kind::image,
                                                 "Inspections/a.png", "a.png", "image/png", true}};
  return message;
}

// The name doubles as fixture stem, .actual stem and gtest suffix, so it must be unique and hold
// just letters, digits and underscores. The turn is a function, which delays building it until the
// test runs instead of during static initialisation.
struct GoldenCase {
  std::string name;
  std::function<AIChatTurn()> turn;
};

// The turn shared by the golden cases and RequestRouting, with workspaceRoot left for the caller
// to set. A limit of 24 is far above the few messages of a golden case, so none of them loses
// history to the window.
AIChatTurn baseTurn(AIProvider provider, const char* model) {
  AIChatTurn turn;
  turn.provider = provider;
  turn.model = QString::fromUtf8(model);
  turn.reasoning = AIReasoningLevel::high;
  // Needed even where just the body is compared, because prepare refuses a turn whose key is
  // blank.
  turn.apiKey = QStringLiteral("sk-test");
  turn.todoItems = {{QUuid::createUuid(), "Buy milk", false, std::nullopt}, {QUuid::createUuid(), "Call Ana", true, std::nullopt}};
  turn.instructions = QStringLiteral("  Be brief.\n");
  turn.historyLimit = 24;
  return turn;
}

// A Responses reply that called a tool, and the two messages the session
// appends after running it.
QList<AIChatMessage> afterToolRound() {
  AIChatReply reply;
  // The same envelope that toolCallEnvelope builds for a native list_user_memories call; see the
  // "list" case in ToolMappingTests.cpp.
  reply.text = QStringLiteral(R"({"tessarine_tool":{"action":"list_user_memories"}})");
  reply.responseOutput = QList<AIJSONValue>{
      {{"type", "reasoning"}, {"id", "rs_1"}, {"encrypted_content", "opaque"}},
      {{"type", "function_call"}, {"call_id", "call_1"}, {"name", "list_user_memories"}, {"arguments", "{}"}}};
  // Has to equal the call_id of the function_call item above, since that id is what ties a tool's
  // output to its call.
  reply.responseCallID = QStringLiteral("call_1");
  QList<AIChatMessage> messages{text(AIChatMessage::Role::user, "What do you remember?")};
  messages.append(toolOutputItems(reply, QStringLiteral("No memories yet."), std::nullopt));
  return messages;
}

const GoldenCase goldenCases[] = {
    {"completions_openai_text",
     [] {
       auto turn = baseTurn(AIProvider::openAI, "gpt-5.6-sol\n");
       // JSON may write a slash plain or escaped, and the first text pins which of the two the
       // writer uses. The empty last message pins what becomes of a message with neither text nor
       // image.
       turn.messages = {text(AIChatMessage::Role::user, "Hi / there"), text(AIChatMessage::Role::assistant, "Hello."),
                        text(AIChatMessage::Role::user, "")};
       return turn;
     }},
    {"completions_xai_images",
     [] {
       auto turn = baseTurn(AIProvider::xAI, "grok-4.5");
       // Covers an image with no text beside it, and an image on an assistant message as well as
       // on a user one.
       turn.messages = {withImage(text(AIChatMessage::Role::user, "")),
                        withImage(text(AIChatMessage::Role::assistant, "Done."))};
       return turn;
     }},
    {"messages_anthropic_images",
     [] {
       auto turn = baseTurn(AIProvider::anthropic, "claude-opus-5");
       turn.reasoning = AIReasoningLevel::max;
       turn.instructions.clear();
       turn.messages = {withImage(text(AIChatMessage::Role::user, "Look")), text(AIChatMessage::Role::assistant, "Ok")};
       return turn;
     }},
    {"messages_anthropic_image_without_text",
     [] {
       auto turn = baseTurn(AIProvider::anthropic, "claude-sonnet-5");
       // Blank text beside an image, then an empty reply between two user messages. If that reply
       // were left out, the user messages would become neighbours, so the fixture also fixes how
       // that is handled.
       turn.messages = {withImage(text(AIChatMessage::Role::user, " \n")), text(AIChatMessage::Role::assistant, ""),
                        text(AIChatMessage::Role::user, "What is this?")};
       return turn;
     }},
    {"responses_images",
     [] {
       auto turn = baseTurn(AIProvider::openAI, "GPT-6-ASTRA");
       // The one golden case that sets an output limit; the others show the body without it.
       turn.maxOutputTokens = 100;
       turn.messages = {withImage(text(AIChatMessage::Role::user, "Hi")),
                        withImage(text(AIChatMessage::Role::assistant, "Done."))};
       return turn;
     }},
    {"responses_after_tool_round",
     [] {
       auto turn = baseTurn(AIProvider::openAI, "gpt-6.1-sol");
       turn.messages = afterToolRound();
       return turn;
     }},
    {"completions_xai_after_tool_round",
     [] {
       auto turn = baseTurn(AIProvider::xAI, "grok-4.3");
       turn.reasoning = AIReasoningLevel::xhigh;  // xAI takes at most "high"
       QList<AIChatMessage> messages{text(AIChatMessage::Role::user, "What do you remember?")};
       // Unlike afterToolRound, this reply has no responseOutput and no call id, so
       // toolOutputItems has just the text envelope to work from.
       AIChatReply reply;
       reply.text = QStringLiteral(R"({"tessarine_tool":{"action":"list_user_memories"}})");
       messages.append(toolOutputItems(reply, QStringLiteral("No memories yet."), std::nullopt));
       turn.messages = messages;
       return turn;
     }},
};

class RequestBodies : public ::testing::TestWithParam<GoldenCase> {
 protected:
  // Runs once before the suite's first case, because preparing a body needs the tool schemas these
  // services supply.
  static void SetUpTestSuite() { OrvantaTest::installTestToolDependencies(); }
};

TEST_P(RequestBodies, MatchTheGoldenFile) {
  // The folder is deleted when the test returns, and its path differs on each run, so the path
  // must not show up in the body either.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ASSERT_TRUE(QDir(root.path()).mkpath("Inspections"));
  QFile image(root.filePath("Inspections/a.png"));
  ASSERT_TRUE(image.open(QIODevice::WriteOnly));
  // Writes four bytes, 0x89 and "PNG": the P is no hex digit and so ends the escape. Their base64
  // form is iVBORw==.
  image.write("\x89PNG");
  // Closing flushes QFile's buffer; without it prepare could read an empty image.
  image.close();

  AIChatTurn turn = GetParam().turn();
  turn.workspaceRoot = root.path();
  const auto prepared = AIChatClient::prepare(turn);
  ASSERT_TRUE(prepared.has_value()) << message(prepared.error()).toStdString();

  QFile golden(fixturePath(GetParam().name));
  // Trimming forgives a final newline in the fixture, while the body itself is compared untrimmed.
  // A fixture that can't be opened counts as empty, so a new case fails and leaves its body in the
  // .actual file, ready to be checked and copied.
  const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll().trimmed() : QByteArray();
  if (prepared->body != expected) {
    QFile actual(QStringLiteral(ORVANTA_BINARY_DIR "/") + QString::fromStdString(GetParam().name) + ".actual");
    if (actual.open(QIODevice::WriteOnly)) actual.write(prepared->body);
  }
  // Comparing inside EXPECT_TRUE keeps two whole bodies out of the failure output, which names the
  // files instead.
  EXPECT_TRUE(prepared->body == expected) << "differs from " << fixturePath(GetParam().name).toStdString()
                                          << "; the body is in " << GetParam().name << ".actual";
}

INSTANTIATE_TEST_SUITE_P(Providers, RequestBodies, ::testing::ValuesIn(goldenCases),
                         [](const auto& info) { return info.param.name; });

// One turn is changed step by step, so the order of the blocks matters: the padded key and the
// single message carry through, and from the xAI step on, later copies of the turn start out as
// xAI.
TEST(RequestRouting, EndpointsHeadersAndChecks) {
  OrvantaTest::installTestToolDependencies();
  AIChatTurn turn = baseTurn(AIProvider::openAI, "GPT-6-ASTRA");
  turn.apiKey = QStringLiteral("  sk-padded \n");
  turn.messages = {text(AIChatMessage::Role::user, "Hi")};
  auto prepared = AIChatClient::prepare(turn);
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->request.url().toString(), "https://api.openai.com/v1/responses");
  EXPECT_EQ(prepared->request.rawHeader("Authorization"), "Bearer sk-padded");
  EXPECT_EQ(prepared->request.transferTimeout(), 120'000);

  // The model is still "GPT-6-ASTRA" here, which shows that the provider is decided first and the
  // id matters for the endpoint just within OpenAI.
  turn.provider = AIProvider::anthropic;
  prepared = AIChatClient::prepare(turn);
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->request.url().toString(), "https://api.anthropic.com/v1/messages");
  EXPECT_EQ(prepared->request.rawHeader("x-api-key"), "sk-padded");
  EXPECT_EQ(prepared->request.rawHeader("anthropic-version"), "2023-06-01");
  EXPECT_FALSE(prepared->request.hasRawHeader("Authorization"));

  turn.provider = AIProvider::xAI;
  prepared = AIChatClient::prepare(turn);
  EXPECT_EQ(prepared->request.url().toString(), "https://api.x.ai/v1/chat/completions");
  EXPECT_EQ(prepared->body.indexOf("\"store\""), -1);

  // A turn about no todo list sends its instructions alone.
  auto unseen = turn;
  unseen.carriesTodoList = false;
  unseen.instructions = QStringLiteral("Return only JSON.");
  const auto bare = AIChatClient::prepare(unseen);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->body.indexOf("todo-list context"), -1);
  EXPECT_NE(bare->body.indexOf("Return only JSON."), -1);
  // The counterpart of the check on bare: the same phrase does occur when the list is carried, so
  // its absence there means something.
  EXPECT_NE(prepared->body.indexOf("todo-list context"), -1);

  // OpenAI: the "gpt-6" models through Responses, the others through Chat
  // Completions, unstored and with the level as it stands.
  const std::pair<const char*, const char*> routes[] = {
      {"gpt-5.6", "https://api.openai.com/v1/chat/completions"},
      {"gpt-5.6-mini", "https://api.openai.com/v1/chat/completions"},
      {"o-anything", "https://api.openai.com/v1/chat/completions"},
      {" gpt-6.1-sol\n", "https://api.openai.com/v1/responses"},
      {"Gpt-6-Ivra", "https://api.openai.com/v1/responses"},
  };
  for (const auto& [model, endpoint] : routes) {
    auto openAI = turn;
    openAI.provider = AIProvider::openAI;
    openAI.model = QString::fromUtf8(model);
    openAI.reasoning = AIReasoningLevel::xhigh;
    const auto routed = AIChatClient::prepare(openAI);
    ASSERT_TRUE(routed.has_value());
    EXPECT_EQ(routed->request.url().toString(), endpoint) << model;
    const bool completions = QByteArray(endpoint).endsWith("/chat/completions");
    if (completions) EXPECT_TRUE(routed->body.contains(R"("store":false)")) << model;
    // The expected endpoint also decides this check: "gpt-5.6" must have the flat reasoning_effort
    // key, "Gpt-6-Ivra" must not.
    EXPECT_EQ(routed->body.contains(R"("reasoning_effort":"xhigh")"), completions) << model;
  }

  // xAI: every level goes as its raw value, whatever the model's id says.
  const std::tuple<const char*, AIReasoningLevel, const char*> efforts[] = {
      {"grok-4.5", AIReasoningLevel::low, R"("reasoning_effort":"low")"},
      {"grok-4.5", AIReasoningLevel::max, R"("reasoning_effort":"max")"},
      {"grok-4.3", AIReasoningLevel::xhigh, R"("reasoning_effort":"xhigh")"},
      {"grok-4-fast-non-reasoning", AIReasoningLevel::high, R"("reasoning_effort":"high")"},
  };
  for (const auto& [model, level, expected] : efforts) {
    auto xAI = turn;
    xAI.model = QString::fromUtf8(model);
    xAI.reasoning = level;
    const auto body = AIChatClient::prepare(xAI)->body;
    EXPECT_NE(body.indexOf(expected), -1) << model << " " << rawValue(level);
  }

  // Each lambda runs at once and returns a changed copy. The first leaves model and key both blank
  // and expects missingModel, so the model has to be checked before the key.
  const std::pair<AIChatTurn, AIChatError> refusals[] = {
      {[&] { auto t = turn; t.model = " \n"; t.apiKey = ""; return t; }(), AIChatError::missingModel},
      {[&] { auto t = turn; t.apiKey = " "; return t; }(), AIChatError::missingAPIKey},
      {[&] { auto t = turn; t.messages.clear(); return t; }(), AIChatError::emptyConversation},
  };
  for (const auto& [refused, error] : refusals) {
    const auto result = AIChatClient::prepare(refused);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), AIClientError(error));
  }
}

TEST(HistoryWindow, KeepsTheLimitAndTheMessagesBeforeReplayedItems) {
  auto conversation = [](int count) {
    QList<AIChatMessage> messages;
    for (int i = 0; i < count; ++i) messages.append(text(AIChatMessage::Role::user, "m"));
    return messages;
  };
  // The result is the index of the first message kept: 30 - 24 = 6. A limit of 0 still keeps the
  // last message, index 29, and no limit keeps everything.
  EXPECT_EQ(AIChatClient::historyWindowStart(conversation(30), 24), 6);
  EXPECT_EQ(AIChatClient::historyWindowStart(conversation(30), 0), 29);
  EXPECT_EQ(AIChatClient::historyWindowStart(conversation(30), std::nullopt), 0);
  auto forty = conversation(40);
  // An empty list is enough: having responseItems at all marks the message, whatever they hold.
  forty[10].responseItems = QList<AIJSONValue>{};
  forty[11].responseItems = QList<AIJSONValue>{};
  // The limit alone would give 40 - 24 = 16. The first marked message is 10, and the window
  // reaches back to two before it, 8. In the next check 1 - 2 would be negative, so the start
  // stops at 0.
  EXPECT_EQ(AIChatClient::historyWindowStart(forty, 24), 8);
  auto early = conversation(40);
  early[1].responseItems = QList<AIJSONValue>{};
  EXPECT_EQ(AIChatClient::historyWindowStart(early, 24), 0);
}

}  // namespace
