// The session object: its observed state's notifications, the error count,
// cancellation, the turn entry's refusals and the erase of all local AI data.
#include <QSignalSpy>

#include <fstream>

#include "ChatSessionFixture.h"

namespace OrvantaTest {
namespace {

// Watches the session's observable state from outside: signals, the thinking callback, the turn
// generation and the usage events. The testing helper raises the sending flag without a real turn,
// so refusals and cancelling can be checked alone. The later tests follow the erase, which first
// waits for a running history load, holds the loading flag while it works, clears the memory store
// before the conversations and ends with one new conversation.
TEST_F(ChatSessionTest, EachNewErrorTextCountsOneChatError) {
  auto session = loadedSession();
  // Drops what start-up may have recorded, so that only the calls below are counted.
  usage->events.clear();
  QSignalSpy changes(session.get(), &AIChatSessionModel::errorMessageChanged);
  session->setErrorMessage(QStringLiteral("A"));
  session->setErrorMessage(QStringLiteral("A"));
  session->setErrorMessage(std::nullopt);
  session->setErrorMessage(QStringLiteral("A"));
  session->setErrorMessage(QStringLiteral("B"));
  // The repeated "A" changes nothing and clearing is not an error, but "A" after the clear counts
  // again: A, A, B make three. The signal also fires for the clear, hence four changes.
  EXPECT_EQ(usage->events, (QStringList{"error.chat", "error.chat", "error.chat"}));
  EXPECT_EQ(changes.count(), 4);
}

TEST_F(ChatSessionTest, SendingFlagCallsThinkingCallbackOncePerChange) {
  auto session = loadedSession();
  QList<bool> calls;
  session->thinkingActivityDidChange = [&](bool thinking) { calls.append(thinking); };
  session->cancelRequest();  // nothing runs: stays idle, no call
  AIChatSessionModelTesting::setSending(*session, true);
  AIChatSessionModelTesting::setSending(*session, true);
  // Cancelling must raise the generation as well as drop the flag, so that number tells a
  // cancelled turn from a later one.
  const auto generation = session->turnGeneration();
  session->cancelRequest();
  EXPECT_FALSE(session->isSending());
  EXPECT_GT(session->turnGeneration(), generation);
  // Four calls give two changes: the idle cancel and the second true are silent.
  EXPECT_EQ(calls, (QList<bool>{true, false}));
}

TEST_F(ChatSessionTest, SendRefusesWhileLoadingOrSendingAndNeverAnswers) {
  auto session = makeSession();
  const auto send = [&] {
    return session->send(AIProvider::openAI, "model", AIReasoningLevel::low, std::nullopt, {}, {}, {});
  };
  EXPECT_FALSE(send());  // still loading
  EXPECT_FALSE(session->errorMessage());
  settle(*session);
  AIChatSessionModelTesting::setSending(*session, true);
  EXPECT_FALSE(send());
  EXPECT_FALSE(session->errorMessage());
  session->cancelRequest();
  // Nothing is loading or sending any more, yet this call is still refused, and it must leave no
  // message and no raised flag.
  EXPECT_FALSE(send());
  EXPECT_TRUE(session->messages().isEmpty());
  EXPECT_FALSE(session->isSending());
}

TEST_F(ChatSessionTest, EraseRemovesLocalDataAndLeavesOneFreshConversation) {
  saveConversation("Older", {userMessage("hello")}, 10);
  userMemory->entries = {{QDateTime::currentDateTimeUtc(), QStringLiteral("Coffee"), QStringLiteral("black")}};
  memory->items = {memoryItem()};
  // Project folders are not AI data: this one has to outlive the erase, while History.md and the
  // diagnostics folder go.
  std::filesystem::create_directories(root() / "Projects" / "Keep");
  { std::ofstream(root() / "History.md") << "# old"; }

  // Called while the history still loads: waits for it, then erases.
  auto session = makeSession();
  session->setDraft("draft");
  session->recordActivity("Logged", "text", std::nullopt);  // refused save while loading
  QCoro::waitFor(session->eraseLocalAIData());

  EXPECT_FALSE(session->isLoadingHistory());
  EXPECT_FALSE(session->errorMessage());
  ASSERT_EQ(session->conversationHistory().size(), 1);
  EXPECT_EQ(session->conversationHistory().front().title, "New Conversation");
  EXPECT_EQ(session->conversationHistory().front().id, session->activeConversationID());
  EXPECT_TRUE(session->messages().isEmpty());
  EXPECT_TRUE(session->draft().isEmpty());
  // The fresh conversation is saved through the writer, so its file is only certain after a flush.
  AIChatSessionModelTesting::flushWrites(*session);
  const auto stored = store().loadSummaries();
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->size(), 1);
  EXPECT_EQ(stored->front().id, session->activeConversationID());
  EXPECT_FALSE(std::filesystem::exists(root() / "History.md"));
  EXPECT_FALSE(std::filesystem::exists(root() / "Diagnostics"));
  EXPECT_TRUE(std::filesystem::exists(root() / "Projects" / "Keep"));
  EXPECT_TRUE(memory->items.isEmpty());
  // The user's own entries are kept, while the learned items are removed from both the store and
  // the session.
  EXPECT_EQ(session->userMemoryEntries(), userMemory->entries);
  EXPECT_TRUE(session->memoryItems().isEmpty());
  EXPECT_EQ(session->memoryDiagnostics(), AIMemoryDiagnostics{});
}

TEST_F(ChatSessionTest, EraseStopsAtMemoryFailureAndKeepsConversations) {
  const auto kept = saveConversation("Kept", {userMessage("hello")}, 10);
  auto session = loadedSession();
  // Set after the load, so the session starts normally and the erase is the first to meet the
  // failure.
  memory->openFails = true;
  QCoro::waitFor(session->eraseLocalAIData());
  EXPECT_EQ(session->errorMessage(), message(AIMemoryStoreError::openFailed()));
  // The flag must come down on the failure path too, or the session would refuse sends and
  // switches from then on.
  EXPECT_FALSE(session->isLoadingHistory());
  EXPECT_EQ(session->activeConversationID(), kept.id);
  EXPECT_TRUE(store().load(kept.id).has_value());
}

TEST_F(ChatSessionTest, SecondEraseWhileOneRunsReturnsAtOnce) {
  saveConversation("Older", {userMessage("hello")}, 10);
  auto session = loadedSession();
  // The task runs up to its first wait as soon as it is called, so the loading flag is already up
  // on the next line.
  auto first = session->eraseLocalAIData();
  ASSERT_TRUE(session->isLoadingHistory());
  // Finishes while the first erase is still pending; two running side by side could each leave a
  // fresh conversation.
  QCoro::waitFor(session->eraseLocalAIData());
  EXPECT_TRUE(session->isLoadingHistory());  // the first is still at work
  QCoro::waitFor(first);
  EXPECT_FALSE(session->isLoadingHistory());
  EXPECT_EQ(session->conversationHistory().size(), 1);
}

// The session is destroyed with its load still pending. Nothing is left to compare afterwards, so
// the test passes by reaching its end without a crash or a hang.
TEST_F(ChatSessionTest, SessionDestroyedDuringLoadLeavesWorkQuietly) {
  saveConversation("Older", {userMessage("hello")}, 10);
  auto session = makeSession();
  session.reset();
  // The closing session waits for the background read, which then finds
  // the session gone; ASan would report a touch of it.
  SUCCEED();
}

}  // namespace
}  // namespace OrvantaTest
