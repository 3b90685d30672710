// The conversation side of the chat session: the history load at start, the
// title rule, saving, switching with its refusals and cache, new and deleted
// conversations.
#include <fstream>

#include "ChatSessionFixture.h"

namespace OrvantaTest {
namespace {

// Runs a session model over a conversation store on disk and compares what the session holds
// (active ID, history list, cache, error line) with what the store reads back. Stored
// conversations must be in place before the session is made, because its load at start picks them
// up. makeSession leaves that load pending, while settle and loadedSession see it through. Saves
// go through a background writer, so a test flushes, polls or ends the session before it trusts a
// file. The last tests swap in a file revealer that records paths, to follow the folder and report
// shortcuts.
TEST_F(ChatSessionTest, FirstStartMakesAndSavesOneNewConversation) {
  auto session = makeSession();
  const QUuid placeholder = session->activeConversationID();
  EXPECT_TRUE(session->isLoadingHistory());
  EXPECT_TRUE(session->messages().isEmpty());

  settle(*session);
  EXPECT_FALSE(session->isLoadingHistory());
  ASSERT_EQ(session->conversationHistory().size(), 1);
  const auto& entry = session->conversationHistory().front();
  EXPECT_EQ(entry.title, "New Conversation");
  EXPECT_EQ(entry.id, session->activeConversationID());
  // With nothing stored, the load makes a record under its own ID and drops the one the session
  // carried before. An ID read before the load has finished must therefore not be kept.
  EXPECT_NE(entry.id, placeholder);
  EXPECT_TRUE(store().load(entry.id).has_value());
  EXPECT_FALSE(session->errorMessage());
}

// The last argument of saveConversation is an age: 10 is older than 1. The newest file is damaged
// after the index has been written, so the load has to try it, fail and fall back to the next one
// without raising an error.
TEST_F(ChatSessionTest, LoadOpensNewestReadableConversationAndKeepsDamagedOneListed) {
  const auto older = saveConversation("Older", {userMessage("hello")}, 10);
  const auto newer = saveConversation("Newer", {userMessage("hi")}, 1);
  ASSERT_TRUE(store().loadSummaries().has_value());  // writes the list index
  // Same size and date, so the index still lists it, but the file no longer decodes.
  const auto file = store().fileURL(newer.id);
  // Size and date are read before the truncating write, which changes both.
  const auto size = std::filesystem::file_size(file);
  const auto modified = std::filesystem::last_write_time(file);
  {
    // The inner scope closes the stream before the date is put back; a later flush would move the
    // date again and the index entry would no longer match.
    std::ofstream damaged(file, std::ios::binary | std::ios::trunc);
    damaged << std::string(size, '#');
  }
  std::filesystem::last_write_time(file, modified);

  auto session = loadedSession();
  EXPECT_EQ(session->activeConversationID(), older.id);
  EXPECT_EQ(session->messages(), older.messages);
  ASSERT_EQ(session->conversationHistory().size(), 2);
  // The damaged conversation keeps its place at the top of the list, although the one below it was
  // opened.
  EXPECT_EQ(session->conversationHistory()[0].id, newer.id);
  // Only the record that decoded is cached.
  EXPECT_EQ(session->conversationCache().size(), 1);
  EXPECT_FALSE(session->errorMessage());
}

// The title comes from the first user message alone: in the second row that message is blank, so
// the placeholder stays even though "later" follows. Any title other than the placeholder is
// returned as it is.
TEST(ChatSessionTitle, FirstUserMessageNamesAnUntitledConversation) {
  const QString sixty(60, u'x');
  // "e" with a combining accent: two code units, one character.
  const auto accented = [](int count) {
    // Decomposed form turns each U+00E9 into "e" plus U+0301, so 50 characters take 100 code
    // units. The expected title has 48 characters in 96 units; a cut at 48 units would leave just
    // 24 characters.
    return QString(count, QChar(0x00E9)).normalized(QString::NormalizationForm_D);
  };
  struct Case {
    const char* name;
    QString title;
    QList<AIChatMessage> messages;
    QString expected;
  } cases[] = {
      {"line break joined, ends trimmed", "New Conversation", {userMessage("  plan the\ntrip  ")}, "plan the trip"},
      {"only blanks keep the placeholder", "New Conversation", {userMessage(" \n\t "), userMessage("later")},
       "New Conversation"},
      {"48 characters at most", "New Conversation", {userMessage(sixty)}, QString(48, u'x')},
      {"assistant lines are passed over", "New Conversation", {assistantMessage("Hello"), userMessage("Budget")},
       "Budget"},
      {"no user message", "New Conversation", {assistantMessage("Hello")}, "New Conversation"},
      {"a given title stays", "Taxes", {userMessage("Something else")}, "Taxes"},
      {"user-perceived characters", "New Conversation", {userMessage(accented(50))}, accented(48)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AIChatSessionModel::conversationTitle(c.title, c.messages), c.expected) << c.name;
  }
}

// Two conversations take turns at the top of the list. Each save moves its conversation to the
// front, whether the save comes from switching away or from a recorded activity.
TEST_F(ChatSessionTest, SavingMovesConversationToTopAndKeepsItsTitle) {
  const auto older = saveConversation("Older", {userMessage("hello")}, 10);
  auto session = loadedSession();
  session->startNewConversation();
  ASSERT_EQ(session->conversationHistory().size(), 2);
  const QUuid fresh = session->activeConversationID();

  session->recordActivity("  ", "text", std::nullopt);  // blank: nothing happens
  EXPECT_TRUE(session->messages().isEmpty());
  session->selectConversation(older.id);
  ASSERT_EQ(session->activeConversationID(), older.id);
  EXPECT_EQ(session->conversationHistory()[0].id, fresh);  // the outgoing one was saved
  session->recordActivity("Opened the notes", "text", std::nullopt);
  // The stored "hello" and the new activity line.
  ASSERT_EQ(session->messages().size(), 2);
  EXPECT_EQ(session->messages().back().text, "Activity · Opened the notes");
  // The list changes at once but the file is written later, so the writer must be flushed before
  // the store is read.
  AIChatSessionModelTesting::flushWrites(*session);
  const auto saved = store().load(older.id);
  ASSERT_TRUE(saved.has_value());
  // "Older" is not the placeholder, so saving does not derive a title from "hello".
  EXPECT_EQ(saved->title, "Older");
  EXPECT_EQ(saved->messages.size(), 2);
  EXPECT_EQ(session->conversationHistory()[0].id, older.id);
  EXPECT_EQ(session->conversationHistory()[1].id, fresh);
}

TEST_F(ChatSessionTest, SavingNamesAnUntitledConversationOnce) {
  const auto untitled = saveConversation("New Conversation", {userMessage(" plan the\ntrip ")}, 5);
  auto session = loadedSession();
  // The save applies the title rule: the blanks at the ends go and the line break becomes a space.
  // The list shows the new title straight away, the file after the flush.
  ASSERT_TRUE(session->persistActiveConversation().has_value());
  EXPECT_EQ(session->conversationHistory().front().title, "plan the trip");
  AIChatSessionModelTesting::flushWrites(*session);
  EXPECT_EQ(store().load(untitled.id)->title, "plan the trip");
}

TEST_F(ChatSessionTest, SavesAreWrittenByTheWriterFailuresShowAndTheLastOnesOutliveTheSession) {
  auto session = loadedSession();
  const QUuid first = session->activeConversationID();
  // Gives -1 when the record is missing or cannot be read, which keeps that case apart from a
  // stored conversation with 0 messages.
  const auto messagesOf = [&](const QUuid& id) {
    const auto record = store().load(id);
    return record ? record->messages.size() : qsizetype(-1);
  };

  // Replaces the messages in memory only; the explicit persist call below is what queues the
  // write.
  AIChatSessionModelTesting::setMessages(*session, {userMessage("one")});
  ASSERT_TRUE(session->persistActiveConversation().has_value());
  // Polls instead of flushing, to show that the writer gets to the file without being pushed.
  QTRY_COMPARE_WITH_TIMEOUT(messagesOf(first), 1, 10000);

  // A folder with contents where the file goes: the failure reaches the
  // error line later, and the record is written along with the next save.
  const auto blocked = store().fileURL(first);
  std::filesystem::remove(blocked);
  std::filesystem::create_directories(blocked / "kept");
  AIChatSessionModelTesting::setMessages(*session, {userMessage("one"), userMessage("two")});
  // Persisting still succeeds here, since it reports on queuing the save and not on the write. The
  // write's failure can only arrive later, through errorMessage.
  ASSERT_TRUE(session->persistActiveConversation().has_value());
  QTRY_VERIFY_WITH_TIMEOUT(session->errorMessage().has_value(), 10000);
  // Clears the way before the next save, so that the record held back can be written this time.
  std::filesystem::remove_all(blocked);

  // The next save is of another conversation; both are written, and the
  // session's end waits for them.
  session->startNewConversation();
  const QUuid second = session->activeConversationID();
  AIChatSessionModelTesting::setMessages(*session, {userMessage("three")});
  ASSERT_TRUE(session->persistActiveConversation().has_value());
  // Destroying the session must block until the queued writes are done; the checks below read the
  // files with no flush in between.
  session.reset();
  // Two messages, not one: the save that failed on the blocked path was kept and tried again.
  EXPECT_EQ(messagesOf(first), 2);
  EXPECT_EQ(messagesOf(second), 1);
  EXPECT_EQ(store().loadSummaries()->size(), 2);
}

// Until the load is done the session has only its placeholder conversation. Saving that would put
// an entry in the list which the load knows nothing about, so persist returns an error instead.
TEST_F(ChatSessionTest, PersistBeforeLoadFailsAndChangesNothing) {
  auto session = makeSession();
  ASSERT_TRUE(session->isLoadingHistory());
  EXPECT_FALSE(session->persistActiveConversation().has_value());
  EXPECT_TRUE(session->conversationHistory().isEmpty());
  settle(*session);
}

TEST_F(ChatSessionTest, SelectRefusesQuietly) {
  const auto other = saveConversation("Other", {userMessage("first")}, 30);
  const auto newest = saveConversation("Newest", {userMessage("second")}, 1);

  auto loading = makeSession();
  // The call is dropped, not queued: once the load ends, the newest conversation is open and not
  // this one.
  loading->selectConversation(other.id);  // before the load has finished
  settle(*loading);
  EXPECT_EQ(loading->activeConversationID(), newest.id);

  auto session = loadedSession();
  // A copy taken before the refused calls, so the comparison below catches a change in order or
  // titles as well as in length.
  const auto history = session->conversationHistory();
  for (const QUuid& id : {newest.id, QUuid::createUuid()}) {  // the active one, one not listed
    session->selectConversation(id);
    EXPECT_EQ(session->activeConversationID(), newest.id);
  }
  // Raises the flag without a real turn. While it is set, switching, starting and deleting all
  // have to leave the session as it was, with no error text.
  AIChatSessionModelTesting::setSending(*session, true);
  session->selectConversation(other.id);
  session->startNewConversation();
  session->deleteActiveConversation();
  EXPECT_EQ(session->activeConversationID(), newest.id);
  EXPECT_EQ(session->conversationHistory(), history);
  EXPECT_TRUE(store().load(newest.id).has_value());
  EXPECT_FALSE(session->errorMessage());
  session->cancelRequest();
  EXPECT_FALSE(session->isSending());
}

TEST_F(ChatSessionTest, SwitchingBackUsesCachedRecordAndKeepsDraft) {
  const auto other = saveConversation("Other", {userMessage("first")}, 30);
  const auto newest = saveConversation("Newest", {userMessage("second")}, 1);
  auto session = loadedSession();
  session->setDraft("half a thought");
  // Planted so that the switch has an error to clear.
  session->setErrorMessage(QStringLiteral("old error"));

  session->selectConversation(other.id);
  EXPECT_EQ(session->activeConversationID(), other.id);
  EXPECT_EQ(session->messages(), other.messages);
  EXPECT_FALSE(session->errorMessage());
  EXPECT_FALSE(session->contextUsage());
  // The draft belongs to the session and not to a conversation, so it survives the switch.
  EXPECT_EQ(session->draft(), "half a thought");

  // Both are cached now: switching back reads no file.
  ASSERT_TRUE(store().deleteConversation(newest.id).has_value());
  session->selectConversation(newest.id);
  EXPECT_EQ(session->activeConversationID(), newest.id);
  // The record's file was deleted through the store, behind the session's back, so these messages
  // can only come from the cache.
  EXPECT_EQ(session->messages(), newest.messages);
  EXPECT_FALSE(session->errorMessage());
}

TEST_F(ChatSessionTest, UnreadableRecordStopsSwitchWithError) {
  const auto other = saveConversation("Other", {userMessage("first")}, 30);
  const auto newest = saveConversation("Newest", {userMessage("second")}, 1);
  auto session = loadedSession();
  // The file goes but the session's list still names it, so the switch passes the listing check
  // and fails on the read. The current conversation must then stay open.
  ASSERT_TRUE(store().deleteConversation(other.id).has_value());
  session->selectConversation(other.id);
  EXPECT_EQ(session->activeConversationID(), newest.id);
  EXPECT_TRUE(session->errorMessage());
}

TEST_F(ChatSessionTest, CacheHoldsFourMostRecentRecords) {
  auto session = loadedSession();
  QList<QUuid> ids;
  for (int index = 0; index < 6; ++index) {
    const AIConversationRecord record{QUuid::createUuid(), "C", {}, {}, {}, {}, std::nullopt, std::nullopt};
    session->cacheConversation(record);
    // Prepending keeps ids newest first: ids[0] is the last record cached and ids[5] the first.
    ids.prepend(record.id);
  }
  // After six inserts the cache holds ids[0] to ids[3]. Caching ids[2] again moves it to the front
  // without a second entry, which gives 2, 0, 1, 3 and pushes nothing out.
  session->cacheConversation({ids[2], "again", {}, {}, {}, {}, std::nullopt, std::nullopt});
  QList<QUuid> cached;
  for (const auto& record : session->conversationCache()) cached.append(record.id);
  EXPECT_EQ(cached, (QList<QUuid>{ids[2], ids[0], ids[1], ids[3]}));
}

// Follows four conversations: the second is deleted normally, the third cannot be deleted, and
// after each attempt a new one takes over as the active conversation.
TEST_F(ChatSessionTest, NewAndDeleteKeepListAndFilesInStep) {
  auto session = loadedSession();
  const QUuid first = session->activeConversationID();
  session->startNewConversation();
  const QUuid second = session->activeConversationID();
  ASSERT_NE(first, second);
  ASSERT_EQ(session->conversationHistory().size(), 2);
  AIChatSessionModelTesting::flushWrites(*session);
  EXPECT_TRUE(store().load(second).has_value());

  session->deleteActiveConversation();
  // Read without a flush: the file must be gone by the time the delete call returns, and a queued
  // save must not bring it back.
  EXPECT_FALSE(store().load(second).has_value());
  const QUuid third = session->activeConversationID();
  QList<QUuid> listed;
  for (const auto& entry : session->conversationHistory()) listed.append(entry.id);
  // The replacement goes to the top, the deleted one has left the list and the first is untouched.
  EXPECT_EQ(listed, (QList<QUuid>{third, first}));
  AIChatSessionModelTesting::flushWrites(*session);
  EXPECT_TRUE(store().load(third).has_value());

  // A file that cannot be deleted (a folder with contents in its place):
  // a fresh conversation starts all the same, the error shows, and the
  // conversation whose file is still there stays listed.
  const auto blocked = store().fileURL(third);
  // The plain file has to go first, as a folder cannot be created under a name that a file holds.
  std::filesystem::remove(blocked);
  std::filesystem::create_directories(blocked / "kept");
  session->deleteActiveConversation();
  const QUuid fourth = session->activeConversationID();
  EXPECT_NE(fourth, third);
  EXPECT_TRUE(session->messages().isEmpty());
  ASSERT_TRUE(session->errorMessage());
  EXPECT_FALSE(session->errorMessage()->isEmpty());
  listed.clear();
  for (const auto& entry : session->conversationHistory()) listed.append(entry.id);
  // Dropping the third from the list would hide a conversation that still has something on disk.
  EXPECT_EQ(listed, (QList<QUuid>{fourth, third, first}));
  EXPECT_TRUE(std::filesystem::exists(blocked / "kept"));
  AIChatSessionModelTesting::flushWrites(*session);
  EXPECT_TRUE(store().load(fourth).has_value());
}

}  // namespace
}  // namespace OrvantaTest

namespace OrvantaTest {
namespace {

// Waits for at least count paths, so an extra call does not make it hang; callers then assert the
// exact size before they index. A timeout is only an expectation failure, which lets the caller go
// on to that assertion.
void waitUntilShown(const std::vector<std::filesystem::path>& shown, std::size_t count) {
  EXPECT_TRUE(waitUntil([&] { return shown.size() >= count; })) << count << " files were not shown";
}

TEST_F(ChatSessionTest, TheMenuShortcutsShowTheirFolderOrReport) {
  saveConversation("Garden", {userMessage("hello")}, 1);
  auto session = loadedSession();
  std::vector<std::filesystem::path> shown;
  // Collects the paths in the order shown instead of opening a file manager. The session holds a
  // reference to the vector through this callback.
  session->setFileRevealer([&](const std::filesystem::path& path) { shown.push_back(path); });

  session->recordActivity("Looked at the garden", "test", std::nullopt);
  session->exportDebugReport();
  // Written on a worker: the menu's click returns at once.
  EXPECT_TRUE(shown.empty());
  waitUntilShown(shown, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].parent_path(), root() / "Diagnostics" / "Reports");
  EXPECT_TRUE(std::filesystem::is_regular_file(shown[0]));
  EXPECT_FALSE(session->errorMessage());
  // The event recorded just before the export is in it.
  std::ifstream report(shown[0]);
  // Reads the whole report: the default-constructed iterator marks the end of the stream.
  const std::string text{std::istreambuf_iterator<char>(report), {}};
  EXPECT_NE(text.find("Looked at the garden"), std::string::npos);

  // Nothing is waited for here, unlike with the export: the folder is shown before the call
  // returns.
  session->openDiagnosticsFolder();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], root() / "Diagnostics");

  // With the folder gone, revealing the workspace has to create it again and still show the root,
  // not the folder itself.
  std::filesystem::remove_all(root() / "Projects");
  session->revealWorkspace();
  waitUntilShown(shown, 3);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], root());
  EXPECT_TRUE(std::filesystem::is_directory(root() / "Projects"));
}

TEST_F(ChatSessionTest, ADiagnosticsFolderThatCannotBeMadeIsShownAsTheError) {
  auto session = loadedSession();
  // The folder must be removed first, as a file cannot be opened for writing over it. The plain
  // file that takes its place then stops the folder from being made.
  std::filesystem::remove_all(root() / "Diagnostics");
  { std::ofstream blocker(root() / "Diagnostics"); }
  int shown = 0;
  session->setFileRevealer([&](const std::filesystem::path&) { ++shown; });
  session->openDiagnosticsFolder();
  EXPECT_TRUE(session->errorMessage());
  session->exportDebugReport();
  // The export may do its work on a worker, so the count is only final after the pool has
  // finished. Zero means neither call revealed a path.
  finishPoolWork();
  EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace OrvantaTest
