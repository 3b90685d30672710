/*
 * Records the calls it receives in public fields and answers queries from fields that a test sets
 * beforehand, without touching a real desktop, game or synthesizer. The lander keeps its session
 * calls as words in one log, so a test can add its own entries and check the order across
 * services. The module creator works on a document held in memory: queries read it, and
 * saveDocument edits it in place. State stays until a test changes it, so a test that looks at one
 * step clears the records first.
 */
#pragma once
// Recording stand-ins for the services the wallpaper operations drive: the
// desktop pictures, the lander session, the sound designer and the created
// modules on the desktop.
#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/interfaces/games/MoonLanderSessionControlling.h"
#include "app/model/DesktopWallpaperServicing.h"
#include "app/interfaces/synth/SynthInstrumentDesigning.h"

namespace OrvantaTest {

// Hands out one of two fixed paths by appearance. While `failure` is set, applying a picture
// returns an error with that text instead.
class FakeWallpaperService : public Orvanta::DesktopWallpaperServicing {
 public:
  std::expected<std::filesystem::path, Orvanta::DesktopWallpaperError> applyBuiltInPicture(
      Orvanta::DesktopWallpaperAppearance appearance) override {
    // Recorded before the failure is checked, so refused attempts are counted too.
    applied.push_back(appearance);
    if (failure) {
      return std::unexpected(Orvanta::DesktopWallpaperError{Orvanta::DesktopWallpaperError::Kind::failed, *failure});
    }
    return appearance == Orvanta::DesktopWallpaperAppearance::dark ? "/pictures/dark.png" : "/pictures/light.png";
  }
  // Whatever is not one of the two paths from applyBuiltInPicture counts as custom, so the two
  // lists must be kept the same. An empty list gives false.
  bool containsCustomPicture(const std::vector<std::filesystem::path>& pictures) const override {
    for (const auto& picture : pictures) {
      if (picture != "/pictures/dark.png" && picture != "/pictures/light.png") return true;
    }
    return false;
  }

  std::vector<Orvanta::DesktopWallpaperAppearance> applied;
  std::optional<QString> failure;
};

// Dismissing or pausing is just logged: crawlerReference stays as it was, so the fake goes on
// presenting its crawler until the test resets the field.
class FakeLander : public Orvanta::MoonLanderSessionControlling {
 public:
  std::optional<Orvanta::ModuleTerrainCrawlerReference> crawler() const override { return crawlerReference; }
  // Read from the same field as crawler(), so the two answers cannot disagree.
  bool isPresentingCrawler() const override { return crawlerReference.has_value(); }
  void dismiss() override { log.push_back("dismiss"); }
  void pause() override { log.push_back("pause"); }
  void startCrawler(const QUuid& moduleID, const Orvanta::DesktopAnimatedWallpaperConfiguration& configuration,
                    double maximumSpeed) override {
    log.push_back("crawler");
    crawlerReference = Orvanta::ModuleTerrainCrawlerReference{moduleID, maximumSpeed};
    lastConfiguration = configuration;
  }
  void startFlight(const Orvanta::DesktopAnimatedWallpaperConfiguration& configuration,
                   const Orvanta::MoonLanderPhysics& start) override {
    log.push_back("flight");
    lastConfiguration = configuration;
    flight = start;
  }
  // Kept apart from the log, so comparisons of the log do not see seed changes.
  void updateTerrainSeed(std::int64_t seed) override { seeds.push_back(seed); }

  std::vector<std::string> log;
  std::optional<Orvanta::ModuleTerrainCrawlerReference> crawlerReference;
  // Written by both startCrawler and startFlight; it holds whichever came last.
  std::optional<Orvanta::DesktopAnimatedWallpaperConfiguration> lastConfiguration;
  std::optional<Orvanta::MoonLanderPhysics> flight;
  std::vector<std::int64_t> seeds;
};

// The two flags are the test's to set, and the model reads them to decide where a shuffled seed
// goes.
class FakeSoundDesigner : public Orvanta::SynthInstrumentDesigning {
 public:
  bool expandedFeaturesActive() const override { return expanded; }
  bool showsTracks() const override { return tracks; }
  void generateSound(std::int64_t seed) override { seeds.push_back(seed); }

  bool expanded = false;
  bool tracks = false;
  std::vector<std::int64_t> seeds;
};

// Reports itself as available and loaded from the start, so callers need not load a library first.
class FakeModuleCreator : public Orvanta::ModuleCreatorDesktopControlling {
 public:
  // The installed modules are returned as they are, with no filter for hidden ones.
  QList<Orvanta::CreatedModule> desktopModules() const override { return document_.installed; }
  const Orvanta::ModuleCreatorDocument& document() const override { return document_; }
  bool isAvailable() const override { return true; }
  bool loaded() const override { return true; }
  // The edit runs on the stored document without suspending, so once the task is done document()
  // and desktopModules() show the change.
  QCoro::Task<void> saveDocument(std::function<void(Orvanta::ModuleCreatorDocument&)> edit) override {
    edit(document_);
    co_return;
  }
  QCoro::Task<void> loadLibraryIfNeeded(bool) override { co_return; }

  // A module with one terrain crawler of `maximumSpeed`.
  QUuid addCrawlerModule(double maximumSpeed) {
    Orvanta::CreatedModule module;
    module.id = QUuid::createUuid();
    module.recipe.name = QStringLiteral("Rover");
    // The crawler is the last component on purpose: a test that changes its speed reaches it
    // through components.back().
    module.recipe.components = {{QStringLiteral("text"), 0}, {QStringLiteral("terrainCrawler"), maximumSpeed}};
    document_.installed.append(module);
    return module.id;
  }

 private:
  Orvanta::ModuleCreatorDocument document_;
};

}  // namespace OrvantaTest
