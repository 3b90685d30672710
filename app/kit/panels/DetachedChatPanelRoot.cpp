#include "app/kit/panels/DetachedChatPanelRoot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/model/AppModel.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/controls/ContentShadow.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/common/usage/UsageAnalytics.h"

namespace Orvanta {

namespace {
constexpr int titleRowHeight = 28;
}  // namespace

DetachedAIChatModuleRoot::DetachedAIChatModuleRoot(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("detachedChatRoot"));
  setMinimumSize(320, 340);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(0);
  view_ = moduleView(DesktopModule::aiChat, model, this);
  // The stack's frame is as tall as the stack; here it takes the window.
  view_->setMinimumHeight(0);
  view_->setMaximumHeight(QWIDGETSIZE_MAX);
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(view_, 1);
  // Interaction in the window counts for the chat module.
  attachUsageProbe(model.usageRecorder(), DesktopModule::aiChat, this);

  // One row: the module's options (Close docks the chat), the name, then the
  // chat's own buttons. Wherever no control takes the press, the row drags
  // the window.
  auto* titleBar = new WindowDragArea(this);
  titleBar->setObjectName(QStringLiteral("detachedChatTitleRow"));
  titleBar_ = titleBar;
  auto* row = new QHBoxLayout(titleBar_);
  row->setContentsMargins(12, 4, 6, 0);
  ModuleHeading heading = moduleHeading(DesktopModule::aiChat);
  title_ = new DesktopModuleTitle(std::move(heading.title), std::move(heading.systemImage), DesktopModule::aiChat,
                                  titleBar_);
  title_->setElidesTitle(true);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  controls_ = new ModulePresentationControls(model, DesktopModule::aiChat, false, titleBar_);
  row->addWidget(controls_);
  // The narrow line: the options folded into one menu.
  compactControls_ = new ModulePresentationControls(model, DesktopModule::aiChat, true, titleBar_);
  compactControls_->setObjectName(QStringLiteral("detachedChatCompactOptions"));
  compactControls_->setHiddenCloseKeepsPlace(false);
  compactControls_->hide();
  row->addWidget(compactControls_);
  if (QWidget* buttons = moduleTitleAccessory(view_)) {
    row->addWidget(title_);
    row->addWidget(buttons, 1);
  } else {
    row->addWidget(title_, 1);
  }
  // The window has no title bar: this strip is where it is grabbed.
  dragStrip_ = new WindowDragArea(this);
  dragStrip_->setObjectName(QStringLiteral("windowDragStrip"));
  hideFromAccessibility(*dragStrip_);

  // Without a compositor the window takes the card's rounded shape.
  if (auto* panel = qobject_cast<ExpandedModulePanel*>(window())) panel->setCardCornerRadius(desktopCardCornerRadius);

  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DetachedAIChatModuleRoot::applyAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &DetachedAIChatModuleRoot::applyAppearance);
  applyAppearance();
}

void DetachedAIChatModuleRoot::applyAppearance() {
  const DesktopDashboardPalette palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  title_->setAppearance(palette, model_.appFontSize());
  // The chat's texts and controls cast the palette's shadow, as on the docked card.
  shadeStillContent(*this, palette.shadow);
  update();
}

void DetachedAIChatModuleRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  dragStrip_->setGeometry(0, 0, width(), dragStripHeight);
  // Laid over the top of the module's view, as on a card.
  titleBar_->setGeometry(padding, padding, std::max(width() - 2 * padding, 0), titleRowHeight);
  fitTitleRow();
  titleBar_->raise();
  dragStrip_->raise();
}

void DetachedAIChatModuleRoot::fitTitleRow() {
  // Beside the full options and the chat's buttons.
  const bool folds = !title_->showsWholeInRow(*titleBar_, controls_, compactControls_);
  controls_->setVisible(!folds);
  compactControls_->setVisible(folds);
}

void DetachedAIChatModuleRoot::paintEvent(QPaintEvent*) {
  // A window with a sheet of its own (opened from the menu) gets no card.
  paintDesktopCardFill(*this, model_.usesDarkDesktopAppearance());
}

}  // namespace Orvanta
