/*
 * Builds three icon buttons whose clicks act on the model and whose icons and texts are worked out
 * from it, so no copy of the presentation state is kept here. The constructor leaves the texts
 * that depend on state empty for refresh() to fill in. refresh() runs again when the model reports
 * another full-desktop module or a change of dark appearance.
 */
#include "app/shell/ModulePresentationControls.h"

#include <QHBoxLayout>

#include "app/shell/AppModel.h"
#include "app/shell/DesktopPanelViews.h"

namespace Orvanta {

namespace {
QColor ink(const AppModel& model) {
  return DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink;
}
}  // namespace

ModulePresentationControls::ModulePresentationControls(AppModel& model, DesktopModule module, QWidget* parent)
    : QWidget(parent), model_(model), module_(module) {
  const bool dark = model.usesDarkDesktopAppearance();
  desktopButton_ = new DesktopIconButton(QStringLiteral("minus.circle"), {}, ink(model), dark,
                                         [this] { toggleDesktop(); }, this);
  closeButton_ = new DesktopIconButton(QStringLiteral("xmark"), tr("Close"), ink(model), dark,
                                       [this] { minimize(); }, this);
  presentationButton_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"), {}, ink(model), dark,
                                              [this] { changePresentation(); }, this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(desktopButton_);
  layout->addWidget(closeButton_);
  layout->addWidget(presentationButton_);
  connect(&model, &AppModel::fullDesktopModuleChanged, this, &ModulePresentationControls::refresh);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &ModulePresentationControls::refresh);
  // Has to follow the creation of all three buttons, as it updates each without a null check.
  refresh();
}

bool ModulePresentationControls::isFullDesktop() const { return model_.fullDesktopModule() == module_; }

// Asks about the primary display whatever screen the controls are on. rorirEvizar counts as absent
// without a look at the layout, so its button offers to add it, and toggleDesktop() ignores the
// click.
bool ModulePresentationControls::isOnDesktop() const {
  return module_ != DesktopModule::rorirEvizar &&
         model_.desktopLayout(DesktopDisplayContext::primary).isVisible(module_);
}

QString ModulePresentationControls::desktopToggleText() const {
  return isOnDesktop() ? tr("Remove from desktop") : tr("Add to desktop");
}

QString ModulePresentationControls::presentationText() const {
  return isFullDesktop() ? tr("Expanded view") : tr("Rado Redozuz");
}

void ModulePresentationControls::refresh() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor tint = ink(model_);
  desktopButton_->update(isOnDesktop() ? QStringLiteral("minus.circle") : QStringLiteral("plus.circle"),
                         desktopToggleText(), tint, dark);
  closeButton_->update(QStringLiteral("xmark"), tr("Close"), tint, dark);
  presentationButton_->update(isFullDesktop() ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                              : QStringLiteral("rectangle.inset.filled"),
                              presentationText(), tint, dark);
}

void ModulePresentationControls::toggleDesktop() {
  if (module_ == DesktopModule::rorirEvizar) return;
  // Asks for the opposite of the present state: a module visible on the primary display is set to
  // false, a hidden one to true.
  model_.setModule(module_, !isOnDesktop());
}

void ModulePresentationControls::minimize() {
  // Full desktop is left before the collapse, so a module shown there does not stay up after its
  // close button is pressed.
  if (isFullDesktop()) model_.exitFullDesktop();
  model_.collapseModule(module_);
}

void ModulePresentationControls::changePresentation() {
  // From full desktop the module goes to the expanded view, not back to a collapsed one; from any
  // other state it goes to full desktop.
  if (isFullDesktop()) {
    model_.exitFullDesktop();
    model_.expandModule(module_, false);
  } else {
    model_.showFullDesktop(module_);
  }
}

}  // namespace Orvanta
