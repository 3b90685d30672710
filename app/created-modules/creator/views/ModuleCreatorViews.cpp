/*
 * Hooks the created-module views into the application and draws a recipe off screen. Installation
 * leaves two callbacks behind, one making a card and one opening the workspace window, and widgets
 * appear when these run. The off-screen draw paints a temporary view into an image that is then
 * dropped, so its result is whether drawing was possible.
 */
#include "app/created-modules/creator/views/ModuleCreatorViews.h"

#include <QImage>
#include <QLayout>
#include <QPainter>

#include "app/created-modules/creator/views/CreatedModuleCard.h"
#include "app/created-modules/creator/views/ModuleCreatorDraftView.h"
#include "app/created-modules/creator/views/ModuleCreatorWindows.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installModuleCreatorViews(AppModel& model) {
  registerCreatedModuleCardView([](AppModel& app, const CreatedModule& module, QWidget* parent) -> QWidget* {
    return new CreatedModuleCard(app, module, parent);
  });
  // The menu-bar menu and the assistant open a module here; both leave full screen.
  model.openCreatedModuleWindow = [app = QPointer<AppModel>(&model)](const QUuid& id, bool leavingFullScreen) {
    // The model stores this callback itself, so it is held weakly and a call after its end does
    // nothing.
    if (app) ModuleCreatorWindows::shared().openCreatedModuleWindow(*app, id, leavingFullScreen);
  };
}

QWidget* makeModuleCreatorDraftView(AppModel& model, ModuleCreatorModel& creator, QWidget* parent) {
  return new ModuleCreatorDraftView(model, creator, parent);
}

bool renderModuleRecipePreview(const ModuleRecipe& recipe, const ModuleLocalTestRender& render) {
  // A width or height of zero gives a null image, hence the check before painting.
  QImage image(render.width, render.height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return false;
  image.fill(render.dark ? Qt::black : Qt::white);
  ModuleRecipeViewOptions options;
  options.compact = render.compact;
  options.fontScale = render.fontScale;
  options.ink = DesktopDashboardPalette::forDarkAppearance(render.dark).ink;
  ModuleRecipeView view(recipe, std::move(options));
  view.resize(render.width, render.height);
  view.ensurePolished();
  // The view is not shown, so its layout is activated by hand to place the children at the new
  // size.
  if (auto* layout = view.layout()) layout->activate();
  QPainter painter(&image);
  if (!painter.isActive()) return false;
  view.render(&painter);
  return true;
}

}  // namespace Orvanta
