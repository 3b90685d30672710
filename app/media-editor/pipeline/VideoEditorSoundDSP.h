#pragma once
// A clip's sound on float samples: the 31-band graphic equaliser, the
// compressor presets, the high-pass and hum notches, the noise gate, level
// automation and pan; and the output meter's lanes that record what played.
//
// Thread: a DSP belongs to one tap and runs on that tap's rendering thread;
// process() never allocates, locks or logs. A meter lane is written from
// the rendering thread with a try-lock (a busy lane drops that buffer) and
// read from the application's thread.
#include <QUuid>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

// One second-order section, transposed direct form II, normalised by a0.
struct VideoEditorBiquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;

  float run(float x) {
    const double in = x;
    const double y = b0 * in + z1;
    z1 = b1 * in - a1 * y + z2;
    z2 = b2 * in - a2 * y;
    return static_cast<float>(y);
  }
  // The section's gain at `frequency`, in dB.
  double magnitudeDB(double frequency, double sampleRate) const;
};

VideoEditorBiquad highPassSection(double frequency, double sampleRate);
VideoEditorBiquad notchSection(double frequency, double sampleRate);
// The peaking section of one graphic-equaliser band (RBJ, a third of an octave wide).
VideoEditorBiquad peakingSection(double frequency, double gainDB, double sampleRate);

class VideoEditorGraphicEqualizer {
 public:
  // Sections for every band of every channel.
  void prepare(int channels, double sampleRate);
  // Bands quieter than 0.001 dB run no section; a missing band is flat.
  void configure(const std::vector<double>& gains);
  void reset();
  void process(std::span<float* const> channels, std::size_t frames);

 private:
  double sampleRate_ = 48'000;
  std::vector<std::array<VideoEditorBiquad, 31>> sections_;
  std::array<bool, 31> active_{};
};

// A feed-forward compressor with the three strengths' thresholds, ratios
// (from their head rooms), attacks and releases; one detector for all channels.
class VideoEditorCompressor {
 public:
  void prepare(double sampleRate) { sampleRate_ = sampleRate; }
  void configure(VideoEditorCompression compression);
  void reset() { envelope_ = 0; }
  void process(std::span<float* const> channels, std::size_t frames);

 private:
  double sampleRate_ = 48'000;
  double thresholdDB_ = 0, ratio_ = 1, attack_ = 0, release_ = 0;
  double envelope_ = 0;
};

class VideoEditorSoundDSP {
 public:
  static constexpr int sectionCount = 5;
  void prepare(int channels, double sampleRate);
  // Keeps a reference to `sound`, which outlives the DSP's use of it (a
  // tap's segments are fixed), so configuring copies nothing.
  void configure(const VideoEditorSound& sound);
  // `time` is the timeline time of the first frame; the clip's automation
  // is read in source time through its time map when it has one.
  void process(std::span<float* const> channels, std::size_t frames, double time, double segmentStart,
               const VideoEditorTimeMap* timeMap);
  int activeFilterCount() const { return activeFilterCount_; }
  const VideoEditorBiquad& section(int channel, int index) const {
    return filters_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(index)];
  }

 private:
  double sampleRate_ = 48'000;
  std::vector<std::array<VideoEditorBiquad, sectionCount>> filters_;
  int activeFilterCount_ = 0;
  const VideoEditorSound* settings_ = nullptr;
  double gateGain_ = 1, gateAttack_ = 0, gateRelease_ = 0, gateFloor_ = 1, gateThreshold_ = 0;
};

// One clip's stretch of a lane and what its tap does there.
struct VideoEditorEqualizerSegment {
  double start = 0;
  double end = 0;
  VideoEditorEqualizer equalizer;
  VideoEditorCompression compression = VideoEditorCompression::off;
  VideoEditorSound sound;
  std::optional<VideoEditorTimeMap> timeMap;
  // For the meter only: the mix applies the audible level and fades.
  double volume = 1;
  double fadeIn = 0;
  double fadeOut = 0;
};

struct VideoEditorMeterReading {
  double left = 0, right = 0, leftRMS = 0, rightRMS = 0;
  friend bool operator==(const VideoEditorMeterReading&, const VideoEditorMeterReading&) = default;
};

class VideoEditorMeterLane {
 public:
  static constexpr std::size_t slotCount = 65'536;
  explicit VideoEditorMeterLane(double sampleRate);
  double sampleRate() const { return sampleRate_; }
  // The processed buffer at timeline `time`, scaled by the covering
  // segment's level and fades, silence between segments. Drops the buffer
  // when a reader holds the lane.
  void write(std::span<float* const> channels, std::size_t frames, const std::vector<VideoEditorEqualizerSegment>* segments,
             double time);
  void addWindow(std::span<float> left, std::span<float> right, double start, double rate);

 private:
  std::mutex lock_;
  double sampleRate_;
  std::vector<float> left_, right_;
  std::vector<std::int64_t> stamps_;
};

class VideoEditorOutputMeter {
 public:
  std::shared_ptr<VideoEditorMeterLane> lane(const QUuid& id, double sampleRate);
  void removeAll();
  // Peaks and RMS over the 1/15 s before `time`, summed over the lanes.
  VideoEditorMeterReading reading(double time);

 private:
  std::mutex lock_;
  std::map<QUuid, std::shared_ptr<VideoEditorMeterLane>> lanes_;
};

}  // namespace Orvanta
