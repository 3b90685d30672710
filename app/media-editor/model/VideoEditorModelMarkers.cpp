// Markers (at most 500, kept in time order, names of at most 80 characters
// when renamed), the loop range set from its two boundaries, the caption
// selection, and the one-frame steps of the playhead.
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// The sort is stable, so markers at the same time keep their order, and a newly added one comes
// after those already there.
void sortByTime(std::vector<VideoEditorMarker>& markers) {
  std::stable_sort(markers.begin(), markers.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

}  // namespace

void VideoEditorModel::addMarker(std::optional<double> time, std::optional<QString> name) {
  if (markers_.size() >= maximumMarkers) return;
  const double at = time.value_or(currentTime_);
  if (!std::isfinite(at) || at < 0 || at > timelineExtent_) return;
  auto before = makeUndoState();
  // Numbered by the count, in the locale's digits: with two markers present, the new one is
  // "Marker 3". A given name is stored as it stands.
  const QString label = name ? *name
                             : QCoreApplication::translate("VideoEditor", "Marker %1")
                                   .arg(QLocale().toString(static_cast<qlonglong>(markers_.size() + 1)));
  markers_.push_back({QUuid::createUuid(), at, label});
  sortByTime(markers_);
  pushUndo(std::move(before), std::nullopt);
  editTail();
}

void VideoEditorModel::updateMarker(QUuid markerID, const QString& name, double time) {
  // Unlike adding, a move stays within what is built, not the shown extent.
  if (!std::isfinite(time) || time < 0 || time > duration()) return;
  const auto marker = std::find_if(markers_.begin(), markers_.end(), [&](const auto& m) { return m.id == markerID; });
  if (marker == markers_.end()) return;
  // Trimmed before it is cut, so leading blanks don't use up the limit. The cut falls between
  // graphemes and can't split a character made of several code points.
  const QString trimmed = graphemePrefix(name.trimmed(), markerNameLimit);
  // A blank name refuses the whole update, the new time included.
  if (trimmed.isEmpty()) return;
  auto before = makeUndoState();
  marker->name = trimmed;
  marker->time = time;
  // Both fields are written before this: sorting moves the elements, and `marker` may then point
  // at another one.
  sortByTime(markers_);
  pushUndo(std::move(before), std::nullopt);
  editTail();
}

void VideoEditorModel::removeMarker(QUuid markerID) {
  // Checked first so that an unknown ID leaves no empty undo step.
  if (std::none_of(markers_.begin(), markers_.end(), [&](const auto& m) { return m.id == markerID; })) return;
  auto before = makeUndoState();
  std::erase_if(markers_, [&](const auto& marker) { return marker.id == markerID; });
  pushUndo(std::move(before), std::nullopt);
  editTail();
}

void VideoEditorModel::setLoopRange(double start, double end, std::optional<bool> enabled) {
  // An empty or reversed range is refused, as is one past the built duration; an end exactly on it
  // is accepted.
  if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || !(start < end) || end > duration()) return;
  // Without a given flag, moving a boundary keeps the loop on or off as it was, and a first loop
  // starts switched on.
  const VideoEditorLoopRange loop{start, end, enabled.value_or(loopRange_ ? loopRange_->enabled : true)};
  if (loopRange_ == loop) return;
  auto before = makeUndoState();
  loopRange_ = loop;
  pushUndo(std::move(before), QStringLiteral("loopRange"));
  editTail();
}

void VideoEditorModel::selectCaption(std::optional<QUuid> captionID) {
  const auto before = selectionMark();
  selectedCaptionID_ = std::move(captionID);
  noteSelection(before);
}

void VideoEditorModel::stepFrame(int direction) {
  pause();
  const auto frame = frameDuration(frameRate_);
  const double seconds = static_cast<double>(frame.value) / static_cast<double>(frame.timescale);
  const double n = currentTime_ / seconds;
  // Between frames, at 10.4, a step back goes to 10 and a step forward to 11; exactly on 10 they
  // give 9 and 11. The small tolerance makes 9.9999999 count as 10, so rounding can't swallow a
  // step. A direction of 0 steps back.
  const double index = direction < 1 ? std::ceil(n - 0.00001) - 1 : std::floor(n + 0.00001) + 1;
  // The start of the last frame, not the end of the timeline: a duration of 10 frames stops at
  // index 9, and an empty timeline at 0.
  const double last = std::max(0.0, std::ceil(duration() / seconds) - 1) * seconds;
  seek(std::min(std::max(index * seconds, 0.0), last));
}

}  // namespace Orvanta
