// The creator request with the user's own key against a loopback provider:
// the prompt and schema, each provider's request, and the completion rules.
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIChatContext.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/created-modules/creator/ModuleCreatorPersonalKey.h"
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/support/TestProcesses.h"
#include "app/support/RecordedReplyServer.h"

namespace {

using namespace Orvanta;
namespace Key = Orvanta::ModuleCreatorPersonalKey;
using Json = nlohmann::json;
using OrvantaTest::CannedResponse;

// Dereferences the writer's result unchecked, so the sample has to be one that can be written.
std::string recipeJSON(int sample) { return *writeModuleRecipe(sampleRecipe(sample)); }

// The recipe goes in as raw text, so a case can pass JSON that is no valid recipe. The message is
// encoded by the JSON library, which escapes quotes and line breaks.
QString completion(const std::string& recipe, const std::string& message) {
  return QString::fromStdString("{\"recipe\":" + recipe + ",\"message\":" + Json(message).dump() + "}");
}

TEST(CreatorPrompt, TheSchemaFollowsItsMarkerOnce) {
  const QString& prompt = Key::basePrompt();
  const QString marker = QString::fromLatin1(Key::schemaMarker);
  // One marker, at the start of a line, gives a single place at which the prompt can be told apart
  // from the schema.
  EXPECT_EQ(prompt.count(marker), 1);
  EXPECT_TRUE(prompt.startsWith(QStringLiteral("Create a Orvanta native module recipe with schemaVersion 9.")));
  EXPECT_TRUE(prompt.left(prompt.indexOf(marker)).endsWith(QLatin1Char('\n')));
  const auto schema = Key::requiredSchema();
  ASSERT_TRUE(schema);
  EXPECT_EQ((*schema)["properties"]["recipe"]["anyOf"][1]["properties"]["schemaVersion"]["enum"], Json::array({9}));
  EXPECT_EQ((*schema)["additionalProperties"], false);
  const auto& component = (*schema)["properties"]["recipe"]["anyOf"][1]["properties"]["components"]["items"];
  // Fifteen required names, so index 14 is the last of them; a property added to the schema has to
  // be counted here too.
  EXPECT_EQ(component["required"].size(), 15u);
  EXPECT_EQ(component["required"][14], "points");
  // The guide: a leading line break, eight one-line paragraphs, the catalogue last.
  const QString& guide = Key::versionGuide();
  EXPECT_TRUE(guide.startsWith(QLatin1Char('\n')));
  EXPECT_EQ(guide.count(QLatin1Char('\n')), 8);
  // The parse takes everything from the opening brace to the end of the guide and throws on
  // trailing text, which proves that the catalogue comes last.
  const auto catalogue = Json::parse(guide.mid(guide.indexOf(QStringLiteral("{\"racing\""))).toStdString());
  // Compared exactly, so a catalogue written with fewer digits fails.
  EXPECT_EQ(catalogue["racing"]["maximumSteeringAngle"][2].get<double>(), 24.637185190625402);
  EXPECT_EQ(catalogue["instrument"].size(), 20u);
  // OpenAI receives the schema as structured output in the request body, so its system text leaves
  // the marker out; xAI's has to carry it.
  EXPECT_FALSE(Key::systemText(AIProvider::openAI).contains(marker));
  EXPECT_TRUE(Key::systemText(AIProvider::xAI).contains(marker));
}

TEST(CreatorCompletion, OnlyAnUnambiguousRecipeIsTaken) {
  // The session is null because reply() is handed the finished text and has nothing to send.
  const PersonalAIConnection connection{AIProvider::anthropic, QStringLiteral("claude-x"), AIReasoningLevel::low,
                                        QStringLiteral("key"), nullptr};
  const ModuleRecipeSectionChecks checks;
  struct Case {
    QString text;
    QString error;
  };
  const QString invalid = QStringLiteral("Invalid creator completion.");
  const QString ambiguous = QStringLiteral("Creator returned an ambiguous completion.");
  // A null recipe with a message passes that message on as the error. A recipe with a message, or
  // neither of them, is ambiguous. A missing or extra key, a message of 1001 characters or a
  // recipe given as text is invalid, and a code fence is not JSON.
  const std::vector<Case> cases = {
      {QStringLiteral("{\"recipe\":null,\"message\":\"Needs a real API endpoint.\"}"), QStringLiteral("Needs a real API endpoint.")},
      {completion(recipeJSON(0), "Here it is."), ambiguous},
      {QStringLiteral("{\"recipe\":null,\"message\":\"  \"}"), ambiguous},
      {QStringLiteral("{\"recipe\":null}"), invalid},
      {QStringLiteral("{\"recipe\":null,\"message\":\"\",\"extra\":1}"), invalid},
      {QStringLiteral("{\"recipe\":null,\"message\":") + QString::fromStdString(Json(std::string(1001, 'm')).dump()) + "}", invalid},
      {QStringLiteral("{\"recipe\":\"text\",\"message\":\"\"}"), invalid},
      {QStringLiteral("```json\n") + completion(recipeJSON(0), "") + QStringLiteral("\n```"),
       QStringLiteral("The creator completion is not valid JSON.")},
      {completion("{\"schemaVersion\":1}", ""), QString()},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text.left(60).toStdString());
    const auto reply = Key::reply(test.text, connection, checks);
    ASSERT_FALSE(reply);
    // An empty expected text asks for a refusal alone, whatever its wording; the recipe that holds
    // nothing but a schemaVersion uses this.
    if (!test.error.isEmpty()) {
      EXPECT_EQ(reply.error().message, test.error);
    }
  }
  // A recipe with an empty message is the combination that is taken. The model and provider in the
  // reply come from the connection, since the completion names neither.
  const auto reply = Key::reply(completion(recipeJSON(1), ""), connection, checks);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->model, QStringLiteral("claude-x"));
  EXPECT_EQ(reply->personalProvider, AIProvider::anthropic);
  EXPECT_TRUE(parseModuleRecipe(reply->recipe.toUtf8()));
}

class PersonalKeyRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a test certificate the server cannot start. That skips the tests on a developer's
    // machine but fails them under CI, where a silent skip would hide that nothing ran.
    if (!server.start()) {
      if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
    // The override is global to the process, so TearDown has to clear it or later tests would
    // still address this server.
    overrideProviderBaseURLForTesting(server.baseURL());
  }
  void TearDown() override { overrideProviderBaseURLForTesting({}); }

  PersonalAIConnection connection(AIProvider provider, const char* model) {
    return {provider, QString::fromLatin1(model), AIReasoningLevel::high, QStringLiteral("sk-own"), &session};
  }
  std::expected<ModuleCreatorReply, ModuleCreatorError> generate(const PersonalAIConnection& with, QString description,
                                                                 std::optional<ModuleRecipe> draft = std::nullopt) {
    // Waits for the coroutine while Qt's events go on, so the fixture's session outlives the
    // request that points to it.
    return QCoro::waitFor(Key::generate(with, std::move(description), std::move(draft), {}));
  }
  Json sent(int index = 0) { return Json::parse(server.requests[index].body.toStdString()); }

  OrvantaTest::RecordedReplyServer server;
  QNetworkAccessManager session;
};

TEST_F(PersonalKeyRequest, OpenAIGetsTheSchemaAsStructuredOutput) {
  const std::string text = completion(recipeJSON(0), "").toStdString();
  // The completion text sits at output[0].content[0].text, as a JSON text inside the JSON answer.
  const Json answer{{"object", "response"},
                    {"status", "completed"},
                    {"output", Json::array({{{"type", "message"},
                                             {"content", Json::array({{{"type", "output_text"}, {"text", text}}})}}})}};
  server.responses = {CannedResponse{200, "application/json", QByteArray::fromStdString(answer.dump())}};
  const auto reply = generate(connection(AIProvider::openAI, "gpt-6-astra"), QStringLiteral("habits"), sampleRecipe(1));
  ASSERT_TRUE(reply) << reply.error().message.toStdString();
  EXPECT_EQ(reply->model, QStringLiteral("gpt-6-astra"));
  EXPECT_EQ(reply->personalProvider, AIProvider::openAI);
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].path, "/v1/responses");
  EXPECT_EQ(server.requests[0].headers.value("authorization"), "Bearer sk-own");
  const Json body = sent();
  // The OpenAI request asks for 32768 output tokens; the Anthropic and xAI requests below ask for
  // 8192.
  EXPECT_EQ(body["max_output_tokens"], 32768);
  EXPECT_EQ(body["reasoning"]["effort"], "high");
  EXPECT_EQ(body["text"]["format"]["type"], "json_schema");
  EXPECT_EQ(body["text"]["format"]["name"], "module_completion");
  EXPECT_EQ(body["text"]["format"]["strict"], true);
  EXPECT_EQ(body["instructions"].get<std::string>(), Key::systemText(AIProvider::openAI).toStdString());
  // The message content is a JSON text of its own, so it is parsed a second time. The draft passed
  // to generate() appears in it as currentDraft.
  const Json input = Json::parse(body["input"][0]["content"].get<std::string>());
  EXPECT_EQ(input["description"], "habits");
  EXPECT_EQ(input["currentDraft"]["name"], sampleRecipe(1).name.toStdString());
}

TEST_F(PersonalKeyRequest, AnthropicCarriesTheWholePromptAndRefusalsReachTheUser) {
  const Json answer{{"content", Json::array({{{"type", "text"},
                                               {"text", "{\"recipe\":null,\"message\":\"Which calendar should it read?\"}"}}})},
                    {"stop_reason", "end_turn"}};
  server.responses = {CannedResponse{200, "application/json", QByteArray::fromStdString(answer.dump())}};
  const auto reply = generate(connection(AIProvider::anthropic, "claude-x"), QStringLiteral("my events"));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, QStringLiteral("Which calendar should it read?"));
  EXPECT_EQ(server.requests[0].headers.value("x-api-key"), "sk-own");
  const Json body = sent();
  EXPECT_EQ(body["max_tokens"], 8192);
  // The chat endpoints frame the creator's prompt with the empty todo-list block.
  EXPECT_EQ(body["system"].get<std::string>(),
            todoListContext({}, Key::basePrompt() + Key::versionGuide()).toStdString());
  // Comparing the whole object also shows that currentDraft is left out when there is no draft.
  EXPECT_EQ(Json::parse(body["messages"][0]["content"].get<std::string>()), (Json{{"description", "my events"}}));

  // The output limit has its own text.
  server.responses = {CannedResponse{200, "application/json", R"({"content":[],"stop_reason":"max_tokens"})"}};
  // The request is the same as before; the stop reason of the answer is what selects this text.
  const auto limited = generate(connection(AIProvider::anthropic, "claude-x"), QStringLiteral("my events"));
  ASSERT_FALSE(limited);
  EXPECT_TRUE(limited.error().message.startsWith(QStringLiteral("Generation reached its output limit")));
}

TEST_F(PersonalKeyRequest, BadInputIsRefusedBeforeAnythingIsSent) {
  const auto xai = connection(AIProvider::xAI, "grok-x");
  const QString describe = QStringLiteral("Describe the module in at most 4,000 UTF-8 bytes.");
  // White space alone counts as no description.
  EXPECT_EQ(generate(xai, QStringLiteral(" \n ")).error().message, describe);
  EXPECT_EQ(generate(xai, QString(4001, QLatin1Char('a'))).error().message, describe);
  // The euro sign takes three bytes in UTF-8, so 1334 of them make 4002 bytes. The limit counts
  // bytes, not characters.
  EXPECT_EQ(generate(xai, QString(1334, QChar(0x20AC))).error().message, describe);
  auto broken = sampleRecipe(0);
  // A draft without components is no valid recipe, so the draft is checked before sending as well
  // as the description.
  broken.components.clear();
  EXPECT_FALSE(generate(xai, QStringLiteral("habits"), broken));
  EXPECT_TRUE(server.requests.isEmpty());

  // Exactly 4,000 bytes is sent.
  const Json answer{{"choices", Json::array({{{"finish_reason", "stop"},
                                              {"message", {{"content", completion(recipeJSON(2), "").toStdString()}}}}})}};
  server.responses = {CannedResponse{200, "application/json", QByteArray::fromStdString(answer.dump())}};
  const auto reply = generate(xai, QString(4000, QLatin1Char('a')));
  ASSERT_TRUE(reply) << reply.error().message.toStdString();
  EXPECT_EQ(reply->model, QStringLiteral("grok-x"));
  const Json body = sent();
  // This provider takes the prompt as the first message, not in a field of its own as the two
  // above do.
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["max_completion_tokens"], 8192);
}

}  // namespace
