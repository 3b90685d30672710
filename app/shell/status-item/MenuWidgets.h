#pragma once
// The popover's small pieces: the disclosure group of the Dash, Apps and
// keep-awake "Settings" groups, and the launcher row with its Open,
// favourite, desktop and options controls and, in Dash and Apps, the drag
// handle that reorders rows within their section.
//
// Owner: the popover content. Thread: main thread only.
#include <QColor>
#include <QPalette>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/kit/hover/ControlHover.h"

class QAbstractButton;
class QFrame;
class QMenu;
class QMimeData;
class QVBoxLayout;

namespace Orvanta {

class MenuLauncherRowHost;

// The popover's plain button: flat, its text at the leading edge, a light
// wash while the pointer is over it.
QPushButton* menuPlainButton(const QString& text, QWidget* parent);
// A label that shows its text as plain text (texts from outside included).
QLabel* menuLabel(const QString& text, QWidget* parent);
// The widget's font scaled by `factor`, with `weight`.
QFont menuFont(const QWidget* widget, double factor, QFont::Weight weight = QFont::Normal);
void setMenuLabelColor(QLabel* label, const QColor& color);
// Text over the theme colour: black on a light tint, white otherwise.
QColor menuTintInk(const QColor& tint);
// A hairline across the card.
QFrame* menuDivider(QWidget* parent);
// A system symbol drawn `size` pixels square in `color`, its name kept in
// the property "symbolName"; it lets clicks through to what it sits on.
QLabel* menuSymbol(const QString& name, int size, const QColor& color, QWidget* parent);
// Shows that symbol on an existing label, in place of the one it had.
void showMenuSymbol(QLabel& mark, const QString& name, int size, const QColor& color);
// After a change of `root`'s palette from `before`: every widget's colour
// that was the former one of its role (also under a style sheet, which keeps
// its widgets' palettes) and every symbol drawn in a role take the new one.
void followMenuPalette(QWidget& root, const QPalette& before);
// The labels and symbols inside `button` take the desktop's hover look: a
// neutral grey of the ink at rest, the pure ink under the pointer.
void followHoverInk(QAbstractButton& button);

// A symbol as large as text in `font`, which it keeps as its own font, so
// that the text size's rescaling of set fonts (applyTextSize) redraws it
// beside the words it stands with.
// With `lineHigh`, as high as a line of that text instead.
QLabel* menuTextSymbol(const QString& name, const QFont& font, const QColor& color, QWidget* parent,
                       bool lineHigh = false);

class MenuDisclosureGroup : public QWidget {
  Q_OBJECT
 public:
  MenuDisclosureGroup(const QString& title, const QString& symbol, int inset, QWidget* parent = nullptr);

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  QVBoxLayout* contentLayout() const { return contentLayout_; }
  QAbstractButton* toggle() const { return toggle_; }
  QString title() const { return title_->text(); }
  // The system symbol's name beside the title; empty without one.
  QString symbolName() const;

 signals:
  void expandedChanged(bool expanded);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showChevron();

  bool expanded_ = false;
  QPushButton* toggle_;
  QLabel* chevron_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
};

// The drag handle of a Dash or Apps row. Screen readers get its two actions,
// "Move up" and "Move down", which call `move` with down false and true;
// its context menu offers the same two.
class MenuReorderHandle : public QLabel {
  Q_OBJECT
 public:
  explicit MenuReorderHandle(QWidget* parent);
  std::function<void(bool down)> move;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // "line.3.horizontal" as large as its font's text.
  void showSymbol();
};

// What a row shows of its module.
struct MenuRowItem {
  QString moduleID;
  QString title;
  bool onDesktop = false;
  bool desktopChangesAllowed = true;
  bool isFavorite = false;
  bool favoriteAllowed = true;
  bool isBuiltIn = true;
  // False while nothing can open it (a created module before its window exists).
  bool opens = true;
};

// A row button in the desktop's plain hover style: no frame and no panel,
// its symbol and title in the control grey of the popover's ink, turning to
// the hover colour under the pointer. The ink follows the popover's palette.
// With a menu, a click opens it under the button (a borderless menu).
class MenuRowButton final : public HoverButton {
  Q_OBJECT
 public:
  explicit MenuRowButton(QWidget* parent);
  QMenu* menu() const { return menu_; }
  void setMenu(QMenu* menu) { menu_ = menu; }
  // The symbol three quarters of a line of the button's font, at every text size.
  void setSymbolFollowsFont(bool follows);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void followInk();
  QMenu* menu_ = nullptr;
  bool symbolFollowsFont_ = false;
};

class MenuLauncherRow : public QWidget {
  Q_OBJECT
 public:
  MenuLauncherRow(MenuLauncherRowHost& content, MenuRowItem item, bool showsReorderControls, QWidget* parent = nullptr);

  const MenuRowItem& item() const { return item_; }
  HoverButton* openButton() const { return open_; }
  HoverButton* favoriteButton() const { return favorite_; }
  HoverButton* addButton() const { return add_; }
  MenuRowButton* desktopMenuButton() const { return desktopMenu_; }
  QWidget* dragHandle() const { return handle_; }
  // The edge the indicator is drawn on now; none without one.
  bool showsDropIndicator() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool acceptsDrag(const QMimeData* data) const;
  void startDrag();

  MenuLauncherRowHost& content_;
  MenuRowItem item_;
  HoverButton* open_ = nullptr;
  HoverButton* favorite_ = nullptr;
  HoverButton* add_ = nullptr;
  MenuRowButton* desktopMenu_ = nullptr;
  QWidget* handle_ = nullptr;
  QPoint pressPosition_;
  bool pressed_ = false;
};

}  // namespace Orvanta
