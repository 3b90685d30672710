// The animated wallpaper setting: its post-set action normalises, takes the
// accent colour's hue, saves and applies; the accent colour and the dark
// appearance reach it; a change survives a relaunch.
#include <gtest/gtest.h>

#include <vector>

#include "app/platform/settings/SettingsJSON.h"
#include "app/model/settings-store/settings/SettingsFixture.h"

namespace {

using namespace Orvanta;
using Configuration = DesktopAnimatedWallpaperConfiguration;

class AnimatedWallpaperSetting : public ::testing::Test, protected OrvantaTest::SettingsFixture {
 protected:
  AppModel& connectedModel() {
    auto& model = makeModel();
    model.desktopAnimatedWallpaperHandler = [this](const Configuration& configuration) {
      applied.push_back(configuration);
    };
    return model;
  }

  Configuration storedConfiguration() {
    const auto data = store().data(QStringLiteral("desktopAnimatedWallpaper"));
    EXPECT_TRUE(data.has_value());
    auto json = decodedJSON(data.value_or(QByteArray()));
    EXPECT_TRUE(json.has_value());
    return decodeDesktopAnimatedWallpaperConfiguration(json.value_or(nlohmann::json::object())).value();
  }

  std::vector<Configuration> applied;
};

TEST_F(AnimatedWallpaperSetting, AnOutOfRangeAssignmentIsNormalisedSavedAndAppliedTwice) {
  auto& model = connectedModel();
  int changes = 0;
  QObject::connect(&model, &AppModel::desktopAnimatedWallpaperChanged, [&] { ++changes; });

  Configuration wanted;
  wanted.isEnabled = true;
  wanted.animation = DesktopWallpaperAnimation::aiGenerated;  // no scene: switched off
  wanted.terrainSeed = 0;
  wanted.hue = 0.9;
  model.setDesktopAnimatedWallpaper(wanted);

  const auto& current = model.desktopAnimatedWallpaper();
  EXPECT_FALSE(current.isEnabled);
  EXPECT_EQ(current.animation, DesktopWallpaperAnimation::fluidSilk);
  EXPECT_EQ(current.terrainSeed, 1);
  EXPECT_EQ(current.hue, model.tessarineThemeColor().wallpaperHue());
  // The nested assignment applies first, then the outer one; both see the final value.
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0], current);
  EXPECT_EQ(applied[1], current);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(storedConfiguration(), current);
}

TEST_F(AnimatedWallpaperSetting, ANormalAssignmentAppliesOnceAndAnEqualOneIsSilent) {
  auto& model = connectedModel();
  int changes = 0;
  QObject::connect(&model, &AppModel::desktopAnimatedWallpaperChanged, [&] { ++changes; });
  auto wanted = model.desktopAnimatedWallpaper();
  wanted.animation = DesktopWallpaperAnimation::fractalTerrain;
  wanted.terrainSeed = 42;
  model.setDesktopAnimatedWallpaper(wanted);
  model.setDesktopAnimatedWallpaper(wanted);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(applied.size(), 2u);  // an equal assignment still applies
  EXPECT_EQ(storedConfiguration().terrainSeed, 42);
}

TEST_F(AnimatedWallpaperSetting, TheAccentColourCarriesItsHueAndTheDarkAppearanceReapplies) {
  auto& model = connectedModel();
  model.setTessarineThemeColor({0, 1, 0});
  EXPECT_DOUBLE_EQ(model.desktopAnimatedWallpaper().hue, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(storedConfiguration().hue, 1.0 / 3.0);
  ASSERT_FALSE(applied.empty());
  EXPECT_DOUBLE_EQ(applied.back().hue, 1.0 / 3.0);

  // A colour without a hue gives the fallback, and the setting still settles.
  model.setTessarineThemeColor({std::numeric_limits<double>::quiet_NaN(), 0, 0});
  EXPECT_EQ(model.desktopAnimatedWallpaper().hue, 0.53);

  applied.clear();
  model.setUsesDarkDesktopAppearance(true);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], model.desktopAnimatedWallpaper());
}

TEST_F(AnimatedWallpaperSetting, InPlaceEditsRunTheActionAndSurviveARelaunch) {
  auto& model = connectedModel();
  model.modifyDesktopAnimatedWallpaper([](Configuration& configuration) {
    configuration.isEnabled = true;
    configuration.focusPointCount = 5000;
  });
  EXPECT_EQ(model.desktopAnimatedWallpaper().focusPointCount, 720);
  EXPECT_FALSE(applied.empty());
  relaunch();
  const auto& relaunched = makeModel();
  EXPECT_TRUE(relaunched.desktopAnimatedWallpaper().isEnabled);
  EXPECT_EQ(relaunched.desktopAnimatedWallpaper().focusPointCount, 720);
}

// A stored wallpaper that does not read (an animation this version does not
// know, or not data at all) shows the default and stays where it is; a copy
// is kept aside once, at the first launch, so the next change loses nothing.
TEST_F(AnimatedWallpaperSetting, AStoredWallpaperThatDoesNotReadIsKeptAsideOnceBeforeAChangeReplacesIt) {
  const QString key = QStringLiteral("desktopAnimatedWallpaper");
  for (const DefaultsValue& unread :
       {DefaultsValue(QByteArray(R"({"isEnabled":true,"animation":"laterScene"})")), DefaultsValue("fluidSilk")}) {
    SCOPED_TRACE(unread.asString() ? "text" : "data");
    store().removeObject(key + QStringLiteral(".corrupt"));
    store().set(key, unread);
    EXPECT_FALSE(connectedModel().desktopAnimatedWallpaper().isEnabled);
    relaunch();
    auto& model = connectedModel();
    EXPECT_EQ(*store().storedObject(key), unread);
    model.modifyDesktopAnimatedWallpaper([](Configuration& configuration) { configuration.isEnabled = true; });
    EXPECT_TRUE(storedConfiguration().isEnabled);
    const DefaultsValue* kept = store().storedObject(key + QStringLiteral(".corrupt"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, unread);
    EXPECT_FALSE(store().hasStoredValue(key + QStringLiteral(".corrupt-2")));
    relaunch();
  }
}

}  // namespace
