#pragma once
// A track's waveform as bars, played part in the tint, with the snares as
// ticks and the playhead as a line; a click or drag seeks. Screen readers
// read it as an adjustable slider: its value is the position in percent,
// and increment and decrement seek by 1 % of the track (at least 1 s).
//
// Owner: its panel. Thread: main thread.
#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

namespace Orvanta {

class DJDeckWaveformView : public QWidget {
  Q_OBJECT

 public:
  explicit DJDeckWaveformView(QWidget* parent = nullptr);

  void setTrack(std::vector<float> peaks, std::vector<double> snareTimes, double currentTime, double duration);
  void setColours(QColor tint, QColor ink);
  // The time a press or drag chose.
  std::function<void(double seconds)> onSeek;

  // The time under x, within the duration.
  double timeAt(double x) const;
  // The snares drawn: every (count / 240)th, so about 240 at most, within
  // the track.
  std::vector<double> drawnSnareTimes() const;
  // "37 percent": the position, for screen readers.
  QString accessibleValueText() const;
  // The seeks of the accessible adjust actions.
  void increment();
  void decrement();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::vector<float> peaks_;
  std::vector<double> snareTimes_;
  double currentTime_ = 0;
  double duration_ = 0;
  QColor tint_;
  QColor ink_;
};

}  // namespace Orvanta
