#include "app/audio/dj-deck/views/DJDeckWaveformView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace Orvanta {

DJDeckWaveformView::DJDeckWaveformView(QWidget* parent) : QWidget(parent) {
  setAccessibleName(tr("Track position"));
  setMinimumHeight(18);
}

void DJDeckWaveformView::setTrack(std::vector<float> peaks, std::vector<double> snareTimes, double currentTime,
                                  double duration) {
  peaks_ = std::move(peaks);
  snareTimes_ = std::move(snareTimes);
  currentTime_ = currentTime;
  duration_ = duration;
  update();
}

void DJDeckWaveformView::setColours(QColor tint, QColor ink) {
  tint_ = tint;
  ink_ = ink;
  update();
}

double DJDeckWaveformView::timeAt(double x) const {
  if (!(duration_ > 0) || width() <= 0) return 0;
  return std::clamp(x / width(), 0.0, 1.0) * duration_;
}

void DJDeckWaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double h = height();
  const double progress = duration_ > 0 ? std::clamp(currentTime_ / duration_, 0.0, 1.0) : 0.0;
  QColor faint = ink_;
  faint.setAlphaF(0.22F);
  if (peaks_.empty()) {
    painter.fillRect(QRectF(0, h / 2 - 0.5, w, 1), faint);
  } else {
    const double step = w / static_cast<double>(peaks_.size());
    for (std::size_t i = 0; i < peaks_.size(); ++i) {
      const double x = step * static_cast<double>(i);
      const double bar = std::max(1.0, peaks_[i] * (h - 2));
      const bool played = (x + step / 2) / w <= progress;
      painter.fillRect(QRectF(x, (h - bar) / 2, std::max(1.0, step * 0.7), bar), played ? tint_ : faint);
    }
  }
  if (duration_ > 0) {
    QColor tick = ink_;
    tick.setAlphaF(0.35F);
    for (double snare : snareTimes_) painter.fillRect(QRectF(snare / duration_ * w, h - 3, 1, 3), tick);
    painter.fillRect(QRectF(progress * w - 0.75, 0, 1.5, h), ink_);
  }
}

void DJDeckWaveformView::mousePressEvent(QMouseEvent* event) {
  if (onSeek && duration_ > 0) onSeek(timeAt(event->position().x()));
}

void DJDeckWaveformView::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && onSeek && duration_ > 0) onSeek(timeAt(event->position().x()));
}

}  // namespace Orvanta
