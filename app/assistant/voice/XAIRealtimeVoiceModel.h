#pragma once
// The realtime voice as the chat sees it: its observed state (phase,
// transcripts, audio levels, echo cancellation, the refused microphone, the
// error) and its commands (start with a request, stop, fail). The realtime
// voice area implements it and installs its model as the application
// model's voice service (AppModelServices::xAIRealtimeVoice); without one
// the chat's voice controls are hidden.
//
// Owner: the application model. Thread: main thread only. Every property
// has its own NOTIFY signal, emitted only on a real change; the audio
// levels have none (readers pull them on their own clock).
// Failures: a failed start or session is the `failed` phase with
// `errorMessage`.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/assistant/providers/AIServiceControls.h"
#include "app/assistant/voice/OpenAILiveVoiceBackend.h"
#include "app/assistant/voice/RealtimeVoiceStartRequest.h"
#include "app/assistant/voice/RealtimeVoiceState.h"

namespace Orvanta {

class XAIRealtimeVoiceModel : public QObject, public XAIRealtimeVoiceControlling {
  Q_OBJECT
  Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
  Q_PROPERTY(QString liveUserTranscript READ liveUserTranscript NOTIFY liveUserTranscriptChanged)
  Q_PROPERTY(QString liveAssistantTranscript READ liveAssistantTranscript NOTIFY liveAssistantTranscriptChanged)
  Q_PROPERTY(QString lastUserTranscript READ lastUserTranscript NOTIFY lastUserTranscriptChanged)
  Q_PROPERTY(QString lastAssistantTranscript READ lastAssistantTranscript NOTIFY lastAssistantTranscriptChanged)
  Q_PROPERTY(bool echoCancellationIsActive READ echoCancellationIsActive NOTIFY echoCancellationIsActiveChanged)
  Q_PROPERTY(bool microphoneAccessNeedsSettings READ microphoneAccessNeedsSettings
                 NOTIFY microphoneAccessNeedsSettingsChanged)

 public:
  using Phase = XAIRealtimeVoicePhase;
  using ConnectionCredential = XAIRealtimeVoiceConnectionCredential;

  explicit XAIRealtimeVoiceModel(QObject* parent = nullptr) : QObject(parent) {}

  // Observed state; phase() comes with the application model's handle and
  // changes with phaseChanged.
  virtual AIRealtimeVoiceSelection selection() const = 0;
  // One line for the phase ("Listening to you…").
  virtual QString statusText() const = 0;
  virtual QString liveUserTranscript() const = 0;
  virtual QString liveAssistantTranscript() const = 0;
  virtual QString lastUserTranscript() const = 0;
  virtual QString lastAssistantTranscript() const = 0;
  virtual QList<double> inputAudioLevels() const = 0;
  virtual QList<double> outputAudioLevels() const = 0;
  virtual bool echoCancellationIsActive() const = 0;
  // Microphone access was refused and must be granted in the settings.
  virtual bool microphoneAccessNeedsSettings() const = 0;
  virtual std::optional<QString> errorMessage() const = 0;
  // Where the refused microphone can be granted.
  virtual QUrl microphoneSettingsURL() const = 0;
  // The light that follows the assistant's voice (seconds since 2001).
  virtual const VoiceLightEnvelope& speechLightEnvelope() const = 0;

  // The voice's levels while it speaks, the microphone's otherwise.
  QList<double> visualizerLevels() const {
    return phase() == Phase::assistantSpeaking ? outputAudioLevels() : inputAudioLevels();
  }

  // Starts a session when idle or failed and no start runs; otherwise does
  // nothing.
  virtual void start(RealtimeVoiceStartRequest request) = 0;
  // Ends whatever the voice does and shows `message` in the failed phase.
  virtual void fail(const QString& message) = 0;
  // The live-voice back end of one session: with `reply` it answers through
  // the user's provider, without it through the hosted relay; its app
  // actions go through `performAction`.
  virtual std::shared_ptr<OpenAILiveVoiceBackend> makeLiveVoiceBackend(std::optional<OpenAILiveVoiceReply> reply,
                                                                       AIAppActionPerformer performAction) = 0;

  // The voice orientation's hold on the session. The completion runs once,
  // after the assistant's queued speech has played; stop() drops it unrun.
  virtual void setOrientationPlaybackCompletion(std::function<void()> completion) = 0;
  // Runs the completion on the next turn when no response is active and no
  // audio is queued; otherwise leaves it for the end of the playback.
  virtual void completeOrientationPlaybackIfIdle() = 0;
  // Tells the assistant which onboarding screen the user moved to; sent
  // only while listening.
  virtual void describeOnboardingScreen(const QString& description) = 0;

 Q_SIGNALS:
  void phaseChanged();
  void statusTextChanged();
  void liveUserTranscriptChanged();
  void liveAssistantTranscriptChanged();
  void lastUserTranscriptChanged();
  void lastAssistantTranscriptChanged();
  void echoCancellationIsActiveChanged();
  void microphoneAccessNeedsSettingsChanged();
  void errorMessageChanged();
};

}  // namespace Orvanta
