#include "app/kit/controls/TourAnchor.h"
#include "app/kit/cards/ModuleCard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/model/AppModel.h"
#include "app/kit/cards/DesktopArrangementDrag.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/controls/DragPreview.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/ModuleMenu.h"
#include "app/kit/cards/ModuleCardArrival.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/cards/RasterBands.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/common/usage/UsageAnalytics.h"

namespace Orvanta {

namespace {
constexpr int titleRowHeight = 28;
constexpr int titleRowTopMargin = 4;
constexpr double cardCornerRadius = 14;
constexpr double reorderCornerRadius = 8;
constexpr int reorderControlSize = 20;

// A part of the title row that keeps its size hint: only the title gives
// up width where the row is short.
void keepsItsWidth(QWidget& widget) {
  QSizePolicy policy = widget.sizePolicy();
  const bool spreads = policy.horizontalPolicy() & QSizePolicy::ExpandFlag;
  policy.setHorizontalPolicy(spreads ? QSizePolicy::MinimumExpanding : QSizePolicy::Minimum);
  widget.setSizePolicy(policy);
}
}  // namespace

// The invisible button over the module's title: clicking the title expands
// or collapses the module. It is as wide as the name at a small size, so
// that the rest of the row stays the view's.
class CardExpandToggle final : public QAbstractButton {
 public:
  CardExpandToggle(QString name, QWidget* parent) : QAbstractButton(parent), name_(std::move(name)) {
    setObjectName(QStringLiteral("expandToggle"));
    setFocusPolicy(Qt::TabFocus);
    markKeyboardOnlyFocus(*this);
  }
  void setFontSize(AppFontSize size) {
    setFont(scaledFont(9, size, QFont::DemiBold));
    setFixedSize(sizeHint());
  }
  // Never past the title as shown: where the name is cut, the row's other
  // controls beside it take their own clicks.
  void keepWithin(int right) {
    const int width = std::clamp(right, 0, sizeHint().width());
    if (width != this->width()) setFixedSize(width, sizeHint().height());
  }
  void setRingColor(QColor colour) { ring_ = colour; }
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {16 + metrics.horizontalAdvance(name_) + 4, std::max(20, metrics.height())};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintKeyboardFocusRing(painter, *this, QRectF(rect()).adjusted(1, 1, -1, -1), ring_, 6);
  }
  void focusInEvent(QFocusEvent* event) override {
    if (!handOnActivationFocus(*this, *event)) QAbstractButton::focusInEvent(event);
  }

 private:
  QString name_;
  QColor ring_;
};

std::optional<DesktopModule> entryModule(const QString& entryID) { return fromRawValue<DesktopModule>(entryID); }

QString entryTitle(const QString& entryID, const QList<CreatedModule>& installed) {
  if (const auto module = entryModule(entryID)) return title(*module);
  for (const auto& created : installed) {
    if (createdModuleIdentifier(created.id) == entryID) return created.recipe.name;
  }
  return entryID;
}

QString elidedTitle(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(width, 0));
}

ModuleCard::ModuleCard(AppModel& model, DesktopModule module, QWidget* parent)
    : ModuleCard(model, module, -1, parent) {}

ModuleCard::ModuleCard(AppModel& model, DesktopModule module, int bodyHeight, QWidget* parent)
    : QFrame(parent), model_(model), module_(module) {
  setObjectName(QStringLiteral("moduleCard.") + rawValueString(module));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The title row is made before the content, so that Tab reaches its
  // controls first, as they read.
  fullTitle_ = title(module);
  // First in the Tab order, as the title leads the row.
  expandToggle_ = new CardExpandToggle(fullTitle_.toUpper(), this);
  connect(expandToggle_, &QAbstractButton::clicked, this, &ModuleCard::toggleExpanded);
  new TourAnchor(DesktopTourStep::expand, *expandToggle_);
  titleRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(titleRow_);
  row->setContentsMargins(12, titleRowTopMargin, 6, 0);
  accessoryRow_ = new QWidget(this);
  accessoryRow_->setObjectName(QStringLiteral("titleAccessoryRow"));
  auto* accessoryLine = new QHBoxLayout(accessoryRow_);
  accessoryLine->setContentsMargins(12, 0, 6, 0);
  accessoryRow_->hide();
  optionsRow_ = new QWidget(this);
  optionsRow_->setObjectName(QStringLiteral("titleOptionsRow"));
  auto* optionsLine = new QHBoxLayout(optionsRow_);
  optionsLine->setContentsMargins(12, 0, 6, 0);
  optionsLine->addStretch(1);
  optionsRow_->hide();
  // The row shows the module's own heading; menus and help use its name.
  ModuleHeading heading = moduleHeading(module);
  title_ = new DesktopModuleTitle(std::move(heading.title), std::move(heading.systemImage), module, titleRow_);
  // The row may be narrower than the name, which is then cut at the end.
  title_->setElidesTitle(true);
  // The expand control's text says what a click does.
  connect(&model, model.moduleExpansionChangedSignal(module), this, &ModuleCard::updateExpandHelp);
  updateExpandHelp();
  // Every card shows its three option buttons, however long its header.
  controls_ = new ModulePresentationControls(model, module, false, titleRow_);
  keepsItsWidth(*controls_);
  auto* remove = makeReorderRemoveButton(model, [this] { removeFromStack(); }, titleRow_);
  remove->setToolTip(removeHelp());
  remove->setAccessibleName(removeHelp());
  removeButton_ = remove;
  // Only marks the card as draggable: the drag belongs to the whole card.
  auto* handle = makeReorderDragHandle(titleRow_);
  dragHandle_ = handle;
  row->addWidget(title_, 1);
  row->addWidget(controls_);
  row->addWidget(remove);
  row->addWidget(handle);
  if (bodyHeight >= 0) {
    view_ = new QWidget(this);
    view_->setFixedHeight(bodyHeight);
    viewIsPlaceholder_ = true;
  } else {
    view_ = moduleView(module, model, this);
  }
  layout->addWidget(view_);
  // Behind the content: the usage recorder's minute tick and clicks look at it.
  usageProbe_ = attachUsageProbe(model.usageRecorder(), module, this);
  takeTitleAccessory();
  followViewHeading();
  titleRow_->setFixedHeight(titleRowHeight);
  titleRow_->installEventFilter(this);
  accessoryRow_->installEventFilter(this);
  optionsRow_->installEventFilter(this);
  for (QWidget* control : {static_cast<QWidget*>(controls_), static_cast<QWidget*>(removeButton_), dragHandle_})
    control->installEventFilter(this);
  title_->installEventFilter(this);
  titleRow_->raise();
  accessoryRow_->raise();
  optionsRow_->raise();
  expandToggle_->raise();

  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &ModuleCard::applyAppearance);
  connect(&model, &AppModel::desktopBackdropIsDarkChanged, this, qOverload<>(&QWidget::update));
  connect(&model, &AppModel::appFontSizeChanged, this, &ModuleCard::applyAppearance);
  connect(&model, &AppModel::isReorderingDesktopModulesChanged, this, &ModuleCard::applyAppearance);
  applyAppearance();
  ModuleCardArrival::attach(*this, module);
}

void ModuleCard::makeView() {
  if (!viewIsPlaceholder_) return;
  QWidget* placeholder = std::exchange(view_, moduleView(module_, model_, this));
  viewIsPlaceholder_ = false;
  delete layout()->replaceWidget(placeholder, view_);
  delete placeholder;
  takeTitleAccessory();
  followViewHeading();
  titleRow_->raise();
  accessoryRow_->raise();
  optionsRow_->raise();
  expandToggle_->raise();
  applyAppearance();
  view_->show();
}

void ModuleCard::updateExpandHelp() {
  const QString expandHelp = model_.isModuleExpanded(module_) ? tr("Close expanded %1").arg(fullTitle_)
                                                              : tr("Expand %1").arg(fullTitle_);
  expandToggle_->setToolTip(expandHelp);
  expandToggle_->setAccessibleName(expandHelp);
}

void ModuleCard::applyAppearance() {
  reordering_ = model_.isReorderingDesktopModules();
  // A view that is its own title (weather's compact row) keeps of the row
  // only the rearranging controls, laid over its end.
  const bool titled = !moduleViewHidesTitleRow(view_);
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  title_->setAppearance(palette, model_.appFontSize());
  expandToggle_->setFontSize(model_.appFontSize());
  expandToggle_->keepWithin(title_->mapTo(this, QPoint(title_->width(), 0)).x() + 4);
  expandToggle_->setRingColor(palette.ink);
  // Inert while rearranging: the whole card drags.
  expandToggle_->setVisible(titled && !reordering_);
  removeButton_->setVisible(reordering_);
  dragHandle_->setVisible(reordering_);
  // The presentation controls keep their form whatever the width (where the
  // name would be cut beside them they take the line below); hidden while
  // rearranging.
  controls_->setVisible(titled && !reordering_);
  title_->setVisible(titled);
  titleRow_->setVisible(titled || reordering_);
  view_->setEnabled(!reordering_);
  // Inert while rearranging: presses reach the card, which drags.
  view_->setAttribute(Qt::WA_TransparentForMouseEvents, reordering_);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents, reordering_);
  if (reordering_) {
    styleReorderControls(model_, *removeButton_, *static_cast<QLabel*>(dragHandle_), removeHelp());
  } else {
    pressPosition_.reset();
  }
  update();
}

QString ModuleCard::removeHelp() const { return tr("Remove %1 from the desktop").arg(title(module_)); }

namespace {

// A control's grey at rest: the red of the button's hover is the warning.
QColor reorderRemoveTint(const AppModel& model) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  return controlForegroundColor(palette.isForDarkWallpaper, false, true);
}

}  // namespace

DesktopIconButton* makeReorderRemoveButton(const AppModel& model, std::function<void()> remove, QWidget* parent) {
  auto* button = new DesktopIconButton(QStringLiteral("xmark"), {}, reorderRemoveTint(model),
                                       model.usesDarkDesktopAppearance(), std::move(remove), parent);
  button->setObjectName(QStringLiteral("removeButton"));
  button->setFixedSize(reorderControlSize, reorderControlSize);
  button->setSymbolWeight(QFont::Bold);
  return button;
}

QLabel* makeReorderDragHandle(QWidget* parent) {
  auto* handle = new QLabel(parent);
  handle->setObjectName(QStringLiteral("dragHandle"));
  handle->setFixedSize(reorderControlSize, reorderControlSize);
  handle->setAlignment(Qt::AlignCenter);
  handle->setAttribute(Qt::WA_TransparentForMouseEvents);
  return handle;
}

void styleReorderControls(const AppModel& model, DesktopIconButton& remove, QLabel& handle, const QString& removeHelp) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  QColor ink = palette.ink;
  ink.setAlphaF(0.72);
  // The symbols at their fonts' sizes, inside circles that keep theirs.
  const double fontScale = scale(model.appFontSize());
  const int handleSide = scaledSymbolSide(10, fontScale);
  handle.setPixmap(symbolIcon(QStringLiteral("line.3.horizontal"), ink, handleSide, QFont::DemiBold)
                       .pixmap(handleSide, handleSide));
  const int removeSide = scaledSymbolSide(8, fontScale);
  remove.setIconSize(QSize(removeSide, removeSide));
  QColor surface = palette.surface;
  surface.setAlphaF(0.7);
  const QString circle = QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(surface.name(QColor::HexArgb))
                             .arg(reorderControlSize / 2);
  handle.setStyleSheet(QStringLiteral("QLabel { %1 }").arg(circle));
  remove.setStyleSheet(QStringLiteral("QToolButton { border: none; %1 }").arg(circle));
  remove.update(QStringLiteral("xmark"), removeHelp, reorderRemoveTint(model), model.usesDarkDesktopAppearance());
}

void paintDashedGround(QPainter& painter, const QRect& rect, double radius, const QColor& fill, const QColor& outline) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(shape, fill);
  QPen pen(outline, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({4, 4});
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.drawPath(shape);
  painter.restore();
}

void paintReorderForm(QPainter& painter, const QRect& rect, const AppModel& model, bool swapHighlighted) {
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink;
  paintDashedGround(painter, rect, reorderCornerRadius, withAlpha(ink, swapHighlighted ? 0.12 : 0.045),
                    withAlpha(ink, swapHighlighted ? 0.7 : 0.28));
}

QPixmap arrangementDragPreview(const AppModel& model, const QString& name, qreal devicePixelRatio) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  CapsuleDragPreview preview;
  preview.symbol = QStringLiteral("line.3.horizontal");
  preview.text = name;
  // The system's caption, semibold.
  preview.font = fixedFont(10, QFont::DemiBold);
  preview.ground = palette.surface;
  preview.ground.setAlphaF(0.88);
  preview.ink = palette.ink;
  preview.ink.setAlphaF(0.86);
  return capsuleDragPreview(preview, devicePixelRatio);
}

void runArrangementDrag(QObject& source, const QString& entryID, const QPixmap& preview) {
  auto& loop = DesktopArrangementDragLoop::shared();
  if (loop.isRunning()) return;
  auto* drag = new QDrag(&source);
  drag->setMimeData(beginArrangementDrag(entryID));
  drag->setPixmap(preview);
  drag->setHotSpot(QPoint(12, preview.height() / qRound(preview.devicePixelRatio()) / 2));
  // The columns keep their entries, this one included, until the loop ends.
  loop.setRunning(true);
  drag->exec(Qt::MoveAction);
  drag->deleteLater();
  loop.setRunning(false);
}

QColor ModuleCard::removeTint() const { return reorderRemoveTint(model_); }

QString ModuleCard::shownTitle() const { return title_->shownTitle(); }

void ModuleCard::followViewHeading() {
  if (viewIsPlaceholder_) return;
  view_->installEventFilter(this);
  if (auto heading = moduleViewHeading(view_)) title_->setTitle(std::move(heading->title), std::move(heading->systemImage));
}

bool ModuleCard::eventFilter(QObject* watched, QEvent* event) {
  // A part of the title row changed its size hint (the text size, a state).
  if ((watched == titleRow_ || watched == accessoryRow_ || watched == optionsRow_) &&
      event->type() == QEvent::LayoutRequest)
    fitTitleRow();
  // The row's controls came or went (the rearrange form and back): the
  // title takes the room they now leave at once.
  if ((watched == controls_ || watched == removeButton_ || watched == dragHandle_) &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    fitTitleRow();
  }
  if (watched == title_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    expandToggle_->keepWithin(title_->mapTo(this, QPoint(title_->width(), 0)).x() + 4);
  }
  if (watched == view_ && event->type() == QEvent::DynamicPropertyChange) {
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
    if (name == moduleViewHeadingProperty) {
      if (auto heading = moduleViewHeading(view_)) title_->setTitle(std::move(heading->title), std::move(heading->systemImage));
    } else if (name == moduleViewHidesTitleRowProperty) {
      applyAppearance();
      layoutTitleRow();
    }
  }
  return QFrame::eventFilter(watched, event);
}

void ModuleCard::takeTitleAccessory() {
  if (const auto scale = moduleTitleMinimumScale(view_)) title_->setMinimumScale(*scale);
  auto* row = static_cast<QHBoxLayout*>(titleRow_->layout());
  QWidget* leading = moduleTitleLeadingAccessory(view_);
  if (leading && leading->parentWidget() != titleRow_) {
    keepsItsWidth(*leading);
    row->insertWidget(0, leading);
  }
  QWidget* accessory = moduleTitleAccessory(view_);
  if (!accessory || accessory->parentWidget() == titleRow_ || accessory->parentWidget() == accessoryRow_) return;
  if (moduleTitleAccessoryHoldsFullDesktop(view_)) controls_->setOffersPresentation(false);
  if (moduleTitleAccessoryHoldsPresentation(view_)) {
    controls_->setOffersPresentation(false);
    controls_->setOffersCollapse(false);
    // Its close then shows only on the full desktop: in the column the row
    // gives that room to the view's own header.
    closeMayKeepPlace_ = false;
    controls_->setHiddenCloseKeepsPlace(false);
  }
  // What the title and the accessory leave is the gap: the spacer of an
  // accessory that spreads to the row's end, else the room after the title.
  accessory_ = accessory;
  accessorySpreads_ = accessory->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
  if (accessorySpreads_) row->setStretchFactor(title_, 0);
  row->insertWidget(row->indexOf(title_) + 1, accessory, accessorySpreads_ ? 1 : 0);
}

int ModuleCard::roomForTitle(bool withAccessory, bool withOptions, RowParts rowParts) const {
  const QLayout& row = *titleRow_->layout();
  const QMargins margins = row.contentsMargins();
  QWidgetList parts;
  for (int index = 0; index < row.count(); ++index) {
    if (QWidget* part = row.itemAt(index)->widget(); part && part != title_ && part != accessory_ && part != controls_)
      parts << part;
  }
  if (withAccessory && accessory_) parts << accessory_;
  int left = titleRow_->width() - margins.left() - margins.right();
  const bool optionsInsteadOfRearranging = rowParts == RowParts::atRest && reordering_;
  // Measured afresh: the row's own items keep what they last measured.
  for (QWidget* part : parts) {
    if (optionsInsteadOfRearranging && (part == removeButton_ || part == dragHandle_)) continue;
    const QWidgetItem item(part);
    if (!item.isEmpty()) left -= item.minimumSize().width() + row.spacing();
  }
  if (!withOptions) return left;
  if (optionsInsteadOfRearranging) {
    // Hidden, it keeps its size hint, which is its least (it never shrinks).
    left -= std::max(controls_->sizeHint().width(), controls_->minimumWidth()) + row.spacing();
  } else if (const QWidgetItem item(controls_); !item.isEmpty()) {
    left -= item.minimumSize().width() + row.spacing();
  }
  return controls_->hiddenCloseKeepsPlace() ? left + controls_->hiddenClosePlace() : left;
}

void ModuleCard::placeTitleAccessory() {
  // Moving the option buttons shows and hides them, which asks for this again.
  if (placingLines_) return;
  const QScopedValueRollback placing(placingLines_, true);
  const bool titled = !moduleViewHidesTitleRow(view_);
  // Each part keeps its size hint and the name keeps its first character
  // (its whole width where the view asks): where the row cannot hold both,
  // the accessory takes the line below. While rearranging the card keeps
  // the lines it has at rest.
  // Whole is by the name's own fit (the measure its label is cut by), not
  // by its size hint, which keeps a few pixels spare.
  bool accessoryBelow = false;
  if (accessory_) {
    const int room = roomForTitle(true, true, RowParts::atRest);
    accessoryBelow = titled && (moduleTitleWholeBeforeAccessory(view_) ? !title_->showsWholeIn(room)
                                                                        : room < title_->minimumSizeHint().width());
  }
  // The name reads whole before the option buttons keep their place beside
  // it (at its least size, where the view lets it shrink): else they follow
  // to the line below, at its end.
  const int roomBesideOptions = roomForTitle(accessory_ && !accessoryBelow, true, RowParts::atRest);
  const bool optionsBelow = titled && !title_->showsWholeIn(roomBesideOptions);
  // The option buttons share the accessory's line where both keep their
  // size hints there; else they take a line of their own right under the name.
  const QMargins lineMargins = accessoryRow_->layout()->contentsMargins();
  const int lineWidth = titleRow_->width() - lineMargins.left() - lineMargins.right();
  const int optionsWidth = std::max(controls_->sizeHint().width(), controls_->minimumWidth());
  const bool optionsOwnLine =
      optionsBelow && accessoryBelow && !accessory_->isHidden() &&
      QWidgetItem(accessory_).sizeHint().width() + accessoryRow_->layout()->spacing() + optionsWidth > lineWidth;
  const bool accessoryWasBelow = accessory_ && accessory_->parentWidget() == accessoryRow_;
  if (accessoryBelow == accessoryWasBelow && optionsBelow == optionsBelow_ && optionsOwnLine == optionsOwnLine_) return;
  auto* row = static_cast<QHBoxLayout*>(titleRow_->layout());
  auto* line = static_cast<QHBoxLayout*>(accessoryRow_->layout());
  auto* optionsLine = static_cast<QHBoxLayout*>(optionsRow_->layout());
  // A move to another parent hides a widget until shown again.
  const bool accessoryHidden = accessory_ && accessory_->isHidden();
  const bool optionsHidden = controls_->isHidden();
  while (QLayoutItem* item = line->takeAt(0)) delete item;
  if (accessory_) row->removeWidget(accessory_);
  row->removeWidget(controls_);
  optionsLine->removeWidget(controls_);
  int at = row->indexOf(title_) + 1;
  const bool accessoryInRow = accessory_ && !accessoryBelow;
  if (accessoryInRow) row->insertWidget(at++, accessory_, accessorySpreads_ ? 1 : 0);
  if (!optionsBelow) row->insertWidget(at, controls_);
  row->setStretchFactor(title_, accessoryInRow && accessorySpreads_ ? 0 : 1);
  // Where they stood: a spreading accessory across the line, else at its
  // end, and the option buttons after it.
  if (accessoryBelow) {
    if (!accessorySpreads_) line->addStretch(1);
    line->addWidget(accessory_, accessorySpreads_ ? 1 : 0);
  }
  if (optionsOwnLine) {
    optionsLine->addWidget(controls_);
  } else if (optionsBelow) {
    if (!accessoryBelow) line->addStretch(1);
    line->addWidget(controls_);
  }
  if (accessory_) accessory_->setVisible(!accessoryHidden);
  controls_->setVisible(!optionsHidden);
  optionsBelow_ = optionsBelow;
  optionsOwnLine_ = optionsOwnLine;
  accessoryRow_->setVisible(accessoryBelow || (optionsBelow && !optionsOwnLine));
  optionsRow_->setVisible(optionsOwnLine);
  placeTitleLines();
}

void ModuleCard::placeTitleLines() {
  // The option buttons' own line stands right under the name, the
  // accessory's under it, and the view's content moves down by both.
  const int lines = (accessoryRow_->isVisibleTo(this) ? 1 : 0) + (optionsRow_->isVisibleTo(this) ? 1 : 0);
  optionsRow_->setGeometry(0, titleRowHeight, width(), titleRowHeight);
  accessoryRow_->setGeometry(0, titleRowHeight * (optionsOwnLine_ ? 2 : 1), width(), titleRowHeight);
  if (layout()->contentsMargins().top() == titleRowHeight * lines) return;
  layout()->setContentsMargins(0, titleRowHeight * lines, 0, 0);
  // The column measures the card's new height at once, not after its own
  // layout has run.
  updateGeometry();
}

void ModuleCard::fitTitleRow() {
  placeTitleAccessory();
  // The title takes its whole width before an accessory gives up any of
  // its own (a place name that gives way): the title holds at least what
  // the row leaves beside the other parts' least widths, up to its whole.
  const int whole = title_->sizeHint().width();
  // The hidden close keeps its place only where the title has room beside
  // it, or where the option buttons stand on the line below.
  const int place = controls_->hiddenClosePlace();
  const int room = roomForTitle(accessory_ && accessory_->parentWidget() == titleRow_, !optionsBelow_);
  const bool keeps = closeMayKeepPlace_ && (optionsBelow_ || room - place >= whole);
  if (keeps != controls_->hiddenCloseKeepsPlace()) controls_->setHiddenCloseKeepsPlace(keeps);
  const int least = std::clamp(keeps && !optionsBelow_ ? room - place : room, title_->minimumSizeHint().width(), whole);
  if (title_->minimumWidth() != least) title_->setMinimumWidth(least);
}

void ModuleCard::layoutTitleRow() {
  // Over a view that is its own title the rearranging controls stand
  // centred on its height.
  const bool titled = !moduleViewHidesTitleRow(view_);
  const int rowHeight = titled ? titleRowHeight : height();
  QMargins margins = titleRow_->layout()->contentsMargins();
  margins.setTop(titled ? titleRowTopMargin : 0);
  titleRow_->layout()->setContentsMargins(margins);
  titleRow_->setFixedHeight(rowHeight);
  titleRow_->setGeometry(0, 0, width(), rowHeight);
  placeTitleLines();
  fitTitleRow();
}

void ModuleCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  layoutTitleRow();
}

void ModuleCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The content keeps the surface it is drawn for while rearranged too: dark
  // ink over a black backdrop would vanish without it.
  paintModuleCardSurface(painter, rect(), model_);
  if (reordering_) paintReorderForm(painter, rect(), model_, swapHighlighted_);
}

void paintModuleCardSurface(QPainter& painter, const QRect& rect, const AppModel& model) {
  const bool dark = model.usesDarkDesktopAppearance();
  const bool otherShadeBehind = model.desktopBackdropIsDark().has_value() && *model.desktopBackdropIsDark() != dark;
  paintModuleCardSurface(painter, rect, dark, otherShadeBehind ? 0.86 : 0.28);
}

void paintModuleCardSurface(QPainter& painter, const QRect& rect, bool usesDarkDesktopAppearance, double fillAlpha) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(usesDarkDesktopAppearance);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), cardCornerRadius, cardCornerRadius);
  QColor surface = palette.surface;
  surface.setAlphaF(fillAlpha);
  QColor outline = palette.ink;
  outline.setAlphaF(0.14);
  const QPen pen(outline, 1);
  // The palette's shadow under the surface, 1 down and softened over 2, as
  // strong as the fill that casts it.
  QPainterPath shadowShape = shape.translated(0, 1);
  QColor shadow = palette.shadow;
  shadow.setAlphaF(palette.shadow.alphaF() * fillAlpha);
  QColor shadowEdge = shadow;
  shadowEdge.setAlphaF(shadow.alphaF() / 2);
  const QPen shadowPen(shadowEdge, 2);
  // In bands that stay on this thread (RasterBands.h), only those the
  // paint's region touches: a straight row of the shape is about three
  // spans, the rows through the corners more. The clip only limits where
  // the same coverage lands.
  const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  const QRegion dirty = painter.paintEngine() != nullptr ? painter.paintEngine()->systemClip() : QRegion();
  const int cornerRows = static_cast<int>(std::ceil(cardCornerRadius)) + 1;
  constexpr int straightBand = 24, cornerBand = 8;  // rows
  static_assert(3 * straightBand < rasterEngineThreadedSpans);
  for (int top = rect.top(); top <= rect.bottom();) {
    const bool inCorner = top < rect.top() + cornerRows || top + straightBand > rect.bottom() + 1 - cornerRows;
    const int rows =
        std::min(std::max(1, static_cast<int>((inCorner ? cornerBand : straightBand) / ratio)), rect.bottom() + 1 - top);
    const QRect band(rect.left(), top, rect.width(), rows);
    top += rows;
    if (!dirty.isEmpty() && !dirty.intersects(painter.deviceTransform().mapRect(QRectF(band)).toAlignedRect())) {
      continue;
    }
    painter.save();
    painter.setClipRect(band, Qt::IntersectClip);
    painter.setPen(shadowPen);
    painter.drawPath(shadowShape);
    painter.fillPath(shadowShape, shadow);
    painter.fillPath(shape, surface);
    painter.setPen(pen);
    painter.drawPath(shape);
    painter.restore();
  }
  painter.setPen(pen);
}

QString ModuleCard::entryID() const { return rawValueString(module_); }

void ModuleCard::setSwapHighlighted(bool highlighted) {
  if (swapHighlighted_ == highlighted) return;
  swapHighlighted_ = highlighted;
  update();
}

QPixmap ModuleCard::arrangementDragPreview() const {
  return Orvanta::arrangementDragPreview(model_, fullTitle_, devicePixelRatioF());
}

void ModuleCard::mousePressEvent(QMouseEvent* event) {
  if (reordering_ && event->button() == Qt::LeftButton) {
    pressPosition_ = event->position().toPoint();
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void ModuleCard::mouseMoveEvent(QMouseEvent* event) {
  if (reordering_ && pressPosition_ && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - *pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
    pressPosition_.reset();
    startArrangementDrag();
    return;
  }
  QFrame::mouseMoveEvent(event);
}

void ModuleCard::startArrangementDrag() { runArrangementDrag(*this, entryID(), arrangementDragPreview()); }

void ModuleCard::mouseReleaseEvent(QMouseEvent* event) {
  pressPosition_.reset();
  QFrame::mouseReleaseEvent(event);
}

void ModuleCard::toggleExpanded() {
  if (model_.isModuleExpanded(module_)) {
    model_.collapseModule(module_);
  } else {
    model_.expandModule(module_, false);
  }
}

void ModuleCard::removeFromStack() {
  if (removeAction_) {
    removeAction_();
  } else {
    model_.setModule(module_, false);
  }
}

}  // namespace Orvanta
