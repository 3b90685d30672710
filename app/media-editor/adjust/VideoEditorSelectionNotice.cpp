/*
 * Counts the clips an inspector's edit would reach and tells whether their settings differ, then
 * shows that in two labels. The widget recounts when its clip is set and when the model reports a
 * change of selection, clips or tracks. It stays hidden while no clip is set or the count has no
 * value.
 */
#include "app/media-editor/adjust/VideoEditorSelectionNotice.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

// With four clips selected and one on a locked track, the result is 3 clips, mixed if the second
// or third differs from the first.
std::optional<VideoEditorSelectionCount> selectionNoticeCount(const VideoEditorModel& editor, const QUuid& clipID,
                                                              VideoEditorNoticeKind kind) {
  const auto& selected = editor.selectedClipIDs();
  // An inspected clip outside the selection stands alone, which ends in no notice whatever else is
  // selected.
  const QSet<QUuid> group = selected.contains(clipID) ? selected : QSet<QUuid>{clipID};
  const auto& tracks = editor.tracks();
  std::vector<const VideoEditorClip*> editable;
  for (const auto& clip : editor.clips()) {
    if (!group.contains(clip.id)) continue;
    // A clip without a track, or on a track whose lock was never set, counts as editable.
    const bool locked = clip.trackID && std::ranges::any_of(tracks, [&](const VideoEditorTrack& track) {
                          return track.id == *clip.trackID && track.locked.value_or(false);
                        });
    if (!locked) editable.push_back(&clip);
  }
  if (editable.size() < 2) return std::nullopt;
  // Comparing with the first clip is enough, since one difference from it already makes the group
  // mixed. The size check above guarantees that there is a first.
  const auto same = [&](const VideoEditorClip* clip) {
    return kind == VideoEditorNoticeKind::sound ? clip->sound == editable.front()->sound
                                                : clip->color == editable.front()->color;
  };
  return VideoEditorSelectionCount{static_cast<int>(editable.size()), !std::ranges::all_of(editable, same)};
}

VideoEditorSelectionNotice::VideoEditorSelectionNotice(VideoEditorModel& editor, VideoEditorNoticeKind kind,
                                                       QWidget* parent)
    : QWidget(parent), editor_(editor), kind_(kind) {
  setObjectName(QStringLiteral("videoEditorSelectionNotice"));
  auto* lines = new QVBoxLayout(this);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  count_ = new QLabel(this);
  mixed_ = new QLabel(tr("Mixed settings. Each control changes only that setting."), this);
  for (QLabel* line : {count_, mixed_}) {
    line->setWordWrap(true);
    lines->addWidget(line);
  }
  // Locking a track changes the count as much as selecting does, so the tracks are followed too.
  for (auto signal : {&VideoEditorModel::selectionChanged, &VideoEditorModel::clipsChanged,
                      &VideoEditorModel::tracksChanged}) {
    connect(&editor_, signal, this, &VideoEditorSelectionNotice::refresh);
  }
  setAppearance(Qt::white);
}

void VideoEditorSelectionNotice::setClipID(const QUuid& clipID) {
  clipID_ = clipID;
  refresh();
}

void VideoEditorSelectionNotice::setAppearance(const QColor& ink) {
  for (QLabel* line : {count_, mixed_}) stylePanelText(line, 9, QFont::Normal, panelInk(ink, 0.5));
}

// Asks isHidden rather than isVisible, so the text is also given while a parent is not on screen.
QString VideoEditorSelectionNotice::countText() const { return isHidden() ? QString() : count_->text(); }

bool VideoEditorSelectionNotice::showsMixed() const { return !mixed_->isHidden(); }

void VideoEditorSelectionNotice::refresh() {
  const auto count = clipID_.isNull() ? std::nullopt : selectionNoticeCount(editor_, clipID_, kind_);
  setVisible(count.has_value());
  // The labels keep their last text while the notice is hidden, which is why countText checks for
  // that first.
  if (!count) return;
  count_->setText(tr("Editing %1 clips").arg(count->clips));
  mixed_->setVisible(count->mixed);
}

}  // namespace Orvanta
