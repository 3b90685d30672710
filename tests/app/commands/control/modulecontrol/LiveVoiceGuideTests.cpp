// The live voice's back end as the application makes it: the system text of
// each request carries the voice policy between the chat's system prompt
// and the guides chosen for the request.
#include <QDateTime>

#include <gtest/gtest.h>

#include "app/assistant/prompts/AIAppDataPromptService.h"
#include "app/assistant/voice/XAIRealtimeVoice.h"
#include "app/commands/control/AIModuleControlTextSources.h"
#include "app/commands/control/AIModuleGuides.h"

namespace {

using namespace Orvanta;

TEST(LiveVoiceGuides, EachRequestIsToldTheVoicePolicyAndItsGuides) {
  XAIRealtimeVoice::Dependencies dependencies;
  dependencies.liveVoiceGuides = moduleControlLiveVoiceGuides();
  XAIRealtimeVoice voice(std::move(dependencies));
  // The reply lambda holds this list by reference, so it is declared before the backend and
  // outlives it.
  QStringList systems;
  OpenAILiveVoiceReply reply = [&systems](QString system, QList<AIChatMessage>)
      -> QCoro::Task<std::expected<QString, QString>> {
    systems.append(system);
    co_return QStringLiteral("Done.");
  };
  // The scripted reply is a plain answer, so this performer only has to satisfy the signature.
  AIAppActionPerformer perform = [](AIWorkspaceToolCall, AIToolProgress,
                                    std::stop_token) -> QCoro::Task<AIAppActionResult> { co_return QString(); };
  auto backend = voice.makeLiveVoiceBackend(reply, perform);

  // The fixed time and zone go both to the backend and to the expected prompt below, so the two
  // texts cannot differ by the clock.
  const AIAppDataSnapshot snapshot{QDateTime::fromString(QStringLiteral("2026-03-01T00:05:07Z"), Qt::ISODate),
                                   QStringLiteral("UTC"), {}};
  const QString request = QStringLiteral("take a note");
  EXPECT_EQ(QCoro::waitFor(backend->respond(request, QStringLiteral("memory"), snapshot, {})), QStringLiteral("Done."));
  ASSERT_EQ(systems.size(), 1);
  const QString expectedTail = QStringLiteral("\n\nmemory\n\n") + AIAppDataChatPrompting().chatSystemPrompt(snapshot) +
                               "\n\n" + voiceAppControlPrompt() + "\n\n" + moduleControlGuides(request);
  // Only the end of the text is compared, which pins the order of memory, chat prompt, voice
  // policy and guides. A mismatch prints the last 300 characters.
  EXPECT_TRUE(systems.front().endsWith(expectedTail)) << systems.front().right(300).toStdString();
  // The expected tail calls the same guide function as the code under test, so it would also match
  // if no guide were chosen. These literal headings prove that the policy and the notepad guide
  // are really there.
  EXPECT_TRUE(systems.front().contains("\n\nOrvanta voice module control (local, authoritative)\n"));
  EXPECT_TRUE(systems.front().contains("\n\nCALENDAR, TO-DO, AND NOTEPAD\n")) << "the guide the request chose";
}

}  // namespace
