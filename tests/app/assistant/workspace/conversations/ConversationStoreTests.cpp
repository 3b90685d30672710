// The conversation store on a real folder: listing through the index, its
// repair, saving, loading, deleting, and what it refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "ConversationTestSupport.h"
#include "app/assistant/workspace/AIConversationFile.h"
#include "app/assistant/workspace/AIConversationStore.h"

namespace {

namespace fs = std::filesystem;
using namespace Orvanta;
using OrvantaTest::conversation;
using OrvantaTest::lstatOf;
using OrvantaTest::readBytes;
using OrvantaTest::utc;
using OrvantaTest::uuid;
using OrvantaTest::writeBytes;

// The IDs hold digits only, so upper and lower case look the same and a file name is simply the ID
// with ".json". Their text order is first, second, third.
constexpr const char* firstID = "11111111-1111-4111-8111-111111111111";
constexpr const char* secondID = "22222222-2222-4222-8222-222222222222";
constexpr const char* thirdID = "33333333-3333-4333-8333-333333333333";

// Gives each test its own temporary folder, removed with the fixture, and short forms of the
// store's calls that record a failure by themselves.
class ConversationStoreTest : public ::testing::Test {
 protected:
  fs::path root() const { return fs::path(folder_.path().toStdString()); }
  // Only the path: the fixture creates neither folder, so a test that writes files directly must
  // first save or list, which makes the store create them, or create them itself.
  fs::path conversations() const { return root() / "Workspace" / "Conversations"; }
  // A new store for every call. Nothing can be carried over in memory from a save to a later
  // listing, so the tests see only what is on disk.
  AIConversationStore store() const { return AIConversationStore(conversations()); }

  QList<AIConversationSummary> summaries() const {
    auto listed = store().loadSummaries();
    EXPECT_TRUE(listed.has_value()) << (listed ? "" : message(listed.error()).toStdString());
    // A failed listing has already been recorded as a failure, so the empty list returned here
    // cannot make a test for an empty listing pass.
    return listed.value_or(QList<AIConversationSummary>{});
  }
  static QList<QString> titles(const QList<AIConversationSummary>& list) {
    QList<QString> result;
    for (const auto& summary : list) result.append(summary.title);
    return result;
  }
  void save(const AIConversationRecord& record) const {
    auto saved = store().save(record);
    // A fatal assertion leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_TRUE(saved.has_value()) << message(saved.error()).toStdString();
  }

  QTemporaryDir folder_;
};

TEST_F(ConversationStoreTest, AFreshWorkspaceListsNothingAndGetsItsFolder) {
  // The listing has to come first, since it is what creates the folder whose mode is checked next.
  // 0700 gives access to the owner alone.
  EXPECT_TRUE(summaries().isEmpty());
  EXPECT_TRUE(fs::is_directory(conversations()));
  EXPECT_EQ(lstatOf(conversations()).st_mode & 0777, 0700u);
}

TEST_F(ConversationStoreTest, SavedRecordsLoadBackAndListNewestFirst) {
  AIConversationRecord older = conversation(firstID, "Older", "2025-02-01T10:00:00Z");
  older.messages = {OrvantaTest::chatMessage(AIChatMessage::Role::user, QStringLiteral("Hello / there"))};
  AIConversationRecord newer = conversation(secondID, "Newer", "2025-03-01T10:00:00.750Z");
  newer.createdAt = utc("2025-03-01T09:00:00.500Z");
  save(older);
  save(newer);

  EXPECT_EQ(titles(summaries()), (QList<QString>{"Newer", "Older"}));
  auto loaded = store().load(newer.id);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->createdAt, utc("2025-03-01T09:00:00Z"));  // the fraction is not kept
  EXPECT_EQ(loaded->updatedAt, utc("2025-03-01T10:00:00Z"));
  auto loadedOlder = store().load(older.id);
  ASSERT_TRUE(loadedOlder.has_value());
  // This record can be compared as a whole because its times have no fraction to lose.
  EXPECT_EQ(*loadedOlder, older);
  // The list entry made at saving agrees with the file, not with the fraction.
  EXPECT_EQ(summaries().first(), conversationSummary(*loaded));
  EXPECT_EQ(lstatOf(store().fileURL(newer.id)).st_mode & 0777, 0600u);
}

// Saved as third, first, second, so neither the order of saving nor its reverse would give the
// expected list.
TEST_F(ConversationStoreTest, EqualUpdateTimesAreOrderedByUUIDText) {
  save(conversation(thirdID, "Third", "2025-01-01T00:00:00Z"));
  save(conversation(firstID, "First", "2025-01-01T00:00:00Z"));
  save(conversation(secondID, "Second", "2025-01-01T00:00:00Z"));
  EXPECT_EQ(titles(summaries()), (QList<QString>{"First", "Second", "Third"}));
}

TEST_F(ConversationStoreTest, AnUnchangedFileIsListedFromTheIndexWithoutBeingRead) {
  save(conversation(firstID, "Indexed title", "2025-01-01T00:00:00Z"));
  const fs::path file = store().fileURL(uuid(firstID));
  // Size and modification time are what ties an index entry to its file, so both are noted before
  // the content is overwritten.
  const struct stat before = lstatOf(file);
  // Same size, same modification time, unreadable content: only the index
  // can still name it.
  writeBytes(file, std::string(static_cast<std::size_t>(before.st_size), '#'));
  // The utimensat call takes the access time first and the modification time second. Overwriting
  // the file has moved the latter, so it is put back to the nanosecond.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(titles(summaries()), (QList<QString>{"Indexed title"}));

  // A millisecond off and the entry no longer holds: the file is read, fails
  // to decode and is left out, but stays on disk.
  struct timespec later[2] = {before.st_atim, before.st_mtim};
  // The nanoseconds must stay below 1,000,000,000 or utimensat refuses them. The remainder sees to
  // that: 999,500,000 becomes 500,000, which is earlier and not later, but still differs from the
  // time in the index.
  later[1].tv_nsec = (later[1].tv_nsec + 1'000'000) % 1'000'000'000;
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(summaries().isEmpty());
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(ConversationStoreTest, AFileChangedOutsideIsReadAgainAndTheIndexRewritten) {
  save(conversation(firstID, "Before", "2025-01-01T00:00:00Z"));
  AIConversationRecord edited = conversation(firstID, "After a longer edit", "2025-01-02T00:00:00Z");
  // Written past the store, so the index still describes the old file. The new title is 13
  // characters longer than "Before", so the sizes differ even if both writes fall on the same
  // modification time.
  writeBytes(store().fileURL(edited.id), *conversationFileText(edited));

  EXPECT_EQ(titles(summaries()), (QList<QString>{"After a longer edit"}));
  // The index is read from disk to show that the listing stored its correction and did not merely
  // return the right titles.
  auto index = AIConversationStore::decodeSummaryIndex(readBytes(store().indexURL()));
  ASSERT_TRUE(index.has_value());
  ASSERT_EQ(index->size(), 1u);
  EXPECT_EQ(index->begin()->second.summary.title, QStringLiteral("After a longer edit"));
  EXPECT_EQ(index->begin()->second.size, static_cast<std::int64_t>(fs::file_size(store().fileURL(edited.id))));

  // Listing again changes nothing, so the index is not replaced.
  const ino_t inode = lstatOf(store().indexURL()).st_ino;
  summaries();
  EXPECT_EQ(lstatOf(store().indexURL()).st_ino, inode);
}

TEST_F(ConversationStoreTest, ListsOnlyVisibleRegularJSONFiles) {
  save(conversation(firstID, "Saved", "2025-01-03T00:00:00Z"));
  const AIConversationRecord capital = conversation(secondID, "Capital extension", "2025-01-02T00:00:00Z");
  // The extension counts in any letter case, and the name need not match the ID inside: this file
  // holds the second ID.
  writeBytes(conversations() / "copy.JSON", *conversationFileText(capital));
  // A valid conversation with the newest date. If one of the rules for names or file types let it
  // through, it would head the list.
  const std::string other = *conversationFileText(conversation(thirdID, "Never listed", "2025-01-04T00:00:00Z"));
  fs::create_directory(conversations() / "folder.json");
  writeBytes(conversations() / ".hidden.json", other);
  writeBytes(conversations() / "notes.txt", other);
  writeBytes(conversations() / "broken.json", "{\"id\": ");
  writeBytes(root() / "outside.json", other);
  fs::create_symlink(root() / "outside.json", conversations() / "link.json");
  // Opening a pipe for reading normally waits for a writer, so a listing that opened this one like
  // an ordinary file would hang.
  ASSERT_EQ(::mkfifo((conversations() / "pipe.json").c_str(), 0600), 0);

  EXPECT_EQ(titles(summaries()), (QList<QString>{"Saved", "Capital extension"}));
  EXPECT_TRUE(fs::exists(conversations() / "broken.json"));  // listing never deletes
  auto index = AIConversationStore::decodeSummaryIndex(readBytes(store().indexURL()));
  ASSERT_TRUE(index.has_value());
  // The index holds just the two listed files. The broken one gets no entry, although it stays on
  // disk.
  std::vector<std::string> keys;
  for (const auto& [name, entry] : *index) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"11111111-1111-4111-8111-111111111111.json", "copy.JSON"}));
}

// The bytes serve neither "missing" nor "torn": the test makes those two from the good index
// itself.
struct DamagedIndex {
  const char* name;
  std::string bytes;
};

class DamagedIndexTest : public ConversationStoreTest, public ::testing::WithParamInterface<DamagedIndex> {};

TEST_P(DamagedIndexTest, IsRebuiltFromTheConversationFiles) {
  save(conversation(firstID, "One", "2025-01-01T00:00:00Z"));
  save(conversation(secondID, "Two", "2025-01-02T00:00:00Z"));
  const std::string goodIndex = readBytes(store().indexURL());
  if (std::string_view(GetParam().name) == "missing") {
    fs::remove(store().indexURL());
  } else if (std::string_view(GetParam().name) == "torn") {
    // Half of a good index starts out like a valid one but breaks off in the middle.
    writeBytes(store().indexURL(), goodIndex.substr(0, goodIndex.size() / 2));
  } else {
    writeBytes(store().indexURL(), GetParam().bytes);
  }

  EXPECT_EQ(titles(summaries()), (QList<QString>{"Two", "One"}));
  // The rebuilt index equals the first byte for byte, so its content follows from the conversation
  // files and not from the way it came about.
  EXPECT_EQ(readBytes(store().indexURL()), goodIndex);
}

// The garbage text starts with a zero byte, hence the explicit length of 11: three bytes, a space
// and seven letters. The last two cases are well-formed. One names a file that does not exist and
// must vanish; the other gives size 1 for a real file, so its title "Stale" must give way to the
// one in the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedIndexTest,
    ::testing::Values(DamagedIndex{"missing", ""}, DamagedIndex{"torn", ""}, DamagedIndex{"empty", ""},
                      DamagedIndex{"garbage", std::string("\x00\xff\xfe garbage", 11)},
                      DamagedIndex{"array", "[]"},
                      DamagedIndex{"staleEntryOfAVanishedFile",
                                   R"({"gone.json":{"summary":{"id":"33333333-3333-4333-8333-333333333333","title":"Gone","createdAt":0,"updatedAt":0},"size":1,"modifiedAt":0}})"},
                      DamagedIndex{"wrongSizeEntry",
                                   R"({"11111111-1111-4111-8111-111111111111.json":{"summary":{"id":"11111111-1111-4111-8111-111111111111","title":"Stale","createdAt":0,"updatedAt":0},"size":1,"modifiedAt":0}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConversationStoreTest, AnIndexThatIsALinkIsNeitherTrustedNorFollowed) {
  save(conversation(firstID, "One", "2025-01-01T00:00:00Z"));
  const std::string decoy =
      R"({"11111111-1111-4111-8111-111111111111.json":{"summary":{"id":"11111111-1111-4111-8111-111111111111","title":"Decoy","createdAt":0,"updatedAt":0},"size":1,"modifiedAt":0}})";
  writeBytes(root() / "decoy.json", decoy);
  // The real index has to go first, since a link cannot be created over an existing file.
  fs::remove(store().indexURL());
  fs::create_symlink(root() / "decoy.json", store().indexURL());

  EXPECT_EQ(titles(summaries()), (QList<QString>{"One"}));
  save(conversation(secondID, "Two", "2025-01-02T00:00:00Z"));
  // Both the listing and the save have a reason to write the index, and neither may reach the file
  // behind the link.
  EXPECT_EQ(readBytes(root() / "decoy.json"), decoy);
}

TEST_F(ConversationStoreTest, RefusesAConversationsFolderThatIsALink) {
  fs::create_directories(root() / "Workspace");
  fs::create_directory(root() / "elsewhere");
  // The link points to a real, writable folder, so a store that followed it would succeed. The
  // error must therefore come from the link itself.
  fs::create_symlink(root() / "elsewhere", conversations());
  auto saved = store().save(conversation(firstID, "One", "2025-01-01T00:00:00Z"));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(std::get<std::error_code>(saved.error()), std::errc::too_many_symbolic_link_levels);
  EXPECT_FALSE(store().loadSummaries().has_value());
  // Neither a conversation nor an index may have been left behind the link.
  EXPECT_TRUE(fs::is_empty(root() / "elsewhere"));
}

// A link in the workspace's own place (another user's folder) is refused
// for every listing, load, save and delete, and its conversations stay.
TEST_F(ConversationStoreTest, RefusesAWorkspaceThatIsALink) {
  // Here the link is one level higher and the Conversations folder behind it is a real one, so
  // looking only at the last part of the path would not notice it.
  const fs::path planted = root() / "planted";
  fs::create_directories(planted / "Conversations");
  writeBytes(planted / "Conversations" / (std::string(firstID) + ".json"), "{}");
  fs::create_symlink(planted, root() / "Workspace");
  // A generic lambda, because the four calls return different result types. It asks for the
  // particular error, so a failure for some other reason, such as the "{}" that is no valid
  // conversation, does not count.
  const auto refused = [](const auto& result) {
    return !result.has_value() &&
           std::get<std::error_code>(result.error()) == std::errc::too_many_symbolic_link_levels;
  };
  EXPECT_TRUE(refused(store().loadSummaries()));
  EXPECT_TRUE(refused(store().load(uuid(firstID))));
  EXPECT_TRUE(refused(store().save(conversation(secondID, "Two", "2025-01-02T00:00:00Z"))));
  EXPECT_TRUE(refused(store().deleteConversation(uuid(firstID))));
  // The refused delete must leave the file as it was, and the refused save must not add one beside
  // it.
  EXPECT_EQ(readBytes(planted / "Conversations" / (std::string(firstID) + ".json")), "{}");
  EXPECT_FALSE(fs::exists(planted / "Conversations" / (std::string(secondID) + ".json")));
}

TEST_F(ConversationStoreTest, LoadFailsWithTheFileSystemsOrTheDecodersError) {
  // Listing first creates the folder. The next error then concerns the missing file alone, and the
  // files written below have a place to go.
  ASSERT_TRUE(summaries().isEmpty());
  auto missing = store().load(uuid(firstID));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(std::get<std::error_code>(missing.error()), std::errc::no_such_file_or_directory);

  writeBytes(store().fileURL(uuid(secondID)), "not json");
  auto garbage = store().load(uuid(secondID));
  ASSERT_FALSE(garbage.has_value());
  // An error is either a system error code or a decoding error; text that cannot be parsed is
  // reported as the second kind.
  EXPECT_TRUE(std::holds_alternative<KestrelwoodCore::DecodingError>(garbage.error()));

  // The target is a valid conversation, so the link is the only reason to refuse it.
  writeBytes(root() / "outside.json", *conversationFileText(conversation(thirdID, "Outside", "2025-01-01T00:00:00Z")));
  fs::create_symlink(root() / "outside.json", store().fileURL(uuid(thirdID)));
  auto linked = store().load(uuid(thirdID));
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(std::get<std::error_code>(linked.error()), std::errc::too_many_symbolic_link_levels);
  // Nor does saving write through the link.
  EXPECT_FALSE(store().save(conversation(thirdID, "Replaced", "2025-01-01T00:00:00Z")).has_value());
  EXPECT_NE(readBytes(root() / "outside.json").find("Outside"), std::string::npos);
}

TEST_F(ConversationStoreTest, DeletingOneConversationKeepsTheOthers) {
  save(conversation(firstID, "One", "2025-01-01T00:00:00Z"));
  save(conversation(secondID, "Two", "2025-01-02T00:00:00Z"));
  ASSERT_TRUE(store().deleteConversation(uuid(secondID)).has_value());
  EXPECT_FALSE(fs::exists(store().fileURL(uuid(secondID))));
  // Read before anything is listed, since a listing would repair the index and hide a delete that
  // had forgotten it.
  auto index = AIConversationStore::decodeSummaryIndex(readBytes(store().indexURL()));
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->size(), 1u);
  EXPECT_TRUE(index->contains(conversationFileName(uuid(firstID))));
  EXPECT_EQ(titles(summaries()), (QList<QString>{"One"}));
}

TEST_F(ConversationStoreTest, DeletingAnIDWithoutAFileTouchesNothing) {
  save(conversation(firstID, "One", "2025-01-01T00:00:00Z"));
  // An entry for a file that is gone would be dropped by any index write.
  const std::string stale =
      R"({"33333333-3333-4333-8333-333333333333.json":{"summary":{"id":"33333333-3333-4333-8333-333333333333","title":"Gone","createdAt":0,"updatedAt":0},"size":1,"modifiedAt":0}})";
  // This also drops the entry of the first conversation, so an index write of any kind would
  // change the bytes.
  writeBytes(store().indexURL(), stale);
  const struct stat before = lstatOf(store().indexURL());
  // Deleting an ID without a file counts as success.
  ASSERT_TRUE(store().deleteConversation(uuid(thirdID)).has_value());
  const struct stat after = lstatOf(store().indexURL());
  EXPECT_EQ(readBytes(store().indexURL()), stale);
  // Equal bytes alone would not rule out a rewrite with the same content; the inode shows that the
  // file was not replaced.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(ConversationStoreTest, DeletingALinkedConversationRemovesOnlyTheLink) {
  ASSERT_TRUE(summaries().isEmpty());
  writeBytes(root() / "outside.json", "keep me");
  fs::create_symlink(root() / "outside.json", store().fileURL(uuid(firstID)));
  ASSERT_TRUE(store().deleteConversation(uuid(firstID)).has_value());
  // A plain exists follows links and would be asking about the target; symlink_status looks at the
  // link itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status(store().fileURL(uuid(firstID)))));
  EXPECT_EQ(readBytes(root() / "outside.json"), "keep me");
}

TEST_F(ConversationStoreTest, DeleteAllRemovesTheConversationsAndTheIndexOnly) {
  save(conversation(firstID, "One", "2025-01-01T00:00:00Z"));
  save(conversation(secondID, "Two", "2025-01-02T00:00:00Z"));
  // What goes is what has a visible name ending in .json in any letter case, whether or not its
  // content is valid. That takes in a folder with a file inside, which a plain removal would
  // refuse, and a link, whose target stays.
  writeBytes(conversations() / "copy.JSON", "{}");
  fs::create_directory(conversations() / "folder.json");
  writeBytes(conversations() / "folder.json" / "inside.txt", "x");
  writeBytes(conversations() / "notes.txt", "keep");
  writeBytes(conversations() / ".hidden.json", "keep");
  writeBytes(root() / "outside.json", "keep");
  fs::create_symlink(root() / "outside.json", conversations() / "link.json");

  ASSERT_TRUE(store().deleteAll().has_value());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(conversations())) left.push_back(entry.path().filename().string());
  // The iterator gives the entries in no particular order, so they are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".hidden.json", "notes.txt"}));
  EXPECT_EQ(readBytes(root() / "outside.json"), "keep");
  EXPECT_TRUE(summaries().isEmpty());
  // Nothing to delete is no error either.
  EXPECT_TRUE(store().deleteAll().has_value());
}

// Both versions have the same ID and so share one file. They differ in title and in length, 200
// messages against none, so a mixture of the two would show as a title with the wrong number of
// messages or as a file that fails to decode.
TEST_F(ConversationStoreTest, AReaderDuringSavesSeesTheOldOrTheNewFile) {
  AIConversationRecord shortVersion = conversation(firstID, "Short", "2025-01-01T00:00:00Z");
  AIConversationRecord longVersion = conversation(firstID, "Long", "2025-01-02T00:00:00Z");
  for (int i = 0; i < 200; ++i) {
    longVersion.messages.append(OrvantaTest::chatMessage(AIChatMessage::Role::user, QString(50, u'x')));
  }
  // The file must exist before the writer starts; otherwise the first load could find nothing.
  save(shortVersion);
  // Each thread has its own copy: the store is a value with nothing shared.
  std::thread writer([copy = store(), &shortVersion, &longVersion] {
    // Even rounds write the long version and odd ones the short, so each save changes the content.
    // The records are captured by reference, which holds because both threads only read them and
    // the writer is joined before they go out of scope.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(copy.save(i % 2 == 0 ? longVersion : shortVersion).has_value());
  });
  for (int i = 0; i < 100; ++i) {
    auto loaded = store().load(shortVersion.id);
    ASSERT_TRUE(loaded.has_value()) << message(loaded.error()).toStdString();
    EXPECT_TRUE(loaded->title == u"Short" || loaded->title == u"Long");
    EXPECT_EQ(loaded->messages.size(), loaded->title == u"Long" ? 200 : 0);
    auto listed = store().loadSummaries();
    ASSERT_TRUE(listed.has_value());
    // Exactly one entry at every moment: the file is never missing from the list, and nothing
    // written on the way to replacing it is listed as a conversation.
    EXPECT_EQ(listed->size(), 1);
  }
  writer.join();
}

}  // namespace
