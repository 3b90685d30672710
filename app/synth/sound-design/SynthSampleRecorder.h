#pragma once
// Eight seconds of the default input for a sample: the capture's 16-bit
// chunks gathered as float frames at the input's own rate, its level, and
// the take written as a 16-bit CAF file for the import to read.
//
// Owner: the instrument designer. Thread: start, stop and the readers on
// the main thread; the chunks arrive on the sound server's loop thread and
// only touch the shared take under its mutex. Failures: start gives the
// capture's text; writeSynthTake the media engine's.
#include <QString>

#include <expected>
#include <memory>
#include <mutex>
#include <vector>

#include "app/platform/audio/AudioInputCapture.h"

namespace Orvanta {

struct SynthRecordedTake {
  std::vector<float> samples;
  int sampleRate = 0;
  int channels = 0;
};

class SynthSampleRecorder {
 public:
  static constexpr double maximumSeconds = 8.0;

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
  struct Shared {
    mutable std::mutex mutex;
    SynthRecordedTake take;
    double level = 0;
    bool full = false;
  };
  AudioRecorderInputCapture capture_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Blocks: run on a worker.
std::expected<void, QString> writeSynthTake(const SynthRecordedTake& take, const QString& path);

}  // namespace Orvanta
