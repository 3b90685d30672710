#include "app/shell/desktop/DesktopModuleSearchField.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/shell/desktop/DesktopTemperaturePanelController.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/shell/desktop/ModuleSearchCommand.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

namespace {

constexpr int fieldWidth = 126;
constexpr int fieldHeight = 18;
constexpr int dropDownOffset = 22;
constexpr int dropDownWidth = 190;
// Room around the list for its shadow.
constexpr int shadowMargin = 8;

// The list's rounded surface with its outline; the shadow is an effect on it.
class DropDownSurface : public QFrame {
 public:
  explicit DropDownSurface(QWidget* parent) : QFrame(parent) {}
  DesktopDashboardPalette palette_ = DesktopDashboardPalette::darkWallpaper();
  // Without a compositor the window's shape cuts the list: every pixel it
  // keeps is drawn opaque, or its half-covered edge comes out dark.
  bool opaque_ = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 7, 7);
    if (opaque_) {
      // The surface colour under the whole shape the window keeps, then the
      // outline along that shape's edge, both opaque.
      const QColor ground = withAlpha(palette_.surface, 1);
      const QRegion kept = roundedWindowShape(QRectF(rect()), 7);
      painter.setClipRegion(kept);
      painter.fillRect(rect(), ground);
      const QRegion inner = kept.intersected(kept.translated(1, 0)).intersected(kept.translated(-1, 0))
                                .intersected(kept.translated(0, 1)).intersected(kept.translated(0, -1));
      // The 0.5-point line covers half of each edge pixel.
      const QColor outline = opaqueOver(withAlpha(palette_.ink, 0.07), ground);
      painter.setClipRegion(kept.subtracted(inner));
      painter.fillRect(rect(), outline);
      return;
    }
    painter.fillPath(shape, withAlpha(palette_.surface, 0.97));
    painter.setPen(QPen(withAlpha(palette_.ink, 0.14), 0.5));
    painter.drawPath(shape);
  }

 private:
  // `colour` laid over the opaque `ground`.
  static QColor opaqueOver(const QColor& colour, const QColor& ground) {
    const double a = colour.alphaF();
    return QColor::fromRgbF(static_cast<float>(colour.redF() * a + ground.redF() * (1 - a)),
                            static_cast<float>(colour.greenF() * a + ground.greenF() * (1 - a)),
                            static_cast<float>(colour.blueF() * a + ground.blueF() * (1 - a)));
  }
};

QList<CreatedModuleMenuEntry> searchableCreatedModules(const AppModel& model) {
  const auto& source = model.moduleMenuSources.installedCreatedModules;
  return source ? source() : QList<CreatedModuleMenuEntry>{};
}

}  // namespace

DesktopModuleSearchField::DesktopModuleSearchField(AppModel& model, DesktopDisplayContext displayContext,
                                                   QWidget* parent)
    : QFrame(parent),
      model_(model),
      displayContext_(displayContext),
      glyph_(new QLabel(this)),
      edit_(new QLineEdit(this)),
      dropDown_(new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                        Qt::NoDropShadowWindowHint)) {
  setObjectName(QStringLiteral("desktopModuleSearch"));
  setAccessibleName(tr("Search desktop modules"));
  setFixedSize(fieldWidth, fieldHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(4);
  glyph_->setObjectName(QStringLiteral("desktopModuleSearchGlyph"));
  glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The field's name says what the magnifier shows.
  hideFromAccessibility(*glyph_);
  edit_->setFrame(false);
  edit_->setPlaceholderText(tr("Module"));
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // What a reader names when the text field takes the focus.
  edit_->setAccessibleName(tr("Search desktop modules"));
  edit_->installEventFilter(this);
  row->addWidget(glyph_);
  row->addWidget(edit_, 1);
  connect(edit_, &QLineEdit::textChanged, this, [this] {
    rebuildDropDown();
    updateDropDownVisibility();
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (highlighted_ >= 0 && highlighted_ < shownIDs_.size()) selectSearchedIdentifier(shownIDs_[highlighted_]);
    else selectSearchedModule(std::nullopt);
  });
  // Ctrl+K reaches the search from every column, not only from main windows.
  if (auto* command = moduleSearchAction()) addAction(command);

  dropDown_->setObjectName(QStringLiteral("desktopModuleSearchResults"));
  dropDown_->setAttribute(Qt::WA_TranslucentBackground);
  dropDown_->setAttribute(Qt::WA_ShowWithoutActivating);
  auto* outer = new QVBoxLayout(dropDown_);
  outer->setContentsMargins(shadowMargin, 0, shadowMargin, shadowMargin);
  auto* surface = new DropDownSurface(dropDown_);
  auto* shadow = new QGraphicsDropShadowEffect(surface);
  shadow->setBlurRadius(10);
  shadow->setOffset(0, 2);
  surface->setGraphicsEffect(shadow);
  surface->setFixedWidth(dropDownWidth);
  outer->addWidget(surface);
  dropDownLayout_ = new QVBoxLayout(surface);
  dropDownLayout_->setContentsMargins(0, 2, 0, 2);
  dropDownLayout_->setSpacing(2);

  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopModuleSearchField::applyAppearance);
  connect(&model, &AppModel::desktopBackdropIsDarkChanged, this, &DesktopModuleSearchField::applyAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &DesktopModuleSearchField::applyAppearance);
  observeDesktopLayout(model, this, [this] { rebuildDropDown(); });
  applyAppearance();
}

DesktopModuleSearchField::~DesktopModuleSearchField() { delete dropDown_; }

QString DesktopModuleSearchField::query() const { return edit_->text(); }

void DesktopModuleSearchField::setQuery(const QString& query) { edit_->setText(query); }

void DesktopModuleSearchField::focusSearch() {
  window()->raise();
  window()->activateWindow();
  edit_->setFocus(Qt::ShortcutFocusReason);
}

void DesktopModuleSearchField::setFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  update();
  updateDropDownVisibility();
}

bool DesktopModuleSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::FocusIn) setFocused(true);
    if (event->type() == QEvent::FocusOut) {
      // The text's own context menu keeps the field focused; a popup of
      // another window (a module's help) takes the user elsewhere.
      const auto* popup = QApplication::activePopupWidget();
      const bool ownMenu = static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason && popup &&
                           popup->parentWidget() == edit_;
      if (!ownMenu) setFocused(false);
    }
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    // The arrows move through the list, as in any search with one.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && isDropDownShown() && !shownIDs_.isEmpty()) {
      highlightRow(key == Qt::Key_Down ? std::min(highlighted_ + 1, static_cast<int>(shownIDs_.size()) - 1)
                                       : std::max(highlighted_ - 1, -1));
      return true;
    }
    if (key == Qt::Key_Escape && focused_) {
      // Escape gives the search up, as a search entry does.
      edit_->clear();
      edit_->clearFocus();
      setFocused(false);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

QList<DesktopModuleSearchField::Result> DesktopModuleSearchField::results() const {
  QList<Result> found;
  const auto layout = model_.desktopLayout(displayContext_);
  for (auto module : desktopModuleSearchResults(query()))
    found.append({rawValueString(module), title(module), layout.isVisible(module)});
  const auto created = searchableCreatedModules(model_);
  for (const auto& moduleID : ModuleMenuCatalog({}, created).createdModuleMatches(query())) {
    const auto entry = std::find_if(created.cbegin(), created.cend(),
                                    [&](const auto& module) { return createdModuleIdentifier(module.id) == moduleID; });
    if (entry != created.cend()) found.append({moduleID, entry->name, entry->visible});
  }
  return found;
}

void DesktopModuleSearchField::selectSearchedModule(std::optional<DesktopModule> module) {
  if (module) {
    selectSearchedIdentifier(rawValueString(*module));
    return;
  }
  const auto found = results();
  if (!found.isEmpty()) selectSearchedIdentifier(found.first().moduleID);
}

void DesktopModuleSearchField::selectSearchedIdentifier(const QString& moduleID) {
  const auto kind = fromRawValue<DesktopModule>(moduleID);
  std::optional<QUuid> created;
  for (const auto& module : searchableCreatedModules(model_))
    if (createdModuleIdentifier(module.id) == moduleID) created = module.id;
  if (!kind && (!created || !model_.openCreatedModuleWindow)) return;
  // Opening may rebuild the column this field sits in.
  QPointer<DesktopModuleSearchField> self(this);
  if (kind) model_.openModuleFromMenu(*kind);
  else model_.openCreatedModuleWindow(*created, true);
  if (!self) return;
  edit_->clear();
  edit_->clearFocus();
  setFocused(false);
}

bool DesktopModuleSearchField::isDropDownShown() const { return dropDown_->isVisible(); }

QList<HoverButton*> DesktopModuleSearchField::resultRows() const {
  return dropDown_->findChildren<HoverButton*>();
}

void DesktopModuleSearchField::applyAppearance() {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.desktopChromeIsOnDark());
  const double fontScale = scale(model_.appFontSize());
  edit_->setFont(scaledFont(9, model_.appFontSize(), QFont::Normal));
  QPalette colours = edit_->palette();
  colours.setColor(QPalette::Text, palette.ink);
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::PlaceholderText, withAlpha(palette.ink, 0.45));
  // The palette alone: under a style sheet a later palette would not reach
  // the text, and the field could not follow a change of what lies behind.
  edit_->setPalette(colours);
  // The glass at 8 points, semibold, growing with the text as the placeholder does.
  const int side = qRound(8 * fontScale);
  glyph_->setFixedSize(side, side);
  glyph_->setPixmap(
      symbolIcon(QStringLiteral("magnifyingglass"), withAlpha(palette.ink, 0.7), side, QFont::DemiBold).pixmap(side, side));
  if (auto* surface = dropDown_->findChild<DropDownSurface*>()) {
    surface->palette_ = palette;
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(surface->graphicsEffect())) {
      shadow->setColor(withAlpha(palette.shadow, 0.45));
    }
  }
  rebuildDropDown();
  update();
}

void DesktopModuleSearchField::rebuildDropDown() {
  // A hidden list is built when it opens: a start builds no rows (nor the
  // search's index).
  if (!dropDown_->isVisible()) {
    dropDownIsStale_ = true;
    return;
  }
  buildDropDownRows();
}

void DesktopModuleSearchField::buildDropDownRows() {
  dropDownIsStale_ = false;
  shownIDs_.clear();
  highlighted_ = -1;
  // A row may be rebuilt away from inside its own click: it leaves the list
  // at once and goes once control is back in the event loop.
  while (auto* item = dropDownLayout_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  auto* surface = dropDownLayout_->parentWidget();
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.desktopChromeIsOnDark());
  const double fontScale = scale(model_.appFontSize());
  const auto shown = results().mid(0, shownResultLimit);
  if (shown.isEmpty()) {
    auto* none = new QLabel(tr("No modules found"), surface);
    none->setTextFormat(Qt::PlainText);
    none->setContentsMargins(7, 5, 7, 5);
    none->setFont(scaledFont(9, model_.appFontSize(), QFont::Normal));
    QPalette colours = none->palette();
    colours.setColor(QPalette::WindowText, withAlpha(palette.ink, 0.58));
    none->setPalette(colours);
    dropDownLayout_->addWidget(none);
    none->show();
  }
  for (const auto& result : shown) {
    auto* row = new HoverButton(result.title, surface);
    row->setObjectName(QStringLiteral("desktopModuleSearchResult.") + result.moduleID);
    row->setFont(scaledFont(9, model_.appFontSize(), QFont::Medium));
    row->setContentPadding(7, 4);
    row->setSpacing(6);
    // The check at its own 8 points, bold.
    row->setSymbolSize(scaledSymbolSide(8, fontScale));
    row->setSymbolWeight(QFont::Bold);
    row->setLightInk(palette.isForDarkWallpaper);
    if (result.onDesktop) row->setTrailingSymbol(QStringLiteral("checkmark"));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(row, &HoverButton::clicked, this, [this, id = result.moduleID] { selectSearchedIdentifier(id); });
    dropDownLayout_->addWidget(row);
    // Shown now: the layout would show it a turn later, after the list took
    // its height without it.
    row->show();
    shownIDs_.append(result.moduleID);
  }
  fitDropDownToItsRows();
}

void DesktopModuleSearchField::highlightRow(int index) {
  highlighted_ = index;
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.desktopChromeIsOnDark());
  const auto rows = resultRows();
  for (int row = 0; row < rows.size(); ++row)
    rows[row]->setGround(row == index ? withAlpha(palette.ink, 0.1) : QColor(), 5);
}

// Not adjustSize(): it makes a window at least 200 wide, wider than the list
// without its shadow's room.
void DesktopModuleSearchField::fitDropDownToItsRows() {
  // The outer layout keeps the surface's old size hint until the surface's
  // own layout has run, which is a turn later.
  dropDownLayout_->activate();
  dropDownLayout_->parentWidget()->updateGeometry();
  dropDown_->layout()->activate();
  dropDown_->resize(dropDown_->sizeHint());
  cutDropDownToItsSurface();
}

void DesktopModuleSearchField::placeDropDown() {
  const QPoint origin = mapToGlobal(QPoint(0, dropDownOffset));
  dropDown_->move(origin.x() - dropDownShadowRoom_, origin.y());
}

// Without a compositor the window's see-through pixels show black: the list
// then has no room for its shadow and its window takes the surface's shape.
void DesktopModuleSearchField::fitDropDownToCompositing() {
  const bool composited = compositorAnswer(isComposited);
  dropDownShadowRoom_ = composited ? shadowMargin : 0;
  dropDown_->layout()->setContentsMargins(dropDownShadowRoom_, 0, dropDownShadowRoom_, dropDownShadowRoom_);
  if (auto* surface = dropDown_->findChild<DropDownSurface*>()) {
    if (auto* shadow = surface->graphicsEffect()) shadow->setEnabled(composited);
    surface->opaque_ = !composited;
    surface->update();
  }
  fitDropDownToItsRows();
}

void DesktopModuleSearchField::cutDropDownToItsSurface() {
  if (dropDownShadowRoom_ > 0) {
    dropDown_->clearMask();
    return;
  }
  dropDown_->setMask(roundedWindowShape(QRectF(dropDown_->rect()), 7));
}

void DesktopModuleSearchField::updateDropDownVisibility() {
  // The raw text counts: a query of spaces opens the list to say none match.
  const bool shown = focused_ && !query().isEmpty() && isVisible();
  if (shown) {
    if (dropDownIsStale_) buildDropDownRows();
    fitDropDownToCompositing();
    placeDropDown();
    dropDown_->show();
    dropDown_->raise();
  } else {
    dropDown_->hide();
  }
}

void DesktopModuleSearchField::paintEvent(QPaintEvent*) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.desktopChromeIsOnDark());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(shape, withAlpha(palette.ink, focused_ ? 0.12 : 0.07));
}

void DesktopModuleSearchField::moveEvent(QMoveEvent* event) {
  QFrame::moveEvent(event);
  if (dropDown_->isVisible()) placeDropDown();
}

void DesktopModuleSearchField::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  dropDown_->hide();
}

bool focusDesktopModuleSearch(const DesktopTemperaturePanelController& columns) {
  DesktopModuleSearchField* chosen = nullptr;
  for (const auto& key : columns.panelKeys()) {
    if (key.side != DesktopSide::left) continue;
    auto* panel = columns.panel(key);
    if (!panel || !panel->isVisible()) continue;
    auto* field = panel->findChild<DesktopModuleSearchField*>();
    if (!field || !field->isVisible()) continue;
    if (!chosen || key.context == DesktopDisplayContext::primary) chosen = field;
    if (key.context == DesktopDisplayContext::primary) break;
  }
  if (!chosen) return false;
  chosen->focusSearch();
  return true;
}

}  // namespace Orvanta
