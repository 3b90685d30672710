#pragma once
// A slim scrubber of the playhead over the timeline: a 3-point track, the
// played part and a knob, 14 points high. A press or drag anywhere seeks
// (a click is a drag of no length); the bar only reports through its
// callbacks and never changes the model itself. Faded while there is
// nothing to play. Its accessible value is the whole percent played, and
// the increase and decrease actions (and the arrow keys) step a second.
//
// Owner: its parent widget. Thread: main thread. It repaints only when
// what it shows changes.
#include <QColor>
#include <QWidget>

#include <functional>

namespace Orvanta {

class VideoEditorProgressBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 14;

  explicit VideoEditorProgressBar(QWidget* parent = nullptr);
  ~VideoEditorProgressBar() override;

  // currentTime / duration within 0...1; 0 without a duration.
  static double progressFraction(double currentTime, double duration);

  void setCurrentTime(double seconds);
  void setDuration(double seconds);
  void setInk(QColor ink);
  void setAccent(QColor accent);
  QColor accent() const { return accent_; }
  double currentTime() const { return currentTime_; }
  double duration() const { return duration_; }
  bool isDragging() const { return isDragging_; }
  // "%d percent" of the played fraction, cut to a whole number.
  QString valueText() const;
  // One second later or earlier, within the timeline.
  void increment();
  void decrement();

  std::function<void(double seconds)> onSeek;
  std::function<void(bool editing)> onEditingChanged;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void dragChanged(double x);
  void dragEnded(double x);
  void stopDragging();
  void stepBy(double seconds);
  void valueMayHaveChanged(double previousFraction);

  double currentTime_ = 0;
  double duration_ = 0;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(10, 132, 255);
  bool isDragging_ = false;
  bool pressed_ = false;
};

}  // namespace Orvanta
