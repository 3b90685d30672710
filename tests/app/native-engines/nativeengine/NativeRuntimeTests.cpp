// The native engines' runtimes: a race on a networkless rally session driven
// tick by tick, an instrument on a real synthesizer heard on a private sound
// server, their change sets, events, faults, gates and lifecycle.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/native-engines/ModuleNativeLive.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/native-engines/views/ModuleNativeView.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/programviews/SceneTestDoubles.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-engine/RallyEngine.h"
#pragma pop_macro("emit")
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/support/EventWait.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"
#include "app/support/SinkMonitorSamples.h"
#include "app/support/WheelOverControl.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/synth/service/synthservice/SynthSoundFixture.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {
namespace {

using OrvantaTest::ManualClock;
using Program = ModuleProgram;
using Changes = std::map<std::string, double, std::less<>>;

// Passed to session.step as the held keys of a tick; an empty list there means nothing is pressed.
constexpr std::uint16_t throttleKey = 13;  // W

// A lone player against one computer over 500 m, counting checkpoints and
// finishes; `faulting` divides by zero at the first checkpoint.
ModuleNativeEngine race(bool faulting = false) {
  ModuleNativeEngine engine;
  engine.kind = "racing";
  engine.preset = "alpine";
  engine.seed = 11;
  engine.parameters = {{"players", 1}, {"opponents", 1}, {"distance", 500}};
  engine.controls = {{"weight", "Vehicle weight", "mass"}};
  // The sample must carry a behavior, since the optional is dereferenced unchecked. The variables
  // and rules are replaced below, and whatever else the sample's program holds stays.
  Program behavior = *nativeEngineSample(QStringLiteral("racing")).behavior;
  // After id and label come the starting value, the minimum, the maximum and whether the user may
  // set it. No rule here writes engine_distance: the runtime fills it in, and the tests read it
  // back as the metres driven.
  behavior.variables = {{"engine_distance", "Distance", 0, 0, 10000, false},
                        {"checkpoints", "Checkpoints", 0, 0, 1000, false},
                        {"finishes", "Finishes", 0, 0, 1000, false},
                        {"zero", "", 0, 0, 1, false}};
  // An operand is a variable's id with a constant beside it; an empty id means the constant
  // counts. So {"", 1} adds 1, while {"zero", 0} below reads the variable.
  behavior.rules = {{"engine:checkpoint", {"", 0}, "always", {"", 0}, "checkpoints", "add", {"", 1}},
                    {"engine:finish", {"", 0}, "always", {"", 0}, "finishes", "add", {"", 1}}};
  // Appended after the counting rule for the same event. No rule writes "zero", so it keeps its
  // starting 0 and the first checkpoint is enough to raise the fault.
  if (faulting)
    behavior.rules.push_back({"engine:checkpoint", {"", 0}, "always", {"", 0}, "checkpoints", "divide", {"zero", 0}});
  engine.behavior = std::move(behavior);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be used
  // in a function that returns one. The message is evaluated on failure alone, so error() is not
  // reached on a valid definition.
  EXPECT_TRUE(engine.validate()) << engine.validate().error().message.toStdString();
  return engine;
}

// The variables read this way have a minimum of 0, so -1 can only mean that the id is missing.
double variable(const ModuleNativeLive& runtime, std::string_view id) {
  return runtime.behavior()->machine().value(id).value_or(-1);
}

// Builds a runtime without a saved state, muted and marked as driven by a view, so that the tests
// advance the race themselves through session.step. The clock is shared: a caller that wants to
// move time keeps its own pointer to it.
std::unique_ptr<ModuleNativeLive> racing(ModuleNativeEngine definition, std::shared_ptr<ManualClock> clock) {
  ModuleNativeLiveOptions options;
  options.clock = std::move(clock);
  auto runtime = std::make_unique<ModuleNativeLive>(std::move(definition), std::nullopt, std::move(options));
  runtime->rally()->setMuted(true);
  runtime->rally()->drivenByView = true;
  return runtime;
}

// Drives with the throttle held from start to finish and compares the program's counters after
// each tick, so a burst of events within one tick shows at once instead of being lost in the final
// total.
TEST(NativeRacingRuntime, ARaceReportsAtMostOneCheckpointPerTickAndItsFinishOnce) {
  auto clock = std::make_shared<ManualClock>();
  auto runtime = racing(race(), clock);
  auto& session = *runtime->rally();
  EXPECT_EQ(session.stage(), Rally::RallyStage::alpine);
  EXPECT_EQ(session.mode(), RallyMode::computer);
  EXPECT_EQ(session.npcCount(), 1);
  EXPECT_EQ(session.distance(), 500);
  // race() sets no checkpoint distance, so this is the value the runtime supplies, and the 100 m
  // steps checked at the end rest on it.
  EXPECT_EQ(runtime->value("checkpointDistance"), 100);

  runtime->activate();
  ASSERT_TRUE(runtime->isActive());
  double checkpoints = 0;
  int steps = 0;
  // The bound keeps a race that never finishes from hanging the run: 20,000 ticks of a thirtieth
  // of a second are about 667 seconds of race time.
  for (; steps < 20'000 && !session.engine().finished; ++steps) {
    // The manual clock moves nowhere else, so it has to advance before the step for the tick to
    // have any time to cover.
    clock->advance(1.0 / 30);
    session.step({throttleKey});
    const double now = variable(*runtime, "checkpoints");
    ASSERT_LE(now - checkpoints, 1) << "two checkpoints in one tick";
    checkpoints = now;
  }
  ASSERT_TRUE(session.engine().finished) << "no finish after " << steps << " ticks";
  // Ticks after the finish, with no key held. If the finish event were sent again on a finished
  // race, the count below would pass 1.
  for (int i = 0; i < 5; ++i) session.step({});
  EXPECT_EQ(variable(*runtime, "finishes"), 1);
  // The first at 100 m, each next one 100 m past where the last was told.
  const double reached = variable(*runtime, "engine_distance");
  EXPECT_GT(reached, 100);
  EXPECT_GE(checkpoints, 1);
  // A checkpoint is told at the first tick past its mark, so the marks can only drift later. Told
  // at 103 m, the next comes no sooner than 203 m; a race that reached 512 m can therefore have
  // told at most floor(5.12) = 5.
  EXPECT_LE(checkpoints, std::floor(reached / 100));
}

// The division by zero happens inside the race's own tick, so the stop has to travel from the
// program to the runtime and on to the session, whose running() ends the loop.
TEST(NativeRacingRuntime, AProgramFaultStopsTheRaceAndSaysWhy) {
  auto clock = std::make_shared<ManualClock>();
  auto runtime = racing(race(true), clock);
  runtime->activate();
  auto& session = *runtime->rally();
  // The fault comes at the first checkpoint, so the loop normally ends long before its bound. If
  // the race never stopped, the bound would end it and the check on isActive would fail.
  for (int steps = 0; steps < 5'000 && session.running(); ++steps) {
    clock->advance(1.0 / 30);
    session.step({throttleKey});
  }
  EXPECT_FALSE(runtime->isActive());
  // The fault text is given with its length, so the conversion does not depend on a terminating
  // null.
  EXPECT_EQ(runtime->notice(), QString::fromUtf8(divisionByZeroFault.data(), qsizetype(divisionByZeroFault.size())));
  // A reset clears the notice as well as restoring the definition's parameters, so an old fault
  // does not stay on show beside a fresh race.
  runtime->reset();
  EXPECT_TRUE(runtime->notice().isEmpty());
  EXPECT_EQ(runtime->parameters(), race().parameters);
}

// A set holding one bad entry must leave its good entries unapplied too: {"players", 2} is within
// reason by itself, but is dropped because "color" is unknown.
TEST(NativeRacingRuntime, ChangeSetsAreAllOrNothing) {
  struct Case {
    const char* name;
    Changes changes;
    std::optional<std::pair<std::string, double>> stored;  // none: nothing changes
    bool combinationNotice = false;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The distance pair fixes the upper limit as inclusive: 10,000 is stored and 10,001 is refused
  // rather than clamped. Fractions of a whole-number parameter are cut, not rounded, so 3.7
  // opponents become 3.
  const std::vector<Case> cases{
      {"unknown id", {{"players", 2}, {"color", 1}}, std::nullopt},
      {"not a number", {{"distance", nan}}, std::nullopt},
      {"above the range", {{"distance", 10'001}}, std::nullopt},
      {"the maximum itself", {{"distance", 10'000}}, std::pair<std::string, double>{"distance", 10'000}},
      {"whole numbers truncated", {{"opponents", 3.7}}, std::pair<std::string, double>{"opponents", 3}},
      {"outcome without a race", {{"outcome", 1}}, std::nullopt},
      {"a lone player without opponents", {{"opponents", 0}}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new runtime for each case, so that a change stored by one cannot pass for the result of
    // the next.
    auto runtime = racing(race(), std::make_shared<ManualClock>());
    const auto before = runtime->parameters();
    // The revision changes when the race is rebuilt. An equal revision afterwards shows that a
    // refused set did not even rebuild the race with the same values.
    const int revision = runtime->rally()->revision();
    runtime->apply(c.changes);
    if (c.stored) {
      EXPECT_EQ(runtime->value(c.stored->first), c.stored->second);
      // The stored value must show both through value() and in the parameter list. The entry is
      // looked up by id, since its position in the list is not promised, and is checked against
      // end() before it is read.
      const auto& after = runtime->parameters();
      const auto entry = std::find_if(after.begin(), after.end(), [&](const auto& p) { return p.id == c.stored->first; });
      ASSERT_NE(entry, after.end());
      EXPECT_EQ(entry->value, c.stored->second);
    } else {
      EXPECT_EQ(runtime->parameters(), before);
      EXPECT_EQ(runtime->rally()->revision(), revision);
    }
    // Values refused one by one are dropped silently. The notice is for values that are each
    // acceptable but do not go together, such as one player with no opponents.
    EXPECT_EQ(runtime->notice(), c.combinationNotice ? nativeCombinationNotice : QString());
  }

  // While the race runs only the outcome counts: it ends the race as missed.
  auto runtime = racing(race(), std::make_shared<ManualClock>());
  runtime->activate();
  const auto before = runtime->parameters();
  // Here the set is not refused as a whole: the distance is left out while the outcome takes
  // effect. Before the start it is the other way round, as the case "outcome without a race"
  // shows.
  runtime->apply({{"distance", 900}, {"outcome", -1}});
  EXPECT_EQ(runtime->parameters(), before);
  EXPECT_TRUE(runtime->rally()->engine().finished);
  EXPECT_FALSE(runtime->rally()->engine().winner);
}

// Only a race that has not run yet, or one the session rebuilt on its own,
// starts the program over, and then with the user's inputs kept; a resumed
// race and a vehicle change keep it as it was.
TEST(NativeRacingRuntime, TheProgramStartsOverOnlyWithAFreshRace) {
  auto definition = race();
  // The final true makes this an input of the user's, which a restart of the program keeps. The
  // starting value 0.25 differs from the 0.75 set below, so a kept input and a reset one can be
  // told apart.
  definition.behavior->variables.push_back({"knob", "Knob", 0.25, 0, 1, true});
  ASSERT_TRUE(definition.validate());
  auto clock = std::make_shared<ManualClock>();
  auto runtime = racing(definition, clock);
  auto& session = *runtime->rally();
  runtime->behavior()->setInput("knob", 0.75);
  // Checkpoints is not an input, so it is written straight into the machine. The 5 is a marker: it
  // must be gone once the first start has begun the program over.
  runtime->behavior()->machine().setValue("checkpoints", 5);

  runtime->activate();
  ASSERT_TRUE(runtime->isActive());
  EXPECT_EQ(variable(*runtime, "checkpoints"), 0);
  EXPECT_EQ(variable(*runtime, "knob"), 0.75);
  // Drives to the first checkpoint, so that the count of 1 comes from the race itself and the race
  // is under way when it is stopped and resumed.
  for (int step = 0; step < 20'000 && variable(*runtime, "checkpoints") < 1; ++step) {
    clock->advance(1.0 / 30);
    session.step({throttleKey});
  }
  ASSERT_EQ(variable(*runtime, "checkpoints"), 1);
  runtime->deactivate();
  runtime->activate();
  EXPECT_EQ(variable(*runtime, "checkpoints"), 1) << "a resumed race started the program over";
  runtime->deactivate();

  // The session rebuilds its race here without the runtime having asked for it, and the program
  // has to notice: the count returns to 0 while the knob stays at 0.75.
  session.refreshLobby();
  EXPECT_EQ(variable(*runtime, "checkpoints"), 0);
  EXPECT_EQ(variable(*runtime, "knob"), 0.75);

  // A marker again. The rebuild above left the count at 0, and without a new value a restart
  // caused by the vehicle change would go unseen.
  runtime->behavior()->machine().setValue("checkpoints", 4);
  const int revision = session.revision();
  runtime->apply({{"mass", 1200}});
  // The new mass does rebuild the race, as the changed revision proves, and yet the program keeps
  // its 4. So a new revision alone must not be taken as the sign to start the program over.
  EXPECT_NE(session.revision(), revision);
  EXPECT_EQ(session.setup().mass, 1200);
  // One parameter feeds both vehicles' setups; changing just one of them would make the two drive
  // differently.
  EXPECT_EQ(session.secondSetup().mass, 1200);
  EXPECT_EQ(variable(*runtime, "checkpoints"), 4);

  // A reset goes further than a restart: the user's knob also returns to its starting 0.25, and
  // the mass leaves the parameters again.
  runtime->reset();
  EXPECT_EQ(variable(*runtime, "knob"), 0.25);
  EXPECT_EQ(variable(*runtime, "checkpoints"), 0);
  EXPECT_EQ(runtime->parameters(), definition.parameters);
}

TEST(NativeRacingRuntime, TheOwnersRefusalKeepsTheRaceStoppedAndAStateRestoresTheVehicles) {
  auto runtime = racing(race(), std::make_shared<ManualClock>());
  int asked = 0;
  // The owner's callback is asked before the race may run, and false keeps it stopped. How often
  // it is asked is left open, so the check below wants at least one call.
  runtime->setActivation([&] {
    ++asked;
    return false;
  });
  runtime->activate();
  EXPECT_FALSE(runtime->isActive());
  EXPECT_GE(asked, 1);

  // An empty callback takes the refusing one away, so it has no further part in the save and
  // restore below.
  runtime->setActivation({});
  runtime->apply({{"mass", 1400}});
  const auto saved = runtime->savedState();
  ASSERT_TRUE(saved) << saved.error().toStdString();
  auto state = decodeModuleNativeState(*saved);
  ASSERT_TRUE(state);
  // Built from an equal definition, which the state needs in order to be accepted. The mass then
  // has to reach both setups and the parameter value.
  ModuleNativeLive restored(race(), *state);
  EXPECT_EQ(restored.rally()->setup().mass, 1400);
  EXPECT_EQ(restored.rally()->secondSetup().mass, 1400);
  EXPECT_EQ(restored.value("mass"), 1400);
  // Each runtime keeps its transient settings under a suite name of its own; with a shared name,
  // two copies of one module would overwrite each other's settings.
  EXPECT_NE(restored.transientDefaults().suiteName(), runtime->transientDefaults().suiteName());
  EXPECT_TRUE(restored.transientDefaults().suiteName().startsWith(u"io.orvanta.creator.transient."));

  // A state of another definition is ignored whole.
  auto other = race();
  // One changed field is enough to make the state foreign: the seed goes from 11 to 12, and then
  // neither the saved parameters nor the saved 1400 mass are taken over.
  other.seed = 12;
  ModuleNativeLive stale(other, *state);
  EXPECT_EQ(stale.parameters(), other.parameters);
  EXPECT_NE(stale.rally()->setup().mass, 1400);
}

// Fires each trigger twice, once at a running engine and once at a stopped one. The first shows
// whether it stops the engine, the second that it does not start it.
TEST(NativeLifecycle, EachTriggerStopsTheEngineAndNoneStartsIt) {
  auto environment = std::make_shared<OrvantaTest::FakeSceneEnvironment>();
  QWidget window;
  // release() hands the runtime from the unique pointer to the shared one, because the lifecycle
  // and the test both hold it.
  auto runtime = std::shared_ptr<ModuleNativeLive>(racing(race(), std::make_shared<ManualClock>()).release());
  auto* lifecycle = new ModuleNativeLifecycle(runtime, environment, &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Lets posted events be delivered before the state is checked; a reaction that arrives through
  // the event queue would otherwise be missed.
  const auto settle = [] { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()); };
  using Thermal = KestrelwoodCore::SystemThermalState;
  const std::vector<std::pair<const char*, std::function<void()>>> triggers{
      {"another window", [&] { Q_EMIT environment->keyWindowChanged(nullptr); }},
      {"fair", [&] {
         environment->thermal = Thermal::fair;
         Q_EMIT environment->thermalStateChanged();
       }},
      {"serious", [&] {
         environment->thermal = Thermal::serious;
         Q_EMIT environment->thermalStateChanged();
       }},
      {"suspended", [&] { Q_EMIT environment->suspended(); }},
      {"no longer key", [&] {
         environment->key = false;
         Q_EMIT environment->keyWindowChanged(&window);
       }},
  };
  // Triggers left out of this set must leave the engine running: another window becoming key while
  // this one still counts as key, and a merely fair thermal state.
  const std::set<std::string> stopping{"serious", "suspended", "no longer key"};
  for (const auto& [name, trigger] : triggers) {
    SCOPED_TRACE(name);
    // Earlier triggers leave the environment changed, for example with a serious thermal state, so
    // it is put back before each start. No signal is sent for this, so the lifecycle does not
    // react to the repair.
    environment->key = true;
    environment->thermal = Thermal::nominal;
    runtime->activate();
    ASSERT_TRUE(runtime->isActive());
    trigger();
    settle();
    EXPECT_EQ(runtime->isActive(), !stopping.contains(name));
    runtime->deactivate();
    trigger();
    settle();
    EXPECT_FALSE(runtime->isActive());
  }
  runtime->activate();
  // Deleting the lifecycle stops the engine even though the runtime itself lives on through the
  // shared pointer. The window owns the lifecycle too, but a deleted child leaves its parent's
  // list, so it is not deleted twice.
  delete lifecycle;
  EXPECT_FALSE(runtime->isActive());
}

TEST(NativeModuleView, TheSummaryCountsAndASliderTakesItsBoundVariablesRange) {
  auto instrument = nativeEngineSample(QStringLiteral("instrument"));
  EXPECT_EQ(moduleNativeSummaryLine(instrument), QStringLiteral("3 custom controls · 0 event rules"));
  EXPECT_EQ(moduleNativeSummaryLine(race()), QStringLiteral("1 custom controls · 2 event rules"));
  // "cutoff" is bound to a variable of 0 to 1; a narrower one wins.
  instrument.behavior->variables[0].minimum = 0.2;
  // The variable's 0.2 to 0.6 lies within the control's own 0 to 1, so the slider offers just the
  // part that the program can take.
  instrument.behavior->variables[0].maximum = 0.6;
  EXPECT_EQ(moduleNativeSliderRange(instrument, "cutoff"), std::make_pair(0.2, 0.6));
  // A binding to a variable that does not exist is no error here: the slider falls back to the
  // parameter's own range.
  instrument.bindings[0].variable = "missing";
  EXPECT_EQ(moduleNativeSliderRange(instrument, "cutoff"), std::make_pair(0.0, 1.0));
  EXPECT_EQ(moduleNativeSliderRange(instrument, "tuning"), std::make_pair(-100.0, 100.0));
}

// A race's card shorter than its whole preview: the picture gives way and
// its headline stays in view below it, uncovered.
TEST(NativeModuleView, TheRacePreviewLeavesItsHeadlineInView) {
  // The card's frame sets its height, as a column's does.
  QWidget column;
  // Without a runtime the view is the card with its preview. The column owns it, so the reference
  // stays valid to the end of the test.
  auto& card = *new ModuleNativeView(race(), nullptr, {}, &column);
  column.resize(330, 240);
  card.setGeometry(0, 0, 330, 240);
  column.show();
  // Runs the pending layout work; before it the children's geometries are not yet those of a
  // 240-point card.
  QCoreApplication::processEvents();
  auto* canvas = card.findChild<RallyCanvas*>();
  ASSERT_NE(canvas, nullptr);
  const auto labels = card.findChildren<QLabel*>();
  const auto headline = std::ranges::find_if(labels, [](QLabel* label) { return label->text().startsWith(QStringLiteral("Native procedural racing")); });
  ASSERT_NE(headline, labels.end());
  // geometry() is relative to a widget's parent, so the comparison holds while the label and the
  // canvas share the same one.
  EXPECT_FALSE((*headline)->geometry().intersects(canvas->geometry()));
  EXPECT_TRUE(card.rect().contains((*headline)->geometry())) << "below the card's foot";
}

// A narrow card wraps its headline and summary instead of cutting them at
// its right edge.
TEST(NativeModuleView, ANarrowCardKeepsItsLinesInsideItsEdges) {
  for (const auto& definition : {race(), nativeEngineSample(QStringLiteral("instrument"))}) {
    QWidget column;
    auto& card = *new ModuleNativeView(definition, nullptr, {}, &column);
    column.resize(220, 520);
    card.setGeometry(0, 0, 220, 520);
    column.show();
    QCoreApplication::processEvents();
    for (auto* label : card.findChildren<QLabel*>()) {
      // Labels that are hidden within the card or empty show nothing, so their extent does not
      // matter.
      if (!label->isVisibleTo(&card) || label->text().isEmpty()) continue;
      // Mapped into the card's coordinates, since a label may sit in a nested widget. QRect's
      // right() is the last column inside, 219 for a card 220 wide, and both sides of the check
      // count it that way.
      const QRect shown(label->mapTo(&card, QPoint(0, 0)), label->size());
      EXPECT_LE(shown.right(), card.rect().right()) << label->text().toStdString();
    }
  }
}

// The expanded view's controls take as many columns of at least 210 points
// as its width allows, one in a narrow card, and stay inside its edges.
TEST(NativeModuleView, TheControlsTakeAsManyColumnsAsTheWidthAllows) {
  // Three controls, so that a third column shows.
  auto engine = nativeEngineSample(QStringLiteral("instrument"));
  ASSERT_EQ(engine.controls.size(), 3u);
  struct Case {
    int width;
    std::size_t columns;
  };
  // 427 and 428 stand on either side of the step to two columns: twice 210 is 420, and 8 more go
  // to what lies between and around them. 200 is narrower than a single full column and must still
  // get one.
  for (const Case c : {Case{200, 1}, Case{427, 1}, Case{428, 2}, Case{700, 3}}) {
    std::shared_ptr<ModuleNativeLive> runtime = std::make_shared<ModuleNativeLive>(engine, std::nullopt);
    QWidget host;
    auto& view = *new ModuleNativeView(engine, runtime, {}, &host);
    host.resize(c.width, 900);
    view.setGeometry(0, 0, c.width, 900);
    host.show();
    QCoreApplication::processEvents();
    // Sliders in the same column share a left edge, so the number of different left edges is the
    // number of columns. A set drops the repeats.
    std::set<int> lefts;
    for (const auto& control : engine.controls) {
      auto* slider = view.slider(QString::fromStdString(control.parameter));
      ASSERT_NE(slider, nullptr);
      const QRect shown(slider->mapTo(&view, QPoint(0, 0)), slider->size());
      lefts.insert(shown.left());
      EXPECT_LE(shown.right(), view.rect().right()) << c.width;
      // Left out for one column, because a card 200 wide cannot give its control 210. The width is
      // that of the slider's parent, the whole control, and not of the slider alone.
      if (c.columns > 1) {
        EXPECT_GE(slider->parentWidget()->width(), 210) << c.width;
      }
    }
    EXPECT_EQ(lefts.size(), c.columns) << c.width;
  }
}

// A note key's lettering is 11 points, regular, times the view's text size.
TEST(NativeModuleView, ANoteKeyLettersAtElevenPointsOfTheTextSize) {
  for (const double scale : {1.0, 1.5}) {
    auto engine = nativeEngineSample(QStringLiteral("instrument"));
    std::shared_ptr<ModuleNativeLive> runtime = std::make_shared<ModuleNativeLive>(engine, std::nullopt);
    ModuleNativeViewOptions options;
    options.fontScale = scale;
    ModuleNativeView view(engine, runtime, options);
    auto* key = qobject_cast<ModuleNativeNote*>(view.definitionButton(QStringLiteral("note_60")));
    ASSERT_NE(key, nullptr);
    // 11 layout points are 11 pixels at 96 dpi: Qt's points are 3/4 of them.
    EXPECT_DOUBLE_EQ(key->font().pointSizeF(), 11 * scale * 0.75) << scale;
    EXPECT_EQ(key->font().weight(), QFont::Normal);
    // A later text size letters the keys in place.
    view.setFontScale(scale * 1.36);
    // The new scale replaces the earlier one and is not multiplied onto it: from 1.5 it becomes
    // 2.04, or 16.83 points. The key pointer is the one taken before the change, so the key must
    // not have been rebuilt.
    EXPECT_DOUBLE_EQ(key->font().pointSizeF(), 11 * scale * 1.36 * 0.75) << scale;
  }
}

// What a widget draws by itself, over nothing: each pixel's alpha is its ink's.
QImage drawnAlone(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground keeps the window's background out of the picture, so
  // the pixels hold only what the widget and its children paint.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // In the premultiplied format the colours are scaled by their alpha: white at 40 percent is
  // stored as 102. The conversion divides this out, so that the ink's own colour can be compared.
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The most opaque pixel a widget draws: its text's colour.
QColor strongestInk(QWidget& widget) {
  const QImage image = drawnAlone(widget);
  // Starts at alpha 0, so a widget that draws nothing returns a transparent colour and fails the
  // checks on its strength. The smoothed edges of letters are weaker than their cores and lose the
  // comparison.
  QColor strongest(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > strongest.alpha()) strongest = QColor::fromRgba(image.pixel(x, y));
  return strongest;
}

// Compares each channel by itself and leaves alpha to the caller. A drawn 59 still passes for an
// expected 20 and 60 does not; the inks used, 20 and 245, are much too far apart to be confused.
bool nearColour(const QColor& drawn, const QColor& expected) {
  return std::abs(drawn.red() - expected.red()) < 40 && std::abs(drawn.green() - expected.green()) < 40 &&
         std::abs(drawn.blue() - expected.blue()) < 40;
}

// The summary line and the notice line are secondary texts: the view's ink
// at the secondary strength beside the full ink of the headline, and a new
// ink (the desktop's other appearance) reaches them in place.
TEST(NativeModuleView, TheSummaryAndNoticeLinesAreSecondaryInTheViewsInk) {
  const auto engine = nativeEngineSample(QStringLiteral("instrument"));
  for (const QColor ink : {QColor(20, 20, 20), QColor(245, 245, 245)}) {
    SCOPED_TRACE(ink.name().toStdString());
    ModuleNativeViewOptions options;
    // The views are built with the opposite ink, so the checks pass only if setColours reaches
    // labels that already exist.
    options.ink = ink.lightness() > 128 ? QColor(20, 20, 20) : QColor(245, 245, 245);
    ModuleNativeView card(engine, nullptr, options);
    auto runtime = std::make_shared<ModuleNativeLive>(engine, std::nullopt);
    ModuleNativeView expanded(engine, runtime, options);
    card.setColours(options.accent, ink);
    expanded.setColours(options.accent, ink);
    // The notice is given a text by hand, since without one it would have no letters to measure.
    expanded.noticeLabel()->setText(QStringLiteral("These settings cannot be combined."));
    expanded.noticeLabel()->resize(expanded.noticeLabel()->sizeHint());
    QLabel* headline = nullptr;
    for (auto* label : card.findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("Native procedural"))) headline = label;
    auto* summary = card.findChild<QLabel*>(QStringLiteral("nativeSummaryLine"));
    ASSERT_TRUE(headline && summary);
    // The views are never shown, so no layout has sized the labels; each gets the size its text
    // asks for before it is drawn.
    for (QLabel* label : {headline, summary, expanded.noticeLabel()}) label->resize(label->sizeHint());
    const int full = strongestInk(*headline).alpha();
    EXPECT_GT(full, 240);
    for (QLabel* secondary : {summary, expanded.noticeLabel()}) {
      const QColor drawn = strongestInk(*secondary);
      EXPECT_TRUE(nearColour(drawn, ink)) << secondary->text().toStdString() << " " << drawn.name().toStdString();
      // 0.6 × 255 is 153, so 133 to 173 passes. The headline's full ink, above 240, would not.
      EXPECT_NEAR(drawn.alpha(), 0.6 * 255, 20) << secondary->text().toStdString();
    }
  }
}

// A note key is lettered in the view's ink on a faint tile of it, lights in
// the view's accent, and takes a new ink in place: legible in either
// appearance, whatever the application's own palette.
TEST(NativeModuleView, ANoteKeyIsDrawnInTheViewsInkAndAccent) {
  const auto engine = nativeEngineSample(QStringLiteral("instrument"));
  auto runtime = std::make_shared<ModuleNativeLive>(engine, std::nullopt);
  ModuleNativeViewOptions options;
  options.accent = QColor(255, 59, 48);
  options.ink = QColor(20, 20, 20);
  ModuleNativeView view(engine, runtime, options);
  auto* key = qobject_cast<ModuleNativeNote*>(view.definitionButton(QStringLiteral("note_60")));
  ASSERT_NE(key, nullptr);
  key->resize(key->sizeHint());
  // The light ink comes first because the view was built with the dark one: both rounds are then
  // real changes in place.
  for (const QColor ink : {QColor(245, 245, 245), QColor(20, 20, 20)}) {
    SCOPED_TRACE(ink.name().toStdString());
    view.setColours(options.accent, ink);
    // The engine is off: the lettering dimmed, the tile the ink at a tenth of its secondary strength.
    const QColor letter = strongestInk(*key);
    EXPECT_TRUE(nearColour(letter, ink)) << letter.name().toStdString();
    // 0.4 × 255 is 102. The runtime was never activated, which is why the dimmed lettering is
    // expected.
    EXPECT_NEAR(letter.alpha(), 0.4 * 255, 20);
    // Two pixels from the left edge at half height lies beside the lettering, so the tile alone is
    // measured.
    const QColor tile = QColor::fromRgba(drawnAlone(*key).pixel(2, key->height() / 2));
    EXPECT_TRUE(nearColour(tile, ink)) << tile.name().toStdString();
    // 0.1 × 0.6 × 255 is about 15. At so low an alpha one stored step stands for some 17 levels of
    // colour, which the wide tolerance of nearColour above absorbs.
    EXPECT_NEAR(tile.alpha(), 0.06 * 255, 3);
  }
}

// A 3D behaviour's scene wears the desktop's contrast as a program of its
// own does: increased, its ink blends the accent by 0.45 even on a dark
// wallpaper, taken in place.
TEST(NativeModuleView, ABehavioursSceneFollowsTheDesktopsContrast) {
  auto engine = nativeEngineSample(QStringLiteral("instrument"));
  // Without a camera in the behavior there would be no 3D scene whose ink could be checked.
  ASSERT_TRUE(engine.behavior && engine.behavior->camera);
  engine.behavior->entities = {{"probe", "Probe", "wireCube", {"", 0}, {"", 0}, 40, 40, {"", 1}, {}, {}, {}}};
  auto runtime = std::make_shared<ModuleNativeLive>(engine, std::nullopt);
  ModuleNativeViewOptions options;
  options.accent = QColor(255, 59, 48);
  options.ink = QColor(245, 245, 245);
  options.contrast = ColorSchemeContrast::increased;
  ModuleNativeView view(engine, runtime, options);
  // Found once and used for the three checks, so the contrast has to reach the existing program
  // view.
  auto* program = view.findChild<ModuleProgramView*>();
  ASSERT_TRUE(program && program->canvas());
  const QColor increased = moduleBlendedColor(options.accent, options.ink, 0.45);
  EXPECT_EQ(program->canvas()->ink(), increased);
  view.setColours(options.accent, options.ink, ColorSchemeContrast::standard);
  EXPECT_EQ(program->canvas()->ink(), options.accent);
  view.setColours(options.accent, options.ink, ColorSchemeContrast::increased);
  EXPECT_EQ(program->canvas()->ink(), increased);
}

// In the workspace window's scroll a wheel passing over a control's slider
// no click chose changes no setting.
TEST(NativeModuleView, TheWheelOverAnUnclickedSliderChangesNothing) {
  auto clock = std::make_shared<ManualClock>();
  std::shared_ptr<ModuleNativeLive> runtime = racing(race(), clock);
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  scroll.setWidget(new ModuleNativeView(race(), runtime, {}));
  scroll.resize(480, 300);
  scroll.show();
  auto* slider = scroll.widget()->findChild<QSlider*>(QStringLiteral("mass"));
  ASSERT_NE(slider, nullptr);
  // Both the slider's position and the engine's value are kept, since a change to either would
  // mean that the wheel had been taken for a setting.
  const int before = slider->value();
  const double mass = runtime->value("mass");
  OrvantaTest::turnWheelOver(slider);
  EXPECT_EQ(slider->value(), before);
  EXPECT_EQ(runtime->value("mass"), mass);
}

// Instruments, heard on a private sound server.
class NativeInstrumentOnPrivateSoundServer : public OrvantaTest::SynthServiceOnPrivateSoundServer {
 protected:
  // Puts the given notes in place of the sample's own sequence. Called without any, it leaves
  // none, so a start has no track to write.
  static ModuleNativeEngine instrument(std::vector<ModuleNativeEngine::Note> sequence = {}) {
    auto engine = nativeEngineSample(QStringLiteral("instrument"));
    engine.sequence = std::move(sequence);
    return engine;
  }

  // The loudest magnitude from that sample on. A start at or past the recording's end gives 0, the
  // same as silence, so a caller that waits for silence must also check that enough was recorded.
  float peakSince(std::size_t from) const {
    const auto samples = recording();
    float peak = 0;
    for (std::size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
  }
};

TEST_F(NativeInstrumentOnPrivateSoundServer, ANoteSoundsWhileActiveAndTheSoundIsKeptForTheNextStart) {
  ModuleNativeLive runtime(instrument(), std::nullopt);
  EXPECT_FALSE(runtime.synthesizer());
  runtime.setNote(60, true);  // inactive: ignored
  // Applied while no synthesizer exists, so the change is kept in the paused sound, which the next
  // start then plays.
  runtime.apply({{"brightness", 0.6}});
  ASSERT_TRUE(runtime.pausedSound());
  EXPECT_EQ(runtime.pausedSound()->brightness, 0.6);
  EXPECT_TRUE(runtime.cachedSound());

  runtime.activate();
  ASSERT_TRUE(runtime.synthesizer());
  ASSERT_TRUE(QTest::qWaitFor([&] { return runtime.isActive() && !runtime.preparing(); }, 10'000));
  EXPECT_EQ(runtime.synthesizer()->parameters().brightness, 0.6);
  EXPECT_DOUBLE_EQ(variable(runtime, "cutoff"), 0.7);

  // Marked before the key goes down, so nothing recorded earlier can count as the note.
  const std::size_t start = recording().size();
  runtime.setNote(60, true);
  EXPECT_TRUE(runtime.synthesizer()->pressedPreviewNotes().contains(60));
  EXPECT_TRUE(QTest::qWaitFor([&] { return peakSince(start) > 0.01F; }, 10'000)) << "the note was not heard";
  runtime.setNote(60, false);
  runtime.setNote(109, true);
  EXPECT_TRUE(runtime.synthesizer()->pressedPreviewNotes().empty());

  // Left held on purpose: the stop itself has to end the note, and the wait for silence below
  // would fail if it rang on.
  runtime.setNote(64, true);
  runtime.deactivate();
  EXPECT_FALSE(runtime.synthesizer());
  EXPECT_FALSE(runtime.isActive());
  ASSERT_TRUE(runtime.pausedSound());
  const auto& parameters = runtime.parameters();
  EXPECT_TRUE(std::any_of(parameters.begin(), parameters.end(), [](const auto& p) { return p.id == "bpm"; }));
  EXPECT_TRUE(std::any_of(parameters.begin(), parameters.end(), [](const auto& p) { return p.id == "octave"; }));
  bool silent = QTest::qWaitFor(
      [&] {
        // The size is read before the peak, so the window covers at least the last 4,800 samples
        // even if more arrive meanwhile. Requiring over 9,600 samples since the note began keeps a
        // pause before the sound from passing as the silence after it.
        const std::size_t size = recording().size();
        return size > start + 9'600 && peakSince(size - 4'800) < 0.001F;
      },
      10'000);
  EXPECT_TRUE(silent) << "the monitor did not fall silent";

  const auto saved = runtime.savedState();
  ASSERT_TRUE(saved) << saved.error().toStdString();
  auto state = decodeModuleNativeState(*saved);
  ASSERT_TRUE(state);
  ModuleNativeLive restored(instrument(), *state);
  ASSERT_TRUE(restored.pausedSound());
  EXPECT_EQ(restored.pausedSound()->brightness, 0.6);
}

// A key waits for the engine, sends one note on however far a press moves
// and one off on release or when it goes, and lights while held.
TEST_F(NativeInstrumentOnPrivateSoundServer, ANoteKeyHoldsOneNoteAndLightsWhileHeld) {
  auto runtime = std::make_shared<ModuleNativeLive>(instrument(), std::nullopt);
  QWidget host;
  auto* key = new ModuleNativeNote(QStringLiteral("C"), 60, runtime, &host);
  key->resize(key->sizeHint());
  host.resize(120, 80);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_GE(key->width(), 26);
  EXPECT_FALSE(key->isEnabled());
  runtime->activate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runtime->isActive() && !runtime->preparing(); }, 10'000));
  EXPECT_TRUE(key->isEnabled());
  const auto held = [&] { return runtime->synthesizer()->pressedPreviewNotes().contains(60); };
  const QPoint inside(3, key->height() / 2);
  // Taken only after the start, because the key was disabled before and may have been drawn
  // differently. The point near the left edge shows the tile and not the letter.
  const QRgb resting = key->grab().toImage().pixel(inside);

  QTest::mousePress(key, Qt::LeftButton, {}, inside);
  EXPECT_TRUE(key->isDown());
  EXPECT_TRUE(held());
  // The note is taken away behind the key's back while the key stays down. A second note on sent
  // by the drag would put it back, and held() would turn true again.
  runtime->synthesizer()->removePressedPreviewNote(60);
  // Built by hand to carry the left button as still pressed, at a point that is elsewhere on the
  // key but inside it.
  QMouseEvent move(QEvent::MouseMove, QPointF(key->width() - 2, 4), key->mapToGlobal(QPointF(key->width() - 2, 4)),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(key, &move);
  EXPECT_FALSE(held()) << "a drag sent a second note on";
  EXPECT_NE(key->grab().toImage().pixel(inside), resting) << "the held key does not light";
  QTest::mouseRelease(key, Qt::LeftButton, {}, inside);
  EXPECT_FALSE(key->isDown());
  EXPECT_EQ(key->grab().toImage().pixel(inside), resting);

  QTest::mousePress(key, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(held());
  // Hiding brings no mouse release, so the key has to let go of its note itself.
  key->hide();
  EXPECT_FALSE(key->isDown());
  EXPECT_FALSE(held()) << "a key gone while held kept its note";
  runtime->deactivate();
}

// The instrument's editor follows the desktop's reduced motion, so its
// effect drawings stand still (no moving phase marker) while it is on.
TEST_F(NativeInstrumentOnPrivateSoundServer, TheInstrumentEditorFollowsReducedMotion) {
  auto runtime = std::make_shared<ModuleNativeLive>(instrument(), std::nullopt);
  runtime->activate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runtime->isActive() && !runtime->preparing(); }, 10'000));
  auto& environment = SynthVisualizerEnvironment::shared();
  environment.setReducesMotion(true);
  // Built while reduced motion is on, so the editor must pick up the present state; the switch
  // below then checks that it also follows a later change.
  ModuleNativeView view(instrument(), runtime, {});
  auto* editor = view.findChild<SynthInstrumentEditor*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->reducesMotion());
  // The environment is shared, so this also puts it back for whatever uses it next.
  environment.setReducesMotion(false);
  EXPECT_FALSE(editor->reducesMotion());
  runtime->deactivate();
}

// A saved sound whose design does not validate is refused with the state,
// as the synthesizer's decoding says, before anything plays it.
TEST_F(NativeInstrumentOnPrivateSoundServer, ASavedSoundWhoseDesignDoesNotValidateIsRefused) {
  const auto definition = instrument();
  auto sound = definition.soundParameters();
  ASSERT_TRUE(sound.design);
  sound.design->synthesis.attack = 20;  // past the designs' longest attack
  auto state = *ModuleNativeLive(definition, std::nullopt).makeState();
  // Encoding does not check the design: the overlong attack is written out without complaint, and
  // the refusal has to come from validate(). The rest of the state fits its definition, so the
  // sound is the only cause left.
  state.sound = QByteArray::fromStdString(*KestrelwoodCore::writeJSON(encodeJSON(sound)));
  const auto fits = state.validate(definition);
  ASSERT_FALSE(fits);
  EXPECT_TRUE(fits.error().message.contains(QStringLiteral("Invalid or unsupported sound design")))
      << fits.error().message.toStdString();
}

TEST_F(NativeInstrumentOnPrivateSoundServer, TheSequenceGoesThroughWriteTrackAndAnOvertakenPreparationDoesNothing) {
  OrvantaTest::Gate answer;
  std::vector<nlohmann::ordered_json> sent;
  std::optional<QString> failure;
  ModuleNativeLiveOptions options;
  // The callback holds the gate, the list and the failure by reference. They are declared before
  // the runtime, so they outlive it.
  options.writeTrack = [&](SynthesizerService&, nlohmann::ordered_json arguments)
      -> QCoro::Task<std::expected<QString, QString>> {
    sent.push_back(std::move(arguments));
    co_await OrvantaTest::Gate(answer);
    // Read after the wait, so a command answers with the failure that is set when the reply comes.
    if (failure) co_return std::unexpected(*failure);
    co_return QStringLiteral("Track 1 written.");
  };
  const auto reply = [&] {
    // A fresh, closed gate is put in place before the old one opens. If opening resumes the
    // waiting command at once, whatever starts next still finds a gate that is shut.
    auto opened = std::exchange(answer, OrvantaTest::Gate());
    opened.open();
  };
  ModuleNativeLive runtime(instrument({{0, 1, 60, 100}, {1, 1, 64, 90}, {2, 2, 67, 80}}), std::nullopt, options);

  runtime.activate();
  EXPECT_TRUE(runtime.preparing());
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0]["track"], 1);
  EXPECT_EQ(sent[0]["mode"], "replace");
  ASSERT_EQ(sent[0]["notes"].size(), 3U);
  EXPECT_EQ(sent[0]["notes"][1]["note"], 64.0);
  EXPECT_EQ(sent[0]["notes"][2]["beat"], 2.0);
  runtime.activate();  // preparing: nothing
  EXPECT_EQ(sent.size(), 1U);

  // Stops while the first command is still waiting. Its answer then arrives for a start that no
  // longer counts, and must neither activate the engine nor leave a notice.
  runtime.deactivate();
  EXPECT_FALSE(runtime.preparing());
  reply();
  EXPECT_FALSE(runtime.isActive());
  EXPECT_FALSE(runtime.preparing());
  EXPECT_TRUE(runtime.notice().isEmpty());

  // A failed command leaves the synthesizer off with the error shown.
  failure = QStringLiteral("Stop the song before editing its tracks");
  runtime.activate();
  reply();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runtime.preparing(); }, 5'000));
  EXPECT_EQ(runtime.notice(), *failure);
  ASSERT_TRUE(runtime.synthesizer());
  EXPECT_FALSE(runtime.isActive());

  // And the next start tries again.
  failure.reset();
  runtime.activate();
  reply();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runtime.isActive() && !runtime.preparing(); }, 5'000));
  // One command for each start that went through: the overtaken one, the failed one and the last.
  // The call made while preparing added none.
  EXPECT_EQ(sent.size(), 3U);
}

TEST_F(NativeInstrumentOnPrivateSoundServer, ATappedNoteIsReleasedOnceAQuarterSecondAfterItsLastTap) {
  auto clock = std::make_shared<ManualClock>();
  ModuleNativeLiveOptions options;
  options.clock = clock;
  ModuleNativeLive runtime(instrument(), std::nullopt, options);
  runtime.activate();
  ASSERT_TRUE(runtime.isActive());
  // A reference to the synthesizer's own set and not a copy, so the checks below see each change;
  // it stays valid only as long as that synthesizer exists.
  const auto& held = runtime.synthesizer()->pressedPreviewNotes();
  runtime.tapNote(64);
  clock->advance(0.1);
  runtime.tapNote(64);
  // Now at 0.3 seconds. The first tap's quarter second ended at 0.25, but the second tap at 0.1
  // moved the release to 0.35, so the note is still held; the next 0.06 seconds pass that point.
  clock->advance(0.2);
  EXPECT_TRUE(held.contains(64));
  clock->advance(0.06);
  EXPECT_FALSE(held.contains(64));
  // A note outside the playable range is ignored, so nothing is pressed that would need a release.
  runtime.tapNote(20);
  EXPECT_TRUE(held.empty());
}

}  // namespace
}  // namespace Orvanta
