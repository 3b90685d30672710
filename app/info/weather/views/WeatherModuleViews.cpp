#include "app/info/weather/views/WeatherModuleViews.h"

#include "app/info/weather/views/WeatherWorkspaceView.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

void installWeatherModuleViews(WeatherModuleServices services) {
  // The forecast symbols the icon theme may lack.
  registerGlyphSymbol(QStringLiteral("sun.max.fill"), QStringLiteral("\u2600"));
  // No font Debian installs has the sun behind a cloud: a paler sun.
  registerGlyphSymbol(QStringLiteral("cloud.sun.fill"), QStringLiteral("\u263C"));
  registerGlyphSymbol(QStringLiteral("cloud.sun"), QStringLiteral("\u263C"));
  registerGlyphSymbol(QStringLiteral("cloud.fill"), QStringLiteral("\u2601"));
  registerGlyphSymbol(QStringLiteral("cloud.rain.fill"), QStringLiteral("\u2614"));
  registerGlyphSymbol(QStringLiteral("cloud.rain"), QStringLiteral("\u2614"));
  registerGlyphSymbol(QStringLiteral("cloud.snow.fill"), QStringLiteral("\u2744"));
  registerGlyphSymbol(QStringLiteral("cloud.bolt.rain.fill"), QStringLiteral("\u26A1"));
  registerGlyphSymbol(QStringLiteral("wifi.slash"), QStringLiteral("\u2298"));
  registerGlyphSymbol(QStringLiteral("clock.badge.xmark"), QStringLiteral("\u25F4"));
  registerGlyphSymbol(QStringLiteral("wind"), QStringLiteral("\u224B"));
  registerGlyphSymbol(QStringLiteral("rectangle.inset.filled"), QStringLiteral("\u25A3"));
  registerGlyphSymbol(QStringLiteral("location.circle"), QStringLiteral("\u25CE"));
  registerGlyphSymbol(QStringLiteral("umbrella"), QStringLiteral("\u2602"));
  registerGlyphSymbol(QStringLiteral("umbrella.fill"), QStringLiteral("\u2614"));
  registerGlyphSymbol(QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("\u26A0"));
  registerModuleView(DesktopModule::weather, [services](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopWeatherModule(model, services, parent);
  });
  registerExpandedModuleView(DesktopModule::weather, [services](AppModel& model, QWidget* parent) -> QWidget* {
    return new WeatherWorkspaceView(model, services, false, parent);
  });
  registerFullDesktopModuleView(DesktopModule::weather, [services](AppModel& model, QWidget* parent) -> QWidget* {
    return new WeatherWorkspaceView(model, services, true, parent);
  });
}

}  // namespace Orvanta
