#pragma once
// A list whose rows each read a text of their own as their accessibility
// value ("Selected"), which Qt's item views give no row: set it on an item
// under `accessibleValueRole`. Each row is a list item named by its
// Qt::AccessibleTextRole (or its text), pressed like a click.
//
// Owner: the parent widget. Thread: main.
#include <QListWidget>

namespace Orvanta {

class ValuedRowList : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int accessibleValueRole = Qt::UserRole + 0x5641;

  explicit ValuedRowList(QWidget* parent = nullptr);
};

}  // namespace Orvanta
