#include "app/games/moon-lander/views/MoonLanderViews.h"

#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/views/DesktopMoonLanderModule.h"
#include "app/shell/desktop/ModuleViewFactory.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/panels/DesktopExpandedModuleRoot.h"

namespace Orvanta {

void installMoonLanderViews(AppModel& model) {
  model.moonLander = std::make_shared<LanderGameSession>(model.clock());
  // The game is the model's: it goes with the model, before the views' makers.
  const auto make = [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* game = dynamic_cast<LanderGameSession*>(model.moonLander.get());
    if (!game) return new QWidget(parent);
    return new DesktopMoonLanderModule(model, *game, parent);
  };
  registerModuleView(DesktopModule::moonLander, make);
  registerExpandedModuleView(DesktopModule::moonLander, make);
}

}  // namespace Orvanta
