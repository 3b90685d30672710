// The engine: construction, events, the fixed step with its countdown and
// finish rules, the dynamics' requests and falls, obstacle and vehicle
// contacts, the computer drivers, and whole races that replay byte for byte
// in another process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "TestPaths.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "core/JSONWriter.h"

using namespace Orvanta::Rally;

namespace {

// One input for each body, since a step given any other count is refused.
std::vector<RallyInput> neutral(const RallyEngine& engine) { return std::vector<RallyInput>(engine.bodies.size()); }

void skipCountdown(RallyEngine& engine) {
  while (engine.countdown > 0) engine.step(neutral(engine));
}

// Ordered JSON keeps the fields in the order they were written, so equal bodies give equal text
// and whole states can be compared as strings.
std::string bodiesText(const RallyEngine& engine) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& body : engine.bodies) all.push_back(encodeJSON(body));
  return KestrelwoodCore::writeJSON(all).value();
}

// Six is the largest field raced here; a list of seven is replaced as a whole by the engine, which
// one test relies on.
std::vector<RallySetup> presets(int count) {
  std::vector<RallySetup> setups;
  for (int i = 0; i < count; ++i) setups.push_back(RallySetup::preset(i));
  return setups;
}

// Runs a race of computer racers to its end (or a time limit), four steps a
// tick as the session does; every tick's body JSON goes to `trace` when given.
void race(RallyEngine& engine, double limit, std::string* trace = nullptr) {
  int steps = 0;
  // The limit is in race time, which stays at 0 during the countdown, so those steps run, and are
  // traced, on top of it.
  while (!engine.finished && engine.elapsed < limit) {
    std::vector<RallyInput> inputs;
    // All the racers decide on the same state before anything moves. Each is asked exactly once a
    // step and in index order, because the drivers keep a plan and progress checks between calls.
    for (int i = 0; i < static_cast<int>(engine.bodies.size()); ++i) inputs.push_back(engine.computerInput(i));
    engine.step(inputs);
    // Steps are counted only while a trace is wanted; a line then follows steps 4, 8, 12 and so
    // on.
    if (trace && ++steps % 4 == 0) *trace += bodiesText(engine) + "\n";
  }
}

// The same race in a forked child; its trace comes back through a pipe.
std::string raceInChild(std::int64_t seed, RallyStage stage, int racers, double limit) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // The child only writes, so it gives up the reading end.
    close(fds[0]);
    // The engine is built afresh in the child, not inherited. Its 500 m must match the distance
    // the comparing test uses.
    RallyEngine engine(seed, presets(racers), stage, 500);
    std::string trace;
    race(engine, limit, &trace);
    std::size_t written = 0;
    // A write to a pipe may take only part of the data, so the loop goes on from where the last
    // one stopped.
    while (written < trace.size()) {
      const ssize_t n = write(fds[1], trace.data() + written, trace.size() - written);
      if (n <= 0) _exit(2);
      written += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    // Leaves without running exit handlers or flushing buffers copied from the parent, so the
    // child neither goes on with the tests nor prints their output twice.
    _exit(0);
  }
  // The parent has to close its copy of the writing end, or the read below would never see the end
  // of the data.
  close(fds[1]);
  std::string out;
  char buffer[65536];
  // Reading comes before waiting: a trace larger than the pipe's buffer would block the child in
  // its write while the parent waited for it to exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The message can't equal a trace of JSON lines, so a child that failed makes the comparison
  // fail too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string("child failed");
}

}  // namespace

TEST(RallyEngine, ConstructionReplacesBadInput) {
  struct Case {
    double distance, kept;
  };
  // Finite distances are clamped to 500 to 10000 m; infinity and NaN have no nearest value and
  // become the 2000 m default.
  for (const auto& c : {Case{100, 500}, Case{50000, 10000}, Case{1234, 1234},
                        Case{std::numeric_limits<double>::infinity(), 2000}, Case{std::nan(""), 2000}}) {
    EXPECT_EQ(RallyEngine(1, {}, RallyStage::desert, c.distance).distance, c.kept);
  }
  RallySetup bad;
  bad.axles = 5;
  // One bad setup discards the whole list, and the engine starts with two default ones. Too long a
  // list, next, ends the same way.
  EXPECT_EQ(RallyEngine(1, {bad}, RallyStage::desert, 2000).setups, (std::vector<RallySetup>{{}, {}}));
  EXPECT_EQ(RallyEngine(1, presets(7), RallyStage::desert, 2000).setups, (std::vector<RallySetup>{{}, {}}));

  RallyEngine two(1, presets(2), RallyStage::desert, 2000);
  // The grid is centred on x 0 and widens with the field: two racers stand at -4 and 4, four reach
  // from -9 to 9.
  EXPECT_EQ(two.bodies[0].position.x, -4);
  EXPECT_EQ(two.bodies[1].position.x, 4);
  EXPECT_EQ(two.bodies[0].position.y, *two.groundHeight(-4, 0) + 0.85 + 0.48);
  RallyEngine four(1, presets(4), RallyStage::desert, 2000);
  EXPECT_EQ(four.bodies[0].position.x, -9);
  EXPECT_EQ(four.bodies[3].position.x, 9);
  EXPECT_EQ(four.bodies[3].wheels, std::vector<double>(4, 1.25));
  // The last jump is set ten seconds before the start, so the pause between jumps can't hold back
  // the first one.
  EXPECT_EQ(four.jumpAt, std::vector<double>(4, -10.0));
}

TEST(RallyEngine, KeepsTheLast24EventsAndCountsOn) {
  RallyEngine engine(1, {}, RallyStage::desert, 2000);
  // A cooldown of 0 lets the same event through 25 times in a row. The ids run from 1 to 25, so
  // dropping the oldest leaves 2 to 25.
  for (int i = 0; i < 25; ++i) engine.emit(RallyEventKind::go, 0, std::nullopt, std::nullopt, 0);
  ASSERT_EQ(engine.events.size(), 24u);
  EXPECT_EQ(engine.events.front().id, 2);
  EXPECT_EQ(engine.events.back().id, 25);
  // A cooldown holds the same racer's kind back, not another racer's.
  engine.emit(RallyEventKind::horn, 0, std::nullopt, std::nullopt, 0.5);
  engine.emit(RallyEventKind::horn, 0, std::nullopt, std::nullopt, 0.5);
  engine.emit(RallyEventKind::horn, 1, std::nullopt, std::nullopt, 0.5);
  // Three horns were asked for but only two got a number, 26 and 27: an event held back uses up no
  // id.
  EXPECT_EQ(engine.eventID, 27);
}

TEST(RallyEngine, CountdownEventsAtSteps121241And361) {
  RallyEngine engine(1, {}, RallyStage::desert, 2000);
  std::vector<std::pair<int, RallyEventKind>> seen;
  for (int step = 1; step <= 362; ++step) {
    const auto before = engine.events.size();
    engine.step(neutral(engine));
    // Comparing sizes works only while the list is below its cap of 24; a full list would no
    // longer grow.
    if (engine.events.size() > before) {
      seen.push_back({step, engine.events.back().kind});
      EXPECT_EQ(engine.events.back().player, 0);
    }
    // The step that says go doesn't count as race time yet; step 362 is the first that does.
    if (step == 361) EXPECT_EQ(engine.elapsed, 0);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, RallyEventKind>>{
                      {121, RallyEventKind::countdown}, {241, RallyEventKind::countdown}, {361, RallyEventKind::go}}));
  EXPECT_EQ(engine.elapsed, stepLength);
}

TEST(RallyEngine, BadStepInputChangesNothing) {
  RallyEngine engine(1, {}, RallyStage::desert, 2000);
  skipCountdown(engine);
  const std::string before = bodiesText(engine);
  const double elapsed = engine.elapsed;
  auto wrong = neutral(engine);
  // The first case has three inputs for two racers. The others spoil one field each: a throttle
  // above 1, a negative counter, a NaN and a counter above 1,000,000,000.
  std::vector<std::vector<RallyInput>> cases{std::vector<RallyInput>(3), wrong, wrong, wrong, wrong};
  cases[1][0].throttle = 1.5;
  cases[2][1].lights = -1;
  cases[3][0].steering = std::nan("");
  cases[4][1].horn = 1'000'000'001;
  // One bad field, whichever racer it belongs to, refuses the step for everyone: no body moves and
  // the clock stands still.
  for (const auto& inputs : cases) {
    engine.step(inputs);
    EXPECT_EQ(bodiesText(engine), before);
    EXPECT_EQ(engine.elapsed, elapsed);
  }
}

TEST(RallyEngine, FinishRules) {
  RallyEngine two(1, {}, RallyStage::desert, 2000);
  // With two racers and the other one still at z 0, 200 m are enough to win, long before the 2000
  // m line.
  two.bodies[1].position.z = 199;
  two.checkFinish();
  EXPECT_FALSE(two.finished);
  two.bodies[1].position.z = 200;
  two.checkFinish();
  EXPECT_TRUE(two.finished);
  EXPECT_EQ(two.winner, 1);
  EXPECT_EQ(two.events.back().kind, RallyEventKind::win);
  EXPECT_EQ(two.events.back().player, 1);

  RallyEngine three(1, presets(3), RallyStage::desert, 600);
  // With three racers a 599 m lead ends nothing; only the line at 600 does.
  three.bodies[2].position.z = 599;
  three.checkFinish();
  EXPECT_FALSE(three.finished);
  three.bodies[2].position.z = 600;
  // Two racers reach the line together at the same z, and the lower index wins.
  three.bodies[1].position.z = 600;
  three.checkFinish();
  EXPECT_EQ(three.winner, 1);

  RallyEngine standing(1, presets(3), RallyStage::desert, 600);
  // The last racer standing wins without having covered any distance.
  standing.bodies[0].fallen = standing.bodies[2].fallen = true;
  standing.checkFinish();
  EXPECT_EQ(standing.winner, 1);

  RallyEngine none(1, {}, RallyStage::desert, 600);
  none.bodies[0].fallen = none.bodies[1].fallen = true;
  none.checkFinish();
  EXPECT_TRUE(none.finished);
  // With nobody left the race still ends, without a winner, and its event carries player 0.
  EXPECT_FALSE(none.winner);
  EXPECT_EQ(none.events.back().player, 0);

  RallyEngine alone(1, presets(1), RallyStage::desert, 600);
  // A racer who started alone can drive far past the 600 m line without ending the race.
  alone.bodies[0].position.z = 5000;
  alone.checkFinish();
  EXPECT_FALSE(alone.finished);
}

TEST(RallyDynamics, ThrottleReversesOrBrakesByForwardSpeed) {
  struct Case {
    double speed;
    bool reversing;
    double motorLoad;
  };
  // Full reverse throttle brakes at 5 m/s, without motor load; at 0.5 m/s it drives backwards with
  // a load of 0.65; at -13 m/s it still counts as reversing, but the motor no longer pushes.
  for (const auto& c : {Case{5, false, 0}, Case{0.5, true, 0.65}, Case{-13, true, 0}}) {
    RallyEngine engine(1, {}, RallyStage::desert, 2000);
    engine.bodies[0].velocity = {0, 0, c.speed};
    RallyInput input;
    input.throttle = -1;
    engine.integrateBody(0, input);
    EXPECT_EQ(engine.bodies[0].reversing, c.reversing) << c.speed;
    EXPECT_EQ(engine.bodies[0].motorLoad, c.motorLoad) << c.speed;
  }
}

TEST(RallyDynamics, RequestCountersActOnce) {
  RallyEngine engine(1, {}, RallyStage::desert, 2000);
  skipCountdown(engine);
  for (int i = 0; i < 120; ++i) engine.step(neutral(engine));  // settle on the springs
  auto inputs = neutral(engine);
  // These fields are running counts, not button states: a request is a count higher than the last
  // one seen, so sending the same input again asks for nothing new.
  inputs[0].action = 1;
  inputs[0].lights = 1;
  inputs[0].horn = 1;
  engine.step(inputs);
  EXPECT_EQ(engine.jumpAt[0], engine.elapsed);
  EXPECT_TRUE(engine.bodies[0].headlights);
  const double jumpedAt = engine.elapsed;
  for (int i = 0; i < 10; ++i) engine.step(inputs);
  // The light request toggles, so acting on the repeated count would have switched the lights off
  // again.
  EXPECT_TRUE(engine.bodies[0].headlights);
  EXPECT_LT(engine.bodies[0].wheels[0], engine.setups[0].rideHeight + 0.5);
  for (int i = 0; i < 50; ++i) engine.step(inputs);
  // This is a real new jump request, 61 steps after the first, and only the pause between jumps
  // refuses it.
  inputs[0].action = 2;
  engine.step(inputs);
  EXPECT_EQ(engine.jumpAt[0], jumpedAt);  // 0.5 s later: too soon
  int lights = 0, horns = 0;
  for (const auto& e : engine.events) {
    lights += e.kind == RallyEventKind::light;
    horns += e.kind == RallyEventKind::horn;
  }
  EXPECT_EQ(lights, 1);
  EXPECT_EQ(horns, 1);
}

TEST(RallyDynamics, ATippedBuggyRecoversAfterItsPause) {
  RallyEngine engine(1, {}, RallyStage::desert, 2000);
  skipCountdown(engine);
  engine.bodies[0].rotation = axisAngle({0, 0, 1}, pi / 2);  // on its side
  // The pause is measured from recoveryAt: 5 - 4.0 = 1.0 s is too short, while 5 - 3.4 = 1.6 s
  // below is enough.
  engine.elapsed = 5;
  engine.recoveryAt[0] = 4.0;
  RallyInput input;
  input.action = 1;
  engine.integrateBody(0, input);
  EXPECT_EQ(engine.recoveryAt[0], 4.0);
  engine.recoveryAt[0] = 3.4;
  // The first attempt moved the body, so its motion is cleared; otherwise the upward kick couldn't
  // be measured cleanly.
  engine.bodies[0].velocity = {};
  engine.bodies[0].angular = {};
  input.action = 2;
  const auto body = engine.bodies[0];
  // The recovery runs on a copy, so the original keeps its 3.4 and the computer can be asked about
  // the same 1.6 s.
  RallyEngine copy = engine;
  copy.integrateBody(0, input);
  EXPECT_EQ(copy.recoveryAt[0], 5.0);
  EXPECT_EQ(copy.events.back().kind, RallyEventKind::recover);
  // The kick is 7 m/s upwards; the tolerance leaves room for what else one step does to the speed.
  EXPECT_NEAR(copy.bodies[0].velocity.y - body.velocity.y, 7.0, 0.1);
  // The computer asks for a recovery only once 1.8 s have passed.
  EXPECT_EQ(engine.computerInput(0).action, engine.actions[0]);
  // Now 5 - 3.1 = 1.9 s have passed, over the computer's 1.8, so it raises the action count by
  // one.
  engine.recoveryAt[0] = 3.1;
  EXPECT_EQ(engine.computerInput(0).action, engine.actions[0] + 1);
  RallyEngine sideways = engine;
  sideways.integrateBody(0, RallyInput{});
  // On its side the buggy finds no ground under its wheels, and each of them reads the full ride
  // height.
  for (double w : sideways.bodies[0].wheels) EXPECT_EQ(w, sideways.setups[0].rideHeight);
}

TEST(RallyDynamics, LeavingTheCourseFalls) {
  RallyEngine engine(1, {}, RallyStage::desert, 2000);
  skipCountdown(engine);
  engine.step(neutral(engine));
  // This is 12.02 m beyond the edge at 31.68, far enough out to count as a fall within a single
  // integration.
  engine.bodies[0].position.x = 43.7;
  engine.integrateBody(0, RallyInput{});
  const auto& body = engine.bodies[0];
  // A fall sets both the flag and the record with its time, and the body must still pass its own
  // validity check afterwards.
  EXPECT_TRUE(body.fallen);
  ASSERT_TRUE(body.fall);
  EXPECT_EQ(body.fall->time, engine.elapsed);
  EXPECT_EQ(engine.events.back().kind, RallyEventKind::fall);
  EXPECT_TRUE(body.isValid());

  // Driven off the side, a buggy loses its ground and falls by itself.
  RallyEngine off(1, {}, RallyStage::desert, 2000);
  skipCountdown(off);
  // From here the edge is 0.68 m away, which 12 m/s covers in about 0.06 s.
  off.bodies[0].position.x = 31.0;
  off.bodies[0].velocity = {12, 0, 0};
  for (int i = 0; i < 1200 && !off.bodies[0].fallen; ++i) off.step(neutral(off));
  EXPECT_TRUE(off.bodies[0].fallen);
  // With two racers one fall decides the race: the other is the last one standing.
  EXPECT_TRUE(off.finished);
  EXPECT_EQ(off.winner, 1);
}

TEST(RallyContacts, ObstaclesBrushFlingAndStop) {
  // Puts a single obstacle 1.5 m ahead of racer 0 at 10 m/s. The cases call integrateBody
  // directly, so the obstacles from the course hash play no part.
  auto place = [](RallyEngine& engine, RallyObstacleKind kind) {
    engine.objects = {RallyObstacle{0, kind, engine.bodies[0].position.x, engine.bodies[0].position.z + 1.5, 1.0}};
    engine.bodies[0].velocity = {0, 0, 10};
  };
  RallyEngine bush(1, {}, RallyStage::desert, 2000);
  place(bush, RallyObstacleKind::bush);
  bush.integrateBody(0, RallyInput{});
  // A bush takes about 6 percent of the speed, 10 to 9.4, and lets the buggy through.
  EXPECT_NEAR(bush.bodies[0].velocity.z, 9.4, 0.05);
  EXPECT_EQ(bush.events.back().kind, RallyEventKind::rustle);

  RallyEngine weed(1, {}, RallyStage::desert, 2000);
  place(weed, RallyObstacleKind::tumbleweed);
  weed.integrateBody(0, RallyInput{});
  // The second pass still touches the weed, but one already flung must not be flung or reported
  // again.
  weed.integrateBody(0, RallyInput{});
  ASSERT_EQ(weed.reactions.size(), 1u);
  // The weed leaves with 0.35 of the buggy's 10 m/s and 4 m/s upwards, while the buggy itself
  // keeps its speed.
  EXPECT_NEAR(weed.reactions[0].velocity.z, 3.5, 0.01);
  EXPECT_EQ(weed.reactions[0].velocity.y, 4);
  EXPECT_EQ(std::count_if(weed.events.begin(), weed.events.end(),
                          [](const RallyEvent& e) { return e.kind == RallyEventKind::tumble; }),
            1);
  EXPECT_NEAR(weed.bodies[0].velocity.z, 10, 0.05);
  // These ids run from 101 to 143 and fill the list to 44. The new hit on id 22 would be the 45th,
  // so an older entry has to make way for it.
  for (int i = 1; i <= 43; ++i) weed.reactions.push_back({100 + i, 0, {}, {}});
  weed.objects[0].id = 22;  // sin(22) is almost 0: it stands where it was put
  weed.integrateBody(0, RallyInput{});
  EXPECT_EQ(weed.reactions.size(), 44u);
  EXPECT_EQ(weed.reactions.back().id, 22);

  RallyEngine tree(1, {}, RallyStage::desert, 2000);
  place(tree, RallyObstacleKind::tree);
  tree.integrateBody(0, RallyInput{});
  // A tree throws the buggy back with 15 percent of its speed, 10 to -1.5, and also turns and
  // dents it.
  EXPECT_NEAR(tree.bodies[0].velocity.z, -1.5, 0.05);
  EXPECT_NEAR(tree.bodies[0].angular.y, -0.25, 0.01);
  EXPECT_TRUE(tree.bodies[0].dents);
  ASSERT_FALSE(tree.events.empty());
  EXPECT_EQ(tree.events.back().material, RallyEventMaterial::wood);

  RallyEngine rock(1, {}, RallyStage::alpine, 2000);
  const Vec3 p = rock.bodies[0].position;
  // The big alpine cactus stands to the side, so the buggy drives into it along x. It must be
  // pushed out as well as turned back, and the hit sounds like ice.
  rock.objects = {RallyObstacle{0, RallyObstacleKind::cactus, p.x + 1.2, p.z, 2.2}};
  rock.bodies[0].velocity = {12, 0, 0};
  rock.integrateBody(0, RallyInput{});
  EXPECT_LT(rock.bodies[0].velocity.x, 0);
  EXPECT_LT(rock.bodies[0].position.x, p.x);
  ASSERT_FALSE(rock.events.empty());
  EXPECT_EQ(rock.events.back().material, RallyEventMaterial::ice);
}

TEST(RallyCollisions, FarBuggiesNeverMeetAndTunnellingIsPutBack) {
  RallyEngine far(1, {}, RallyStage::desert, 2000);
  far.bodies[0].position = {0, 5, 0};
  far.bodies[1].position = {12, 5, 0};
  far.bodies[0].velocity = {40, 0, 0};
  const auto before = far.bodies;
  // At 12 m apart nothing may change, not even by a rounding error, so the bodies are compared
  // whole and exactly.
  far.resolveVehicleCollisions(before);
  EXPECT_EQ(far.bodies, before);

  RallyEngine fast(1, {}, RallyStage::desert, 2000);
  auto previous = fast.bodies;
  // At the end of the step the two stand 1 m apart on swapped sides, so only the previous
  // positions tell that racer 0 came from the left and belongs back there.
  previous[0].position = {-3, 5, 0};
  previous[1].position = {3, 5, 0};
  fast.bodies = previous;
  fast.bodies[0].position = {4, 5, 0};  // 7 m in one step, through the other buggy
  fast.bodies[0].velocity = {60, 0, 0};
  fast.resolveVehicleCollisions(previous);
  EXPECT_LT(fast.bodies[0].position.x, fast.bodies[1].position.x);
  // The first part boxes may not overlap while racer 0 is beyond x 3, where the other buggy
  // started.
  EXPECT_FALSE(RallyContact::between(RallyContact::partBoxes(fast.bodies[0], fast.setups[0])[0],
                                     RallyContact::partBoxes(fast.bodies[1], fast.setups[1])[0]) &&
               fast.bodies[0].position.x > 3);
}

TEST(RallyCollisions, HeadOnHitBouncesAndSoundsOnce) {
  // Long bodies, so the chassis meet before the wheels do: a central hit.
  RallySetup longBody;
  longBody.bodyLength = 5.0;
  // The centres are 4.9 m apart and the bodies 5.0 m long, so they overlap by 0.1 m. The speed is
  // the closing speed, half of it for each buggy.
  auto meet = [&](double speed) {
    RallyEngine engine(1, {longBody, longBody}, RallyStage::desert, 2000);
    engine.bodies[0].position = {0, 5, 0};
    engine.bodies[1].position = {0, 5, 4.9};
    engine.bodies[0].velocity = {0, 0, speed / 2};
    engine.bodies[1].velocity = {0, 0, -speed / 2};
    engine.elapsed = 1;
    engine.resolveVehicleCollisions(engine.bodies);
    return engine;
  };
  RallyEngine engine = meet(8);
  // Equal masses closing at 8 m/s each change by 8 * 1.12 / 2 = 4.48, so they part at 0.96 m/s, 12
  // percent of the closing speed.
  EXPECT_NEAR(engine.bodies[0].velocity.z, 4 - 4.48, 1e-9);
  EXPECT_NEAR(engine.bodies[1].velocity.z, -4 + 4.48, 1e-9);
  ASSERT_EQ(engine.events.size(), 1u);
  EXPECT_EQ(engine.events[0].material, RallyEventMaterial::metal);
  EXPECT_EQ(engine.events[0].player, 0);
  // The intensity is the closing speed over 22, here about 0.36.
  EXPECT_NEAR(*engine.events[0].intensity, 8.0 / 22, 1e-12);
  EXPECT_TRUE(engine.bodies[0].dents && engine.bodies[1].dents);
  engine.elapsed += stepLength;
  // The same hit again one step later must bounce without a second sound, since the pair's contact
  // event is still in its cooldown.
  engine.bodies[0].velocity = {0, 0, 4};
  engine.bodies[1].velocity = {0, 0, -4};
  engine.resolveVehicleCollisions(engine.bodies);
  EXPECT_EQ(engine.events.size(), 1u);

  // Closing at 1 m/s is only a touch: no sound, no dent and no bounce, as both simply come to
  // rest.
  RallyEngine touch = meet(1);
  EXPECT_TRUE(touch.events.empty());
  EXPECT_FALSE(touch.bodies[0].dents);
  EXPECT_NEAR(touch.bodies[0].velocity.z, 0, 1e-9);
  // The passes push the two apart, shared by their masses.
  EXPECT_LT(touch.bodies[0].position.z, 0);
  // With equal setups each buggy takes half of the push, so the distances moved mirror each other.
  EXPECT_NEAR(touch.bodies[0].position.z, -(touch.bodies[1].position.z - 4.9), 1e-12);
}

TEST(RallyDriver, HoldsItsPlanAndBacksOutWhenStuck) {
  RallyEngine engine(0, {}, RallyStage::desert, 2000);
  skipCountdown(engine);
  const auto first = engine.computerInput(0);
  // After 0.05 s the driver still follows its last plan, so throttle and steering repeat. The
  // action count isn't part of the plan: it is read afresh, or an old count would be sent.
  engine.elapsed += 0.05;
  engine.actions[0] = 4;
  const auto held = engine.computerInput(0);
  EXPECT_EQ(held.throttle, first.throttle);
  EXPECT_EQ(held.steering, first.steering);
  EXPECT_EQ(held.action, 4);

  // Facing back at 2 m/s: backs up at once, steering hard round.
  RallyEngine back(0, {}, RallyStage::desert, 2000);
  skipCountdown(back);
  back.bodies[0].rotation = axisAngle({0, 1, 0}, pi);
  back.bodies[0].velocity = {0, 0, 2};
  const auto reverse = back.computerInput(0);
  EXPECT_EQ(reverse.throttle, -1);
  EXPECT_EQ(reverse.steering, 1);

  // Held in place: the progress checks add up and the driver backs out.
  for (int index : {0, 1}) {
    RallyEngine stuck(0, {}, RallyStage::desert, 2000);
    skipCountdown(stuck);
    const auto pinned = stuck.bodies[index];
    RallyInput input;
    // At most 240 steps, about two seconds, for the driver to notice. Only the clock moves; the
    // body is put back each time, so no progress is ever seen.
    for (int i = 0; i < 240 && input.throttle >= 0; ++i) {
      stuck.elapsed += stepLength;
      stuck.bodies[index] = pinned;
      input = stuck.computerInput(index);
    }
    EXPECT_EQ(input.throttle, -1);
    // Even and odd racers steer opposite ways here, 0.8 and -0.8, so two that are stuck side by
    // side don't back out along the same curve.
    EXPECT_EQ(input.steering, index == 0 ? 0.8 : -0.8);
    // Backing out is kept up until a set time, not decided again at each step.
    EXPECT_GT(stuck.drivers[static_cast<std::size_t>(index)].reverseUntil, stuck.elapsed);
  }

  // A tree right behind blocks the way back: brake instead.
  RallyEngine blocked(0, {}, RallyStage::desert, 2000);
  skipCountdown(blocked);
  blocked.bodies[0].rotation = axisAngle({0, 1, 0}, pi);
  blocked.bodies[0].velocity = {0, 0, 2};
  const Vec3 p = blocked.bodies[0].position;
  // The buggy faces towards -z, so a tree at z + 3 is behind it, right where it would reverse.
  blocked.objects = {RallyObstacle{1, RallyObstacleKind::tree, p.x, p.z + 3, 1.0}};
  const auto brake = blocked.computerInput(0);
  EXPECT_EQ(brake.throttle, 0);
  EXPECT_TRUE(brake.brake);
}

TEST(RallyRace, SixComputerRacersFinishOnEveryStage) {
  for (auto stage : allRallyStages) {
    // 500 m is the shortest course the engine accepts, and 240 s of race time is the cap for a
    // field that gets stuck.
    RallyEngine engine(2026, presets(6), stage, 500);
    race(engine, 240);
    EXPECT_TRUE(engine.finished) << rawValue(stage) << " leader z "
                                 << std::max_element(engine.bodies.begin(), engine.bodies.end(),
                                                     [](const RallyBody& a, const RallyBody& b) {
                                                       return a.position.z < b.position.z;
                                                     })->position.z;
    EXPECT_TRUE(engine.winner) << rawValue(stage);
  }
}

TEST(RallyRace, AnotherProcessRunsTheSameRaceByteForByte) {
  for (auto stage : {RallyStage::canyon, RallyStage::alpine}) {
    // Seed, field, distance and limit have to be the same as in raceInChild, or the traces differ
    // for no fault of the physics.
    RallyEngine engine(77, presets(6), stage, 500);
    std::string trace;
    race(engine, 12, &trace);
    // Comparing a line for every fourth step, not just the final state, also catches a difference
    // that later evens out.
    EXPECT_EQ(raceInChild(77, stage, 6, 12), trace) << rawValue(stage);
  }
}

TEST(RallyDynamics, InTheAirSpinIsBoundedAndTheThrottlePitches) {
  RallyEngine engine(1, {}, RallyStage::desert, 2000);
  engine.bodies[0].position.y += 20;
  // A spin of 9 is above the bound, so one step must bring it to a length of 8.
  engine.bodies[0].angular = {0, 9, 0};
  engine.integrateBody(0, RallyInput{});
  EXPECT_NEAR(length(engine.bodies[0].angular), 8, 1e-9);

  RallyEngine pitch(1, {}, RallyStage::desert, 2000);
  pitch.bodies[0].position.y += 20;
  RallyInput throttle;
  throttle.throttle = 1;
  double previous = 0;
  for (int i = 0; i < 400; ++i) {
    pitch.integrateBody(0, throttle);
    // The spin is turned into the buggy's own frame, where x is the pitch axis, whichever way the
    // body has tilted by now.
    const double rate = unrotate(pitch.bodies[0].rotation, pitch.bodies[0].angular).x;
    // The pitch rate may grow by 0.1 per second at most and stops at 0.1; the last check makes
    // sure the throttle pitches at all.
    EXPECT_LE(rate - previous, 0.1 * stepLength + 1e-12);
    EXPECT_LE(rate, 0.1 + 1e-9);
    previous = rate;
    // Lifts the buggy back to 20 m above the ground and stops it, so it stays airborne for all 400
    // steps. Rotation and spin are left alone, as they are what is measured.
    pitch.bodies[0].position.y = *pitch.groundHeight(pitch.bodies[0].position.x, pitch.bodies[0].position.z) + 20;
    pitch.bodies[0].velocity = {};
  }
  EXPECT_GT(previous, 0.05);
}

TEST(RallyDynamics, SplashesOnlyInTheCanyonsPuddles) {
  RallyEngine canyon(3, {}, RallyStage::canyon, 2000);
  const auto p = *canyon.canyon->puddle(300);
  RallyBody& body = canyon.bodies[0];
  // This is the starting height over the ground less 0.1 m, so the wheels press into the puddle's
  // floor at once.
  body.position = {p.x, *canyon.groundHeight(p.x, p.z) + 0.85 + 0.48 - 0.1, p.z};
  body.velocity = {0, 0, 6};
  canyon.integrateBody(0, RallyInput{});
  // The buggy is still in the water on the second pass, yet only one splash may be reported.
  canyon.integrateBody(0, RallyInput{});
  EXPECT_EQ(std::count_if(canyon.events.begin(), canyon.events.end(),
                          [](const RallyEvent& e) { return e.kind == RallyEventKind::splash; }),
            1);
  RallyEngine desert(3, {}, RallyStage::desert, 2000);
  // Same x and z as the canyon's puddle, but on desert ground, where there is no water to splash.
  desert.bodies[0].position = {p.x, *desert.groundHeight(p.x, p.z) + 0.85 + 0.48 - 0.1, p.z};
  desert.bodies[0].velocity = {0, 0, 6};
  desert.integrateBody(0, RallyInput{});
  EXPECT_TRUE(std::none_of(desert.events.begin(), desert.events.end(),
                           [](const RallyEvent& e) { return e.kind == RallyEventKind::splash; }));
}

// The bodies after ten seconds of a six-racer alpine race, as every build
// (debug with sanitizers, release) must compute them to the bit. Written by
// ORVANTA_WRITE_RALLY_GOLDEN=1 after a deliberate change to the physics.
TEST(RallyRace, EveryBuildComputesTheSameBodies) {
  // The path hangs on the source directory, so the test finds the file from any working directory.
  const std::string path = ORVANTA_SOURCE_DIR "/tests/app/games/rally-engine/rallyengine/fixtures/alpine-race-10s.json";
  RallyEngine engine(2026, presets(6), RallyStage::alpine, 500);
  race(engine, 10);
  const std::string text = bodiesText(engine) + "\n";
  // The file is written before it is read back, so a run with the variable set compares the text
  // with itself and passes. Only a run without it checks the physics.
  if (const char* write = std::getenv("ORVANTA_WRITE_RALLY_GOLDEN"); write && std::string_view(write) == "1") {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Binary mode on both sides keeps line endings as they are, since the comparison is byte for
  // byte.
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, golden);
}
