/*
 * Runs one dictation at a time as a small state machine: permissions, then recogniser and
 * microphone, then results until a final text, a failure or the fallback timer ends it. Audio
 * flows from the microphone's handler straight into the recognition task, while results are queued
 * back to the model's thread. Each start() makes a new capture id, and teardown() clears it, which
 * is how answers that arrive late are recognised and ignored. The ways to end a dictation all pass
 * through teardown(), which releases the audio, the task and the handlers before the phase
 * changes.
 */
#include "app/assistant/prompts/AIChatDictationModel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include "app/assistant/voice/XAIRealtimeVoiceError.h"

namespace Orvanta {

namespace {

QString text(const char* english) { return QCoreApplication::translate("Orvanta::AIChatDictationModel", english); }

// Wraps a value that is already known in a task, so an environment without a real permission
// prompt still fits the awaitable signature.
template <typename T>
QCoro::Task<T> answered(T value) {
  co_return value;
}

class SoundServerMicrophone final : public AIChatDictationMicrophone {
 public:
  explicit SoundServerMicrophone(std::unique_ptr<PulseAudioCapture> capture) : capture_(std::move(capture)) {}
  void stop() override { capture_->stop(); }

 private:
  std::unique_ptr<PulseAudioCapture> capture_;
};

}  // namespace

QString message(AIChatDictationError error) {
  switch (error) {
    case AIChatDictationError::recognizerUnavailable:
      return text("Speech Recognition is not currently available for this computer's language.");
    case AIChatDictationError::microphoneUnavailable: return text("Orvanta could not start the microphone.");
  }
  return {};
}

// The model asks for this text only when the status is not authorized; notDetermined takes the
// general sentence.
QString speechAuthorizationMessage(SpeechRecognitionAuthorization status) {
  switch (status) {
    case SpeechRecognitionAuthorization::denied:
      return text("Speech Recognition access is required. Enable it in your desktop's privacy settings.");
    case SpeechRecognitionAuthorization::restricted:
      return text(
          "Speech Recognition is restricted on this computer. Check your desktop's privacy settings or "
          "device-management settings.");
    default: return text("Speech Recognition is unavailable.");
  }
}

AIChatDictationEnvironment AIChatDictationEnvironment::standard() {
  AIChatDictationEnvironment environment;
  environment.speechAccessRequester = [] { return answered(SpeechRecognitionAuthorization::authorized); };
  environment.microphoneAccessRequester = XAIRealtimeVoiceAudioIO::requestMicrophoneAccess;
  environment.makeRecognizer = [] { return SpeechRecognizer::make(QLocale()); };
  environment.startMicrophone = [](PulseAudioCapture::ChunkHandler handler)
      -> std::expected<std::unique_ptr<AIChatDictationMicrophone>, QString> {
    PulseAudioCapture::Options options;
    options.streamName = QStringLiteral("Dictation");
    options.channels = 1;
    options.sampleRate = SpeechRecognizer::sampleRate;
    // A fiftieth of a second per chunk: at 16 kHz that is 320 frames, or 20 ms.
    options.fragmentFrames = options.sampleRate / 50;
    auto capture = PulseAudioCapture::start(options, std::move(handler));
    if (!capture) return std::unexpected(capture.error());
    return std::make_unique<SoundServerMicrophone>(std::move(*capture));
  };
  return environment;
}

AIChatDictationModel::AIChatDictationModel(AIChatDictationEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
  finishFallback_.setSingleShot(true);
  connect(&finishFallback_, &QTimer::timeout, this, [this] { complete(); });
}

// Runs teardown() and not cancel(), so no change signal is emitted during destruction.
AIChatDictationModel::~AIChatDictationModel() { teardown(); }

bool AIChatDictationModel::isActive() const {
  return phase_ == Phase::requestingPermission || phase_ == Phase::listening || phase_ == Phase::finishing;
}

QString AIChatDictationModel::statusLabel() const {
  switch (phase_) {
    case Phase::idle: return text("Dictate Message");
    case Phase::requestingPermission: return text("Preparing dictation\u2026");
    case Phase::listening: return text("Listening\u2026 Tap the microphone when finished.");
    case Phase::finishing: return text("Finishing transcription\u2026");
    case Phase::failed: return errorMessage_.value_or(text("Dictation unavailable"));
  }
  return {};
}

void AIChatDictationModel::start(TranscriptHandler onTranscript, TranscriptHandler onComplete) {
  // Must come first: its teardown() clears the capture id and the handlers, which are set below
  // for the new dictation.
  cancel();
  const QUuid captureID = QUuid::createUuid();
  captureID_ = captureID;
  onTranscript_ = std::move(onTranscript);
  onComplete_ = std::move(onComplete);
  setTranscript({});
  setErrorMessage(std::nullopt);
  setPermissionNeedsSettings(false);
  setPhase(Phase::requestingPermission);
  // The task frees itself when it ends; a stale one ends at its next check.
  requestPermissions(captureID);
}

QCoro::Task<void> AIChatDictationModel::requestPermissions(QUuid captureID) {
  QPointer<AIChatDictationModel> self(this);
  // The model may be destroyed or restarted while the coroutine is suspended, so this check comes
  // after each co_await and before any member is touched. A cancelled dictation has no id, which
  // never equals the captured one.
  const auto current = [&] { return self && self->captureID_ == captureID; };
  auto speechRequest = environment_.speechAccessRequester();
  const SpeechRecognitionAuthorization speech = co_await speechRequest;
  if (!current()) co_return;
  if (speech != SpeechRecognitionAuthorization::authorized) {
    fail(speechAuthorizationMessage(speech), true);
    co_return;
  }
  auto microphoneRequest = environment_.microphoneAccessRequester();
  const MicrophoneAccess microphone = co_await microphoneRequest;
  if (!current()) co_return;
  if (microphone == MicrophoneAccess::denied) {
    fail(microphoneAccessDeniedText(), true);
    co_return;
  }
  // Unlike a denial, a restriction does not set the flag that points the user to the settings.
  if (microphone == MicrophoneAccess::restricted) {
    fail(microphoneAccessRestrictedText(), false);
    co_return;
  }
  if (const auto started = startRecognition(captureID); !started) fail(started.error(), false);
}

std::expected<void, QString> AIChatDictationModel::startRecognition(QUuid captureID) {
  auto recognizer = environment_.makeRecognizer ? environment_.makeRecognizer() : nullptr;
  if (!recognizer || !recognizer->isAvailable()) {
    return std::unexpected(message(AIChatDictationError::recognizerUnavailable));
  }
  // Checked before the recogniser starts, so that no task runs without audio.
  if (!environment_.startMicrophone) return std::unexpected(message(AIChatDictationError::microphoneUnavailable));
  QPointer<AIChatDictationModel> self(this);
  // Runs on the recogniser's thread: copy the plain values, then hop.
  auto handler = [self, captureID](std::optional<QString> text, bool isFinal, std::optional<QString> errorText) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, captureID, text = std::move(text), isFinal, errorText = std::move(errorText)] {
          // The id travels with the result, so handleRecognition() can drop one that was queued
          // before a cancel or restart.
          if (self) self->handleRecognition(text, isFinal, errorText, captureID);
        },
        Qt::QueuedConnection);
  };
  // Started before the microphone because the audio handler needs a task to feed; if the
  // microphone then fails, the task has to be cancelled here, as no member holds it yet.
  std::shared_ptr<SpeechRecognitionTask> task = recognizer->start(std::move(handler));
  if (!task) return std::unexpected(message(AIChatDictationError::recognizerUnavailable));
  auto microphone = environment_.startMicrophone(
      [task](std::span<const std::byte> pcm16Mono) { task->append(pcm16Mono); });
  if (!microphone) {
    task->cancel();
    return std::unexpected(microphone.error());
  }
  // Members are filled only when everything runs, and the phase changes last, so finish(), which
  // acts only while listening, finds both the task and the microphone in place.
  recognizer_ = std::move(recognizer);
  recognitionTask_ = std::move(task);
  microphone_ = std::move(*microphone);
  setPhase(Phase::listening);
  return {};
}

void AIChatDictationModel::handleRecognition(std::optional<QString> text, bool isFinal,
                                             std::optional<QString> errorText, QUuid captureID) {
  if (captureID_ != captureID) return;
  if (text) {
    // Each result replaces the running transcript; nothing is appended.
    setTranscript(*text);
    if (onTranscript_) onTranscript_(*text);
    if (captureID_ != captureID) return;  // the callback started or cancelled a dictation
    if (isFinal) {
      complete();
      return;
    }
  }
  if (errorText) {
    // After finish(), an error does not cost the user the words already heard: with "hello"
    // transcribed, the dictation completes with "hello". While still listening, the same error is
    // a failure.
    if (phase_ == Phase::finishing && !transcript_.isEmpty()) {
      complete();
    } else {
      fail(*errorText, false);
    }
  }
}

void AIChatDictationModel::finish() {
  if (phase_ != Phase::listening) return;
  setPhase(Phase::finishing);
  // Audio stops before endAudio(): stop() waits for the last chunk, so none reaches the task after
  // its end mark.
  stopAudio();
  if (recognitionTask_) recognitionTask_->endAudio();
  finishFallback_.start(environment_.finishFallback);
}

void AIChatDictationModel::complete() {
  // A final result and the fallback timer can both arrive; the first leaves the active phases and
  // the second returns here.
  if (!isActive()) return;
  // The text and the handler are copied out because teardown() clears the handler, and the
  // callback may start a new dictation that resets the transcript.
  const QString finalText = transcript_.trimmed();
  const TranscriptHandler onComplete = onComplete_;
  teardown();
  setPhase(Phase::idle);
  // Silence or white space alone counts as a failure, so the phase passes through idle to failed
  // and onComplete is not called.
  if (finalText.isEmpty()) {
    fail(text("No speech was detected. Try again and speak after the microphone turns red."), false);
    return;
  }
  // Called last, with the phase already idle, so the callback can call start() again without
  // disturbing this dictation's end.
  if (onComplete) onComplete(finalText);
}

// The phase is set last, so a listener on phaseChanged already reads the matching message and
// settings flag. The transcript keeps whatever was recognised.
void AIChatDictationModel::fail(const QString& message, bool needsSettings) {
  teardown();
  setErrorMessage(message);
  setPermissionNeedsSettings(needsSettings);
  setPhase(Phase::failed);
}

void AIChatDictationModel::stopAudio() {
  if (microphone_) microphone_->stop();
  microphone_.reset();
}

// Can be called repeatedly and in any phase, since each resource is checked or reset harmlessly.
// It emits nothing and leaves the phase, transcript and error text to the caller.
void AIChatDictationModel::teardown() {
  finishFallback_.stop();
  if (recognitionTask_) recognitionTask_->cancel();
  stopAudio();
  recognitionTask_.reset();
  recognizer_.reset();
  // From here on, pending permission answers and queued results no longer match and are ignored.
  captureID_.reset();
  onTranscript_ = {};
  onComplete_ = {};
}

void AIChatDictationModel::cancel() {
  teardown();
  setTranscript({});
  setErrorMessage(std::nullopt);
  setPermissionNeedsSettings(false);
  setPhase(Phase::idle);
}

void AIChatDictationModel::dismissFailure() {
  if (phase_ != Phase::failed) return;
  setErrorMessage(std::nullopt);
  setPermissionNeedsSettings(false);
  setPhase(Phase::idle);
}

void AIChatDictationModel::openPrivacySettings() const {
  if (environment_.openPrivacySettings) environment_.openPrivacySettings();
}

// Example: "Buy" and "milk" give "Buy milk"; "Buy " and "milk" give the same, without a second
// space. If either part is empty, the other is returned unchanged.
QString AIChatDictationModel::draft(const QString& draft, const QString& transcript) {
  if (draft.isEmpty()) return transcript;
  if (transcript.isEmpty()) return draft;
  return draft.back().isSpace() ? draft + transcript : draft + QLatin1Char(' ') + transcript;
}

// As in the setters below, an equal value emits nothing, and the field is updated before the
// signal so that slots read the new state.
void AIChatDictationModel::setPhase(Phase phase) {
  if (phase_ == phase) return;
  phase_ = phase;
  Q_EMIT phaseChanged();
}

void AIChatDictationModel::setTranscript(QString transcript) {
  if (transcript_ == transcript) return;
  transcript_ = std::move(transcript);
  Q_EMIT transcriptChanged();
}

void AIChatDictationModel::setErrorMessage(std::optional<QString> message) {
  if (errorMessage_ == message) return;
  errorMessage_ = std::move(message);
  Q_EMIT errorMessageChanged();
}

void AIChatDictationModel::setPermissionNeedsSettings(bool value) {
  if (permissionNeedsSettings_ == value) return;
  permissionNeedsSettings_ = value;
  Q_EMIT permissionNeedsSettingsChanged();
}

}  // namespace Orvanta
