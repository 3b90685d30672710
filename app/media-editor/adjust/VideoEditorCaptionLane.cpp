/*
 * Draws the project's cues as blocks along a time axis and turns presses and drags on them into
 * model calls. The scale given to setScale maps seconds to x when painting and x back to seconds
 * under the mouse. Cues are read from the model at each paint, and the model's signals ask for the
 * repaint. Between a press and its release the lane holds a copy of the pressed cue; the model
 * hears of a move at the release alone.
 */
#include "app/media-editor/adjust/VideoEditorCaptionLane.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// The lane's two named actions step through the cues.
class CaptionLaneAccessible : public QAccessibleWidget {
 public:
  CaptionLaneAccessible(QWidget* lane, VideoEditorModel& editor) : QAccessibleWidget(lane, QAccessible::Pane), editor_(editor) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QObject::tr("Caption timeline. Use the caption inspector to edit the selected cue.");
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {QObject::tr("Next caption"), QObject::tr("Previous caption")}; }
  // Names are compared in translated form, so they must be the very strings actionNames gives out.
  void doAction(const QString& name) override {
    if (name == QObject::tr("Next caption")) editor_.selectAdjacentCaption(1);
    if (name == QObject::tr("Previous caption")) editor_.selectAdjacentCaption(-1);
  }

 private:
  VideoEditorModel& editor_;
};

}  // namespace

VideoEditorCaptionLane::VideoEditorCaptionLane(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("videoEditorCaptionLane"));
  // The static makes the factory install once per process, with the first lane, however many lanes
  // follow.
  static const bool installed = [] {
    QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
      // Qt offers the factory other classes too; null passes them on. The name includes the
      // namespace, so renaming or moving the class must be matched here.
      if (className != QLatin1String("Orvanta::VideoEditorCaptionLane")) return nullptr;
      auto* lane = static_cast<VideoEditorCaptionLane*>(object);
      return new CaptionLaneAccessible(lane, lane->editor_);
    });
    return true;
  }();
  (void)installed;
  setFixedHeight(laneHeight);
  for (auto signal : {&VideoEditorModel::captionsChanged, &VideoEditorModel::selectionChanged}) {
    connect(&editor_, signal, this, qOverload<>(&QWidget::update));
  }
}

void VideoEditorCaptionLane::setScale(double pointsPerSecond, double width) {
  pointsPerSecond_ = pointsPerSecond;
  setFixedWidth(std::max(1, static_cast<int>(std::ceil(width))));
  update();
}

void VideoEditorCaptionLane::setColors(const QColor& ink, const QColor& accent) {
  if (ink == ink_ && accent == accent_) return;
  ink_ = ink;
  accent_ = accent;
  update();
}

std::optional<VideoEditorCaption> VideoEditorCaptionLane::captionAt(const std::vector<VideoEditorCaption>& captions,
                                                                    double seconds) {
  // Finds the first cue starting after `seconds`, so the cues must be sorted by start. With cues
  // 0–2 and 3–5, a time of 2.5 stops at the second, and the first is then refused because it ended
  // at 2.
  const auto after = std::upper_bound(captions.begin(), captions.end(), seconds,
                                      [](double t, const VideoEditorCaption& c) { return t < c.start; });
  if (after == captions.begin()) return std::nullopt;
  const auto& candidate = *std::prev(after);
  // The end is exclusive: a cue of 0–2 is not hit at exactly 2.
  if (!(seconds < candidate.end)) return std::nullopt;
  return candidate;
}

QRectF VideoEditorCaptionLane::blockRect(const VideoEditorCaption& caption) const {
  // One point off the width leaves a gap between touching cues, and 2 points is the least drawn.
  // At 50 points per second a cue of 2–4 s starts at x 100 and is 99 wide.
  return {pointsPerSecond_ * caption.start, 3, std::max(pointsPerSecond_ * (caption.end - caption.start) - 1, 2.0),
          double(height() - 6)};
}

void VideoEditorCaptionLane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(panelInk(ink_, 0.035));
  painter.drawRoundedRect(QRectF(rect()), 7, 7);
  // Only the cues within the repainted part and 160 points either side.
  const double scale = std::max(pointsPerSecond_, 1.0);
  const double from = (event->rect().left() - 160) / scale, to = (event->rect().right() + 160) / scale;
  const auto& captions = editor_.captions();
  // This search needs the ends in rising order too.
  auto first = std::lower_bound(captions.begin(), captions.end(), from,
                                [](const VideoEditorCaption& c, double t) { return c.end < t; });
  const auto& selected = editor_.selectedCaptionID();
  painter.setFont(fixedFont(8, QFont::Normal));
  for (auto cue = first; cue != captions.end() && cue->start <= to; ++cue) {
    const QRectF block = blockRect(*cue);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected == cue->id ? panelInk(accent_, 0.25) : panelInk(ink_, 0.09));
    painter.drawRoundedRect(block, 4, 4);
    if (block.width() <= 28) continue;
    painter.save();
    // Long text is cut by the clip, not shortened; the very wide text rectangle below only keeps
    // it on one line.
    painter.setClipRect(block.adjusted(4, 1, -4, -1));
    painter.setPen(panelInk(ink_, 0.65));
    QString label = cue->text;
    label.replace(u'\n', u' ');
    painter.drawText(QRectF(block.left() + 5, block.top(), 100000, block.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    painter.restore();
  }
}

void VideoEditorCaptionLane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressX_ = event->position().x();
  held_ = captionAt(editor_.captions(), pressX_ / std::max(pointsPerSecond_, 1.0));
  if (!held_) return;
  editor_.selectCaption(held_->id);
  editor_.seek(held_->start);
}

void VideoEditorCaptionLane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const double moved = event->position().x() - pressX_;
  if (held_ && std::abs(moved) > 2) {
    VideoEditorCaption cue = *held_;
    const double length = cue.end - cue.start;
    // The floor of 1 keeps the division away from zero.
    const double proposed = cue.start + moved / std::max(pointsPerSecond_, 1.0);
    cue.start = editor_.snappedTime(proposed, cue.id, true, pointsPerSecond_, true);
    // The end follows the snapped start: a cue of 2–4 s snapped to 2.6 ends at 4.6.
    cue.end = cue.start + length;
    editor_.updateCaption(cue);
  }
  held_.reset();
  // A click or a move on the lane is a gesture of its own.
  editor_.breakUndoCoalescing();
}

}  // namespace Orvanta
