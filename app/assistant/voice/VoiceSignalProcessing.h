#pragma once
// The microphone path between the capture and the audio sender: the
// resampler to the voice format (16-bit little-endian PCM, mono, 24 kHz),
// the 28 level bands of a chunk, the signal monitor behind the diagnostics
// log line, the silence gate of xAI sessions and the one-shot capture start
// signal.
// Owner: one capture. Thread: the capture's thread. Once made, the
// resampler (within the input it was made for), the meter, the gate and the
// monitor take no lock and allocate nothing. Failures: none; a buffer that
// yields nothing is skipped.
#include <QByteArray>
#include <QList>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Orvanta {

inline constexpr int voiceSampleRate = 24'000;
inline constexpr int voiceLevelBands = 28;

class XAIRealtimeInputAudioProcessor {
 public:
  // Nothing for a rate not above 0 or no channels. Room is made for inputs
  // of up to `largestInputFrames` frames.
  static std::optional<XAIRealtimeInputAudioProcessor> make(double sampleRate, int channels,
                                                             std::size_t largestInputFrames = 0);

  // Interleaved 16-bit samples of the capture's channels; the first channel
  // is resampled into the processor's own room, valid until the next call
  // (empty when no output sample is ready). Allocates nothing for an input
  // within the frames it was made for.
  std::span<const std::byte> resample(std::span<const std::int16_t> interleaved);
  // The same as a copy; nothing when no output sample is ready.
  std::optional<QByteArray> process(std::span<const std::int16_t> interleaved);

  double inputSampleRate() const { return inputSampleRate_; }
  int channels() const { return channels_; }

 private:
  XAIRealtimeInputAudioProcessor(double sampleRate, int channels) : inputSampleRate_(sampleRate), channels_(channels) {}
  double inputSampleRate_;
  int channels_;
  std::vector<float> bufferedSamples_;
  std::vector<std::byte> output_;
  double sourcePosition_ = 0;
};

// 28 bands of the chunk's last 256 samples; zeros under two bytes.
QList<double> pcm16Levels(const QByteArray& chunk, int bandCount = voiceLevelBands);

// pcm16Levels' 28 bands into room made beforehand.
class VoiceLevelMeter {
 public:
  VoiceLevelMeter();
  // Valid until the next call.
  std::span<const double> measure(std::span<const std::byte> chunk);

 private:
  std::vector<float> samples_;
  std::vector<std::pair<int, int>> bins_;
  std::array<double, voiceLevelBands> levels_{};
};

struct MicrophoneSignalReport {
  long callbacks = 0;
  long peak = 0;
  long bytes = 0;
  friend bool operator==(const MicrophoneSignalReport&, const MicrophoneSignalReport&) = default;
};

// Reports after the first chunk and then after every 30th.
class XAIRealtimeAudioSignalMonitor {
 public:
  std::optional<MicrophoneSignalReport> observe(std::span<const std::byte> chunk);

 private:
  long callbackCount_ = 0;
  long peak_ = 0;
  bool didReportFirstCallback_ = false;
};

// Sends speech with 0.2 s of what came before it and 0.8 s after it; holds
// back silence. The pre-roll is kept in room made with the gate: at most
// `preRollLimitBytes` bytes in at most `preRollChunkLimit` chunks, the
// oldest going first.
class XAIRealtimeVoiceSilenceGate {
 public:
  static constexpr double preRollDuration = 0.2;
  static constexpr double silenceTailDuration = 0.8;
  static constexpr double speechRMS = 0.006;
  static constexpr qsizetype preRollLimitBytes = 9'600;
  static constexpr std::size_t preRollChunkLimit = 64;

  XAIRealtimeVoiceSilenceGate();

  // `time`: the uptime in seconds. Hands the chunks to send now to `send`,
  // in order, each valid only during its call.
  template <typename Send>
  void process(std::span<const std::byte> chunk, double time, Send&& send) {
    if (chunk.empty()) return;
    if (isSpeech(chunk)) {
      lastSpeechTime_ = time;
      if (!isForwarding_) {
        isForwarding_ = true;
        for (std::size_t index = 0; index < preRollCount_; ++index) send(preRollChunk(index));
        clearPreRoll();
      }
      send(chunk);
      return;
    }
    if (isForwarding_ && time - lastSpeechTime_ < silenceTailDuration) {
      send(chunk);
      return;
    }
    isForwarding_ = false;
    appendPreRoll(chunk);
  }

 private:
  static bool isSpeech(std::span<const std::byte> chunk);
  std::span<const std::byte> preRollChunk(std::size_t index) const;
  void appendPreRoll(std::span<const std::byte> chunk);
  void dropOldestPreRoll();
  void clearPreRoll();

  // The held chunks lie one after another from `preRollStart_`; each is
  // moved to the front when the room's end is reached.
  std::vector<std::byte> preRoll_;
  std::array<std::size_t, preRollChunkLimit> preRollSizes_{};
  std::size_t preRollStart_ = 0;
  std::size_t preRollFirst_ = 0;
  std::size_t preRollCount_ = 0;
  std::size_t preRollBytes_ = 0;
  bool isForwarding_ = false;
  double lastSpeechTime_ = -std::numeric_limits<double>::infinity();
};

// What the capture's thread tells the main thread, which polls it: the
// newest levels, that frames came, and the monitor's newest report. Each
// post overwrites what was not yet taken; nothing locks or allocates on the
// posting side. Thread: post*() on one thread, take*() on another.
class VoiceCaptureMailbox {
 public:
  void postLevels(std::span<const double> levels);
  void postFramesCame() { framesCame_.store(true, std::memory_order_release); }
  void postReport(const MicrophoneSignalReport& report);

  std::optional<QList<double>> takeLevels();
  bool takeFramesCame() { return framesCame_.exchange(false, std::memory_order_acquire); }
  std::optional<MicrophoneSignalReport> takeReport();

 private:
  // Odd while a post is written; read again after the values, so that a
  // torn read is seen and left for the next poll.
  std::atomic<std::uint32_t> levelsVersion_{0};
  std::array<std::atomic<double>, voiceLevelBands> levels_{};
  std::uint32_t levelsTaken_ = 0;
  std::atomic<bool> framesCame_{false};
  std::atomic<std::uint32_t> reportVersion_{0};
  std::atomic<long> reportCallbacks_{0};
  std::atomic<long> reportPeak_{0};
  std::atomic<long> reportBytes_{0};
  std::uint32_t reportTaken_ = 0;
};

class XAIRealtimeCaptureStartSignal {
 public:
  // True once.
  bool take() { return !wasTaken_.exchange(true, std::memory_order_relaxed); }

 private:
  std::atomic<bool> wasTaken_{false};
};

}  // namespace Orvanta
