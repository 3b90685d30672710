// The arena's records: plausibility rules and the JSON forms a peer reads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/games/arena-engine/DivaderaEngine.h"
#include "core/JSONWriter.h"

using namespace Orvanta::Arena;

namespace {

// Builds one snapshot with an entry in every list, then bends it one field at a time to pin two
// separate gates. isPlausible judges the values of a snapshot that already exists, while decode
// judges the shape and types of JSON before there is one. Each table row starts from a fresh
// sample or a fresh copy, so rows can be added or reordered freely. The last test stands apart and
// fixes the stage platforms.
DivaderaSnapshot sample() {
  const DivaderaHero heroes[] = {DivaderaHero::fox, DivaderaHero::golem};
  DivaderaEngine engine(DivaderaStage::grove, heroes, *KestrelwoodCore::UUID::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
  // The item has id 1 and the effect below id 2; the rows about shared ids depend on these
  // numbers.
  engine.items.push_back({1, DivaderaItemKind::star, 1, 2, 5});
  engine.effects.push_back({2, DivaderaEffectKind::hit, 0, 1, 0.3, 1, 0.45, 0.5, 1.2});
  engine.projectiles.push_back({1, 2, 3, 1.5, 0, -4, 0.3, DivaderaShot::moon, 2});
  // Only the second fighter gets an item and an attack aim, so one snapshot covers optionals both
  // present and absent.
  engine.fighters[1].item = DivaderaItemKind::hammer;
  engine.fighters[1].previous.attackAim = DivaderaAim::up;
  return engine.snapshot();
}

std::expected<DivaderaSnapshot, DecodingError> decodeText(std::string_view text) {
  auto json = KestrelwoodCore::parseJSON(text);
  // Text that isn't JSON ends in the same error type as a bad field, so callers check a single
  // result.
  if (!json) return std::unexpected(KestrelwoodCore::dataCorrupted("", "not JSON"));
  return decode<DivaderaSnapshot>(*json);
}

// A failed write throws from value(), which fails the test at once instead of passing on empty
// text.
std::string text(const DivaderaSnapshot& s) { return KestrelwoodCore::writeJSON(encode(s)).value(); }

}  // namespace

TEST(DivaderaSnapshot, PlausibilityRules) {
  using Change = std::function<void(DivaderaSnapshot&)>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Change change;
    bool plausible;
  };
  // Lifts a change to a fighter into a change to the snapshot, applied to the first fighter.
  auto fighter = [](std::function<void(DivaderaFighter&)> f) { return [f](DivaderaSnapshot& s) { f(s.fighters[0]); }; };
  // Many rows sit close to a limit: stocks 0 passes while -1 and 4 fail, and attackBuffer passes
  // at 0.14 but not at 0.15. hitMask 16 is the first value that needs a fifth bit. The winner is
  // an index, so with two fighters 1 is the last valid value. Ids must be unique within the items,
  // yet an item and an effect may share one. Growing to four fighters fills the list with default
  // ones, so that row also shows that a default fighter is plausible.
  const Case cases[] = {
      {"as made", [](DivaderaSnapshot&) {}, true},
      {"one fighter", [](DivaderaSnapshot& s) { s.fighters.resize(1); }, false},
      {"five fighters", [](DivaderaSnapshot& s) { s.fighters.resize(5); }, false},
      {"four fighters", [](DivaderaSnapshot& s) { s.fighters.resize(4); }, true},
      {"stocks 4", fighter([](auto& f) { f.stocks = 4; }), false},
      {"stocks -1", fighter([](auto& f) { f.stocks = -1; }), false},
      {"stocks 0", fighter([](auto& f) { f.stocks = 0; }), true},
      {"jumps 3", fighter([](auto& f) { f.jumps = 3; }), false},
      {"hitMask 16", fighter([](auto& f) { f.hitMask = 16; }), false},
      {"y 40", fighter([](auto& f) { f.y = 40; }), true},
      {"y -30", fighter([](auto& f) { f.y = -30; }), true},
      {"x 50", fighter([](auto& f) { f.x = 50; }), false},
      {"x -50", fighter([](auto& f) { f.x = -50; }), false},
      {"vx 100", fighter([](auto& f) { f.vx = 100; }), true},
      {"attackBuffer 0.14", fighter([](auto& f) { f.attackBuffer = 0.14; }), true},
      {"attackBuffer 0.15", fighter([](auto& f) { f.attackBuffer = 0.15; }), false},
      {"stun 9.9", fighter([](auto& f) { f.stun = 9.9; }), true},
      {"travel 5e6", fighter([](auto& f) { f.travel = 5e6; }), true},
      {"travel 2e7", fighter([](auto& f) { f.travel = 2e7; }), false},
      {"NaN facing", fighter([nan](auto& f) { f.facing = nan; }), false},
      {"NaN shieldStun", fighter([nan](auto& f) { f.shieldStun = nan; }), false},
      {"axis 1.5 held before", fighter([](auto& f) { f.previous.axis = 1.5; }), false},
      {"winner = count", [](DivaderaSnapshot& s) { s.winner = 2; }, false},
      {"winner 1", [](DivaderaSnapshot& s) { s.winner = 1; }, true},
      {"two items share an id", [](DivaderaSnapshot& s) { s.items.push_back(s.items[0]); }, false},
      {"an item and an effect share an id", [](DivaderaSnapshot& s) { s.items[0].id = 2; }, true},
      {"effect duration 0.05", [](DivaderaSnapshot& s) { s.effects[0].duration = 0.05; }, false},
      {"effect angle 7.5", [](DivaderaSnapshot& s) { s.effects[0].angle = 7.5; }, false},
      {"effect of a sixth fighter", [](DivaderaSnapshot& s) { s.effects[0].player = 5; }, false},
      {"projectile vx 36", [](DivaderaSnapshot& s) { s.projectiles[0].vx = 36; }, false},
      {"projectile age 5.0000001", [](DivaderaSnapshot& s) { s.projectiles[0].age = 5.0000001; }, false},
      {"elapsed -0.1", [](DivaderaSnapshot& s) { s.elapsed = -0.1; }, false},
      {"remaining infinite", [](DivaderaSnapshot& s) { s.remaining = INFINITY; }, false},
      {"13 projectiles", [](DivaderaSnapshot& s) { s.projectiles.resize(13, s.projectiles[0]); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, as the change is applied in place.
    auto s = sample();
    c.change(s);
    EXPECT_EQ(s.isPlausible(), c.plausible);
  }
}

TEST(DivaderaSnapshot, RoundTripsAndLeavesAbsentOptionsOut) {
  const auto s = sample();
  const auto json = encode(s);
  // sample parses this id from lower case; the writer always gives it back in upper case here, so
  // comparing ids as text would need care.
  EXPECT_EQ(json["match"], "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
  EXPECT_FALSE(json.contains("winner"));
  EXPECT_FALSE(json["fighters"][0].contains("item"));
  EXPECT_EQ(json["fighters"][1]["item"], "hammer");
  EXPECT_FALSE(json["fighters"][0]["previous"].contains("attackAim"));
  EXPECT_FALSE(json["fighters"][0]["previous"].contains("specialAim"));
  EXPECT_EQ(json["fighters"][0].size(), 38u);  // 39 fields, the item left out
  auto back = decodeText(text(s));
  // The message is evaluated only when the assertion fails, so error() isn't called on a result
  // that holds a value.
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, s);
}

TEST(DivaderaSnapshot, DecodingIsStrict) {
  // Parsed from written text, so numbers have the types that a received message would give them.
  const auto good = nlohmann::json::parse(text(sample()));
  using Change = std::function<void(nlohmann::json&)>;
  struct Case {
    const char* what;
    Change change;
    bool decodes;
  };
  // A number with a zero fraction such as 1.0 is taken as an integer, but 0.7 is refused instead
  // of rounded. 4294967296 is 2 to the power 32 and would become 0 if cut to 32 bits, so the range
  // has to be checked before narrowing. Optionals may be null and unknown keys are ignored, while
  // a missing required field such as travel is an error.
  const Case cases[] = {
      {"winner null", [](auto& j) { j["winner"] = nullptr; }, true},
      {"winner 3.0", [](auto& j) { j["winner"] = 1.0; }, true},
      {"winner 3.7", [](auto& j) { j["winner"] = 0.7; }, false},
      {"stocks 3.7", [](auto& j) { j["fighters"][0]["stocks"] = 3.7; }, false},
      {"hitMask as text", [](auto& j) { j["fighters"][0]["hitMask"] = "1"; }, false},
      {"no travel", [](auto& j) { j["fighters"][0].erase("travel"); }, false},
      {"hero unknown", [](auto& j) { j["fighters"][0]["hero"] = "dragon"; }, false},
      {"aim unknown", [](auto& j) { j["fighters"][0]["previous"]["attackAim"] = "back"; }, false},
      {"item null", [](auto& j) { j["fighters"][1]["item"] = nullptr; }, true},
      {"an unknown key", [](auto& j) { j["fighters"][0]["colour"] = 3; }, true},
      {"match not a UUID", [](auto& j) { j["match"] = "match-1"; }, false},
      {"match lower case", [](auto& j) { j["match"] = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"; }, true},
      {"fighters not a list", [](auto& j) { j["fighters"] = 2; }, false},
      {"kind unknown", [](auto& j) { j["projectiles"][0]["kind"] = "laser"; }, false},
      {"id huge", [](auto& j) { j["items"][0]["id"] = 1e300; }, false},
      {"owner beyond int", [](auto& j) { j["projectiles"][0]["owner"] = 4294967296ll; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, so that good stays unchanged for the rows that follow.
    auto json = good;
    c.change(json);
    auto s = decode<DivaderaSnapshot>(json);
    EXPECT_EQ(s.has_value(), c.decodes);
  }
  auto absent = good;
  absent.erase("winner");
  EXPECT_FALSE(decode<DivaderaSnapshot>(absent)->winner);
}

TEST(DivaderaStagePlatforms, FixedLayouts) {
  EXPECT_EQ(platforms(DivaderaStage::shrine).size(), 4u);
  EXPECT_EQ(platforms(DivaderaStage::grove).size(), 3u);
  // Asserted rather than expected, because the next line indexes the third platform and would read
  // past a shorter list.
  ASSERT_EQ(platforms(DivaderaStage::foundry).size(), 5u);
  EXPECT_DOUBLE_EQ(platforms(DivaderaStage::foundry)[2].y, 2.6);
  // Equal data pointers mean that both calls return one stored layout instead of building a new
  // one each time.
  EXPECT_EQ(platforms(DivaderaStage::grove).data(), platforms(DivaderaStage::grove).data());
}
