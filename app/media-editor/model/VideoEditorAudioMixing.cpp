/*
 * Turns the project's tracks and clips into the volume instructions a player needs, one input per
 * audio lane. makeAudioMix walks the clip list once for each lane, works out where the clips of
 * that lane's track fall, and asks effectiveVolume for each level it writes. Nothing is kept
 * between calls, so the result depends only on the arguments.
 */
#include "app/media-editor/model/VideoEditorAudioMixing.h"

#include <algorithm>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

double effectiveVolume(const VideoEditorClip& clip, const std::vector<VideoEditorTrack>& tracks) {
  if (tracks.empty() || !clip.trackID) return clip.volume;
  const auto own = std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.id == *clip.trackID; });
  if (own == tracks.end()) return clip.volume;
  // Tested before solo, so a track both muted and soloed gives 0.
  if (own->muted.value_or(false)) return 0;
  const bool anySolo = std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return t.solo.value_or(false); });
  if (anySolo) return own->solo.value_or(false) ? clip.volume : 0;
  return clip.volume;
}

MediaAudioMix makeAudioMix(const MediaComposition& composition, const std::vector<VideoEditorAudioLane>& lanes,
                           const std::vector<VideoEditorTrack>& tracks, const std::vector<VideoEditorClip>& clips,
                           bool metered, const VideoEditorLaneTapMaker& tapMaker) {
  MediaAudioMix mix;
  for (const auto& lane : lanes) {
    const auto track =
        std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.id == lane.key.trackID; });
    if (track == tracks.end() || composition.track(lane.compositionTrackID) == nullptr) continue;
    MediaAudioMixInput input;
    input.trackID = lane.compositionTrackID;
    input.pitchAlgorithm = lane.key.preservesPitch ? MediaPitchAlgorithm::spectral : MediaPitchAlgorithm::varispeed;
    // The lane's clips in list order, placed as the timeline lays them out.
    double cursor = 0;
    for (const auto& clip : clips) {
      if (clip.trackID != track->id) continue;
      // A clip never starts before the previous one ends: with the cursor at 5, a stored start of
      // 3 becomes 5, a stored 8 stays 8, and no stored start means 5.
      const double start = std::max(clip.timelineStart.value_or(cursor), cursor);
      const double length = timelineLength(clip.timeMap);
      // Advanced before the filter below, so a clip this lane leaves out still takes up its time
      // and later clips keep their places.
      cursor = start + length;
      // An audio track's clips are always heard; a video clip by its switch.
      const bool heard = track->kind == VideoEditorMediaKind::audio || clip.includesAudio;
      if (!heard || clip.animation.preservesPitch != lane.key.preservesPitch) continue;
      const auto level = static_cast<float>(effectiveVolume(clip, tracks));
      const MediaTime at = MediaTime::fromSeconds(start);
      input.volumePoints.push_back({at, level});
      if (clip.fadeIn > 0) input.volumeRamps.push_back({{at, MediaTime::fromSeconds(clip.fadeIn)}, 0, level});
      // The ramp ends with the clip: a start of 10, a length of 4 and a fade of 1 give a ramp from
      // 13 to 14.
      if (clip.fadeOut > 0) {
        input.volumeRamps.push_back(
            {{MediaTime::fromSeconds(start + length - clip.fadeOut), MediaTime::fromSeconds(clip.fadeOut)}, level, 0});
      }
    }
    if (tapMaker) input.tap = tapMaker(lane.key, metered);
    mix.inputs.push_back(std::move(input));
  }
  return mix;
}

}  // namespace Orvanta
