/*
 * Builds a module's row of header controls and carries out their actions on the model. The extras
 * are either one options button with a menu or separate desktop, settings and help buttons; the
 * close and presentation buttons follow in both forms. Model signals for the full desktop, the
 * module's expansion, the look and the font size all lead to refresh, which recomputes symbols,
 * texts, colours and the close button's visibility. The help popover is built on first use and
 * then kept.
 */
#include "app/kit/cards/ModulePresentationControls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/model/AppModel.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"

namespace Orvanta {

namespace {
QColor ink(bool dark) { return DesktopDashboardPalette::forDarkAppearance(dark).ink; }
}  // namespace

// Only one form's buttons are created, so code outside this constructor has to check the extras'
// pointers before use, as setScheme and refresh do. The close and presentation buttons exist in
// both forms and need no check.
ModulePresentationControls::ModulePresentationControls(AppModel& model, DesktopModule module, bool compactExtras,
                                                       QWidget* parent)
    : QWidget(parent), model_(model), module_(module), compactExtras_(compactExtras) {
  const bool dark = model.usesDarkDesktopAppearance();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  if (compactExtras_) {
    optionsMenu_ = new QMenu(this);
    // The titles read the model when the menu opens, as its actions do.
    connect(optionsMenu_, &QMenu::aboutToShow, this, &ModulePresentationControls::rebuildOptionsMenu);
    // The lambda reads optionsButton_ when it is clicked, by which time the assignment is done.
    // The menu opens at the button's lower left corner.
    optionsButton_ = new DesktopIconButton(QStringLiteral("ellipsis"), tr("Options for %1").arg(title(module)),
                                           ink(dark), dark, [this] {
                                             optionsMenu_->popup(optionsButton_->mapToGlobal(
                                                 QPoint(0, optionsButton_->height())));
                                           },
                                           this);
    // Fills the menu once at the start too, so it has its actions before it is first opened.
    rebuildOptionsMenu();
    layout->addWidget(optionsButton_);
  } else {
    desktopButton_ = new ModuleDesktopButton(model, module, DesktopDisplayContext::primary,
                                             ModuleButtonLabel::iconOnly, this);
    // With showsTitle false this text is not shown; the tooltip is the button's own "Settings for"
    // text.
    settingsButton_ = new ModuleSettingsButton(model, module, QStringLiteral("Module settings"), false, this);
    helpButton_ = new DesktopIconButton(QStringLiteral("questionmark.circle"), tr("Getting started"), ink(dark), dark,
                                        [this] { toggleHelp(); }, this);
    helpButton_->setAccessibleName(tr("Getting started with %1").arg(title(module)));
    layout->addWidget(desktopButton_);
    layout->addWidget(settingsButton_);
    layout->addWidget(helpButton_);
  }
  closeButton_ = new DesktopIconButton(QStringLiteral("xmark"), tr("Close"), ink(dark), dark,
                                       [this] { minimize(); }, this);
  // Has no text yet: refresh at the end of the constructor sets the symbol and text for the
  // present state.
  presentationButton_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"), {}, ink(dark), dark,
                                              [this] { changePresentation(); }, this);
  // Hidden, it keeps its place: the buttons beside it stay where the pointer
  // learnt them.
  QSizePolicy closePolicy = closeButton_->sizePolicy();
  closePolicy.setRetainSizeWhenHidden(true);
  closeButton_->setSizePolicy(closePolicy);
  layout->addWidget(closeButton_);
  layout->addWidget(presentationButton_);
  connect(&model, &AppModel::fullDesktopModuleChanged, this, &ModulePresentationControls::refresh);
  // The model hands out the expansion signal that belongs to this module, so the expansion of
  // other modules does not refresh this row. The full-desktop signal above is shared and does
  // reach every row.
  connect(&model, model.moduleExpansionChangedSignal(module), this, &ModulePresentationControls::refresh);
  for (auto look : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::desktopBackdropIsDarkChanged})
    connect(&model, look, this, &ModulePresentationControls::refresh);
  connect(&model, &AppModel::appFontSizeChanged, this, &ModulePresentationControls::refresh);
  refresh();
}

// The two inner widgets choose their own ink and have to be told the scheme; refresh then
// recolours the icon buttons this row owns directly.
void ModulePresentationControls::setScheme(ControlScheme scheme) {
  scheme_ = scheme;
  if (desktopButton_) desktopButton_->setScheme(scheme);
  if (settingsButton_) settingsButton_->setScheme(scheme);
  refresh();
}

bool ModulePresentationControls::isDark() const { return isDarkScheme(model_, scheme_); }

// isHidden tells whether the button itself was hidden. isVisible would also be false while the row
// or its window is not yet shown, and would give a wrong answer during set-up.
bool ModulePresentationControls::offersClose() const { return !closeButton_->isHidden(); }

void ModulePresentationControls::setHiddenCloseKeepsPlace(bool keeps) {
  QSizePolicy policy = closeButton_->sizePolicy();
  policy.setRetainSizeWhenHidden(keeps);
  closeButton_->setSizePolicy(policy);
}

bool ModulePresentationControls::hiddenCloseKeepsPlace() const {
  return closeButton_->sizePolicy().retainSizeWhenHidden();
}

// The width to allow for the hidden close button, and 0 while it is shown. A button 28 wide with
// the row's spacing of 4 gives 32. It does not look at whether the place is kept;
// hiddenCloseKeepsPlace tells that.
int ModulePresentationControls::hiddenClosePlace() const {
  if (!closeButton_->isHidden()) return 0;
  // As the layout measures it: the button's hint within its fixed frame.
  const int width = std::clamp(closeButton_->sizeHint().width(), closeButton_->minimumWidth(), closeButton_->maximumWidth());
  return width + layout()->spacing();
}

// refresh does not touch this button's visibility, so the choice lasts through later model
// changes.
void ModulePresentationControls::setOffersPresentation(bool offers) { presentationButton_->setVisible(offers); }

bool ModulePresentationControls::offersPresentation() const { return !presentationButton_->isHidden(); }

// With true the close button is shown in either state; with false it is shown only while the
// module has the full desktop. The visibility itself is set in refresh.
void ModulePresentationControls::setOffersCollapse(bool offers) {
  if (offersCollapse_ == offers) return;
  offersCollapse_ = offers;
  refresh();
}

bool ModulePresentationControls::isFullDesktop() const { return model_.fullDesktopModule() == module_; }

// Looks at the primary display only, whatever screen the row is on. rorirEvizar gives false
// without asking the layout.
bool ModulePresentationControls::isOnDesktop() const {
  return module_ != DesktopModule::rorirEvizar &&
         model_.desktopLayout(DesktopDisplayContext::primary).isVisible(module_);
}

QString ModulePresentationControls::desktopToggleText() const {
  return isOnDesktop() ? tr("Remove from desktop") : tr("Add to desktop");
}

// Names the view a press leads to, not the present one, in step with changePresentation.
QString ModulePresentationControls::presentationText() const {
  return isFullDesktop() ? tr("Expanded view") : tr("Rado Redozuz");
}

// clear comes first, or each opening of the menu would append the three actions again.
void ModulePresentationControls::rebuildOptionsMenu() {
  optionsMenu_->clear();
  // The action keeps the value its title was decided from.
  const bool onDesktop = isOnDesktop();
  // If the menu was built with "Remove from desktop", onDesktop is true and the action sets false,
  // even if the layout changes while the menu is open. A fresh query could then do the opposite of
  // what the title says.
  optionsMenu_->addAction(desktopToggleText(), this, [this, onDesktop] { model_.setModule(module_, !onDesktop); });
  optionsMenu_->addAction(tr("Module settings"), this, [this] { openModuleSettings(); });
  optionsMenu_->addAction(tr("Getting started"), this, [this] { setShowingHelp(true); });
}

// Takes everything from the model and the scheme, so it may be called after any change and in any
// order. The extras are checked because only one form's buttons exist.
void ModulePresentationControls::refresh() {
  const bool dark = isDark();
  const QColor tint = ink(dark);
  if (helpButton_) {
    helpButton_->update(QStringLiteral("questionmark.circle"), tr("Getting started"), tint, dark);
    helpButton_->setAccessibleName(tr("Getting started with %1").arg(title(module_)));
  }
  if (optionsButton_) {
    optionsButton_->update(QStringLiteral("ellipsis"), tr("Options for %1").arg(title(module_)), tint, dark);
  }
  closeButton_->update(QStringLiteral("xmark"), tr("Close"), tint, dark);
  // In every header; beside a view's own collapse it shows only to leave
  // Rado Redozuz.
  closeButton_->setHidden(!isFullDesktop() && !offersCollapse_);
  presentationButton_->update(isFullDesktop() ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                              : QStringLiteral("rectangle.inset.filled"),
                              presentationText(), tint, dark);
  // The symbols at 12 points of the text size, in their 28-point frames.
  const int side = static_cast<int>(std::lround(12 * scale(model_.appFontSize())));
  // The search is recursive, so it also reaches the icon buttons inside the desktop and settings
  // widgets, which this row does not hold itself.
  for (auto* button : findChildren<DesktopIconButton*>()) button->setIconSize(QSize(side, side));
}

void ModulePresentationControls::toggleDesktop() {
  if (module_ == DesktopModule::rorirEvizar) return;
  model_.setModule(module_, !isOnDesktop());
}

void ModulePresentationControls::openModuleSettings() {
  // Rado Redozuz has no section of its own: the window opens at its start.
  if (module_ != DesktopModule::rorirEvizar) model_.setModuleSettingsRequest(ModuleSettingsRequest::make(module_));
  openSettingsWindow();
}

// Read from the popover itself because it can close on an outside click without setShowingHelp
// being called; a separate flag would then be out of date. Before the first opening there is no
// popover and the answer is false.
bool ModulePresentationControls::showingHelp() const { return helpPopover_ && helpPopover_->isVisible(); }

// Past the first check a false `showing` means the popover exists and is visible, so hide needs no
// null check. Hiding keeps the popover for the next opening.
void ModulePresentationControls::setShowingHelp(bool showing) {
  if (showing == showingHelp()) return;
  if (!showing) {
    helpPopover_->hide();
    return;
  }
  if (!helpPopover_) {
    // A popup closes on a click outside it; that click is not passed on, so
    // the help button pressed again only closes it.
    helpPopover_ = new QFrame(this, Qt::Popup);
    helpPopover_->setAttribute(Qt::WA_NoMouseReplay);
    helpPopover_->setObjectName(QStringLiteral("moduleGettingStarted"));
    auto* layout = new QVBoxLayout(helpPopover_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ModuleGettingStartedView(model_, module_, helpPopover_));
  }
  // Has to come before the position is worked out, which uses the popover's width and height.
  helpPopover_->adjustSize();
  // Below the row, its right edge on the row's, kept on the row's screen.
  QPoint origin = mapToGlobal(QPoint(width() - helpPopover_->width(), height()));
  if (const auto* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // On an area from 0 to 1919 a popover 310 wide starts at 1609 at most. The inner max keeps the
    // upper bound from falling below the left edge when the popover is wider than the area, as
    // std::clamp requires ordered bounds.
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - helpPopover_->width())));
    // When it would reach below the area it goes above the row instead: with the row's top at 1000
    // and a height of 200 it starts at 800.
    if (origin.y() + helpPopover_->height() > area.bottom()) origin.setY(mapToGlobal(QPoint(0, 0)).y() - helpPopover_->height());
  }
  helpPopover_->move(origin);
  helpPopover_->show();
}

void ModulePresentationControls::toggleHelp() { setShowingHelp(!showingHelp()); }

// Leaves the full desktop first if this module has it, then collapses the module in either case,
// so one press goes from the full desktop straight to the collapsed state.
void ModulePresentationControls::minimize() {
  if (isFullDesktop()) model_.exitFullDesktop();
  model_.collapseModule(module_);
}

// Switches between the full desktop and the expanded view. On the way back the module is expanded
// explicitly after the exit, so it does not depend on the state it had before.
void ModulePresentationControls::changePresentation() {
  if (isFullDesktop()) {
    model_.exitFullDesktop();
    model_.expandModule(module_, false);
  } else {
    model_.showFullDesktop(module_);
  }
}

}  // namespace Orvanta
