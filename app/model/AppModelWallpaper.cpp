// The built-in desktop pictures and the terrain wallpaper's operations: the
// appearance's picture, the end of automatic matching, a created module's
// crawler on the terrain and the seed shuffle.
#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <coroutine>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// One turn of the event loop for a main-thread coroutine.
struct MainThreadYield {
  // Never ready, so the coroutine suspends each time and gives the event loop one turn.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    // The queued call returns at once and the coroutine resumes from a later event on the
    // application object's thread. Resuming directly here would continue before the loop had
    // handled anything.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

DesktopWallpaperError cancelled() {
  return {DesktopWallpaperError::Kind::cancelled,
          QCoreApplication::translate("Orvanta::AppModel", "The wallpaper change was cancelled.")};
}

}  // namespace

DesktopAnimatedWallpaperConfiguration AppModel::defaultBuiltInAnimatedWallpaper() {
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.isEnabled = true;
  configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
  return configuration;
}

// Does nothing unless automatic matching is on and a service exists; one custom picture in the
// list is then enough to end the matching.
void AppModel::desktopPicturesDidChange(const std::vector<std::filesystem::path>& pictures) {
  if (!automaticallyMatchesSystemWallpaperAppearance_ || !wallpaperService) return;
  if (wallpaperService->containsCustomPicture(pictures)) setAutomaticallyMatchesSystemWallpaperAppearance(false);
}

QCoro::Task<std::expected<std::filesystem::path, DesktopWallpaperError>> AppModel::applyBuiltInWallpaper(
    DesktopWallpaperAppearance appearance, BuiltInWallpaperChoice choice, std::stop_token cancellation) {
  // Only a choice made by the user ends automatic matching; for another choice value the setting
  // stays as it was.
  if (choice == BuiltInWallpaperChoice::user && automaticallyMatchesSystemWallpaperAppearance_) {
    setAutomaticallyMatchesSystemWallpaperAppearance(false);
  }
  // Held in the coroutine's frame so that both the cancelled and the failed exit can put the
  // appearance back.
  const bool previousDark = usesDarkDesktopAppearance_;
  setUsesDarkDesktopAppearance(appearance == DesktopWallpaperAppearance::dark);

  // Views follow the appearance before the pictures are written.
  QPointer<AppModel> self(this);
  co_await MainThreadYield{};
  // The model may be destroyed while the coroutine is suspended, so this test must come before any
  // member is touched, even to restore the appearance.
  if (!self) co_return std::unexpected(cancelled());
  // The token is read only here: a stop requested after this point no longer holds back the
  // picture.
  if (cancellation.stop_requested()) {
    setUsesDarkDesktopAppearance(previousDark);
    co_return std::unexpected(cancelled());
  }

  auto picture = wallpaperService
                     ? wallpaperService->applyBuiltInPicture(appearance)
                     : std::unexpected(DesktopWallpaperError{
                           DesktopWallpaperError::Kind::failed,
                           QCoreApplication::translate("Orvanta::AppModel", "Desktop pictures cannot be set here.")});
  if (!picture) {
    setUsesDarkDesktopAppearance(previousDark);
    co_return std::unexpected(picture.error());
  }
  // Any stored configuration data, even unreadable, is the user's.
  if (!defaults_.data(QStringLiteral("desktopAnimatedWallpaper"))) {
    // Reached only after the picture was applied, so a failed or cancelled change leaves the
    // animated wallpaper alone.
    setDesktopAnimatedWallpaper(defaultBuiltInAnimatedWallpaper());
  }
  co_return std::move(*picture);
}

std::int64_t AppModel::drawTerrainSeed() const {
  if (terrainSeedSource) return terrainSeedSource();
  // The bounded draw runs from 0 to one below the maximum, and adding 1 moves it to 1 up to the
  // maximum itself. With a maximum of 10, a draw of 0 gives 1 and a draw of 9 gives 10.
  return static_cast<std::int64_t>(QRandomGenerator::system()->bounded(
             static_cast<quint64>(DesktopAnimatedWallpaperConfiguration::maximumTerrainSeed))) +
         1;
}

void AppModel::showFractalTerrainWallpaper() {
  setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::off);
  // The terrain is selected in one change and switched on in the next, so the enabling step does
  // not start from another animation.
  modifyDesktopAnimatedWallpaper([](DesktopAnimatedWallpaperConfiguration& configuration) {
    configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
  });
  modifyDesktopAnimatedWallpaper(
      [](DesktopAnimatedWallpaperConfiguration& configuration) { configuration.isEnabled = true; });
}

bool AppModel::desktopModuleHasTerrainCrawler(const QUuid& moduleID, double maximumSpeed) const {
  // A creator not made yet has placed nothing on the desktop.
  const auto* library = hasModuleCreator() ? moduleCreator() : nullptr;
  if (library == nullptr) return false;
  const auto modules = library->desktopModules();
  const auto module = std::ranges::find(modules, moduleID, &CreatedModule::id);
  if (module == modules.end()) return false;
  // The speed must be the component's own, exactly: a stale control does nothing.
  return std::ranges::any_of(module->recipe.components, [maximumSpeed](const auto& component) {
    return component.kind == QLatin1String("terrainCrawler") && component.maximum == maximumSpeed;
  });
}

void AppModel::showTerrainCrawlerWallpaper(const QUuid& moduleID, double maximumSpeed) {
  if (!desktopModuleHasTerrainCrawler(moduleID, maximumSpeed)) return;
  // The terrain comes first because the crawler is started with the wallpaper configuration as it
  // stands after this call.
  showFractalTerrainWallpaper();
  if (moonLander) moonLander->startCrawler(moduleID, desktopAnimatedWallpaper_, maximumSpeed);
}

// Dismisses a running crawler once its module has left the desktop or no longer has a crawler
// component of that exact speed. The configuration handler is called in either case, even without
// a lander.
void AppModel::reconcileLanderCrawler() {
  if (moonLander) {
    if (const auto crawler = moonLander->crawler();
        crawler && !desktopModuleHasTerrainCrawler(crawler->moduleID, crawler->maximumSpeed)) {
      moonLander->dismiss();
    }
  }
  callConfigurationHandler();
}

void AppModel::shuffleTerrainSeed() {
  // One draw serves both outcomes: the synthesizer takes the seed when its expanded features are
  // active and its tracks are hidden, otherwise the terrain does.
  const std::int64_t seed = drawTerrainSeed();
  if (showsSynthesizerModule_ && synthesizerSoundDesigner != nullptr &&
      synthesizerSoundDesigner->expandedFeaturesActive() && !synthesizerSoundDesigner->showsTracks()) {
    synthesizerSoundDesigner->generateSound(seed);
    return;
  }
  auto configuration = desktopAnimatedWallpaper_;
  configuration.terrainSeed = seed;
  setDesktopAnimatedWallpaper(std::move(configuration));
}

}  // namespace Orvanta
