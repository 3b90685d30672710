// The creator, tracker and vocabulary requests: their bodies, the byte
// budgets of the streamed replies (error replies included), their status
// errors, and the vocabulary replies' decoding.
#include "app/assistant/hosted/TessarineHostedRequests.h"
#include "app/assistant/hosted/TessarineVocabularyRequests.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::billingKind;
using OrvantaTest::HostedFixture;

// A creator reply of exactly `size` bytes.
QByteArray creatorReply(qsizetype size) {
  // The frame takes 27 bytes, 25 before the recipe text and 2 after it, so a size of 100 leaves 73
  // letters of filler. A size below 27 can't be met exactly.
  const QByteArray start = R"({"model":"gpt","recipe":")";
  const QByteArray end = R"("})";
  return start + QByteArray(size - start.size() - end.size(), 'r') + end;
}

// Success and any other kind of error both give nothing, so comparing the result with an expected
// text fails in either case.
std::optional<QString> creatorErrorText(const TessarineHostedResult<ModuleCreatorReply>& result) {
  if (result) return std::nullopt;
  if (const auto* e = std::get_if<ModuleCreatorError>(&result.error())) return e->message;
  return std::nullopt;
}

// Stores a ready credential under the sandbox account, the environment client() uses by default,
// so these tests start from a known installation and secret.
class HostedRequests : public HostedFixture {
 protected:
  void SetUp() override {
    // A skip or fatal failure in the base SetUp returns only from that function, so the store
    // below still runs. That does no harm, as it only fills the fake's map, and gtest then leaves
    // the test body out.
    HostedFixture::SetUp();
    keychain->store("sandbox-device-credential-v1", OrvantaTest::storedCredentialJSON);
  }
};

TEST_F(HostedRequests, CreatorBodyFollowsTheDraftAndReasoningLevel) {
  // An empty effort means the key must be missing from the body, not sent as null or "low".
  const struct {
    AIReasoningLevel level;
    std::optional<std::string> effort;
  } levels[] = {{AIReasoningLevel::low, std::nullopt},
                {AIReasoningLevel::medium, "medium"},
                {AIReasoningLevel::max, "max"}};
  for (const auto& level : levels) {
    // Queues one reply per call, as each round sends one request.
    server.responses.append({200, "application/json", creatorReply(100)});
    const auto reply = run(createModuleRecipe(client(), "a clock", std::nullopt, level.level));
    ASSERT_TRUE(reply) << OrvantaTest::failureText(reply);
    EXPECT_EQ(reply->model, "gpt");
    EXPECT_FALSE(reply->personalProvider);
    // Recorded requests pile up over the rounds, so the one just sent is the last.
    const auto sent = body(server.requests.size() - 1);
    EXPECT_EQ(sent.contains("reasoningEffort"), level.effort.has_value());
    // The body is const, and operator[] on a const JSON object has no defined result for a missing
    // key. It is read only where the key is expected.
    if (level.effort) {
      EXPECT_EQ(sent["reasoningEffort"], *level.effort);
    }
    EXPECT_FALSE(sent.contains("draft"));
    EXPECT_EQ(sent["recipeVersion"], 9);
  }
  server.responses.append({200, "application/json", creatorReply(100)});
  const AIJSONValue draft = {{"name", "Clock"}, {"components", AIJSONValue::array()}};
  ASSERT_TRUE(run(createModuleRecipe(client(), "revise", draft, AIReasoningLevel::high)));
  // The three rounds above took indexes 0 to 2, so the request with a draft is number 3.
  const auto sent = body(3);
  EXPECT_EQ(sent["draft"], draft);
  // The ordered JSON type keeps members in the order they were sent. Comparing the whole list
  // therefore checks the order and also that no other top-level key is present.
  std::vector<std::string> keys;
  for (const auto& item : sent.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"installationID", "deviceSecret", "requestID", "prompt", "draft",
                                            "recipeVersion", "reasoningEffort"}));
  EXPECT_EQ(server.requests[3].path, "/api/tessarine/ai/module-creator");
  EXPECT_EQ(server.requests[3].headers.value("accept"), "application/json");
  // The first two calls differ in reasoning level only, yet each needs a request ID of its own.
  EXPECT_NE(body(0)["requestID"], body(1)["requestID"]);
}

TEST_F(HostedRequests, CreatorReplyBudgetIsInclusiveAndComesBeforeTheStatus) {
  // The first reply fills the budget to the byte and is accepted, while one byte more is refused.
  // The third is just as long but has status 500, and must give the size error rather than the
  // status error.
  server.responses = {{200, "application/json", creatorReply(moduleCreatorReplyBudget)},
                      {200, "application/json", creatorReply(moduleCreatorReplyBudget + 1)},
                      {500, "application/json", creatorReply(moduleCreatorReplyBudget + 1)}};
  const auto exact = run(createModuleRecipe(client(), "p", std::nullopt, AIReasoningLevel::low));
  EXPECT_TRUE(exact) << OrvantaTest::failureText(exact);
  // Round 0 gets the oversized 200 reply and round 1 the oversized 500, and both must end with the
  // same text.
  for (int i = 0; i < 2; ++i) {
    const auto over = run(createModuleRecipe(client(), "p", std::nullopt, AIReasoningLevel::low));
    EXPECT_EQ(creatorErrorText(over), "Creator response exceeds its size budget.") << i;
  }
}

// The same kind of failing status comes back as different error types: the creator gives a billing
// client error of kind server, the tracker a ModuleCreatorError. Each has its own fallback text
// for a body that offers no message.
TEST_F(HostedRequests, CreatorAndTrackerStatusErrors) {
  server.responses = {{404, "application/json", R"({"error":"No such recipe"})"},
                      {502, "text/html", "<html></html>"},
                      {429, "application/json", R"({"error":"Slow down"})"},
                      {500, "", ""}};
  const auto server404 = run(createModuleRecipe(client(), "p", std::nullopt, AIReasoningLevel::low));
  EXPECT_EQ(billingKind(server404), TessarineBillingClientError::Kind::server);
  EXPECT_EQ(OrvantaTest::failureText(server404), "No such recipe");
  // An HTML page has no JSON error field to quote, so the creator's fallback text appears.
  const auto html = run(createModuleRecipe(client(), "p", std::nullopt, AIReasoningLevel::low));
  EXPECT_EQ(OrvantaTest::failureText(html), "Module Creator is temporarily unavailable.");

  const auto slow = run(searchTracker(client(), "btc price", "tracker-1"));
  // Stops the test before error() is called, since calling it on a result that holds a value is
  // undefined.
  ASSERT_FALSE(slow);
  ASSERT_TRUE(std::holds_alternative<ModuleCreatorError>(slow.error()));
  EXPECT_EQ(OrvantaTest::failureText(slow), "Slow down");
  const auto fallback = run(searchTracker(client(), "btc price", "tracker-1"));
  ASSERT_TRUE(!fallback && std::holds_alternative<ModuleCreatorError>(fallback.error()));
  EXPECT_EQ(OrvantaTest::failureText(fallback), "The search did not update. Try again later.");
}

TEST_F(HostedRequests, TrackerBodyHeadersAndBudget) {
  const QByteArray start = R"({"value":")";
  // The opening is 10 bytes and the closing quote and brace are 2, so a reply of a given size
  // holds 12 fewer letters than that.
  const auto reply = [&](qsizetype size) { return start + QByteArray(size - start.size() - 2, 'v') + "\"}"; };
  server.responses = {{200, "application/json", reply(moduleTrackerReplyBudget)},
                      {200, "application/json", reply(moduleTrackerReplyBudget + 1)}};
  const auto exact = run(searchTracker(client(), "btc price", "tracker-1"));
  ASSERT_TRUE(exact) << OrvantaTest::failureText(exact);
  // The value's length is the budget less the 12 bytes of frame, which shows that the last allowed
  // byte arrived and nothing was cut.
  EXPECT_EQ(exact->json["value"].get<std::string>().size(), static_cast<std::size_t>(moduleTrackerReplyBudget - 12));
  const auto over = run(searchTracker(client(), "btc price", "tracker-1"));
  ASSERT_TRUE(!over && std::holds_alternative<ModuleCreatorError>(over.error()));
  EXPECT_EQ(OrvantaTest::failureText(over), "Search response exceeds its budget.");

  EXPECT_EQ(server.requests[0].path, "/api/tessarine/ai/module-tracker");
  // Unlike the creator's request, the tracker's carries no accept header.
  EXPECT_FALSE(server.requests[0].headers.contains("accept"));
  const auto sent = body(0);
  // Collected in sent order, so a key that is added, lost or moved fails the comparison.
  std::vector<std::string> keys;
  for (const auto& item : sent.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"installationID", "deviceSecret", "requestID", "trackerID", "query"}));
  EXPECT_EQ(body(0)["trackerID"], "tracker-1");
  EXPECT_EQ(body(0)["query"], "btc price");
}

TEST_F(HostedRequests, VocabularyBodiesCarryOnlyTheirActionsFields) {
  server.responses = {{200, "application/json", R"({"revision":"r9","cards":[]})"},
                      {200, "application/json", R"({"availability":"missing"})"}};
  const auto page = run(vocabularyCatalog(client(), VocabularyDifficulty::expert, 0));
  ASSERT_TRUE(page) << OrvantaTest::failureText(page);
  // The reply names no next offset, which must read as no further page rather than as offset 0.
  EXPECT_FALSE(page->nextOffset);
  // Of the four source values only 42 and "rev-3" appear in the expected end of the body;
  // "wordnet" and 5 do not.
  const auto audio =
      run(vocabularyAudio(client(), {"wordnet", 42, "rev-3", 5}, VocabularySpeechTarget::japaneseSentence));
  ASSERT_TRUE(audio) << OrvantaTest::failureText(audio);
  EXPECT_EQ(audio->availability, VocabularyAudioAvailability::missing);
  // A missing recording needs nothing but its availability, so every other field has to stay empty
  // rather than get a default.
  EXPECT_FALSE(audio->url || audio->expiresAt || audio->objectIdentity || audio->etag || audio->byteCount ||
               audio->audioSourceText);

  EXPECT_EQ(server.requests[0].path, "/api/tessarine/vocabulary");
  // Compares raw bytes from the action key to the closing brace, which fixes the order of the
  // action's fields and leaves no room for one of another action. What comes before the key is not
  // compared.
  EXPECT_EQ(server.requests[0].body.mid(server.requests[0].body.indexOf("\"action\"")),
            R"("action":"catalog","difficulty":"expert","offset":0})");
  EXPECT_EQ(server.requests[1].body.mid(server.requests[1].body.indexOf("\"action\"")),
            R"("action":"audio","sourceRecordID":42,"revision":"rev-3","target":"japaneseSentence"})");
}

// The name becomes part of the test's name, so it must be unique in the list and hold only
// letters, digits or underscores.
struct VocabularyDecodeCase {
  const char* name;
  const char* json;
  bool decodes;
};

class VocabularyCatalogDecoding : public ::testing::TestWithParam<VocabularyDecodeCase> {};

TEST_P(VocabularyCatalogDecoding, RequiredFieldsAreRequired) {
  const auto json = AIJSONValue::parse(GetParam().json);
  // Checks only whether a page comes out. The text itself must be valid JSON, because parse throws
  // otherwise and the decoder is never reached.
  EXPECT_EQ(decodeVocabularyCatalogPage(json).has_value(), GetParam().decodes);
}

// Holds a card's members without the braces, so a test can add more members before closing the
// object.
const char* const card = R"("englishWord":"cat","japaneseTranslation":"猫","japaneseReading":"ねこ","englishSentence":"A cat.","japaneseSentence":"猫だ。")";

// A missing nextOffset is accepted, as in lastPage, but one given as the string "50" fails the
// page. Being optional does not excuse a wrong type.
INSTANTIATE_TEST_SUITE_P(
    Pages, VocabularyCatalogDecoding,
    ::testing::Values(
        VocabularyDecodeCase{"lastPage", R"({"revision":"r","cards":[]})", true},
        VocabularyDecodeCase{"noRevision", R"({"cards":[]})", false},
        VocabularyDecodeCase{"noCards", R"({"revision":"r","nextOffset":50})", false},
        VocabularyDecodeCase{"nextOffsetNotInteger", R"({"revision":"r","nextOffset":"50","cards":[]})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VocabularyCardDecoding, CatalogSourceIsOptionalButWholeWhenPresent) {
  // Puts the extra text between the card's last member and its closing brace, so a non-empty extra
  // has to begin with a comma.
  const auto page = [](const std::string& extra) {
    return decodeVocabularyCatalogPage(
        AIJSONValue::parse(R"({"revision":"r","nextOffset":50,"cards":[{)" + std::string(card) + extra + "}]}"));
  };
  const auto plain = page("");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->nextOffset, 50);
  EXPECT_EQ(plain->cards.front().japaneseTranslation, QStringLiteral("猫"));
  EXPECT_FALSE(plain->cards.front().catalogSource);
  const auto sourced = page(R"(,"catalogSource":{"source":"s","sourceRecordID":1,"revision":"v","frequencyBand":3})");
  ASSERT_TRUE(sourced);
  EXPECT_EQ(sourced->cards.front().catalogSource, (VocabularyCatalogSource{"s", 1, "v", 3}));
  // Without frequencyBand the source is incomplete, and the whole page is refused instead of the
  // card merely losing its source.
  EXPECT_FALSE(page(R"(,"catalogSource":{"source":"s","sourceRecordID":1,"revision":"v"})"));

  const auto audio = decodeVocabularyAudioResolution(AIJSONValue::parse(
      R"({"availability":"available","url":"https://cdn.example/a.mp3","expiresAt":"2026-12-21T10:00:00Z","etag":"e","byteCount":123,"audioSourceText":"猫だ。"})"));
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->url, QUrl("https://cdn.example/a.mp3"));
  // The trailing Z has to be read as UTC; taken as local time, the instant would shift with the
  // machine's time zone.
  EXPECT_EQ(audio->expiresAt, QDateTime(QDate(2026, 12, 21), QTime(10, 0), Qt::UTC));
  EXPECT_EQ(audio->byteCount, 123);
  // An address alone is not enough, because availability is required.
  EXPECT_FALSE(decodeVocabularyAudioResolution(AIJSONValue::parse(R"({"url":"https://cdn.example/a.mp3"})")));
  // The expiry may be absent, but one that can't be read as a date refuses the reply.
  EXPECT_FALSE(decodeVocabularyAudioResolution(AIJSONValue::parse(R"({"availability":"available","expiresAt":"soon"})")));
  // Availability is one of two raw values, exactly.
  EXPECT_EQ(decodeVocabularyAudioResolution(AIJSONValue::parse(R"({"availability":"missing"})"))->availability,
            VocabularyAudioAvailability::missing);
  // Covers an unknown word, a known word in the wrong case and an empty string. None of them may
  // fall back to a default value.
  for (const char* other : {R"({"availability":"pending"})", R"({"availability":"Missing"})", R"({"availability":""})"}) {
    const auto refused = decodeVocabularyAudioResolution(AIJSONValue::parse(other));
    ASSERT_FALSE(refused) << other;
    EXPECT_EQ(refused.error().kind, KestrelwoodCore::DecodingError::Kind::dataCorrupted) << other;
  }
}

}  // namespace
