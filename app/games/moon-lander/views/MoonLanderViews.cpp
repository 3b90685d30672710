#include "app/games/moon-lander/views/MoonLanderViews.h"

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/views/DesktopMoonLanderModule.h"
#include "app/games/moon-lander/views/FullDesktopLunarLanderView.h"
#include "app/shell/desktop/ModuleViewFactory.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/panels/DesktopExpandedModuleRoot.h"
#include "app/shell/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

void installMoonLanderViews(AppModel& model) {
  auto game = std::make_shared<LanderGameSession>(model.clock());
  game->setReducesMotion([] { return systemSceneEnvironment()->reducesMotion(); });
  model.moonLander = std::move(game);
  // The game is the model's: it goes with the model, before the views' makers.
  const auto maker = [](bool ownHeader) {
    return [ownHeader](AppModel& model, QWidget* parent) -> QWidget* {
      auto* game = dynamic_cast<LanderGameSession*>(model.moonLander.get());
      if (!game) return new QWidget(parent);
      return new DesktopMoonLanderModule(model, *game, ownHeader, parent);
    };
  };
  registerModuleView(DesktopModule::moonLander, maker(false));
  registerExpandedModuleView(DesktopModule::moonLander, maker(true));
  registerFullDesktopModuleView(DesktopModule::moonLander, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* game = dynamic_cast<LanderGameSession*>(model.moonLander.get());
    if (!game) return new QWidget(parent);
    return new FullDesktopLunarLanderView(model, *game, parent);
  });
}

}  // namespace Orvanta
