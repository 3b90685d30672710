// The fractal terrain wallpaper driven for other parts of the program: a
// created module's crawler, the seed shuffle, the lander's flight and new
// terrain, and what hiding the lander module or the panels does to a game.
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <deque>

#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/shell/lifecycle/wallpaper/WallpaperFakes.h"

namespace {

using namespace Orvanta;

// The model under test is joined here to fakes that record calls, so a test drives AppModel and
// then reads what reached the lander, the sound designer or the handlers.
class TerrainTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {
 protected:
  // The model is made on the first call and returned again afterwards. That lets a test add
  // crawler modules to creator_ or queue seeds_ before the model exists. SystemSeedsStayInRange
  // goes around this method to get a model without these fakes.
  AppModel& model() {
    if (!model_) {
      model_ = &makeModel();
      model_->moonLander = lander_;
      model_->setModuleCreator(&creator_);
      model_->synthesizerSoundDesigner = &designer_;
      model_->terrainSeedSource = [this] {
        // Each draw uses up one queued seed, so a test must queue at least as many as the model
        // will draw; an empty queue is reported as a failure here.
        EXPECT_FALSE(seeds_.empty());
        const auto seed = seeds_.front();
        seeds_.pop_front();
        return seed;
      };
      model_->desktopAnimatedWallpaperHandler = [this](const DesktopAnimatedWallpaperConfiguration&) {
        // Both handlers write to the lander's own log, which puts model callbacks and lander calls
        // in one list whose order can be compared.
        lander_->log.push_back("wallpaper");
      };
      model_->desktopMonitorConfigurationHandler = [this] { lander_->log.push_back("configuration"); };
    }
    return *model_;
  }

  // Shared with the model, which gets the same pointer as its moonLander; the test keeps its copy
  // to read the records.
  std::shared_ptr<OrvantaTest::FakeLander> lander_ = std::make_shared<OrvantaTest::FakeLander>();
  OrvantaTest::FakeModuleCreator creator_;
  OrvantaTest::FakeSoundDesigner designer_;
  std::deque<std::int64_t> seeds_;
  // Not owned: it points at the model that makeModel() returned, and null means none has been made
  // yet.
  AppModel* model_ = nullptr;
};

// A start needs both a known module and exactly the speed its recipe holds. A refused start must
// leave no trace, so the weather and the wallpaper are compared as well as the lander.
TEST_F(TerrainTest, CrawlerStartsOnlyForItsExactSpeed) {
  const QUuid rover = creator_.addCrawlerModule(3.0);
  // The weather is turned on first, so that a refusal can be seen to leave it on and a real start
  // to turn it off.
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  const auto before = model().desktopAnimatedWallpaper();

  // One pair has the right module with the wrong speed (2.5 against 3.0), the other the right
  // speed with an id that no module has.
  for (const auto& [id, speed] : {std::pair{rover, 2.5}, std::pair{QUuid::createUuid(), 3.0}}) {
    model().showTerrainCrawlerWallpaper(id, speed);
    EXPECT_EQ(model().desktopWeatherWallpaper(), DesktopWeatherWallpaperMode::fullScreen);
    EXPECT_EQ(model().desktopAnimatedWallpaper(), before);
    EXPECT_FALSE(lander_->crawlerReference.has_value());
  }

  model().showTerrainCrawlerWallpaper(rover, 3.0);
  EXPECT_EQ(model().desktopWeatherWallpaper(), DesktopWeatherWallpaperMode::off);
  EXPECT_EQ(model().desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fractalTerrain);
  EXPECT_TRUE(model().desktopAnimatedWallpaper().isEnabled);
  ASSERT_TRUE(lander_->crawlerReference.has_value());
  EXPECT_EQ(*lander_->crawlerReference, (ModuleTerrainCrawlerReference{rover, 3.0}));
  // The lander gets the configuration as it stands after the switch to the terrain, not the one
  // from before.
  EXPECT_EQ(lander_->lastConfiguration, model().desktopAnimatedWallpaper());
}

// The three seeds show the route by where they end up: 424242 in the wallpaper while the module is
// hidden, 99 in the designer while it is shown and expanded, and 17 in the wallpaper again once
// the designer shows its tracks.
TEST_F(TerrainTest, ShuffleGoesToTheSoundDesignerOnlyWhileTheStudioShowsIt) {
  seeds_ = {424242, 99, 17};
  // A full copy with just the seed replaced is compared below, which proves that a shuffle leaves
  // the other settings alone.
  auto expected = model().desktopAnimatedWallpaper();
  model().shuffleTerrainSeed();  // synthesizer module hidden
  expected.terrainSeed = 424242;
  EXPECT_EQ(model().desktopAnimatedWallpaper(), expected);
  EXPECT_EQ(store().data(QStringLiteral("desktopAnimatedWallpaper")).has_value(), true);

  model().setShowsSynthesizerModule(true);
  designer_.expanded = true;
  model().shuffleTerrainSeed();
  EXPECT_EQ(designer_.seeds, std::vector<std::int64_t>{99});
  // Still the first seed: 99 went to the designer and did not touch the wallpaper.
  EXPECT_EQ(model().desktopAnimatedWallpaper().terrainSeed, 424242);

  designer_.tracks = true;
  model().shuffleTerrainSeed();
  EXPECT_EQ(model().desktopAnimatedWallpaper().terrainSeed, 17);
}

// This model comes straight from makeModel(), so the fixture's seed queue is not attached and the
// model draws for itself. The draws are random, so 200 of them sample the range from 1 to the
// maximum, both ends allowed.
TEST_F(TerrainTest, SystemSeedsStayInRange) {
  auto& plain = makeModel();
  for (int draw = 0; draw < 200; ++draw) {
    plain.shuffleTerrainSeed();
    const auto seed = plain.desktopAnimatedWallpaper().terrainSeed;
    ASSERT_GE(seed, 1);
    ASSERT_LE(seed, DesktopAnimatedWallpaperConfiguration::maximumTerrainSeed);
  }
}

TEST_F(TerrainTest, FlightOverTheWallpaperTurnsOffTheWeatherAndStartsFromTheFixedState) {
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  // Drops what turning on the weather may have logged, so the entries below belong to the flight.
  lander_->log.clear();
  model().startLanderFlightOverWallpaper();
  EXPECT_EQ(model().desktopWeatherWallpaper(), DesktopWeatherWallpaperMode::off);
  EXPECT_EQ(model().desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fractalTerrain);
  EXPECT_TRUE(model().desktopAnimatedWallpaper().isEnabled);
  ASSERT_TRUE(lander_->flight.has_value());
  // Fields that are not set here keep their defaults, and the comparison covers the whole start
  // state.
  MoonLanderPhysics start;
  start.x = -15.0;
  start.y = 72.0;
  start.vx = 1.0;
  start.vy = -2.0;
  start.fuel = 45.0;
  EXPECT_EQ(*lander_->flight, start);
  EXPECT_EQ(lander_->lastConfiguration, model().desktopAnimatedWallpaper());
  EXPECT_EQ(lander_->log.back(), "flight");

  // Already on the terrain: still two applications, then the flight.
  lander_->log.clear();
  model().startLanderFlightOverWallpaper();
  // The whole list is compared, so an added "configuration" entry or a flight started before the
  // wallpaper is applied would fail.
  EXPECT_EQ(lander_->log, (std::vector<std::string>{"wallpaper", "wallpaper", "flight"}));
}

// The current seed is 500. A draw of 500 repeats it and becomes 501; 2'000'000'000 differs and is
// taken; the same draw again would become one more, which is past the top, so it wraps to 1; 77 is
// taken as drawn.
TEST_F(TerrainTest, RolledSeedNeverRepeatsAndWrapsAtTheTop) {
  model().modifyDesktopAnimatedWallpaper([](auto& configuration) { configuration.terrainSeed = 500; });
  seeds_ = {500, 2'000'000'000, 2'000'000'000, 77};
  model().rollLanderTerrain();
  EXPECT_EQ(model().desktopAnimatedWallpaper().terrainSeed, 501);
  model().rollLanderTerrain();
  EXPECT_EQ(model().desktopAnimatedWallpaper().terrainSeed, 2'000'000'000);
  model().rollLanderTerrain();
  EXPECT_EQ(model().desktopAnimatedWallpaper().terrainSeed, 1);
  model().rollLanderTerrain();
  EXPECT_EQ(model().desktopAnimatedWallpaper().terrainSeed, 77);
  // The lander is told the seed that came into force, so the first entry is 501 and not the drawn
  // 500.
  EXPECT_EQ(lander_->seeds, (std::vector<std::int64_t>{501, 2'000'000'000, 1, 77}));
}

// The game has to end before the desktop is laid out without its module, hence "dismiss" ahead of
// "configuration".
TEST_F(TerrainTest, HidingTheLanderModuleDismissesTheGameFirstUnlessACrawlerDrives) {
  model().setShowsMoonLanderModule(true);
  lander_->log.clear();
  model().setShowsMoonLanderModule(false);
  EXPECT_EQ(lander_->log, (std::vector<std::string>{"dismiss", "configuration"}));
  EXPECT_FALSE(store().boolValue(QStringLiteral("showsMoonLanderModule")));

  // Set directly on the fake, so no "crawler" entry is logged, yet isPresentingCrawler() now
  // answers true.
  lander_->crawlerReference = ModuleTerrainCrawlerReference{QUuid::createUuid(), 2.0};
  model().setShowsMoonLanderModule(true);
  model().setShowsMoonLanderModule(false);
  // The log was not cleared since the first half, so the one "dismiss" is the earlier one and the
  // second hiding added none.
  EXPECT_EQ(std::count(lander_->log.begin(), lander_->log.end(), "dismiss"), 1);
}

TEST_F(TerrainTest, HidingThePanelsPausesTheLanderAndShowingThemDoesNot) {
  model().setShowsDesktopTemperaturePanel(true);
  // Showing the panels must log nothing at all, neither a pause nor a wallpaper or layout entry.
  EXPECT_TRUE(lander_->log.empty());
  model().setShowsDesktopTemperaturePanel(false);
  EXPECT_EQ(lander_->log, std::vector<std::string>{"pause"});
}

TEST_F(TerrainTest, LayoutChangesEndTheLanderOnlyWhenItsCrawlerIsGone) {
  const QUuid rover = creator_.addCrawlerModule(2.0);
  model().showTerrainCrawlerWallpaper(rover, 2.0);
  lander_->log.clear();

  // The running reference {rover, 2.0} still matches the module's recipe, so the desktop is laid
  // out and the game goes on.
  model().reconcileLanderCrawler();  // unrelated change
  EXPECT_EQ(lander_->log, std::vector<std::string>{"configuration"});

  // The crawler's speed was edited: its running copy no longer matches.
  QCoro::waitFor(creator_.saveDocument([](ModuleCreatorDocument& document) {
    // addCrawlerModule puts the crawler last in the recipe, so back() is the one to edit. The
    // document now says 3.0 while the lander still holds 2.0.
    document.installed.front().recipe.components.back().maximum = 3.0;
  }));
  model().reconcileLanderCrawler();
  // The first "configuration" is left from the call before the edit; the second call adds
  // "dismiss" and then a layout.
  EXPECT_EQ(lander_->log, (std::vector<std::string>{"configuration", "dismiss", "configuration"}));
}

}  // namespace
