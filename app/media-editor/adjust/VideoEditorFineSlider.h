#pragma once
// The inspectors' fine slider: a continuous slider over a range of real
// numbers (the widget counts in ten-thousandths of it). It reports every
// change the user makes (`edited`) and the end of each gesture
// (`editingEnded`): the release of a drag, and each key, wheel or track
// step, so that an owner grouping undo steps sees one group per gesture.
// The inspectors scroll: the slider keeps the wheel for scrolling
// (`keepWheelForScrolling`) until a click gave it the focus.
//
// Thread: main thread. Holds no value of its own beyond what it shows.
#include <QSlider>

#include <optional>

class QLabel;

namespace Orvanta {

class VideoEditorInspectorSlider : public QSlider {
  Q_OBJECT
 public:
  VideoEditorInspectorSlider(double low, double high, QWidget* parent = nullptr);
  double low() const { return low_; }
  double high() const { return high_; }
  double realValue() const;
  // A range that follows its subject (a clip's length); the handle keeps
  // the value it shows.
  void setBounds(double low, double high);
  // Shown without reporting; clamped to the range.
  void showValue(double value);
  // As a user's change: moved and reported.
  void setRealValue(double value);

 signals:
  void edited(double value);
  void editingEnded();

 private:
  int position(double value) const;

  double low_;
  double high_;
  std::optional<double> shown_;
};

// A panel's slider row: the title and the value text on one line, the
// slider 16 points high below them.
struct VideoEditorSliderRow {
  QWidget* block = nullptr;
  QLabel* title = nullptr;
  QLabel* value = nullptr;
  VideoEditorInspectorSlider* slider = nullptr;
};
VideoEditorSliderRow makeSliderRow(const QString& title, double low, double high, QWidget* parent);
// The model's value and its text; a held handle keeps its place while the
// value it set is shown.
void showSliderRow(const VideoEditorSliderRow& row, double value, const QString& text);

}  // namespace Orvanta
