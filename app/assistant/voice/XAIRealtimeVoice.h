#pragma once
// The realtime voice: one spoken conversation at a time between the user and
// the assistant. It owns the session's connection, the audio sender, the
// audio input and output and the idle timer, moves the phase with the
// connection's events, plays the assistant's audio chunk by chunk (barge-in
// stops it), keeps the meters and the voice light, and hands every finished
// utterance to the caller's callback. Work of an ended or replaced session
// carries its attempt id and is dropped on arrival.
//
// Owner: the application model (AppModelServices::xAIRealtimeVoice).
// Thread: main thread; what the capture's thread hands over waits in a
// mailbox it polls while listening. Failures: the failed phase with
// `errorMessage`.
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <memory>
#include <stop_token>

#include "app/assistant/voice/LiveVoiceBackend.h"
#include "app/assistant/voice/RealtimeVoiceState.h"
#include "app/assistant/voice/VoicePlaybackLevels.h"
#include "app/assistant/voice/VoiceSignalProcessing.h"
#include "app/assistant/voice/XAIRealtimeAudioSender.h"
#include "app/assistant/voice/XAIRealtimeVoiceAudioIO.h"
#include "app/assistant/voice/XAIRealtimeVoiceConnection.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/common/UsageRecording.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class XAIRealtimeVoice final : public XAIRealtimeVoiceModel {
 public:
  struct Dependencies {
    std::shared_ptr<Clock> clock;
    // The sound server's by default.
    std::function<std::unique_ptr<XAIRealtimeVoiceAudioIO>()> makeAudioIO;
    std::function<QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess>()> microphoneAccessRequester;
    LiveVoiceBackendGuides liveVoiceGuides;
    // Reads of the app data from the start request's snapshot (the app data
    // installs it); without one they go through its action performer.
    XAIRealtimeVoiceConnection::AppDataReader appDataReader;
    std::function<bool(const AIWorkspaceToolCall& call)> answersFromSnapshot;
    // Counts each new failure text as a voice error; none counts nothing.
    std::shared_ptr<UsageRecording> usageRecorder;
  };

  static constexpr double idleTimeoutSeconds = 180;
  static constexpr double microphoneStartupSeconds = 2;
  static constexpr std::chrono::milliseconds capturePollInterval{10};

  explicit XAIRealtimeVoice(Dependencies dependencies = {}, QObject* parent = nullptr);
  ~XAIRealtimeVoice() override;

  // XAIRealtimeVoiceControlling
  void stop() override;
  void applyIdleTimeout(std::optional<std::chrono::seconds> timeout) override;
  XAIRealtimeVoicePhase phase() const override { return phase_; }
  void setActivityDidChange(std::function<void()> handler) override { activityDidChange_ = std::move(handler); }

  // XAIRealtimeVoiceModel
  AIRealtimeVoiceSelection selection() const override { return selection_; }
  QString statusText() const override;
  QString liveUserTranscript() const override { return liveUserTranscript_; }
  QString liveAssistantTranscript() const override { return liveAssistantTranscript_; }
  QString lastUserTranscript() const override { return lastUserTranscript_; }
  QString lastAssistantTranscript() const override { return lastAssistantTranscript_; }
  QList<double> inputAudioLevels() const override { return inputAudioLevels_; }
  QList<double> outputAudioLevels() const override { return outputAudioLevels_; }
  bool echoCancellationIsActive() const override { return echoCancellationIsActive_; }
  bool microphoneAccessNeedsSettings() const override { return microphoneAccessNeedsSettings_; }
  std::optional<QString> errorMessage() const override { return errorMessage_; }
  QUrl microphoneSettingsURL() const override { return {}; }
  void start(RealtimeVoiceStartRequest request) override;
  void fail(const QString& message) override;
  std::shared_ptr<OpenAILiveVoiceBackend> makeLiveVoiceBackend(std::optional<OpenAILiveVoiceReply> reply,
                                                               AIAppActionPerformer performAction) override;

  const VoiceLightEnvelope& speechLightEnvelope() const override { return speechLightEnvelope_; }
  void describeOnboardingScreen(const QString& description) override;
  void setOrientationPlaybackCompletion(std::function<void()> completion) override {
    orientationPlaybackCompletion_ = std::move(completion);
  }
  void completeOrientationPlaybackIfIdle() override;
  const VoicePlaybackLevels& outputPlayback() const { return outputPlayback_; }
  bool isIdleTimerArmed() const { return idleTimer_.isArmed(); }

  // One event of the connection of attempt `attemptID`.
  void handle(const XAIRealtimeVoiceEvent& event, const QUuid& attemptID);

 private:
  static QCoro::Task<void> runStart(QPointer<XAIRealtimeVoice> self, QUuid attemptID, RealtimeVoiceStartRequest request);
  std::expected<void, QString> startMicrophone(const QUuid& attemptID, bool isRetry);
  void microphoneDidProduceFrames(const QUuid& attemptID, const QUuid& captureID);
  // The capture's frames, levels and reports, from its mailbox.
  void pollCapture();
  void applyInputLevels(const QList<double>& levels);
  void playAssistantAudio(const QByteArray& audio, const QUuid& attemptID);
  void assistantChunkDidPlay(const QUuid& attemptID, const QUuid& chunkID);
  void deliverFinalTranscript(AIChatMessage::Role role, const QString& text);
  void updateIdleMonitoring();
  void restartIdleTimerIfMonitoring();
  void tearDownSession();
  // `perform` with the session's cancellation: the session's end cancels
  // the app actions it started.
  AIAppActionPerformer endingWithSession(AIAppActionPerformer perform) const;
  // The microphone, its watchdog, the idle timer and the sender; the player
  // stays.
  void stopListening();
  void resetLevels();
  void clearTranscripts();
  void clearSessionState();
  void setOutputAudioLevels(const QList<double>& levels);
  void stopConnection(std::shared_ptr<XAIRealtimeVoiceConnection> connection);
  bool isActive() const { return isBusy(phase_); }

  void setPhase(Phase phase);
  void setErrorMessage(std::optional<QString> message);
  void setText(QString& field, const QString& value, void (XAIRealtimeVoiceModel::*signal)());
  void setEchoCancellationIsActive(bool active);
  void setMicrophoneAccessNeedsSettings(bool needs);

  Dependencies dependencies_;
  Phase phase_ = Phase::idle;
  AIRealtimeVoiceSelection selection_ = AIRealtimeVoiceSelection::xAI;
  QString liveUserTranscript_;
  QString liveAssistantTranscript_;
  QString lastUserTranscript_;
  QString lastAssistantTranscript_;
  QList<double> inputAudioLevels_;
  QList<double> outputAudioLevels_;
  std::optional<QString> errorMessage_;
  bool microphoneAccessNeedsSettings_ = false;
  bool echoCancellationIsActive_ = false;
  VoicePlaybackLevels outputPlayback_;
  double outputLevelLastUpdate_;
  VoiceLightEnvelope speechLightEnvelope_;
  std::function<void()> orientationPlaybackCompletion_;
  std::function<void()> activityDidChange_;

  std::unique_ptr<XAIRealtimeVoiceAudioIO> audioIO_;
  std::shared_ptr<XAIRealtimeVoiceConnection> connection_;
  // Requested when the session ends; then replaced for the next one.
  std::stop_source sessionToolCalls_;
  std::unique_ptr<XAIRealtimeAudioSender> audioSender_;
  bool startTaskRunning_ = false;
  std::optional<QUuid> connectionAttemptID_;
  std::optional<QUuid> microphoneCaptureID_;
  std::unique_ptr<ClockTimer> microphoneStartupTimer_;
  struct CaptureMailbox {
    std::shared_ptr<VoiceCaptureMailbox> mailbox;
    QUuid attemptID;
    QUuid captureID;
  };
  CaptureMailbox capture_;
  QTimer capturePoll_;
  XAIRealtimeVoiceIdleTimer idleTimer_;
  std::function<void(AIChatMessage::Role, QString)> onFinalTranscript_;
  XAIRealtimeTranscriptBuffer transcriptBuffer_;
  bool assistantResponseIsActive_ = false;
  bool userSpeechIsActive_ = false;
  bool suppressAssistantAudioUntilResponseDone_ = false;
  bool sessionIsConfigured_ = false;
  bool microphoneIsProducingFrames_ = false;
};

}  // namespace Orvanta
