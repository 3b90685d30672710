#include "app/kit/windows/RelativeTextSize.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QVariant>
#include <QWidget>

#include "app/kit/windows/AppScenes.h"

namespace Orvanta {

namespace {

constexpr const char* relativeTextSizeProperty = "relativeTextSize";

void applySize(QWidget& widget, double bodyPointSize) {
  const QVariant factor = widget.property(relativeTextSizeProperty);
  if (!factor.isValid() || bodyPointSize <= 0) return;
  QFont font = widget.font();
  font.setPointSizeF(bodyPointSize * factor.toDouble());
  widget.setFont(font);
}

// Sizes its widget once it is polished, in the window it is shown in: a
// widget made after the window took its text size reads it then.
class SizeWhenPolished final : public QObject {
 public:
  explicit SizeWhenPolished(QWidget& widget) : QObject(&widget) {
    widget.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish && watched == parent()) {
      auto& widget = static_cast<QWidget&>(*watched);
      applySize(widget, QApplication::font().pointSizeF() * appFontScale(widget));
    }
    return false;
  }
};

// Forgets its control's least size at each change of its font.
class RemeasureAtNewFonts final : public QObject {
 public:
  explicit RemeasureAtNewFonts(QWidget& control) : QObject(&control) { control.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The font is in place when its change is told: the sizes are measured anew when next asked.
    if (event->type() == QEvent::FontChange && watched == parent()) remeasureAtNewFont(static_cast<QWidget&>(*watched));
    return false;
  }
};

}  // namespace

void setRelativeTextSize(QWidget& widget, double factor) {
  const QVariant before = widget.property(relativeTextSizeProperty);
  widget.setProperty(relativeTextSizeProperty, (before.isValid() ? before.toDouble() : 1.0) * factor);
  if (!before.isValid()) new SizeWhenPolished(widget);
  applySize(widget, QApplication::font().pointSizeF() * appFontScale(widget));
}

void followRelativeTextSizes(QWidget& root, double bodyPointSize) {
  if (bodyPointSize <= 0) return;
  for (auto* widget : root.findChildren<QWidget*>()) applySize(*widget, bodyPointSize);
}

void remeasureAtNewFont(QWidget& control) {
  QEvent restyled(QEvent::StyleChange);
  QCoreApplication::sendEvent(&control, &restyled);
}

void remeasureAtEachNewFont(QWidget& control) { new RemeasureAtNewFonts(control); }

void remeasurePickersAndSteppers(QWidget& root) {
  for (QWidget* control : root.findChildren<QWidget*>()) {
    if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control)) remeasureAtNewFont(*control);
  }
}

}  // namespace Orvanta
