#pragma once
// Eight seconds of the default input for a sample: the capture's 16-bit
// chunks gathered as float frames at the input's own rate, its level, and
// the take written as a 16-bit CAF file for the import to read.
//
// Owner: the instrument designer. Thread: start, stop and the readers on
// the main thread; the chunks arrive on the sound server's loop thread,
// which fills the take's buffer without allocating or locking. Failures:
// start gives the capture's text; writeSynthTake the media engine's.
#include <QString>

#include <atomic>
#include <expected>
#include <memory>
#include <vector>

#include "app/platform/audio/AudioInputCapture.h"

namespace Orvanta {

struct SynthRecordedTake {
  std::vector<float> samples;
  int sampleRate = 0;
  int channels = 0;
};

// The take as the capture fills it: its room is made beforehand for eight
// seconds of the widest input taken (192 kHz stereo, or fewer frames of
// more channels; the pages are touched only as samples arrive), and the
// count, format and level are atomics the main thread reads.
// Thread: append and setLevel on the capture's thread only (one writer);
// the readers anywhere, take() whole once the capture stopped.
class SynthTakeBuffer {
 public:
  static constexpr double maximumSeconds = 8.0;
  static constexpr std::size_t capacity = 8 * 384'000;

  SynthTakeBuffer();
  void append(const RecorderPCMChunk& chunk) noexcept;
  void setLevel(const RecorderLevelSample& level) noexcept;
  // Eight seconds taken, the room filled, or the format changed.
  bool isFull() const { return full_.load(std::memory_order_acquire); }
  double seconds() const;
  double level() const { return level_.load(std::memory_order_relaxed); }
  SynthRecordedTake take() const;

 private:
  std::unique_ptr<float[]> samples_;
  std::atomic<std::size_t> count_{0};
  std::atomic<int> sampleRate_{0};
  std::atomic<int> channels_{0};
  std::atomic<bool> full_{false};
  std::atomic<double> level_{0};
};

class SynthSampleRecorder {
 public:
  static constexpr double maximumSeconds = SynthTakeBuffer::maximumSeconds;

  SynthSampleRecorder() = default;
  ~SynthSampleRecorder();
  SynthSampleRecorder(const SynthSampleRecorder&) = delete;
  SynthSampleRecorder& operator=(const SynthSampleRecorder&) = delete;

  std::expected<void, QString> start();
  void stop();
  // Capturing and short of eight seconds.
  bool isRecording() const;
  double currentTime() const;
  // Linear RMS of the last 0.1 s (its average power).
  double averageLevel() const;
  SynthRecordedTake take() const;

 private:
  AudioRecorderInputCapture capture_;
  std::shared_ptr<SynthTakeBuffer> buffer_ = std::make_shared<SynthTakeBuffer>();
};

// Blocks: run on a worker.
std::expected<void, QString> writeSynthTake(const SynthRecordedTake& take, const QString& path);

}  // namespace Orvanta
