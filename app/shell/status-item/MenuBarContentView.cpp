/*
 * Builds the menu's content, a header, a scrolling column of cards and a footer, and keeps it in
 * step with the model. The same view serves as the popover and as the main window's content, where
 * no close callback is given and the height follows the window. Model signals lead to small
 * refresh methods, while changes to modules, order or favourites lead to one deferred rebuild of
 * the launcher lists. Rows hold a snapshot of their module and are thrown away on each rebuild, so
 * actions look modules up again by identifier. Heights are measured a turn later, once the layouts
 * have settled.
 */
#include "app/shell/status-item/MenuBarContentView.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/controls/AccessibilityHidden.h"

#include <utility>

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/interfaces/created-modules/ModuleCreatorControlling.h"
#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/shell/desktop/DesktopUpdateButton.h"
#include "app/shell/desktop/ModuleSearchCommand.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/shell/status-item/MenuBarRules.h"
#include "app/shell/status-item/MenuKeepAwakeSection.h"
#include "app/shell/status-item/MenuWidgets.h"
#include "app/shell/status-item/StatusItemIcon.h"
#include "app/shell/updates/AppUpdateController.h"

namespace Orvanta {

namespace {

// The popover stays above other windows: its own alerts go above it too, or
// they open under it, unread and out of reach.
void openOverPopover(QMessageBox& box) {
  // The flag is set before the box opens, since changing window flags hides a widget that is
  // already showing. open() returns at once, so a caller learns of the dismissal through the
  // finished signal.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.open();
}

QFont captionFont(const QWidget* widget, QFont::Weight weight = QFont::Normal) {
  return menuFont(widget, 0.85, weight);
}

// The colour is read from the label's palette at the time of the call, so a later palette change
// does not reach the label by itself.
void setSecondary(QLabel* label) { setMenuLabelColor(label, label->palette().color(QPalette::PlaceholderText)); }

// The round status dot of the header.
class StatusDot : public QWidget {
 public:
  explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(9, 9); }
  // Setting the colour does not repaint: whoever changes it calls update() afterwards, as
  // refreshHeader does.
  QColor color;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(rect());
  }
};

// The cards' rounded background and hairline.
class MenuCard : public QFrame {
 public:
  explicit MenuCard(QWidget* parent) : QFrame(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(QPalette::WindowText);
    QColor fill = ink;
    fill.setAlphaF(0.035);
    QColor stroke = ink;
    stroke.setAlphaF(0.075);
    painter.setPen(QPen(stroke, 0.5));
    painter.setBrush(fill);
    // A stroke 0.5 wide reaches 0.25 to either side of its path, so the path is drawn in by 0.25.
    // On a card 100 wide it runs from 0.25 to 99.75 and the hairline covers 0 to 100, with nothing
    // cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
  }
};

// The footer's wash: the text's colour at 0.025, of either appearance.
class MenuFooter : public QFrame {
 public:
  explicit MenuFooter(QWidget* parent) : QFrame(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor wash = palette().color(QPalette::WindowText);
    wash.setAlphaF(0.025);
    QPainter(this).fillRect(rect(), wash);
  }
};

}  // namespace

void openSettingsWindowFromMenu() { openSettingsWindow(); }

// The order of building matters. The text size comes before the children, the widgets before the
// signals that refresh them, and the first refreshes last, because those write to labels and
// buttons the earlier steps create.
MenuBarContentView::MenuBarContentView(AppModel& model, std::function<void()> closeMenu, QWidget* parent)
    : QWidget(parent), model_(model), closeMenu_(std::move(closeMenu)) {
  setFixedWidth(menuPopoverWidth);
  // A QWidget subclass paints a background from a style sheet only with this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  // Before any child exists, so that every font starts from the scaled one.
  applyTextSize();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(makeHeader());

  scrollArea_ = new QScrollArea(this);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport, so the cards fill it and only the vertical
  // direction scrolls.
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollContent_ = new QWidget(scrollArea_);
  auto* cards = new QVBoxLayout(scrollContent_);
  cards->setContentsMargins(12, 0, 12, 12);
  cards->setSpacing(12);

  // An empty holder that keeps the notice's place at the top. refreshUpdateNotice fills and
  // empties it, and hides it while there is no update so that it takes no room in the column.
  updateSlot_ = new QWidget(scrollContent_);
  auto* updateLayout = new QVBoxLayout(updateSlot_);
  updateLayout->setContentsMargins(0, 0, 0, 0);
  cards->addWidget(updateSlot_);

  // The AI Chat entry and, under it, the chat's composer.
  QVBoxLayout* chatInner = nullptr;
  cards->addWidget(makeCard(chatInner, 8));
  // Its label: the symbol and "AI Chat", then the arrow at the far end.
  auto* chatEntry = menuPlainButton({}, scrollContent_);
  chatEntry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  chatEntry->setAccessibleName(tr("AI Chat"));
  chatEntry->setObjectName(QStringLiteral("aiChatEntry"));
  auto* chatLabel = new QHBoxLayout(chatEntry);
  chatLabel->setContentsMargins(6, 4, 6, 4);
  // A button does not ask its own layout for its size: the row grows with its
  // texts at a larger text size.
  chatLabel->setSizeConstraint(QLayout::SetMinimumSize);
  const QColor ink = palette().color(QPalette::WindowText);
  const QFont headline = menuFont(this, 1.0, QFont::DemiBold);
  auto* bubble = menuTextSymbol(QStringLiteral("text.bubble"), headline, ink, chatEntry);
  bubble->setObjectName(QStringLiteral("aiChatSymbol"));
  chatLabel->addWidget(bubble);
  auto* chatTitle = menuLabel(tr("AI Chat"), chatEntry);
  chatTitle->setFont(headline);
  // The label lies over the button, so presses have to pass through it or a click on the text
  // would not open the chat.
  chatTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  chatLabel->addWidget(chatTitle);
  chatLabel->addStretch(1);
  chatLabel->addWidget(menuTextSymbol(QStringLiteral("arrow.up.right"), captionFont(this), ink, chatEntry));
  // The 8 is the row's top and bottom margins of 4 each: a title 17 high gives a row of at least
  // 25.
  chatEntry->setMinimumHeight(chatTitle->sizeHint().height() + 8);
  // The desktop's hover button look over the plain one.
  followHoverInk(*chatEntry);
  connect(chatEntry, &QAbstractButton::clicked, this, &MenuBarContentView::openAIChat);
  chatInner->addWidget(chatEntry);
  // The cast gives null when the model has no session or one of another type, so the composer can
  // be created with a null session.
  composer_ = new DesktopAIChatModuleView(model_, dynamic_cast<AIChatSessionModel*>(model_.aiChatSession()),
                                          AIChatViewPlacement::menuComposer, scrollContent_);
  // Sending opens the AI Chat module, where the reply appears.
  composer_->revealConversation = [this] { openAIChat(); };
  chatInner->addWidget(composer_);

  // The launcher: the search row, then the lists or the results.
  QVBoxLayout* launcherInner = nullptr;
  launcherCard_ = makeCard(launcherInner, 8);
  launcherCard_->setObjectName(QStringLiteral("launcherCard"));
  cards->addWidget(launcherCard_);
  auto* searchRow = new QFrame(scrollContent_);
  searchRow->setObjectName(QStringLiteral("searchRow"));
  searchRow->setStyleSheet(QStringLiteral("#searchRow { background: rgba(127,127,127,20); border-radius: 8px; }"));
  auto* search = new QHBoxLayout(searchRow);
  search->setContentsMargins(9, 9, 9, 9);
  const QFont fieldFont = menuFont(this, 1.0);
  const QColor secondary = palette().color(QPalette::PlaceholderText);
  search->addWidget(menuTextSymbol(QStringLiteral("magnifyingglass"), fieldFont, secondary, searchRow));
  searchField_ = new QLineEdit(searchRow);
  searchField_->setFrame(false);
  searchField_->setPlaceholderText(tr("Search tools or tasks"));
  searchField_->setAccessibleName(tr("Search modules"));
  searchField_->setStyleSheet(QStringLiteral("background: transparent;"));
  // Its style sheet keeps the content's font from reaching it: the text
  // size's font is set, so that applyTextSize rescales it with the rest.
  searchField_->setFont(fieldFont);
  search->addWidget(searchField_, 1);
  shortcutHint_ = menuLabel(tr("Ctrl+K"), searchRow);
  shortcutHint_->setFont(captionFont(this));
  setSecondary(shortcutHint_);
  search->addWidget(shortcutHint_);
  // A plain button: the symbol alone, no panel under the pointer.
  auto* clear = new QPushButton(searchRow);
  clear->setObjectName(QStringLiteral("clearSearch"));
  clear->setStyleSheet(QStringLiteral("#clearSearch { border: none; padding: 0; background: transparent; }"));
  clear->setFont(fieldFont);
  showTextSizedSymbol(*clear, QStringLiteral("xmark.circle.fill"), {QPalette::PlaceholderText});
  clear->setAccessibleName(tr("Clear search"));
  // Clicking it leaves the keyboard focus in the field, and the next search can be typed at once.
  clear->setFocusPolicy(Qt::NoFocus);
  connect(clear, &QAbstractButton::clicked, this, [this] { searchField_->clear(); });
  search->addWidget(clear);
  clearButton_ = clear;
  // Set by hand, because the field starts empty and textChanged has not fired yet.
  clearButton_->setVisible(false);
  launcherInner->addWidget(searchRow);
  // Typing rebuilds the lists at once instead of through scheduleLauncherRebuild, so the results
  // keep up with each key. The hint and the clear button take turns: one shows for an empty field,
  // the other for any text, blanks included.
  connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    shortcutHint_->setVisible(text.isEmpty());
    clearButton_->setVisible(!text.isEmpty());
    rebuildLauncher();
  });
  connect(searchField_, &QLineEdit::returnPressed, this, &MenuBarContentView::submitModuleSearch);

  launcherBody_ = new QWidget(scrollContent_);
  auto* body = new QVBoxLayout(launcherBody_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  launcherInner->addWidget(launcherBody_);
  // The groups are made once and belong to the scrolled content, not to the launcher body, whose
  // widgets each rebuild deletes. That is how they keep their open state.
  dashGroup_ = new MenuDisclosureGroup(title(ModuleLauncherSection::dash), QStringLiteral("square.grid.2x2"), 14,
                                       scrollContent_);
  appsGroup_ = new MenuDisclosureGroup(title(ModuleLauncherSection::apps), QStringLiteral("macwindow"), 14,
                                       scrollContent_);
  for (auto* group : {dashGroup_, appsGroup_}) {
    connect(group, &MenuDisclosureGroup::expandedChanged, this, [this](bool expanded) {
      // The order is normalized before the rebuild reads it. Rebuilding straight from the group's
      // own signal works because the rebuild deletes what is inside a group and never the group.
      if (expanded) model_.normalizeMenuModuleOrder();
      rebuildLauncher();
    });
  }

  QVBoxLayout* keepAwakeInner = nullptr;
  cards->addWidget(makeCard(keepAwakeInner, 13));
  keepAwake_ = new MenuKeepAwakeSection(model_, scrollContent_);
  keepAwakeInner->addWidget(keepAwake_);
  cards->addStretch(0);
  scrollArea_->setWidget(scrollContent_);
  // Layout requests are delivered to the content widget itself, so eventFilter has to watch it in
  // order to notice cards growing or shrinking.
  scrollContent_->installEventFilter(this);
  layout->addWidget(scrollArea_);

  layout->addWidget(menuDivider(this));
  layout->addWidget(makeFooter());

  showGettingStarted = [this](DesktopModule module) { presentGettingStarted(module); };

  // The launcher follows the modules, the desktop, favourites and the order:
  // the menu order, the favourites and recents, the text size, the desktop
  // order, the presets and every module's shown flag.
  for (auto signal : {&AppModel::menuModuleOrderChanged, &AppModel::moduleDiscoveryChanged,
                      &AppModel::desktopModuleOrderChanged, &AppModel::appFontSizeChanged,
                      &AppModel::desktopLayoutPresetsChanged}) {
    connect(&model_, signal, this, &MenuBarContentView::scheduleLauncherRebuild);
  }
  const auto* meta = model_.metaObject();
  // The slot is looked up by its text signature, so scheduleLauncherRebuild must stay a slot
  // without parameters under this name. A rename would still compile, but the connections below
  // would no longer be made.
  const auto slot = metaObject()->method(metaObject()->indexOfSlot("scheduleLauncherRebuild()"));
  // Starting at methodOffset leaves out what AppModel inherits and looks at its own methods alone.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const auto method = meta->method(i);
    const auto name = method.name();
    // The shown flags are found by the form of their signal names, so a new module's flag is
    // followed without a line here if it is named the same way.
    // showsDesktopTemperaturePanelChanged does not fit the ending and has its own connection
    // below.
    if (method.methodType() == QMetaMethod::Signal && name.startsWith("shows") && name.endsWith("ModuleChanged")) {
      connect(&model_, method, this, slot);
    }
  }
  connect(&model_, &AppModel::createdModuleLibraryChanged, this, &MenuBarContentView::scheduleLauncherRebuild);
  connect(&model_, &AppModel::sessionChanged, this, &MenuBarContentView::refreshHeader);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &MenuBarContentView::refreshHeader);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &MenuBarContentView::applyTint);
  connect(&model_, &AppModel::appFontSizeChanged, this, &MenuBarContentView::applyTextSize);
  // Noted before the tint changes the palette. The palette event this causes compares against it a
  // turn later and then brings the children over to the new colours.
  appliedPalette_ = palette();
  // Needs the header and the keep-awake section to exist: setting the palette sends an event that
  // refreshes the header, and the tint is passed on to the section.
  applyTint();
  connect(&model_, &AppModel::showsDesktopTemperaturePanelChanged, this, &MenuBarContentView::refreshFooter);
  connect(&model_, &AppModel::errorMessageChanged, this, &MenuBarContentView::presentErrorIfNeeded);
  connect(&model_, &AppModel::moduleLauncherFocusRequestChanged, this, &MenuBarContentView::focusSearchField);
  connect(&AppUpdateController::shared(), &AppUpdateController::availableVersionChanged, this,
          &MenuBarContentView::refreshUpdateNotice);
  refreshHeader();
  refreshUpdateNotice();
  refreshFooter();
  rebuildLauncher();
}

MenuBarContentView::~MenuBarContentView() {
  // Its close hands the kind back to this view, while its members still stand.
  delete helpPopover_.data();
}

QWidget* MenuBarContentView::makeHeader() {
  auto* header = new QWidget(this);
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(14, 13, 14, 13);
  layout->setSpacing(11);
  auto* tile = new QLabel(header);
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  tile->setObjectName(QStringLiteral("brandTile"));
  // The name beside it says it.
  hideFromAccessibility(*tile);
  tile->setStyleSheet(QStringLiteral("#brandTile { background: rgba(127,127,127,26); border-radius: 11px; }"));
  // The secondary colour at 0.82, of either appearance.
  followPalette(*tile, [tile] {
    QColor ink = tile->palette().color(QPalette::PlaceholderText);
    // The factor multiplies the alpha the theme's colour already has instead of replacing it: an
    // alpha of 0.5 becomes 0.41.
    ink.setAlphaF(ink.alphaF() * 0.82f);
    tile->setPixmap(brandSymbolPixmap(23, ink, tile->devicePixelRatioF()));
  });
  layout->addWidget(tile);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  auto* name = menuLabel(tr("ORVANTA"), header);
  name->setFont(withTracking(scaledFont(14, model_.appFontSize(), QFont::DemiBold), 1.05));
  titles->addWidget(name);
  // The status text and the dot's colour stay unset until refreshHeader runs at the end of the
  // constructor.
  headerStatus_ = menuLabel({}, header);
  headerStatus_->setFont(captionFont(this));
  setSecondary(headerStatus_);
  titles->addWidget(headerStatus_);
  layout->addLayout(titles);
  layout->addStretch(1);
  headerDot_ = new StatusDot(header);
  layout->addWidget(headerDot_);
  return header;
}

// Hands back the card and, through the reference, the layout to fill. The caller adds the card to
// the column, and scrollContent_ must already exist as its parent.
QWidget* MenuBarContentView::makeCard(QVBoxLayout*& inner, int spacing) {
  auto* card = new MenuCard(scrollContent_);
  inner = new QVBoxLayout(card);
  inner->setContentsMargins(14, 14, 14, 14);
  inner->setSpacing(spacing);
  return card;
}

QWidget* MenuBarContentView::makeFooter() {
  auto* footer = new MenuFooter(this);
  footer->setObjectName(QStringLiteral("menuFooter"));
  auto* layout = new QHBoxLayout(footer);
  layout->setContentsMargins(16, 12, 16, 12);
  // Each button gets the text size's font, which applyTextSize rescales.
  const auto footerButton = [this, footer](const QString& text) {
    auto* button = menuPlainButton(text, footer);
    button->setFont(menuFont(this, 1.0));
    return button;
  };
  auto* settings = footerButton(tr("Settings"));
  settings->setObjectName(QStringLiteral("footerSettings"));
  showTextSizedSymbol(*settings, QStringLiteral("gear"), {QPalette::WindowText});
  connect(settings, &QAbstractButton::clicked, this, [] { openSettingsWindowFromMenu(); });
  layout->addWidget(settings);
  layout->addStretch(1);
  // Made without text; refreshFooter gives it its words and symbol according to whether the panel
  // is shown.
  monitorButton_ = footerButton({});
  connect(monitorButton_, &QAbstractButton::clicked, this,
          [this] { model_.setShowsDesktopTemperaturePanel(!model_.showsDesktopTemperaturePanel()); });
  layout->addWidget(monitorButton_);
  layout->addStretch(1);
  auto* quit = footerButton(tr("Quit"));
  connect(quit, &QAbstractButton::clicked, this, [this] {
    // Looked up at the click, not when the footer is made, so a handler set after construction is
    // still used. Without one the event loop is ended with code 0.
    if (quitHandler) {
      quitHandler();
    } else {
      QCoreApplication::exit(0);
    }
  });
  layout->addWidget(quit);
  return footer;
}

void MenuBarContentView::scheduleLauncherRebuild() {
  if (launcherRebuildPending_) return;
  launcherRebuildPending_ = true;
  // One rebuild for a burst of changes, after the action that made them.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so that a change made during the rebuild can schedule another
    // one.
    launcherRebuildPending_ = false;
    rebuildLauncher();
  });
}

// Rescales the fonts in place without building the view again. The first call only sets the base
// font, as there is no earlier factor to compare with; later calls also go through the children
// that have a font of their own.
void MenuBarContentView::applyTextSize() {
  const double factor = scale(model_.appFontSize());
  // Without a real change of factor there is nothing to do, and the base font is not set again.
  if (textScale_ == factor) return;
  const double ratio = textScale_ ? factor / *textScale_ : 1.0;
  textScale_ = factor;
  QFont base = QApplication::font(this);
  // The text size's factor over the desktop's body text, which the styles go by.
  base.setPointSizeF(base.pointSizeF() * factor);
  setFont(base);
  if (ratio == 1.0) return;
  for (auto* widget : findChildren<QWidget*>()) {
    // Widgets without a font of their own inherit the new base font from setFont above, and
    // scaling them too would count the change twice.
    if (!widget->testAttribute(Qt::WA_SetFont)) continue;
    // The composer sets its own fonts from the text size.
    if (composer_ && (widget == composer_ || composer_->isAncestorOf(widget))) continue;
    QFont font = widget->font();
    // Rescaled by the change of factor, keeping its style's ratio.
    font.setPointSizeF(font.pointSizeF() * ratio);
    widget->setFont(font);
  }
}

void MenuBarContentView::applyTint() {
  const QColor tint = tintColor(model_.tessarineThemeColor());
  QPalette colours = palette();
  colours.setColor(QPalette::Highlight, tint);
  // The ink on the highlight is derived from the tint, so both colours have to change together.
  colours.setColor(QPalette::HighlightedText, menuTintInk(tint));
  setPalette(colours);
  keepAwake_->setTint(tint);
}

void MenuBarContentView::refreshHeader() {
  const bool active = model_.hasActiveSession();
  headerStatus_->setText(active ? tr("Keep-awake session active") : tr("No keep-awake session active"));
  // headerDot_ is stored as a plain widget, and the cast holds because makeHeader creates a
  // StatusDot there.
  auto* dot = static_cast<StatusDot*>(headerDot_);
  QColor inactive = palette().color(QPalette::PlaceholderText);
  inactive.setAlphaF(0.35);
  dot->color = active ? tintColor(model_.tessarineThemeColor()) : inactive;
  dot->setAccessibleName(active ? tr("Session active") : tr("Session inactive"));
  dot->update();
}

// Can be called any number of times: it adds a button only when none is there and deletes it when
// the version is gone, so the slot never holds two.
void MenuBarContentView::refreshUpdateNotice() {
  auto& updates = AppUpdateController::shared();
  const bool available = updates.availableVersion().has_value();
  auto* existing = updateSlot_->findChild<DesktopUpdateButton*>();
  if (available && !existing) {
    updateSlot_->layout()->addWidget(
        new DesktopUpdateButton(updates, model_.tessarineThemeColor(), tr("Update Available"), updateSlot_));
  } else if (!available && existing) {
    delete existing;
  }
  updateSlot_->setVisible(available);
}

void MenuBarContentView::presentGettingStarted(DesktopModule module) {
  // The old popover goes first and the new kind is noted after it, because the old one's destroyed
  // handler clears helpModule_. The other way round, that handler would wipe the new kind.
  delete helpPopover_.data();
  helpModule_ = module;
  // A popup closes on a click outside it, and then the kind is none again.
  auto* popover = new QFrame(this, Qt::Popup);
  popover->setObjectName(QStringLiteral("menuGettingStarted"));
  popover->setAttribute(Qt::WA_DeleteOnClose);
  // The popover's own colours and text size.
  popover->setAttribute(Qt::WA_WindowPropagation);
  popover->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(popover);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ModuleGettingStartedView(model_, module, popover));
  connect(popover, &QObject::destroyed, this, [this, popover] {
    // A QPointer is already null when its object reports destroyed, so the second test is the one
    // that recognises the current popover's end. A popover that has since been replaced by another
    // leaves the kind alone.
    if (helpPopover_ == popover || !helpPopover_) helpModule_.reset();
  });
  helpPopover_ = popover;
  // The size must be settled here, because the placement below works from the popover's width and
  // height.
  popover->adjustSize();
  // Anchored to the launcher card: under it, or over it where the screen
  // has no room below, centred on it and kept on its screen.
  const QRect card(launcherCard_->mapToGlobal(QPoint(0, 0)), launcherCard_->size());
  // QRect's bottom is the last row inside it, so the 1 gives the first row beneath. A card at 100
  // with height 200 ends at 299, and the popover starts at 300.
  QPoint origin(card.center().x() - popover->width() / 2, card.bottom() + 1);
  if (const auto* screen = launcherCard_->screen()) {
    const QRect area = screen->availableGeometry();
    // On a screen whose last row is 1079, a card at 800 with height 200 puts the popover at 1000.
    // With a height of 400 it would reach 1400, past 1080, so it moves above the card to 400.
    if (origin.y() + popover->height() > area.bottom() + 1) origin.setY(card.top() - popover->height());
    // std::clamp requires a lower bound no greater than the upper one. On a screen from 0 to 999,
    // a popover 1200 wide gives an upper bound of -200, which max raises to 0, so its left edge
    // stays on the screen.
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - popover->width())));
    origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - popover->height())));
  }
  popover->move(origin);
  popover->show();
}

void MenuBarContentView::refreshFooter() {
  const bool shown = model_.showsDesktopTemperaturePanel();
  monitorButton_->setText(shown ? tr("Hide Monitor") : tr("Show Monitor"));
  const QString symbol = shown ? QStringLiteral("eye.slash") : QStringLiteral("eye");
  showTextSizedSymbol(*monitorButton_, symbol, {QPalette::WindowText});
  monitorButton_->setProperty("symbolName", symbol);
}

// Puts the matches in the order in which the lists show them: dash first, then apps, each keeping
// the search's own ranking. Matches of app1, dash1, app2 become dash1, app1, app2. An identifier
// in neither section is left out.
QStringList MenuBarContentView::launcherSearchResults() const {
  const auto matches = model_.moduleSearchResults(searchField_->text());
  QStringList results;
  for (auto section : {ModuleLauncherSection::dash, ModuleLauncherSection::apps}) {
    for (const auto& id : matches) {
      if (model_.launcherSection(id) == section) results.append(id);
    }
  }
  return results;
}

// Takes the same list that the results are drawn from, so Return opens the topmost result. With no
// match the menu stays as it is.
void MenuBarContentView::submitModuleSearch() {
  const auto results = launcherSearchResults();
  if (!results.isEmpty()) openLauncherItem(results.first());
}

void MenuBarContentView::closeMenuForAction() {
  // The callback is empty when the view sits in the main window, and there an action leaves the
  // window open.
  if (closeMenu_) closeMenu_();
}

void MenuBarContentView::openLauncherItem(const QString& moduleID) {
  // An identifier is tried as a built-in kind first. Only one that is no such value is looked up
  // among the created modules.
  if (const auto kind = fromRawValue<DesktopModule>(moduleID)) {
    closeMenuForAction();
    model_.openModuleFromMenu(*kind);
    return;
  }
  // An identifier that resolves to nothing leaves the menu open.
  const auto* created = createdModule(moduleID);
  if (!created || !model_.openCreatedModuleWindow) return;
  // Copied before the menu closes, because created points into the library's document and should
  // not be relied on after outside code has run.
  const QUuid id = created->id;
  closeMenuForAction();
  model_.openCreatedModuleWindow(id, true);
}

// Returns a pointer into the installed list, or null without a creator or a match. It is meant for
// immediate use, as a change to the document can leave it pointing at nothing, which is why rows
// keep the identifier.
const CreatedModule* MenuBarContentView::createdModule(const QString& moduleID) const {
  if (!model_.moduleCreator()) return nullptr;
  for (const auto& module : model_.moduleCreator()->document().installed) {
    if (createdModuleIdentifier(module.id) == moduleID) return &module;
  }
  return nullptr;
}

// A built-in kind is switched to the opposite of what its row showed, a created one to the
// opposite of what the library holds now. Built-in kinds change on the primary display, the same
// one makeRow reads.
void MenuBarContentView::toggleDesktop(const MenuRowItem& item) {
  if (const auto kind = fromRawValue<DesktopModule>(item.moduleID)) {
    model_.setModule(*kind, !item.onDesktop, DesktopDisplayContext::primary);
    return;
  }
  const auto* created = createdModule(item.moduleID);
  if (!created) return;
  // The library refuses the write while it is not available; the rows
  // follow its change signal.
  [[maybe_unused]] auto change = model_.moduleCreator()->setModuleVisible(!created->visible, created->id);
}

namespace {
// The application comes forward with the chat: the window that shows the
// detached chat, once the panel is up, takes the keyboard.
void activateChatWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    const auto views = window->findChildren<DesktopAIChatModuleView*>();
    // The menu may itself be a visible window with a chat view in it, the composer. Asking for a
    // detached view picks out the window that holds the conversation.
    if (std::none_of(views.begin(), views.end(), [](const auto* view) { return view->isDetached(); })) continue;
    window->raise();
    window->activateWindow();
    return;
  }
}
}  // namespace

void MenuBarContentView::openAIChat() {
  // What is typed next goes to the assistant, not to the Module Creator.
  if (auto* creator = model_.moduleCreatorControl()) creator->turnOffCreatorMode();
  closeMenuForAction();
  // A chat window that is already up comes forward right away. The deferred call further down
  // covers one that the opening has yet to create.
  activateChatWindow();
  model_.openModuleFromMenu(DesktopModule::aiChat);
  // A panel the expansion has just made shows from the event loop.
  QTimer::singleShot(0, qApp, &activateChatWindow);
}

void MenuBarContentView::moveModule(const QString& moduleID, bool down) {
  const auto section = model_.launcherSection(moduleID);
  if (!section) return;
  const auto ids = model_.launcherModuleIdentifiers(*section);
  const auto index = ids.indexOf(moduleID);
  if (index < 0) return;
  // The neighbour is taken from the module's own section, but the order written back is that of
  // the whole menu. In a section A, B, C, moving B down places it below C, whatever modules of the
  // other section lie between them.
  const auto neighbour = down ? index + 1 : index - 1;
  // The first row cannot move up nor the last one down, and such a call changes nothing.
  if (neighbour < 0 || neighbour >= ids.size()) return;
  if (auto order = reorderedMenuModuleIDs(moduleID, ids[neighbour], down, model_.menuModuleIdentifiers())) {
    model_.setMenuModuleOrder(*order);
  }
}

bool MenuBarContentView::performModuleDrop(const QString& dragged, const QString& target, bool below) {
  const auto section = model_.launcherSection(dragged);
  // A drop counts only within one section. The first test is needed because two identifiers
  // without a section would compare equal.
  if (!section || section != model_.launcherSection(target)) return false;
  auto order = reorderedMenuModuleIDs(dragged, target, below, model_.menuModuleIdentifiers());
  if (!order) return false;
  model_.setMenuModuleOrder(*order);
  return true;
}

void MenuBarContentView::setDropTarget(std::optional<QString> target, bool below) {
  if (moduleDropTarget_ == target && moduleDropBelow_ == below) return;
  // Without a target there is no side either, so the flag falls back to false.
  moduleDropBelow_ = target ? below : false;
  moduleDropTarget_ = std::move(target);
  // All rows are repainted, since the mark has to vanish from the old target as well as appear on
  // the new one.
  for (auto* row : rows_) row->update();
}

// Returns null for an identifier that has no row to offer, and callers must check before adding
// it. The new row joins rows_, from which shownRows and row() answer.
QWidget* MenuBarContentView::makeRow(const QString& moduleID, bool reorder, const QString& list, QWidget* parent) {
  MenuRowItem item;
  item.moduleID = moduleID;
  if (const auto kind = fromRawValue<DesktopModule>(moduleID)) {
    if (*kind == DesktopModule::rorirEvizar) return nullptr;
    item.title = title(*kind);
    item.onDesktop = model_.desktopLayout(DesktopDisplayContext::primary).visibleModules.contains(*kind);
  } else if (const auto* created = createdModule(moduleID)) {
    item.isBuiltIn = false;
    item.title = created->recipe.name;
    item.onDesktop = created->visible;
    item.desktopChangesAllowed = model_.moduleCreator()->isAvailable();
    // Matches openLauncherItem, which does nothing for a created module as long as no window
    // opener is set.
    item.opens = static_cast<bool>(model_.openCreatedModuleWindow);
  } else {
    return nullptr;
  }
  const auto& favorites = model_.moduleDiscovery().favorites;
  item.isFavorite = favorites.contains(moduleID);
  // Says whether there is room for one more favourite. It is worked out when the row is made, so a
  // change of favourites has to rebuild the rows.
  item.favoriteAllowed = favorites.size() < ModuleDiscoveryPreferences::maximumFavorites;
  auto* row = new MenuLauncherRow(*this, item, reorder, parent);
  // One module can have rows in several lists at once, so the list's name is kept with the row and
  // row() asks for both.
  row->setProperty("menuList", list);
  rows_.append(row);
  return row;
}

void MenuBarContentView::beginRowDrag(MenuLauncherRow* row) {
  // Remembered so that a rebuild during the drag does not delete the row whose code is still
  // running.
  dragSource_ = row;
  dragSourceReleased_ = false;
}

void MenuBarContentView::endRowDrag(MenuLauncherRow* row) {
  // Ignores a row that is not the current drag source, for instance when its drag was already
  // ended.
  if (dragSource_ != row) return;
  dragSource_.clear();
  // Its drag's call is still on the stack: deleted on the next turn.
  if (std::exchange(dragSourceReleased_, false)) row->deleteLater();
}

// Deletes every row and list and builds them again from the model's present state. Text in the
// search field gives results alone; otherwise come favourites and recents, then the two groups.
void MenuBarContentView::rebuildLauncher() {
  // A row whose drag runs leaves the lists alive, hidden.
  if (dragSource_ && !dragSourceReleased_) {
    dragSource_->hide();
    // The new parent takes the row out of its list, so deleting the list no longer deletes it. The
    // flag hands the deletion over to endRowDrag and keeps a second rebuild in the same drag from
    // repeating this.
    dragSource_->setParent(this);
    dragSourceReleased_ = true;
  }
  // Drop the earlier lists; the two groups are kept with their open state.
  auto* body = static_cast<QVBoxLayout*>(launcherBody_->layout());
  for (auto* group : {dashGroup_, appsGroup_}) {
    // The groups have to leave the layout before the loop below, which deletes the widget of each
    // item it still finds there.
    body->removeWidget(group);
    group->setParent(scrollContent_);
    group->hide();
    while (auto* item = group->contentLayout()->takeAt(0)) {
      delete item->widget();
      delete item;
    }
  }
  while (auto* item = body->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The pointers in it refer to rows that have just been deleted, so it is emptied before new rows
  // are added.
  rows_.clear();
  moduleDropTarget_.reset();

  const AppFontSize size = model_.appFontSize();
  const auto menuIDs = model_.menuModuleIdentifiers();
  // Makes a list of fixed height that scrolls inside itself. The caller must add it to the body's
  // layout, because the next rebuild finds and deletes the lists there.
  auto listWidget = [&](int height) {
    auto* scroll = new QScrollArea(launcherBody_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(height);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    scroll->setWidget(inner);
    return std::pair{scroll, column};
  };
  auto heading = [&](const QString& text, QWidget* parent) {
    auto* label = menuLabel(text, parent);
    label->setFont(captionFont(this, QFont::DemiBold));
    setSecondary(label);
    return label;
  };

  // Blanks alone do not count as a search, so the ordinary lists stay.
  if (!searchField_->text().trimmed().isEmpty()) {
    const auto results = launcherSearchResults();
    if (results.isEmpty()) {
      auto* none = menuLabel(tr("No tools found. Try a task such as trim audio or crop photo."), launcherBody_);
      none->setWordWrap(true);
      none->setFont(captionFont(this));
      none->setContentsMargins(0, 8, 0, 8);
      setSecondary(none);
      body->addWidget(none);
    } else {
      auto [scroll, column] = listWidget(static_cast<int>(std::lround(searchResultsHeight(static_cast<int>(results.size()), size))));
      scroll->setObjectName(QStringLiteral("searchResults"));
      column->setSpacing(4);
      for (auto section : {ModuleLauncherSection::dash, ModuleLauncherSection::apps}) {
        bool headed = false;
        for (const auto& id : results) {
          if (model_.launcherSection(id) != section) continue;
          // The heading waits for the section's first result, so a section without any gets no
          // heading.
          if (!headed) {
            column->addWidget(heading(title(section), scroll->widget()));
            headed = true;
          }
          if (auto* row = makeRow(id, false, QStringLiteral("Results"), scroll->widget())) column->addWidget(row);
        }
      }
      column->addStretch(1);
      body->addWidget(scroll);
    }
    updateScrollHeight();
    return;
  }

  // Favourites and recents that are still offered.
  QStringList favorites;
  for (const auto& id : model_.moduleDiscovery().favorites) {
    if (menuIDs.contains(id) && !favorites.contains(id)) favorites.append(id);
  }
  QStringList recents;
  for (const auto& id : model_.moduleDiscovery().recent) {
    // The limit counts the recents taken, not those looked at. With A as a favourite and recents
    // A, B, C, D, E, A is skipped and the list becomes B, C, D.
    if (recents.size() == 3) break;
    if (menuIDs.contains(id) && !favorites.contains(id) && !recents.contains(id)) recents.append(id);
  }
  if (!favorites.isEmpty() || !recents.isEmpty()) {
    // The height allows for each heading shown: 1 when just one of the two lists has entries, 2
    // when both do.
    const int headings = (favorites.isEmpty() ? 0 : 1) + (recents.isEmpty() ? 0 : 1);
    auto [scroll, column] = listWidget(
        static_cast<int>(std::lround(favoritesListHeight(static_cast<int>(favorites.size() + recents.size()), headings, size))));
    scroll->setObjectName(QStringLiteral("favoritesAndRecents"));
    if (!favorites.isEmpty()) column->addWidget(heading(tr("Favorites"), scroll->widget()));
    for (const auto& id : favorites) {
      if (auto* row = makeRow(id, false, QStringLiteral("Favorites"), scroll->widget())) column->addWidget(row);
    }
    if (!recents.isEmpty()) column->addWidget(heading(tr("Recent tools"), scroll->widget()));
    for (const auto& id : recents) {
      if (auto* row = makeRow(id, false, QStringLiteral("Recent tools"), scroll->widget())) column->addWidget(row);
    }
    column->addStretch(1);
    body->addWidget(scroll);
  }

  for (auto [group, section] : {std::pair{dashGroup_, ModuleLauncherSection::dash},
                                std::pair{appsGroup_, ModuleLauncherSection::apps}}) {
    body->addWidget(group);
    group->show();
    // A closed group gets no rows at all; opening it triggers the rebuild that makes them.
    if (!group->isExpanded()) continue;
    const auto ids = model_.launcherModuleIdentifiers(section);
    auto* scroll = new QScrollArea(group);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(static_cast<int>(std::lround(launcherSectionHeight(static_cast<int>(ids.size()), size))) + 6);
    scroll->setContentsMargins(0, 6, 0, 0);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(2);
    const auto list = title(section);
    for (const auto& id : ids) {
      // Reordering is switched on for these rows alone, because here the position on screen is the
      // module's place in the menu order.
      if (auto* row = makeRow(id, true, list, inner)) column->addWidget(row);
    }
    column->addStretch(1);
    scroll->setWidget(inner);
    group->contentLayout()->addWidget(scroll);
  }
  updateScrollHeight();
}

QList<QPair<QString, QString>> MenuBarContentView::shownRows() const {
  QList<QPair<QString, QString>> shown;
  for (auto* row : rows_) {
    // Asks whether the row would show if this view did, so the answer is the same while the menu
    // itself is closed.
    if (row->isVisibleTo(this)) shown.append({row->property("menuList").toString(), row->item().moduleID});
  }
  return shown;
}

MenuLauncherRow* MenuBarContentView::row(const QString& list, const QString& moduleID) const {
  for (auto* row : rows_) {
    if (row->property("menuList").toString() == list && row->item().moduleID == moduleID) return row;
  }
  return nullptr;
}

void MenuBarContentView::setScreenAvailableHeight(std::optional<double> height) {
  screenAvailableHeight_ = height;
  updateScrollHeight();
}

double MenuBarContentView::scrollAreaHeight() const { return scrollArea_->height(); }

void MenuBarContentView::updateScrollHeight() {
  // Widgets added to a shown layout appear only at the next pass of the
  // event loop: measure after it, once per burst.
  if (scrollHeightPending_) return;
  scrollHeightPending_ = true;
  QTimer::singleShot(0, this, [this] {
    scrollHeightPending_ = false;
    const double content = scrollContent_->sizeHint().height();
    const int height =
        static_cast<int>(std::lround(menuScrollAreaHeight(screenAvailableHeight_, model_.appFontSize(), content)));
    // Read when the measurement runs, not when it was asked for, so fillWindowHeight still takes
    // effect on one that the constructor has already scheduled.
    if (fillsWindow_) {
      // The window's own size stands: only the limits follow the content.
      scrollArea_->setMinimumHeight(std::min(height, static_cast<int>(menuScrollAreaFloor)));
      scrollArea_->setMaximumHeight(height);
      return;
    }
    // The minimum is compared too, because an area that merely happens to have this height has not
    // been fixed at it yet.
    if (scrollArea_->height() == height && scrollArea_->minimumHeight() == height) return;
    scrollArea_->setFixedHeight(height);
    adjustSize();
    // In a popover the surrounding window has to shrink or grow as well, or it would keep the size
    // of the earlier content.
    if (auto* top = window(); top && top != this) top->adjustSize();
  });
}

void MenuBarContentView::fillWindowHeight() {
  fillsWindow_ = true;
  updateScrollHeight();
}

bool MenuBarContentView::eventFilter(QObject* watched, QEvent* event) {
  // The content's height changed: the scrolling area follows it.
  if (watched == scrollContent_ && event->type() == QEvent::LayoutRequest) updateScrollHeight();
  // The event is passed on, since the content still has to handle its own layout request.
  return QWidget::eventFilter(watched, event);
}

void MenuBarContentView::presentErrorIfNeeded() {
  const auto& message = model_.errorMessage();
  if (!message) {
    // The message is already gone here, so the finished handler finds nothing to clear and does
    // not write to the model again.
    if (errorAlert_) errorAlert_->close();
    return;
  }
  // A message that arrives while the view is hidden stays in the model, and popoverDidShow calls
  // this again to show it.
  if (!isVisible()) return;
  if (errorAlert_) {
    // A second message replaces the text of the open alert, so alerts do not pile up.
    errorAlert_->setText(*message);
    return;
  }
  auto* alert = new QMessageBox(QMessageBox::Warning, tr("Orvanta"), *message, QMessageBox::Ok, this);
  alert->setTextFormat(Qt::PlainText);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  // Any way of dismissing it clears the message.
  connect(alert, &QMessageBox::finished, this, [this] {
    if (model_.errorMessage()) model_.setErrorMessage(std::nullopt);
  });
  errorAlert_ = alert;
  openOverPopover(*alert);
}

void MenuBarContentView::focusSearchField() {
  if (!isVisible()) return;
  searchField_->setFocus(Qt::OtherFocusReason);
}

// Catches up on what was put off while the popover was hidden: a focus request and an error
// message. The order is normalized first, because the rebuild reads it.
void MenuBarContentView::popoverDidShow() {
  model_.normalizeMenuModuleOrder();
  rebuildLauncher();
  if (model_.moduleLauncherFocusRequest() >= 1) focusSearchField();
  presentErrorIfNeeded();
}

void MenuBarContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateScrollHeight();
}

bool MenuBarContentView::event(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
    refreshHeader();
    // Once the new palette has reached the children, which take it after this.
    QTimer::singleShot(0, this, [this] {
      // One change can bring several palette events. The first deferred call does the work and
      // records the palette, and the rest stop here.
      if (palette() == appliedPalette_) return;
      followMenuPalette(*this, appliedPalette_);
      appliedPalette_ = palette();
    });
    // The rows draw their symbols from the palette they are made with.
    scheduleLauncherRebuild();
  }
  return QWidget::event(event);
}

void installMainWindowContent(AppScenes& scenes, const ModuleSearchCommands& commands) {
  // The builder may run long after this function returns, so the commands are held weakly. If they
  // are gone by then, the window is built without its menu bar.
  QPointer<const ModuleSearchCommands> owner(&commands);
  scenes.installContent(AppScene::tessarineMain, [owner](AppModel& model, std::optional<DesktopModule>) -> QWidget* {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (owner) {
      auto* bar = new QMenuBar(content);
      bar->addMenu(owner->makeFileMenu(bar));
      layout->setMenuBar(bar);
    }
    // The empty callback means that opening a module or the chat from here does not close the
    // window.
    auto* view = new MenuBarContentView(model, {}, content);
    view->fillWindowHeight();
    layout->addWidget(view);
    return content;
  });
}

}  // namespace Orvanta
