// The online match's peer records: their JSON forms, the host's checks on
// the guest's controls, press counting on both sides, and stale frames.
#include <gtest/gtest.h>

#include <functional>

#include "app/games/arena-engine/DivaderaMessages.h"
#include "core/JSONWriter.h"

using namespace Orvanta::Arena;

namespace {

// Passes the peer records of an online match both ways: through JSON and back, from a guest's
// press counter into the host's controls, and from a host's frame to the guest's engine. Press
// counts travel as running totals rather than events, so the host finds new presses by comparing a
// message with the last one it accepted, then hands them to the engine through input. The fixed
// matchID ties every valid record to one match, and otherID serves to be refused.
const auto matchID = *KestrelwoodCore::UUID::parse("11111111-2222-4333-8444-555555555555");
const auto otherID = *KestrelwoodCore::UUID::parse("99999999-2222-4333-8444-555555555555");

// Four totals and two aims are the shape the host accepts; presses[0] counts jumps and presses[1]
// attacks. The two default aims differ, so a swapped order would show.
DivaderaControls controls(std::vector<std::int64_t> presses, double axis = 0) {
  return {matchID, DivaderaInput{.axis = axis}, std::move(presses), {DivaderaAim::neutral, DivaderaAim::up}};
}

}  // namespace

TEST(DivaderaPeerRecords, JSONForms) {
  const DivaderaCommand hello{matchID, "hello", std::nullopt};
  const auto helloJSON = encode(hello);
  // An unset optional leaves its key out instead of writing null.
  EXPECT_FALSE(helloJSON.contains("hero"));
  EXPECT_EQ(helloJSON["name"], "hello");
  const DivaderaCommand ready{matchID, "ready", DivaderaHero::moth};
  EXPECT_EQ(encode(ready)["hero"], "moth");
  EXPECT_EQ(decode<DivaderaCommand>(nlohmann::json::parse(encode(ready).dump())).value(), ready);

  const auto sent = controls({3, 12, 0, 1});
  const auto json = nlohmann::json::parse(KestrelwoodCore::writeJSON(encode(sent)).value());
  EXPECT_EQ(json["presses"], nlohmann::json::parse("[3,12,0,1]"));
  EXPECT_EQ(json["aims"], nlohmann::json::parse(R"(["neutral","up"])"));
  EXPECT_FALSE(json["input"].contains("attackAim"));
  EXPECT_EQ(decode<DivaderaControls>(json).value(), sent);

  auto fractional = json;
  // A fraction has to fail rather than be cut to 3, which would pass for a real total.
  fractional["presses"][1] = 3.7;
  EXPECT_FALSE(decode<DivaderaControls>(fractional));
  auto badAim = json;
  badAim["aims"][0] = "behind";
  EXPECT_FALSE(decode<DivaderaControls>(badAim));
  auto nullHero = nlohmann::json::parse(encode(ready).dump());
  // Null reads the same as a missing key: decoding succeeds and the hero is empty.
  nullHero["hero"] = nullptr;
  EXPECT_FALSE(decode<DivaderaCommand>(nullHero)->hero);

  const DivaderaEngine engine(DivaderaStage::grove, std::vector{DivaderaHero::fox, DivaderaHero::moth}, matchID);
  const DivaderaFrame frame{engine.snapshot(), true};
  EXPECT_EQ(decode<DivaderaFrame>(nlohmann::json::parse(encode(frame).dump())).value(), frame);
}

TEST(DivaderaPeerRecords, TheHostRefusesBadControlsWhole) {
  struct Case {
    const char* what;
    DivaderaControls sent;
    bool accepted;
  };
  auto withMatch = [](DivaderaControls c, KestrelwoodCore::UUID m) {
    c.match = m;
    return c;
  };
  auto withAims = [](DivaderaControls c, std::vector<DivaderaAim> aims) {
    c.aims = std::move(aims);
    return c;
  };
  // Every row reaches a host that has already accepted 2, 5, 1, 0. {1, 9, 1, 0} is therefore
  // refused because its first total falls from 2 to 1, even though the second rises from 5 to 9.
  const Case cases[] = {
      {"counters as before", controls({2, 5, 1, 0}), true},
      {"a counter rose", controls({2, 6, 1, 0}), true},
      {"a counter of 1000001", controls({2, 5, 1000001, 0}), false},
      {"a negative counter", controls({2, 5, 1, -1}), false},
      {"axis 1.5", controls({2, 5, 1, 0}, 1.5), false},
      {"axis NaN", controls({2, 5, 1, 0}, std::numeric_limits<double>::quiet_NaN()), false},
      {"three counters", controls({2, 5, 1}), false},
      {"one aim", withAims(controls({2, 5, 1, 0}), {DivaderaAim::up}), false},
      {"three aims", withAims(controls({2, 5, 1, 0}), {DivaderaAim::up, DivaderaAim::up, DivaderaAim::up}), false},
      {"the jump counter went back", controls({1, 9, 1, 0}), false},
      {"another match", withMatch(controls({2, 6, 1, 0}), otherID), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh host for each row, because an accepted message becomes the baseline for the next
    // one.
    DivaderaRemoteControls host;
    ASSERT_TRUE(host.accept(controls({2, 5, 1, 0}), matchID));
    host.pending = {};
    const auto before = host.received;
    EXPECT_EQ(host.accept(c.sent, matchID), c.accepted);
    // Refusal is all or nothing: one bad field must keep the good fields of the same message out
    // too.
    if (!c.accepted) EXPECT_EQ(host.received, before);
  }
  DivaderaRemoteControls host;
  host.accept(controls({2, 5, 1, 0}), matchID);
  // On a fresh host nonzero totals count as new presses, so pending is cleared to let the next
  // message show what it adds by itself.
  host.pending = {};
  // Unchanged totals with a new axis: the held input is still taken over, but no press becomes
  // pending.
  auto same = controls({2, 5, 1, 0}, -1);
  EXPECT_TRUE(host.accept(same, matchID));
  EXPECT_EQ(host.remote.axis, -1);
  EXPECT_EQ(host.pending, (std::array<bool, 4>{}));
}

TEST(DivaderaPeerRecords, PressesReachTheEngineOnce) {
  DivaderaPressCounter guest;
  DivaderaRemoteControls host;
  guest.record(matchID, {.attack = true});
  // The empty record releases attack between the two presses, so the total goes from 1 to 2.
  guest.record(matchID, {});
  const auto sent = guest.record(matchID, {.attack = true, .up = true});  // two presses before a send
  EXPECT_EQ(sent.presses[1], 2);
  EXPECT_EQ(sent.aims[0], DivaderaAim::up);
  ASSERT_TRUE(host.accept(sent, matchID));

  DivaderaFighter fighter;
  // Marks attack as already held. For a pending press input has to clear this flag, or the attack
  // would look like a continued hold instead of a new press.
  fighter.previous.attack = true;
  const auto first = host.input(true, fighter);
  EXPECT_TRUE(first.attack);
  EXPECT_EQ(first.attackAim, DivaderaAim::up);
  EXPECT_FALSE(fighter.previous.attack);
  // pending keeps one flag per counter, so the two presses counted above reach the engine as one,
  // and this second call carries no aim.
  const auto second = host.input(true, fighter);
  EXPECT_FALSE(second.attackAim);  // the press is spent; the held button stays

  DivaderaPressCounter full;
  // At the maximum the total stays put. Wrapping to a smaller number would look like a counter
  // going back, which the host refuses.
  full.presses[0] = maximumPressCount;
  full.record(matchID, {.jump = true});
  EXPECT_EQ(full.presses[0], maximumPressCount);
}

TEST(DivaderaPeerRecords, StaleFramesAreRefused) {
  DivaderaEngine guest(DivaderaStage::shrine, std::vector{DivaderaHero::fox, DivaderaHero::robot}, matchID);
  guest.elapsed = 4;
  using Change = std::function<void(DivaderaSnapshot&)>;
  struct Case {
    const char* what;
    Change change;
    bool accepted;
  };
  // The guest stands at 4 seconds, so 3.9 is stale while an equal time still passes. NaN needs its
  // own row because it compares false with every number, and a plain "is it earlier" check would
  // let it in.
  const Case cases[] = {
      {"equal elapsed", [](DivaderaSnapshot&) {}, true},
      {"later", [](DivaderaSnapshot& s) { s.elapsed = 4.1; }, true},
      {"earlier", [](DivaderaSnapshot& s) { s.elapsed = 3.9; }, false},
      {"elapsed not a number", [](DivaderaSnapshot& s) { s.elapsed = std::numeric_limits<double>::quiet_NaN(); }, false},
      {"another match", [](DivaderaSnapshot& s) { s.match = otherID; }, false},
      {"five fighters", [](DivaderaSnapshot& s) { s.fighters.resize(5); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The frame is a copy of the guest's own state, so the one changed field is the sole reason
    // for a refusal.
    DivaderaFrame frame{guest.snapshot(), true};
    c.change(frame.state);
    EXPECT_EQ(acceptsFrame(guest, frame), c.accepted);
  }
}
