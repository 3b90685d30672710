// The lander's assistant commands through module control: the argument
// checks before anything else, the attempt commands, the timed control
// pulse on the manual clock and the telemetry document they answer with.
#include "app/games/moon-lander/flight/LanderTerrain.h"
#include "tests/app/commands/audio-game-control/gamecommand/GameCommandFixture.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

// The lander, the manual clock, the model, run() and text() come from GameCommandFixture. The
// helpers here turn a reply into a string, so a refusal and an answer can be compared in the same
// way.
class LanderCommandTest : public OrvantaTest::GameCommandFixture {
 protected:
  // The during callback is handed on to run(), which lets a test act while a timed command is
  // still in progress, as the pulse test does with a key press.
  QString landerRun(const char* command, const AIJSONValue& arguments = AIJSONValue::object(),
                    const std::function<void()>& during = {}) {
    return text(run("moonLander", command, arguments, during));
  }
  // Parsing with exceptions turned off gives a discarded value for malformed text, which is not an
  // object, so the check fails with the raw text printed instead of an exception ending the test.
  // It is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
  static nlohmann::json parsed(const QString& document) {
    auto json = nlohmann::json::parse(document.toStdString(), nullptr, false);
    EXPECT_TRUE(json.is_object()) << document.toStdString();
    return json;
  }
};

TEST_F(LanderCommandTest, ArgumentsAndStatesAreCheckedBeforeTheGameChanges) {
  struct Case {
    const char* command;
    AIJSONValue arguments;
    const char* error;
  };
  const Case cases[] = {
      {"hover", {{"x", 1}}, "Invalid app action: Unsupported Lunar Lander command"},
      {"status", {{"verbose", ""}}, "Invalid app action: Unknown Lunar Lander argument"},
      {"set_mode", {{"vehicle", "Lunar"}}, "Invalid app action: vehicle must be lunar, starship (booster), or ship (upper stage)"},
      {"set_mode", AIJSONValue::object(), "Invalid app action: vehicle must be lunar, starship (booster), or ship (upper stage)"},
      {"set_environment", {{"environment", "venus"}}, "Invalid app action: environment must be moon, earth or mars"},
      {"set_environment", {{"environment", "earth"}},
       "Invalid app action: Lunar Lander supports Moon and Mars. Switch to a Starship vehicle for Earth."},
      {"set_view", {{"yaw", 3.2}}, "Invalid app action: yaw must be -pi...pi; elevation 0.15...1.25 radians; zoom 1...5"},
      {"set_view", {{"zoom", 0.5}}, "Invalid app action: yaw must be -pi...pi; elevation 0.15...1.25 radians; zoom 1...5"},
      {"set_view", {{"zoom", "2"}}, "Invalid app action: zoom must be a finite number"},
      {"pulse", {{"thrust", true}}, "The app action requires 'duration'."},
      {"pulse", {{"thrust", 1}, {"duration", 1}}, "Invalid app action: thrust must be boolean"},
      {"pulse", {{"thrust", false}, {"duration", 0.04}}, "Invalid app action: roll/pitch must be -1...1; duration 0.05...2 seconds"},
      {"pulse", {{"thrust", false}, {"duration", 1}, {"roll", 1.5}}, "Invalid app action: roll/pitch must be -1...1; duration 0.05...2 seconds"},
      {"pulse", {{"thrust", true}, {"duration", 1}, {"gimbal_x_rad", 0}},
       "Invalid app action: Gimbal commands require Starship and a combined deflection no greater than 15 degrees"},
      {"pulse", {{"thrust", true}, {"duration", 1}}, "An active visible flight is required"},
      {"resume", AIJSONValue::object(), "No unfinished flight to resume; use start_landing or retry for a new attempt"},
      {"autoland", {{"x", 3}}, "Invalid app action: Supply both x and z, or neither"},
      {"autoland", {{"x", 3}, {"z", "near"}}, "Invalid app action: z must be a finite number"},
      {"autoland", AIJSONValue::object(), "An active visible flight without an existing landing controller is required"},
      {"autoland", {{"y", 3}}, "Invalid app action: Unknown Lunar Lander argument"},
  };
  for (const Case& c : cases) {
    // The std::string in the middle makes this a string concatenation, since two char pointers
    // cannot be added. The trace names the failing row by its command and arguments.
    SCOPED_TRACE(c.command + std::string(" ") + c.arguments.dump());
    EXPECT_EQ(landerRun(c.command, c.arguments), QString::fromUtf8(c.error));
    // Checked after each row, so a refusal that had already opened the lander would show up at the
    // row that caused it.
    EXPECT_FALSE(lander->isPresented());
  }
  // These two are accepted without a flight, and a set_view without arguments answers with the
  // document rather than with a missing argument.
  EXPECT_TRUE(parsed(landerRun("set_view")).is_object());
  EXPECT_TRUE(parsed(landerRun("pause")).is_object());
}

TEST_F(LanderCommandTest, StartThenAPulseFliesForItsDurationAndAnswersWithSortedTelemetry) {
  const auto started = parsed(landerRun("start"));
  EXPECT_TRUE(model().showsMoonLanderModule());
  EXPECT_EQ(started["paused"], true);
  EXPECT_EQ(started["active"], true);
  EXPECT_EQ(started["phase"], "flight");
  EXPECT_EQ(started["flight_controls_available"], true);
  // A second start does not hand back the running attempt: it makes a new one, which the changed
  // attempt_id shows.
  const auto again = parsed(landerRun("start"));
  EXPECT_NE(again["attempt_id"], started["attempt_id"]);
  // The assistant's start turns the terrain; a user's new attempt does not.
  EXPECT_TRUE(lander->rotatesDuringAttempt());
  // The flag is cleared by this command and set again by the pulse further down, so the pulse
  // check cannot pass on a value left over from the first start.
  ASSERT_TRUE(run("moonLander", "start_landing"));
  EXPECT_FALSE(lander->rotatesDuringAttempt());
  ASSERT_TRUE(run("moonLander", "pause"));

  // Both bounds are in the manual clock's time. A pulse of 1 second may overrun by less than 0.05
  // seconds, so from 10.0 the clock must end at 11.0 or later and before 11.05.
  const double before = clock->up;
  const QString document = landerRun("pulse", {{"thrust", true}, {"duration", 1}});
  EXPECT_GE(clock->up - before, 1.0);
  EXPECT_LT(clock->up - before, 1.05);
  const auto flown = parsed(document);
  EXPECT_TRUE(lander->rotatesDuringAttempt());
  // Compact, with every object's keys in ascending order.
  EXPECT_EQ(document.toStdString(), flown.dump());
  // A pulse that runs to its end leaves the flight paused with the engine off, so nothing keeps
  // moving until the next command.
  EXPECT_EQ(flown["paused"], true);
  EXPECT_EQ(flown["engine"], false);
  EXPECT_LT(flown["fuel"].get<double>(), 45.0);
  EXPECT_NE(flown["position_m"], again["position_m"]);
  EXPECT_EQ(flown["contact_points"].size(), 4u);
  // The height grid belongs to the terrain command's answer and is left out of the pulse's
  // telemetry.
  EXPECT_FALSE(flown.contains("height_grid_m"));
  // The pulse has given up its control by the time it answers; an id left here would mean the
  // assistant still held the craft.
  EXPECT_FALSE(lander->aiControlID());

  // The user's key during a pulse keeps the flight running past it.
  const auto kept = parsed(landerRun("pulse", {{"thrust", false}, {"duration", 0.5}},
                                     [&] { lander->handleKey("space", true); }));
  // The pulse asked for no thrust, so the running engine comes from the key press. Its end must
  // neither pause the flight nor release the user's key.
  EXPECT_EQ(kept["paused"], false);
  EXPECT_EQ(kept["engine"], true);
}

TEST_F(LanderCommandTest, TheTerrainSurveyAndTheAppDataShareTheDocument) {
  // A moment at which the wallpaper's terrain has turned.
  clock->wall = KestrelwoodCore::dateFromUnixSeconds(1'800'001'234);
  // The wall time is set before this start because the attempt's frozen time determines the
  // terrain's turn, which is recomputed below.
  ASSERT_TRUE(run("moonLander", "start"));
  const auto survey = parsed(landerRun("terrain"));
  // The detail counts the cells along a side and the grid holds their corners, so there is one
  // node more: a detail of 64 would give 65 rows of 65 heights.
  const std::size_t side = static_cast<std::size_t>(lander->configuration().terrainDetail) + 1;
  // This has to be an ASSERT, because the next line reads row 0 and indexing past the end of a
  // const JSON array is undefined.
  ASSERT_EQ(survey["height_grid_m"].size(), side);
  EXPECT_EQ(survey["height_grid_m"][0].size(), side);
  EXPECT_LE(survey["candidate_sites"].size(), 8u);
  EXPECT_TRUE(survey["grid_description"].get<std::string>().starts_with("Rows local z, columns local x, each from -40.0 to +40.0"));
  // Turned as the game turned its ground, the grid carries the game's own node heights.
  const auto& configuration = lander->configuration();
  // The turn grows with the frozen time at a rate set by the speed: at speed 1 it is (0.78 + 0.12)
  // * 0.34 = 0.306 radians per unit of time, and at speed 0 the 0.12 still leaves 0.0408.
  EXPECT_DOUBLE_EQ(survey["terrain_yaw_rad"].get<double>(),
                   lander->frozenTime() * (configuration.speed * 0.78 + 0.12) * 0.34);
  // With no turn, a grid that ignored the rotation would pass the height comparison below as well.
  ASSERT_NE(survey["terrain_yaw_rad"].get<double>(), 0.0);
  // The heights are stored row by row, so row i and column j of the survey is element i * side + j
  // here.
  const auto& nodes = lander->terrain()->grid.heights;
  // A quarter of the side is the stride, so a side of 65 samples nodes 0, 16, 32, 48 and 64 on
  // each axis, both edges included. The side must be at least 4, or the stride becomes 0 and the
  // loop does not end.
  for (std::size_t i = 0; i < side; i += side / 4) {
    for (std::size_t j = 0; j < side; j += side / 4) {
      EXPECT_NEAR(survey["height_grid_m"][i][j].get<double>(), nodes[i * side + j], 1e-6) << i << " " << j;
    }
  }

  const AIGameTextSources sources(nullptr, &model());
  const auto read = sources.statusText(AIAppDataStatus::lunarLander);
  ASSERT_TRUE(read);
  auto keys = parsed(*read);
  // Each name is checked on both sides. Testing for absence alone would still pass if a survey
  // field were renamed.
  for (const char* surveyKey : {"candidate_sites", "grid_description", "height_grid_m", "terrain_yaw_rad"}) {
    EXPECT_FALSE(keys.contains(surveyKey)) << surveyKey;
    EXPECT_TRUE(survey.contains(surveyKey)) << surveyKey;
  }
  // With the survey's own fields and the time of capture taken out, the two documents must be
  // equal, so a telemetry field added to one path and not the other fails here. Erasing a key that
  // is absent does nothing.
  auto trimmed = survey;
  for (const char* surveyKey : {"candidate_sites", "grid_description", "height_grid_m", "terrain_yaw_rad", "captured_at"}) {
    trimmed.erase(surveyKey);
    keys.erase(surveyKey);
  }
  EXPECT_EQ(keys, trimmed);
}

TEST_F(LanderCommandTest, ContactsOverTheVoidAreNullAndAFootOnFlatGroundClearsByItsHeight) {
  ASSERT_TRUE(run("moonLander", "start"));
  // The flight is started from a state built by hand, which gives a known position 10 above the
  // ground at the centre with no spin. Pausing straight after the start keeps the craft there for
  // the status read.
  MoonLanderPhysics level;
  level.x = 0;
  level.z = 0;
  level.y = *lander->terrainHeight(0, 0) + 10;
  level.fuel = 45;
  lander->startFlight(lander->configuration(), level);
  lander->pause();
  const auto above = parsed(landerRun("status"));
  ASSERT_EQ(above["feet_clearance_m"].size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& contact = above["contact_points"][i];
    // A contact point moves with the craft's velocity plus the part its rotation adds. Without
    // spin that part is zero, so the two vectors must be equal.
    EXPECT_EQ(contact["velocity_mps"], above["velocity_mps"]) << "a craft that does not rotate";
    EXPECT_EQ(contact["terrain_clearance_m"], above["feet_clearance_m"][i]);
  }

  MoonLanderPhysics away = level;
  // The lunar ground reaches 40 from its centre along each local axis, so its corners lie about
  // 56.6 away. At 500 the craft is off the ground however the terrain has turned.
  away.x = 500;
  lander->startFlight(lander->configuration(), away);
  lander->pause();
  const auto beyond = parsed(landerRun("status"));
  EXPECT_EQ(beyond["over_terrain"], false);
  // Where there is no ground the heights are null instead of a number, so a reader cannot take a
  // missing surface for a height of zero.
  EXPECT_TRUE(beyond["ground_below_m"].is_null());
  EXPECT_TRUE(beyond["centre_height_above_ground_m"].is_null());
  for (const auto& clearance : beyond["feet_clearance_m"]) EXPECT_TRUE(clearance.is_null());
  EXPECT_EQ(beyond["position_m"][0], 500.0);
}

TEST_F(LanderCommandTest, ContactPointsAreTheCraftsOwnAndMoveWithItsSpin) {
  ASSERT_TRUE(run("moonLander", "start"));
  MoonLanderPhysics rolling;
  rolling.y = *lander->terrainHeight(0, 0) + 10;
  rolling.fuel = 45;
  // The spin turns the craft about the z axis at 1 radian per second, so the velocity of a foot
  // equals its offset turned by a quarter: an offset of (2, -3, 1) moves at (3, 2, 0).
  rolling.spin = 1;
  lander->startFlight(lander->configuration(), rolling);
  lander->pause();
  const auto spun = parsed(landerRun("status"));
  ASSERT_EQ(spun["contact_points"].size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& foot = spun["landing_foot_offsets_m"][i];
    const auto& velocity = spun["contact_points"][i]["velocity_mps"];
    // Level, so the world offset is the body offset: a roll rate adds (-r.y, r.x, 0).
    EXPECT_DOUBLE_EQ(velocity[0].get<double>(), -foot[1].get<double>()) << i;
    EXPECT_DOUBLE_EQ(velocity[1].get<double>(), foot[0].get<double>()) << i;
    EXPECT_DOUBLE_EQ(velocity[2].get<double>(), 0.0) << i;
    EXPECT_FALSE(spun["contact_points"][i].contains("arm_clearance_m"));
  }

  // The vehicle change is followed by a new start before the tower is read, so the tower and the
  // telemetry belong to a booster attempt.
  ASSERT_TRUE(run("moonLander", "set_mode", {{"vehicle", "starship"}}));
  ASSERT_TRUE(run("moonLander", "start"));
  const auto& tower = lander->catchTower();
  ASSERT_TRUE(tower);
  const auto booster = parsed(landerRun("terrain"));
  ASSERT_EQ(booster["contact_points"].size(), 2u) << "the two catch pins";
  for (const auto& pin : booster["contact_points"]) {
    // The clearance is measured from a height of 90 above the tower's ground: with the ground at
    // 5, a pin at 120 is 25 above the arms.
    EXPECT_DOUBLE_EQ(pin["arm_clearance_m"].get<double>(), pin["position_m"][1].get<double>() - (tower->ground + 90));
  }
  EXPECT_TRUE(booster["candidate_sites"].empty());
  EXPECT_TRUE(booster["grid_description"].get<std::string>().starts_with(
      "Rows local z, columns local x, each from -400.0 to +400.0 metres inclusive."));
}

TEST_F(LanderCommandTest, AnAssistedLandingFliesThePlanToItsEndAndAnswersAfterIt) {
  ASSERT_TRUE(run("moonLander", "start"));
  const auto landed = parsed(text(run("moonLander", "autoland", AIJSONValue::object(), {}, 0.05)));
  // The answer comes after touchdown, so the phase has already left flight. The autopilot and the
  // assistant's control must both be gone by then.
  EXPECT_NE(landed["phase"], "flight") << landed.dump();
  EXPECT_EQ(landed["outcome"], "landed") << landed["reason"];
  EXPECT_FALSE(lander->hasAutopilot());
  EXPECT_FALSE(lander->aiControlID());

  // A new attempt while the plan is made on the thread pool discards it.
  ASSERT_TRUE(run("moonLander", "start"));
  // The command is called directly because run() would wait for its answer, and the test needs it
  // still pending while a new attempt starts.
  auto task = performModuleControl("moonLander", "autoland", AIJSONValue::object(), model(), {});
  ASSERT_FALSE(task.isReady()) << "planning runs off the main thread";
  EXPECT_TRUE(lander->isPlanning());
  lander->startFlight(lander->configuration(), LanderGameSession::defaultFlight());
  EXPECT_FALSE(lander->isPlanning()) << "the new attempt stops the planner";
  // Waiting runs the event loop until the command has answered. It notices that the flight it
  // planned for was replaced and installs no autopilot.
  const auto reply = QCoro::waitFor(task);
  EXPECT_EQ(text(reply), "Flight changed during planning; read fresh telemetry");
  EXPECT_FALSE(lander->hasAutopilot());

  ASSERT_TRUE(run("moonLander", "set_mode", {{"vehicle", "starship"}}));
  // With this vehicle x and z are refused as unknown names, whereas the lunar craft accepts them
  // as a pair.
  EXPECT_EQ(landerRun("autoland", {{"x", 1}, {"z", 2}}), "Invalid app action: Unknown Lunar Lander argument");
}

}  // namespace
