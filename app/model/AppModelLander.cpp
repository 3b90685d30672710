// The moon lander over the wallpaper's fractal terrain: a flight started on
// the terrain, a new terrain for both, and the lander's part in hiding its
// module.
#include "app/model/AppModel.h"

namespace Orvanta {

MoonLanderPhysics AppModel::landerFlightStartOverWallpaper() {
  MoonLanderPhysics flight;
  flight.x = -15.0;
  flight.y = 72.0;
  flight.vx = 1.0;
  flight.vy = -2.0;
  flight.fuel = 45.0;
  return flight;
}

void AppModel::startLanderFlightOverWallpaper() {
  showFractalTerrainWallpaper();
  if (moonLander) moonLander->startFlight(desktopAnimatedWallpaper_, landerFlightStartOverWallpaper());
}

void AppModel::rollLanderTerrain() {
  constexpr auto maximumSeed = DesktopAnimatedWallpaperConfiguration::maximumTerrainSeed;
  const std::int64_t current = desktopAnimatedWallpaper_.terrainSeed;
  std::int64_t seed = drawTerrainSeed();
  if (seed == current) seed = current == maximumSeed ? 1 : current + 1;
  auto configuration = desktopAnimatedWallpaper_;
  configuration.terrainSeed = seed;
  setDesktopAnimatedWallpaper(std::move(configuration));
  if (moonLander) moonLander->updateTerrainSeed(seed);
}

void AppModel::setShowsMoonLanderModule(bool value) {
  assignObserved(*this, showsMoonLanderModule_, value, &AppModel::showsMoonLanderModuleChanged, [this](bool) {
    // A created module's crawler keeps driving when the lander module goes.
    if (!showsMoonLanderModule_ && moonLander && !moonLander->isPresentingCrawler()) moonLander->dismiss();
    persistLayoutSetting(QStringLiteral("showsMoonLanderModule"), showsMoonLanderModule_);
  });
}

}  // namespace Orvanta
