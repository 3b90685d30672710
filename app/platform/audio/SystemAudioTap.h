#pragma once
// Everything the machine plays, captured from the default output's monitor
// (float32, 48 kHz, stereo, on a stream of its own): every block goes to
// `onAudio` as a 16-bit chunk and, at most about 30 times a second, 28 band
// levels of its newest 256 frames go to `onLevels`. The system-audio
// capture service owns one while it captures; the audio self-test makes its
// own.
//
// Owner: one owner calls start() and stop(), never both at once.
// Thread: start() blocks for up to 3 s, so callers run it off the main
// thread. Both handlers run on the stream's own thread and must not block.
// Failures: start() answers which step failed; nothing of a failed start
// remains, and the tap can be started again.
#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include "app/platform/audio/RecorderPCMChunk.h"

namespace Orvanta {

class PulseAudioCapture;

struct SystemAudioTapError {
  enum class Kind { failed, timedOut, unsupportedFormat };
  Kind kind = Kind::failed;
  // What the tap was doing, as a phrase: "connect to the sound server".
  QString operation;
  // The sound server's error code and text, where it gave one.
  int status = 0;
  QString statusText;

  friend bool operator==(const SystemAudioTapError&, const SystemAudioTapError&) = default;
};

QString message(const SystemAudioTapError& error);

class SystemAudioTap {
 public:
  using LevelsHandler = std::function<void(const std::vector<double>& levels)>;
  using AudioHandler = std::function<void(const RecorderPCMChunk& chunk)>;

  static constexpr std::chrono::milliseconds readinessTimeout{3'000};
  static constexpr int bandCount = 28;
  static constexpr int sampleRate = 48'000;
  static constexpr int channelCount = 2;

  SystemAudioTap(LevelsHandler onLevels, AudioHandler onAudio);
  ~SystemAudioTap();
  SystemAudioTap(const SystemAudioTap&) = delete;
  SystemAudioTap& operator=(const SystemAudioTap&) = delete;

  // Does nothing while running.
  std::expected<void, SystemAudioTapError> start();
  // Safe at any time and more than once; waits until no handler runs.
  void stop();
  bool isRunning() const { return capture_ != nullptr; }

 private:
  struct Analysis;

  std::unique_ptr<Analysis> analysis_;
  std::unique_ptr<PulseAudioCapture> capture_;
};

}  // namespace Orvanta
