/*
 * Switches between two stacked faces, a placeholder and a title above a waveform, according to the
 * clip the model reports as audible at the current time. Model signals and showEvent all lead to
 * refresh, which reads everything anew from the model, so no signal has to carry data. The
 * waveform is made on the first clip heard and then reused; colour and font scale are kept in
 * fields so that it can take them up whenever it appears.
 */
#include "app/media-editor/readouts/VideoEditorAudioOverviewCursor.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/media-editor/readouts/VideoEditorCursorWaveform.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"

namespace Orvanta {

namespace {

// Changes a copy of the label's palette, so its other colours stay as they are.
void setTextColour(QLabel* label, const QColor& colour) {
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, colour);
  label->setPalette(colours);
}

}  // namespace

VideoEditorAudioOverviewCursor::VideoEditorAudioOverviewCursor(VideoEditorModel& editor, QColor color, QColor ink,
                                                               std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), editor_(editor), color_(color), ink_(ink), clock_(std::move(clock)) {
  setObjectName(QStringLiteral("videoEditorAudioOverviewCursor"));
  faces_ = new QStackedLayout(this);
  faces_->setContentsMargins(0, 0, 0, 0);

  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(0, 0, 0, 0);
  placeholder_ = new QLabel(tr("No audio at the cursor"), empty_);
  placeholder_->setObjectName(QStringLiteral("videoEditorNoAudioAtCursor"));
  placeholder_->setTextFormat(Qt::PlainText);
  placeholder_->setAlignment(Qt::AlignCenter);
  // Ignored across, so the length of the text never forces the panel wider; the title below does
  // the same.
  placeholder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(placeholder_);
  emptyColumn->addStretch(1);
  faces_->addWidget(empty_);

  heard_ = new QWidget(this);
  auto* heardColumn = new QVBoxLayout(heard_);
  heardColumn->setContentsMargins(0, 0, 0, 0);
  heardColumn->setSpacing(8);
  // One line that ends in "…" where the panel is narrower than the title,
  // cut anew at each width and text size.
  title_ = new ElidedLineLabel(heard_);
  title_->setObjectName(QStringLiteral("videoEditorOverviewClipTitle"));
  // Clip titles come from file names: never rich text, never wrapped.
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(false);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  heardColumn->addWidget(title_);
  faces_->addWidget(heard_);

  connect(&editor_, &VideoEditorModel::currentTimeChanged, this, &VideoEditorAudioOverviewCursor::refresh);
  connect(&editor_, &VideoEditorModel::clipsChanged, this, &VideoEditorAudioOverviewCursor::refresh);
  connect(&editor_, &VideoEditorModel::selectionChanged, this, &VideoEditorAudioOverviewCursor::refresh);
  // Prepared and reversed copies change what a clip plays from.
  connect(&editor_, &VideoEditorModel::isRebuildingChanged, this, &VideoEditorAudioOverviewCursor::refresh);
  applyFonts();
  setColors(color_, ink_);
  refresh();
}

bool VideoEditorAudioOverviewCursor::showsClip() const { return faces_->currentWidget() == heard_; }

void VideoEditorAudioOverviewCursor::setColors(const QColor& color, const QColor& ink) {
  color_ = color;
  ink_ = ink;
  QColor quiet = ink;
  // Half of the ink's own opacity: 0.8 becomes 0.4.
  quiet.setAlphaF(ink.alphaF() * 0.5F);
  setTextColour(placeholder_, quiet);
  if (waveform_) waveform_->setColor(color_);
}

void VideoEditorAudioOverviewCursor::setFontScale(double scale) {
  // Written as a negation so that NaN is refused along with zero and negative scales.
  if (!(scale > 0) || scale == fontScale_) return;
  fontScale_ = scale;
  applyFonts();
}

void VideoEditorAudioOverviewCursor::applyFonts() {
  placeholder_->setFont(fixedFont(11 * fontScale_, QFont::Medium));
  if (waveform_) waveform_->setFontScale(fontScale_);
}

// Changes that arrived while hidden were skipped by refresh, so they are caught up here. The base
// call comes first.
void VideoEditorAudioOverviewCursor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void VideoEditorAudioOverviewCursor::refresh() {
  // Hidden in video mode: playback's ticks stay cheap, and showing the view
  // again brings it up to date.
  if (!isVisible()) return;
  const double time = editor_.currentTime();
  const auto clip = editor_.audioClip(time);
  if (!clip) {
    // The waveform keeps its last clip behind the placeholder until the next audible one replaces
    // it.
    faces_->setCurrentWidget(empty_);
    return;
  }
  const double start = editor_.timelinePosition(clip->id).value_or(0);
  const QUrl url = editor_.playbackURL(*clip);
  // Later refreshes pass new values to the same widget instead of building another.
  if (!waveform_) {
    waveform_ = new VideoEditorCursorWaveform(*clip, url, start, time, color_, clock_, heard_);
    waveform_->setMinimumHeight(minimumWaveformHeight);
    // Scale changes made before the waveform existed could not reach it, so it gets the current
    // one now.
    waveform_->setFontScale(fontScale_);
    // The cast holds because the constructor gives heard_ a QVBoxLayout. Stretch 1 hands the
    // waveform the height the title leaves.
    static_cast<QVBoxLayout*>(heard_->layout())->addWidget(waveform_, 1);
  } else {
    waveform_->setValues(*clip, url, start, time);
  }
  if (title_->text() != clip->title) title_->setText(clip->title);
  // Switched last, once title and waveform hold the new clip, so the face does not appear with the
  // previous one.
  faces_->setCurrentWidget(heard_);
}

}  // namespace Orvanta
