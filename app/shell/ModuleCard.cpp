/*
 * Shows one built-in module as a card and keeps its look in step with the model. The module's view
 * alone sits in the card's layout and so sets its size, while the title row is a child outside
 * that layout, placed by hand at every resize. Three model signals lead to applyAppearance(),
 * which stores the arranging state that painting and clicks then read, and fits the title again.
 * Clicks and removal change nothing here directly; they call the model, which must outlive the
 * card.
 */
#include "app/shell/ModuleCard.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/AppModel.h"
#include "app/shell/DesktopModuleTitle.h"
#include "app/shell/DesktopPanelViews.h"
#include "app/shell/ModulePresentationControls.h"
#include "app/shell/ModuleViewFactory.h"

namespace Orvanta {

namespace {
constexpr int titleRowHeight = 28;
constexpr double cornerRadius = 14;
const QString createdEntryPrefix = QStringLiteral("created:");
}  // namespace

std::optional<DesktopModule> entryModule(const QString& entryID) { return fromRawValue<DesktopModule>(entryID); }

QString entryTitle(const QString& entryID) {
  if (const auto module = entryModule(entryID)) return title(*module);
  return {};
}

QString elidedTitle(const QString& text, const QFont& font, int width) {
  // The clamp matters because fitTitle() passes a negative width when the glyph alone is wider
  // than the title widget.
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(width, 0));
}

ModuleCard::ModuleCard(AppModel& model, DesktopModule module, QWidget* parent)
    : QFrame(parent), model_(model), module_(module) {
  setObjectName(QStringLiteral("moduleCard.") + rawValueString(module));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = moduleView(module, model, this);
  layout->addWidget(view_);

  titleRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(titleRow_);
  row->setContentsMargins(12, 4, 6, 0);
  fullTitle_ = title(module);
  title_ = new DesktopModuleTitle(fullTitle_, moduleTitleSymbol(module), module, titleRow_);
  // The name is the title's label that is not its fixed-size glyph.
  for (auto* label : title_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    // Found by its text, so this must run before the first elision. Without a match titleText_
    // stays null, fitTitle() does nothing and shownTitle() gives the full name.
    if (label->text() == fullTitle_) titleText_ = label;
  }
  if (titleText_) {
    // Let the row shrink the name below its full width; fitTitle elides it.
    titleText_->setMinimumSize(1, 0);
    // The title's width also changes when the buttons beside it appear or vanish, with no resize
    // of the card, so the title widget itself is watched.
    title_->installEventFilter(this);
  }
  controls_ = new ModulePresentationControls(model, module, false, titleRow_);
  auto* remove = new DesktopIconButton(QStringLiteral("minus.circle"), tr("Remove %1").arg(title(module)),
                                       Qt::red, model.usesDarkDesktopAppearance(), [this] { removeFromStack(); },
                                       titleRow_);
  removeButton_ = remove;
  row->addWidget(title_, 1);
  row->addWidget(controls_);
  row->addWidget(remove);
  titleRow_->setFixedHeight(titleRowHeight);
  titleRow_->raise();

  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &ModuleCard::applyAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &ModuleCard::applyAppearance);
  connect(&model, &AppModel::isReorderingDesktopModulesChanged, this, &ModuleCard::applyAppearance);
  // The signals report later changes only, so the first state is read here, once every child it
  // touches exists.
  applyAppearance();
}

void ModuleCard::applyAppearance() {
  reordering_ = model_.isReorderingDesktopModules();
  title_->setAppearance(DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()),
                        model_.appFontSize());
  controls_->setVisible(!reordering_);
  removeButton_->setVisible(reordering_);
  view_->setEnabled(!reordering_);
  // Comes after setAppearance(), since the name is measured in the label's current font.
  fitTitle();
  update();
}

QString ModuleCard::shownTitle() const { return titleText_ ? titleText_->text() : fullTitle_; }

bool ModuleCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ && event->type() == QEvent::Resize) fitTitle();
  return QFrame::eventFilter(watched, event);
}

void ModuleCard::fitTitle() {
  if (!titleText_) return;
  // The space of the title widget less its glyph, whatever the name's own hint.
  int width = title_->contentsRect().width();
  // With 160 pixels of content, a glyph 16 wide and a spacing of 6, the name gets 160 - 22 = 138.
  for (auto* label : title_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label != titleText_) width -= label->width() + title_->layout()->spacing();
  }
  // Cuts from the full name, not from the text on show, so a wider row brings the lost letters
  // back.
  const QString shown = elidedTitle(fullTitle_, titleText_->font(), width);
  titleText_->setText(shown);
  titleText_->setToolTip(shown == fullTitle_ ? QString() : fullTitle_);
}

void ModuleCard::layoutTitleRow() { titleRow_->setGeometry(0, 0, width(), titleRowHeight); }

void ModuleCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  layoutTitleRow();
}

void ModuleCard::paintEvent(QPaintEvent*) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // Half a pixel in on each side, so that the outline of width 1 fills the outermost pixels
  // instead of being half clipped.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
  QColor surface = palette.surface;
  surface.setAlphaF(0.28);
  painter.fillPath(shape, surface);
  QColor outline = palette.ink;
  outline.setAlphaF(reordering_ ? 0.55 : 0.14);
  QPen pen(outline, reordering_ ? 1.5 : 1);
  if (reordering_) pen.setStyle(Qt::DashLine);
  painter.setPen(pen);
  painter.drawPath(shape);
}

void ModuleCard::mouseReleaseEvent(QMouseEvent* event) {
  // The position is in card coordinates: a release at y = 28 toggles, one at y = 40 goes to the
  // base class, as does every release while arranging.
  if (!reordering_ && event->button() == Qt::LeftButton && event->position().y() <= titleRowHeight) {
    toggleExpanded();
    event->accept();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void ModuleCard::toggleExpanded() {
  if (model_.isModuleExpanded(module_)) {
    model_.collapseModule(module_);
  } else {
    model_.expandModule(module_, false);
  }
}

void ModuleCard::removeFromStack() { model_.setModule(module_, false); }

}  // namespace Orvanta
