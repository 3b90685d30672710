/*
 * Keeps a control's spoken value as a dynamic property of the widget and answers for it through an
 * accessible interface made only for widgets that carry that property. Setting a value installs
 * the factory, stores the text, then either drops an interface made too early or announces the
 * change. The interface reads the property afresh at each query, so it holds no copy that could go
 * stale. Step actions come from a child object found by name, which has to exist before the
 * interface does, because the role is chosen in its constructor.
 */
#include "app/kit/controls/AccessibleValue.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace Orvanta {

namespace {

constexpr const char* valueProperty = "orvantaAccessibleValue";
constexpr const char* givesValueProperty = "orvantaGivesAccessibleValue";
constexpr const char* adjusterName = "orvantaAccessibleAdjustment";

// The adjustment, held by the control it adjusts.
class AccessibleAdjuster final : public QObject {
 public:
  AccessibleAdjuster(QObject* parent, std::function<void(int)> adjust) : QObject(parent), adjust(std::move(adjust)) {
    setObjectName(QLatin1String(adjusterName));
  }
  std::function<void(int)> adjust;
};

// Direct children only, so an adjustable control nested inside another does not lend its steps to
// the outer one. The class has no meta-object of its own, so the name is what tells it from other
// child objects.
AccessibleAdjuster* adjusterOf(const QWidget* widget) {
  return widget->findChild<AccessibleAdjuster*>(QLatin1String(adjusterName), Qt::FindDirectChildrenOnly);
}

class ValuedAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ValuedAccessible(QWidget* widget) : QAccessibleWidget(widget, roleOf(widget)) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return accessibleValue(*widget());
    // Only a button without an accessible name falls back to its text; an unnamed slider or label
    // gets Qt's own answer.
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) return button->text();
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget()); button && button->isCheckable()) {
      state.checkable = true;
      state.checked = button->isChecked();
    }
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Numbers are offered for real sliders only. Another control would answer with invalid
    // variants, so it exposes its text value alone.
    if (type == QAccessible::ValueInterface && slider()) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (qobject_cast<const QAbstractButton*>(widget())) names.prepend(pressAction());
    if (adjusterOf(widget())) names << increaseAction() << decreaseAction();
    return names;
  }

  void doAction(const QString& name) override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && name == pressAction()) {
      button->click();
      return;
    }
    if (auto* adjuster = adjusterOf(widget()); adjuster && (name == increaseAction() || name == decreaseAction())) {
      // The callback gets a direction, not an amount: 1 for increase, -1 for decrease. The control
      // decides how far a step goes.
      adjuster->adjust(name == increaseAction() ? 1 : -1);
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  // A slider keeps its numbers beside the text.
  QVariant currentValue() const override { return slider() ? slider()->value() : QVariant(); }
  void setCurrentValue(const QVariant& value) override {
    if (auto* control = slider()) control->setValue(value.toInt());
  }
  QVariant maximumValue() const override { return slider() ? slider()->maximum() : QVariant(); }
  QVariant minimumValue() const override { return slider() ? slider()->minimum() : QVariant(); }
  QVariant minimumStepSize() const override { return slider() ? slider()->singleStep() : QVariant(); }

 private:
  // The slider test comes first, so a button with an adjuster is announced as a slider although it
  // keeps its press action.
  static QAccessible::Role roleOf(QWidget* widget) {
    if (qobject_cast<QAbstractSlider*>(widget) || adjusterOf(widget)) return QAccessible::Slider;
    if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
      return button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
    return QAccessible::StaticText;
  }
  QAbstractSlider* slider() const { return qobject_cast<QAbstractSlider*>(widget()); }
};

QAccessibleInterface* valuedAccessible(const QString&, QObject* object) {
  // Null passes the object on to the factories installed earlier and then to Qt's own. An empty
  // text still makes the property valid, so such a widget gets this interface too.
  if (!object || !object->isWidgetType() || !object->property(valueProperty).isValid()) return nullptr;
  return new ValuedAccessible(static_cast<QWidget*>(object));
}

}  // namespace

void installAccessibleValueFactory() {
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(valuedAccessible), true);
}

void setAccessibleValue(QWidget& widget, const QString& value) {
  installAccessibleValueFactory();
  // A choice that reads out "Selected" or nothing has a value only while chosen.
  if (!value.isEmpty()) markGivesAccessibleValue(widget);
  const QVariant previous = widget.property(valueProperty);
  // An equal text ends here, so repeated refreshes announce nothing. A first value goes on even
  // when it is empty, since the property was not valid before.
  if (previous.isValid() && previous.toString() == value) return;
  widget.setProperty(valueProperty, value);
  if (!previous.isValid()) {
    // An interface made before the first value is Qt's own, which reads no
    // text as the value: it makes way for one that does.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
    if (made && !dynamic_cast<ValuedAccessible*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    return;
  }
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(&widget, value);
    QAccessible::updateAccessibility(&changed);
  }
}

QString accessibleValue(const QWidget& widget) { return widget.property(valueProperty).toString(); }

void markGivesAccessibleValue(QWidget& widget) { widget.setProperty(givesValueProperty, true); }

bool givesAccessibleValue(const QWidget& widget) { return widget.property(givesValueProperty).toBool(); }

void setAccessibleAdjustment(QWidget& widget, std::function<void(int step)> adjust) {
  // At most one adjuster stays on a control: a second call replaces the first callback, and
  // deleting null on the first call does nothing.
  delete adjusterOf(&widget);
  new AccessibleAdjuster(&widget, std::move(adjust));
}

}  // namespace Orvanta
