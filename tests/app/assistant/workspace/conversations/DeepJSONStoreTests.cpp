// The conversation store's files nested 100,000 deep: a conversation file is
// refused as not valid JSON, left out of the list and left as it is (its
// store keeps damaged files in place); the index is rebuilt.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConversationTestSupport.h"
#include "app/assistant/workspace/AIConversationFile.h"
#include "app/assistant/workspace/AIConversationStore.h"
#include "app/support/DeepJSONText.h"

namespace {

namespace fs = std::filesystem;
using namespace Orvanta;

constexpr const char* keptConversationID = "44444444-4444-4444-8444-444444444444";
constexpr const char* deepConversationID = "55555555-5555-4555-8555-555555555555";

// Each round damages one file in a fresh folder, so the two kinds of damage never meet. The deep
// conversation sits beside a good one, which has to stay listed and loadable in both rounds.
TEST(DeepConversationJSON, EachFileIsRefusedAndTheStoreGoesOn) {
  // The two texts are the ends of an otherwise complete record: the nesting goes where the value
  // of "messages" belongs, so depth is all that sets this file apart.
  const std::string deepConversation = OrvantaTest::withDeeplyNestedJSON(
      std::string(R"({"id":")") + deepConversationID + R"(","title":"Deep","createdAt":"2025-01-01T00:00:00Z",)"
                                                        R"("updatedAt":"2025-01-03T00:00:00Z","messages":)",
      R"(,"compactedSummary":""})");
  const std::string deepIndex = OrvantaTest::withDeeplyNestedJSON(R"({"x.json":{"summary":)", "}}");
  enum class Damaged { conversationFile, index };
  for (const Damaged damaged : {Damaged::conversationFile, Damaged::index}) {
    SCOPED_TRACE(damaged == Damaged::conversationFile ? "conversation file" : "index");
    QTemporaryDir folder;
    const AIConversationStore store(fs::path(folder.path().toStdString()) / "Conversations");
    ASSERT_TRUE(store.save(OrvantaTest::conversation(keptConversationID, "Kept", "2025-01-02T00:00:00Z")));
    // Taken right after the save, this is the index the store wrote itself for the one kept
    // conversation.
    const std::string goodIndex = OrvantaTest::readBytes(store.indexURL());
    const fs::path deepFile =
        damaged == Damaged::conversationFile ? store.fileURL(OrvantaTest::uuid(deepConversationID)) : store.indexURL();
    OrvantaTest::writeBytes(deepFile, damaged == Damaged::conversationFile ? deepConversation : deepIndex);

    const auto listed = store.loadSummaries();
    ASSERT_TRUE(listed.has_value()) << message(listed.error()).toStdString();
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->front().title, QStringLiteral("Kept"));
    // This must follow loadSummaries, the only call since the damage that could have restored the
    // index. In the index round the bytes are rebuilt from the kept conversation's file; in the
    // other round the deep file must have added no entry.
    EXPECT_EQ(OrvantaTest::readBytes(store.indexURL()), goodIndex);
    if (damaged == Damaged::conversationFile) {
      const auto loaded = store.load(OrvantaTest::uuid(deepConversationID));
      ASSERT_FALSE(loaded.has_value());
      EXPECT_EQ(message(loaded.error()),
                QStringLiteral("The value of the data is corrupted: The given data was not valid JSON."));
      // Read after both the listing and the load, so neither may have rewritten, moved or deleted
      // the file.
      EXPECT_EQ(OrvantaTest::readBytes(deepFile), deepConversation);
    }
    EXPECT_TRUE(store.load(OrvantaTest::uuid(keptConversationID)).has_value());
  }
}

}  // namespace
