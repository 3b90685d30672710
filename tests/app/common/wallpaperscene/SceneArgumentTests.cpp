/*
 * Feeds wallpaper scenes written as JSON to AIGeneratedWallpaper::fromArguments and checks either
 * the exact refusal text or the scene that comes out. The table test edits a fresh valid scene for
 * each row; where a fault can also sit in a stored record, the same scene is filled with defaults,
 * decoded and must get the same verdict from isValid(). The other tests fix the values given to
 * absent keys and the exact text of jsonText(). Scenes are ordered_json, so keys stay in the order
 * a test adds them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/common/DesktopAnimatedWallpaperScene.h"

using Orvanta::AIGeneratedWallpaper;
using Json = nlohmann::ordered_json;

namespace {

// Count and size are the two figures the scene-wide limits add up: 12 circles of size 0.25 weigh
// 12 × 0.0625 = 0.75, so two such layers reach the glow limit of 1.5 exactly. Other keys are left
// to the defaults.
Json circleLayer(int count, double size) { return Json{{"shape", "circle"}, {"color", "#112233"}, {"count", count}, {"size", size}}; }

Json baseScene() {
  return Json{{"name", "Calm"}, {"background", "#000010"}, {"layers", Json::array({circleLayer(1, 0.04)})}};
}

// Fills every key a stored scene needs with the assistant's defaults, so the
// record can be read and checked on its own.
Json completed(Json scene) {
  int index = 0;
  for (auto& layer : scene["layers"]) {
    // Raised before use, so the first layer gets seed 1, as fromArguments gives it; a count from 0
    // would break the equality check on accepted rows.
    ++index;
    const Json defaults{{"motion", "drift"}, {"count", 1}, {"x", 0.5},       {"y", 0.5},
                        {"size", 0.04},      {"spread", 0.5}, {"speed", 0.2}, {"opacity", 0.8}, {"seed", index}};
    for (const auto& [key, value] : defaults.items()) {
      // Only absent keys are filled, so a value that a row has put out of range, such as count 49,
      // reaches the decoder unchanged. A layer that is not an object would throw here, so its row
      // must stay out of the record check.
      if (!layer.contains(key)) layer[key] = value;
    }
  }
  return scene;
}

struct SceneCase {
  const char* what;
  std::function<void(Json&)> edit;
  const char* error;     // nullptr: the scene is accepted
  bool holdsInRecord;    // the fault can live in a stored record, so isValid() must agree
};

// The rows pass an e followed by a combining accent, three bytes that read as one character; 80 of
// them are 240 bytes and still fit the limit of 80.
std::string repeated(const char* grapheme, int times) {
  std::string text;
  for (int index = 0; index < times; ++index) text += grapheme;
  return text;
}

}  // namespace

TEST(AIGeneratedWallpaperArguments, TableOfScenes) {
  const SceneCase cases[] = {
      {"capitalised key", [](Json& s) { s["layers"][0]["Shape"] = "circle"; }, "Unknown wallpaper field 'Shape'", false},
      {"first unknown key in order",
       [](Json& s) {
         // Added before alpha and kept in that order, yet alpha is the key reported: the first one
         // is chosen by name, not by position.
         s["layers"][0]["zeta"] = 1;
         s["layers"][0]["alpha"] = 1;
       },
       "Unknown wallpaper field 'alpha'", false},
      {"unknown scene key", [](Json& s) { s["hue"] = 0.5; }, "Unknown wallpaper field 'hue'", false},
      {"count 2.5", [](Json& s) { s["layers"][0]["count"] = 2.5; }, "count must be a whole number in 1.0...48.0", false},
      {"count 48", [](Json& s) { s["layers"][0]["count"] = 48; }, nullptr, true},
      {"count 49", [](Json& s) { s["layers"][0]["count"] = 49; }, "count must be a whole number in 1.0...48.0", true},
      {"count as a string", [](Json& s) { s["layers"][0]["count"] = "3"; }, "count must be a whole number in 1.0...48.0",
       false},
      {"size below range", [](Json& s) { s["layers"][0]["size"] = 0.001; }, "size must be a number in 0.002...0.5", true},
      {"speed as bool", [](Json& s) { s["layers"][0]["speed"] = true; }, "speed must be a number in -1.0...1.0", false},
      {"seed above range", [](Json& s) { s["layers"][0]["seed"] = 100001; },
       "seed must be a whole number in 0.0...100000.0", true},
      {"missing shape", [](Json& s) { s["layers"][0].erase("shape"); }, "shape must be a string", false},
      {"unknown motion", [](Json& s) { s["layers"][0]["motion"] = "spin"; },
       "shape: circle/ring/star/wave; motion: drift/orbit/pulse/still", false},
      {"80 graphemes", [](Json& s) { s["name"] = repeated("e\xcc\x81", 80); }, nullptr, true},
      {"81 graphemes", [](Json& s) { s["name"] = repeated("e\xcc\x81", 81); }, "name must contain 1...80 characters", true},
      {"spaces only", [](Json& s) { s["name"] = "   \n"; }, "name must contain 1...80 characters", true},
      {"#abcdef", [](Json& s) { s["background"] = "#abcdef"; }, nullptr, true},
      {"#ABCDEF", [](Json& s) { s["background"] = "#ABCDEF"; }, nullptr, true},
      {"no hash", [](Json& s) { s["background"] = "abcdef"; }, "background must be a #RRGGBB color", true},
      {"not hex", [](Json& s) { s["background"] = "#abcdeg"; }, "background must be a #RRGGBB color", true},
      {"too long", [](Json& s) { s["background"] = "#abcdef0"; }, "background must be a #RRGGBB color", true},
      {"layer colour", [](Json& s) { s["layers"][0]["color"] = "#12345"; }, "color must be a #RRGGBB color", true},
      {"no layers", [](Json& s) { s["layers"] = Json::array(); }, "layers must contain 1...6 layer objects", true},
      {"layer not an object", [](Json& s) { s["layers"][0] = 3; }, "Each layer must be an object", false},
      {"192 objects",
       [](Json& s) { s["layers"] = Json::array({circleLayer(48, 0.01), circleLayer(48, 0.01), circleLayer(48, 0.01), circleLayer(48, 0.01)}); },
       nullptr, true},
      {"193 objects",
       [](Json& s) {
         // 4 × 48 + 1 = 193 objects in five layers, within the limit of six. At size 0.01 the glow
         // sum is 193 × 0.0001 = 0.0193, so only the object total can refuse the scene.
         s["layers"] = Json::array({circleLayer(48, 0.01), circleLayer(48, 0.01), circleLayer(48, 0.01),
                                    circleLayer(48, 0.01), circleLayer(1, 0.01)});
       },
       "Use at most 192 total objects across all layers", true},
      {"glow exactly 1.5",
       [](Json& s) { s["layers"] = Json::array({circleLayer(12, 0.25), circleLayer(12, 0.25)}); }, nullptr, true},
      {"glow with size 0.26",
       [](Json& s) { s["layers"] = Json::array({circleLayer(12, 0.25), circleLayer(12, 0.26)}); },
       "Reduce glow count or size: sum of circle count × size² must be at most 1.5", true},
      {"rings carry no glow",
       [](Json& s) {
         // 48 × 0.5² would be 12, eight times the glow limit; acceptance shows that rings are left
         // out of the sum.
         Json ring = circleLayer(48, 0.5);
         ring["shape"] = "ring";
         s["layers"] = Json::array({ring});
       },
       nullptr, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    Json scene = baseScene();
    row.edit(scene);
    const auto built = AIGeneratedWallpaper::fromArguments(scene);
    if (row.error) {
      ASSERT_FALSE(built.has_value());
      EXPECT_EQ(built.error().toStdString(), row.error);
    } else {
      ASSERT_TRUE(built.has_value()) << built.error().toStdString();
      EXPECT_TRUE(built->isValid());
    }
    if (!row.holdsInRecord) continue;
    // The plain json type sorts keys by name, so the record reaches the decoder in another order
    // than the scene had. It must decode even for refused rows: count 49 is read, and isValid()
    // then turns it down.
    const auto stored = Orvanta::decodeAIGeneratedWallpaper(nlohmann::json::parse(completed(scene).dump()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->isValid(), built.has_value());
    if (built) EXPECT_EQ(*stored, *built);
  }
}

TEST(AIGeneratedWallpaperArguments, KeepsTheNameUntrimmedAndFillsDefaultsAndSeeds) {
  Json scene = baseScene();
  scene["name"] = " Calm starfield ";
  scene["speed"] = 0.3;  // the command's own key, allowed beside the scene
  scene["layers"] = Json::array({Json{{"shape", "star"}, {"color", "#ffffff"}},
                                 Json{{"shape", "wave"}, {"color", "#ffffff"}, {"motion", "still"}},
                                 Json{{"shape", "ring"}, {"color", "#ffffff"}, {"seed", 0}}});
  const auto built = AIGeneratedWallpaper::fromArguments(scene);
  ASSERT_TRUE(built.has_value()) << built.error().toStdString();
  EXPECT_EQ(built->name, QStringLiteral(" Calm starfield "));
  ASSERT_EQ(built->layers.size(), 3u);
  EXPECT_EQ(built->layers[0].seed, 1);
  EXPECT_EQ(built->layers[1].seed, 2);
  // An explicit 0 is a seed in range and must not be mistaken for an absent one, which would give
  // 3 here.
  EXPECT_EQ(built->layers[2].seed, 0);
  EXPECT_EQ(built->layers[1].motion, AIGeneratedWallpaper::Motion::still);
  EXPECT_EQ(built->layers[0].motion, AIGeneratedWallpaper::Motion::drift);
  EXPECT_EQ(built->layers[0].size, 0.04);
  EXPECT_EQ(built->layers[0].opacity, 0.8);

  Json unseeded = baseScene();
  unseeded["layers"] = Json::array({circleLayer(1, 0.04), circleLayer(1, 0.04), circleLayer(1, 0.04)});
  const auto seeded = AIGeneratedWallpaper::fromArguments(unseeded);
  ASSERT_TRUE(seeded.has_value());
  EXPECT_EQ(seeded->layers[0].seed, 1);
  EXPECT_EQ(seeded->layers[1].seed, 2);
  EXPECT_EQ(seeded->layers[2].seed, 3);
}

TEST(AIGeneratedWallpaperArguments, JSONTextIsCompactInFieldOrder) {
  Json scene = baseScene();
  scene["name"] = "a/b";
  const auto built = AIGeneratedWallpaper::fromArguments(scene);
  ASSERT_TRUE(built.has_value());
  // Motion stands before color although the input never gave it, so the order is the writer's own;
  // the slash in the name is escaped, and count is written as a whole number.
  EXPECT_EQ(built->jsonText().toStdString(),
            R"({"name":"a\/b","background":"#000010","layers":[{"shape":"circle","motion":"drift","color":"#112233",)"
            R"("count":1,"x":0.5,"y":0.5,"size":0.04,"spread":0.5,"speed":0.2,"opacity":0.8,"seed":1}]})");
}
