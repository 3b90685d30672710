/*
 * Drives the wallpaper commands as an assistant would and checks the reply text, the model's
 * configuration and the stored setting against each other. Each test sends a verb with JSON
 * arguments through the fixture, then reads the model that the command changed. A scene has to be
 * generated before aiGenerated can be selected, while hiding or switching the animation leaves
 * that scene in place. Refused commands are compared with snapshots of both the model and the
 * store taken beforehand.
 */
#include <gtest/gtest.h>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/control/AIModuleControlTextSources.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

using namespace Orvanta;

namespace {

// The second layer sets a motion and the first leaves it out, so both forms of a layer pass
// through the parser.
constexpr const char* twoLayerScene =
    R"({"name":"Calm starfield","background":"#000010","layers":[)"
    R"({"shape":"star","color":"#ffffff","count":40,"size":0.01},)"
    R"({"shape":"circle","color":"#3355aa","count":3,"size":0.2,"motion":"pulse"}]})";

// Closes the status text whether or not a scene is saved, so both status tests append it to the
// part that varies.
const char* const statusTail =
    "\nRendering requires the desktop monitor to be visible; it pauses when occluded, asleep, locked, or Reduce "
    "Motion is enabled. This is a local procedural wallpaper, not a video file or generated photograph.";

class WallpaperControl : public OrvantaTest::ControlFixture {
 protected:
  // The setting as the store keeps it, to show a failure wrote nothing.
  std::optional<QByteArray> storedSetting() {
    // Synchronizes before reading, so a write still pending would show up in the comparison too.
    UserDefaults::synchronizeAll();
    return store().data(QStringLiteral("desktopAnimatedWallpaper"));
  }
};

}  // namespace

TEST_F(WallpaperControl, GenerateStoresTheSceneWithTheCommandsDefaults) {
  const QString answer = reply("wallpaper", "generate", twoLayerScene);
  const auto& configuration = model().desktopAnimatedWallpaper();
  ASSERT_TRUE(configuration.generatedScene.has_value());
  EXPECT_EQ(configuration.generatedScene->name, QStringLiteral("Calm starfield"));
  EXPECT_EQ(configuration.generatedScene->layers.size(), 2u);
  EXPECT_TRUE(configuration.isEnabled);
  EXPECT_EQ(configuration.animation, DesktopWallpaperAnimation::aiGenerated);
  // The arguments carried neither speed nor opacity, so 0.45 and 0.65 are what generate fills in.
  EXPECT_EQ(configuration.speed, 0.45);
  EXPECT_EQ(configuration.opacity, 0.65);
  const QString status = QStringLiteral("Animated wallpaper enabled: true; animation: aiGenerated; speed: 0.45; "
                                        "opacity: 0.65.\nSaved generated scene: ") +
                         configuration.generatedScene->jsonText() + statusTail;
  EXPECT_EQ(answer.toStdString(), ("Wallpaper saved locally. " + status).toStdString());
  // One status text is reached three ways: in the reply after its prefix, from the free function
  // and through the text sources. They must not drift apart.
  EXPECT_EQ(animatedWallpaperStatusText(model()).toStdString(), status.toStdString());
  EXPECT_EQ(AIModuleControlTextSources(&model()).statusText(AIAppDataStatus::generatedWallpaper), status);
  EXPECT_TRUE(storedSetting().has_value());

  // Configure and show keep the scene; the whole numbers read in their shortest form.
  EXPECT_TRUE(reply("wallpaper", "configure", R"({"speed":1,"animation":"fluidSilk"})")
                  .contains("animation: fluidSilk; speed: 1.0; opacity: 0.65."));
  EXPECT_TRUE(reply("wallpaper", "hide").startsWith("Wallpaper saved locally. Animated wallpaper enabled: false;"));
  // Hiding only clears the enabled flag; the scene survives it, so show needs no new generate.
  EXPECT_TRUE(model().desktopAnimatedWallpaper().generatedScene.has_value());

  // The verbs are read as every module's are: trimmed, in any letter case.
  EXPECT_TRUE(reply("wallpaper", "Show").startsWith("Wallpaper saved locally. Animated wallpaper enabled: true;"));
  // The surrounding spaces are trimmed before the verb is matched.
  EXPECT_TRUE(reply("wallpaper", " hide ").startsWith("Wallpaper saved locally. Animated wallpaper enabled: false;"));
  EXPECT_TRUE(reply("wallpaper", "Configure", R"({"speed":0.5})").contains("speed: 0.5;"));
}

TEST_F(WallpaperControl, StatusTextWithoutAScene) {
  // Only speed and opacity are set here, so the false and fluidSilk expected below come from a
  // fresh configuration.
  model().modifyDesktopAnimatedWallpaper([](auto& configuration) {
    configuration.speed = 0.5;
    configuration.opacity = 0.3;
  });
  EXPECT_EQ(animatedWallpaperStatusText(model()).toStdString(),
            std::string("Animated wallpaper enabled: false; animation: fluidSilk; speed: 0.5; opacity: 0.3.\n"
                        "Saved generated scene: none") +
                statusTail);
}

TEST_F(WallpaperControl, FailuresNameTheFirstFaultAndStoreNothing) {
  // Puts the configuration into a known state before both snapshots are taken.
  model().modifyDesktopAnimatedWallpaper([](auto& configuration) { configuration.speed = 0.5; });
  const auto before = storedSetting();
  const auto configurationBefore = model().desktopAnimatedWallpaper();
  struct Case {
    const char* command;
    const char* arguments;
    const char* error;
  };
  // The opacity row pairs a valid animation with a value just above 0.65, so applying fields one
  // by one would show as a half-made change. The speed row does the same to generate, with a valid
  // scene beside a speed of 2. The show row proves that a field known to configure is still
  // refused by a verb that takes none.
  const Case cases[] = {
      {"configure", R"({"animation":"aiGenerated"})", "Generate a wallpaper scene before selecting aiGenerated"},
      {"configure", R"({"animation":"fluidSilk","opacity":0.7})", "opacity must be a number in 0.05...0.65"},
      {"configure", R"({"animation":"sparkle"})", "Unknown wallpaper animation"},
      {"configure", R"({"hue":0.2})", "Unknown wallpaper field 'hue'"},
      {"show", R"({"speed":0.5})", "Unknown wallpaper field 'speed'"},
      {"play", "{}", "Wallpaper supports generate, configure, show, hide"},
      {"generate", R"({"name":"x","background":"#000000","layers":[{"shape":"ring","color":"#ffffff"}],"speed":2})",
       "speed must be a number in 0.05...1.0"},
      {"generate", R"({"name":"x","background":"#000000","layers":[{"shape":"ring","color":"#fff"}]})",
       "color must be a #RRGGBB color"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.command + std::string(" ") + row.arguments);
    EXPECT_EQ(control("wallpaper", row.command, row.arguments).toStdString(),
              std::string("error: Invalid app action: ") + row.error);
    // Compared after each row and not once at the end, so the trace names the very command that
    // wrote something.
    EXPECT_EQ(storedSetting(), before);
    EXPECT_EQ(model().desktopAnimatedWallpaper(), configurationBefore);
  }
}
