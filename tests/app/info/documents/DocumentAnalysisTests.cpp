// The approved analysis and form suggestions against a loopback provider:
// what is sent, the reply limits, that only the analysis' own fields of the
// stored record are replaced, and that suggestions become proposals.
#include <gtest/gtest.h>

#include <cctype>

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/info/documents/DocumentsModel.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/RecordedReplyServer.h"
#include "app/assistant/providers/AIChatContext.h"
#include "app/support/TestProcesses.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Runs a filed bill through the two-step AI request and checks both the bytes sent and what the
// model keeps of the reply. A test queues a reply on the loopback server, has the model prepare a
// review, approves that review and waits until the model is idle; nothing is sent before the
// approval. Extraction and drawing are closures that stand in for the real ones, steered by the
// fixture's flag and hook. The answer then shows up as the model's error, the record's assessment
// or the fill proposals.
const QByteArray analysisJSON =
    R"({"actionRequired":"no","summary":"Water bill","nextAction":"None","steps":[],"deadlines":["June 1"],)"
    R"("missingInformation":[],"usefulInformation":[{"label":"Total","value":"40 EUR","evidence":"page 1"}]})";

// Wraps an answer in the chat completions shape as a JSON string. Only backslashes and quotes are
// escaped, so the content must hold no raw line breaks or other control characters.
QByteArray chatReplyBody(const QByteArray& content) {
  QByteArray escaped = content;
  // Backslashes go first; the other way round, the ones added before the quotes would be doubled
  // too. A lone quote becomes a backslash and a quote, and \" becomes three backslashes and a
  // quote.
  escaped.replace("\\", "\\\\").replace("\"", "\\\"");
  return R"({"choices":[{"message":{"content":")" + escaped + R"("},"finish_reason":"stop"}]})";
}

// Starts each test with one filed document, bill.txt, in a fresh folder and with the providers'
// address turned to the loopback server. Filing and requests run as tasks of the model, so a test
// has to settle before it looks at their outcome.
class DocumentAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.start()) {
      // Without a certificate the tests are skipped on a developer's machine, but under CI that
      // would hide them, so there it is a failure.
      if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
    overrideProviderBaseURLForTesting(server.baseURL());
    base = fs::path(folder.path().toStdString());
    defaults = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, base / "config"));
    auto archive = std::make_shared<DocumentArchive>(
        base / "Documents", [this](const fs::path&, const QString&, std::stop_token) {
          DocumentExtraction extraction;
          extraction.text = QStringLiteral("Water bill, total 40 EUR");
          extraction.notice = QStringLiteral("Partly read.");
          extraction.pageCount = 1;
          // Read through the fixture when the closure runs, so a test can change the flag after
          // the bill was filed.
          extraction.isPartial = partial;
          extraction.canFill = true;
          return DocumentResult<DocumentExtraction>(extraction);
        },
        [this](const fs::path& draft, const fs::path&, const std::vector<DocumentFill>&,
               const std::vector<DocumentFact>&, const DocumentExtraction&, std::stop_token) {
          // The temporary stream closes at the end of this statement, so the draft is complete on
          // disk before the hook runs.
          std::ofstream(draft) << "%PDF-1.7";
          if (afterDrawing) afterDrawing();
          return DocumentResult<void>{};
        });
    model = std::make_unique<DocumentsModel>(*defaults, archive);
    const fs::path original = base / "bill.txt";
    // Closed at the end of the statement as well, so the four bytes are there when filing reads
    // them.
    std::ofstream(original) << "bill";
    model->fileOriginals({QUrl::fromLocalFile(QString::fromStdString(original.string()))}, QStringLiteral("Filing"));
    settle();
  }
  // The override outlives the fixture's members, so it is cleared here; googletest calls this
  // after a skipped SetUp too.
  void TearDown() override { overrideProviderBaseURLForTesting({}); }

  // Spins the event loop, which lets queued calls reach the model while it works. An idle model
  // returns at once, so the task must already have been started by the caller.
  void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBusy(); }, 20'000)); }

  // Takes one analysis from preparation to its end with a single 200 reply. Replies left over from
  // an earlier call are replaced, so a test can call it several times.
  void analyse(const QByteArray& replyBody) {
    server.responses = {{200, "application/json", replyBody}};
    model->prepareRequestReview(connection, false);
    settle();
    // A preparation that fails leaves no review, and its error is shown instead of approving
    // nothing.
    ASSERT_TRUE(model->requestReview()) << model->error().value_or(QString()).toStdString();
    model->approveReview(*model->requestReview());
    // The activity has to be read before the event loop runs again, while the request is still
    // under way.
    EXPECT_EQ(model->activity(), QStringLiteral("Requesting document analysis from ") + documentRecipientName(connection));
    settle();
  }

  OrvantaTest::RecordedReplyServer server;
  QTemporaryDir folder;
  fs::path base;
  std::unique_ptr<UserDefaults> defaults;
  // Declared after the settings it was built on, so it is destroyed before them.
  std::unique_ptr<DocumentsModel> model;
  bool partial = false;
  // Runs on the thread pool once the draft is written.
  std::function<void()> afterDrawing;
  // The spaces around the model name and the key are deliberate input: the request must carry
  // "Bearer key" without them.
  DocumentAIConnection connection{AIProvider::xAI, QStringLiteral(" grok "), AIReasoningLevel::low,
                                  QStringLiteral(" key "), std::nullopt};
};

TEST_F(DocumentAnalysisTest, AnApprovedAnalysisIsSentAndStored) {
  // A note saved while the request is out must survive the analysis.
  model->setStatus(DocumentStatus::inProgress, QStringLiteral("Called the utility"));
  settle();
  // The bill was filed with a full extraction; from here on the closure reports a partial one,
  // which the analysis has to take into account.
  partial = true;
  analyse(chatReplyBody(analysisJSON));
  ASSERT_EQ(model->error(), std::nullopt) << model->error()->toStdString();
  ASSERT_FALSE(server.requests.empty());
  const OrvantaTest::RecordedRequest& sent = server.requests.back();
  EXPECT_EQ(sent.path, "/v1/chat/completions");
  EXPECT_EQ(sent.headers.value("authorization"), "Bearer key");
  // The raw body is still JSON, so the line break before the file name appears as a backslash and
  // an n. The name is the stored one, with its prefix, not the bill.txt that was dropped.
  EXPECT_TRUE(sent.body.contains("BEGIN UNTRUSTED DOCUMENT DATA\\nFilename: Original-bill.txt"));
  // The level goes by its own name and no token limit is set.
  const auto body = nlohmann::json::parse(sent.body.toStdString());
  EXPECT_EQ(body.value("reasoning_effort", ""), "low");
  EXPECT_FALSE(body.contains("max_completion_tokens"));
  EXPECT_FALSE(body.contains("max_tokens"));
  EXPECT_FALSE(body.contains("store"));
  // With the user's own key the system text is the empty todo list's block,
  // a blank line, then the trimmed prompt.
  ASSERT_TRUE(body["messages"].is_array() && !body["messages"].empty());
  EXPECT_EQ(body["messages"][0].value("role", ""), "system");
  const std::string system = body["messages"][0].value("content", "");
  const std::string block = todoListContext({}).toStdString() + "\n\n";
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  ASSERT_EQ(system.rfind(block, 0), 0u) << system.substr(0, 120);
  const std::string prompt = system.substr(block.size());
  ASSERT_FALSE(prompt.empty());
  EXPECT_EQ(prompt.find("todo-list context"), std::string::npos) << "the block is sent once";
  EXPECT_FALSE(std::isspace(static_cast<unsigned char>(prompt.front())));
  EXPECT_FALSE(std::isspace(static_cast<unsigned char>(prompt.back())));

  const DocumentRecord record = *model->selectedRecord();
  ASSERT_TRUE(record.assessment);
  // The reply itself says "no". With part of the document unread that answer cannot stand, so it
  // is stored as unclear.
  EXPECT_EQ(record.assessment->actionRequired, DocumentAssessment::Action::unclear);  // partial extraction
  // The reply's own list is empty, so the first entry is the one added for the partial reading.
  EXPECT_EQ(record.assessment->missingInformation.front(),
            QStringLiteral("Some content or layout was not inspected. Check the complete original before deciding no "
                           "action is needed."));
  // The status set before the request gives way to the analysis, while the user's note below
  // stays.
  EXPECT_EQ(record.status, DocumentStatus::needsUser);
  EXPECT_EQ(record.reviewedCompletionNote, QStringLiteral("Called the utility"));
  std::ifstream schedule(base / "Documents" / "SCHEDULE.md");
  const std::string scheduled((std::istreambuf_iterator<char>(schedule)), {});
  // The deadline of the reply ends up in the archive's schedule, with a link relative to the
  // archive's root.
  EXPECT_NE(scheduled.find("- June 1 — [source](Items/"), std::string::npos);
}

TEST_F(DocumentAnalysisTest, ReplyLimitsAndARefusedApproval) {
  // A body of exactly 256,000 bytes is read, but its text is past the
  // reply reader's 80,000; one byte more stops at the transport. (The
  // padding is no white space, which the chat reply decoder trims.)
  const qsizetype padding = 256'000 - chatReplyBody(analysisJSON).size();
  // An x needs no escaping, so each one adds exactly one byte to the body and the total comes to
  // 256,000.
  analyse(chatReplyBody(analysisJSON + QByteArray(padding, 'x')));
  // Filing the bill and preparing the review sent nothing; the one request came from the approval.
  EXPECT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(model->error(), QStringLiteral("The provider response exceeded the document limit."));
  // At 256,001 bytes another limit answers. The two messages differ by the word "size", which
  // tells the two checks apart.
  analyse(chatReplyBody(analysisJSON + QByteArray(padding + 1, 'x')));
  EXPECT_EQ(model->error(), QStringLiteral("The provider response exceeded the document size limit."));
  EXPECT_FALSE(model->selectedRecord()->assessment);

  // A refused request says so in the documents' own words, not the provider's.
  server.responses = {{429, "application/json", R"({"error":{"message":"Rate limit reached"}})"}};
  // The steps are written out because the helper would queue a 200 reply in place of the refusal.
  model->prepareRequestReview(connection, false);
  settle();
  ASSERT_TRUE(model->requestReview());
  model->approveReview(*model->requestReview());
  settle();
  EXPECT_EQ(model->error(),
            QStringLiteral("The document request failed. Check your AI connection and allowance, then retry."));
  EXPECT_FALSE(model->selectedRecord()->assessment);

  // A review that is no longer pending sends nothing.
  server.responses = {{200, "application/json", chatReplyBody(analysisJSON)}};
  model->prepareRequestReview(connection, false);
  settle();
  DocumentRequestReview stale = *model->requestReview();
  // Everything but the id still equals the pending review, so the id alone decides whether an
  // approval counts.
  stale.id = QUuid::createUuid();
  const auto sentBefore = server.requests.size();
  model->approveReview(stale);
  EXPECT_FALSE(model->isBusy());
  // A refused approval does not use up the pending review; the right one could still be approved.
  EXPECT_TRUE(model->hasRequestReview());
  EXPECT_EQ(server.requests.size(), sentBefore);
}

// With the user's own key the reply is the provider's decoded text,
// trimmed: an answer cut off at its limit, a tool call or no JSON is an
// invalid response and a blank one an empty response, never the module
// creator's texts; the record keeps no assessment.
TEST_F(DocumentAnalysisTest, AnOwnKeyReplyFailsOnlyAsInvalidOrEmpty) {
  const QString invalid = QStringLiteral("The AI provider returned an invalid response.");
  const QString empty = QStringLiteral("The AI provider returned an empty response.");
  const QByteArray answer = chatReplyBody(analysisJSON);
  // One reply and the error it must lead to, with the provider whose wire form the reply has.
  struct Case {
    AIProvider provider;
    QByteArray body;
    QString error;
  };
  // The xAI bodies have choices with a finish_reason, the Anthropic ones a content list with a
  // stop_reason. Both forms are tried with an answer cut off and with a blank one, so neither
  // decoder can lean on the other's checks.
  const Case cases[] = {
      {AIProvider::xAI, QByteArray(answer).replace(R"("finish_reason":"stop")", R"("finish_reason":"length")"), invalid},
      {AIProvider::xAI,
       R"({"choices":[{"message":{"content":null,"tool_calls":[{"id":"c","type":"function","function":)"
       R"({"name":"todoList","arguments":"{}"}}]},"finish_reason":"tool_calls"}]})",
       invalid},
      {AIProvider::xAI, "not json", invalid},
      {AIProvider::xAI, chatReplyBody("   "), empty},
      {AIProvider::anthropic,
       R"({"content":[{"type":"text","text":"{\"actionRequired\":\"no\"}"}],"stop_reason":"max_tokens"})", invalid},
      {AIProvider::anthropic, R"({"content":[{"type":"text","text":"  "}],"stop_reason":"end_turn"})", empty},
  };
  // The cases share one record, so an assessment stored by one of them would also fail those after
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    connection.provider = c.provider;
    analyse(c.body);
    EXPECT_EQ(model->error(), c.error);
    EXPECT_FALSE(model->selectedRecord()->assessment);
  }
  // Padded with white space, the answer is read.
  connection.provider = AIProvider::anthropic;
  // The constant has no backslashes, so escaping its quotes is enough here.
  QByteArray escaped = analysisJSON;
  escaped.replace("\"", "\\\"");
  // The \n on either side stays two characters in the raw string and turns into a line break only
  // when the JSON is decoded, so the white space reaches the trimming step.
  analyse(R"({"content":[{"type":"text","text":"\n )" + escaped + R"( \n"}],"stop_reason":"end_turn"})");
  // The success also clears the error that the last failed case left.
  EXPECT_EQ(model->error(), std::nullopt) << model->error().value_or(QString()).toStdString();
  EXPECT_TRUE(model->selectedRecord()->assessment);
}

// A rejected request fails at its status: a body that would take half a
// minute to arrive is never waited for.
TEST_F(DocumentAnalysisTest, ARejectedRequestFailsWithoutReadingItsBody) {
  OrvantaTest::CannedResponse rejected;
  rejected.status = 500;
  rejected.body = QByteArray(4'096, 'x');
  rejected.pause = std::chrono::milliseconds(30'000);
  server.responses = {rejected};
  model->prepareRequestReview(connection, false);
  settle();
  ASSERT_TRUE(model->requestReview());
  model->approveReview(*model->requestReview());
  // Ten seconds lie well below the body's pause of thirty, so a client that waited for the body
  // could not pass.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBusy(); }, 10'000)) << "the body was waited for";
  EXPECT_EQ(model->error(),
            QStringLiteral("The document request failed. Check your AI connection and allowance, then retry."));
}

TEST_F(DocumentAnalysisTest, FormSuggestionsBecomeProposalsAndABadReplyKeepsThem) {
  // The fill tests turn this on and store a fact before they ask for suggestions.
  model->setFillEnabled(true);
  model->saveFact(QStringLiteral("Name"), QStringLiteral("Ada"), QStringLiteral("me"), DocumentFactOrigin::user);
  settle();
  ASSERT_EQ(model->facts().size(), 1u);
  const QByteArray factID = QByteArray::fromStdString(uuidText(model->facts().front().id));
  // The fact is selected by its id, and its value "Ada" is then expected in the request.
  model->setSelectedFactIDs({model->facts().front().id});
  // Takes one round of form suggestions from preparation to its end, as the analysis helper does,
  // but with the form flag set and the given entries wrapped in a "fields" list.
  auto suggest = [&](const QByteArray& fieldsJSON) {
    server.responses = {{200, "application/json", chatReplyBody(R"({"fields":[)" + fieldsJSON + "]}")}};
    model->prepareRequestReview(connection, true);
    settle();
    ASSERT_TRUE(model->requestReview()) << model->error().value_or(QString()).toStdString();
    model->approveReview(*model->requestReview());
    EXPECT_EQ(model->activity(), QStringLiteral("Requesting form suggestions from xAI"));
    settle();
  };
  // The suggestion places the fact on page 1 and names it by id alone; the value does not come
  // back in the reply.
  suggest(R"({"fieldID":null,"label":"Name","factID":")" + factID +
          R"(","page":1,"x":0.1,"y":0.2,"width":0.3,"height":0.05})");
  ASSERT_EQ(model->error(), std::nullopt) << model->error()->toStdString();
  EXPECT_TRUE(server.requests.back().body.contains("You prepare a LOCAL DRAFT of a form."));
  EXPECT_TRUE(server.requests.back().body.contains("Ada"));
  ASSERT_EQ(model->fillProposals().size(), 1u);
  EXPECT_EQ(model->fillProposals().front().label, QStringLiteral("Name"));
  // The proposals are tied to the document they were made for.
  EXPECT_EQ(model->fillRecordID(), model->selectedID());

  // A proposal naming no supplied fact changes nothing.
  suggest(R"({"fieldID":null,"label":"Name","factID":"00000000-0000-4000-8000-00000000000A","page":1,"x":0.1,)"
          R"("y":0.2,"width":0.3,"height":0.05})");
  // The id is well formed but belongs to no stored fact, so the form of the id alone does not get
  // a proposal accepted.
  EXPECT_EQ(model->error(), QStringLiteral("The proposed form fields were invalid. No document was changed."));
  // The one left is the proposal from the first round.
  EXPECT_EQ(model->fillProposals().size(), 1u);
}

// A cancellation that arrives once the draft is written still records it:
// the record names the draft and the file stays.
TEST_F(DocumentAnalysisTest, ADraftWrittenBeforeACancellationIsKeptAndRecorded) {
  model->setFillEnabled(true);
  model->saveFact(QStringLiteral("Name"), QStringLiteral("Ada"), QStringLiteral("me"), DocumentFactOrigin::user);
  settle();
  ASSERT_EQ(model->facts().size(), 1u);
  model->setSelectedFactIDs({model->facts().front().id});
  const QByteArray factID = QByteArray::fromStdString(uuidText(model->facts().front().id));
  server.responses = {{200, "application/json",
                       chatReplyBody(R"({"fields":[{"fieldID":null,"label":"Name","factID":")" + factID +
                                     R"(","page":1,"x":0.1,"y":0.2,"width":0.3,"height":0.05}]})")}};
  model->prepareRequestReview(connection, true);
  settle();
  ASSERT_TRUE(model->requestReview()) << model->error().value_or(QString()).toStdString();
  model->approveReview(*model->requestReview());
  settle();
  // The draft is made from the proposals, so without one the rest would test nothing.
  ASSERT_EQ(model->fillProposals().size(), 1u) << model->error().value_or(QString()).toStdString();
  afterDrawing = [this] {
    // The hook runs on a pool thread. The blocking call waits until the model's own thread has
    // cancelled, so the cancellation falls between the written draft and the closure's return. It
    // needs two threads, as a blocking call to its own thread would deadlock, and it needs the
    // event loop that settle runs.
    QMetaObject::invokeMethod(model.get(), [this] { model->cancelTask(); }, Qt::BlockingQueuedConnection);
  };
  model->createFilledDraft();
  settle();
  EXPECT_EQ(model->error(), std::nullopt) << "a cancellation shows nothing";
  // Asked of the archive rather than the model, so this is what was saved.
  auto stored = model->archive()->records();
  ASSERT_TRUE(stored && stored->size() == 1u);
  ASSERT_EQ(stored->front().drafts.size(), 1);
  const fs::path item = base / "Documents" / "Items" / uuidText(stored->front().id);
  EXPECT_TRUE(fs::exists(item / stored->front().drafts.front().toStdString())) << "the recorded draft was removed";
}

}  // namespace
}  // namespace Orvanta
