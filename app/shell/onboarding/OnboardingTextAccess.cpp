/*
 * Gives marked labels their own accessible interface. Marking sets a property on the label and
 * installs a factory, which answers for labels carrying either property. The heading role is fixed
 * when the interface is made, so the mark has to come before that; the selected state is read
 * afresh on each query.
 */
#include "app/shell/onboarding/OnboardingTextAccess.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace Orvanta {

namespace {

constexpr const char* headingProperty = "accessibleHeading";
constexpr const char* selectedProperty = "accessibleSelected";

// The label's words as its name, with the role or state it was marked with.
class MarkedTextAccessible final : public QAccessibleWidget {
 public:
  explicit MarkedTextAccessible(QLabel* label)
      : QAccessibleWidget(label, label->property(headingProperty).toBool() ? QAccessible::Heading
                                                                           : QAccessible::StaticText) {}
  QString text(QAccessible::Text kind) const override {
    // The name comes from the label's present text, so a later setText() is reflected without
    // another mark.
    if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (widget()->property(selectedProperty).toBool()) {
      state.selectable = true;
      state.selected = true;
    }
    return state;
  }
};

QAccessibleInterface* markedTextAccessible(const QString&, QObject* object) {
  auto* label = qobject_cast<QLabel*>(object);
  if (!label || !(label->property(headingProperty).toBool() || label->property(selectedProperty).toBool())) {
    // Null tells Qt to try its other factories, so unmarked labels keep their standard interface.
    return nullptr;
  }
  return new MarkedTextAccessible(label);
}

void installMarkedTextFactory() {
  // A function-local static is initialised once, so marking many labels installs the factory a
  // single time.
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(markedTextAccessible), true);
}

}  // namespace

void markAsHeading(QLabel& label) {
  installMarkedTextFactory();
  label.setProperty(headingProperty, true);
}

void markAsSelected(QLabel& label) {
  installMarkedTextFactory();
  label.setProperty(selectedProperty, true);
}

}  // namespace Orvanta
