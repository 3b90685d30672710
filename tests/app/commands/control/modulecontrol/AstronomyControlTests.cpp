// The moon's orbital atlas, the star map and the 3D model viewer over test
// doubles of the interfaces their modules install; and, with nothing
// installed, the refusals of the shipped program.
#include <gtest/gtest.h>

#include "app/commands/control/AIModuleControlTextSources.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"
#include "tests/app/commands/control/modulecontrol/InfoModuleDoubles.h"

namespace {

using namespace Orvanta;
using OrvantaTest::seconds;

// Drives the moon, star map and 3D viewer commands as text in and text out, then checks both the
// answer and the state left in the doubles. The fixture hands the doubles to the model and keeps
// plain pointers to them, so a test can set up a sky, a load failure or a playing atlas before a
// command and read the effect afterwards. Within a test the commands share one model, so each
// expectation builds on the ones before it. A second fixture adds no doubles and checks the
// refusals given in that case.
class AstronomyControl : public OrvantaTest::ControlFixture {
 protected:
  // Each raw pointer is taken before its unique_ptr is moved: the services own the doubles and
  // pass into the model, so atlas and viewer must not be used once the model is gone. The zone,
  // coordinates and clock are fixed because answers below quote them, such as the 12:00:00 Z
  // status and the 35.5, 139.5 sky request.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto astronomy = std::make_unique<OrvantaTest::FakeAstronomy>();
    atlas = astronomy.get();
    services.workServices.astronomy = std::move(astronomy);
    auto viewerModel = std::make_unique<OrvantaTest::FakeModelViewer>();
    viewer = viewerModel.get();
    services.modelViewer = std::move(viewerModel);
    auto made = std::make_unique<AppModel>(store(), std::move(services));
    made->setWeatherTimeZoneIdentifier("UTC");
    made->setWeatherLatitude(35.5);
    made->setWeatherLongitude(139.5);
    made->setNow(seconds(1767268800));  // 2026-01-01T12:00:00Z
    return made;
  }
  // The tests dereference atlas and viewer directly, and both are null until makeModel has run, so
  // the model is asked for before any test body.
  void SetUp() override { model(); }

  OrvantaTest::FakeAstronomy* atlas = nullptr;
  OrvantaTest::FakeModelViewer* viewer = nullptr;
};

TEST_F(AstronomyControl, MoonCommandsChangeTheAtlasAndAnswerWithItsStatus) {
  // Following the current date, the status is for now (12:00), not for the date the atlas last drew.
  const QString status = reply("moon", "status");
  EXPECT_TRUE(status.startsWith("Moon Orbital Atlas: date 2026-01-01 Thu 12:00:00 Z [UTC]; paused at day rate; "
                                "selected Earth; view zoom 1.00, yaw -18.00\u00B0, tilt 42.00\u00B0.\nSelected planet "
                                "position: ecliptic longitude "))
      << status.toStdString();
  // Earth is the selected planet, so its distance from itself is zero; the mission geometry
  // belongs to mars_info and must be absent from a plain status.
  EXPECT_TRUE(status.contains("; Earth distance 0.0000 AU; ecliptic height ")) << status.toStdString();
  EXPECT_FALSE(status.contains("Mars mission geometry"));

  struct Case {
    const char* command;
    const char* arguments;
    const char* expected;  // a prefix of the answer
  };
  // The limits sit just past what is accepted: 3652.6 days is refused here, while 3652.5 is taken
  // further down. For the text "3" the prefix stops after the error kind, leaving the rest of the
  // wording open.
  const Case refusals[] = {
      {"step", "{}", "error: The app action requires 'days'."},
      {"step", R"({"days":-3652.6})", "error: Invalid app action: days must be between -3652.5 and 3652.5"},
      {"step", R"({"days":"3"})", "error: Invalid app action: "},
      {"set_rate", R"({"rate":"week"})", "error: Invalid app action: rate must be day, month, or year"},
      {"select", R"({"planet":"Pluto"})",
       "error: Invalid app action: planet must be Mercury, Venus, Earth, Mars, Jupiter, Saturn, Uranus, or Neptune"},
      {"set_date", R"({"date":"2051-01-01T00:00:00Z"})",
       "error: Invalid app action: the local planetary ephemeris supports dates from 1800 through 2050"},
      {"forward", "{}", "error: Invalid app action: unsupported Moon command 'forward'"},
  };
  for (const auto& test : refusals) {
    // The streamed text is evaluated on failure alone, so a passing row runs its command once and
    // a failing row runs it a second time.
    EXPECT_TRUE(control("moon", test.command, test.arguments).startsWith(QString::fromUtf8(test.expected)))
        << test.command << ' ' << control("moon", test.command, test.arguments).toStdString();
  }
  // Three of the rows were bad steps; a refused step must leave the offset where it was.
  EXPECT_EQ(atlas->offset, 0);

  reply("moon", "step", R"({"days":3652.5})");
  EXPECT_EQ(atlas->offset, 3652.5);
  atlas->playing = true;
  // A new date replaces the whole position: playback stops, the earlier 3652.5 day offset is
  // dropped, and the bare day becomes midnight in the weather time zone, here UTC, which gives
  // 1906502400.
  reply("moon", "set_date", R"({"date":"2030-06-01"})");
  EXPECT_FALSE(atlas->playing);
  EXPECT_EQ(atlas->reference, seconds(1906502400));
  EXPECT_EQ(atlas->offset, 0);
  reply("moon", "toggle_playback");
  EXPECT_TRUE(atlas->playing);
  reply("moon", "toggle_playback");
  EXPECT_FALSE(atlas->playing);
  // The hyphenated command, the key speed and a rate written out in words reach the same setting
  // as set_rate; 365 days per second becomes the year rate.
  reply("moon", "playback-rate", R"({"speed":"365 days per second"})");
  EXPECT_EQ(atlas->speedValue, AstronomySpeed::year);
  // The two angles are limited differently. Yaw wraps, so 370 becomes 370 - 360 = 10, while tilt
  // is clamped, so -200 becomes -180 and not 160.
  reply("moon", "set_view", R"({"yaw":370,"tilt":-200})");
  EXPECT_EQ(atlas->yawValue, 10);
  EXPECT_EQ(atlas->tiltValue, -180);
  // Returning to now makes the atlas follow the date again and takes the model's clock of 12:00,
  // discarding the 2030 date.
  reply("moon", "now");
  EXPECT_TRUE(atlas->follows);
  EXPECT_EQ(atlas->reference, seconds(1767268800));

  // Playback is switched on first so that the check below shows mars_info stopping it, as well as
  // selecting Mars.
  atlas->playing = true;
  const QString mars = reply("moon", "mars_info");
  EXPECT_EQ(atlas->body, AstronomyBody::mars);
  EXPECT_FALSE(atlas->playing);
  EXPECT_TRUE(mars.contains("; selected Mars;"));
  EXPECT_TRUE(mars.contains("\nMars mission geometry (idealized local estimates):")) << mars.toStdString();
}

TEST_F(AstronomyControl, AConfigureWithADateAndPlayingEndsUpPlaying) {
  // A date stops playback, as set_date shows, so playing has to take effect after the date or this
  // atlas would end up paused. The request also uses the other spellings monthly, body and a
  // lower-case jupiter, and its zoom of 5 is held to 3.
  reply("moon", "configure", R"({"date":"2040-01-01T00:00:00Z","rate":"monthly","body":"jupiter","zoom":5,"playing":true})");
  EXPECT_TRUE(atlas->playing);
  EXPECT_EQ(atlas->speedValue, AstronomySpeed::month);
  EXPECT_EQ(atlas->body, AstronomyBody::jupiter);
  EXPECT_EQ(atlas->zoomValue, 3);
  EXPECT_EQ(control("moon", "configure", R"({"planet":"Sun","playing":true})"),
            "error: Invalid app action: planet must be Mercury, Venus, Earth, Mars, Jupiter, Saturn, Uranus, or Neptune");
}

TEST_F(AstronomyControl, StarMapCommandsLoadTheCurrentSkyAndFindExactIDs) {
  StarMapSnapshot sky;
  // The values differ on purpose. Sirius has a name and stands at 20 degrees, above the horizon;
  // star 11767 has an empty name and stands at -5, so its answers must fall back to a HIP name and
  // say above_horizon=false.
  sky.stars.push_back({{32349, 101.3, -16.7, -1.46, 0, "Sirius", "CMa"}, {20, 150, QPointF(0.2, -0.3)}});
  sky.stars.push_back({{11767, 37.9, 89.3, 1.97, 0, "", "UMi"}, {-5, 0, QPointF(0.9, 0.9)}});
  // Fourteen stars match the query "Star", two more than the twelve a search lists, so the cap is
  // visible in the count below.
  for (int id = 1; id <= 14; ++id) sky.stars.push_back({{100 + id, 0, 0, 5, 0, QStringLiteral("Star %1").arg(id), "Ori"}, {}});
  sky.constellations.push_back({{"CMa", "Canis Major", "CMa"}, {}, {{QPointF(0, 0), QPointF(0.1, 0.1)}}});
  sky.constellations.push_back({{"UMi", "Ursa Minor", "UMi"}, {}, {}});
  atlas->map.sky = sky;

  const QString initial =
      "Star Map: selected_star=none, selected_constellation=none, lines=true, labels=true, zoom=1.0, "
      "center=(0.0, 0.0). Loaded date=not loaded. Use starMap status/search to load the current sky.";
  // Reading the status loads nothing, even though the double already holds a sky: the text says
  // not loaded, and the load count is still zero after the configure commands.
  EXPECT_EQ(*starMapStatusText(model()), initial);
  // Help ignores arguments it does not know, whereas configure on the next line refuses them.
  EXPECT_EQ(reply("star_map", "help", R"({"anything":1})").left(42), "Star Map (module starMap, scope star_map):");
  EXPECT_EQ(control("starmap", "configure", R"({"foo":1})"), "error: Invalid app action: Unknown fields: foo");
  // The zoom of 4 is acceptable but x is not. Fields are checked before any is applied, so the
  // zoom stays at 1 instead of being half configured.
  EXPECT_EQ(control("starMap", "configure", R"({"zoom":4,"x":1.5})"), "error: Invalid app action: x must be -1.0...1.0");
  EXPECT_EQ(atlas->map.mapZoom, 1);
  // Fields left out keep their values: y moves to 0.5 while x remains 0.0 and the labels stay on.
  EXPECT_EQ(reply("starMap", "configure", R"({"y":0.5,"lines":false})"),
            "Star Map: selected_star=none, selected_constellation=none, lines=false, labels=true, zoom=1.0, "
            "center=(0.0, 0.5). Loaded date=not loaded. Use starMap status/search to load the current sky.");
  EXPECT_EQ(atlas->map.loads, 0);

  // A search loads the sky first, and the answer then carries the loaded date. That date is the
  // atlas's own midnight, not the model's noon.
  EXPECT_EQ(reply("starMap", "search", R"({"query":"hip 11767"})"),
            "star id=11767, name=HIP 11767, above_horizon=false\n"
            "Star Map: selected_star=none, selected_constellation=none, lines=false, labels=true, zoom=1.0, "
            "center=(0.0, 0.5). Loaded date=2026-01-01 00:00:00 +0000. Use starMap status/search to load the current "
            "sky.");
  // The sky is requested for the atlas's observing date and the weather coordinates, so a change
  // to either makes a different request.
  EXPECT_EQ(atlas->map.loaded, (StarMapRequest{atlas->observingDate(), 35.5, 139.5}));
  EXPECT_EQ(atlas->map.lastQuery, "hip 11767");
  // Search ignores case, so "cma" finds CMa; select further down insists on the exact ID.
  EXPECT_TRUE(reply("starMap", "search", R"({"query":"cma"})").startsWith("constellation id=CMa, name=Canis Major, visible=true\n"));
  const QString many = reply("starMap", "search", R"({"query":"Star"})");
  EXPECT_EQ(many.count("star id="), 12);
  // With no match the result list is empty, and the answer begins with the line break that parts
  // the results from the status.
  EXPECT_TRUE(reply("starMap", "search", R"({"query":"nothing like it"})").startsWith("\nStar Map: "));
  // The length limit is inclusive: 121 characters are refused here and 120 are accepted just
  // below.
  EXPECT_EQ(control("starMap", "search", QByteArray("{\"query\":\"") + QByteArray(121, 'a') + "\"}"),
            "error: Invalid app action: query requires 1...120 characters");
  EXPECT_TRUE(control("starMap", "search", QByteArray("{\"query\":\"") + QByteArray(120, 'a') + "\"}").startsWith("ok: "));

  // The number must stand alone as the ID, although search accepts the HIP form. The next two
  // refusals show that the kind and a constellation's ID are case-sensitive too.
  EXPECT_EQ(control("starMap", "select", R"({"kind":"star","id":"HIP 11767"})"),
            "error: Invalid app action: Unknown selection; search for an exact star/constellation ID");
  EXPECT_EQ(control("starMap", "select", R"({"kind":"Star","id":"32349"})"),
            "error: Invalid app action: Unknown selection; search for an exact star/constellation ID");
  EXPECT_EQ(control("starMap", "select", R"({"kind":"constellation","id":"cma"})"),
            "error: Invalid app action: Unknown selection; search for an exact star/constellation ID");
  atlas->playing = true;
  // Selecting a star brings the atlas forward, pauses it, zooms from 1.0 to 1.6 and centres on the
  // star's map point (0.2, -0.3).
  EXPECT_TRUE(reply("starMap", "select", R"({"kind":"star","id":"32349"})")
                  .startsWith("Star Map: selected_star=32349, selected_constellation=none, lines=false, labels=true, "
                              "zoom=1.6, center=(0.2, -0.3)."));
  EXPECT_TRUE(atlas->shows);
  EXPECT_FALSE(atlas->playing);
  // This star is below the horizon, so the zoom goes back from 1.6 to 1 instead of closing in on
  // it.
  reply("starMap", "select", R"({"kind":"star","id":"11767"})");
  EXPECT_EQ(atlas->map.mapZoom, 1);
  // At most one kind of selection stands at a time: choosing a constellation drops the selected
  // star.
  reply("starMap", "select", R"({"kind":"constellation","id":"UMi"})");
  EXPECT_EQ(atlas->map.constellation, "UMi");
  EXPECT_EQ(atlas->map.star, std::nullopt);
  reply("starMap", "clear_selection", R"({"x":1})");
  EXPECT_EQ(atlas->map.constellation, std::nullopt);
  EXPECT_EQ(control("starMap", "zoom_in"), "error: Invalid app action: Unsupported Star Map command; use help");
}

TEST_F(AstronomyControl, StarMapDatesAndAStaleSky) {
  EXPECT_EQ(control("starMap", "set_date", R"({"date":"2051-01-01T00:00:00+00:00"})"),
            "error: Invalid app action: Date outside supported astronomy range");
  EXPECT_EQ(control("starMap", "set_date", R"({"date":"1799-12-31T23:59:59+00:00"})"),
            "error: Invalid app action: Date outside supported astronomy range");
  EXPECT_EQ(control("starMap", "set_date", "{}"), "error: The app action requires 'date'.");
  // After the three refusals the atlas still has its starting date, midnight on 2026-01-01.
  EXPECT_EQ(atlas->reference, seconds(1767225600));
  // The last second of 2050 is still inside the range. The command loads the sky for the new date,
  // and choosing a date ends following the current one.
  EXPECT_TRUE(reply("starMap", "set_date", R"({"date":"2050-12-31T23:59:59+00:00"})")
                  .contains(". Loaded date=2050-12-31 23:59:59 +0000."));
  EXPECT_FALSE(atlas->follows);

  // The user moves the date while the sky loads: the answer names the race
  // and the date moved by the command stays.
  atlas->map.onLoad = [this](const StarMapRequest& request) {
    // The loaded sky is for a minute later than the one asked for, which is how the command can
    // tell that the date moved while it waited.
    atlas->map.loaded = StarMapRequest{request.date + KestrelwoodCore::TimeInterval(60), request.latitude,
                                       request.longitude};
    // A sky is present, so the mismatched request, not a missing snapshot, has to cause the error.
    atlas->map.sky.emplace();
  };
  EXPECT_EQ(control("starMap", "search", "{}"),
            "error: Observing time/location changed; read the Star Map again");
  atlas->map.loadError = "The star catalogue could not be read.";
  // The date is changed before the sky is loaded, so a failed load reports its error while the
  // atlas already follows the current time.
  EXPECT_EQ(control("starMap", "now"), "error: The star catalogue could not be read.");
  EXPECT_TRUE(atlas->follows);
  EXPECT_EQ(atlas->reference, seconds(1767268800));
  // Opening works in the same order: the module is on the full desktop by the time the load fails,
  // and the error does not close it.
  EXPECT_EQ(control("starMap", "open"), "error: The star catalogue could not be read.");
  EXPECT_TRUE(atlas->shows);
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::moon);
}

// The turn is stopped while the sky loads: the command answers as cancelled
// and neither searches nor selects.
TEST_F(AstronomyControl, AStarMapCommandStoppedWhileTheSkyLoadsChangesNothing) {
  StarMapSnapshot sky;
  sky.stars.push_back({{32349, 101.3, -16.7, -1.46, 0, "Sirius", "CMa"}, {20, 150, QPointF(0.2, -0.3)}});
  atlas->map.sky = sky;
  std::stop_source turn;
  // The load succeeds for exactly the requested date and place, so neither a stale sky nor a load
  // error can explain the refusal; the stop is the single cause.
  atlas->map.onLoad = [&](const StarMapRequest& request) {
    atlas->map.loaded = request;
    turn.request_stop();
  };
  const auto stopped = [&](const char* command, const char* arguments) {
    // A stop cannot be taken back, so each command needs a fresh source. The load callback holds
    // turn by reference and therefore stops the source assigned here.
    turn = std::stop_source();
    auto task = performModuleControl(QStringLiteral("starMap"), QString::fromLatin1(command),
                                     AIJSONValue::parse(arguments), model(), {}, turn.get_token());
    const auto answer = QCoro::waitFor(task);
    return answer ? QStringLiteral("ok: ") + *answer : QStringLiteral("error: ") + message(answer.error());
  };
  EXPECT_EQ(stopped("search", R"({"query":"Sirius"})"), "error: The operation was cancelled.");
  // An empty last query proves that the search did not run after the load.
  EXPECT_EQ(atlas->map.lastQuery, QString());
  atlas->playing = true;
  EXPECT_EQ(stopped("select", R"({"kind":"star","id":"32349"})"), "error: The operation was cancelled.");
  EXPECT_EQ(atlas->map.star, std::nullopt);
  // A select that went through would have paused the atlas, so playback still running shows that
  // the stop was noticed before any change.
  EXPECT_TRUE(atlas->playing);
}

TEST_F(AstronomyControl, ModelViewerMovesThroughTheViewersOwnRules) {
  const QString fixedLine =
      ".\nSupported local files: OBJ, STL, PLY. Neutral mesh finish; no source textures, animation or persistent "
      "model archive.";
  EXPECT_EQ(reply("modelViewer", "reset_view"),
            "3D Model Viewer: loaded=false, loading=false, vertices=0, triangles=0.\nView: yaw=0.5, pitch=0.25, "
            "zoom=1.0, wireframe=false" + fixedLine);
  // As with the star map, one bad field refuses the whole request: the valid yaw of 1 is not
  // applied and 0.5 remains.
  EXPECT_EQ(control("model_viewer", "view", R"({"yaw":1,"zoom":9})"), "error: Invalid app action: zoom must be 0.25...8.0");
  EXPECT_EQ(viewer->yawValue, 0.5);
  // Yaw is brought into half a turn either side of zero: 4 - 2π is about -2.283. A full turn back
  // gives -0.0, sign included, and exactly π stays positive.
  EXPECT_TRUE(reply("modelViewer", "view", R"({"yaw":4})").contains("yaw=-2.2831853071795862,"));
  EXPECT_TRUE(reply("modelViewer", "view", R"({"yaw":-6.283185307179586})").contains("yaw=-0.0,"));
  EXPECT_TRUE(reply("modelViewer", "view", R"({"yaw":3.141592653589793})").contains("yaw=3.141592653589793,"));
  // Starting from 0.3 makes the path visible: the zoom is worked out from the current value, not
  // assigned, so 0.7 comes back with a rounding digit at the end.
  viewer->zoomValue = 0.3;
  EXPECT_TRUE(reply("modelViewer", "view", R"({"zoom":0.7,"wireframe":true})").contains("zoom=0.7000000000000001, wireframe=true"));
  EXPECT_EQ(control("modelViewer", "view", R"({"roll":1})"), "error: Invalid app action: Unknown fields: roll");
  EXPECT_EQ(control("modelViewer", "status", R"({"x":1})"), "error: Invalid app action: Unknown fields: x");
  // Fields are checked before the command name, so an unknown command with an unknown field
  // complains about the field; without one it is the command that is refused.
  EXPECT_EQ(control("modelViewer", "spin", R"({"x":1})"), "error: Invalid app action: Unknown fields: x");
  EXPECT_EQ(control("modelViewer", "spin"), "error: Invalid app action: Unsupported 3D Model Viewer command; use help.");
  EXPECT_EQ(reply("modelViewer", "read"), reply("modelViewer", "status"));

  // open is the viewer's file chooser, as its help says, and waits for no choice.
  EXPECT_EQ(reply("model_viewer", "open"),
            "The 3D model file chooser is open. The user selects an OBJ, STL or PLY file; read status after loading.");
  EXPECT_EQ(viewer->openPanels, 1);
  // The chooser opens without expanding the module, unlike the expand command at the end of this
  // test.
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::modelViewer));
  EXPECT_EQ(control("modelViewer", "open", R"({"path":"/tmp/a.obj"})"), "error: Invalid app action: Unknown fields: path");
  // While a model loads, open and example are both refused, and neither opens another chooser nor
  // ends the load.
  viewer->loading = true;
  EXPECT_EQ(control("modelViewer", "open"), "error: A model is already loading.");
  EXPECT_EQ(control("modelViewer", "example"), "error: A model is already loading.");
  EXPECT_EQ(viewer->openPanels, 1);
  EXPECT_TRUE(viewer->loading);
  // Clear is accepted during a load and ends it, which is why the example on the next line can be
  // loaded again.
  EXPECT_TRUE(reply("modelViewer", "clear").startsWith("3D Model Viewer: loaded=false, loading=false,"));
  EXPECT_TRUE(reply("modelViewer", "example").startsWith("3D Model Viewer: loaded=true, loading=false, vertices=8, triangles=12."));
  // The other window commands stay the shared ones.
  EXPECT_TRUE(reply("modelViewer", "expand").startsWith("3D Model Viewer: visible, "));
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::modelViewer));
}

TEST_F(AstronomyControl, TheScopesReadTheSameStatusTexts) {
  const AIModuleControlTextSources sources(&model());
  const auto snapshot = captureAIAppDataSnapshot(model(), QDateTime::currentDateTimeUtc(),
                                                 AIAppDataScopeSet{AIAppDataScope::starMap, AIAppDataScope::modelViewer,
                                                                   AIAppDataScope::documents},
                                                 QTimeZone::utc(), &sources);
  // The assistant's snapshot and the status command must give identical text, so the expected
  // value comes from the same function the command's status uses.
  EXPECT_EQ(snapshot.sections.at(AIAppDataScope::starMap), *starMapStatusText(model()));
  EXPECT_EQ(snapshot.sections.at(AIAppDataScope::modelViewer), *modelViewerStatusText(model()));
  // No documents model is installed here, so that scope has no section.
  EXPECT_FALSE(snapshot.sections.contains(AIAppDataScope::documents));
  // Capturing a scope reads what is there; it must not start loading a sky.
  EXPECT_EQ(atlas->map.loads, 0);
}

class NothingInstalled : public OrvantaTest::ControlFixture {};

// Help needs no installed module and still answers, while commands that would read or change one
// are refused.
TEST_F(NothingInstalled, TheModulesOfLaterAreasAreRefused) {
  const QString notYet = " cannot be controlled by the assistant yet.";
  EXPECT_EQ(control("moon", "status"), "error: " + title(DesktopModule::moon) + notYet);
  EXPECT_EQ(control("starMap", "status"), "error: Star Map cannot be controlled by the assistant yet.");
  EXPECT_TRUE(control("starMap", "help").startsWith("ok: Star Map (module starMap"));
  EXPECT_EQ(control("modelViewer", "status"), "error: 3D Model Viewer cannot be controlled by the assistant yet.");
  EXPECT_EQ(control("modelViewer", "open"), "error: 3D Model Viewer cannot be controlled by the assistant yet.");
  EXPECT_EQ(control("earthquakes", "refresh"), "error: Earthquake refresh cannot be controlled by the assistant yet.");
  EXPECT_EQ(control("podcasts", "status"), "error: " + title(DesktopModule::podcasts) + notYet);
  // The refusal comes before any use of the show's name, so the answer equals the one for a plain
  // status.
  EXPECT_EQ(control("podcasts", "play_requested", R"({"show":"The Daily"})"),
            "error: " + title(DesktopModule::podcasts) + notYet);
  EXPECT_EQ(control("documents", "status"), "error: Documents cannot be controlled by the assistant yet.");
  EXPECT_TRUE(control("documents", "help").startsWith("ok: Documents: status/list {}"));
  // An empty optional, not an empty text, marks a module that is not there.
  EXPECT_FALSE(starMapStatusText(model()).has_value());
  EXPECT_FALSE(modelViewerStatusText(model()).has_value());
  EXPECT_FALSE(documentsStatusText(model()).has_value());
}

}  // namespace
