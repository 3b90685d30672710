// The lanes' taps: each lane's clips as equaliser segments, and the maker
// the audio mix asks for a lane's tap.
#include <algorithm>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

std::vector<VideoEditorEqualizerSegment> VideoEditorModel::equalizerSegments(const QUuid& trackID,
                                                                             bool preservesPitch) const {
  std::vector<VideoEditorEqualizerSegment> segments;
  const auto& placed = layout();
  for (int index : placed.laneIndices.value(trackID)) {
    const auto& clip = (*clips_)[static_cast<std::size_t>(index)];
    // The clips the mix gives a level: every sound clip, a video clip by its switch.
    const bool leveled = clip.kind == VideoEditorMediaKind::audio || clip.includesAudio;
    if (!leveled || clip.animation.preservesPitch != preservesPitch) continue;
    VideoEditorEqualizerSegment segment;
    segment.start = placed.positions.value(clip.id);
    segment.end = segment.start + timelineLength(clip.timeMap);
    segment.equalizer = clip.equalizer;
    segment.compression = clip.compression;
    segment.sound = clip.sound;
    segment.timeMap = clip.timeMap;
    segment.volume = effectiveVolume(clip);
    segment.fadeIn = clip.fadeIn;
    segment.fadeOut = clip.fadeOut;
    segments.push_back(std::move(segment));
  }
  std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  return segments;
}

VideoEditorLaneTapMaker VideoEditorModel::equalizerTapMaker() const {
  return [this](const VideoEditorAudioLaneKey& lane, bool metered) {
    return VideoEditorEqualizerTap::make(equalizerSegments(lane.trackID, lane.preservesPitch),
                                         metered ? outputMeter_ : nullptr);
  };
}

}  // namespace Orvanta
