// The voice orientation's session on the onboarding controller: the start
// with its ordered checks and awaits, the hand-over to the realtime voice
// with the four hooks, and the stop.
#include <QDateTime>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/hosted/TessarineHostedRequests.h"
#include "app/chat/AIChatVoiceStart.h"
#include "app/assistant/voice/XAIRealtimeVoiceError.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/model/AppModel.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/VoiceOrientationInstructions.h"

namespace Orvanta {

namespace {

QString orientationEndedText() { return onboardingText("Voice orientation has ended."); }

// The pointer and the token are taken by value, so they live in the coroutine's frame across its
// awaits. The model can go away during any of them, which is why it is checked again before use.
QCoro::Task<std::expected<TessarineManagedVoiceSession, QString>> hostedOrientationSession(QPointer<AppModel> model,
                                                                                          std::stop_token stop) {
  if (!model) co_return std::unexpected(orientationEndedText());
  if (auto* chat = model->aiChatSession()) {
    auto loading = chat->waitForHistoryLoad();
    co_await std::move(loading);
    // A stop while the history loaded asks the hosted service for nothing.
    if (!model || stop.stop_requested()) co_return std::unexpected(orientationEndedText());
  }
  auto creating = createVoiceSession(model->billingClient(), AIRealtimeVoiceSelection::openAI, true, stop);
  auto created = co_await std::move(creating);
  // The typed error becomes display text here, so the caller can show a failure as it is.
  if (!created) co_return std::unexpected(message(created.error()));
  co_return *created;
}

// Wraps the failure in a task, since the tool hook has to return one even when there is nothing
// left to run.
QCoro::Task<AIAppActionResult> orientationHasEnded() {
  co_return std::unexpected(AIToolFailure{orientationEndedText()});
}

AIChatSessionModel* chatSession(const AppModel& model) { return dynamic_cast<AIChatSessionModel*>(model.aiChatSession()); }

}  // namespace

XAIRealtimeVoiceModel* DesktopOnboardingController::orientationVoice() const {
  return model_ ? dynamic_cast<XAIRealtimeVoiceModel*>(model_->xAIRealtimeVoice()) : nullptr;
}

void DesktopOnboardingController::startVoiceOrientation() {
  if (!model_ || voiceStarting_) return;
  // A busy voice is refused before any state changes, so the session already running is left as it
  // was.
  if (const auto* voice = model_->xAIRealtimeVoice(); voice && isBusy(voice->phase())) {
    setVoiceError(onboardingText("Stop the current Voice session before starting orientation."));
    return;
  }
  voiceWrapUpTask_.reset();
  setVoiceOrientation(true);
  // The flags are set before the coroutine is called, because it runs at once up to its first
  // suspension and may already fail there.
  setVoiceStarting(true);
  setVoiceError(std::nullopt);
  stageVoiceDesktop(true);
  // Each start gets its own stop source. A run that was stopped earlier keeps its old token and
  // cannot carry on under the new start.
  voiceStartStop_ = std::stop_source();
  // Dropping the task does not cancel the coroutine; it runs on by itself, and the guarded
  // pointers and the token are what end it early.
  [[maybe_unused]] auto starting = runVoiceStart(this, model_, voiceStartStop_.get_token());
}

// The error is set before the starting flag falls, so whoever reacts to the flag already finds the
// reason.
void DesktopOnboardingController::failVoiceStart(const QString& text) {
  setVoiceError(text);
  setVoiceStarting(false);
}

QCoro::Task<void> DesktopOnboardingController::runVoiceStart(QPointer<DesktopOnboardingController> self,
                                                             QPointer<AppModel> model, std::stop_token stop) {
  if (!self || !model) co_return;
  using Access = XAIRealtimeVoiceAudioIO::MicrophoneAccess;
  // The microphone comes first: when access is refused, no session is requested. A requester set
  // on the controller takes the place of the system's prompt.
  auto asking = self->microphoneAccessRequester ? self->microphoneAccessRequester()
                                                : XAIRealtimeVoiceAudioIO::requestMicrophoneAccess();
  const Access access = co_await std::move(asking);
  // A stop has already cleared the starting state and leaves no error.
  if (!self || stop.stop_requested()) co_return;
  if (access != Access::authorized) {
    // The orientation has one text for a refused and a restricted microphone.
    co_return self->failVoiceStart(microphoneAccessDeniedText());
  }
  if (!model) co_return self->setVoiceStarting(false);
  auto requesting = self->requestOrientationSession ? self->requestOrientationSession(*model, stop)
                                                    : hostedOrientationSession(model, stop);
  const auto session = co_await std::move(requesting);
  // Every await is followed by this test. After a stop the run leaves the flags alone, since a
  // newer start may own them by then.
  if (!self || stop.stop_requested()) co_return;
  if (!session) co_return self->failVoiceStart(session.error());
  // A session that expires at this very moment counts as expired. Both the prompt and the request
  // take time, so the check uses the clock after them.
  if (session->expiresAt <= QDateTime::currentDateTimeUtc()) {
    co_return self->failVoiceStart(onboardingText("Voice session authorization expired. Please try again."));
  }
  // If the panel has closed or the orientation was switched off meanwhile, the start ends without
  // an error text, as nobody is waiting for it.
  if (!self->panel_ || !self->voiceOrientation_ || !model) co_return self->setVoiceStarting(false);
  if (auto* chat = chatSession(*model)) {
    auto preparing = chat->refreshVoiceTierContext();
    co_await std::move(preparing);
    if (!self || stop.stop_requested()) co_return;
    // The conditions are tested again because they may have changed while the chat refreshed its
    // context.
    if (!self->panel_ || !self->voiceOrientation_ || !model) co_return self->setVoiceStarting(false);
  }
  self->beginOrientationSession(*model, *session);
  // The flag falls only after the voice has been started, so the status passes from "Connecting…"
  // to the voice's own text. It also falls when beginOrientationSession found no voice and set an
  // error.
  self->setVoiceStarting(false);
}

void DesktopOnboardingController::beginOrientationSession(AppModel& model, const TessarineManagedVoiceSession& session) {
  auto* voice = orientationVoice();
  if (!voice) {
    setVoiceError(onboardingText("Voice is not available in this build."));
    return;
  }
  // Taken while the model surely exists: the snapshot hook falls back to it once the model is
  // gone.
  const AIAppDataSnapshot startSnapshot = captureAppDataSnapshot();
  auto* chat = chatSession(model);
  if (chat) chat->setActiveVoiceModel(QStringLiteral("openAI"), QStringLiteral("gpt-realtime-2.1-mini"));

  // The voice may call the hooks long after this method returns, so they hold guarded pointers
  // instead of this, model or chat.
  QPointer<DesktopOnboardingController> self(this);
  QPointer<AppModel> weakModel(&model);
  QPointer<AIChatSessionModel> weakChat(chat);
  RealtimeVoiceStartRequest request;
  request.selection = AIRealtimeVoiceSelection::openAI;
  request.credential.value = XAIRealtimeVoiceConnectionCredential::ClientSecret{session.clientSecret, session.webSocketURL};
  request.instructions =
      voiceOrientationInstructions() + QStringLiteral("\n\n") + (chat ? chat->memoryContext() : QString());
  request.prepareAudio = [weakModel] { return prepareVoiceAudio(weakModel); };
  request.currentSnapshot = [weakModel, startSnapshot] { return weakModel ? captureAppDataSnapshot() : startSnapshot; };
  // This lambda is not a coroutine but hands on the controller's task, so nothing reads its
  // captures after a suspension.
  request.performAction = [self, weakModel](AIWorkspaceToolCall call, AIToolProgress progress,
                                            std::stop_token stop) -> QCoro::Task<AIAppActionResult> {
    if (!self || !weakModel) return orientationHasEnded();
    return self->handleOrientationToolCall(std::move(call), std::move(progress), std::move(stop));
  };
  request.onFinalTranscript = [weakModel, weakChat](AIChatMessage::Role role, QString text) {
    // A transcript that arrives after the model or the chat has gone is dropped.
    if (weakModel && weakChat) weakChat->appendVoiceTranscript(role, text);
  };
  voice->start(std::move(request));
}

void DesktopOnboardingController::stopVoiceOrientation() {
  // The stop is requested before anything else, so a start waiting in an await gives up at its
  // next check. The source is then replaced by one without a state, as no start is left to stop.
  voiceStartStop_.request_stop();
  voiceStartStop_ = std::stop_source(std::nostopstate);
  voiceWrapUpTask_.reset();
  // The voice is stopped only while the orientation is on; otherwise the session may belong to
  // someone else. This must come before the flag is cleared below.
  if (voiceOrientation_ && model_) {
    if (auto* voice = model_->xAIRealtimeVoice()) voice->stop();
  }
  setVoiceOrientation(false);
  setVoiceStarting(false);
}

void DesktopOnboardingController::switchToGraphicalSetup() {
  stopVoiceOrientation();
  leaveVoiceDesktop();
  // Cleared after the stop, so an error set while stopping does not follow the user into the
  // graphical setup.
  setVoiceError(std::nullopt);
  setSetupStage(DesktopSetupStage::intro);
}

}  // namespace Orvanta
