#include "app/games/rally-views/RallyViews.h"

#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/DesktopRadaRozevModule.h"
#include "app/shell/desktop/ModuleViewFactory.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/panels/DesktopExpandedModuleRoot.h"
#include "app/shell/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

namespace {

RallySession* session(AppModel& model) { return dynamic_cast<RallySession*>(model.radaRozev()); }

}  // namespace

void installRallyViews() {
  const auto card = [](bool expanded) {
    return [expanded](AppModel& model, QWidget* parent) -> QWidget* {
      auto* rally = session(model);
      if (!rally) return new QWidget(parent);
      return new DesktopRadaRozevModule(model, *rally, expanded, parent);
    };
  };
  registerModuleView(DesktopModule::radaRozev, card(false));
  registerExpandedModuleView(DesktopModule::radaRozev, card(true));
  registerFullDesktopModuleView(DesktopModule::radaRozev, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* rally = session(model);
    if (!rally) return new QWidget(parent);
    return new FullDesktopRallyView(model, *rally, parent);
  });
}

}  // namespace Orvanta
