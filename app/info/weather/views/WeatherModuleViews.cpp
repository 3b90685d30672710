/*
 * Registers three factories for the weather module, each with its own copy of the services, so the
 * views they build fetch through the same clients.
 */
#include "app/info/weather/views/WeatherModuleViews.h"

#include "app/info/weather/views/WeatherWorkspaceView.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

void installWeatherModuleViews(WeatherModuleServices services) {
  registerModuleView(DesktopModule::weather, [services](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopWeatherModule(model, services, parent);
  });
  registerExpandedModuleView(DesktopModule::weather, [services](AppModel& model, QWidget* parent) -> QWidget* {
    return new WeatherWorkspaceView(model, services, false, parent);
  });
  registerFullDesktopModuleView(DesktopModule::weather, [services](AppModel& model, QWidget* parent) -> QWidget* {
    // The same view class as in the expanded panel; the flag is what tells the two apart.
    return new WeatherWorkspaceView(model, services, true, parent);
  });
}

}  // namespace Orvanta
