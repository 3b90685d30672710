/*
 * Gives each row of the list an accessible object of its own, which carries a value beside its
 * name. The first list made installs a factory, which builds a list interface on request; that one
 * makes its row interfaces when they are first asked for and keeps them. A row interface holds
 * only a weak list pointer and a row number, and looks its item up again at each call.
 */
#include "app/kit/controls/ValuedRowList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>

namespace Orvanta {

namespace {

class ValuedRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ValuedRowAccessible(ValuedRowList* list, int row) : list_(list), row_(row) {}

  bool isValid() const override { return item() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    const QListWidgetItem* row = item();
    if (!row) return {};
    switch (kind) {
      case QAccessible::Name: {
        const QString named = row->data(Qt::AccessibleTextRole).toString();
        // A name set for accessibility wins over the text shown.
        return named.isEmpty() ? row->text() : named;
      }
      case QAccessible::Value: return row->data(ValuedRowList::accessibleValueRole).toString();
      case QAccessible::Description: return row->data(Qt::AccessibleDescriptionRole).toString();
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const QListWidgetItem* row = item();
    if (!row) return {};
    const QRect frame = list_->visualItemRect(row);
    // The item's frame is in viewport coordinates; a screen reader needs it on the screen.
    return QRect(list_->viewport()->mapToGlobal(frame.topLeft()), frame.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    const QListWidgetItem* row = item();
    if (!row) return state;
    state.selectable = true;
    state.focusable = true;
    state.selected = row->isSelected();
    // The current row stays current when the focus leaves the list, so both must hold.
    state.focused = list_->currentItem() == row && list_->hasFocus();
    state.invisible = row->isHidden() || !list_->isVisible();
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Runs what is connected to a click, without itself changing the selection or the current row.
    if (QListWidgetItem* row = item(); row && name == pressAction()) emit list_->itemClicked(row);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Null once the list is destroyed or has fewer rows; callers check it, as an interface can
  // outlive its row.
  QListWidgetItem* item() const { return list_ ? list_->item(row_) : nullptr; }

  QPointer<ValuedRowList> list_;
  int row_;
};

class ValuedRowListAccessible final : public QAccessibleWidget {
 public:
  explicit ValuedRowListAccessible(ValuedRowList* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~ValuedRowListAccessible() override {
    // Registered interfaces belong to Qt's accessibility cache, so they are deleted through their
    // id, which also clears their entry there.
    for (const auto& [row, made] : rows_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }

  int childCount() const override { return list()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= list()->count()) return nullptr;
    // The range check above keeps the map free of entries for rows that never existed.
    auto& made = rows_[index];
    if (made == nullptr) {
      made = new ValuedRowAccessible(list(), index);
      QAccessible::registerAccessibleInterface(made);
    }
    return made;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [row, made] : rows_) {
      // Interfaces stay when rows go: after a list shrinks from five rows to three, the one for
      // row 4 gives -1, and serves again if the list regrows.
      if (made == child) return row < list()->count() ? row : -1;
    }
    return -1;
  }

 private:
  ValuedRowList* list() const { return static_cast<ValuedRowList*>(widget()); }

  // Rows are kept by place: a row's texts are read from the item there now.
  mutable std::map<int, QAccessibleInterface*> rows_;
};

QAccessibleInterface* valuedRowListAccessible(const QString& className, QObject* object) {
  // Null leaves objects of other classes to other factories, and the name check makes the cast
  // below valid.
  if (!object || !object->isWidgetType() || className != QLatin1String(ValuedRowList::staticMetaObject.className())) {
    return nullptr;
  }
  return new ValuedRowListAccessible(static_cast<ValuedRowList*>(object));
}

}  // namespace

ValuedRowList::ValuedRowList(QWidget* parent) : QListWidget(parent) {
  // A local static runs its initialiser once, so further lists do not install the factory again.
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(valuedRowListAccessible), true);
}

}  // namespace Orvanta
