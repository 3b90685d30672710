#include "app/info/astronomy/views/AstronomyModuleViews.h"

#include "app/info/astronomy/AstronomyWorkspaceModel.h"
#include "app/info/astronomy/views/AstronomyAtlasView.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/MoonExpandedView.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

void installAstronomyViews(TideFetch tides, QPointer<JMAForecastAreaNotices> areaNotices) {
  registerModuleView(DesktopModule::moon,
                     [](AppModel& model, QWidget* parent) -> QWidget* { return new MoonDashboardView(model, parent); });
  registerModuleView(DesktopModule::tides, [tides, areaNotices](AppModel& model, QWidget* parent) -> QWidget* {
    // A website capture run shows the cached forecast or the loading state:
    // the variable's presence alone, even empty, keeps the card from fetching.
    const bool refreshes = tides && !qEnvironmentVariableIsSet("TESSARINE_WEBSITE_CAPTURE_DIR");
    auto* card = new TideDashboardView(model, tides, model.clock(), refreshes, parent);
    if (areaNotices) {
      QObject::connect(areaNotices, &JMAForecastAreaNotices::arrived, card, &TideDashboardView::chooseSourceAgain);
    }
    return card;
  });
  registerExpandedModuleView(DesktopModule::moon,
                             [](AppModel& model, QWidget* parent) -> QWidget* { return new MoonExpandedView(model, parent); });
  registerFullDesktopModuleView(DesktopModule::moon, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* workspace = dynamic_cast<AstronomyWorkspaceModel*>(model.astronomyWorkspace());
    // Without the workspace (a test's model) Rado Redozuz shows its frame.
    if (!workspace) return new GenericFullDesktopModuleView(model, DesktopModule::moon, parent);
    return new AstronomyAtlasView(model, *workspace, parent);
  });
}

}  // namespace Orvanta
