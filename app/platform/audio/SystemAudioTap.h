#pragma once
// Everything the machine plays, captured from the default output's monitor
// (float32, 48 kHz, stereo, on a stream of its own): every block goes to
// `onAudio` as a 16-bit chunk and, at most about 30 times a second, 28 band
// levels of the newest 256 frames go to `onLevels`. The system-audio
// capture service owns one while it captures; the audio self-test makes its
// own.
//
// Owner: one owner calls start() and stop(), never both at once.
// Thread: start() blocks for up to 3 s, so callers run it off the main
// thread. Both handlers run on the stream's own thread and must not block.
// Failures: start() answers which step failed; nothing of a failed start
// remains, and the tap can be started again.
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioLatestValue.h"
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
// The sound server refused the stream.
bool isPermissionDenied(const SystemAudioTapError& error);

// One diagnostic line of the capture: the blocks counted since the last
// line, the largest sample among them, and the shape of the block that
// completed it.
struct SystemAudioDiagnosticLine {
  long callbacks = 0;
  std::int16_t peak = 0;
  long frames = 0;
  std::uint16_t channels = 0;
};
QString diagnosticText(const SystemAudioDiagnosticLine& line);

using SystemAudioLevelsHandler = std::function<void(std::span<const double> levels)>;
using SystemAudioChunkHandler = std::function<void(const RecorderPCMChunk& chunk)>;

// The tap's work on each block the stream delivers (float32, interleaved
// stereo at 48 kHz): the chunk for `onAudio`, and the band levels of the
// block's own newest 256 frames (all of a shorter one), once at least
// 1/30 s has passed since the last ones.
// Thread: the stream's; the clock comes in, so it runs without a server.
class SystemAudioBlockAnalysis {
 public:
  static constexpr int bandCount = 28;
  static constexpr int sampleRate = 48'000;
  static constexpr int channelCount = 2;
  static constexpr std::int64_t analysisIntervalNs = 33'333'333;
  static constexpr std::size_t analysedFrames = 256;
  // After the first block's line, one line per this many blocks.
  static constexpr long diagnosticEvery = 30;

  SystemAudioBlockAnalysis(SystemAudioLevelsHandler onLevels, SystemAudioChunkHandler onAudio);
  static RecorderStreamFormat format();
  void receive(std::span<const std::byte> float32Interleaved, std::int64_t nowNs);
  // The next block is analysed whatever the time, and logged.
  void reset();
  // The diagnostic lines made since the last call, oldest first. Any one
  // thread but the stream's.
  std::vector<SystemAudioDiagnosticLine> takeDiagnostics();

 private:
  void countForDiagnostics(const RecorderPCMChunk& chunk);

  SystemAudioLevelsHandler onLevels_;
  SystemAudioChunkHandler onAudio_;
  std::int64_t lastAnalysisNs_ = 0;
  bool analysedOnce_ = false;
  // Kept here so that the stream's thread does not allocate per block: the
  // mono frames, the bars' bins and levels, and the chunk's bytes, reserved
  // for a second of audio (a larger block grows them once).
  std::array<float, analysedFrames> mono_{};
  std::vector<std::pair<int, int>> bins_;
  std::array<double, bandCount> levels_{};
  RecorderPCMChunk chunk_;
  // Blocks and their largest sample since the last diagnostic line; the
  // lines wait in the queue for a thread that may log.
  long diagnosticCallbackCount_ = 0;
  std::int16_t diagnosticPeak_ = 0;
  bool didLogFirstDiagnosticCallback_ = false;
  AudioCommandQueue<SystemAudioDiagnosticLine> diagnostics_{16};
};

// The newest band levels, from the stream's thread to one reader, without
// a lock or an allocation on the stream's side, in fixed slots (levels past
// bandCount are dropped).
class SystemAudioLatestLevels {
 public:
  // The stream's thread.
  void keep(std::span<const double> levels) noexcept;
  // One reader thread: the newest since the last call, none when nothing new came.
  std::optional<std::vector<double>> take();

 private:
  struct Slot {
    std::array<double, SystemAudioBlockAnalysis::bandCount> values{};
    std::size_t count = 0;
  };
  AudioLatestValue<Slot> slots_;
};

class SystemAudioTap {
 public:
  using LevelsHandler = SystemAudioLevelsHandler;
  using AudioHandler = SystemAudioChunkHandler;

  static constexpr std::chrono::milliseconds readinessTimeout{3'000};

  SystemAudioTap(LevelsHandler onLevels, AudioHandler onAudio);
  ~SystemAudioTap();
  SystemAudioTap(const SystemAudioTap&) = delete;
  SystemAudioTap& operator=(const SystemAudioTap&) = delete;

  // Does nothing while running.
  std::expected<void, SystemAudioTapError> start();
  // Safe at any time and more than once; waits until no handler runs.
  void stop();
  bool isRunning() const { return capture_ != nullptr; }
  // Started, and then ended by the sound server (it quit, or the monitor went).
  bool hasEnded() const;
  // Logs the capture's diagnostic lines made since the last call; the
  // owner calls it from its own thread (the stream's never logs). stop()
  // logs what is left.
  void logDiagnostics();

 private:
  std::unique_ptr<SystemAudioBlockAnalysis> analysis_;
  std::unique_ptr<PulseAudioCapture> capture_;
};

}  // namespace Orvanta
