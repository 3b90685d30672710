#pragma once
// What is wrong with a laid-out widget tree as a user would see it: two
// shown widgets placed by their parent's layout that cover each other, a
// shown widget that reaches past its parent's edge, or one given less room
// than its minimum size hint (a label cut short, a squeezed button). Widgets
// placed by hand (layers over a canvas) are held only to their parent's
// edge; the contents of a scroll area's viewport and the insides of a
// compound control (a spin box's field, a combo box's frame) are skipped.
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace OrvantaTest {

inline QString describedWidget(const QWidget& widget) {
  QString name = widget.objectName();
  if (name.isEmpty()) {
    if (const QString text = widget.property("text").toString(); !text.isEmpty()) name = QLatin1Char('"') + text + QLatin1Char('"');
  }
  return QString::fromLatin1(widget.metaObject()->className()) + (name.isEmpty() ? QString() : QLatin1Char(' ') + name) +
         QStringLiteral(" at %1,%2 %3x%4")
             .arg(widget.geometry().x())
             .arg(widget.geometry().y())
             .arg(widget.width())
             .arg(widget.height());
}

// Whether `layout` (or a layout nested in it) places `widget`.
inline bool layoutPlaces(const QLayout* layout, const QWidget* widget) {
  if (!layout) return false;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) return true;
    if (layoutPlaces(item->layout(), widget)) return true;
  }
  return false;
}

// One line per fault under `root`, shown as it is now.
inline QStringList layoutFaults(const QWidget& root) {
  QStringList faults;
  const std::function<void(const QWidget&)> visit = [&](const QWidget& parent) {
    if (qobject_cast<const QAbstractSpinBox*>(&parent) || qobject_cast<const QComboBox*>(&parent)) return;
    QList<const QWidget*> placed;
    for (const QObject* object : parent.children()) {
      const auto* child = qobject_cast<const QWidget*>(object);
      if (!child || child->isWindow() || !child->isVisibleTo(&root)) continue;
      if (const auto* area = qobject_cast<const QAbstractScrollArea*>(&parent); area && child == area->viewport()) continue;
      const QRect place = child->geometry();
      if (!parent.rect().contains(place)) faults << describedWidget(*child) + QStringLiteral(" reaches past ") + describedWidget(parent);
      // What the layout itself grants at the least: a set minimum, else the hint.
      const QSize least = child->minimumSize().isNull() ? child->minimumSizeHint() : child->minimumSize();
      const QSizePolicy policy = child->sizePolicy();
      const bool ignored = policy.horizontalPolicy() == QSizePolicy::Ignored || policy.verticalPolicy() == QSizePolicy::Ignored;
      if (!ignored && least.isValid() && (place.width() < least.width() || place.height() < least.height()))
        faults << describedWidget(*child) + QStringLiteral(" is cut below its least size %1x%2").arg(least.width()).arg(least.height());
      if (layoutPlaces(parent.layout(), child)) {
        for (const QWidget* other : placed) {
          if (other->geometry().intersects(place))
            faults << describedWidget(*child) + QStringLiteral(" covers ") + describedWidget(*other);
        }
        placed << child;
      }
      visit(*child);
    }
  };
  visit(root);
  return faults;
}

}  // namespace OrvantaTest
