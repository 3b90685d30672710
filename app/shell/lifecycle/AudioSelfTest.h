#pragma once
// The unattended audio self-test: does the application really receive live
// audio from the microphone (through the echo-cancelling voice path) and from
// what the system plays? It speaks a phrase, counts each source's chunks for
// a few seconds, measures their peak, and writes a JSON verdict to the file
// the automation names, with a copy on standard output.
//
// Entered only when "TESSARINE_AUDIO_SELF_TEST_OUTPUT" is set (see
// AudioSelfTestMode.h); "TESSARINE_AUDIO_SELF_TEST_TARGET" picks the sources.
//
// Owner: the self-test mode, once per process.
// Thread: main thread; chunks are recorded on the sound server's threads.
// Failures: a source that cannot start is recorded in the verdict; a result
// that cannot be written is reported on standard error. run() never fails.
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include <nlohmann/json.hpp>

namespace Orvanta {

class SynthesizerControlling;

inline constexpr auto audioSelfTestOutputVariable = "TESSARINE_AUDIO_SELF_TEST_OUTPUT";
inline constexpr auto audioSelfTestTargetVariable = "TESSARINE_AUDIO_SELF_TEST_TARGET";

enum class AudioSelfTestTarget { microphone, system, both };

// Exact, case-sensitive: "microphone", "system"; anything else (or no
// value) is both.
AudioSelfTestTarget audioSelfTestTarget(const char* value);

// A source that is capturing; stop() ends its chunks.
class AudioSelfTestCapture {
 public:
  virtual ~AudioSelfTestCapture() = default;
  virtual void stop() = 0;
};

class AudioSelfTestSpeech {
 public:
  virtual ~AudioSelfTestSpeech() = default;
  virtual void stopSpeaking() = 0;
};

// Where the test's sound comes from and goes to. standard() is the
// microphone through the realtime voice's audio I/O (its voice processor
// and capture path), the default output's monitor and espeak-ng; tests put
// their own in place.
struct AudioSelfTestDevices {
  using ChunkHandler = std::function<void(std::span<const std::byte> pcm16Interleaved)>;
  struct Microphone {
    std::unique_ptr<AudioSelfTestCapture> capture;
    bool echoCancellationActive = false;
  };

  std::function<std::expected<Microphone, QString>(ChunkHandler)> startMicrophone;
  std::function<std::expected<std::unique_ptr<AudioSelfTestCapture>, QString>(ChunkHandler)> startSystemAudio;
  std::function<std::unique_ptr<AudioSelfTestSpeech>(const QString& phrase)> speak;
  std::chrono::milliseconds measuringDuration{4000};

  static AudioSelfTestDevices standard();
};

namespace TessarineAudioSelfTest {

inline constexpr auto spokenPhrase = "Orvanta system audio test. One two three four five.";

// The verdict object (keys as the automation reads them) for what was
// measured; `passed` follows the target.
struct Counters {
  std::int64_t microphoneCallbacks = 0;
  std::int64_t microphonePeak = 0;
  std::int64_t systemAudioCallbacks = 0;
  std::int64_t systemAudioPeak = 0;
};
bool passed(AudioSelfTestTarget target, const Counters& counters);

// The whole test against `devices`; `synthesizer` (may be null) is silenced
// first so that none of its sound mixes into the measurement.
QCoro::Task<void> run(std::filesystem::path outputURL, AudioSelfTestTarget target, AudioSelfTestDevices devices,
                      SynthesizerControlling* synthesizer);
// As the application runs it: the target from the environment, the
// standard devices, and the synthesizer of the model the delegate holds.
QCoro::Task<void> run(std::filesystem::path outputURL);

}  // namespace TessarineAudioSelfTest

}  // namespace Orvanta
