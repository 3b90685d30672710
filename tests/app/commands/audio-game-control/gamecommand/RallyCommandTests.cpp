// The rally's assistant commands through module control: the status text,
// configure's checks and order, the race commands, the garage and profile,
// and the timed key pulse with its one-shot keys and takeover.
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-engine/RallyEngine.h"
#pragma pop_macro("emit")

#include "tests/app/commands/audio-game-control/gamecommand/GameCommandFixture.h"
#include "tests/app/games/rally-session/rallysession/PaddedThumbnail.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

// Adds the module's name to the fixture's run(), and a direct read of the status text. Since
// status() sends no command, a test can compare the text before and after one without affecting
// the session.
class RallyCommandTest : public OrvantaTest::GameCommandFixture {
 protected:
  QString rallyRun(const char* command, const AIJSONValue& arguments = AIJSONValue::object(),
                   const std::function<void()>& during = {}) {
    return text(run("radaRozev", command, arguments, during));
  }
  QString status() { return radaRozevStatusText(rally()); }
};

TEST_F(RallyCommandTest, AFreshComputerRaceReportsItsGridGarageAndVehicles) {
  const QStringList lines = rallyRun("status").split(u'\n');
  // The lines are addressed by position below, up to index 5, so a shorter answer has to end the
  // test here.
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0],
            "Rada Rozev: mode Computer; stage desert; distance 2000.0; NPCs 1; muted false; hood view false; can use "
            "hood true.");
  EXPECT_EQ(lines[1],
            "Running false; finished false; elapsed 0.0; countdown 3.0; local player 1; lobby true; can edit true; "
            "can configure grid true; can start true; connected true; host true; ready false; profile Driver.");
  EXPECT_TRUE(lines[2].startsWith("Vehicle 1 setup: {\"rideHeight\":")) << lines[2].toStdString();
  // One computer driver and the local player make two vehicles, so two setup lines come before the
  // inventory.
  EXPECT_TRUE(lines[3].startsWith("Vehicle 2 setup: {")) << lines[3].toStdString();
  EXPECT_EQ(lines[4], "Inventory (owned parts): []");
  EXPECT_TRUE(lines[5].startsWith("Vehicle 1: position Vec3(")) << lines[5].toStdString();
  EXPECT_TRUE(lines.last().startsWith("Notice (untrusted): "));
  // The status command was the first use of the rally here, and it has loaded the session.
  EXPECT_TRUE(model().radaRozevHasLoaded());
}

TEST_F(RallyCommandTest, ConfigureChecksEverythingBeforeItChangesTheGrid) {
  struct Case {
    AIJSONValue arguments;
    const char* error;
  };
  // An echoed word is echoed whole.
  const std::string cut = "Invalid app action: Invalid stage: " + std::string(5000, 'x');
  // The rows cover both ends of the grid rule: a computer race needs at least one NPC, and two
  // local drivers with 5 NPCs would be 7 on a grid of six. The long row holds a pointer into the
  // string above, which therefore has to outlive the table.
  const Case refused[] = {
      {{{"mode", "friend"}}, "Invalid app action: mode computer/local; use host/join for friend mode"},
      {{{"mode", "Local"}}, "Invalid app action: mode computer/local; use host/join for friend mode"},
      {{{"stage", "moon"}}, "Invalid app action: Invalid stage: moon"},
      {{{"stage", std::string(5000, 'x')}}, cut.c_str()},
      {{{"distance", 499.9}}, "Invalid app action: distance must be 500.0...10000.0"},
      {{{"mode", "computer"}, {"npcs", 0}}, "Invalid app action: NPC count must fit the six-player grid"},
      {{{"mode", "local"}, {"npcs", 5}}, "Invalid app action: NPC count must fit the six-player grid"},
      {{{"npcs", 1.5}}, "Invalid app action: 'npcs' must be an integer"},
      {{{"boost", true}}, "Invalid app action: Unknown fields: boost"},
  };
  // The whole status text serves as the baseline, so a setting applied before the refusal would
  // show as a difference, whichever field it was.
  const QString before = status();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.arguments.dump());
    EXPECT_EQ(rallyRun("configure", c.arguments), QString::fromUtf8(c.error));
    EXPECT_EQ(status(), before);
  }

  // Two drivers and 4 NPCs fill the six places exactly, the largest field this mode accepts.
  EXPECT_TRUE(rallyRun("configure", {{"mode", "local"}, {"npcs", 4}}).contains("mode Two players; stage desert; distance 2000.0; NPCs 4;"));
  EXPECT_EQ(rally().engine().bodies.size(), 6u);
  // The hood view depends on the mode set just before. The same request succeeds below once the
  // race is back in computer mode.
  EXPECT_EQ(rallyRun("configure", {{"hood_view", true}}), "Invalid app action: Hood view is unavailable for two active local drivers");
  // Here 10000 is the upper limit of the distance and is still accepted, while the table above
  // refuses 499.9 just below the lower one.
  EXPECT_TRUE(rallyRun("configure", {{"mode", "computer"}, {"npcs", 3}, {"stage", "alpine"}, {"distance", 10000}})
                  .startsWith("Rada Rozev: mode Computer; stage alpine; distance 10000.0; NPCs 3;"));
  EXPECT_TRUE(rallyRun("configure", {{"hood_view", true}}).contains("hood view true"));
}

// The commands run through one session in order: lobby, running, paused and lobby again. Moving a
// line changes the state that the later refusals depend on.
TEST_F(RallyCommandTest, RaceCommandsKeepTheirOrderOfStates) {
  EXPECT_EQ(rallyRun("boost"), "Invalid app action: Unknown Rally control; use help");
  EXPECT_EQ(rallyRun("ready"), "Join a friend lobby first");
  EXPECT_EQ(rallyRun("join", {{"invitation", "hello"}}), "Invalid app action: Invalid invitation");
  EXPECT_EQ(rallyRun("spectator"), "The app action requires 'direction'.");
  // One text covers two conditions, a direction other than -1 or 1 and a player who is still in
  // the race. Both are broken here.
  EXPECT_EQ(rallyRun("spectator", {{"direction", 2}}),
            "Invalid app action: Spectating requires an eliminated player; direction -1/1");
  EXPECT_TRUE(rallyRun("start").contains("Running true; finished false"));
  EXPECT_EQ(rallyRun("configure", {{"stage", "canyon"}}), "Grid settings require the host's lobby");
  EXPECT_EQ(rallyRun("retry"), "Pause first; only the host can reset the race");
  // The sound is not a grid setting, so configure accepts it during a race even though the stage
  // was refused two lines earlier.
  EXPECT_TRUE(rallyRun("configure", {{"muted", true}}).contains("muted true"));
  // The name itself is valid, so this refusal comes from the race in progress: the garage cannot
  // be edited while it runs.
  EXPECT_EQ(rallyRun("profile", {{"name", "Ada"}}),
            "Invalid app action: Editable garage required; name must contain 1...24 valid characters");
  // The pause has to come before the retry, which was refused above while the race was running.
  EXPECT_TRUE(rallyRun("pause").contains("Running false"));
  EXPECT_TRUE(rallyRun("retry").contains("lobby true"));
}

// An empty configure reads the status; a finished race refuses start with
// the lobby's text until it is retried.
TEST_F(RallyCommandTest, AnEmptyConfigureReadsTheStatusAndAFinishedRaceWaitsForRetry) {
  // Without arguments configure changes nothing and answers with the same text as a direct read.
  EXPECT_EQ(rallyRun("configure"), status());
  // The shortest distance allowed keeps the number of simulated ticks below small.
  ASSERT_TRUE(rallyRun("configure", {{"distance", 500}}).contains("distance 500.0"));
  ASSERT_TRUE(rallyRun("start").contains("Running true"));
  // The bound is 180 seconds of race time at 30 ticks a second, 5400 ticks, so a race that never
  // finishes ends the loop instead of hanging the test.
  for (int tick = 0; rally().running() && tick < 30 * 180; ++tick) {
    clock->advance(1.0 / 30);
    rally().step({13});
  }
  // Stops here if the loop ran out of ticks, because the refusals below would then be about a
  // different state.
  ASSERT_TRUE(rally().engine().finished);
  // A finished race is neither startable nor resumable, and both commands give the same text. Only
  // the state of the race differs from the lobby, where start had worked.
  EXPECT_EQ(rallyRun("start"), "Race cannot start; inspect lobby readiness");
  EXPECT_EQ(rallyRun("resume"), "Race cannot start; inspect lobby readiness");
}

TEST_F(RallyCommandTest, TheGarageEditsSetupsAndTheProfileThroughTheirChecks) {
  // The name is trimmed before it is checked: " Ada " is stored as Ada, and three spaces become an
  // empty name and are refused. The length limit lies between 24, accepted, and 25, refused.
  const QString shown = rallyRun("profile", {{"name", " Ada "}});
  EXPECT_TRUE(shown.contains("; profile Ada.\n")) << shown.toStdString();
  EXPECT_EQ(rallyRun("profile", {{"name", QString(25, u'x').toStdString()}}),
            "Invalid app action: Editable garage required; name must contain 1...24 valid characters");
  EXPECT_EQ(rallyRun("profile", {{"name", "   "}}),
            "Invalid app action: Editable garage required; name must contain 1...24 valid characters");
  EXPECT_TRUE(rallyRun("profile", {{"name", QString(24, u'y').toStdString()}}).contains(QString(24, u'y')));

  // Kept to show that the setup argument is a patch: changing the mass must leave the track width
  // as it was.
  const double width = rally().setup().trackWidth;
  EXPECT_TRUE(rallyRun("configure_vehicle", {{"setup", {{"mass", 900}}}}).contains("\"mass\":900"));
  EXPECT_EQ(rally().setup().mass, 900);
  EXPECT_EQ(rally().setup().trackWidth, width);
  const char* const invalidVehicle =
      "Invalid app action: Invalid vehicle dimensions/assembly or unowned parts; read garage fields and inventory";
  const char* const noPatch = "Invalid app action: Supply a vehicle setup patch in an editable garage";
  struct Case {
    AIJSONValue arguments;
    const char* error;
  };
  // The part in the fourth row is refused because the garage owns nothing with that id. A row
  // without an error text checks the refusal and the unchanged setup, but not the wording.
  const Case refused[] = {
      {{{"setup", {{"turbo", 1}}}}, "Invalid app action: Unknown fields: turbo"},
      {{{"setup", {{"mass", 2000}}}}, invalidVehicle},
      {{{"setup", {{"axles", 4}, {"wheelRadius", 0.8}, {"wheelbase", 4.7}}}}, invalidVehicle},
      {{{"setup", {{"parts", {{{"id", "p"}, {"slot", "engine"}, {"roll", 0.5}, {"modifier", "responsive"}, {"variant", 1}}}}}}},
       invalidVehicle},
      {{{"setup", "heavy"}}, noPatch},
      {{{"setup", AIJSONValue::object()}}, noPatch},
      {AIJSONValue::object(), noPatch},
      {{{"player", 2}, {"setup", {{"mass", 800}}}}, "Invalid app action: player 1; player 2 only for local two-player mode"},
      {{{"setup", {{"mass", "heavy"}}}}, nullptr},
  };
  const auto before = rally().setup();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.arguments.dump());
    // This uses run() instead of rallyRun(), which would reduce a refusal to a string and hide
    // whether it was one. The error may be read only when the reply holds no value, hence the
    // ASSERT below.
    const auto reply = run("radaRozev", "configure_vehicle", c.arguments);
    ASSERT_FALSE(reply);
    if (c.error) {
      EXPECT_EQ(message(reply.error()), QString::fromUtf8(c.error));
    }
    // The comparison covers the complete setup, so a patch with one bad field must not leave its
    // other fields behind.
    EXPECT_EQ(rally().setup(), before);
  }
  // The wheelbase is just above the refused 4.7. Four axles leave three gaps, and 4.8 / 3 = 1.6 is
  // the diameter of a wheel with radius 0.8, while 4.7 / 3 is about 1.57.
  EXPECT_TRUE(run("radaRozev", "configure_vehicle", {{"setup", {{"axles", 4}, {"wheelRadius", 0.8}, {"wheelbase", 4.8}}}}));

  EXPECT_EQ(rallyRun("equip", {{"id", "p"}}), "Invalid app action: Use an owned part ID in the garage");
  EXPECT_EQ(rallyRun("equip"), "The app action requires 'id'.");
  // A missing slot and an unknown slot have separate texts. Unequipping a valid slot succeeds with
  // the status, even though no part was ever equipped here.
  EXPECT_EQ(rallyRun("unequip"), "Invalid app action: Supply an equipment slot in the garage");
  EXPECT_EQ(rallyRun("unequip", {{"slot", "wheels"}}), "Invalid app action: Invalid slot: wheels");
  EXPECT_TRUE(rallyRun("unequip", {{"slot", "engine"}}).startsWith("Rada Rozev:"));
}

TEST_F(RallyCommandTest, APulseDrivesTheRaceAndPressesItsOneShotKeysOnce) {
  // Through the countdown, then with the lights held for a second.
  // Three seconds of the race's own 30 Hz ticks are the countdown's 360 steps, to its rounding.
  ASSERT_TRUE(run("radaRozev", "pulse", {{"keys", {"forward"}}, {"seconds", 3}}));
  // Compared with a tiny bound instead of zero: 360 steps in 3 seconds are 1/120 second each, and
  // subtracting that fraction repeatedly can leave a rounding remainder.
  EXPECT_LT(rally().engine().countdown, 1e-9);
  // The pulse spans 30 ticks. If the lights key acted on each of them, an even number of switches
  // would leave the headlights off, so the check at the end would fail.
  const QString reply = rallyRun("pulse", {{"keys", {"forward", "lights"}}, {"seconds", 1}});
  EXPECT_TRUE(reply.contains("Running false")) << reply.toStdString();
  EXPECT_GT(rally().engine().elapsed, 0);
  EXPECT_TRUE(rally().aiKeys().empty());
  // Held for the whole second, the lights key switched them once.
  EXPECT_TRUE(rally().engine().bodies.front().headlights);

  QString second;
  // The callback runs while the first pulse is in progress. The second pulse has to be tried
  // before the manual step, because that step ends the first one and the second would then no
  // longer meet it.
  const QString taken = rallyRun("pulse", {{"keys", {"forward"}}, {"seconds", 1}}, [&] {
    second = text(QCoro::waitFor(
        performModuleControl("radaRozev", "pulse", {{"keys", {"left"}}, {"seconds", 1}}, model(), {})));
    rally().step({13});
  });
  EXPECT_EQ(second, "Race unavailable or another AI pulse is running");
  EXPECT_EQ(taken, "Manual input took over the race");
  // A pulse that is taken over leaves the race running for the player, unlike one that reaches its
  // end, which stops it.
  EXPECT_TRUE(rally().running());
}

// With no race canvas on screen the started race runs on the session's own
// clock; a start or a pulse joins a race already running.
TEST_F(RallyCommandTest, AStartedRaceRunsWithoutAViewAndTakesPulses) {
  // The session advances the race itself only while no view drives it, so the rest of the test
  // depends on this.
  ASSERT_FALSE(rally().drivenByView);
  EXPECT_TRUE(rallyRun("start").contains("Running true"));
  // Only the clock moves here and step() is not called, so a shorter countdown proves that the
  // session ticks by itself.
  clock->advance(1.5);
  EXPECT_LT(rally().engine().countdown, 3) << "the race moved";
  EXPECT_TRUE(rallyRun("start").contains("Running true"));
  // The race has already used 1.5 seconds of the 3 second countdown. Another 3 seconds take it
  // about 1.5 seconds past the start, so the elapsed time is above zero.
  EXPECT_TRUE(rallyRun("pulse", {{"keys", {"forward"}}, {"seconds", 3}}).contains("Running false"));
  EXPECT_GT(rally().engine().elapsed, 0);
  EXPECT_TRUE(rallyRun("resume").contains("Running true"));
  const double elapsed = rally().engine().elapsed;
  clock->advance(0.5);
  EXPECT_GT(rally().engine().elapsed, elapsed);
  // A canvas that drives the race takes the ticks over.
  rally().drivenByView = true;
  // Nothing calls step() in place of a canvas here, so the elapsed time must stand still although
  // the race is still running.
  const double driven = rally().engine().elapsed;
  clock->advance(0.5);
  EXPECT_EQ(rally().engine().elapsed, driven);
  // Handed back before the pause, so that the last check shows the pause stopping the race and not
  // this flag.
  rally().drivenByView = false;
  EXPECT_TRUE(rallyRun("pause").contains("Running false"));
  const double paused = rally().engine().elapsed;
  clock->advance(0.5);
  EXPECT_EQ(rally().engine().elapsed, paused);
}

TEST_F(RallyCommandTest, ARaceTheSessionDeclinesToStartIsReportedAsTheThermalRefusal) {
  // The hook is asked before a race starts, and false declines it. Start and pulse then each
  // answer in their own words.
  rally().beforeStart = [] { return false; };
  EXPECT_EQ(rallyRun("start"), "Race did not start; native thermal protection may be active");
  EXPECT_EQ(rallyRun("pulse", {{"keys", {"forward"}}, {"seconds", 1}}), "Native thermal protection prevented starting");
  // A pulse that never got its race must not leave its keys pressed for the next one.
  EXPECT_TRUE(rally().aiKeys().empty());
  EXPECT_FALSE(rally().running());
}

// A race its view stops as it starts (the view's window is not the active
// one, ...) is told with the view's reason, not as the thermal refusal.
TEST_F(RallyCommandTest, ARaceItsViewStopsAtOnceIsReportedWithTheViewsReason) {
  struct Case {
    RallyStopCause cause;
    const char* start;
    const char* pulse;
  };
  // The first three causes give start and pulse the same text. The thermal cause keeps the two
  // separate texts of a declined start.
  const std::vector<Case> cases{
      {RallyStopCause::inactiveWindow,
       "Race did not start; the rally races only in the active window, and another window is active",
       "Race did not start; the rally races only in the active window, and another window is active"},
      {RallyStopCause::notInView, "Race did not start; the rally's race is hidden or covered",
       "Race did not start; the rally's race is hidden or covered"},
      {RallyStopCause::systemPause, "Race did not start; the screens are asleep or the session is inactive",
       "Race did not start; the screens are asleep or the session is inactive"},
      {RallyStopCause::thermalPressure, "Race did not start; native thermal protection may be active",
       "Native thermal protection prevented starting"},
  };
  for (const auto& c : cases) {
    // Acts as a view that stops the race as soon as it reports running. The running() check makes
    // a change signalled after the stop pass without effect.
    const auto halting = QObject::connect(&rally(), &RallySession::changed, [&] {
      if (rally().running()) rally().stop(c.cause);
    });
    EXPECT_EQ(rallyRun("start"), QString::fromUtf8(c.start));
    EXPECT_EQ(rallyRun("pulse", {{"keys", {"forward"}}, {"seconds", 1}}), QString::fromUtf8(c.pulse));
    // The lambda refers to this iteration's row and would also stop later races, so it is
    // disconnected before the next row and before the final start, which has to last.
    QObject::disconnect(halting);
    EXPECT_TRUE(rally().aiKeys().empty());
    EXPECT_FALSE(rally().running());
  }
  // A later start that lasts answers with the status.
  EXPECT_TRUE(rallyRun("start").contains("Running true"));
}

// The file's bound is 16 KB; the profile's 6,144 bytes bound the re-encoded picture.
TEST_F(RallyCommandTest, APickedThumbnailLargerThanAProfileHoldsIsReEncodedToFit) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::red);
  // The picture is padded to fall between the two limits: more than the 6144 bytes a profile holds
  // and less than the 16384 a file may have. The two asserts below confirm this, since outside
  // that range the import would not be tested for re-encoding.
  const QByteArray png = OrvantaTest::paddedThumbnail(image, 16000);
  ASSERT_GT(png.size(), 6144);
  ASSERT_LT(png.size(), 16384);
  rally().importThumbnail(png);
  ASSERT_TRUE(rally().profile().thumbnail);
  EXPECT_LE(rally().profile().thumbnail->size(), 6144);
  EXPECT_EQ(rally().notice(), "Thumbnail added.");
  // The setup can still be shared with the new picture in the profile.
  EXPECT_TRUE(rally().shareSetup());
}

// The assistant's thumbnail import reads as the garage's picker does: a FIFO
// picked in the panel is refused at once instead of holding a pool thread.
TEST_F(RallyCommandTest, AThumbnailPickedForTheAssistantIsReadOnlyFromARegularFile) {
  QTemporaryDir folder;
  const QString fifo = folder.filePath(QStringLiteral("thumb.png"));
  // Opening a FIFO for reading normally blocks until a writer appears, and no writer ever does
  // here. A reader that did not check the file type first would hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The command opens the file panel and waits for it inside run(), so the test cannot act on it
  // in sequence. The timer fires from the event loop meanwhile and looks for the panel every 10
  // milliseconds.
  QTimer picking;
  picking.setInterval(10);
  QObject::connect(&picking, &QTimer::timeout, [&] {
    for (auto* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      // The timer may fire before the panel is shown. Such ticks do nothing, and the next one
      // looks again.
      if (!dialog || !dialog->isVisible()) continue;
      // Typed into the name field, as a user would: selectFile() leaves the
      // field alone once it has the focus, and the panel then has nothing to
      // accept.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) continue;
      // Stopped before the panel is accepted, so no further tick touches it. A timer that is still
      // active afterwards therefore means the panel was never found.
      picking.stop();
      name->setText(fifo);
      // QFileDialog declares accept() as protected, while it is public in QDialog. The cast makes
      // the call possible, and being virtual it still runs the file dialog's version.
      static_cast<QDialog*>(dialog)->accept();
      return;
    }
  });
  picking.start();
  // The read is on the thread pool, in real time: no game time bounds the wait.
  const QString answer = text(run("radaRozev", "profile", {{"import_thumbnail", true}}, {}, 0.0));
  EXPECT_FALSE(picking.isActive()) << "the panel never opened";
  // The refused file does not turn the command into an error: the answer is the status, with the
  // profile's name unchanged and no thumbnail set.
  EXPECT_TRUE(answer.contains("profile Driver")) << answer.toStdString();
  EXPECT_FALSE(rally().profile().thumbnail);
}

}  // namespace
