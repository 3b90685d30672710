// The token estimate, the compaction plan's gate, cut, budget and clean end,
// and the instructions text.
#include <gtest/gtest.h>

#include "ConversationTestSupport.h"
#include "app/assistant/workspace/AIConversationCompaction.h"

namespace {

using namespace Orvanta;
using Role = AIChatMessage::Role;

// Goes through UCS-4 so that a scalar can be given by its number, which lets the cases sit exactly
// on the edges of the CJK ranges.
QString repeated(char32_t scalar, int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QString::fromUcs4(&scalar, 1);
  return text;
}

struct EstimateCase {
  const char* name;
  QString text;
  std::int64_t tokens;
};

class TokenEstimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(TokenEstimate, CountsCJKScalarsAndTheRestByBytes) {
  EXPECT_EQ(AIConversationCompaction::estimatedTokens(GetParam().text), GetParam().tokens);
}

// The expected values fit one token for each CJK scalar plus the UTF-8 bytes of the rest divided
// by 3.6, rounded up. 36 ASCII letters give 10 and 37 give 11; "ab中" gives 1 + 1; three two-byte
// letters are 6 bytes and give 2. Ten scalars just outside a range are 30 bytes and give 9, while
// ten inside give 10, so each edge case shows on which side of the range a scalar falls.
INSTANTIATE_TEST_SUITE_P(
    Texts, TokenEstimate,
    ::testing::Values(EstimateCase{"empty", QString(), 0}, EstimateCase{"ascii36", QString(36, u'a'), 10},
                      EstimateCase{"ascii37", QString(37, u'a'), 11}, EstimateCase{"ascii1", QStringLiteral("a"), 1},
                      EstimateCase{"ideographs10", QStringLiteral("一二三四五六七八九十"), 10},
                      EstimateCase{"mixed", QStringLiteral("ab中"), 2},
                      EstimateCase{"twoByteLetters", QStringLiteral("ééé"), 2},
                      EstimateCase{"emojiIsNotCJK", QStringLiteral("😀"), 2},
                      EstimateCase{"belowFirstRange", repeated(0x2E7F, 10), 9},
                      EstimateCase{"firstRangeStart", repeated(0x2E80, 10), 10},
                      EstimateCase{"firstRangeEnd", repeated(0x9FFF, 10), 10},
                      EstimateCase{"afterFirstRange", repeated(0xA000, 10), 9},
                      EstimateCase{"secondRange", repeated(0xF900, 5) + repeated(0xFAFF, 5), 10},
                      EstimateCase{"afterSecondRange", repeated(0xFB00, 10), 9}),
    [](const auto& info) { return std::string(info.param.name); });

// A message costs 8 tokens on top of its text, and an empty list costs nothing.
TEST(TokenEstimate, MessagesAddEightEachAndIgnoreAttachments) {
  AIChatMessage withAttachment = OrvantaTest::chatMessage(Role::user, QString(36, u'a'));
  withAttachment.attachments = QList<AIChatAttachment>{AIChatAttachment{}};
  EXPECT_EQ(AIConversationCompaction::estimatedTokens(QList<AIChatMessage>{}), 0);
  EXPECT_EQ(AIConversationCompaction::estimatedTokens({OrvantaTest::chatMessage(Role::user, QString())}), 8);
  // 8 for the empty message plus 8 + 10 for the 36 letters makes 26; the attachment adds nothing.
  EXPECT_EQ(AIConversationCompaction::estimatedTokens({OrvantaTest::chatMessage(Role::assistant, QString()), withAttachment}),
            26);
}

// A conversation described by its roles ('u', 'a') with empty texts, then
// texts of CJK ideographs (one token each) set at given positions.
QList<AIChatMessage> messages(const std::string& roles, std::vector<std::pair<int, int>> ideographs = {}) {
  QList<AIChatMessage> list;
  for (char role : roles) list.append(OrvantaTest::chatMessage(role == 'u' ? Role::user : Role::assistant, QString()));
  // The text replaces the empty one, so a message set to count ideographs weighs count + 8 in the
  // token estimate.
  for (auto [index, count] : ideographs) list[index].text = repeated(0x4E00, count);
  return list;
}

std::string alternating(int count, char first = 'u') {
  std::string roles;
  // With first 'u' the even positions are user messages; with 'a' they are assistant messages, so
  // alternating(7, 'a') is "auauaua".
  for (int i = 0; i < count; ++i) roles += (i % 2 == 0) == (first == 'u') ? 'u' : 'a';
  return roles;
}

// The chunk is the number of messages, counted from the start of the conversation, that the plan
// should compact.
struct PlanCase {
  const char* name;
  QList<AIChatMessage> conversation;
  qsizetype chunk;  // 0: no plan
};

// The cases pin the gate and the cut. Eight messages are never compacted, however long. Beyond
// that, 20 messages or an estimate of 10,000 tokens opens the gate. The last eight messages stay
// out of the chunk, and the cut moves back to the nearest user message at or before that point:
// with 19 messages the limit is index 11, an assistant message, so the cut falls at 10. Without
// such a user message the cut stays at the limit.
class CompactionPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CompactionPlan, TakesTheExpectedChunk) {
  const auto& conversation = GetParam().conversation;
  const auto plan = AIConversationCompaction::plan(conversation);
  if (GetParam().chunk == 0) {
    EXPECT_FALSE(plan.has_value());
    return;
  }
  ASSERT_TRUE(plan.has_value());
  const QList<AIChatMessage> expected = conversation.first(GetParam().chunk);
  EXPECT_EQ(plan->messages, expected);
  EXPECT_EQ(plan->compactedMessageCount, GetParam().chunk);
  EXPECT_EQ(plan->compactedThroughMessageID, expected.last().id);
  // A chunk must end on an assistant message, so a question is not compacted away from its answer.
  EXPECT_EQ(plan->messages.last().role, Role::assistant);
  EXPECT_EQ(plan->estimatedTokens, AIConversationCompaction::estimatedTokens(expected));
}

// For the budget of 12,000 a message counts its text plus 32, not the 8 of the estimate. 11,808 +
// 6 * 32 is exactly 12,000, so six messages fit. 11,969 + 32 is 12,001, so not even the first fits
// and there is no plan. In the last case index 3 would bring the sum to 12,128; the messages up to
// index 2 fit, but index 2 is a user message, so the chunk is 2.
INSTANTIATE_TEST_SUITE_P(
    Conversations, CompactionPlan,
    ::testing::Values(
        PlanCase{"eightLongMessagesNever", messages(alternating(8), {{0, 50'000}, {1, 50'000}}), 0},
        // 19 messages add 8 each; one text of 9,847 tokens makes 9,999 in all.
        PlanCase{"nineteenBelowTenThousand", messages(alternating(19), {{4, 9'847}}), 0},
        PlanCase{"nineteenAtTenThousand", messages(alternating(19), {{16, 9'848}}), 10},
        // Nine messages: the cut is the user message at index 1.
        PlanCase{"nineAtTenThousand", messages("au" + alternating(7, 'a'), {{5, 9'928}}), 1},
        PlanCase{"nineBelowTenThousand", messages("au" + alternating(7, 'a'), {{5, 9'927}}), 0},
        PlanCase{"twentyShortAlternating", messages(alternating(20)), 12},
        PlanCase{"twentyFirstIsTheOnlyUser", messages("u" + std::string(19, 'a')), 0},
        PlanCase{"noUserBeforeTheLastEight", messages(std::string(13, 'a') + alternating(7)), 12},
        PlanCase{"userMessagesOnlyAtTheStartAndLate", messages("uaauaaa" + std::string(6, 'a') + alternating(7)), 3},
        // Through index 4 (a user message) the budget holds 11,820 + 5 * 32;
        // index 5 would pass 12,000, and the chunk ends before the user message.
        PlanCase{"budgetRunsOutAfterAUserMessage", messages(alternating(20), {{0, 11'820}}), 4},
        PlanCase{"budgetExactlyFull", messages(alternating(20), {{0, 11'808}}), 6},
        PlanCase{"firstMessageOverTheBudget", messages(alternating(20), {{0, 11'969}}), 0},
        PlanCase{"longConversationStopsAtTheBudget", messages(alternating(60), {{1, 6'000}, {3, 6'000}}), 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The same conversation as a case above, checked here against literal numbers rather than values
// computed from the chunk: 12 empty messages at 8 tokens are 96.
TEST(CompactionPlan, TheChunkOfTwentyEndsAtMessageEleven) {
  const auto conversation = messages(alternating(20));
  const auto plan = AIConversationCompaction::plan(conversation);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->compactedThroughMessageID, conversation[11].id);
  EXPECT_EQ(plan->estimatedTokens, 12 * 8);
}

TEST(CompactionInstructions, EndWithThePreviousSummaryOrNone) {
  const QString none = AIConversationCompaction::instructions(QString());
  OrvantaTest::expectGolden("compaction-instructions.txt", none.toStdString());
  EXPECT_TRUE(none.endsWith(QStringLiteral("\n\nPrevious compacted history:\n(none)")));
  EXPECT_TRUE(none.startsWith(QStringLiteral("Maintain three memory tiers. Return ONLY valid JSON")));

  // Cutting the 6 characters of "(none)" leaves the fixed part, to which a summary is appended
  // unchanged. Two spaces count as a summary and are not trimmed; only an empty string yields
  // "(none)".
  const QString fixed = none.chopped(6);
  EXPECT_EQ(AIConversationCompaction::instructions(QStringLiteral("  ")), fixed + QStringLiteral("  "));
  EXPECT_EQ(AIConversationCompaction::instructions(QStringLiteral("The user plans a trip.")),
            fixed + QStringLiteral("The user plans a trip."));
}

}  // namespace
