// JSON nested 100,000 deep where the chat session reads it: its diagnostic
// log, a stored conversation and a compaction reply. Each is passed over or
// refused, the damaged file stays where it is, and the session goes on.
#include <fstream>
#include <iterator>

#include "ChatSessionFixture.h"
#include "app/assistant/memory/AIMemoryStandardRules.h"
#include "app/support/DeepJSONText.h"

namespace OrvantaTest {
namespace {

// Gives the session JSON nested too deep from three sides and checks that its state stays as it
// was. This coroutine stands in for the chat service and returns a reply whose episode field holds
// the nesting. The test builds one session over a good and a damaged conversation, then runs a
// table of readings against it. Each reading does its step and sums up the result as a short text,
// so a mismatch shows what happened instead.
QCoro::Task<AIClientResult<AIChatReply>> deepCompactionReply() {
  co_return AIChatReply{QString::fromStdString(withDeeplyNestedJSON(R"({"summary":"s","episode":)", "}")),
                        std::nullopt, std::nullopt};
}

TEST_F(ChatSessionTest, JSONNestedTooDeepIsPassedOverAndTheSessionGoesOn) {
  QList<AIChatMessage> messages;
  for (int index = 0; index < 20; ++index) {
    // Even indexes are questions and odd ones answers, so the 20 messages form ten full exchanges.
    messages.append(index % 2 == 0 ? userMessage(QStringLiteral("Question %1").arg(index))
                                   : assistantMessage(QStringLiteral("Answer %1").arg(index)));
  }
  const auto kept = saveConversation(QStringLiteral("Kept"), messages, 10);
  // Newer than the kept one, so the load tries it first.
  const std::filesystem::path deepConversation = root() / "Conversations" / "deep.json";
  // The nesting becomes the value of messages, between the prefix and the closing brace. The text
  // is kept in a variable because a later check compares the file with it.
  const std::string deepConversationText = withDeeplyNestedJSON(
      R"({"id":"66666666-6666-4666-8666-666666666666","title":"Deep","createdAt":"2030-01-01T00:00:00Z",)"
      R"("updatedAt":"2030-01-01T00:00:00Z","compactedSummary":"","messages":)",
      "}");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // session loads.
  std::ofstream(deepConversation) << deepConversationText;

  AIChatSessionDependencies dependencies;
  dependencies.memoryStore = memory;
  dependencies.userMemoryStore = userMemory;
  dependencies.memoryRules = std::make_shared<AIMemoryStandardRules>();
  // Ignores both the turn and the stop token: whatever is asked, the deep reply comes back.
  dependencies.chatSending = [](AIChatTurn, std::stop_token) { return deepCompactionReply(); };
  auto session = std::make_unique<AIChatSessionModel>(root(), true, std::move(dependencies));
  settle(*session);

  const auto readBack = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The readings are functions, so nothing runs while the table is built. They run one after the
  // other in the loop below and share the session, which makes the row order matter.
  const struct {
    const char* path;
    std::function<QString()> reading;
    QString expected;
  } rows[] = {
      {"stored conversation",
       [&] {
         // Three things must hold together: only the kept conversation is listed and open, no
         // error shows, and the damaged file still has its exact text. If one fails, the row
         // reports the error message where there is one.
         return session->conversationHistory().size() == 1 && session->activeConversationID() == kept.id &&
                        !session->errorMessage() && readBack(deepConversation) == deepConversationText
                    ? QStringLiteral("kept one opened")
                    : session->errorMessage().value_or(QStringLiteral("(other)"));
       },
       QStringLiteral("kept one opened")},
      {"diagnostic log",
       [&] {
         const auto& diagnostics = session->diagnosticStore();
         AIAgentDiagnosticEvent event;
         event.id = QUuid::createUuid();
         event.timestamp = QDateTime::currentDateTimeUtc();
         event.conversationID = kept.id;
         event.source = QStringLiteral("text");
         event.kind = AIAgentDiagnosticEventKind::turnStarted;
         if (!diagnostics.record(event)) return QStringLiteral("(not recorded)");
         // The deep line lands between two good events, so the count of 2 shows that reading skips
         // the line and carries on after it.
         std::ofstream(diagnostics.logURL(), std::ios::app) << withDeeplyNestedJSON(R"({"id":)", "}") << '\n';
         event.id = QUuid::createUuid();
         if (!diagnostics.record(event)) return QStringLiteral("(not recorded)");
         const auto events = diagnostics.events(std::nullopt);
         return events ? QString::number(events->size()) : QString::fromStdString(events.error().message());
       },
       QStringLiteral("2")},
      {"compaction reply",
       [&] {
         QCoro::waitFor(session->compactConversation(kept.id, AIProvider::openAI, QStringLiteral("gpt-5"),
                                                     AIReasoningLevel::low, QStringLiteral("sk-test"), {}));
         // The deep reply also carries a plain summary "s". That must not be applied on its own:
         // messages, summary and episodes stay as they were, and the compacting flag must be down
         // again.
         return session->messages() == kept.messages && session->compactedSummary().isEmpty() &&
                        memory->episodes.isEmpty() && !session->isCompactingMemory()
                    ? QStringLiteral("nothing applied")
                    : QStringLiteral("(applied)");
       },
       QStringLiteral("nothing applied")},
  };
  for (const auto& row : rows) EXPECT_EQ(row.reading(), row.expected) << row.path;
}

}  // namespace
}  // namespace OrvantaTest
