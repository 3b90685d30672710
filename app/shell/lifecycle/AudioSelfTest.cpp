/*
 * Runs one timed measurement of live sound and turns it into a JSON verdict. The main coroutine
 * starts the requested sources, lets each feed chunks into its own meter, suspends for the
 * measuring time, stops everything and judges the meters' counts. It reaches sound only through
 * the functions in AudioSelfTestDevices; the small adapter classes here own the real audio objects
 * behind them. A source that fails to start does not end the run: its error joins the result, and
 * the measurement and the writing still go ahead.
 */
#include "app/shell/lifecycle/AudioSelfTest.h"

#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/assistant/voice/XAIRealtimeVoiceAudioIO.h"
#include "app/platform/audio/SpeechSynthesizer.h"
#include "app/platform/audio/SystemAudioTap.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/shell/lifecycle/AudioSelfTestLog.h"
#include "app/shell/lifecycle/AudioSelfTestMeter.h"
#include "app/model/settings-store/ReminderTiming.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "core/JSONWriter.h"

namespace Orvanta {

Q_LOGGING_CATEGORY(audioSelfTestLog, "orvanta.audioselftest")

AudioSelfTestTarget audioSelfTestTarget(const char* value) {
  // Must come before the string_view, which may not be built from a null pointer; getenv gives
  // null when the variable is unset.
  if (value == nullptr) return AudioSelfTestTarget::both;
  const std::string_view text(value);
  if (text == "microphone") return AudioSelfTestTarget::microphone;
  if (text == "system") return AudioSelfTestTarget::system;
  return AudioSelfTestTarget::both;
}

namespace {

// The microphone through the realtime voice's own audio I/O, so that a pass
// proves the path the voice captures through, its processor included.
class VoiceCapture final : public AudioSelfTestCapture {
 public:
  // Expects audio whose capture has already been started; this class only keeps it alive and ends
  // it.
  explicit VoiceCapture(std::unique_ptr<XAIRealtimeVoiceAudioIO> audio) : audio_(std::move(audio)) {}
  void stop() override {
    audio_->stopPlayer();
    audio_->stop();
  }

 private:
  std::unique_ptr<XAIRealtimeVoiceAudioIO> audio_;
};

// What the machine plays, through the same tap as the visualizer's capture.
class SystemAudioTapCapture final : public AudioSelfTestCapture {
 public:
  // The handler gets a byte view of the chunk's own samples, not a copy, so it must finish with
  // them before it returns. as_bytes scales the length by the sample size: 480 samples of 16 bits
  // become 960 bytes.
  explicit SystemAudioTapCapture(AudioSelfTestDevices::ChunkHandler handler)
      : tap_({}, [handler = std::move(handler)](const RecorderPCMChunk& chunk) {
          handler(std::as_bytes(std::span(chunk.pcm16Interleaved.constData(),
                                          static_cast<std::size_t>(chunk.pcm16Interleaved.size()))));
        }) {}
  std::expected<void, SystemAudioTapError> start() { return tap_.start(); }
  void stop() override { tap_.stop(); }

 private:
  SystemAudioTap tap_;
};

// Speaking begins in the constructor and the synthesizer is a member, so the holder has to keep
// this object for as long as the phrase should sound.
class SpokenPhrase final : public AudioSelfTestSpeech {
 public:
  explicit SpokenPhrase(const QString& phrase) { synthesizer_.speak(phrase); }
  void stopSpeaking() override { synthesizer_.stopSpeaking(); }

 private:
  SpeechSynthesizer synthesizer_;
};

}  // namespace

// Only stores the functions; a device is opened when run() calls one of them. measuringDuration
// keeps its default of 4000 ms.
AudioSelfTestDevices AudioSelfTestDevices::standard() {
  AudioSelfTestDevices devices;
  devices.startMicrophone = [](ChunkHandler handler) -> std::expected<Microphone, QString> {
    auto audio = XAIRealtimeVoiceAudioIO::make();
    auto started = audio->startCapture({}, [handler = std::move(handler)](std::span<const std::byte> chunk) {
      handler(chunk);
    });
    if (!started) return std::unexpected(started.error());
    // Asked before `audio` is moved: the braces below evaluate left to right, so by their second
    // value the pointer would already be null.
    const bool cancelsEcho = audio->echoCancellationIsActive();
    return Microphone{std::make_unique<VoiceCapture>(std::move(audio)), cancelsEcho};
  };
  devices.startSystemAudio =
      [](ChunkHandler handler) -> std::expected<std::unique_ptr<AudioSelfTestCapture>, QString> {
    auto capture = std::make_unique<SystemAudioTapCapture>(std::move(handler));
    if (const auto started = capture->start(); !started) return std::unexpected(message(started.error()));
    return capture;
  };
  devices.speak = [](const QString& phrase) { return std::make_unique<SpokenPhrase>(phrase); };
  return devices;
}

namespace TessarineAudioSelfTest {

// A source counts only if chunks arrived and at least one was not silent. With 100 microphone
// callbacks peaking at 900 and 200 system callbacks peaking at 0, the target microphone passes,
// while system and both fail.
bool passed(AudioSelfTestTarget target, const Counters& counters) {
  const bool microphone = counters.microphoneCallbacks >= 1 && counters.microphonePeak > 0;
  const bool system = counters.systemAudioCallbacks >= 1 && counters.systemAudioPeak > 0;
  switch (target) {
    case AudioSelfTestTarget::microphone:
      return microphone;
    case AudioSelfTestTarget::system:
      return system;
    case AudioSelfTestTarget::both:
      break;
  }
  return microphone && system;
}

namespace {

// Kept off stdout, where writeResult prints the JSON.
void reportWriteFailure(const QString& description) {
  std::fprintf(stderr, "Orvanta audio self-test could not write its result: %s\n", qUtf8Printable(description));
  std::fflush(stderr);
}

// Prints and flushes the verdict before touching the file, so a file that cannot be written still
// leaves the copy on stdout. A result that cannot be serialized reaches neither.
void writeResult(const nlohmann::json& result, const std::filesystem::path& outputURL) {
  const auto serialized = KestrelwoodCore::writeJSON(
      result, {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::prettyPrinted});
  if (!serialized) {
    reportWriteFailure(QStringLiteral("a number JSON cannot hold"));
    return;
  }
  std::fwrite(serialized->data(), 1, serialized->size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  // QSaveFile writes to a temporary file and puts it in place at commit(), so a reader never finds
  // half a verdict. A failed open or a short write skips commit(), and what stood at the path
  // before stays.
  QSaveFile file(QString::fromStdString(outputURL.string()));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(serialized->data(), static_cast<qint64>(serialized->size())) !=
          static_cast<qint64>(serialized->size()) ||
      !file.commit()) {
    reportWriteFailure(file.errorString());
  }
}

}  // namespace

// The path and devices are taken by value because the coroutine outlives the call that starts it.
// `synthesizer` is a plain pointer, used only before the first suspension.
QCoro::Task<void> run(std::filesystem::path outputURL, AudioSelfTestTarget target, AudioSelfTestDevices devices,
                      SynthesizerControlling* synthesizer) {
  qCInfo(audioSelfTestLog, "Starting signed audio self-test");
  if (synthesizer != nullptr) synthesizer->setActive(false);

  // Shared with the capture threads, which may still be finishing a chunk
  // while the captures stop.
  auto microphoneMeter = std::make_shared<TessarineAudioSelfTestMeter>(QStringLiteral("microphone"));
  // Both meters exist whatever the target, so the four counter keys are always written, also for a
  // source that was not asked for.
  auto systemMeter = std::make_shared<TessarineAudioSelfTestMeter>(QStringLiteral("systemAudio"));
  nlohmann::json result = nlohmann::json::object();

  std::unique_ptr<AudioSelfTestCapture> microphone;
  if (target != AudioSelfTestTarget::system) {
    result["microphonePermission"] = "preauthorized";
    auto started = devices.startMicrophone([microphoneMeter](std::span<const std::byte> chunk) {
      microphoneMeter->record(chunk);
    });
    if (!started) {
      result["microphoneError"] = started.error().toStdString();
      qCWarning(audioSelfTestLog, "Microphone capture failed: %s", qUtf8Printable(started.error()));
    } else {
      result["echoCancellationActive"] = started->echoCancellationActive;
      microphone = std::move(started->capture);
      qCInfo(audioSelfTestLog, "Microphone capture started");
    }
  }

  std::unique_ptr<AudioSelfTestCapture> systemAudio;
  std::unique_ptr<AudioSelfTestSpeech> speech;
  if (target != AudioSelfTestTarget::microphone) {
    auto started = devices.startSystemAudio([systemMeter](std::span<const std::byte> chunk) {
      systemMeter->record(chunk);
    });
    if (!started) {
      result["systemAudioError"] = started.error().toStdString();
      qCWarning(audioSelfTestLog, "System audio tap failed: %s", qUtf8Printable(started.error()));
    } else {
      systemAudio = std::move(*started);
      qCInfo(audioSelfTestLog, "System audio tap started");
    }
    // Spoken after the attempt to start the tap, so a running tap is listening before the phrase
    // begins. It is spoken even if the tap failed, but not when the target is the microphone
    // alone.
    speech = devices.speak(QString::fromLatin1(spokenPhrase));
  }

  // The time starts once the sources have been set up. The captures, speech and meters live in the
  // coroutine's frame and so last through the wait.
  MainThreadDelay measuring{devices.measuringDuration};
  co_await measuring;

  // Each pointer is null if its source was not requested or did not start. The meters are read
  // only after these stops.
  if (speech) speech->stopSpeaking();
  if (systemAudio) systemAudio->stop();
  if (microphone) microphone->stop();

  const auto heard = microphoneMeter->reading();
  const auto played = systemMeter->reading();
  // Filled by position with four integers of the same type: the order must follow the fields of
  // Counters, as the compiler would not notice a swap.
  const Counters counters{heard.callbackCount, heard.peak, played.callbackCount, played.peak};
  result["microphoneCallbacks"] = counters.microphoneCallbacks;
  result["microphonePeak"] = counters.microphonePeak;
  result["systemAudioCallbacks"] = counters.systemAudioCallbacks;
  result["systemAudioPeak"] = counters.systemAudioPeak;
  result["passed"] = passed(target, counters);
  qCInfo(audioSelfTestLog,
         "Finished microphoneCallbacks=%lld microphonePeak=%lld systemAudioCallbacks=%lld systemAudioPeak=%lld",
         static_cast<long long>(counters.microphoneCallbacks), static_cast<long long>(counters.microphonePeak),
         static_cast<long long>(counters.systemAudioCallbacks), static_cast<long long>(counters.systemAudioPeak));
  writeResult(result, outputURL);
}

// Without a connected model the synthesizer is null, and the test runs without silencing anything.
QCoro::Task<void> run(std::filesystem::path outputURL) {
  AppModel* model = AppDelegate::sharedModel();
  auto running = run(std::move(outputURL), audioSelfTestTarget(std::getenv(audioSelfTestTargetVariable)),
                     AudioSelfTestDevices::standard(), model != nullptr ? model->synthesizer() : nullptr);
  co_await running;
}

}  // namespace TessarineAudioSelfTest

}  // namespace Orvanta
