// The memory side of the chat session: which messages are explicit memory
// commands, the maintenance pass that learns them once, the local-history
// switch, the refresh and the memory manager's edits.
#include <fstream>

#include "ChatSessionFixture.h"

namespace OrvantaTest {
namespace {

// Seeds stored conversations with command phrases and inspects a memory store double that records
// what it was taught and how often it was listed. The maintenance pass joins the two: it goes
// through the stored conversations, learns commands and summaries, then refreshes the session's
// lists. It waits for the history load and for its first use, which awaitPendingMemoryWork brings
// about. The manager's edits run in the background, so tests poll for their effect.
TEST(ChatSessionMemoryCommand, MatchesWholeWordsInAnyCaseInUserMessagesOnly) {
  // The phrase has to begin and end at a word boundary: "rewrite this down" and "remember thistle"
  // contain its letters but fail. The last row has the right words and fails because an assistant
  // message says them.
  struct Case {
    QString text;
    bool user;
    bool expected;
  } cases[] = {
      {"Please remember this: my name is Ada.", true, true},
      {"WRITE THIS DOWN, the code is blue", true, true},
      {"ok, Remember This", true, true},
      {"I remembered this yesterday", true, false},
      {"rewrite this down for me", true, false},
      {"remember thistle", true, false},
      {"remember that", true, false},
      {"I will remember this.", false, false},
  };
  for (const auto& c : cases) {
    const AIChatMessage message = c.user ? userMessage(c.text) : assistantMessage(c.text);
    EXPECT_EQ(AIChatSessionModel::isExplicitMemoryCommand(message), c.expected) << c.text.toStdString();
  }
}

TEST_F(ChatSessionTest, MaintenanceLearnsEachCommandOnceAndSkipsDamagedFiles) {
  const auto command = userMessage("Remember this: my name is Ada.");
  const auto plain = userMessage("What is the weather?");
  const auto assistant = assistantMessage("I will remember this.");
  auto withSummary = saveConversation("Summarised", {command, plain, assistant}, 30);
  withSummary.compactedSummary = QStringLiteral("The user is called Ada.");
  // The summary is learned under the ID of the message it reaches up to. That is why plain, which
  // is no command, is expected among the learned IDs with the summary as its text.
  withSummary.compactedThroughMessageID = plain.id;
  ASSERT_TRUE(store().save(withSummary).has_value());
  const auto damaged = saveConversation("Damaged", {userMessage("write this down: tea")}, 20);
  const auto later = userMessage("write this down: I prefer tea");
  const auto newest = saveConversation("Newest", {later}, 1);
  // Writes the list index while the file is still good, so the damaged conversation stays listed
  // and the pass really meets it.
  ASSERT_TRUE(store().loadSummaries().has_value());
  {
    const auto file = store().fileURL(damaged.id);
    const auto size = std::filesystem::file_size(file);
    const auto modified = std::filesystem::last_write_time(file);
    // The temporary stream is closed at the end of this statement, so the date set on the next
    // line holds.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '#');
    std::filesystem::last_write_time(file, modified);
  }

  auto session = loadedSession();
  // Two commands and one summary. The assistant's line does not count, and the damaged file is
  // passed over without ending the pass, as no error shows.
  EXPECT_EQ(memory->learned(), (std::set<QUuid>{command.id, plain.id, later.id}));
  EXPECT_EQ(memory->learnedTexts[plain.id], withSummary.compactedSummary);
  EXPECT_EQ(memory->learnedConversations[command.id], withSummary.id);
  EXPECT_FALSE(session->errorMessage());
  EXPECT_EQ(session->localHistoryMarkdown(), "# Orvanta AI History\n");

  // A second pass finds nothing new.
  QCoro::waitFor(session->runMemoryMaintenance());
  EXPECT_EQ(memory->learned().size(), 3u);
  (void)newest;
}

TEST_F(ChatSessionTest, TheMemoryPassWaitsForItsFirstUse) {
  const auto command = userMessage("remember this: I like jazz");
  saveConversation("One", {command}, 5);
  userMemory->entries = {{QDateTime::currentDateTimeUtc(), std::nullopt, QStringLiteral("Call mum")}};
  memory->items = {memoryItem()};
  auto session = makeSession();
  // Awaits the load alone; waiting for the memory work would itself start the pass this test wants
  // to see idle.
  QCoro::waitFor(session->waitForHistoryLoad());
  // The user's own entries do arrive without the pass, so their presence shows that start-up work
  // has run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session->userMemoryEntries().isEmpty(); }, 5000));
  QTest::qWait(50);  // room for a pass that would start on its own
  EXPECT_TRUE(memory->learned().empty());
  EXPECT_EQ(memory->listings, 0);
  EXPECT_TRUE(session->memoryItems().isEmpty());

  // This first use starts the pass, which learns the command and then fills the item list.
  QCoro::waitFor(session->awaitPendingMemoryWork());
  EXPECT_EQ(memory->learned(), (std::set<QUuid>{command.id}));
  EXPECT_EQ(session->memoryItems(), memory->items);
  EXPECT_TRUE(session->voiceTierContext().contains("Call mum"));
}

TEST_F(ChatSessionTest, LearningFailureEndsThePassWithItsMessage) {
  saveConversation("One", {userMessage("remember this: I like jazz")}, 5);
  // Set before the session exists, so its first pass already runs into the failure.
  memory->learnFails = true;
  auto session = loadedSession();
  EXPECT_EQ(session->errorMessage(), message(AIMemoryStoreError::queryFailed(QStringLiteral("disk I/O error"))));
  EXPECT_EQ(memory->listings, 0);  // no refresh after a failed pass
}

TEST_F(ChatSessionTest, StartUpReadsUserMemoryAndRefreshesLists) {
  userMemory->entries = {{QDateTime::currentDateTimeUtc(), std::nullopt, QStringLiteral("Call mum")}};
  memory->items = {memoryItem()};
  auto session = makeSession();
  settle(*session);
  EXPECT_EQ(session->userMemoryEntries(), userMemory->entries);
  EXPECT_EQ(session->memoryItems(), memory->items);
  EXPECT_TRUE(session->voiceTierContext().contains("Call mum"));
  // With no command stored, the pass still refreshes the lists but teaches the store nothing.
  EXPECT_TRUE(memory->learned().empty());
}

TEST_F(ChatSessionTest, HistoryOffEmptiesMemoryStateAndLearnsNothing) {
  const auto command = userMessage("remember this: my name is Ada");
  saveConversation("One", {command}, 5);
  memory->items = {memoryItem()};
  memory->episodes = {memoryEpisode()};

  // The first argument switches local history off, although the store holds an item and an episode
  // that could be shown.
  auto off = loadedSession(false);
  EXPECT_TRUE(memory->learned().empty());
  EXPECT_TRUE(off->memoryItems().isEmpty());
  // Even a direct request for a refresh must not bring stored memory into the session while
  // history is off.
  QCoro::waitFor(off->refreshMemoryState());
  QCoro::waitFor(off->refreshMemoryEpisodes());
  EXPECT_TRUE(off->memoryItems().isEmpty());
  EXPECT_TRUE(off->memoryEpisodes().isEmpty());
  // Recall does not fail in this state: it returns a context text that says learning is disabled.
  const auto context = QCoro::waitFor(off->recallMemoryContext("name", off->activeConversationID(), true));
  ASSERT_TRUE(context.has_value());
  EXPECT_TRUE(context->contains("Orvanta cross-conversation local learning is disabled."));

  // Turning it on starts a pass; turning it off again clears the lists.
  off->setLocalHistoryEnabled(true);
  QCoro::waitFor(off->awaitPendingMemoryWork());
  EXPECT_EQ(memory->learned(), (std::set<QUuid>{command.id}));
  QCoro::waitFor(off->refreshMemoryEpisodes());
  EXPECT_EQ(off->memoryItems(), memory->items);
  EXPECT_EQ(off->memoryEpisodes(), memory->episodes);
  EXPECT_EQ(off->memoryDiagnostics().databaseBytes, 4096);

  // The lists, the markdown and the voice context are checked with no wait, so the switch has to
  // clear them before it returns.
  off->setLocalHistoryEnabled(false);
  EXPECT_TRUE(off->memoryItems().isEmpty());
  EXPECT_TRUE(off->memoryEpisodes().isEmpty());
  EXPECT_TRUE(off->localHistoryMarkdown().isEmpty());
  EXPECT_TRUE(off->voiceTierContext().isEmpty());
  EXPECT_EQ(off->memoryDiagnostics(), AIMemoryDiagnostics{});
}

TEST_F(ChatSessionTest, SwitchingOffBeforeThePassRunsCancelsIt) {
  saveConversation("One", {userMessage("remember this: my name is Ada")}, 5);
  auto session = makeSession();
  session->setLocalHistoryEnabled(false);  // the start-up pass is still waiting for the load
  settle(*session);
  EXPECT_TRUE(memory->learned().empty());
  // No listing either, so the cancelled pass did not go on to its refresh step.
  EXPECT_EQ(memory->listings, 0);
}

TEST_F(ChatSessionTest, WithoutMemoryStoreTheMemoryStepsAreSkipped) {
  saveConversation("One", {userMessage("remember this: my name is Ada")}, 5);
  // The second argument leaves out the memory store. Deleting a memory and erasing all data must
  // then step over the memory part without an error.
  auto session = loadedSession(true, false);
  EXPECT_FALSE(session->errorMessage());
  EXPECT_TRUE(session->memoryItems().isEmpty());
  session->deleteMemory(QUuid::createUuid());
  QCoro::waitFor(session->eraseLocalAIData());
  EXPECT_FALSE(session->errorMessage());
  EXPECT_EQ(session->conversationHistory().size(), 1);
}

TEST_F(ChatSessionTest, MemoryEditsRefreshAndOnlyRefusedValuesShowErrors) {
  const AIMemoryItem kept = memoryItem(QStringLiteral("drink"), QStringLiteral("tea"));
  const AIMemoryItem gone = memoryItem();
  memory->items = {kept, gone};
  auto session = loadedSession();
  ASSERT_EQ(session->memoryItems().size(), 2);

  // Sent ahead of the real deletion; an unknown ID must not leave an error behind, which is
  // checked once the real one has shown its effect.
  session->deleteMemory(QUuid::createUuid());  // not stored: refresh, no error
  session->deleteMemory(gone.id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->memoryItems().size() == 1; }, 5000));
  EXPECT_FALSE(session->errorMessage());

  session->setMemoryPinned(true, kept.id);
  // Only the kept item is left by now, so front() is the one that was pinned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->memoryItems().front().isPinned; }, 5000));

  // Taken before the refused edit, to tell later whether that edit caused a refresh.
  const int listings = memory->listings;
  // A value of blanks only is refused: the error shows and the list is not read again.
  session->updateMemory(kept.id, QStringLiteral("  "));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->errorMessage().has_value(); }, 5000));
  EXPECT_EQ(session->errorMessage(), message(AIMemoryStoreError::invalidMemory()));
  QTest::qWait(50);  // room for a pass that would start on its own
  EXPECT_EQ(memory->listings, listings);

  session->updateMemory(kept.id, QStringLiteral("green tea"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->memoryItems().front().value == "green tea"; }, 5000));

  // Changed directly in the store, so the session learns of the episode only through the refresh
  // that follows.
  memory->episodes = {memoryEpisode()};
  QCoro::waitFor(session->refreshMemoryEpisodes());
  session->deleteMemoryEpisode(memory->episodes.front().id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->memoryEpisodes().isEmpty(); }, 5000));
}

}  // namespace
}  // namespace OrvantaTest
