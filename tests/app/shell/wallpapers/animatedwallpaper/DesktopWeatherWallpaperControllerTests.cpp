/*
 * Checks how the desktop weather wallpaper is laid out on screens and when its map exists. The
 * tests change the model or the faked screen cover, tell the controller through refresh(),
 * updateActivity(), occlusionChanged() or sessionActivityChanged(), then read the result from its
 * entries. The first fixture puts plain widgets in place of maps and records the sizes asked for;
 * the one derived from it installs the real map factory over scripted services. That last fixture
 * compares rendered images, so it has to wait for the map to settle before it grabs one.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <set>

#include "app/info/weather/views/GFSWindMapView.h"
#include "app/info/weather/weatherservice/WeatherServiceFixtures.h"
#include "app/info/weather/weatherviews/WeatherDashboardScript.h"
#include "app/platform/desktop/SessionActivityEvents.h"
#include "app/shell/wallpapers/views/DesktopWeatherWallpaperController.h"
#include "app/shell/wallpapers/views/WeatherWallpaperMaps.h"
#include "app/support/ModelFixture.h"

namespace Orvanta {
namespace {

// The second card is 65 % of its layer: 1280 x 800 gives 832 x 520. The same share of 1920 x 1080
// would be 1248 x 702, so there the 960 x 600 cap decides. Full screen takes the layer's size and
// has no rounded corners.
TEST(WeatherWallpaperGeometry, CardIsCappedAndFullScreenFills) {
  struct Case {
    DesktopWeatherWallpaperMode mode;
    QSizeF layer, map;
    double radius;
  };
  for (const Case& c : {Case{DesktopWeatherWallpaperMode::centered, {1920, 1080}, {960, 600}, 16},
                        Case{DesktopWeatherWallpaperMode::centered, {1280, 800}, {832, 520}, 16},
                        Case{DesktopWeatherWallpaperMode::fullScreen, {1280, 800}, {1280, 800}, 0}}) {
    const auto geometry = WeatherWallpaperGeometry::forMode(c.mode, c.layer);
    EXPECT_EQ(geometry.mapSize, c.map);
    EXPECT_EQ(geometry.cornerRadius, c.radius);
  }
}

class WeatherWallpaperControllerTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    controller.setModel(&model());
    // Read from the set at each call, so a test changes the cover by editing the set and then has
    // to make the controller ask again.
    controller.isScreenVisible = [this](QScreen* screen) { return !covered.contains(screen->name()); };
    controller.makeMap = [this](AppModel&, QSizeF size, QWidget* parent) {
      // Sizes are kept in the order the maps are made, which lets a test match them to the
      // screens.
      sizes.push_back(size);
      return new QWidget(parent);
    };
    // A card needs both this panel and a mode other than off; each test picks the mode itself.
    model().setShowsDesktopTemperaturePanel(true);
  }
  void TearDown() override {
    // The layers go before the base fixture is torn down, since they were made for its model.
    controller.removeWindows();
    ModelFixture::TearDown();
  }

  // One flag per entry, LEFT first. A layer that is gone counts as inactive, so false alone does
  // not tell whether the layer still exists.
  std::vector<bool> activity() const {
    std::vector<bool> result;
    for (const auto& entry : controller.entries()) result.push_back(entry.layer && entry.layer->isActive());
    return result;
  }

  // Declared ahead of the controller, which is constructed from it and must not outlive it.
  DesktopBackdrop backdrop{nullptr, [] { return QColor(Qt::gray); }};
  DesktopWeatherWallpaperController controller{backdrop};
  std::set<QString> covered;
  std::vector<QSizeF> sizes;
};

TEST_F(WeatherWallpaperControllerTest, OneCardPerScreenOnlyWhileOnAndTheDashboardShows) {
  controller.refresh();
  EXPECT_TRUE(controller.entries().empty());
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::centered);
  controller.refresh();
  ASSERT_EQ(controller.entries().size(), 2u);
  EXPECT_EQ(activity(), (std::vector<bool>{true, true}));
  // LEFT is 1600 x 1000, RIGHT 1280 x 800.
  EXPECT_EQ(sizes, (std::vector<QSizeF>{{960, 600}, {832, 520}}));
  const auto* left = controller.entries()[0].layer.data();
  // Centred on LEFT: (1600 - 960) / 2 = 320 and (1000 - 600) / 2 = 200.
  EXPECT_EQ(left->map()->geometry(), QRect(320, 200, 960, 600));
  // The mode stays centered here, so the panel's switch alone must take the cards away.
  model().setShowsDesktopTemperaturePanel(false);
  controller.refresh();
  EXPECT_TRUE(controller.entries().empty());
}

TEST_F(WeatherWallpaperControllerTest, ModeOffDeactivatesTheLayersOfAnExistingModel) {
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  controller.refresh();
  ASSERT_EQ(activity(), (std::vector<bool>{true, true}));
  // A QPointer turns null once its widget is deleted, so the check below proves the map was
  // destroyed and not merely hidden.
  QPointer<QWidget> map = controller.entries()[0].layer->map();
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::off);
  // updateActivity() only switches the layers off and keeps both entries; it takes the refresh()
  // further down to drop them.
  controller.updateActivity();
  EXPECT_EQ(activity(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(map.isNull());
  controller.refresh();
  EXPECT_TRUE(controller.entries().empty());
  // Without a model no layer stays active either.
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  controller.refresh();
  controller.setModel(nullptr);
  controller.updateActivity();
  EXPECT_EQ(activity(), (std::vector<bool>{false, false}));
}

TEST_F(WeatherWallpaperControllerTest, CoverSleepAndSessionRemoveTheMap) {
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  controller.refresh();
  covered.insert(QStringLiteral("LEFT"));
  controller.occlusionChanged();
  EXPECT_EQ(activity(), (std::vector<bool>{false, true}));
  EXPECT_EQ(controller.entries()[0].layer->map(), nullptr);
  covered.clear();
  // No occlusionChanged() follows the clearing of the set. LEFT being active at the end therefore
  // also shows that the cover is asked for again on a session change.
  controller.sessionActivityChanged(SessionActivityEvents::sleepReason, true);
  EXPECT_EQ(activity(), (std::vector<bool>{false, false}));
  controller.sessionActivityChanged(SessionActivityEvents::sleepReason, false);
  controller.sessionActivityChanged(SessionActivityEvents::screensReason, true);
  // Two reasons overlap: ending the first must not wake the layers while the second still holds.
  controller.sessionActivityChanged(SessionActivityEvents::sessionReason, true);
  controller.sessionActivityChanged(SessionActivityEvents::screensReason, false);
  EXPECT_EQ(activity(), (std::vector<bool>{false, false}));
  controller.sessionActivityChanged(SessionActivityEvents::sessionReason, false);
  EXPECT_EQ(activity(), (std::vector<bool>{true, true}));
  EXPECT_NE(controller.entries()[0].layer->map(), nullptr);
}

// The real maps over scripted services, with Tokyo as the one forecast area.
class WeatherWallpaperMapTest : public WeatherWallpaperControllerTest {
 protected:
  void SetUp() override {
    // The base goes first, because it installs its own makeMap, which is replaced below.
    WeatherWallpaperControllerTest::SetUp();
    const std::filesystem::path root = home.path().toStdString();
    areas = std::make_shared<JMAForecastAreaMap>(&network, ServiceHosts(), script.clock,
                                                 OrvantaTest::packagedAreaMap(root, {tokyo}));
    controller.makeMap = weatherWallpaperMaps(script.services(), areas);
    model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::centered);
  }

  // Looked up anew on each call, since a change of appearance or place replaces the map. Null
  // while there is no layer or no map.
  GFSWindMapView* windMap() const {
    const auto* layer = controller.entries()[0].layer.data();
    return layer && layer->map() ? layer->map()->findChild<GFSWindMapView*>() : nullptr;
  }
  // The layer as shown: its ground alone, and with the map over it once
  // the map's first wind fetch has answered (the script's fails).
  QImage ground() const {
    auto* layer = controller.entries()[0].layer.data();
    QImage image(layer->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the DrawChildren flag the map is left out, and the transparent fill shows through
    // wherever the layer paints no ground.
    layer->render(&image, {}, {}, QWidget::DrawWindowBackground);
    return image;
  }
  QImage shown() const {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a timeout the grab still goes ahead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return windMap() && windMap()->isVisible() && windMap()->failed(); }, 5000));
    QCoreApplication::sendPostedEvents();
    return controller.entries()[0].layer->grab().toImage();
  }

  // Coordinates are in ten-thousandths of a degree, and the ring closes on its first point. The
  // test's 139.76, 35.68 becomes 1'397'600, 356'800 and lies inside; 2.35, 48.86 lies far outside.
  const JMAForecastArea tokyo{"130010", "130000", "東京地方", "Tokyo", {1'393'500, 355'000, 1'399'000, 358'000},
                              {{{1'393'500, 355'000}, {1'399'000, 355'000}, {1'399'000, 358'000},
                                {1'393'500, 358'000}, {1'393'500, 355'000}}}};
  QTemporaryDir home;
  QNetworkAccessManager network;
  OrvantaTest::WeatherDashboardScript script;
  std::shared_ptr<JMAForecastAreaMap> areas;
};

// Switched while shown, the card ends as one made in the new appearance or
// at the new place: its ground, the map's colours, its layer and title.
TEST_F(WeatherWallpaperMapTest, TheShownCardFollowsTheAppearanceAndThePlace) {
  model().setUsesDarkDesktopAppearance(false);
  model().setWeatherLatitude(48.86);
  model().setWeatherLongitude(2.35);
  // The area map is in before the card: each change below is the card's own.
  ASSERT_TRUE(QCoro::waitFor(areas->areas()));
  controller.refresh();
  ASSERT_NE(windMap(), nullptr);
  // The starting place is outside the one forecast area, so no hybrid rain is shown.
  EXPECT_FALSE(windMap()->showsHybridRain());
  // The card's middle, left of the map's content: (320, 200) is the card's corner on LEFT.
  const QPoint inCard(330, 500);
  // The point is 10 pixels in from the card's left edge, but at half its height, so the 16 pixel
  // corners do not reach it.
  EXPECT_EQ(ground().pixelColor(inCard), QColor(Qt::white));

  // The cases build on each other: dark, then dark in Tokyo, then light in Tokyo. Their order is
  // part of the expected values.
  struct Case {
    const char* change;
    std::function<void()> apply;
    QColor ground;
    bool hybrid;
  };
  for (const Case& c : {Case{"dark", [&] { model().setUsesDarkDesktopAppearance(true); }, Qt::black, false},
                        Case{"Tokyo",
                             [&] {
                               model().setWeatherLatitude(35.68);
                               model().setWeatherLongitude(139.76);
                             },
                             Qt::black, true},
                        Case{"light", [&] { model().setUsesDarkDesktopAppearance(false); }, Qt::white, true}}) {
    QPointer<GFSWindMapView> before = windMap();
    c.apply();
    // The old map must be gone as well; waiting for a map alone would succeed at once with the one
    // from before the change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return before.isNull() && windMap(); }, 5000)) << c.change;
    EXPECT_EQ(windMap()->showsHybridRain(), c.hybrid) << c.change;
    EXPECT_NEAR(windMap()->mapRegion().center.longitude, model().weatherLongitude(), 1e-6) << c.change;
    EXPECT_EQ(ground().pixelColor(inCard), c.ground) << c.change;
    const QImage switched = shown();
    // Made afresh in that state.
    controller.refresh();
    EXPECT_EQ(shown(), switched) << c.change;
  }
}

}  // namespace
}  // namespace Orvanta
