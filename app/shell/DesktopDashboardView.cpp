/*
 * Builds one desktop column as a header over a scrolling stack of cards and tells its owner how
 * much height the content needs. reload compares the model's modules with those on show and
 * rebuilds the cards only on a difference, while model signals restyle the header through
 * applyAppearance. Both paths end in scheduleReport, which measures on a later event loop turn and
 * calls onContentHeightChange_. The height granted to the view comes in separately through
 * setPanelHeights, which schedules no new measurement.
 */
#include "app/shell/DesktopDashboardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/shell/AppModel.h"
#include "app/shell/DesktopColumnGeometry.h"
#include "app/shell/DesktopContentMetrics.h"
#include "app/shell/DesktopDashboardPalette.h"
#include "app/shell/DesktopPanelViews.h"
#include "app/shell/ModuleCard.h"

namespace Orvanta {

namespace {
constexpr int padding = 14;
constexpr int sectionSpacing = 12;
constexpr int headerHeight = 20;
constexpr int stackWidth = 330;
}  // namespace

DesktopDashboardView::DesktopDashboardView(AppModel& model, DesktopSide side, DesktopDisplayContext displayContext,
                                           QString displayID, double maximumPanelHeight,
                                           std::function<void(double)> onContentHeightChange, QWidget* parent)
    : QWidget(parent),
      model_(model),
      side_(side),
      displayContext_(displayContext),
      displayID_(std::move(displayID)),
      maximumPanelHeight_(maximumPanelHeight),
      onContentHeightChange_(std::move(onContentHeightChange)) {
  setObjectName(QStringLiteral("desktopDashboard.") + rawValueString(side));
  setAccessibleName(tr("Orvanta desktop dashboard"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(static_cast<int>(desktopColumnWidth));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(sectionSpacing);

  header_ = new WindowDragArea(this);
  header_->setFixedHeight(headerHeight);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(4, 0, 4, 0);
  headerTitle_ = new QLabel(header_);
  headerTitle_->setTextFormat(Qt::PlainText);
  // Lets presses on the title fall through to the header, so a drag can start there too.
  headerTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(headerTitle_);
  headerRow->addStretch();
  header_->onDragBegan = [this](QWidget*) {
    if (model_.desktopColumnDragBeganHandler) model_.desktopColumnDragBeganHandler(side_, displayID_);
  };
  header_->onDragEnded = [this](QWidget*) {
    if (model_.desktopColumnDragEndedHandler) model_.desktopColumnDragEndedHandler(side_, displayID_);
  };
  layout->addWidget(header_);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setFixedWidth(stackWidth);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  stack_ = new QWidget();
  stack_->setAttribute(Qt::WA_TranslucentBackground);
  stackLayout_ = new QVBoxLayout(stack_);
  stackLayout_->setContentsMargins(0, 0, 0, 0);
  stackLayout_->setSpacing(sectionSpacing);
  // Keeps the stack's minimum and maximum size in step with its layout, so the resizing scroll
  // area scrolls a tall stack instead of squeezing the cards into the viewport.
  stackLayout_->setSizeConstraint(QLayout::SetMinAndMaxSize);
  scroll_->setWidget(stack_);
  layout->addWidget(scroll_, 1);
  layout->addStretch(0);

  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopDashboardView::applyAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &DesktopDashboardView::applyAppearance);
  connect(&model, &AppModel::isVoiceOnboardingDesktopChanged, this, &DesktopDashboardView::applyAppearance);
  connect(&model, &AppModel::desktopPresetNamesChanged, this, &DesktopDashboardView::applyAppearance);
  applyAppearance();
  reload();
}

void DesktopDashboardView::setPanelHeights(double maximumPanelHeight, std::optional<double> panelHeight) {
  maximumPanelHeight_ = maximumPanelHeight;
  panelHeight_ = panelHeight;
  // A given panel height wins; otherwise desktopPanelSize derives one from the model and the
  // maximum. Rounding up turns 500.2 into 501, so no fraction of a pixel is cut off.
  const double height = panelHeight_.value_or(
      desktopPanelSize(model_, side_, displayContext_, maximumPanelHeight_, std::nullopt, std::nullopt).height());
  setFixedHeight(static_cast<int>(std::ceil(height)));
}

QStringList DesktopDashboardView::entryIDs() const {
  QStringList entries;
  for (auto module : desktopColumnModules(model_, side_, displayContext_)) entries.append(rawValueString(module));
  return entries;
}

void DesktopDashboardView::reload() {
  const QStringList entries = entryIDs();
  if (entries != shownEntries_) rebuildCards(entries);
  scheduleReport();
}

void DesktopDashboardView::rebuildCards(const QStringList& entries) {
  // A card may be rebuilt from inside one of its own button handlers, so the
  // old cards go once control is back in the event loop.
  while (auto* item = stackLayout_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      // Hidden at once because deletion waits for the event loop, and the old cards would
      // otherwise stay visible among the new ones until then.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands over ownership of the item; deleting it leaves the widget alone, which is why
    // the widget needs its own deleteLater.
    delete item;
  }
  for (const auto& entry : entries) {
    if (const auto module = entryModule(entry)) stackLayout_->addWidget(new ModuleCard(model_, *module, stack_));
  }
  // The bottom anchor: one more spacing below the last row.
  stackLayout_->addSpacing(0);
  shownEntries_ = entries;
}

void DesktopDashboardView::applyAppearance() {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  header_->setVisible(!model_.isVoiceOnboardingDesktop());
  QColor ink = palette.ink;
  ink.setAlphaF(0.62);
  QFont font = headerTitle_->font();
  font.setPointSizeF(10 * scale(model_.appFontSize()));
  font.setWeight(QFont::DemiBold);
  headerTitle_->setFont(font);
  QPalette colours = headerTitle_->palette();
  colours.setColor(QPalette::WindowText, ink);
  headerTitle_->setPalette(colours);
  headerTitle_->setText(model_.desktopPresetTitle(displayContext_));
  scheduleReport();
}

double DesktopDashboardView::measuredContentHeight() const {
  double height = 0;
  int sections = 0;
  // isHidden reflects the header's own setting. isVisible would also be false while the column
  // itself is not yet shown, and the header would then be missing from the height.
  if (!header_->isHidden()) {
    height += headerHeight;
    ++sections;
  }
  // The whole stack, not its visible part.
  height += stack_->sizeHint().height();
  ++sections;
  // With the header and a stack 400 high this gives 20 + 400 + 12 + 28 = 460; with the header
  // hidden there is no gap to count and it gives 428.
  return std::ceil(height + sectionSpacing * std::max(sections - 1, 0) + 2 * padding);
}

void DesktopDashboardView::scheduleReport() {
  // Changes made in the same turn share one report: the constructor asks twice and a single one
  // goes out. Having this as the timer's context drops the call if the view is destroyed first.
  if (reportScheduled_ || !onContentHeightChange_) return;
  reportScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before reporting, so that a callback which changes the content can schedule another
    // report.
    reportScheduled_ = false;
    reportContentHeight();
  });
}

void DesktopDashboardView::reportContentHeight() {
  // Brings a stale layout up to date first, so that newly added cards count in the size hint.
  stackLayout_->activate();
  if (onContentHeightChange_) onContentHeightChange_(measuredContentHeight());
}

}  // namespace Orvanta
