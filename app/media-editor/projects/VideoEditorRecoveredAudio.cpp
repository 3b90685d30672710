/*
 * Converts clips of the retired audio workspace into saved clips and works out how many tracks
 * they need. recoveredTrackCount reads only the workspace, so it can size the track list whose ids
 * recoveredClip then hands out. Selections, gains and track indices out of range are pulled into
 * range; numbers that are not finite are refused.
 */
#include "app/media-editor/projects/VideoEditorRecoveredAudio.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {

constexpr double longestFade = 0.18;

VideoEditorArchiveError unreadableClip() {
  return {VideoEditorArchiveError::Code::unreadable,
          QCoreApplication::translate("VideoEditor", "The data couldn\u2019t be read because it isn\u2019t in the correct format.")};
}

}  // namespace

std::expected<VideoEditorSavedClip, VideoEditorArchiveError> recoveredClip(const RetiredAudioWorkspace::Clip& clip,
                                                                          const std::vector<VideoEditorTrack>& tracks) {
  const double duration = clip.duration;
  if (!std::isfinite(duration) || !(duration > 0) || !std::isfinite(clip.selection.start) ||
      !std::isfinite(clip.selection.end) || !std::isfinite(clip.timelineStart) || !std::isfinite(clip.gain) ||
      tracks.empty()) {
    return std::unexpected(unreadableClip());
  }
  // The order matters: the end is held at or after the clamped start, so a reversed selection
  // becomes empty, not negative. With duration 10, a selection of 8 to 5 gives trimStart 8 and
  // trimEnd 2.
  const double trimStart = std::min(duration, std::max(clip.selection.start, 0.0));
  const double selectionEnd = std::min(duration, std::max(trimStart, clip.selection.end));
  // At most half the selection, so the two fades cannot overlap: 0.2 selected gives fades of 0.1.
  const double fade = std::min((selectionEnd - trimStart) * 0.5, longestFade);
  const auto last = static_cast<int>(tracks.size()) - 1;
  const int track = clip.trackIndex && *clip.trackIndex > 0 ? std::min(*clip.trackIndex, last) : 0;

  VideoEditorSavedClip saved;
  saved.id = clip.id;
  saved.sourcePath = clip.sourceURL.toLocalFile();
  saved.title = clip.title;
  saved.kind = VideoEditorMediaKind::audio;
  saved.sourceDuration = duration;
  saved.hasAudio = true;
  saved.volume = std::min(3.0, std::max(static_cast<double>(clip.gain), 0.0));
  saved.trimStart = trimStart;
  saved.trimEnd = duration - selectionEnd;
  saved.fadeIn = clip.usesFadeIn ? fade : 0;
  saved.fadeOut = clip.usesFadeOut ? fade : 0;
  saved.includesAudio = true;
  saved.trackID = tracks[static_cast<std::size_t>(track)].id;
  saved.timelineStart = std::max(clip.timelineStart, 0.0);
  return saved;
}

int recoveredTrackCount(const RetiredAudioWorkspace& workspace) {
  std::optional<int> largest;
  for (const auto& clip : workspace.clips) {
    if (clip.trackIndex) largest = std::max(largest.value_or(*clip.trackIndex), *clip.trackIndex);
  }
  // Capped before the 1 is added, so a huge index cannot overflow: index 7 gives 4 tracks. No
  // index, or only negative ones, gives 1.
  const int used = largest && *largest >= 0 ? std::min(*largest, 3) + 1 : 1;
  return std::clamp(std::max(used, workspace.trackCount.value_or(1)), 1, 4);
}

}  // namespace Orvanta
