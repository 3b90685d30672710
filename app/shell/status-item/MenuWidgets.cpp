/*
 * Builds the popover's rows, disclosure groups, labels and symbols, and keeps their colours and
 * sizes right when the palette or the text size changes. Symbols are pixmaps, which no palette can
 * recolour, so each label carries its symbol's name, side and ink role as dynamic properties, and
 * followMenuPalette() and the hover filter draw it again from those. A launcher row sends its
 * actions to its host; a drag runs from the handle's mouse events through startDrag() to another
 * row's drop handlers, and the rows share the dragged module and the drop target through that
 * host.
 */
#include "app/shell/status-item/MenuWidgets.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsNavigation.h"
#include "app/shell/status-item/MenuLauncherRowHost.h"
#include "app/shell/status-item/MenuBarRules.h"

namespace Orvanta {

namespace {

// A plain button whose title is cut with an ellipsis where the row is too
// narrow (a large text size), instead of widening the popover.
class ElidingMenuButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // A button that lays out labels of its own instead of a title is as large
  // as they are: its own font, which its style sheet keeps from following
  // the text size, has no say.
  QSize sizeHint() const override {
    return laysOutLabels() ? layout()->sizeHint() : QPushButton::sizeHint();
  }
  QSize minimumSizeHint() const override {
    if (laysOutLabels()) return layout()->minimumSize();
    // Small enough for the layout to squeeze the button below its title; paintEvent() then cuts
    // the text.
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 16, QPushButton::minimumSizeHint().height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // What the style adds around the text (padding, icon) stays; the text gets the rest.
    const int full = QPushButton::sizeHint().width();
    if (width() < full) {
      // With a full width of 120 and a text of 90, the style takes 30; at a width of 100 the text
      // gets 70. A button narrower than the style's share gives a negative room, hence the floor
      // of 0.
      const int room = width() - (full - fontMetrics().horizontalAdvance(text()));
      option.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
    }
    painter.drawControl(QStyle::CE_PushButton, option);
  }

 private:
  // Such a button must keep its own text empty: with a title set, the size comes from the title
  // again and the labels no longer count.
  bool laysOutLabels() const { return text().isEmpty() && layout(); }
};

HoverButton* rowSymbolButton(const QString& symbol, QWidget* parent) {
  auto* button = new MenuRowButton(parent);
  button->setLeadingSymbol(symbol);
  button->setSymbolSize(14);
  button->setCentersContent(true);
  button->setFixedSize(24, 30);
  return button;
}

// Adds the handle's two moves to what a label offers a screen reader.
class MenuReorderHandleAccessible final : public QAccessibleWidget {
 public:
  // Announced as a button, although the widget is a label.
  explicit MenuReorderHandleAccessible(MenuReorderHandle* handle) : QAccessibleWidget(handle, QAccessible::Button) {}
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << MenuReorderHandle::tr("Move up") << MenuReorderHandle::tr("Move down");
  }
  void doAction(const QString& actionName) override {
    auto* handle = static_cast<MenuReorderHandle*>(widget());
    // Compared with the translated names, since those are what actionNames() hands out. The
    // handle's callback takes true for down, so "Move up" passes false. Other names, or a handle
    // without a callback, go to the base class.
    const bool up = actionName == MenuReorderHandle::tr("Move up");
    if ((up || actionName == MenuReorderHandle::tr("Move down")) && handle->move) {
      handle->move(!up);
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }
};

QAccessibleInterface* reorderHandleAccessible(const QString& className, QObject* object) {
  // Qt asks each installed factory about every class name it looks up. A null answer leaves the
  // object to the other factories and to Qt's own interfaces.
  if (className != QLatin1String(MenuReorderHandle::staticMetaObject.className())) return nullptr;
  auto* handle = qobject_cast<MenuReorderHandle*>(object);
  return handle ? new MenuReorderHandleAccessible(handle) : nullptr;
}

}  // namespace

MenuRowButton::MenuRowButton(QWidget* parent) : HoverButton({}, parent) {
  setCursor(Qt::PointingHandCursor);
  followInk();
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The menu is looked up at the click, so it may be set after construction; without one the
    // click only reaches the other listeners. popup() returns at once, and the actions run later
    // from the event loop.
    if (menu_) menu_->popup(mapToGlobal(rect().bottomLeft()));
  });
}

void MenuRowButton::setSymbolFollowsFont(bool follows) {
  symbolFollowsFont_ = follows;
  // Three quarters of the line height, in whole pixels: a height of 17 gives 51 / 4 = 12. Turning
  // the flag off leaves the last size in place.
  if (follows) setSymbolSize(fontMetrics().height() * 3 / 4);
}

void MenuRowButton::changeEvent(QEvent* event) {
  HoverButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) followInk();
  // Passing true again does not change the flag, it only measures the new font.
  if (event->type() == QEvent::FontChange && symbolFollowsFont_) setSymbolFollowsFont(true);
}

// Light text stands for a dark appearance, so the ink is judged from the palette's text colour
// rather than from a theme setting. It must run on each palette change, or the hover colours stay
// those of the former appearance.
void MenuRowButton::followInk() { setLightInk(palette().color(QPalette::WindowText).lightnessF() > 0.5); }

MenuReorderHandle::MenuReorderHandle(QWidget* parent) : QLabel(parent) {
  // The static is initialised by the first handle, so the factory is installed once however many
  // rows are built.
  static const bool installed = [] {
    QAccessible::installFactory(reorderHandleAccessible);
    return true;
  }();
  (void)installed;
  auto* up = new QAction(tr("Move up"), this);
  auto* down = new QAction(tr("Move down"), this);
  connect(up, &QAction::triggered, this, [this] {
    // Tested when triggered, because the row assigns the callback only after the handle is
    // constructed.
    if (move) move(false);
  });
  connect(down, &QAction::triggered, this, [this] {
    if (move) move(true);
  });
  addAction(up);
  addAction(down);
  // Shows the widget's own actions, the two added above, as its context menu, so a row can be
  // moved without a drag.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  showSymbol();
}

void MenuReorderHandle::showSymbol() {
  showMenuSymbol(*this, QStringLiteral("line.3.horizontal"), textSymbolSide(font()),
                 palette().color(QPalette::PlaceholderText));
}

void MenuReorderHandle::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The symbol is a pixmap made for one size and one colour, so either change calls for a new one.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) showSymbol();
}

QLabel* menuLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Without this a QLabel guesses the format, and a title that looks like markup would be rendered
  // as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* menuSymbol(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* mark = new QLabel(parent);
  showMenuSymbol(*mark, name, size, color);
  // Clicks pass through to the widget beneath, so a symbol inside a button does not take them from
  // it.
  mark->setAttribute(Qt::WA_TransparentForMouseEvents);
  // It stands beside the words that say what it means.
  hideFromAccessibility(*mark);
  return mark;
}

namespace {

constexpr const char* inkRoleProperty = "menuInkRole";
constexpr const char* hoverInkProperty = "menuHoverInk";

// The role of the widget's colours that `color` is, if one is: a colour
// taken from the palette is taken again from the next one.
void rememberInkRole(QWidget& widget, const QColor& color) {
  // The parent's palette is asked because a label's own may already hold a colour of its own. The
  // first match wins: where WindowText and ButtonText are the same colour, WindowText is
  // remembered.
  const QWidget& source = widget.parentWidget() ? *widget.parentWidget() : widget;
  for (const auto role : {QPalette::WindowText, QPalette::PlaceholderText, QPalette::ButtonText, QPalette::Highlight,
                          QPalette::HighlightedText}) {
    if (source.palette().color(role) == color) {
      widget.setProperty(inkRoleProperty, static_cast<int>(role));
      return;
    }
  }
  // An invalid variant removes the property, so a label given a fixed colour after a palette one
  // stops following the palette.
  widget.setProperty(inkRoleProperty, QVariant());
}

}  // namespace

void showMenuSymbol(QLabel& mark, const QString& name, int size, const QColor& color) {
  mark.setPixmap(symbolIcon(name, color, size).pixmap(size, size));
  // Name and side are kept because the pixmap tells neither, and every later redraw in another ink
  // needs both. Call this rather than setPixmap() alone, or the symbol keeps its old colour.
  mark.setProperty("symbolName", name);
  mark.setProperty("symbolSide", size);
  rememberInkRole(mark, color);
}

namespace {

// Draws the labels inside a menu button in the hover colour of the desktop's
// plain buttons: resting in the ink's neutral grey, pure under the pointer.
class MenuHoverInk final : public QObject {
 public:
  // The button is both parent and target, so the filter lives no longer than the button it refers
  // to.
  explicit MenuHoverInk(QAbstractButton& button) : QObject(&button), button_(button) {
    button.installEventFilter(this);
  }

  void redraw() {
    const QColor base = button_.palette().color(QPalette::WindowText);
    const QColor ink = hoverForegroundColor(base, true, hovered_, button_.isEnabled(), base.lightnessF() > 0.5);
    // The labels are searched on each redraw, so one added later is coloured too, but only from
    // the next hover, palette or enabled change on.
    for (auto* label : button_.findChildren<QLabel*>()) {
      // Drawn from the button's ink here, not by followMenuPalette's roles.
      label->setProperty(inkRoleProperty, QVariant());
      const QString symbol = label->property("symbolName").toString();
      if (!symbol.isEmpty()) {
        const int side = label->property("symbolSide").toInt();
        label->setPixmap(symbolIcon(symbol, ink, side).pixmap(side, side));
        // A symbol that follows its font draws again in this ink.
        label->setProperty(hoverInkProperty, ink);
        continue;
      }
      // Both text roles are set, so the label shows the ink whichever of the two its style reads.
      QPalette colours = label->palette();
      colours.setColor(QPalette::WindowText, ink);
      colours.setColor(QPalette::ButtonText, ink);
      label->setPalette(colours);
    }
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Enter: hovered_ = true; break;
      case QEvent::Leave:
      // Hiding ends the hover as well, so a button hidden under the pointer does not come back in
      // its hover ink.
      case QEvent::Hide: hovered_ = false; break;
      case QEvent::EnabledChange:
      case QEvent::PaletteChange: break;
      // Leaves without a redraw: this filter sees every event of the button, paint events
      // included. All paths return false, so the button still handles the event itself.
      default: return false;
    }
    redraw();
    return false;
  }

 private:
  QAbstractButton& button_;
  bool hovered_ = false;
};

}  // namespace

// Call it after the labels are in place, since this first redraw colours those that exist now. The
// filter belongs to the button and needs no further care.
void followHoverInk(QAbstractButton& button) { (new MenuHoverInk(button))->redraw(); }

void followMenuPalette(QWidget& root, const QPalette& before) {
  // A style sheet keeps the palette it was polished with in the widgets it
  // styles and those under it: a colour that is still the popover's former
  // one for its role takes the new one; colours of their own stay.
  const QPalette& now = root.palette();
  // Takes `before` as the palette root had until now, with root already holding the new one. If
  // WindowText goes from black to white, a widget still black in that role turns white, and one
  // set to red stays red. Child windows are left out.
  for (auto* widget : root.findChildren<QWidget*>()) {
    if (widget->isWindow()) continue;
    QPalette colours = widget->palette();
    bool changed = false;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto which = static_cast<QPalette::ColorRole>(role);
        if (colours.color(group, which) == before.color(group, which) &&
            before.color(group, which) != now.color(group, which)) {
          colours.setColor(group, which, now.color(group, which));
          changed = true;
        }
      }
    }
    if (changed) widget->setPalette(colours);
  }
  // The second pass serves colours the first cannot reach: pixmaps, and labels whose ink was
  // copied from another role, such as a WindowText set to the placeholder colour. A label without
  // a remembered role keeps its ink.
  for (auto* label : root.findChildren<QLabel*>()) {
    const QVariant role = label->property(inkRoleProperty);
    if (!role.isValid()) continue;
    const QColor ink = root.palette().color(static_cast<QPalette::ColorRole>(role.toInt()));
    const QString symbol = label->property("symbolName").toString();
    // A label that names a symbol but has no pixmap at the moment is left empty.
    if (!symbol.isEmpty() && !label->pixmap().isNull()) {
      showMenuSymbol(*label, symbol, label->property("symbolSide").toInt(), ink);
    } else if (symbol.isEmpty()) {
      setMenuLabelColor(label, ink);
    }
  }
  // Last, because a hover button's labels take their ink from the button's palette, which the
  // first pass may just have changed. MenuHoverInk declares no Q_OBJECT, so findChildren() cannot
  // look for it by type and the cast does.
  for (QObject* child : root.findChildren<QObject*>()) {
    if (auto* hoverInk = dynamic_cast<MenuHoverInk*>(child)) hoverInk->redraw();
  }
}

namespace {

// A symbol that keeps the size of the words beside it: each font change draws it again, as high as
// the line or at the side textSymbolSide() gives.
class MenuTextSymbol final : public QLabel {
 public:
  MenuTextSymbol(const QString& name, const QColor& color, bool lineHigh, QWidget* parent)
      : QLabel(parent), name_(name), color_(color), lineHigh_(lineHigh) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    hideFromAccessibility(*this);
  }
  void redraw() {
    // Taken again from the palette where it came from one.
    const QVariant role = property(inkRoleProperty);
    const QWidget& source = parentWidget() ? *parentWidget() : *this;
    const QVariant hoverInk = property(hoverInkProperty);
    // A remembered role comes first, then the ink a hover button left here, then the constructor's
    // colour. The constructor's colour serves the first drawing, which records its role if it is a
    // palette colour; otherwise it stays in use.
    const QColor ink = role.isValid()       ? source.palette().color(static_cast<QPalette::ColorRole>(role.toInt()))
                       : hoverInk.isValid() ? hoverInk.value<QColor>()
                                            : color_;
    showMenuSymbol(*this, name_, lineHigh_ ? QFontMetrics(font()).height() : textSymbolSide(font()), ink);
    // Still the button's hover ink, not a role's.
    if (hoverInk.isValid()) setProperty(inkRoleProperty, QVariant());
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) redraw();
  }

 private:
  QString name_;
  QColor color_;
  bool lineHigh_;
};

}  // namespace

QLabel* menuTextSymbol(const QString& name, const QFont& font, const QColor& color, QWidget* parent,
                       bool lineHigh) {
  auto* mark = new MenuTextSymbol(name, color, lineHigh, parent);
  mark->setFont(font);
  // Needed even after setFont(): a font equal to the one the label already has brings no
  // FontChange, and the label would stay empty.
  mark->redraw();
  return mark;
}


// The ink for content drawn on a tint. Pure red has an HSL lightness of 0.5 and gets white; a pale
// tint of 0.8 gets black. Exactly 0.62 still gets white.
QColor menuTintInk(const QColor& tint) { return tint.lightnessF() > 0.62 ? QColor(Qt::black) : QColor(Qt::white); }

// A text style of the popover by its factor of the body text, which follows
// the text size (MenuBarContentView::applyTextSize); no size of points.
QFont menuFont(const QWidget* widget, double factor, QFont::Weight weight) {
  QFont font = widget->font();
  // A body text of 13 points and a factor of 0.85 give 11.05. The widget's font must be sized in
  // points, as pointSizeF() is -1 for one sized in pixels. The result is a copy: a later change of
  // the widget's font does not reach it.
  font.setPointSizeF(font.pointSizeF() * factor);
  font.setWeight(weight);
  return font;
}

void setMenuLabelColor(QLabel* label, const QColor& color) {
  // Before the palette is changed: for a label without a parent the role is looked up in its own
  // palette, where the new colour would otherwise match WindowText every time.
  rememberInkRole(*label, color);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

QFrame* menuDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  // A half-transparent mid grey shows on light and dark grounds alike, so the line needs no new
  // colour when the palette changes.
  line->setStyleSheet(QStringLiteral("color: rgba(127,127,127,90);"));
  hideFromAccessibility(*line);
  return line;
}

QPushButton* menuPlainButton(const QString& text, QWidget* parent) {
  // A push button reads an ampersand in its text as a shortcut mark, so a title goes through
  // literalMnemonicText() first.
  auto* button = new ElidingMenuButton(literalMnemonicText(text), parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { text-align: left; border: none; padding: 4px 6px; background: transparent; }"
      "QPushButton:hover { background: rgba(127,127,127,40); border-radius: 6px; }"));
  return button;
}

MenuDisclosureGroup::MenuDisclosureGroup(const QString& title, const QString& symbol, int inset, QWidget* parent)
    : QWidget(parent), toggle_(menuPlainButton({}, this)), content_(new QWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // With an empty text the button has nothing to be read out, so the title is given as its name
  // and the open state as its value.
  toggle_->setAccessibleName(title);
  markGivesAccessibleValue(*toggle_);
  setAccessibleValue(*toggle_, tr("Collapsed"));
  // The chevron, the symbol and the title, in that order, over the whole button.
  auto* label = new QHBoxLayout(toggle_);
  label->setContentsMargins(inset, inset, inset, inset);
  label->setSpacing(6);
  // At least 22 points high inside the inset, and as high as its label at a
  // large text size.
  label->addStrut(22);
  label->setSizeConstraint(QLayout::SetMinimumSize);
  chevron_ = menuLabel({}, toggle_);
  chevron_->setObjectName(QStringLiteral("disclosureChevron"));
  // The button's value says whether it is open.
  hideFromAccessibility(*chevron_);
  chevron_->setFont(menuFont(this, 0.85, QFont::DemiBold));
  showChevron();
  // Its side goes with its font, which the text size scales.
  chevron_->installEventFilter(this);
  label->addWidget(chevron_);
  // On the labels themselves: the button's style sheet keeps its own font
  // from reaching them.
  const QFont titleFont = menuFont(this, 0.95, QFont::DemiBold);
  if (!symbol.isEmpty()) {
    auto* mark = menuTextSymbol(symbol, titleFont, palette().color(QPalette::WindowText), toggle_);
    mark->setObjectName(QStringLiteral("disclosureSymbol"));
    label->addWidget(mark);
  }
  title_ = menuLabel(title, toggle_);
  title_->setObjectName(QStringLiteral("disclosureTitle"));
  title_->setFont(titleFont);
  label->addWidget(title_);
  label->addStretch(1);
  // The labels cover the button and would otherwise take its clicks. Only children that exist now
  // are reached, so a label added to the toggle later needs the attribute too.
  for (auto* child : toggle_->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(toggle_);
  contentLayout_ = new QVBoxLayout(content_);
  // No top margin: the toggle's own inset already separates the title from the content.
  contentLayout_->setContentsMargins(inset, 0, inset, inset);
  contentLayout_->setSpacing(2);
  content_->setVisible(false);
  layout->addWidget(content_);
  connect(toggle_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
}

QString MenuDisclosureGroup::symbolName() const {
  const auto* mark = toggle_->findChild<QLabel*>(QStringLiteral("disclosureSymbol"));
  // Empty for a group made without a symbol, since the constructor then creates no such label.
  return mark ? mark->property("symbolName").toString() : QString();
}

bool MenuDisclosureGroup::eventFilter(QObject* watched, QEvent* event) {
  // showChevron() changes the pixmap and not the font, so it does not bring this event back. The
  // event is only observed and goes on to the chevron.
  if (watched == chevron_ && event->type() == QEvent::FontChange) showChevron();
  return QWidget::eventFilter(watched, event);
}

void MenuDisclosureGroup::showChevron() {
  showMenuSymbol(*chevron_, disclosureSymbol(expanded_), QFontMetrics(chevron_->font()).height() * 3 / 4,
                 palette().color(QPalette::PlaceholderText));
}

void MenuDisclosureGroup::setExpanded(bool expanded) {
  // Setting the present state again emits nothing, so a listener may call back with the value it
  // was given without a loop.
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  showChevron();
  setAccessibleValue(*toggle_, expanded ? tr("Expanded") : tr("Collapsed"));
  content_->setVisible(expanded);
  // Emitted last, when chevron, accessible value and content already show the new state.
  emit expandedChanged(expanded);
}

MenuLauncherRow::MenuLauncherRow(MenuLauncherRowHost& content, MenuRowItem item, bool showsReorderControls,
                                 QWidget* parent)
    : QWidget(parent), content_(content), item_(std::move(item)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->setSpacing(9);

  // The title fills the row (cut at its end where the row is narrow), all of it clickable.
  open_ = new MenuRowButton(this);
  open_->setText(literalMnemonicText(item_.title));
  open_->setContentPadding(6, 4);
  open_->setMinimumHeight(30);
  open_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  open_->setToolTip(tr("Open %1").arg(item_.title));
  open_->setAccessibleName(tr("Open %1").arg(item_.title));
  open_->setEnabled(item_.opens);
  connect(open_, &QAbstractButton::clicked, this, [this] { content_.openLauncherItem(item_.moduleID); });
  layout->addWidget(open_, 1);

  favorite_ = rowSymbolButton(item_.isFavorite ? QStringLiteral("star.fill") : QStringLiteral("star"), this);
  // A favourite can be removed even where adding another is not allowed.
  favorite_->setEnabled(item_.isFavorite || item_.favoriteAllowed);
  favorite_->setToolTip(item_.isFavorite ? tr("Remove favorite") : tr("Add favorite"));
  favorite_->setAccessibleName(item_.isFavorite ? tr("Remove %1 from favorites").arg(item_.title)
                                                : tr("Add %1 to favorites").arg(item_.title));
  connect(favorite_, &QAbstractButton::clicked, this,
          [this] { content_.model().toggleModuleFavorite(item_.moduleID); });
  layout->addWidget(favorite_);

  // The desktop toggle and the options share one menu.
  auto* menu = new QMenu(this);
  // One handler for both directions: the menu's "Remove" and the "Add" button pass the same item,
  // and the host decides from it.
  auto toggleDesktop = [this] { content_.toggleDesktop(item_); };
  if (item_.onDesktop) {
    auto* remove = menu->addAction(tr("Remove from desktop"));
    remove->setEnabled(item_.desktopChangesAllowed);
    connect(remove, &QAction::triggered, this, toggleDesktop);
  }
  if (item_.isBuiltIn) {
    connect(menu->addAction(tr("Module settings")), &QAction::triggered, this, [this] {
      const auto kind = fromRawValue<DesktopModule>(item_.moduleID);
      content_.closeMenuForAction();
      // For this kind, or an identifier that is no DesktopModule, the settings window opens
      // without a module request. Otherwise the request is set before the window is opened.
      if (kind && *kind != DesktopModule::rorirEvizar) {
        content_.model().setModuleSettingsRequest(ModuleSettingsRequest::make(*kind));
      }
      openSettingsWindowFromMenu();
    });
    connect(menu->addAction(tr("Getting started")), &QAction::triggered, this, [this] {
      const auto kind = fromRawValue<DesktopModule>(item_.moduleID);
      // Does nothing for an identifier that names no kind, or while the host has no handler set.
      if (kind && content_.showGettingStarted) content_.showGettingStarted(*kind);
    });
  } else {
    connect(menu->addAction(tr("Module Store")), &QAction::triggered, this, [this] {
      content_.closeMenuForAction();
      content_.model().setSettingsDestinationRequest(SettingsSearchDestination::store);
      openSettingsWindowFromMenu();
    });
  }
  QFont caption = font();
  // The popover's caption style, following its body text.
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  desktopMenu_ = new MenuRowButton(this);
  // On the desktop, the state text itself opens the menu. Otherwise the menu sits behind the dots,
  // and "Add" is a button of its own, so adding takes one click.
  if (item_.onDesktop) {
    desktopMenu_->setText(tr("On desktop"));
    desktopMenu_->setLeadingSymbol(QStringLiteral("checkmark"));
    desktopMenu_->setSpacing(4);
    desktopMenu_->setMinimumHeight(30);
    desktopMenu_->setSymbolFollowsFont(true);
  } else {
    auto* add = new MenuRowButton(this);
    add->setText(tr("Add"));
    add->setMinimumHeight(30);
    add->setEnabled(item_.desktopChangesAllowed);
    add->setToolTip(tr("Add to desktop"));
    add->setAccessibleName(tr("Add %1 to desktop").arg(item_.title));
    add->setFont(caption);
    connect(add, &QAbstractButton::clicked, this, toggleDesktop);
    layout->addWidget(add);
    add_ = add;
    desktopMenu_->setLeadingSymbol(QStringLiteral("ellipsis"));
    // The dots read as a dash below the row's symbol size.
    desktopMenu_->setSymbolSize(14);
    desktopMenu_->setCentersContent(true);
    desktopMenu_->setFixedSize(20, 30);
    desktopMenu_->setAccessibleName(tr("Options for %1").arg(item_.title));
  }
  desktopMenu_->setMenu(menu);
  // For the "On desktop" form this font change also resizes the checkmark, which follows the font.
  desktopMenu_->setFont(caption);
  layout->addWidget(desktopMenu_);

  if (showsReorderControls) {
    auto* handle = new MenuReorderHandle(this);
    // Caption 2 is the caption's size here, as on the desktop.
    handle->setFont(caption);
    handle->setAlignment(Qt::AlignCenter);
    handle->setFixedSize(24, 30);
    handle->setCursor(Qt::OpenHandCursor);
    handle->setToolTip(tr("Drag to reorder"));
    handle->setAccessibleName(tr("Drag to reorder"));
    // The handle is a plain label, so the row watches its mouse events and starts the drag itself.
    handle->installEventFilter(this);
    handle_ = handle;
    layout->addWidget(handle);
    // Rows without a handle take no drops either, so the order is fixed wherever reordering is not
    // offered.
    setAcceptDrops(true);
    handle->move = [this](bool down) { content_.moveModule(item_.moduleID, down); };
  }
  setMinimumHeight(30);
}

bool MenuLauncherRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != handle_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton) {
      pressed_ = true;
      pressPosition_ = press->position().toPoint();
    }
  } else if (event->type() == QEvent::MouseMove && pressed_) {
    auto* move = static_cast<QMouseEvent*>(event);
    // Four pixels counted along both axes: a move by (2, 2) starts the drag, one by (3, 0) is
    // still a click. Both points are in the handle's coordinates.
    if ((move->position().toPoint() - pressPosition_).manhattanLength() >= 4) {
      // Cleared first, since startDrag() runs an event loop of its own and further moves must not
      // start a second drag.
      pressed_ = false;
      startDrag();
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonRelease) {
    pressed_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

void MenuLauncherRow::startDrag() {
  // Set before exec(), because the other rows' drag handlers run inside it and refuse a drag while
  // this is empty.
  content_.draggedModuleID = item_.moduleID;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(menuModuleMimeType), item_.moduleID.toUtf8());
  drag->setMimeData(data);
  // The preview: the row's title with 8 of padding.
  const QFontMetrics metrics(font());
  // A title 80 wide in a font 16 high gives a preview of 96 by 32.
  QPixmap preview(metrics.horizontalAdvance(item_.title) + 16, metrics.height() + 16);
  preview.fill(Qt::transparent);
  {
    // The braces end the painter before the pixmap is handed to the drag.
    QPainter painter(&preview);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(preview.rect(), Qt::AlignCenter, item_.title);
  }
  drag->setPixmap(preview);
  content_.beginRowDrag(this);
  // Blocks until the drop or the cancel, so beginRowDrag() and endRowDrag() enclose the whole
  // drag.
  drag->exec(Qt::MoveAction);
  drag->deleteLater();
  content_.endRowDrag(this);
}

bool MenuLauncherRow::acceptsDrag(const QMimeData* data) const {
  // The payload type alone is not enough: the host must know of a running drag, so one from
  // another process is refused. A row does not accept itself as target.
  return data && data->hasFormat(QString::fromLatin1(menuModuleMimeType)) && content_.draggedModuleID &&
         *content_.draggedModuleID != item_.moduleID;
}

void MenuLauncherRow::dragEnterEvent(QDragEnterEvent* event) {
  if (!acceptsDrag(event->mimeData())) return event->ignore();
  content_.setDropTarget(item_.moduleID, menuDropIsBelow(event->position().y(), height()));
  event->acceptProposedAction();
}

void MenuLauncherRow::dragMoveEvent(QDragMoveEvent* event) {
  if (!acceptsDrag(event->mimeData())) return event->ignore();
  // Worked out again on every move, as the pointer can pass from one edge's part to the other
  // within the same row.
  content_.setDropTarget(item_.moduleID, menuDropIsBelow(event->position().y(), height()));
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void MenuLauncherRow::dragLeaveEvent(QDragLeaveEvent*) { content_.setDropTarget(std::nullopt, false); }

void MenuLauncherRow::dropEvent(QDropEvent* event) {
  // Copied before the reset below. The indicator and the drag state are cleared first, so they are
  // gone whether the host accepts or refuses the drop.
  const auto dragged = content_.draggedModuleID;
  const bool below = menuDropIsBelow(event->position().y(), height());
  content_.setDropTarget(std::nullopt, false);
  content_.draggedModuleID.reset();
  if (!dragged) return event->ignore();
  if (content_.performModuleDrop(*dragged, item_.moduleID, below)) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

bool MenuLauncherRow::showsDropIndicator() const {
  // An empty target equals no identifier, so without one no row shows the line; nor does the row
  // being dragged.
  return content_.dropTarget() == item_.moduleID && content_.draggedModuleID != item_.moduleID;
}

void MenuLauncherRow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!showsDropIndicator()) return;
  QPainter painter(this);
  // The line is 2 high: in a row of 30 it starts at 28 for a drop below and at 0 for one above.
  const int y = content_.dropBelow() ? height() - 2 : 0;
  painter.fillRect(QRect(0, y, width(), 2), tintColor(content_.model().tessarineThemeColor()));
}

}  // namespace Orvanta
