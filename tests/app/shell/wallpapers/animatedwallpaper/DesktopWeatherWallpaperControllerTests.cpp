#include <gtest/gtest.h>

#include <QGuiApplication>

#include <set>

#include "app/platform/desktop/SessionActivityEvents.h"
#include "app/shell/wallpapers/views/DesktopWeatherWallpaperController.h"
#include "app/support/ModelFixture.h"

namespace Orvanta {
namespace {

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
    controller.isScreenVisible = [this](QScreen* screen) { return !covered.contains(screen->name()); };
    controller.makeMap = [this](AppModel&, QSizeF size, QWidget* parent) {
      sizes.push_back(size);
      return new QWidget(parent);
    };
    model().setShowsDesktopTemperaturePanel(true);
  }
  void TearDown() override {
    controller.removeWindows();
    ModelFixture::TearDown();
  }

  std::vector<bool> activity() const {
    std::vector<bool> result;
    for (const auto& entry : controller.entries()) result.push_back(entry.layer && entry.layer->isActive());
    return result;
  }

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
  EXPECT_EQ(left->map()->geometry(), QRect(320, 200, 960, 600));
  model().setShowsDesktopTemperaturePanel(false);
  controller.refresh();
  EXPECT_TRUE(controller.entries().empty());
}

TEST_F(WeatherWallpaperControllerTest, ModeOffDeactivatesTheLayersOfAnExistingModel) {
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  controller.refresh();
  ASSERT_EQ(activity(), (std::vector<bool>{true, true}));
  QPointer<QWidget> map = controller.entries()[0].layer->map();
  model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::off);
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
  controller.sessionActivityChanged(SessionActivityEvents::sleepReason, true);
  EXPECT_EQ(activity(), (std::vector<bool>{false, false}));
  controller.sessionActivityChanged(SessionActivityEvents::sleepReason, false);
  controller.sessionActivityChanged(SessionActivityEvents::screensReason, true);
  controller.sessionActivityChanged(SessionActivityEvents::sessionReason, true);
  controller.sessionActivityChanged(SessionActivityEvents::screensReason, false);
  EXPECT_EQ(activity(), (std::vector<bool>{false, false}));
  controller.sessionActivityChanged(SessionActivityEvents::sessionReason, false);
  EXPECT_EQ(activity(), (std::vector<bool>{true, true}));
  EXPECT_NE(controller.entries()[0].layer->map(), nullptr);
}

}  // namespace
}  // namespace Orvanta
