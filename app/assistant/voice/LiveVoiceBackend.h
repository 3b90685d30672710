#pragma once
// The live voice's tool-decision back end: one delegated request at a time,
// it asks a text model what to do, runs at most one app action per step
// through the action runner, feeds the verified result back and returns a
// short text for the voice to speak. Its reply is the user's provider or,
// without one, the hosted service.
// Owner: the chat, one per voice session (a shared pointer in its `respond`
// handler). Thread: main thread. Failures: the reply's own, as text.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/voice/OpenAILiveVoiceBackend.h"

namespace Orvanta {

// What the back end's system text is made of beside its own two parts; the
// lifecycle installs the application's, each empty or 12 without it.
struct LiveVoiceBackendGuides {
  std::function<QString(const AIAppDataSnapshot&)> chatSystemPrompt;
  QString voiceModuleControlGuide;
  std::function<QString(const QString& guideQuery)> moduleControlGuides;
  std::function<int(const QString& request)> localActionRoundLimit;
  // The hosted service, for a back end without the user's provider.
  std::function<TessarineBillingClient()> hostedClient;
};

class LiveVoiceBackend final : public OpenAILiveVoiceBackend {
 public:
  static constexpr int maximumSteps = 12;
  static constexpr qsizetype maximumCompletedActions = 12;

  LiveVoiceBackend(OpenAILiveVoiceReply reply, AIAppActionPerformer performAction, LiveVoiceBackendGuides guides);

  QCoro::Task<std::expected<QString, QString>> respond(QString request, QString memoryContext,
                                                       AIAppDataSnapshot snapshot, std::stop_token stop) override;
  QList<AIChatMessage> completedActions() const override { return completedActions_; }
  bool isBusy() const override { return busy_; }

  // The hosted service's answer to a system text and messages.
  static OpenAILiveVoiceReply hostedReply(std::function<TessarineBillingClient()> client);

 private:
  QCoro::Task<std::expected<QString, QString>> answer(QString request, QString memoryContext,
                                                      AIAppDataSnapshot snapshot, std::stop_token stop);
  QString systemText(const QString& memoryContext, const AIAppDataSnapshot& snapshot, const QString& guideText) const;

  OpenAILiveVoiceReply reply_;
  AIAppActionPerformer performAction_;
  LiveVoiceBackendGuides guides_;
  QList<AIChatMessage> completedActions_;
  bool busy_ = false;
};

}  // namespace Orvanta
