/*
 * Maps a range of real numbers onto the integer positions of a QSlider and builds the titled row
 * that holds one. Values go in through position() and come out through realValue(), while shown_
 * keeps the exact number last set, so that rounding to a position doesn't change it. Model values
 * enter through showValue(), which blocks signals; a user's change leaves as edited, followed by
 * editingEnded once the handle isn't held. The accessibility interface reads and sets the same
 * real values, so an assistive tool's change takes the user's path.
 */
#include "app/media-editor/adjust/VideoEditorFineSlider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

constexpr int sliderSteps = 10000;

class InspectorSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit InspectorSliderAccessible(VideoEditorInspectorSlider* slider)
      : QAccessibleWidget(slider, QAccessible::Slider), slider_(slider) {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return slider_->realValue(); }
  // Reported like a user's change, so an owner that commits on editingEnded also stores a value
  // set by an assistive tool.
  void setCurrentValue(const QVariant& value) override { slider_->setRealValue(value.toDouble()); }
  QVariant maximumValue() const override { return slider_->high(); }
  QVariant minimumValue() const override { return slider_->low(); }
  // A hundredth of the range, the same distance as the single step of 100 positions set in the
  // constructor.
  QVariant minimumStepSize() const override { return (slider_->high() - slider_->low()) / 100; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      // A slider given a spoken value ("+3 decibels") reads that, its number
      // staying the real value.
      const QString spoken = accessibleValue(*slider_);
      return spoken.isEmpty() ? QLocale().toString(slider_->realValue(), 'f', 2) : spoken;
    }
    return QAccessibleWidget::text(t);
  }

 private:
  VideoEditorInspectorSlider* slider_;
};

QAccessibleInterface* fineSliderAccessible(const QString& className, QObject* object) {
  // The name includes the namespace, and the match is what makes the cast valid. Null leaves the
  // object to Qt's other factories.
  if (className == QLatin1String("Orvanta::VideoEditorInspectorSlider")) {
    return new InspectorSliderAccessible(static_cast<VideoEditorInspectorSlider*>(object));
  }
  return nullptr;
}

void installFineSliderAccessibility() {
  static const bool installed = [] {
    // After the kit's: asked first, this interface also reads its value.
    installAccessibleValueFactory();
    QAccessible::installFactory(fineSliderAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace

VideoEditorInspectorSlider::VideoEditorInspectorSlider(double low, double high, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), low_(low), high_(high) {
  installFineSliderAccessibility();
  keepWheelForScrolling(this);
  setRange(0, sliderSteps);
  setSingleStep(sliderSteps / 100);
  setPageStep(sliderSteps / 10);
  // Every change but the model's own (shown quietly) is the user's; one made
  // without holding the handle (a key, the wheel, the track) is a whole
  // gesture.
  connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
    emit edited(realValue());
    if (!isSliderDown()) emit editingEnded();
  });
  connect(this, &QAbstractSlider::sliderReleased, this, &VideoEditorInspectorSlider::editingEnded);
}

double VideoEditorInspectorSlider::realValue() const {
  // The value shown exactly while the handle still stands on its step.
  if (shown_ && value() == position(*shown_)) return *shown_;
  return low_ + (high_ - low_) * double(value()) / sliderSteps;
}

int VideoEditorInspectorSlider::position(double value) const {
  // Needs high_ above low_. A value outside the range rests at the nearer end.
  const double fraction = std::clamp((value - low_) / (high_ - low_), 0.0, 1.0);
  return static_cast<int>(std::round(fraction * sliderSteps));
}

void VideoEditorInspectorSlider::setBounds(double low, double high) {
  if (low == low_ && high == high_) return;
  // Read before the bounds change, because the result depends on both; showValue() then clamps it
  // into the new range.
  const double value = realValue();
  low_ = low;
  high_ = high;
  showValue(value);
}

void VideoEditorInspectorSlider::showValue(double value) {
  // NaN would pass through std::clamp unchanged, so anything not finite becomes the low end.
  if (!std::isfinite(value)) value = low_;
  value = std::clamp(value, low_, high_);
  shown_ = value;
  // Keeps valueChanged from reaching the constructor's lambda, which would report the model's
  // value as a user's edit. The handle still repaints, as QSlider does that without a signal.
  const QSignalBlocker quiet(this);
  QSlider::setValue(position(value));
}

// Ignores a value that isn't finite, where showValue() would fall back to the low end. As
// showValue() is silent, both signals are emitted here by hand.
void VideoEditorInspectorSlider::setRealValue(double value) {
  if (!std::isfinite(value)) return;
  showValue(value);
  emit edited(std::clamp(value, low_, high_));
  if (!isSliderDown()) emit editingEnded();
}

VideoEditorSliderRow makeSliderRow(const QString& title, double low, double high, QWidget* parent) {
  VideoEditorSliderRow row;
  // Parent of both labels and the slider, so deleting the block deletes the whole row.
  row.block = new QWidget(parent);
  auto* block = new QVBoxLayout(row.block);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(3);
  auto* line = new QHBoxLayout;
  row.title = new QLabel(title, row.block);
  row.value = new QLabel(row.block);
  row.value->setObjectName(QStringLiteral("value"));
  line->addWidget(row.title);
  line->addStretch(1);
  line->addWidget(row.value);
  block->addLayout(line);
  row.slider = new VideoEditorInspectorSlider(low, high, row.block);
  row.slider->setAccessibleName(title);
  row.slider->setFixedHeight(16);
  block->addWidget(row.slider);
  return row;
}

void showSliderRow(const VideoEditorSliderRow& row, double value, const QString& text) {
  // A held handle still moves when the model's value differs from its own; 1e-9 absorbs rounding.
  if (!row.slider->isSliderDown() || std::abs(row.slider->realValue() - value) > 1e-9) row.slider->showValue(value);
  if (row.value->text() != text) row.value->setText(text);
}

}  // namespace Orvanta
