/*
 * Gives widgets named accessibility actions. setAccessibleActions() stores a list per widget in a
 * shared registry and installs a factory once; Qt calls that factory to obtain an interface.
 * ActionsAccessible looks the list up on each call, so a replaced list applies at once.
 */
#include "app/info/astronomy/views/AccessibleActions.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace Orvanta {

namespace {

QHash<const QObject*, std::vector<AccessibleAction>>& registry() {
  static QHash<const QObject*, std::vector<AccessibleAction>> actions;
  return actions;
}

class ActionsAccessible final : public QAccessibleWidget {
 public:
  explicit ActionsAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

  QStringList actionNames() const override {
    QStringList names;
    for (const auto& action : registry().value(object())) names << action.name;
    return names;
  }
  void doAction(const QString& name) override {
    // A copy: an action may replace the list.
    const auto actions = registry().value(object());
    for (const auto& action : actions) {
      if (action.name == name && action.perform) action.perform();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* makeActionsAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  // Returning nullptr lets Qt go on to its other factories.
  return widget && registry().contains(widget) ? new ActionsAccessible(widget) : nullptr;
}

}  // namespace

void setAccessibleActions(QWidget* widget, std::vector<AccessibleAction> actions) {
  static const bool installed = [] {
    QAccessible::installFactory(&makeActionsAccessible);
    return true;
  }();
  (void)installed;
  // The clean-up is connected only while the widget has no list, so replacing one adds no second
  // connection. Without it, a later widget at the same address would inherit the old actions.
  if (!registry().contains(widget)) {
    QObject::connect(widget, &QObject::destroyed, [widget] { registry().remove(widget); });
  }
  registry().insert(widget, std::move(actions));
}

}  // namespace Orvanta
