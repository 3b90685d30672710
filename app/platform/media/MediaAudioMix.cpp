#include "app/platform/media/MediaAudioMix.h"

namespace Orvanta {

float MediaAudioMixInput::volumeAt(MediaTime time) const {
  // The point or ramp that began last at or before `time` decides; a ramp
  // wins a tie with a point, since it says where the level goes next.
  const MediaVolumePoint* point = nullptr;
  for (const MediaVolumePoint& candidate : volumePoints) {
    if (candidate.time <= time && (point == nullptr || candidate.time >= point->time)) point = &candidate;
  }
  const MediaVolumeRamp* ramp = nullptr;
  for (const MediaVolumeRamp& candidate : volumeRamps) {
    if (candidate.range.start <= time && (ramp == nullptr || candidate.range.start >= ramp->range.start)) {
      ramp = &candidate;
    }
  }
  if (ramp != nullptr && (point == nullptr || ramp->range.start >= point->time)) {
    if (time >= ramp->range.end() || ramp->range.isEmpty()) return ramp->endVolume;
    const double progress = (time - ramp->range.start).seconds() / ramp->range.duration.seconds();
    return static_cast<float>(ramp->startVolume + (ramp->endVolume - ramp->startVolume) * progress);
  }
  return point != nullptr ? point->volume : 1.0f;
}

const MediaAudioMixInput* MediaAudioMix::input(int trackID) const {
  for (const MediaAudioMixInput& candidate : inputs) {
    if (candidate.trackID == trackID) return &candidate;
  }
  return nullptr;
}

}  // namespace Orvanta
