#pragma once
// What a view shows, widget by widget (its words, font, ink and symbol),
// keyed by its place among the shown widgets, so that a view switched while
// open (appearance, text size) can be compared with one built fresh in that
// state: a font, colour or picture read once when the view was built then
// shows as a difference without anyone naming it.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>

#include "AppearanceSwitch.h"
#include "app/kit/hover/ControlHover.h"

namespace OrvantaTest {

namespace freshbuild {

inline QString segment(const QWidget& widget) {
  int index = 0;
  if (const QWidget* parent = widget.parentWidget()) {
    for (const QObject* sibling : parent->children()) {
      if (sibling == &widget) break;
      const auto* other = qobject_cast<const QWidget*>(sibling);
      if (other && !other->isWindow() && !other->isHidden() && other->metaObject() == widget.metaObject() &&
          other->objectName() == widget.objectName())
        ++index;
    }
  }
  return QString::fromLatin1(widget.metaObject()->className()) + u'#' + widget.objectName() + u'[' +
         QString::number(index) + u']';
}

inline QString pathOf(const QWidget& widget, const QWidget& root) {
  QStringList parts;
  for (const QWidget* current = &widget; current && current != &root; current = current->parentWidget())
    parts.prepend(segment(*current));
  return parts.join(u'/');
}

inline QString colourText(const QColor& colour) { return colour.isValid() ? colour.name(QColor::HexArgb) : QString(); }

inline QString pictureText(const QPixmap& picture) {
  if (picture.isNull()) return {};
  const QSizeF side = picture.deviceIndependentSize();
  return QStringLiteral("%1x%2 %3").arg(side.width()).arg(side.height()).arg(colourText(inkOf(picture)));
}

inline QString lookOf(const QWidget& widget) {
  QStringList look;
  // The font of words only where there are words to draw in it.
  const auto font = [&](const QString& text) {
    return text.isEmpty() ? QString()
                          : QString::number(widget.font().pointSizeF(), 'f', 2) + u' ' +
                                QString::number(widget.font().weight());
  };
  // The ink of words only where there are words to draw in it.
  const auto ink = [&](const QString& text, QPalette::ColorRole role) {
    return text.isEmpty() ? QString() : colourText(widget.palette().color(role));
  };
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    look << label->text() << font(label->text()) << ink(label->text(), widget.foregroundRole())
         << pictureText(label->pixmap());
  } else if (const auto* hover = qobject_cast<const Orvanta::HoverButton*>(&widget)) {
    // It draws in colours of its own, not its palette's.
    look << hover->shownText() << font(hover->shownText()) << colourText(hover->titleColor())
         << hover->leadingSymbol() << colourText(hover->leadingSymbolColor());
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    look << button->text() << font(button->text()) << ink(button->text(), QPalette::ButtonText);
    if (!button->icon().isNull()) {
      look << QStringLiteral("%1x%2").arg(button->iconSize().width()).arg(button->iconSize().height())
           << pictureText(button->icon().pixmap(button->iconSize()));
    }
  } else if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
    look << field->text() << font(QStringLiteral("field")) << colourText(field->palette().color(QPalette::Text))
         << colourText(field->palette().color(QPalette::Base));
  }
  return look.join(u'|');
}

}  // namespace freshbuild

// Every widget shown under `root`, by its place, with what it shows.
inline std::map<QString, QString> viewLooks(const QWidget& root) {
  std::map<QString, QString> looks;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (widget->isWindow() || !widget->isVisibleTo(&root)) continue;
    looks[freshbuild::pathOf(*widget, root)] = freshbuild::lookOf(*widget);
  }
  return looks;
}

// The places where `switched` does not show what `fresh` shows, one line each.
inline QStringList lookDifferences(const std::map<QString, QString>& fresh,
                                   const std::map<QString, QString>& switched) {
  QStringList differences;
  for (const auto& [place, look] : fresh) {
    const auto found = switched.find(place);
    if (found == switched.end()) {
      differences << QStringLiteral("only built fresh: %1 (%2)").arg(place, look);
    } else if (found->second != look) {
      differences << QStringLiteral("%1: fresh %2, switched %3").arg(place, look, found->second);
    }
  }
  for (const auto& [place, look] : switched)
    if (!fresh.contains(place)) differences << QStringLiteral("only switched: %1 (%2)").arg(place, look);
  return differences;
}

}  // namespace OrvantaTest
