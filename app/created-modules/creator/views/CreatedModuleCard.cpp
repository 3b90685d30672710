/*
 * Shows one created module as a title row over a scrolling preview, and keeps both in step with
 * the application model. Clicks in the preview do not touch the card's own copy of the module:
 * they go to the creator model through applyCreatedModulePreviewAction, and the copy changes only
 * when setModule receives a newer state. Appearance and font size signals lead to applyAppearance,
 * the creator's availability signals to followAvailability.
 */
#include "app/created-modules/creator/views/CreatedModuleCard.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"
#include "app/created-modules/creator/views/ModuleCreatorWindows.h"
#include "app/kit/cards/CreatedModuleDesktopCard.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/model/AppModel.h"
#include "app/model/ModuleMenu.h"

namespace Orvanta {

// Null both when the model has no library and when the library is of another type, so callers must
// test the result.
ModuleCreatorModel* createdModuleCreator(const AppModel& model) {
  return dynamic_cast<ModuleCreatorModel*>(model.moduleCreator());
}

QColor createdModuleAccent() { return QApplication::palette().color(QPalette::Highlight); }

void applyCreatedModulePreviewAction(AppModel& model, const QUuid& moduleID, const QString& componentID,
                                     const std::optional<QString>& itemID, double value) {
  auto* creator = createdModuleCreator(model);
  if (!creator) return;
  // recordInteraction takes the module id third, after the component and item ids, unlike this
  // function.
  startCreatorOperation(creator->recordInteraction(componentID, itemID, moduleID, value));
}

CreatedModuleCard::CreatedModuleCard(AppModel& model, CreatedModule module, QWidget* parent)
    : QFrame(parent), model_(model), module_(std::move(module)) {
  // Object names are case-sensitive: a lookup by name needs the id in upper case and without
  // braces.
  setObjectName(QStringLiteral("createdModuleCard.") + module_.id.toString(QUuid::WithoutBraces).toUpper());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 4, 12, 10);
  layout->setSpacing(8);
  auto* titleRow = new QHBoxLayout;
  title_ = new DesktopModuleTitle(module_.recipe.name, createdModuleSymbol(module_.recipe), std::nullopt, this);
  title_->setElidesTitle(true);
  titleRow->addWidget(title_, 1);
  // Rests in the card's ink; the symbol's hover tint is blue.
  expand_ = new DesktopIconButton(
      QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Expand module"),
      DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink,
      model_.usesDarkDesktopAppearance(), [this] { expand(); }, this);
  expand_->setObjectName(QStringLiteral("expandModule"));
  titleRow->addWidget(expand_);
  layout->addLayout(titleRow);

  auto* scroll = clearScrollArea(this, Qt::ScrollBarAsNeeded);
  ModuleRecipeViewOptions options;
  options.compact = true;
  // Only the starting state; followAvailability repeats the same test when the creator's state
  // changes.
  options.interactive = model_.moduleCreator() && model_.moduleCreator()->isAvailable();
  options.accent = createdModuleAccent();
  options.crawlerApp = &model_;
  options.installedModuleID = module_.id;
  // Captures the model's address and a copy of the id rather than the card, so the action does not
  // reach into the card's members. The application model must outlive the preview.
  options.action = [model = &model_, id = module_.id](const QString& componentID, const std::optional<QString>& itemID,
                                                       double value) {
    applyCreatedModulePreviewAction(*model, id, componentID, itemID, value);
  };
  options.fontScale = scale(model_.appFontSize());
  options.ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  preview_ = new ModuleRecipeView(module_.recipe, std::move(options), scroll);
  setClearScrollContent(*scroll, preview_);
  layout->addWidget(scroll, 1);
  setAccessibleName(module_.recipe.name);

  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &CreatedModuleCard::applyAppearance);
  // A new backdrop changes only the painted surface, so a repaint is enough; qOverload<> picks the
  // update() without arguments.
  connect(&model, &AppModel::desktopBackdropIsDarkChanged, this, qOverload<>(&QWidget::update));
  connect(&model, &AppModel::appFontSizeChanged, this, &CreatedModuleCard::applyAppearance);
  if (auto* creator = createdModuleCreator(model_)) {
    // The braced list compiles only while all these signals have the same signature; one with
    // other parameters needs a connect of its own.
    for (auto signal : {&ModuleCreatorModel::isBusyChanged, &ModuleCreatorModel::loadedChanged,
                        &ModuleCreatorModel::loadFailedChanged, &ModuleCreatorModel::isSafeModeChanged})
      connect(creator, signal, this, &CreatedModuleCard::followAvailability);
  }
  // Must come after the title, button and preview exist, since it uses all three. It also gives
  // the card its first fixed height.
  applyAppearance();
}

// The new state has to be of the same module: the object name and the preview's action keep the id
// given at construction, while expand() reads it from module_.
void CreatedModuleCard::setModule(CreatedModule module) {
  module_ = std::move(module);
  title_->setTitle(module_.recipe.name, createdModuleSymbol(module_.recipe));
  setAccessibleName(module_.recipe.name);
  preview_->setRecipe(module_.recipe);
}

void CreatedModuleCard::expand() {
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model_, module_.id, false);
}

void CreatedModuleCard::followAvailability() {
  preview_->setInteractive(model_.moduleCreator() && model_.moduleCreator()->isAvailable());
}

// Colours, accent and scale are read afresh on each call, so this one method serves both the first
// set-up and later changes.
void CreatedModuleCard::applyAppearance() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(dark);
  title_->setAppearance(palette, model_.appFontSize());
  expand_->update(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Expand module"), palette.ink, dark);
  preview_->setInk(palette.ink);
  preview_->setAccent(createdModuleAccent());
  preview_->setFontScale(scale(model_.appFontSize()));
  // Grows with the text but never falls below cardHeight: a scale of 1.25 gives 262 (262.5
  // truncated), a scale of 0.9 stays at 210.
  setFixedHeight(static_cast<int>(cardHeight * std::max(scale(model_.appFontSize()), 1.0)));
  update();
}

// The scroll area and its content fill no background, so the surface painted here shows through
// behind the preview.
void CreatedModuleCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintModuleCardSurface(painter, rect(), model_);
}

}  // namespace Orvanta
