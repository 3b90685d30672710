#pragma once
// A track's waveform as bars, played part in the tint, with the snares as
// ticks and the playhead as a line; a click or drag seeks.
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
