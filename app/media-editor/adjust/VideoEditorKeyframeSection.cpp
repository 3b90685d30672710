/*
 * Stacks a divider, a heading and two keyframe graphs in one column and passes the clip and
 * colours on to the graphs. setClip decides on each call whether the pan graph shows, and
 * panShown_ remembers the last answer so that a change from hidden to shown can be told from a
 * repeat.
 */
#include "app/media-editor/adjust/VideoEditorKeyframeSection.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/media-editor/adjust/VideoEditorKeyframeGraph.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/timeline/VideoEditorTimelineKeyframes.h"

namespace Orvanta {

VideoEditorKeyframeInspector::VideoEditorKeyframeInspector(VideoEditorModel& editor, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("videoEditorKeyframeInspector"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  divider_ = new QFrame(this);
  divider_->setFrameShape(QFrame::HLine);
  divider_->setFixedHeight(1);
  stack->addWidget(divider_);
  header_ = new QLabel(tr("KEYFRAMES"), this);
  stack->addWidget(header_);
  pan_ = new VideoEditorKeyframeGraph(editor, VideoEditorKeyframeProperty::cropPan, this);
  // Agrees with panShown_, which starts false, so the first clip that shows pan also goes through
  // the reset in setClip.
  pan_->setVisible(false);
  stack->addWidget(pan_);
  speed_ = new VideoEditorKeyframeGraph(editor, VideoEditorKeyframeProperty::speed, this);
  stack->addWidget(speed_);
}

void VideoEditorKeyframeInspector::setClip(const VideoEditorClip& clip, bool audioOnly) {
  const bool showsPan = clip.kind == VideoEditorMediaKind::video && !audioOnly;
  // Going from one video clip to the next leaves the graph's open state and axis alone; the reset
  // runs just when pan was hidden before.
  if (showsPan && !panShown_) pan_->resetViewState();
  panShown_ = showsPan;
  pan_->setVisible(showsPan);
  // While hidden, the pan graph keeps the clip it last had.
  if (showsPan) pan_->setClip(clip);
  speed_->setClip(clip);
}

void VideoEditorKeyframeInspector::setAppearance(const QColor& ink, const QColor& accent, double fontScale) {
  divider_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(panelInk(ink, 0.25).name(QColor::HexArgb)));
  stylePanelText(header_, 9 * fontScale, QFont::Bold, panelInk(ink, 0.55));
  pan_->setColors(ink, accent, fontScale);
  // Speed has its own keyframe colour, so accent reaches the pan graph alone.
  speed_->setColors(ink, keyframeSpeedColor(), fontScale);
}

}  // namespace Orvanta
