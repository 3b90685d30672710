/*
 * Marks widgets with a dynamic property and lets an accessibility factory answer for the marked
 * ones with an interface that is invisible and childless. The mark is the state that counts: the
 * factory reads it when an interface is being made, so a widget that already has one needs the
 * extra step in hideFromAccessibility.
 */
#include "app/common/usage/AccessibilityHidden.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace Orvanta {

namespace {

constexpr const char* hiddenProperty = "orvantaAccessibilityHidden";

class HiddenAccessible final : public QAccessibleWidget {
 public:
  explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    return state;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* hiddenAccessible(const QString&, QObject* object) {
  // Null passes an unmarked object on, so Qt goes on to its usual interface.
  if (!object || !object->isWidgetType() || !object->property(hiddenProperty).toBool()) return nullptr;
  return new HiddenAccessible(static_cast<QWidget*>(object));
}

}  // namespace

void hideNewWidgetFromAccessibility(QWidget& widget) {
  // The static installs the factory once, on the first call.
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(hiddenAccessible), true);
  widget.setProperty(hiddenProperty, true);
}

void hideFromAccessibility(QWidget& widget) {
  if (isHiddenFromAccessibility(widget)) return;
  hideNewWidgetFromAccessibility(widget);
  // An interface made before is cached for the object: it makes way.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
  // The query itself may have just made a HiddenAccessible through the factory; that one stays.
  if (made && !dynamic_cast<HiddenAccessible*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

bool isHiddenFromAccessibility(const QWidget& widget) { return widget.property(hiddenProperty).toBool(); }

}  // namespace Orvanta
