#pragma once
// The agent turn against scripted stand-ins for the provider, the hosted
// relay and the app-action performer, on a chat session with a temporary AI
// Workspace.
#include <algorithm>
#include <coroutine>
#include <functional>

#include "../chatsession/ChatSessionFixture.h"
#include "app/assistant/providers/AIToolCallMapping.h"
#include "app/support/Gate.h"
#include "app/support/QtPrinters.h"

namespace OrvantaTest {

// Answers each request with the next scripted text (the last one repeats).
// The hosted relay draws on the same script.
struct ScriptedProvider {
  QStringList replies;
  QList<AIChatTurn> requests;
  QList<AIHostedChatRequest> hostedRequests;
  // When set, request number `gateAt` (from 0) waits here and fails as
  // cancelled if the turn was stopped meanwhile.
  std::shared_ptr<Gate> gate;
  qsizetype gateAt = 0;
  bool answersAfterStop = false;  // a reply that arrives although the turn was stopped
  QString next() {
    const auto index = requests.size() + hostedRequests.size();
    return replies.at(std::min(index, replies.size() - 1));
  }
};

inline QCoro::Task<AIClientResult<AIChatReply>> scriptedReply(std::shared_ptr<ScriptedProvider> provider,
                                                              AIChatTurn turn, std::stop_token stop) {
  const QString text = provider->next();
  provider->requests.append(std::move(turn));
  if (provider->gate && provider->requests.size() == provider->gateAt + 1) {
    const auto gate = std::exchange(provider->gate, {});
    co_await *gate;
    if (stop.stop_requested() && !provider->answersAfterStop) co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::cancelled, 0, QString()}));
  }
  // "native:NAME:ARGUMENTS" stands for a provider's own call of a catalogue tool.
  if (text.startsWith(u"native:")) {
    const qsizetype colon = text.indexOf(u':', 7);
    co_return toolCallReply(text.mid(7, colon - 7), text.mid(colon + 1));
  }
  co_return AIChatReply{text, std::nullopt, std::nullopt, std::nullopt};
}

inline QCoro::Task<TessarineHostedResult<TessarineIvraChatReply>> scriptedHostedReply(
    std::shared_ptr<ScriptedProvider> provider, AIHostedChatRequest request, std::stop_token) {
  const QString text = provider->next();
  provider->hostedRequests.append(std::move(request));
  TessarineIvraChatReply reply;
  reply.text = text;
  co_return reply;
}

// Answers "tempo is 120" unless the test gives its own answers.
struct ScriptedPerformer {
  QList<AIWorkspaceToolCall> calls;
  std::shared_ptr<Gate> gate;  // when set, the next call waits here
  std::function<AIAppActionResult(const AIWorkspaceToolCall&)> answer;
};

inline QCoro::Task<AIAppActionResult> performScripted(std::shared_ptr<ScriptedPerformer> performer, AIWorkspaceToolCall call,
                                               AIToolProgress progress) {
  performer->calls.append(call);
  if (const auto gate = std::exchange(performer->gate, {})) {
    co_await *gate;
  }
  // Performers may take the callback as given: an empty one would throw.
  progress(QStringLiteral("Halfway there"));
  if (performer->answer) co_return performer->answer(call);
  co_return QStringLiteral("tempo is 120");
}

// Every picture asked for comes back as the same few PNG bytes.
struct ScriptedImages {
  QStringList prompts;
  std::optional<QString> revisedPrompt;
};

inline QCoro::Task<AIClientResult<AIImageGenerationResult>> generateScripted(std::shared_ptr<ScriptedImages> images,
                                                                           QString prompt) {
  images->prompts.append(prompt);
  co_return AIImageGenerationResult{
      QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") + QByteArray(64, '\0'), QStringLiteral("image/png"),
      images->revisedPrompt};
}

inline const QString tempoCall = QStringLiteral(
    R"({"tessarine_tool":{"action":"control_app","module":"synthesizer","command":"set_tempo","arguments":{"bpm":120}}})");

class AgentTurnTest : public ChatSessionTest {
 protected:
  std::unique_ptr<AIChatSessionModel> turnSession(std::shared_ptr<const AIModuleControlGuidance> guidance = {},
                                                  bool localHistoryEnabled = true) {
    AIChatSessionDependencies dependencies;
    dependencies.memoryStore = memory;
    dependencies.userMemoryStore = userMemory;
    dependencies.usageRecorder = usage;
    dependencies.moduleControlGuidance = std::move(guidance);
    dependencies.mediaRequestClassifier = classifier;
    dependencies.memoryRules = memoryRules;
    dependencies.chatSending = [provider = provider](AIChatTurn turn, std::stop_token stop) {
      return scriptedReply(provider, std::move(turn), stop);
    };
    dependencies.hostedChatSending = [provider = provider](AIHostedChatRequest request, std::stop_token stop) {
      return scriptedHostedReply(provider, std::move(request), stop);
    };
    dependencies.imageGenerating = [images = images](AIProvider, QString, QString prompt) {
      return generateScripted(images, std::move(prompt));
    };
    dependencies.workspace = workspace;
    auto session = std::make_unique<AIChatSessionModel>(root(), localHistoryEnabled, std::move(dependencies));
    settle(*session);
    return session;
  }

  // `hosted`: the turn goes through the hosted relay (no key of the user's).
  bool send(AIChatSessionModel& session, const QString& text, bool hosted = false) {
    session.setDraft(text);
    return session.send(AIProvider::openAI, QStringLiteral("gpt-5"), AIReasoningLevel::low,
                        hosted ? std::nullopt : std::optional<QString>(QStringLiteral("sk-test")), {}, {}, [performer = performer](AIWorkspaceToolCall call, AIToolProgress progress, std::stop_token) {
                          return performScripted(performer, std::move(call), std::move(progress));
                        });
  }

  static void waitUntilIdle(AIChatSessionModel& session) {
    EXPECT_TRUE(waitUntil([&] { return !session.isSending(); })) << "the turn did not end";
  }

  static QStringList texts(const QList<AIChatMessage>& messages) {
    QStringList result;
    for (const auto& message : messages) result.append(message.text);
    return result;
  }

  static QList<AIAgentDiagnosticEvent> events(const AIChatSessionModel& session) {
    auto events = session.diagnosticStore().events(session.activeConversationID());
    EXPECT_TRUE(events.has_value());
    return events.value_or(QList<AIAgentDiagnosticEvent>{});
  }

  static QList<AIAgentDiagnosticEventKind> eventKinds(const AIChatSessionModel& session) {
    QList<AIAgentDiagnosticEventKind> kinds;
    for (const auto& event : events(session)) kinds.append(event.kind);
    return kinds;
  }

  std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
  std::shared_ptr<ScriptedPerformer> performer = std::make_shared<ScriptedPerformer>();
  std::shared_ptr<ScriptedImages> images = std::make_shared<ScriptedImages>();
  std::shared_ptr<const AIMediaRequestClassifying> classifier;
  std::shared_ptr<const AIMemoryRules> memoryRules;  // when set, turns may compact
  std::shared_ptr<AIWorkspaceService> workspace;     // none: the session's own
};

// Classifies every text as the one kind it was given.
class FixedMediaKind final : public AIMediaRequestClassifying {
 public:
  explicit FixedMediaKind(AIMediaRequestKind kind) : kind_(kind) {}
  AIMediaRequestKind mediaRequestKind(const QString&, const QStringList&) const override { return kind_; }

 private:
  AIMediaRequestKind kind_;
};

class FixedGuidance final : public AIModuleControlGuidance {
 public:
  explicit FixedGuidance(int limit) : limit_(limit) {}
  QString guideRoutingQuery(const QString& text, const QStringList&) const override { return text; }
  QString moduleControlGuides(const QString&) const override { return {}; }
  int localActionRoundLimit(const QString&) const override { return limit_; }

 private:
  int limit_;
};

using Kind = AIAgentDiagnosticEventKind;

}  // namespace OrvantaTest
