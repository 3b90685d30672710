#pragma once
// The moon lander game's session as the application model drives it over
// the animated wallpaper's terrain: flights, a created module's terrain
// crawler, the terrain seed, pause and dismissal. The lander game
// implements it; until it exists the model holds none and skips these steps.
//
// Owner: the application installs it on the model, which shares it.
// Thread: main thread only. No call fails; a crawler without a safe start
// position leaves the session dismissed.
#include <QUuid>

#include <cstdint>
#include <optional>

#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/common/DesktopAnimatedWallpaper.h"

namespace Orvanta {

// The created module whose crawler drives on the wallpaper, and its speed cap.
struct ModuleTerrainCrawlerReference {
  QUuid moduleID;
  double maximumSpeed = 0;  // metres per second

  friend bool operator==(const ModuleTerrainCrawlerReference&, const ModuleTerrainCrawlerReference&) = default;
};

class MoonLanderSessionControlling {
 public:
  virtual ~MoonLanderSessionControlling() = default;

  virtual std::optional<ModuleTerrainCrawlerReference> crawler() const = 0;
  // A created module's crawler is on the wallpaper and the session is presented.
  virtual bool isPresentingCrawler() const = 0;
  // When presented: a fresh attempt, no longer presented, the frame loop stopped.
  virtual void dismiss() = 0;
  // When presented and not finished: stops the frame loop if already paused,
  // otherwise toggles the pause.
  virtual void pause() = 0;
  // Dismisses a running attempt, builds the terrain from `configuration` and
  // places the crawler at a safe start position, presented on the wallpaper.
  virtual void startCrawler(const QUuid& moduleID, const DesktopAnimatedWallpaperConfiguration& configuration,
                            double maximumSpeed) = 0;
  // Keeps `configuration`, builds (or reuses) its terrain and flies from `flight`.
  virtual void startFlight(const DesktopAnimatedWallpaperConfiguration& configuration,
                           const MoonLanderPhysics& flight) = 0;
  // Stores the seed and rebuilds a terrain that exists.
  virtual void updateTerrainSeed(std::int64_t seed) = 0;
};

}  // namespace Orvanta
