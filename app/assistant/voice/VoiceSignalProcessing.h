#pragma once
// The microphone path between the capture and the audio sender: the
// resampler to the voice format (16-bit little-endian PCM, mono, 24 kHz),
// the 28 level bands of a chunk, the signal monitor behind the diagnostics
// log line, the silence gate of xAI sessions and the one-shot capture start
// signal.
// Owner: one capture. Thread: the capture's thread; the monitor, gate and
// signal guard themselves with their own mutex (the model reads nothing of
// them). Failures: none; a buffer that yields nothing is skipped.
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Orvanta {

inline constexpr int voiceSampleRate = 24'000;
inline constexpr int voiceLevelBands = 28;

class XAIRealtimeInputAudioProcessor {
 public:
  // Nothing for a rate not above 0 or no channels.
  static std::optional<XAIRealtimeInputAudioProcessor> make(double sampleRate, int channels);

  // Interleaved 16-bit samples of the capture's channels; the first channel
  // is resampled. Nothing when no output sample is ready.
  std::optional<QByteArray> process(std::span<const std::int16_t> interleaved);

  double inputSampleRate() const { return inputSampleRate_; }
  int channels() const { return channels_; }

 private:
  XAIRealtimeInputAudioProcessor(double sampleRate, int channels) : inputSampleRate_(sampleRate), channels_(channels) {}
  double inputSampleRate_;
  int channels_;
  std::vector<float> bufferedSamples_;
  double sourcePosition_ = 0;
};

// 28 bands of the chunk's last 256 samples; zeros under two bytes.
QList<double> pcm16Levels(const QByteArray& chunk, int bandCount = voiceLevelBands);

struct MicrophoneSignalReport {
  long callbacks = 0;
  long peak = 0;
  long bytes = 0;
  friend bool operator==(const MicrophoneSignalReport&, const MicrophoneSignalReport&) = default;
};

// Reports after the first chunk and then after every 30th.
class XAIRealtimeAudioSignalMonitor {
 public:
  std::optional<MicrophoneSignalReport> observe(const QByteArray& chunk);

 private:
  std::mutex lock_;
  long callbackCount_ = 0;
  long peak_ = 0;
  bool didReportFirstCallback_ = false;
};

// Sends speech with 0.2 s of what came before it and 0.8 s after it; holds
// back silence.
class XAIRealtimeVoiceSilenceGate {
 public:
  static constexpr double preRollDuration = 0.2;
  static constexpr double silenceTailDuration = 0.8;
  static constexpr double speechRMS = 0.006;
  static constexpr qsizetype preRollLimitBytes = 9'600;

  // `time`: the uptime in seconds. The chunks to send now, in order.
  QList<QByteArray> process(const QByteArray& chunk, double time);

 private:
  void appendPreRoll(const QByteArray& chunk);
  std::mutex lock_;
  std::deque<QByteArray> preRoll_;
  qsizetype preRollBytes_ = 0;
  bool isForwarding_ = false;
  double lastSpeechTime_ = -std::numeric_limits<double>::infinity();
};

class XAIRealtimeCaptureStartSignal {
 public:
  // True once.
  bool take();

 private:
  std::mutex lock_;
  bool wasTaken_ = false;
};

}  // namespace Orvanta
