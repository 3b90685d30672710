/*
 * Draws a two-row stereo meter from readings polled off the model while it plays and the widget is
 * shown. Showing and hiding register and release a meter user, and follow() starts or stops the
 * timer from that and the play state. Each poll replaces the reading, raises the peak holds and
 * may set the clip latch; holds and latch last until a click on the drawn parts clears them.
 */
#include "app/media-editor/adjust/VideoEditorOutputMeters.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// The floor keeps log10 away from zero, so silence gives -120 dB instead of minus infinity.
double decibels(double amplitude) { return 20 * std::log10(std::max(amplitude, 0.000001)); }

}  // namespace

// Maps -60 to 0 dB onto 0 to 1. An amplitude of 0.1 is -20 dB, so the bar fills 40/60, about 0.67;
// anything at or above 1 fills it.
double meterFraction(double amplitude) {
  if (!std::isfinite(amplitude)) return 0;
  return std::clamp((decibels(amplitude) + 60) / 60, 0.0, 1.0);
}

QString meterDescription(const VideoEditorMeterReading& reading, bool clipped) {
  if (clipped) return QObject::tr("Clipping");
  const auto whole = [](double v) {
    // Truncation goes towards zero: 0.5 is about -6.02 dB and reads -6. Silence and non-finite
    // values read -60.
    return static_cast<qlonglong>(std::trunc(std::max(decibels(std::isfinite(v) ? v : 0), -60.0)));
  };
  return QObject::tr("Left %1 dB, right %2 dB").arg(whole(reading.left)).arg(whole(reading.right));
}

VideoEditorOutputMeters::VideoEditorOutputMeters(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), alive_(&editor) {
  setObjectName(QStringLiteral("videoEditorOutputMeters"));
  markGivesAccessibleValue(*this);
  setFixedSize(76, 20);
  setToolTip(tr("Stereo output · sample peak / RMS · click to clear peak hold"));
  setAccessibleName(tr("Stereo output meters"));
  setAccessibleValue(*this, meterDescription(reading_, clipped_));
  poll_.setInterval(67);
  connect(&poll_, &QTimer::timeout, this, &VideoEditorOutputMeters::poll);
  connect(&editor_, &VideoEditorModel::isPlayingChanged, this, &VideoEditorOutputMeters::follow);
}

// Gives back the meter user if the widget is destroyed while still registered.
VideoEditorOutputMeters::~VideoEditorOutputMeters() { setUser(false); }

void VideoEditorOutputMeters::setColors(const QColor& ink, const QColor& accent) {
  if (ink == ink_ && accent == accent_) return;
  ink_ = ink;
  accent_ = accent;
  update();
}

void VideoEditorOutputMeters::setUser(bool user) {
  // Ignoring a repeated state keeps addMeterUser and removeMeterUser in pairs, even when hideEvent
  // is followed by the destructor.
  if (user == user_ || !alive_) return;
  user_ = user;
  if (user) {
    editor_.addMeterUser();
  } else {
    editor_.removeMeterUser();
  }
}

void VideoEditorOutputMeters::follow() {
  const bool polls = editor_.isPlaying() && user_;
  // Starting an active QTimer would restart its interval, so a running one is left alone.
  if (polls && !poll_.isActive()) poll_.start();
  if (!polls) poll_.stop();
  // Stopped: the bars drop at once; the holds and the latch stay.
  if (!editor_.isPlaying() && !(reading_ == VideoEditorMeterReading{})) {
    reading_ = {};
    setAccessibleValue(*this, meterDescription(reading_, clipped_));
    update();
  }
}

void VideoEditorOutputMeters::poll() {
  reading_ = editor_.outputMeter()->reading(editor_.currentTime());
  // With the hold as first argument, std::max keeps it when the reading is NaN.
  holdL_ = std::max(holdL_, reading_.left);
  holdR_ = std::max(holdR_, reading_.right);
  // Full scale in either channel sets the one latch that both rows share.
  clipped_ = clipped_ || reading_.left >= 1 || reading_.right >= 1;
  setAccessibleValue(*this, meterDescription(reading_, clipped_));
  update();
}

void VideoEditorOutputMeters::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Must come before follow(), which reads user_ to decide whether to poll.
  setUser(true);
  follow();
}

void VideoEditorOutputMeters::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  setUser(false);
  follow();
}

void VideoEditorOutputMeters::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Only the letters, bars and dots take the click, not the room around them.
  const QPointF at = event->position();
  const auto drawn = [&](int row) {
    const RowParts parts = rowParts(row);
    return parts.letter.contains(at) || parts.bar.contains(at) || parts.dot.contains(at);
  };
  if (!drawn(0) && !drawn(1)) return QWidget::mousePressEvent(event);
  // During playback the next poll raises the holds again from the current reading.
  holdL_ = 0;
  holdR_ = 0;
  clipped_ = false;
  setAccessibleValue(*this, meterDescription(reading_, clipped_));
  update();
}

VideoEditorOutputMeters::RowParts VideoEditorOutputMeters::rowParts(int row) const {
  const double letterWidth = 6;
  const double dot = 3;
  const double barLeft = letterWidth + 3;
  const double w = std::max(width() - barLeft - 3 - dot, 1.0);
  const double top = row == 0 ? height() / 2.0 - 1.5 - 5 : height() / 2.0 + 1.5;
  return {QRectF(0, top - 2, letterWidth, 9), QRectF(barLeft, top, w, 5), QRectF(barLeft + w + 3, top + 1, dot, dot)};
}

void VideoEditorOutputMeters::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(fixedFont(6, QFont::Bold));
  const struct {
    const char* letter;
    double peak, rms, hold;
  } rows[] = {{"L", reading_.left, reading_.leftRMS, holdL_}, {"R", reading_.right, reading_.rightRMS, holdR_}};
  for (int i = 0; i < 2; ++i) {
    const RowParts parts = rowParts(i);
    const QRectF& bar = parts.bar;
    painter.setPen(panelInk(ink_, 0.4));
    painter.drawText(parts.letter, Qt::AlignCenter, QString::fromLatin1(rows[i].letter));
    painter.setPen(Qt::NoPen);
    const auto capsule = [&](double fraction, const QColor& colour) {
      if (fraction <= 0) return;
      painter.setBrush(colour);
      painter.drawRoundedRect(QRectF(bar.left(), bar.top(), fraction * bar.width(), bar.height()), 2.5, 2.5);
    };
    // Painted back to front: the full track, the faint peak, then the stronger RMS on top.
    capsule(1, panelInk(ink_, 0.07));
    capsule(meterFraction(rows[i].peak), panelInk(accent_, 0.3));
    capsule(meterFraction(rows[i].rms), panelInk(accent_, 0.85));
    // Held one pixel short of the bar's end, so a full-scale hold stays inside it.
    painter.fillRect(QRectF(bar.left() + std::min(meterFraction(rows[i].hold) * bar.width(), bar.width() - 1), bar.top(),
                            1, bar.height()),
                     panelInk(ink_, 0.65));
    painter.setBrush(clipped_ ? systemRed() : panelInk(ink_, 0.1));
    painter.drawEllipse(parts.dot);
  }
}

}  // namespace Orvanta
