/*
 * Registers three builders for the documents module: the compact card, the expanded workspace and
 * the full desktop page. Each looks the model up when a view is built, not at installation.
 */
#include "app/info/documents/views/DocumentsModuleViews.h"

#include "app/info/documents/DocumentsModel.h"
#include "app/info/documents/views/DesktopDocumentsModule.h"
#include "app/info/documents/views/FullDesktopDocumentsView.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

namespace {

// Null when the app model has no documents object or one of another type; the builders pass that
// null on to the view.
DocumentsModel* documentsModel(AppModel& model) { return dynamic_cast<DocumentsModel*>(model.documents()); }

}  // namespace

void installDocumentsModuleViews() {
  registerModuleView(DesktopModule::documents, [](AppModel& model, QWidget* parent) {
    return new DesktopDocumentsModule(model, documentsModel(model), false, parent);
  });
  registerExpandedModuleView(DesktopModule::documents, [](AppModel& model, QWidget* parent) {
    return new DesktopDocumentsModule(model, documentsModel(model), true, parent);
  });
  registerFullDesktopModuleView(DesktopModule::documents, [](AppModel& model, QWidget* parent) {
    return new FullDesktopDocumentsView(model, documentsModel(model), parent);
  });
}

}  // namespace Orvanta
