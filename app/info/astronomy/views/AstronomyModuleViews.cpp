#include "app/info/astronomy/views/AstronomyModuleViews.h"

#include "app/info/astronomy/AstronomyWorkspaceModel.h"
#include "app/info/astronomy/views/AstronomyAtlasView.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/MoonExpandedView.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

void installAstronomyViews(TideFetch tides, QPointer<JMAForecastAreaNotices> areaNotices) {
  // The star map inspector's sky condition.
  registerGlyphSymbol(QStringLiteral("sun.max"), QStringLiteral("\u2600"));
  registerGlyphSymbol(QStringLiteral("moon.stars"), QStringLiteral("\u263E"));
  registerModuleView(DesktopModule::moon,
                     [](AppModel& model, QWidget* parent) -> QWidget* { return new MoonDashboardView(model, parent); });
  registerModuleView(DesktopModule::tides, [tides, areaNotices](AppModel& model, QWidget* parent) -> QWidget* {
    auto* card = new TideDashboardView(model, tides, model.clock(), static_cast<bool>(tides), parent);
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
