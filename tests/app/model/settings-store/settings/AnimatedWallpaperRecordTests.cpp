// The animated wallpaper's settings record: reading its JSON (defaults,
// clamps, failures, a broken scene), writing it, normalising, and the
// limits a stored assistant-made scene must still hold.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/common/DesktopAnimatedWallpaper.h"

namespace {

using namespace Orvanta;
using Configuration = DesktopAnimatedWallpaperConfiguration;
using Scene = AIGeneratedWallpaper;

// Used both by itself and nested in a configuration. The mixed-case colour and the negative speed
// are deliberate, as both are allowed.
const char* const validScene =
    R"({"name":"Night","background":"#101820","layers":[{"shape":"circle","motion":"orbit","color":"#AbCdEf",)"
    R"("count":3,"x":0.2,"y":0.8,"size":0.1,"spread":0.4,"speed":-0.5,"opacity":0.9,"seed":7}]})";

// Malformed text makes parse throw and never reaches the decoder, so the cases must be valid JSON;
// the returned error is about types, names and values only.
std::expected<Configuration, KestrelwoodCore::DecodingError> read(const std::string& text) {
  return decodeDesktopAnimatedWallpaperConfiguration(nlohmann::json::parse(text));
}

struct WallpaperReadingCase {
  const char* name;
  std::string json;
  std::function<void(const Configuration&)> expect;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
// bytes, so it has to stay in the same namespace as the type.
void PrintTo(const WallpaperReadingCase& test, std::ostream* out) { *out << test.name; }

class WallpaperReading : public ::testing::TestWithParam<WallpaperReadingCase> {};

TEST_P(WallpaperReading, ReadsWithDefaultsAndNormalises) {
  auto configuration = read(GetParam().json);
  ASSERT_TRUE(configuration.has_value()) << configuration.error().message();
  GetParam().expect(*configuration);
}

// Two rows near the end lose their scene for different reasons. One lacks the seed key and cannot
// be decoded; the other decodes, but its count of 60 is above the 48 a layer may have. Neither
// fails the read of the configuration.
const WallpaperReadingCase wallpaperReadingCases[] = {
    {"an empty object is the default", "{}", [](const Configuration& c) { EXPECT_EQ(c, Configuration{}); }},
    {"nulls take the defaults", R"({"isEnabled":null,"animation":null,"opacity":null,"terrainSeed":null})",
     [](const Configuration& c) { EXPECT_EQ(c, Configuration{}); }},
    {"assistant animation without a scene switches off", R"({"animation":"aiGenerated","isEnabled":true})",
     [](const Configuration& c) {
       // The assistant animation cannot run without a scene, so normalising switches the wallpaper
       // off and also falls back to another animation.
       EXPECT_FALSE(c.isEnabled);
       EXPECT_EQ(c.animation, DesktopWallpaperAnimation::fluidSilk);
     }},
    {"numbers are clamped", R"({"opacity":0.9,"tracerCount":5,"terrainSeed":0,"terrainTilt":0.1})",
     [](const Configuration& c) {
       // The row covers both ends: 0.9 comes down to 0.65, while 5 rises to 32, 0 to 1 and 0.1 to
       // 0.25.
       EXPECT_EQ(c.opacity, 0.65);
       EXPECT_EQ(c.tracerCount, 32);
       EXPECT_EQ(c.terrainSeed, 1);
       EXPECT_EQ(c.terrainTilt, 0.25);
     }},
    {"whole numbers may be written with a fraction", R"({"fluidStreamCount":20.0,"terrainSeed":3000000000})",
     [](const Configuration& c) {
       EXPECT_EQ(c.fluidStreamCount, 20);
       // 3000000000 is beyond a signed 32-bit integer, so the number must be read in a wider type
       // before it is clamped, or it could wrap.
       EXPECT_EQ(c.terrainSeed, Configuration::maximumTerrainSeed);
     }},
    {"every field read", R"({"isEnabled":true,"animation":"audioFocusFractal","focusPattern":"sweep","hue":0.1,)"
                         R"("fractalSymmetry":4,"focusBlurSpread":0.3})",
     [](const Configuration& c) {
       EXPECT_TRUE(c.isEnabled);
       EXPECT_EQ(c.animation, DesktopWallpaperAnimation::audioFocusFractal);
       EXPECT_EQ(c.focusPattern, WallpaperFocusPattern::sweep);
       EXPECT_EQ(c.hue, 0.1);
       EXPECT_EQ(c.fractalSymmetry, 4);
       EXPECT_EQ(c.focusBlurSpread, 0.3);
     }},
    {"a valid scene is kept", std::string(R"({"animation":"aiGenerated","isEnabled":true,"generatedScene":)") +
                                  validScene + "}",
     [](const Configuration& c) {
       ASSERT_TRUE(c.generatedScene.has_value());
       EXPECT_EQ(c.generatedScene->layers.at(0).motion, Scene::Motion::orbit);
       EXPECT_EQ(c.generatedScene->layers.at(0).seed, 7);
       EXPECT_TRUE(c.isEnabled);
       EXPECT_EQ(c.animation, DesktopWallpaperAnimation::aiGenerated);
     }},
    {"a scene lacking a key is dropped without failing the read",
     R"({"animation":"aiGenerated","isEnabled":true,"opacity":0.3,"generatedScene":{"name":"N","background":"#000000",)"
     R"("layers":[{"shape":"ring","motion":"drift","color":"#ffffff","count":1,"x":0,"y":0,"size":0.1,)"
     R"("spread":0,"speed":0,"opacity":1}]}})",
     [](const Configuration& c) {
       EXPECT_FALSE(c.generatedScene.has_value());
       EXPECT_FALSE(c.isEnabled);
       // The opacity written beside the broken scene is still taken, which shows that only the
       // scene was dropped.
       EXPECT_EQ(c.opacity, 0.3);
     }},
    {"a scene that reads but breaks a limit is dropped",
     R"({"generatedScene":{"name":"N","background":"#000000","layers":[{"shape":"ring","motion":"drift",)"
     R"("color":"#ffffff","count":60,"x":0,"y":0,"size":0.1,"spread":0,"speed":0,"opacity":1,"seed":1}]}})",
     [](const Configuration& c) { EXPECT_FALSE(c.generatedScene.has_value()); }},
};

INSTANTIATE_TEST_SUITE_P(Record, WallpaperReading, ::testing::ValuesIn(wallpaperReadingCases));

// Values out of range are clamped and a broken scene is dropped, but a wrong type or name is an
// error for the whole record. Names are case-sensitive, so "Spiral" fails where "spiral" is valid;
// 1 is no boolean, true is no number, and 2.5 is refused although 20.0 is accepted.
TEST(WallpaperRecord, AWrongTypeOrUnknownNameFailsTheWholeRead) {
  for (const char* text : {R"({"animation":"plasma"})", R"({"opacity":"0.3"})", R"({"isEnabled":1})",
                           R"({"tracerCount":2.5})", R"({"focusPattern":"Spiral"})", R"({"terrainSeed":true})",
                           R"([])"}) {
    EXPECT_FALSE(read(text).has_value()) << text;
  }
}

TEST(WallpaperRecord, WritesEveryFieldInOrderAndReadsBackEqual) {
  const auto written = encodeJSON(Configuration{});
  // The count is without generatedScene, which is left out when there is none; a new field in the
  // record changes this number.
  ASSERT_EQ(written.size(), 32u);
  EXPECT_FALSE(written.contains("generatedScene"));
  // The order can be checked only because the writer uses an ordered JSON object: the plain
  // nlohmann one sorts its keys and would put "animation" before "isEnabled".
  EXPECT_EQ(written.begin().key(), "isEnabled");
  EXPECT_EQ((++written.begin()).key(), "animation");
  EXPECT_EQ(written["terrainSeed"], 7319);
  // Needed beside the check above, because the library compares 7319 and 7319.0 as equal.
  EXPECT_TRUE(written["terrainSeed"].is_number_integer());
  EXPECT_EQ(written["focusPattern"], "spiral");
  EXPECT_EQ(std::prev(written.end()).key(), "focusAudioResponse");

  // Reading normalises, so the changes must all lie within their limits and the enabled assistant
  // animation must have a valid scene; otherwise the record read back would differ from this one.
  Configuration changed;
  changed.generatedScene = decodeAIGeneratedWallpaper(nlohmann::json::parse(validScene)).value();
  changed.animation = DesktopWallpaperAnimation::aiGenerated;
  changed.isEnabled = true;
  changed.terrainSeed = 123456789;
  changed.focusPattern = WallpaperFocusPattern::radial;
  changed.meshSwirl = 0.3;
  const auto json = encodeJSON(changed);
  // When there is a scene it is written first, before isEnabled.
  EXPECT_EQ(json.begin().key(), "generatedScene");
  EXPECT_EQ(read(json.dump()).value(), changed);
}

TEST(WallpaperRecord, NormalisingClampsOnceAndForAll) {
  Configuration configuration;
  configuration.terrainTilt = 0.9;
  configuration.focusPointCount = 1000;
  // A NaN compares false with both bounds and would pass through a plain clamp, so it needs its
  // own handling and ends as 0.05. Infinity is simply brought down to the upper limit of 0.65.
  configuration.speed = std::numeric_limits<double>::quiet_NaN();
  configuration.opacity = std::numeric_limits<double>::infinity();
  configuration.glassOrbCount = -4;
  configuration.isEnabled = true;
  configuration.focusPattern = WallpaperFocusPattern::radial;
  configuration.normalize();
  EXPECT_EQ(configuration.terrainTilt, 0.82);
  EXPECT_EQ(configuration.focusPointCount, 720);
  EXPECT_EQ(configuration.speed, 0.05);
  EXPECT_EQ(configuration.opacity, 0.65);
  EXPECT_EQ(configuration.glassOrbCount, 3);
  EXPECT_TRUE(configuration.isEnabled);
  EXPECT_EQ(configuration.focusPattern, WallpaperFocusPattern::radial);
  // Normalising a second time must change nothing, so a record can be saved and read repeatedly
  // without drifting.
  auto again = configuration;
  again.normalize();
  EXPECT_EQ(again, configuration);
}

// The fields not set here keep their defaults. The unchanged scene in the table below must be
// valid, which also proves those defaults are within the limits.
Scene::Layer layer(Scene::Shape shape, std::int64_t count, double size) {
  Scene::Layer result;
  result.shape = shape;
  result.color = QStringLiteral("#abcdef");
  result.count = count;
  result.size = size;
  return result;
}

struct SceneCase {
  const char* name;
  std::function<void(Scene&)> change;
  bool valid;
};

void PrintTo(const SceneCase& test, std::ostream* out) { *out << test.name; }

class SceneLimits : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneLimits, HoldOrNot) {
  // Every row starts from this valid scene and changes one aspect, so a refusal can be traced to
  // that change.
  Scene scene{QStringLiteral("Night"), QStringLiteral("#101820"), {layer(Scene::Shape::star, 4, 0.1)}};
  GetParam().change(scene);
  EXPECT_EQ(scene.isValid(), GetParam().valid);
}

const SceneCase sceneCases[] = {
    {"the plain scene", [](Scene&) {}, true},
    {"80 characters with spaces around", [](Scene& s) { s.name = " " + QString(78, u'n') + " "; }, true},
    {"81 characters", [](Scene& s) { s.name = QString(81, u'n'); }, false},
    {"80 characters of combined letters", [](Scene& s) { s.name = QString(80, u'e').replace(0, 1, "e\u0301"); }, true},
    {"only whitespace", [](Scene& s) { s.name = QStringLiteral(" \n "); }, false},
    {"upper-case colour", [](Scene& s) { s.background = QStringLiteral("#ABCDEF"); }, true},
    {"colour without hash", [](Scene& s) { s.background = QStringLiteral("abcdef"); }, false},
    {"colour with a non-digit", [](Scene& s) { s.layers[0].color = QStringLiteral("#abcdeg"); }, false},
    {"colour too long", [](Scene& s) { s.layers[0].color = QStringLiteral("#abcdef0"); }, false},
    {"no layers", [](Scene& s) { s.layers.clear(); }, false},
    {"seven layers", [](Scene& s) { s.layers.assign(7, layer(Scene::Shape::wave, 1, 0.1)); }, false},
    {"192 objects", [](Scene& s) { s.layers.assign(4, layer(Scene::Shape::ring, 48, 0.1)); }, true},
    {"193 objects",
     [](Scene& s) {
       // Four layers of 48 make 192, and one more object makes 193. No layer exceeds its own limit
       // of 48, so the total over all layers is what refuses the scene.
       s.layers.assign(4, layer(Scene::Shape::ring, 48, 0.1));
       s.layers.push_back(layer(Scene::Shape::ring, 1, 0.1));
     },
     false},
    {"glow of exactly 1.5", [](Scene& s) { s.layers.assign(1, layer(Scene::Shape::circle, 24, 0.25)); }, true},
    {"glow above 1.5", [](Scene& s) { s.layers.assign(1, layer(Scene::Shape::circle, 24, 0.26)); }, false},
    {"rings never glow", [](Scene& s) { s.layers.assign(1, layer(Scene::Shape::ring, 24, 0.5)); }, true},
    {"count of 49", [](Scene& s) { s.layers[0].count = 49; }, false},
    {"seed of 100001", [](Scene& s) { s.layers[0].seed = 100001; }, false},
    {"speed of -1", [](Scene& s) { s.layers[0].speed = -1; }, true},
    {"size not a number", [](Scene& s) { s.layers[0].size = std::nan(""); }, false},
    {"x beyond the width", [](Scene& s) { s.layers[0].x = 1.01; }, false},
};

INSTANTIATE_TEST_SUITE_P(Scene, SceneLimits, ::testing::ValuesIn(sceneCases));

}  // namespace
