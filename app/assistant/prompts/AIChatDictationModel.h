#pragma once
// The chat composer's dictation: asks for the two permissions, runs the
// on-device recogniser on live microphone audio, publishes its phase, the
// running transcript and a failure text, and ends each dictation once, with
// the text or with a failure, also when the recogniser never sends a final
// result (1.5 s after finish()). A dictation's identity is its capture id;
// every late answer of a cancelled or replaced dictation (a permission,
// a recognition result, the fallback) is dropped by it.
//
// Owner: the application model (through AIChatDictationControlling).
// Thread: main thread; recognition results hop to it. Failures: the phase
// `failed` with errorMessage; onComplete is then not called.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/assistant/chat/AIChatDictationControlling.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/assistant/voice/XAIRealtimeVoiceAudioIO.h"
#include "app/platform/speech/SpeechRecognizer.h"

namespace Orvanta {

enum class SpeechRecognitionAuthorization { notDetermined, denied, restricted, authorized };
using MicrophoneAccess = XAIRealtimeVoiceAudioIO::MicrophoneAccess;

enum class AIChatDictationError { recognizerUnavailable, microphoneUnavailable };
QString message(AIChatDictationError error);
QString speechAuthorizationMessage(SpeechRecognitionAuthorization status);

// The microphone while a dictation listens; stop() (or destruction) waits
// until no chunk is delivered any more.
class AIChatDictationMicrophone {
 public:
  virtual ~AIChatDictationMicrophone() = default;
  virtual void stop() = 0;
};

struct AIChatDictationEnvironment {
  std::function<QCoro::Task<SpeechRecognitionAuthorization>()> speechAccessRequester;
  std::function<QCoro::Task<MicrophoneAccess>()> microphoneAccessRequester;
  // None when the current language has no recogniser.
  std::function<std::unique_ptr<SpeechRecognizer>()> makeRecognizer;
  // 16 kHz mono signed 16-bit chunks to the handler (on any thread), or the
  // sound server's reason.
  std::function<std::expected<std::unique_ptr<AIChatDictationMicrophone>, QString>(
      PulseAudioCapture::ChunkHandler handler)>
      startMicrophone;
  std::chrono::milliseconds finishFallback{1500};
  // Shows where the refused permission can be granted; none where no
  // permission is ever refused.
  std::function<void()> openPrivacySettings;

  // Linux asks for neither permission (recognition stays on the computer,
  // the sound server grants the microphone); the recogniser of the current
  // locale; the default source through the sound server.
  static AIChatDictationEnvironment standard();
};

class AIChatDictationModel final : public QObject, public AIChatDictationControlling {
  Q_OBJECT
  Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
  Q_PROPERTY(bool permissionNeedsSettings READ permissionNeedsSettings NOTIFY permissionNeedsSettingsChanged)

 public:
  enum class Phase { idle, requestingPermission, listening, finishing, failed };
  Q_ENUM(Phase)

  using TranscriptHandler = std::function<void(const QString& text)>;

  explicit AIChatDictationModel(AIChatDictationEnvironment environment, QObject* parent = nullptr);
  ~AIChatDictationModel() override;

  Phase phase() const { return phase_; }
  const QString& transcript() const { return transcript_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  bool permissionNeedsSettings() const { return permissionNeedsSettings_; }
  bool isActive() const;
  QString statusLabel() const;

  // Cancels a running dictation first, without its onComplete.
  void start(TranscriptHandler onTranscript, TranscriptHandler onComplete);
  // Only while listening.
  void finish();
  void cancel();
  void dismissFailure();
  void stop() override { cancel(); }
  void openPrivacySettings() const;

  // The draft with a transcript after it: one space between them unless the
  // draft ends in white space; nothing is trimmed.
  static QString draft(const QString& draft, const QString& transcript);

 Q_SIGNALS:
  void phaseChanged();
  void transcriptChanged();
  void errorMessageChanged();
  void permissionNeedsSettingsChanged();

 private:
  QCoro::Task<void> requestPermissions(QUuid captureID);
  std::expected<void, QString> startRecognition(QUuid captureID);
  void handleRecognition(std::optional<QString> text, bool isFinal, std::optional<QString> errorText,
                         QUuid captureID);
  void fail(const QString& text, bool needsSettings);
  void stopAudio();
  void complete();
  void teardown();

  void setPhase(Phase phase);
  void setTranscript(QString transcript);
  void setErrorMessage(std::optional<QString> message);
  void setPermissionNeedsSettings(bool value);

  AIChatDictationEnvironment environment_;
  Phase phase_ = Phase::idle;
  QString transcript_;
  std::optional<QString> errorMessage_;
  bool permissionNeedsSettings_ = false;

  std::unique_ptr<AIChatDictationMicrophone> microphone_;
  std::unique_ptr<SpeechRecognizer> recognizer_;
  // Shared with the microphone's handler, which feeds it from the sound
  // server's thread.
  std::shared_ptr<SpeechRecognitionTask> recognitionTask_;
  QTimer finishFallback_;
  std::optional<QUuid> captureID_;
  TranscriptHandler onTranscript_;
  TranscriptHandler onComplete_;
};

}  // namespace Orvanta
