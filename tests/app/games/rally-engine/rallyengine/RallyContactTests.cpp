// Contact shapes and the impact tracker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TestPaths.h"
#include "app/games/rally-engine/RallyContact.h"

using namespace Orvanta::Rally;

namespace {
// Half extents of 1 give edges of 2, so two of these cubes overlap only while their centres are
// less than 2 apart on each axis.
RallyContact::Box cube(Vec3 center) { return {center, {1, 1, 1}}; }
void expectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}
}  // namespace

// The depth is the sum of the half extents less the distance of the centres, 1 + 1 - 1.5 = 0.5.
// The normal points from the first box to the second, and the point lies in the middle of the
// overlap, which runs from 0.5 to 1 along x.
TEST(RallyContact, BoxAgainstBox) {
  const auto hit = RallyContact::between(cube({0, 0, 0}), cube({1.5, 0, 0}));
  ASSERT_TRUE(hit);
  EXPECT_DOUBLE_EQ(hit->depth, 0.5);
  expectNear(hit->normal, {1, 0, 0});
  expectNear(hit->point, {0.75, 0, 0});

  // Swapping the arguments turns only the normal round; depth and point stay.
  const auto swapped = RallyContact::between(cube({1.5, 0, 0}), cube({0, 0, 0}));
  ASSERT_TRUE(swapped);
  EXPECT_DOUBLE_EQ(swapped->depth, 0.5);
  expectNear(swapped->normal, {-1, 0, 0});
  expectNear(swapped->point, {0.75, 0, 0});

  // Faces that just meet, with a depth of 0, are no contact.
  EXPECT_FALSE(RallyContact::between(cube({0, 0, 0}), cube({2, 0, 0})));
  EXPECT_FALSE(RallyContact::between(cube({0, 0, 0}), cube({0, 2.5, 0})));

  // A box turned 45 degrees about y reaches sqrt(2) along x.
  RallyContact::Box turned{{2.3, 0, 0}, {1, 1, 1}, matrix(axisAngle({0, 1, 0}, pi / 4))};
  // The turned box's edge reaches back to 2.3 - 1.414 = 0.886, past the cube's face at 1, which
  // leaves a depth of about 0.114.
  const auto corner = RallyContact::between(cube({0, 0, 0}), turned);
  ASSERT_TRUE(corner);
  EXPECT_NEAR(corner->depth, 1 + std::sqrt(2.0) - 2.3, 1e-12);
}

TEST(RallyContact, PartBoxesOfABuggy) {
  RallySetup setup;
  setup.modules = {{0, RallyModuleKind::standard, 0, 0}, {1, RallyModuleKind::wing, 0, -0.8}};
  RallyBody body;
  // One entry per wheel; the wheel boxes below hang this far under the body's centre.
  body.wheels.assign(4, setup.rideHeight);
  const auto boxes = RallyContact::partBoxes(body, setup);
  // Chassis, the wing above the chassis (the engine sits inside it), four wheels.
  ASSERT_EQ(boxes.size(), 6u);
  // The order of the boxes matters here: chassis first, then the wing, then the wheels from index
  // 2.
  EXPECT_EQ(boxes[1].center.y, setup.bodyHeight / 2 + 0.05 + 0.28);
  EXPECT_EQ(boxes[2].center.y, -setup.rideHeight);
  setup.leaningUnit = true;
  EXPECT_EQ(RallyContact::partBoxes(body, setup).size(), 7u);
  const auto enclosing = RallyContact::enclosingBox(body, setup);
  EXPECT_GE(enclosing.half.x, 1.0);
}

// The id alone varies the rock's shape. 17 and -17 match 0 exactly and -1 matches 1, as a
// remainder of the id's magnitude by 17 would give, while 16 yields another depth.
TEST(RallyContact, RocksTurnAndStretchByTheObstacleId) {
  RallySetup setup;
  RallyBody body;
  body.wheels.assign(4, setup.rideHeight);
  body.position = {0.9, 1.0, 0.3};
  const auto zero = RallyContact::rock(body, setup, 0, 0, 0, 0);
  ASSERT_TRUE(zero);
  EXPECT_GT(zero->depth, 0);
  for (std::int64_t id : {17, -17}) {
    const auto same = RallyContact::rock(body, setup, id, 0, 0, 0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->depth, zero->depth);
    EXPECT_EQ(same->normal, zero->normal);
  }
  const auto other = RallyContact::rock(body, setup, 16, 0, 0, 0);
  ASSERT_TRUE(other);
  EXPECT_NE(other->depth, zero->depth);
  EXPECT_EQ(RallyContact::rock(body, setup, -1, 0, 0, 0)->depth, RallyContact::rock(body, setup, 1, 0, 0, 0)->depth);

  body.position = {30, 1, 0};
  EXPECT_FALSE(RallyContact::rock(body, setup, 0, 0, 0, 0));
  // Above the tallest cone (2.1 x 1.15 m), nothing touches.
  body.position = {0, 2.1 * 1.15 + 2.5, 0};
  EXPECT_FALSE(RallyContact::rock(body, setup, 16, 0, 0, 0));

  // Index 6 has a different meaning in the two lists: the apex among the vertices, the downward
  // base among the normals.
  EXPECT_EQ(RallyContact::rockVertices()[6], (Vec3{0, 2.1, 0}));
  EXPECT_EQ(RallyContact::rockNormals()[6], (Vec3{0, -1, 0}));
  // A positive product means that normal k leans outward, to the same side as vertex k; one
  // flipped inward would fail.
  for (int k = 0; k < 6; ++k) EXPECT_GT(dot(RallyContact::rockNormals()[static_cast<std::size_t>(k)], RallyContact::rockVertices()[static_cast<std::size_t>(k)]), 0);
}

// The arguments after the key are the impact's strength, the threshold it must reach and the time.
// A touch lasts as long as registrations follow closely, and sounds at most once.
TEST(RallyImpactContacts, SoundsOncePerTouch) {
  using Kind = RallyImpactContacts::Kind;
  const double dt = 1.0 / 120;
  RallyImpactContacts tracker;
  const RallyImpactContacts::Key key{Kind::ground, 0, 0};
  EXPECT_TRUE(tracker.registerContact(key, 2.5, 2.0, 1.0));
  EXPECT_FALSE(tracker.registerContact(key, 9.0, 2.0, 1.0 + dt));
  // The gap of 0.13 s since the last registration ends the old touch, so this one sounds anew.
  EXPECT_TRUE(tracker.registerContact(key, 2.5, 2.0, 1.0 + dt + 0.13));

  RallyImpactContacts slow;
  EXPECT_FALSE(slow.registerContact(key, 1.0, 2.0, 1.0));
  double now = 1.0;
  // The 30 steps span 0.25 s, yet the touch goes on, since the gap counts from the latest
  // registration and not the first. A touch that began too weak stays silent even when it grows
  // stronger.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(slow.registerContact(key, 9.0, 2.0, now += dt));
  EXPECT_TRUE(slow.registerContact(key, 9.0, 2.0, now + 0.125));

  // A second registration in the same instant still may sound.
  RallyImpactContacts same;
  EXPECT_FALSE(same.registerContact(key, 1.0, 2.0, 3.0));
  EXPECT_TRUE(same.registerContact(key, 5.0, 2.0, 3.0));
  EXPECT_FALSE(same.registerContact(key, 5.0, 2.0, 3.0));
}

TEST(RallyImpactContacts, KeepsAtMost128AndPrunesOncePerSecond) {
  using Kind = RallyImpactContacts::Kind;
  RallyImpactContacts tracker;
  // The times rise with i, so key 0 is the one seen longest ago.
  for (int i = 0; i < 128; ++i) tracker.registerContact({Kind::obstacle, 0, i}, 3, 2, 0.5 + i * 1e-4);
  EXPECT_EQ(tracker.size(), 128u);
  // A key already held is only refreshed, so a full tracker drops nothing for it.
  tracker.registerContact({Kind::obstacle, 0, 5}, 3, 2, 0.6);
  EXPECT_EQ(tracker.size(), 128u);
  EXPECT_TRUE(tracker.contains({Kind::obstacle, 0, 0}));
  // A new key at the limit pushes out the one seen longest ago, key 0.
  tracker.registerContact({Kind::vehicles, 0, 1}, 3, 2, 0.6);
  EXPECT_EQ(tracker.size(), 128u);
  EXPECT_FALSE(tracker.contains({Kind::obstacle, 0, 0}));
  EXPECT_TRUE(tracker.contains({Kind::obstacle, 0, 5}));

  RallyImpactContacts pruning;
  pruning.registerContact({Kind::wall, 0, 0}, 3, 2, 5.0);
  EXPECT_EQ(pruning.pruneAt(), 6.0);
  // Seen at 5.0 and asked at 5.2 before the next prune: kept, but a new touch.
  pruning.registerContact({Kind::wall, 1, 0}, 3, 2, 5.2);
  EXPECT_TRUE(pruning.contains({Kind::wall, 0, 0}));
  EXPECT_TRUE(pruning.registerContact({Kind::wall, 0, 0}, 3, 2, 5.2));
  // 6.5 is past the prune time of 6.0, so this call also clears out the wall last seen at 5.2.
  pruning.registerContact({Kind::ground, 0, 0}, 3, 2, 6.5);
  EXPECT_FALSE(pruning.contains({Kind::wall, 1, 0}));
}

namespace {

// Why the independent contact cannot run here, or nothing.
std::optional<std::string> missingCannon(const std::string& folder) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not installed";
  if (!std::filesystem::exists(folder + "/node_modules/cannon-es/package.json")) {
    return "cannon-es is not installed (run scripts/setup, which runs npm ci in " + folder + ")";
  }
  return std::nullopt;
}

}  // namespace

TEST(RallyContact, RandomBoxPairsAgreeWithAnIndependentSeparatingAxisTest) {
  const std::string folder = ORVANTA_SOURCE_DIR "/tests/app/games/rally-engine/rallyengine/fixtures/boxes";
  if (const auto missing = missingCannon(folder)) {
    // On a CI run a missing tool fails the test, so the comparison can't drop out unnoticed;
    // elsewhere it is skipped. Both macros return from the test.
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  // A fixed linear congruential sequence: the same pairs on every run.
  std::uint64_t state = 88172645463325252ull;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the top 53 bits, and dividing by 2^53 maps them exactly into [0, 1).
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  // Centres fall within half the spread of the origin, and half extents between 0.2 and 1.2. With
  // a spread of 3, both overlapping and separate pairs turn up.
  auto randomBox = [&](double spread) {
    const Vec3 axis = normalized(Vec3{next() - 0.5, next() - 0.5, next() - 0.5});
    const Quat rotation = axisAngle(axis, next() * 2 * pi);
    return RallyContact::Box{{(next() - 0.5) * spread, (next() - 0.5) * spread, (next() - 0.5) * spread},
                             {0.2 + next(), 0.2 + next(), 0.2 + next()},
                             matrix(rotation)};
  };
  std::vector<std::pair<RallyContact::Box, RallyContact::Box>> pairs;
  nlohmann::json input = nlohmann::json::array();
  for (int i = 0; i < 400; ++i) {
    auto a = randomBox(3);
    pairs.push_back({a, randomBox(3)});
  }
  // The boxes' rotations again, as quaternions, from their axes' matrix.
  auto quaternion = [](const Matrix3& m) {
    // Each branch divides by a term that is well away from zero. A half turn about x has the
    // diagonal 1, -1, -1 and a trace of -1, so the second branch takes s = 4 and x = 1.
    const double trace = m[0].x + m[1].y + m[2].z;
    Quat q;
    if (trace > 0) {
      const double s = std::sqrt(trace + 1) * 2;
      // m[i] is the box's i-th axis, a column of the rotation. Reading it as a row would flip
      // these signs and invert the rotation.
      q = {(m[1].z - m[2].y) / s, (m[2].x - m[0].z) / s, (m[0].y - m[1].x) / s, s / 4};
    } else if (m[0].x > m[1].y && m[0].x > m[2].z) {
      const double s = std::sqrt(1 + m[0].x - m[1].y - m[2].z) * 2;
      q = {s / 4, (m[1].x + m[0].y) / s, (m[2].x + m[0].z) / s, (m[1].z - m[2].y) / s};
    } else if (m[1].y > m[2].z) {
      const double s = std::sqrt(1 + m[1].y - m[0].x - m[2].z) * 2;
      q = {(m[1].x + m[0].y) / s, s / 4, (m[2].y + m[1].z) / s, (m[2].x - m[0].z) / s};
    } else {
      const double s = std::sqrt(1 + m[2].z - m[0].x - m[1].y) * 2;
      q = {(m[2].x + m[0].z) / s, (m[2].y + m[1].z) / s, s / 4, (m[0].y - m[1].x) / s};
    }
    return normalized(q);
  };
  auto box = [&](const RallyContact::Box& b) {
    const Quat q = quaternion(b.axes);
    return nlohmann::json{{"center", {b.center.x, b.center.y, b.center.z}},
                          {"half", {b.half.x, b.half.y, b.half.z}},
                          {"rotation", {q.x, q.y, q.z, q.w}}};
  };
  for (const auto& [a, b] : pairs) input.push_back({{"a", box(a)}, {"b", box(b)}});

  char path[] = "/tmp/rally-boxes-XXXXXX";
  // mkstemp writes the final name into path, which is why that is a writable array.
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = input.dump();
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
  const std::string command = "node " + folder + "/contacts.mjs < " + path;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[65536];
  // Reads to the end of the output before pclose waits, so the script can't stall on a full pipe.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0);
  std::filesystem::remove(path);
  // With exceptions off, malformed output gives a discarded value, which the array check below
  // reports as a plain failure.
  const auto results = nlohmann::json::parse(output, nullptr, false);
  ASSERT_TRUE(results.is_array());
  ASSERT_EQ(results.size(), pairs.size());

  int touching = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto ours = RallyContact::between(pairs[i].first, pairs[i].second);
    const auto& theirs = results[i];
    // Results are matched to pairs by index. Depth and normal are compared only where both sides
    // report a touch.
    ASSERT_EQ(ours.has_value(), theirs["touch"].get<bool>()) << i;
    if (!ours) continue;
    ++touching;
    EXPECT_NEAR(ours->depth, theirs["depth"].get<double>(), 1e-9) << i;
    const Vec3 normal{theirs["normal"][0].get<double>(), theirs["normal"][1].get<double>(), theirs["normal"][2].get<double>()};
    // For unit vectors a product of 1 means the same direction, sign included, so a reversed
    // normal fails too.
    EXPECT_NEAR(dot(ours->normal, normal), 1, 1e-9) << i;
  }
  // Both outcomes are well represented.
  EXPECT_GT(touching, 80);
  // Of 400 pairs, 81 to 319 must touch; otherwise the loop could pass having hardly tested one of
  // the outcomes.
  EXPECT_LT(touching, 320);
}
