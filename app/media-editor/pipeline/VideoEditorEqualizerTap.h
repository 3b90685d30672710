#pragma once
// A lane's tap: at each moment the settings of the clip under it, applied to
// exactly that clip's frames (a buffer crossing a clip boundary is cut
// there), in the order equaliser, compressor, sound DSP; and, while the
// output meter is watched, what it produced into the meter's lane.
//
// Thread: made on the application's thread with a fixed segment list;
// prepare, process and unprepare on the rendering thread. process() never
// allocates, locks (the meter only try-locks) or logs.
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

#include "app/media-editor/pipeline/VideoEditorSoundDSP.h"
#include "app/platform/media/MediaAudioMix.h"

namespace Orvanta {

class VideoEditorEqualizerTap : public MediaAudioTap {
 public:
  VideoEditorEqualizerTap(std::vector<VideoEditorEqualizerSegment> segments,
                          std::shared_ptr<VideoEditorOutputMeter> meter);
  // Null when nothing needs processing and no meter watches.
  static std::shared_ptr<MediaAudioTap> make(std::vector<VideoEditorEqualizerSegment> segments,
                                             std::shared_ptr<VideoEditorOutputMeter> meter);

  void prepare(std::size_t maximumFrames, int sampleRate, int channels) override;
  void unprepare() override;
  void process(std::span<float* const> channels, std::size_t frames, MediaTime timelineTime,
               bool startOfStream) override;

  const std::vector<VideoEditorEqualizerSegment>& segments() const { return segments_; }

 protected:
  // One run of frames inside one segment (or between segments, with none).
  virtual void processSlice(std::span<float* const> channels, std::size_t frames, double time);
  std::optional<std::size_t> activeSegment() const { return active_; }
  double sampleRate() const { return sampleRate_; }

 private:
  void activateSegment(double time);

  const std::vector<VideoEditorEqualizerSegment> segments_;
  std::shared_ptr<VideoEditorOutputMeter> meter_;
  const QUuid meterID_ = QUuid::createUuid();
  std::shared_ptr<VideoEditorMeterLane> meterLane_;
  std::optional<std::size_t> active_;
  double sampleRate_ = 48'000;
  bool prepared_ = false;
  bool usesEQ_ = false;
  bool usesCompression_ = false;
  bool needsEQ_ = false;
  bool needsCompression_ = false;
  VideoEditorGraphicEqualizer equalizer_;
  VideoEditorCompressor compressor_;
  VideoEditorSoundDSP dsp_;
  std::vector<float*> slice_;
};

}  // namespace Orvanta
