// The conversation file and the index file, byte for byte, and how strictly
// a conversation file is read.
#include <gtest/gtest.h>

#include "ConversationTestSupport.h"
#include "app/assistant/workspace/AIConversationFile.h"
#include "app/assistant/workspace/AIConversationStore.h"

namespace {

using namespace Orvanta;
using OrvantaTest::chatMessage;
using OrvantaTest::utc;
using OrvantaTest::uuid;

// Sets every optional part of a record, so the golden file shows each of them. The title and texts
// carry a slash, a letter outside ASCII, quotes and a line break to pin how strings are escaped,
// and createdAt has a fraction that the file will lose.
AIConversationRecord fullRecord() {
  AIConversationRecord record;
  record.id = uuid("6f1c2b3a-9d4e-4f00-8a11-0123456789ab");
  record.title = QStringLiteral("Trip to Zürich / notes");
  record.createdAt = utc("2025-03-04T05:06:07.250Z");
  record.updatedAt = utc("2025-03-05T10:00:00Z");
  AIChatMessage question =
      chatMessage(AIChatMessage::Role::user, QStringLiteral("Plan a trip to Zürich \"soon\""),
                  uuid("11111111-2222-4333-8444-555555555555"));
  AIChatAttachment map;
  map.id = uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
  map.kind = AIChatAttachment::Kind::image;
  map.relativePath = QStringLiteral("Projects/trip/map.png");
  map.displayName = QStringLiteral("map.png");
  map.mimeType = QStringLiteral("image/png");
  map.modelInput = true;
  question.attachments = QList<AIChatAttachment>{map};
  record.messages = {question, chatMessage(AIChatMessage::Role::assistant, QStringLiteral("Day 1: the old town.\nDay 2: the lake."),
                                           uuid("66666666-7777-4888-8999-000000000000"))};
  record.compactedSummary = QStringLiteral("The user plans a trip.");
  // The same ID as the question's, so the compacted part ends at a message that is in the record.
  record.compactedThroughMessageID = uuid("11111111-2222-4333-8444-555555555555");
  record.summaryVersion = 2;
  return record;
}

// Leaves the messages, the summary and the optional members at their defaults. One millisecond
// before the new year shows how the fraction goes: dropping it keeps 23:59:59, where rounding
// would move the date into 2025.
AIConversationRecord minimalRecord() {
  AIConversationRecord record;
  record.id = uuid("00000000-0000-4000-8000-00000000000f");
  record.title = QStringLiteral("New Conversation");
  record.createdAt = utc("2024-12-31T23:59:59.999Z");
  record.updatedAt = utc("2025-01-01T00:00:00Z");
  return record;
}

// What a record reads back as: the file keeps whole seconds.
AIConversationRecord asStored(AIConversationRecord record) {
  record.createdAt = wholeSeconds(record.createdAt);
  record.updatedAt = wholeSeconds(record.updatedAt);
  return record;
}

// The name is both the golden file's name and the source of the test's name. The record is given
// as a function so that it is built inside the running test and not while the cases are being
// registered.
struct GoldenRecord {
  const char* name;
  AIConversationRecord (*make)();
};

class ConversationFileGolden : public ::testing::TestWithParam<GoldenRecord> {};

TEST_P(ConversationFileGolden, WritesTheGoldenBytesAndReadsThemBack) {
  const AIConversationRecord record = GetParam().make();
  auto text = conversationFileText(record);
  ASSERT_TRUE(text.has_value());
  OrvantaTest::expectGolden(GetParam().name, *text);

  // Decoding starts from the stored fixture, not from the text just written, so an error made
  // alike in writing and reading cannot cancel itself out.
  auto json = parseConversationJSON(OrvantaTest::fixture(GetParam().name));
  ASSERT_TRUE(json.has_value());
  auto decoded = decodeAIConversationRecord(*json);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, asStored(record));
  // Once the fractions are gone a record is stable: writing what was read gives the same bytes
  // again.
  EXPECT_EQ(conversationFileText(*decoded), text);
}

INSTANTIATE_TEST_SUITE_P(Records, ConversationFileGolden,
                         ::testing::Values(GoldenRecord{"conversation-full.json", fullRecord},
                                           GoldenRecord{"conversation-minimal.json", minimalRecord}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a case
                           // name, so "conversation-full.json" loses its ending and its hyphen and
                           // becomes "conversationfull".
                           std::string name = info.param.name;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

TEST(ConversationFile, NamesTheFileByTheUpperCaseUUID) {
  // The ID is given in lower case to show that the name does not depend on how it was written.
  EXPECT_EQ(conversationFileName(uuid("6f1c2b3a-9d4e-4f00-8a11-0123456789ab")), "6F1C2B3A-9D4E-4F00-8A11-0123456789AB.json");
}

// Each text is valid JSON, so readable says whether the record decoder, not the JSON parser,
// accepts it.
struct DecodingCase {
  const char* name;
  const char* json;
  bool readable;
};

// A minimal valid file is {"id", "title", "createdAt", "updatedAt", "messages",
// "compactedSummary"}; each case changes one thing.
const DecodingCase decodingCases[] = {
    {"minimal", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":""})", true},
    {"lowerCaseUUIDAndExtraMembers", R"({"id":"00000000-0000-4000-8000-00000000000f","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":"","later":{"x":1}})", true},
    {"optionalsNull", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":"","compactedThroughMessageID":null,"summaryVersion":null})", true},
    {"offsetDate", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T01:00:00+01:00","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":""})", true},
    {"missingCompactedSummary", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[]})", false},
    {"missingMessages", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","compactedSummary":""})", false},
    {"numericDate", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":757382400,"updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":""})", false},
    {"fractionalDate", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00.5Z","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":""})", false},
    {"badUUID", R"({"id":"not-a-uuid","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":""})", false},
    {"badThroughID", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":"","compactedThroughMessageID":"x"})", false},
    {"fractionalVersion", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[],"compactedSummary":"","summaryVersion":1.5})", false},
    {"badMessage", R"({"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","messages":[{"id":"00000000-0000-4000-8000-000000000001","role":"system","text":"x"}],"compactedSummary":""})", false},
    {"notAnObject", R"([1,2,3])", false},
};

class ConversationFileDecoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(ConversationFileDecoding, ReadsOnlyWellFormedFiles) {
  auto json = parseConversationJSON(GetParam().json);
  // Parsing must succeed for every case, even the plain array; a refusal can then come only from
  // decodeAIConversationRecord.
  ASSERT_TRUE(json.has_value());
  auto record = decodeAIConversationRecord(*json);
  EXPECT_EQ(record.has_value(), GetParam().readable);
  if (record) {
    // All readable cases describe the same record, so one set of checks serves them. The
    // lower-case ID equals the upper-case one, 01:00 at offset +01:00 is midnight UTC, and an
    // optional member that is null reads the same as one that is absent.
    EXPECT_EQ(record->id, uuid("00000000-0000-4000-8000-00000000000f"));
    EXPECT_EQ(record->createdAt, utc("2025-01-01T00:00:00Z"));
    EXPECT_FALSE(record->compactedThroughMessageID.has_value());
    EXPECT_FALSE(record->summaryVersion.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversationFileDecoding, ::testing::ValuesIn(decodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike a conversation file, the index keeps fractions: the .250 in updatedAt and the six
// decimals of modifiedAt must survive the round trip. The second entry covers a size of zero and a
// negative modification time.
AIConversationStore::SummaryIndex goldenIndex() {
  AIConversationStore::SummaryIndex index;
  index["6F1C2B3A-9D4E-4F00-8A11-0123456789AB.json"] = {
      {uuid("6f1c2b3a-9d4e-4f00-8a11-0123456789ab"), QStringLiteral("Trip to Zürich / notes"),
       utc("2025-03-04T05:06:07Z"), utc("2025-03-05T10:00:00.250Z")},
      1234,
      762'869'521.123456};
  index["00000000-0000-4000-8000-00000000000F.json"] = {
      {uuid("00000000-0000-4000-8000-00000000000f"), QStringLiteral("New Conversation"), utc("2001-01-01T00:00:00Z"),
       utc("2001-01-01T00:00:01Z")},
      0,
      -1.5};
  return index;
}

// Writing is compared with the golden file and reading starts from that file, so each direction is
// checked against fixed bytes and not against the other.
TEST(SummaryIndexFile, WritesTheGoldenBytesAndReadsThemBack) {
  auto text = AIConversationStore::summaryIndexText(goldenIndex());
  ASSERT_TRUE(text.has_value());
  OrvantaTest::expectGolden("summaries-index.json", *text);
  auto decoded = AIConversationStore::decodeSummaryIndex(OrvantaTest::fixture("summaries-index.json"));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, goldenIndex());
}

TEST(SummaryIndexFile, RefusesEntriesOfTheWrongShape) {
  // In order: a date given as text, a size with a fraction, no modifiedAt, no summary, an entry
  // that is an array, an array at the top, and a text lacking its last brace. One bad entry
  // refuses the whole index, and text that is not JSON is refused by the same call, which does its
  // own parsing.
  for (const char* text : {
           R"({"a.json":{"summary":{"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":"2025-01-01T00:00:00Z","updatedAt":0},"size":1,"modifiedAt":0}})",
           R"({"a.json":{"summary":{"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":0,"updatedAt":0},"size":1.5,"modifiedAt":0}})",
           R"({"a.json":{"summary":{"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":0,"updatedAt":0},"size":1}})",
           R"({"a.json":{"size":1,"modifiedAt":0}})",
           R"({"a.json":[]})",
           R"([])",
           R"({"a.json":{"summary":{"id":"00000000-0000-4000-8000-00000000000F","title":"t","createdAt":0,"updatedAt":0},"size":1,"modifiedAt":0})",
       }) {
    EXPECT_FALSE(AIConversationStore::decodeSummaryIndex(text).has_value()) << text;
  }
}

}  // namespace
