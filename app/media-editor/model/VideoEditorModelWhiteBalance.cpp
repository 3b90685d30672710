// White balance: the frame under the playhead and the balance on a grey
// patch of it. Decoding and sampling run on the pool; every check of the
// model runs on the main thread after them.
#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

using Failure = VideoEditorWhiteBalanceFailure;

// Returns a pointer into the vector itself, or null when the id is absent, so it holds only until
// the vector changes. Both callers look the clip up again after their await rather than keep a
// pointer across it.
const VideoEditorClip* findClip(const std::vector<VideoEditorClip>& clips, const QUuid& id) {
  const auto at = std::find_if(clips.begin(), clips.end(), [&](const VideoEditorClip& c) { return c.id == id; });
  return at == clips.end() ? nullptr : &*at;
}

}  // namespace

QCoro::Task<std::expected<VideoEditorWhiteBalanceFrame, Failure>> VideoEditorModel::loadWhiteBalanceFrame(QUuid clipID,
                                                                                                     std::stop_token stop) {
  const auto selectFrame = std::unexpected(Failure::of(VideoEditorWhiteBalanceError::selectFrame));
  double playhead = currentTime_;
  // During playback the player's own clock is preferred over currentTime_; a NaN or infinite
  // reading leaves the stored time in use.
  if (isPlaying_ && player_ && player_->currentTime) {
    const double playing = player_->currentTime();
    if (std::isfinite(playing)) playhead = playing;
  }
  if (selectedClipID_ != clipID) co_return selectFrame;
  const auto& clips = *clips_;
  const auto video = std::find_if(clips.begin(), clips.end(), [&](const VideoEditorClip& c) {
    return c.id == clipID && c.kind == VideoEditorMediaKind::video;
  });
  if (video == clips.end()) co_return selectFrame;
  const auto positions = timelineIndex().positions;
  const auto position = positions.constFind(clipID);
  if (position == positions.cend()) co_return selectFrame;
  const auto& segments = video->timeMap.segments;
  // The clip's length is the end of its last segment. With no segments it is 0, so the half-open
  // test below fails for every playhead. A clip at 10 s with length 4 accepts 10 up to, but not
  // including, 14.
  const double length = segments.empty() ? 0 : segments.back().start + segments.back().duration;
  // Positions and the frame's source are settled only once the build ends.
  if (isRebuilding_ || isImporting_ || !(*position <= playhead && playhead < *position + length)) co_return selectFrame;
  // Playback is paused only after every check has passed, so a refused request leaves it running.
  pause();

  // The model may be destroyed, or its clip list changed, while the coroutine is suspended. The
  // weak pointer and the copies below are what the code after the await relies on, not this or
  // references into clips_.
  QPointer<VideoEditorModel> model(this);
  const QUuid projectID = currentProjectID_;
  const VideoEditorClip clip = *video;
  const double sourceSeconds = sourceTime(segments, playhead - *position);
  const bool isStill = clip.renderedURL.has_value();
  const QString path = isStill ? clip.url.toLocalFile() : playbackURL(clip).toLocalFile();
  ThreadPoolWork<std::expected<VideoEditorWhiteBalanceFrame, Failure>> rendering{
      [clip, path, isStill, sourceSeconds, projectID, stop] {
        return makeWhiteBalanceFrame(clip, path, isStill, sourceSeconds, projectID, stop);
      }};
  auto frame = co_await rendering;
  // The order matters: a stop is reported before anything else, and the model pointer is tested
  // before it is dereferenced. A decoder failure is passed on before the clip is compared.
  if (stop.stop_requested()) co_return std::unexpected(Failure::cancelled());
  if (!model) co_return std::unexpected(Failure::of(VideoEditorWhiteBalanceError::changed));
  if (!frame) co_return frame;
  // The clip is compared by value with the copy taken before the decode, so an edit made meanwhile
  // yields changed instead of a picture with an outdated grade.
  const VideoEditorClip* now = findClip(*model->clips_, clipID);
  if (model->currentProjectID_ != projectID || model->selectedClipID_ != clipID || !now || !(*now == clip)) {
    co_return std::unexpected(Failure::of(VideoEditorWhiteBalanceError::changed));
  }
  co_return frame;
}

QCoro::Task<std::expected<void, Failure>> VideoEditorModel::applyWhiteBalance(VideoEditorWhiteBalanceFrame frame,
                                                                               QPointF samplePoint,
                                                                               std::stop_token stop) {
  QPointer<VideoEditorModel> model(this);
  const QImage image = frame.image;
  ThreadPoolWork<std::optional<std::array<double, 3>>> sampling{
      [image, samplePoint] { return averagePatchColor(image, samplePoint); }};
  const auto sample = co_await sampling;
  if (stop.stop_requested()) co_return std::unexpected(Failure::cancelled());
  const auto changed = std::unexpected(Failure::of(VideoEditorWhiteBalanceError::changed));
  if (!model) co_return changed;
  const QUuid clipID = frame.clip.id;
  const VideoEditorClip* now = findClip(*model->clips_, clipID);
  // Compares against the clip stored in the frame, not one read when this call began, so edits
  // made while the picker was open are caught too.
  if (model->currentProjectID_ != frame.projectID || model->selectedClipID_ != clipID || !now ||
      !(*now == frame.clip)) {
    co_return changed;
  }
  VideoEditorColor balanced = frame.clip.color;
  // The short circuit keeps an empty sample from being dereferenced. Either failure returns before
  // commitColor, leaving the clip's grade untouched.
  if (!sample || !applyNeutralSample(balanced, (*sample)[0], (*sample)[1], (*sample)[2])) {
    co_return std::unexpected(Failure::of(VideoEditorWhiteBalanceError::unsuitable));
  }
  // The preview colours are refreshed only when commitColor returns true; breakUndoCoalescing runs
  // in both cases.
  if (model->commitColor(balanced, clipID,
                         {.undoKey = QStringLiteral("color:") + videoEditorUUIDText(clipID),
                          .reach = VideoEditorEditReach::clipAlone})) {
    model->updatePreviewColors(clipID);
  }
  model->breakUndoCoalescing();
  co_return {};
}

}  // namespace Orvanta
