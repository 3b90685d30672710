/*
 * Runs one stored action for a left press or for an accessibility client's press; both paths meet
 * in activate(). The first area made also registers the factory through which Qt gets a button
 * interface for such widgets, so the interface can rely on its widget being a DesktopClickArea.
 */
#include "app/kit/desktop-panels/DesktopClickArea.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

namespace Orvanta {

namespace {

// Reads as a button, not as a bare widget.
class ClickAreaAccessible : public QAccessibleWidget {
 public:
  explicit ClickAreaAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {
    addControllingSignal(QStringLiteral("destroyed()"));
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<DesktopClickArea*>(widget())->activate();
  }
};

QAccessibleInterface* clickAreaAccessible(const QString& className, QObject* object) {
  // Qt asks with the class name from the meta-object, namespace included. For a subclass it goes
  // on to the base class names, so that one matches here too.
  if (className == QLatin1String("Orvanta::DesktopClickArea") && object && object->isWidgetType()) {
    return new ClickAreaAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

DesktopClickArea::DesktopClickArea(QString accessibilityLabel, std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
  static const bool installed = [] {
    QAccessible::installFactory(clickAreaAccessible);
    return true;
  }();
  (void)installed;
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(std::move(accessibilityLabel));
  setCursor(Qt::PointingHandCursor);
}

void DesktopClickArea::setAction(std::function<void()> action) { action_ = std::move(action); }

void DesktopClickArea::setAccessibilityLabel(const QString& label) { setAccessibleName(label); }

void DesktopClickArea::mousePressEvent(QMouseEvent* event) {
  // The base class ignores the other buttons' presses, which lets them travel on to the parent
  // widget.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  activate();
}

void DesktopClickArea::activate() {
  if (action_) action_();
}

}  // namespace Orvanta
