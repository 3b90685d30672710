#pragma once
// How a composition's audio tracks sound: each track's volume over time
// (points and linear ramps), how a scaled segment changes pitch (varispeed
// resamples, so pitch follows speed; spectral stretches with Rubber Band,
// keeping pitch), and a tap that sees and may change the track's samples
// after its volume, before the tracks are summed.
//
// Thread: the mix is a value; a tap's prepare, process and unprepare run on
// the rendering thread (the player's mix thread, an export's worker), one
// render at a time per tap. process() must not block: on the player it
// runs ahead of what is heard.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "app/platform/media/MediaTime.h"

namespace Orvanta {

enum class MediaPitchAlgorithm { varispeed, spectral };

class MediaAudioTap {
 public:
  virtual ~MediaAudioTap() = default;
  // Before the first process of a render: the most frames one process
  // gets, the sample rate and the channel count.
  virtual void prepare(std::size_t maximumFrames, int sampleRate, int channels) = 0;
  virtual void unprepare() = 0;
  // `channels` holds one planar buffer per channel of `frames` samples, at
  // the composition time `timelineTime` of its first frame. `startOfStream`
  // is true for the first call after prepare and after every seek, so a
  // tap can reset its state.
  virtual void process(std::span<float* const> channels, std::size_t frames, MediaTime timelineTime,
                       bool startOfStream) = 0;
};

struct MediaVolumePoint {
  MediaTime time;
  float volume = 1;
};

struct MediaVolumeRamp {
  MediaTimeRange range;
  float startVolume = 1;
  float endVolume = 1;
};

struct MediaAudioMixInput {
  int trackID = 0;
  // Volume before the first point or ramp is 1. A point holds its volume
  // until the next point or ramp; a ramp moves linearly over its range and
  // holds its end volume after it.
  std::vector<MediaVolumePoint> volumePoints;
  std::vector<MediaVolumeRamp> volumeRamps;
  MediaPitchAlgorithm pitchAlgorithm = MediaPitchAlgorithm::spectral;
  std::shared_ptr<MediaAudioTap> tap;

  float volumeAt(MediaTime time) const;
};

struct MediaAudioMix {
  std::vector<MediaAudioMixInput> inputs;
  const MediaAudioMixInput* input(int trackID) const;
};

}  // namespace Orvanta
