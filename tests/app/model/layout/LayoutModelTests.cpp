// The model's placement and preset operations over a real settings suite:
// visibility, moves and expansion on either display, the presets following
// the live layout, selection, naming, and loading at launch.
#include <QSignalSpy>

#include <string>
#include <vector>

#include "app/model/layout/LayoutPrinting.h"
#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/platform/settings/SettingsJSON.h"

namespace {

using namespace Orvanta;
using enum DesktopModule;
using Calls = std::vector<std::string>;
constexpr auto leftSide = DesktopSide::left;
constexpr auto rightSide = DesktopSide::right;
constexpr auto primary = DesktopDisplayContext::primary;
constexpr auto external = DesktopDisplayContext::external;

// SetUp and start() are separate so that a derived fixture can fill the settings store before a
// model reads it, and so that a test can call start() again after relaunch().
class LayoutModelTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {
 protected:
  void SetUp() override { start(); }

  // Repoints `model`, so after relaunch() this has to run before a test uses the pointer again.
  void start() {
    model = &makeModel();
    logHandlers(*model);
  }

  // What "desktopLayoutPresets" holds now.
  std::optional<DesktopLayoutPresets> storedPresets() {
    // Each step that can fail ends in nullopt, which never equals a list of presets. A comparison
    // with the model's presets therefore fails on a missing key, on text that is not JSON and on
    // records that do not decode.
    const auto data = store().data("desktopLayoutPresets");
    if (!data) return std::nullopt;
    const auto json = decodedJSON(*data);
    if (!json) return std::nullopt;
    auto presets = decodeDesktopLayoutPresets(*json);
    if (!presets) return std::nullopt;
    return *presets;
  }

  // Records, in order, the named signals of the model.
  void trace(std::vector<std::string>& log, void (AppModel::*signal)(), const std::string& name) {
    // The log is captured by reference and the name by copy. The connection lasts until the model
    // goes or is disconnected, so a log with a shorter life than the model needs a disconnect
    // before it ends.
    QObject::connect(model, signal, [&log, name] { log.push_back(name); });
  }

  // Null until start() has run. The object belongs to whatever stands behind makeModel(), which
  // hands out a reference, so nothing here deletes it.
  AppModel* model = nullptr;
};

// Visibility.

TEST_F(LayoutModelTest, ShowingAShownModuleAnswersTrueAndWritesNothing) {
  ASSERT_TRUE(model->showsClockModule());
  EXPECT_TRUE(model->setModule(clock, true));
  // The clock is shown although no value is stored for it. A stored value after the call would
  // mean that a request which changes nothing had still been written.
  EXPECT_FALSE(store().hasStoredValue("showsClockModule"));
  EXPECT_TRUE(calls.empty());

  // On the primary display the request for rorirEvizar is refused with false, while the clock,
  // already shown, got true. The answer therefore does not say whether anything changed.
  EXPECT_FALSE(model->setModule(rorirEvizar, true));
  EXPECT_FALSE(model->showsRorirEvizarModule());
  EXPECT_FALSE(store().hasStoredValue("showsRorirEvizarModule"));
}

// One call has to reach four places: the live flag, its stored value, the active preset in slot 0
// and the stored presets. Slot 1 is not active and must stay as it was, and the whole change may
// cause one layout pass only.
TEST_F(LayoutModelTest, ShowingAModuleSavesItLetsTheActivePresetFollowAndLaysOutOnce) {
  EXPECT_TRUE(model->setModule(moon, true));
  EXPECT_TRUE(store().boolValue("showsMoonModule"));
  EXPECT_EQ(calls, Calls{"configuration"});
  EXPECT_TRUE(model->desktopLayoutPresets()[0].isVisible(moon));
  EXPECT_FALSE(model->desktopLayoutPresets()[1].isVisible(moon));
  // Reads the presets back through the decoder, so this checks that what was written can be loaded
  // again, not just that something was written.
  EXPECT_EQ(storedPresets(), model->desktopLayoutPresets());
}

// Covers the two ways a module can be expanded: the synthesizer has a flag of its own, while
// weather occupies the panel that modules share through expandedDesktopModule. Hiding must undo
// either one before the visibility signal goes out, so that a listener never sees a hidden module
// that is still expanded.
TEST_F(LayoutModelTest, HidingAnExpandedModuleCollapsesItFirst) {
  struct Case {
    DesktopModule module;
    std::function<void()> expand;
    void (AppModel::*expansionChanged)();
    void (AppModel::*visibilityChanged)();
  };
  const std::vector<Case> cases{
      {synthesizer, [this] { model->setSynthesizerIsExpanded(true); }, &AppModel::synthesizerIsExpandedChanged,
       &AppModel::showsSynthesizerModuleChanged},
      {weather, [this] { model->setExpandedDesktopModule(weather); }, &AppModel::expandedDesktopModuleChanged,
       &AppModel::showsWeatherModuleChanged},
  };
  for (const auto& entry : cases) {
    // Shown first, so that the later hiding is a real change and emits its signal whatever the
    // default visibility is.
    model->setModule(entry.module, true);
    entry.expand();
    ASSERT_TRUE(model->isModuleExpanded(entry.module)) << rawValue(entry.module);
    // Connected only after the module was shown and expanded, so the log holds nothing but the
    // effects of hiding it.
    std::vector<std::string> order;
    trace(order, entry.expansionChanged, "collapsed");
    trace(order, entry.visibilityChanged, "hidden");

    EXPECT_TRUE(model->setModule(entry.module, false));
    EXPECT_EQ(order, (Calls{"collapsed", "hidden"})) << rawValue(entry.module);
    EXPECT_FALSE(model->isModuleExpanded(entry.module));
    EXPECT_FALSE(model->isModuleVisible(entry.module));
    // Both connections refer to `order`, which ends with this round; a later signal would
    // otherwise append to a vector that no longer exists. The call drops every connection made
    // from the model's signals, so the next round connects its own.
    model->disconnect();
  }
}

// The display a request names decides its target only in separate mode. Otherwise it edits the
// live layout, and in separate mode it edits the preset in the external slot, unless both displays
// use the same slot.
TEST_F(LayoutModelTest, RequestsFromTheExternalDisplayActOnTheLayoutThatDisplayShows) {
  // Outside separate mode the external display shows the shared layout.
  model->setDesktopDisplayMode(DesktopDisplayMode::mirror);
  EXPECT_TRUE(model->setModule(moon, true, external));
  EXPECT_TRUE(model->showsMoonModule());

  model->setDesktopDisplayMode(DesktopDisplayMode::separate);
  // The external slot has to differ from the active slot 0, or the edits below would go to the
  // live layout and the checks on the primary display would mean nothing.
  ASSERT_EQ(model->externalDesktopPresetIndex(), 1);
  const auto primaryBefore = model->currentDesktopLayout();
  calls.clear();
  EXPECT_TRUE(model->setModule(clock, false, external));
  EXPECT_TRUE(model->moveModule(weather, std::nullopt, leftSide, external));
  EXPECT_EQ(model->currentDesktopLayout(), primaryBefore);
  // Slot 0 mirrors the live layout, so it must be unchanged too; only slot 1 may take the two
  // edits.
  EXPECT_EQ(model->desktopLayoutPresets()[0], primaryBefore);
  const auto externalLayout = model->desktopLayout(external);
  EXPECT_FALSE(externalLayout.isVisible(clock));
  EXPECT_EQ(externalLayout.side(weather), leftSide);
  EXPECT_EQ(model->desktopLayout(primary), primaryBefore);
  EXPECT_EQ(storedPresets(), model->desktopLayoutPresets());
  // Two edits give two layout passes, although neither touches the primary layout: the external
  // display still has to be laid out again.
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));

  // rorirEvizar never becomes visible, even in a stored preset.
  EXPECT_TRUE(model->setModule(rorirEvizar, true, external));
  // Here the request answered true, unlike the same request on the primary display, so a true
  // answer for the external display is no proof that the module is shown.
  EXPECT_FALSE(model->desktopLayoutPresets()[1].isVisible(rorirEvizar));

  // The same slot on both displays: the live layout changes.
  model->selectExternalDesktopPreset(0);
  // Slot 0 is also the active preset, so writing to the stored preset alone would leave it
  // different from the live layout. The edit goes through the live layout and the preset follows,
  // which is why both are checked.
  EXPECT_TRUE(model->setModule(clock, false, external));
  EXPECT_FALSE(model->showsClockModule());
  EXPECT_FALSE(model->desktopLayoutPresets()[0].isVisible(clock));
}

// The requests still answer true when there is no preset to edit. Nothing may be changed instead:
// not the live layout, not the one preset that exists, and no layout pass may run.
TEST_F(LayoutModelTest, AnExternalSlotThatIsNotStoredChangesNothing) {
  model->setDesktopDisplayMode(DesktopDisplayMode::separate);
  // With a single preset the external index 1 lies past the end of the list.
  model->setDesktopLayoutPresets({model->currentDesktopLayout()});
  const auto presets = model->desktopLayoutPresets();
  const auto live = model->currentDesktopLayout();
  calls.clear();

  EXPECT_TRUE(model->setModule(moon, true, external));
  EXPECT_TRUE(model->setModule(clock, false, external));
  EXPECT_TRUE(model->moveModule(clock, std::nullopt, leftSide, external));
  EXPECT_EQ(model->desktopLayoutPresets(), presets);
  EXPECT_EQ(model->currentDesktopLayout(), live);
  // Reading is tolerant as well: a display whose slot has no preset shows the live layout.
  EXPECT_EQ(model->desktopLayout(external), live);
  EXPECT_TRUE(calls.empty());
}

// Moves.

TEST_F(LayoutModelTest, MovingTakesTheTargetsPlaceOrTheEndOfItsSide) {
  // The two premises make the first move cross from right to left, so both the side and the place
  // in the order have to change.
  ASSERT_EQ(model->side(calculator), leftSide);
  ASSERT_EQ(model->side(clock), rightSide);
  EXPECT_TRUE(model->moveModule(clock, calculator, leftSide));
  EXPECT_EQ(model->clockSide(), leftSide);
  EXPECT_EQ(store().string("clockSide"), QStringLiteral("left"));
  const auto& order = model->desktopModuleOrder();
  // The moved module stands directly before its target: if the calculator ends at index n, the
  // clock is at n - 1.
  EXPECT_EQ(order.indexOf(clock) + 1, order.indexOf(calculator));
  EXPECT_EQ(model->desktopLayoutPresets()[0], model->currentDesktopLayout());

  // With every module on the right, a move to the left goes to the end.
  auto allRight = model->currentDesktopLayout();
  // Empties the left side, so the move has no neighbour there to follow and must fall back to the
  // end of the whole order.
  for (auto& [module, side] : allRight.moduleSides) side = rightSide;
  model->applyDesktopLayout(allRight);
  EXPECT_TRUE(model->moveModule(weather, std::nullopt, leftSide));
  EXPECT_EQ(model->desktopModuleOrder().last(), weather);
  EXPECT_EQ(model->weatherSide(), leftSide);
}

TEST_F(LayoutModelTest, PlacingArrangingAndShowingSetsReachTheDisplaysLayout) {
  // The clock is already shown on the right, so placing it there is no change and answers false.
  // Note the contrast with setModule, which answers true for a module that is already shown.
  EXPECT_FALSE(model->placeModule(clock, rightSide, external)) << "already shown there";
  EXPECT_TRUE(model->placeModule(moon, leftSide, external)) << "outside separate mode: the live desktop";
  EXPECT_TRUE(model->showsMoonModule());
  EXPECT_EQ(model->moonSide(), leftSide);

  const auto before = model->currentDesktopLayout();
  calls.clear();
  // Names only the moon while the clock, among others, is visible too. An arrangement has to name
  // every visible module, and a refused one must leave the layout untouched and cause no layout
  // pass.
  DesktopColumnArrangement missingOne{{leftSide, {moon}}, {rightSide, {}}};
  EXPECT_FALSE(model->arrangeDesktopColumns(missingOne, primary));
  EXPECT_EQ(model->currentDesktopLayout(), before);
  EXPECT_TRUE(calls.empty());

  // The left column is absent altogether, which counts as empty.
  DesktopColumnArrangement allRight{{rightSide, {}}};
  for (auto module : before.moduleOrder) {
    // Prepending reverses the present order. At least the clock and the moon are visible, so an
    // arrangement that changed the sides but kept the old order would fail the comparison below.
    if (before.isVisible(module)) allRight[rightSide].prepend(module);
  }
  EXPECT_TRUE(model->arrangeDesktopColumns(allRight, primary));
  const auto arranged = model->currentDesktopLayout();
  // Reads the visible modules back in the order of the whole layout, leaving out hidden ones,
  // whose position an arrangement does not specify.
  DesktopModuleOrder shownRight;
  for (auto module : arranged.moduleOrder) {
    if (arranged.isVisible(module)) {
      EXPECT_EQ(arranged.side(module), rightSide) << rawValue(module);
      shownRight.append(module);
    }
  }
  EXPECT_EQ(shownRight, allRight[rightSide]);
  // Several sides and the order change, yet the arrangement is applied as one step with one layout
  // pass.
  EXPECT_EQ(calls, Calls{"configuration"});

  model->setDesktopDisplayMode(DesktopDisplayMode::separate);
  // In separate mode the placement lands in slot 1, the external display's preset, so the live
  // flag for tides stays off.
  EXPECT_TRUE(model->placeModule(tides, leftSide, external));
  EXPECT_FALSE(model->showsTidesModule());
  EXPECT_TRUE(model->desktopLayoutPresets()[1].isVisible(tides));

  // An empty set is a valid request and hides everything; it does not mean that nothing should
  // change.
  EXPECT_TRUE(model->showDesktopModules({}, std::nullopt));
  EXPECT_TRUE(model->currentDesktopLayout().visibleModules.empty());
  // Given a preset as base, the result takes its sides from there, as the check on weather shows.
  // rorirEvizar is dropped from the set, so only weather remains visible.
  EXPECT_TRUE(model->showDesktopModules({weather, rorirEvizar}, model->desktopLayoutPresets()[1]));
  EXPECT_EQ(model->currentDesktopLayout().visibleModules, DesktopModuleSet{weather});
  EXPECT_EQ(model->weatherSide(), model->desktopLayoutPresets()[1].side(weather));
}

// Expansion, the menu and Rado Redozuz.

TEST_F(LayoutModelTest, ExpandingCollapsesOthersUnlessTheyAreKept) {
  struct Case {
    const char* name;
    DesktopModule module;
    bool keepingOthers;
    bool aiChatStaysDetached;
    // What the shared panel holds afterwards. The synthesizer has its own flag and never takes the
    // panel, so its cases show only whether weather was left there.
    OptionalDesktopModule expectedExpanded;
  };
  const std::vector<Case> cases{
      {"an own flag, others collapsed", synthesizer, false, false, std::nullopt},
      {"an own flag, others kept", synthesizer, true, true, weather},
      {"the shared panel, others kept: the panel's module is replaced", moon, true, true, moon},
      {"the shared panel, others collapsed", moon, false, false, moon},
  };
  for (const auto& entry : cases) {
    // Puts every case at the same start, since the cases share one model: AI chat detached,
    // weather in the shared panel, the synthesizer collapsed. The first two are the "others" that
    // expandModule either keeps or closes.
    model->setAIChatIsDetached(true);
    model->setExpandedDesktopModule(weather);
    model->setSynthesizerIsExpanded(false);
    model->expandModule(entry.module, entry.keepingOthers);
    EXPECT_TRUE(model->isModuleExpanded(entry.module)) << entry.name;
    EXPECT_EQ(model->aiChatIsDetached(), entry.aiChatStaysDetached) << entry.name;
    // The panel holds one module. With the others kept, the synthesizer leaves weather in it, but
    // the moon still replaces weather, because both need the same place.
    EXPECT_EQ(model->expandedDesktopModule(), entry.expectedExpanded) << entry.name;
    EXPECT_EQ(model->moduleDiscovery().recent.value(0), rawValueString(entry.module)) << entry.name;
  }

  // The front of the recent list goes from clock, to weather then clock, to clock then weather.
  model->expandModule(clock, true);
  model->expandModule(weather, true);
  model->expandModule(clock, true);
  EXPECT_EQ(model->moduleDiscovery().recent.mid(0, 2), (QStringList{"clock", "weather"}))
      << "expanding an expanded module still moves it to the front";

  const auto recent = model->moduleDiscovery().recent;
  // The refusal has to come before anything is collapsed. With keepingOthers false, a later check
  // would already have closed the clock, which must still be expanded.
  model->expandModule(rorirEvizar, false);
  EXPECT_FALSE(model->isModuleExpanded(rorirEvizar));
  EXPECT_EQ(model->moduleDiscovery().recent, recent);
  EXPECT_TRUE(model->isModuleExpanded(clock));
}

// Keeps the counter names of the events it is given.
class RecordedUsage : public UsageRecording {
 public:
  // Appends without looking for repeats, so an event recorded twice shows up as two equal keys.
  // The time is ignored.
  void record(const UsageEvent& event, const QDateTime&) override { counters.push_back(event.counterKey); }
  QStringList counters;
};

TEST_F(LayoutModelTest, OnlyANewExpansionOrRadoRedozuzCountsAsUsage) {
  AppModelServices services;
  // The test keeps its own share of the recorder, because the services are moved into the model
  // and the counters are read afterwards.
  auto usage = std::make_shared<RecordedUsage>();
  services.usageRecorder = usage;
  // A second model on the same store is used here, since the recorder is passed in at
  // construction; the fixture's `model` takes no part.
  AppModel counted(store(), std::move(services));

  counted.expandModule(weather, false);
  counted.expandModule(weather, false);
  counted.expandModule(djDeck, true);
  counted.expandModule(rorirEvizar, true);
  counted.showFullDesktop(moon);
  counted.showFullDesktop(moon);
  counted.showFullDesktop(weather);
  counted.showFullDesktop(rorirEvizar);
  // Eight calls give four keys. The second expansion of weather, the second full desktop of the
  // moon and both requests for rorirEvizar add nothing, while weather counts once for each of the
  // two kinds of use.
  EXPECT_EQ(usage->counters, (QStringList{"module.weather.expanded", "module.djDeck.expanded",
                                          "module.moon.full_desktop", "module.weather.full_desktop"}));
}

// No module given means all of them. The call assigns each state without first asking whether it
// is set, so layout passes and stored values appear even for what was already collapsed.
TEST_F(LayoutModelTest, CollapsingEverythingMakesEveryAssignment) {
  model->setMenuLaunchedModule(djDeck);
  // Cleared after the setup, so the count below belongs to the collapse alone.
  calls.clear();
  model->collapseModule(std::nullopt);
  EXPECT_EQ(model->menuLaunchedModule(), std::nullopt);
  for (auto module : {audioVisualizer, synthesizer, djDeck, videoEditor, aiChat, weather}) {
    EXPECT_FALSE(model->isModuleExpanded(module)) << rawValue(module);
  }
  // Five flags and the shared panel each lay the desktop out, and the two
  // persisted flags are written although they were already false.
  EXPECT_EQ(calls.size(), 6u);
  EXPECT_TRUE(store().hasStoredValue("aiChatIsDetached"));
  EXPECT_TRUE(store().hasStoredValue("audioVisualizerIsDetached"));

  model->setDJDeckIsExpanded(true);
  model->setExpandedDesktopModule(moon);
  // A named module gives up only its own place: the flag of djDeck goes while the shared panel
  // keeps the moon, until the moon itself is named.
  model->collapseModule(djDeck);
  EXPECT_FALSE(model->djDeckIsExpanded());
  EXPECT_EQ(model->expandedDesktopModule(), moon) << "collapsing one module leaves the panel of another";
  model->collapseModule(moon);
  EXPECT_EQ(model->expandedDesktopModule(), std::nullopt);
}

TEST_F(LayoutModelTest, OpeningFromTheMenuLeavesRadoRedozuzAndOpensOnlyThatModule) {
  // Sets up three separate states that must all be cleared: the full desktop, a detached flag and
  // the shared panel.
  model->showFullDesktop(videoEditor);
  model->setAIChatIsDetached(true);
  model->setExpandedDesktopModule(weather);

  model->openModuleFromMenu(djDeck);
  EXPECT_EQ(model->fullDesktopModule(), std::nullopt);
  EXPECT_FALSE(model->aiChatIsDetached());
  EXPECT_EQ(model->expandedDesktopModule(), std::nullopt);
  EXPECT_EQ(model->menuLaunchedModule(), djDeck);
  EXPECT_TRUE(model->djDeckIsExpanded());

  // The refused module must not replace the one launched before.
  model->openModuleFromMenu(rorirEvizar);
  EXPECT_EQ(model->menuLaunchedModule(), djDeck);
}

// Assigning the same module again still lays the desktop out, and so does leaving when nothing is
// shown. Only the refused module has no effect.
TEST_F(LayoutModelTest, RadoRedozuzIsAssignedEveryTimeAndNeverForRorirEvizar) {
  model->showFullDesktop(moon);
  model->showFullDesktop(moon);
  EXPECT_EQ(model->fullDesktopModule(), moon);
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));
  model->showFullDesktop(rorirEvizar);
  EXPECT_EQ(model->fullDesktopModule(), moon);
  model->exitFullDesktop();
  model->exitFullDesktop();
  EXPECT_EQ(model->fullDesktopModule(), std::nullopt);
  // Two passes for the moon, none for rorirEvizar and two for the exits make four.
  EXPECT_EQ(calls.size(), 4u);
}

// Presets.

TEST_F(LayoutModelTest, FirstLaunchGivesThreeCopiesOfTheLiveLayoutAndDefaultNames) {
  const auto live = model->currentDesktopLayout();
  EXPECT_EQ(live.moduleOrder, desktopModuleAllCases());
  // At a first launch the slots have no layouts of their own, so each starts as a copy of the live
  // one, and the copies are saved at once.
  EXPECT_EQ(model->desktopLayoutPresets(), DesktopLayoutPresets(3, live));
  EXPECT_EQ(storedPresets(), model->desktopLayoutPresets());
  EXPECT_EQ(model->activeDesktopPresetIndex(), 0);
  EXPECT_EQ(model->externalDesktopPresetIndex(), 1);
  EXPECT_EQ(model->desktopPresetName(0), QStringLiteral("Preset 1"));
  // An index out of range is clamped to the nearest slot: 7 becomes 2, the third preset, and -1
  // becomes 0.
  EXPECT_EQ(model->desktopPresetName(7), QStringLiteral("Preset 3"));
  EXPECT_EQ(model->desktopPresetName(-1), QStringLiteral("Preset 1"));
  // A slot without a given name has the title ORVANTA, not the default name "Preset 1" that
  // desktopPresetName gives for it.
  EXPECT_EQ(model->desktopPresetTitle(primary), QStringLiteral("ORVANTA"));
}

// Applying a layout assigns several settings in turn, and each assignment would normally make the
// active preset follow. isApplyingDesktopPreset holds that back, so a half-applied layout is never
// recorded; the preset is recorded once at the end.
TEST_F(LayoutModelTest, ApplyingAPresetNeverRecordsItselfPartWay) {
  auto target = model->currentDesktopLayout();
  target.setVisible(moon, true);
  target.setVisible(clock, false);
  target.moduleSides[weather] = leftSide;
  // The target now differs from the live layout in four settings: the moon's and the clock's
  // visibility, weather's side and the module order. Each has one signal in the list below, hence
  // the four expected changes.
  target.moduleOrder.move(target.moduleOrder.indexOf(weather), 0);
  const auto before = model->desktopLayoutPresets();

  // Every setting changed by the application sees the presets untouched.
  int changes = 0;
  const auto check = [&] {
    ++changes;
    EXPECT_TRUE(model->isApplyingDesktopPreset);
    EXPECT_EQ(model->desktopLayoutPresets(), before);
  };
  for (auto signal : {&AppModel::showsMoonModuleChanged, &AppModel::showsClockModuleChanged,
                      &AppModel::weatherSideChanged, &AppModel::desktopModuleOrderChanged}) {
    QObject::connect(model, signal, check);
  }
  QSignalSpy presetsChanged(model, &AppModel::desktopLayoutPresetsChanged);
  std::vector<DesktopLayoutPreset> seenByHandler;
  // Replaces any handler set before and takes a copy of slot 0 during the layout pass. That shows
  // that the preset was already complete when the desktop was laid out.
  model->desktopMonitorConfigurationHandler = [&] { seenByHandler.push_back(model->desktopLayoutPresets()[0]); };

  model->applyDesktopLayout(target);
  EXPECT_EQ(changes, 4);
  EXPECT_FALSE(model->isApplyingDesktopPreset);
  EXPECT_EQ(presetsChanged.count(), 1);
  EXPECT_EQ(model->currentDesktopLayout(), target.sanitized());
  ASSERT_EQ(seenByHandler.size(), 1u) << "one layout pass, after the preset was recorded";
  EXPECT_EQ(seenByHandler[0], target.sanitized());
  EXPECT_EQ(model->desktopLayoutPresets()[1], before[1]);
  EXPECT_EQ(storedPresets(), model->desktopLayoutPresets());
}

TEST_F(LayoutModelTest, ApplyingCollapsesAModuleItHidesAndPutsModulesWithoutSideOnTheRight) {
  model->setShowsDJDeckModule(true);
  model->setDJDeckIsExpanded(true);
  model->setCalculatorSide(leftSide);
  std::vector<std::string> order;
  trace(order, &AppModel::djDeckIsExpandedChanged, "collapsed");
  trace(order, &AppModel::showsDJDeckModuleChanged, "hidden");
  trace(order, &AppModel::desktopLayoutPresetsChanged, "recorded");
  // The handler writes to the same log as the signals, which fixes where the layout pass falls
  // among them.
  model->desktopMonitorConfigurationHandler = [&] { order.push_back("configuration"); };

  auto target = model->currentDesktopLayout();
  target.setVisible(djDeck, false);
  // Without an entry the side must read as right. The calculator was put on the left above, so
  // simply leaving the old side in place would be noticed.
  target.moduleSides.erase(calculator);
  model->applyDesktopLayout(target);
  EXPECT_FALSE(model->djDeckIsExpanded());
  EXPECT_EQ(model->calculatorSide(), rightSide);
  // Collapsed, hidden, recorded and configuration make four. The assertion also keeps end() - 2
  // below within the vector.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::count(order.begin(), order.end(), "hidden"), 1);
  // If "collapsed" were missing, find would return end(), which comes before nothing, so this also
  // proves that the entry exists.
  EXPECT_LT(std::find(order.begin(), order.end(), "collapsed"), std::find(order.begin(), order.end(), "hidden"));
  EXPECT_EQ((std::vector<std::string>(order.end() - 2, order.end())), (Calls{"recorded", "configuration"}))
      << "the desktop is laid out once the layout is complete";
}

// Switching first records the live layout in the slot being left, then applies the chosen one.
// Without the first step, a change the preset had missed would be lost.
TEST_F(LayoutModelTest, SelectingAPresetKeepsTheLayoutBeingLeft) {
  const auto first = model->currentDesktopLayout();
  model->selectPrimaryDesktopPreset(1);
  EXPECT_EQ(model->activeDesktopPresetIndex(), 1);
  EXPECT_EQ(store().integer("activeDesktopPresetIndex"), 1);

  // A change the preset did not follow is still kept when it is left.
  model->isApplyingDesktopPreset = true;
  // With the flag set, the moon appears in the live layout but not in slot 1, which creates the
  // gap that the next selection must close.
  model->setShowsMoonModule(true);
  model->isApplyingDesktopPreset = false;
  model->selectPrimaryDesktopPreset(0);
  EXPECT_EQ(model->currentDesktopLayout(), first);
  EXPECT_TRUE(model->desktopLayoutPresets()[1].isVisible(moon));

  model->selectPrimaryDesktopPreset(1);
  EXPECT_TRUE(model->showsMoonModule());

  // Indexes are clamped; the active slot again does nothing.
  model->selectPrimaryDesktopPreset(7);
  // There are three presets, so 7 is clamped to index 2.
  EXPECT_EQ(model->activeDesktopPresetIndex(), 2);
  // Removing the stored values leaves the model's own state alone. Index 9 is clamped to 2, the
  // slot already active, and any write by that call would bring one of the keys back.
  store().removeObject("activeDesktopPresetIndex");
  store().removeObject("desktopLayoutPresets");
  calls.clear();
  model->selectPrimaryDesktopPreset(9);
  EXPECT_FALSE(store().hasStoredValue("activeDesktopPresetIndex"));
  EXPECT_FALSE(store().hasStoredValue("desktopLayoutPresets"));
  EXPECT_TRUE(calls.empty());
  model->selectPrimaryDesktopPreset(-1);
  EXPECT_EQ(model->activeDesktopPresetIndex(), 0);
}

TEST_F(LayoutModelTest, ASelectionFromTheExternalDisplayGoesToTheSlotThatDisplayShows) {
  model->setDesktopDisplayMode(DesktopDisplayMode::mirror);
  // In mirror mode the external display shows the active slot, so this selection changes the
  // active index, not the external one.
  model->selectDesktopPreset(2, external);
  EXPECT_EQ(model->activeDesktopPresetIndex(), 2);
  EXPECT_EQ(model->desktopPresetIndex(external), 2);

  // Outside separate mode the external slot is stored but not shown.
  model->setShowsMoonModule(true);
  calls.clear();
  model->selectExternalDesktopPreset(0);
  EXPECT_EQ(model->externalDesktopPresetIndex(), 0);
  EXPECT_EQ(store().integer("externalDesktopPresetIndex"), 0);
  // The pass runs even though the new external slot is not shown in this mode.
  EXPECT_EQ(calls, Calls{"configuration"});
  EXPECT_EQ(model->desktopLayout(external), model->currentDesktopLayout());

  model->setDesktopDisplayMode(DesktopDisplayMode::separate);
  const auto live = model->currentDesktopLayout();
  // In separate mode the first call names the slot the external display already has and the second
  // moves it to 1. The primary display stays on slot 2 with its layout unchanged.
  model->selectDesktopPreset(0, external);
  model->selectDesktopPreset(1, external);
  EXPECT_EQ(model->externalDesktopPresetIndex(), 1);
  EXPECT_EQ(model->activeDesktopPresetIndex(), 2);
  EXPECT_EQ(model->currentDesktopLayout(), live);
  EXPECT_EQ(model->desktopPresetIndex(external), 1);
  EXPECT_EQ(model->desktopPresetIndex(primary), 2);
}

TEST_F(LayoutModelTest, RenamingKeepsTwentyFourCharactersAndWritesOnlyAChange) {
  // Three emoji joined by two U+200D form one character of 8 UTF-16 units, so 24 of them take 192
  // units. A limit counted in units would cut far too early and could split a character.
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  const QString accented = QStringLiteral("a\u0301");
  struct Case {
    const char* name;
    int index;
    QString given;
    // The slot the clamped index leads to: 7 gives 2 and -3 gives 0.
    int slot;
    QString stored;
    QString shown;
  };
  const std::vector<Case> cases{
      {"thirty letters", 0, QString(30, u'x'), 0, QString(24, u'x'), QString(24, u'x')},
      {"joined emoji stay whole", 7, family.repeated(30), 2, family.repeated(24), family.repeated(24)},
      {"combining marks stay with their letter", -3, accented.repeated(25) + "z", 0, accented.repeated(24),
       accented.repeated(24)},
      {"blank is stored as given and shows the default", 1, QStringLiteral("   "), 1, QStringLiteral("   "),
       QStringLiteral("Preset 2")},
      {"surrounding space is kept but not shown", 2, QStringLiteral(" Studio "), 2, QStringLiteral(" Studio "),
       QStringLiteral("Studio")},
  };
  for (const auto& entry : cases) {
    // A new spy in each round, so every rename is expected to emit exactly one signal.
    QSignalSpy namesChanged(model, &AppModel::desktopPresetNamesChanged);
    model->renameDesktopPreset(entry.index, entry.given);
    EXPECT_EQ(namesChanged.count(), 1) << entry.name;
    EXPECT_EQ(model->storedDesktopPresetName(entry.slot), entry.stored) << entry.name;
    EXPECT_EQ(store().stringArray("desktopPresetNames")->value(entry.slot), entry.stored) << entry.name;
    EXPECT_EQ(model->desktopPresetName(entry.slot), entry.shown) << entry.name;
  }

  store().removeObject("desktopPresetNames");
  QSignalSpy namesChanged(model, &AppModel::desktopPresetNamesChanged);
  // After the cases above, slot 0 holds 24 accented letters. This name is cut from 30 to the same
  // 24 before it is compared, so nothing differs.
  model->renameDesktopPreset(0, accented.repeated(30));
  // The single code point U+00E1 is canonically equivalent to the letter a with a combining acute
  // accent. The comparison treats the two as equal, although their UTF-16 units differ.
  model->renameDesktopPreset(0, QStringLiteral("\u00e1").repeated(24));
  EXPECT_EQ(namesChanged.count(), 0);
  EXPECT_FALSE(store().hasStoredValue("desktopPresetNames")) << "an equal or equivalent name writes nothing";
}

TEST_F(LayoutModelTest, TheDesktopTitleIsTheNameOfTheDisplaysSlot) {
  model->renameDesktopPreset(0, QStringLiteral(" Work "));
  // A name of white space only counts as no name, so this slot's title falls back to ORVANTA.
  model->renameDesktopPreset(1, QStringLiteral("\n"));
  EXPECT_EQ(model->desktopPresetTitle(primary), QStringLiteral("Work"));
  // Outside separate mode the external display takes its title from the active slot 0, not from
  // its own slot 1.
  EXPECT_EQ(model->desktopPresetTitle(external), QStringLiteral("Work"));
  model->setDesktopDisplayMode(DesktopDisplayMode::separate);
  EXPECT_EQ(model->desktopPresetTitle(external), QStringLiteral("ORVANTA"));
}

// Launch.

class PresetLoadingTest : public LayoutModelTest {
 protected:
  // Starts no model, because loading saves presets at once; a test must first put its own values
  // into the store and then call start().
  void SetUp() override {}
};

// The stored list is taken only if it is data, decodes and has exactly three entries. Otherwise
// all three slots become copies of the live layout. In both cases the active slot is overwritten
// with the live layout and the result is saved.
TEST_F(PresetLoadingTest, StoredPresetsAreKeptOnlyAsThreeAndAreSanitised) {
  const QByteArray odd = R"({"visibleModules":["rorirEvizar","moon"],"moduleSides":["moon","left","rorirEvizar","left"],)"
                         R"("moduleOrder":["moon"]})";
  const QByteArray plain = R"({"visibleModules":["tides"],"moduleSides":[],"moduleOrder":[]})";
  const QByteArray withUnknown = R"({"visibleModules":["sundial","rorirEvizar","moon"],)"
                                 R"("moduleSides":["sundial","right","moon","left","rorirEvizar","left"],"moduleOrder":["sundial","moon"]})";
  struct Case {
    const char* name;
    // The type of the value matters as well as its content: a byte array is data, while the
    // QString case is refused as a value of the wrong kind.
    std::optional<DefaultsValue> stored;
    bool keepsStoredPresets;
  };
  const std::vector<Case> cases{
      {"nothing stored", std::nullopt, false},
      {"two presets", QByteArray("[" + odd + "," + plain + "]"), false},
      {"four presets", QByteArray("[" + odd + "," + plain + "," + plain + "," + plain + "]"), false},
      {"not JSON", QByteArray("[{"), false},
      {"unknown modules are dropped, the rest kept", QByteArray("[" + plain + "," + withUnknown + "," + plain + "]"),
       true},
      {"not data", DefaultsValue(QStringLiteral("presets")), false},
      {"three presets", QByteArray("[" + plain + "," + odd + "," + plain + "]"), true},
  };
  for (const auto& entry : cases) {
    relaunch();
    // The previous round saved its presets at launch; without this removal the "nothing stored"
    // case could load them.
    store().removeObject("desktopLayoutPresets");
    if (entry.stored) store().set("desktopLayoutPresets", *entry.stored);
    start();
    const auto live = model->currentDesktopLayout();
    const auto& presets = model->desktopLayoutPresets();
    ASSERT_EQ(presets.size(), 3) << entry.name;
    // Holds for the kept lists too: the stored first preset shows tides, but slot 0 is active and
    // gives way to the live layout.
    EXPECT_EQ(presets[0], live) << entry.name << ": the active slot is the live layout";
    EXPECT_EQ(storedPresets(), presets) << entry.name << ": saved at launch";
    if (!entry.keepsStoredPresets) {
      EXPECT_EQ(presets, DesktopLayoutPresets(3, live)) << entry.name;
      continue;
    }
    // Both kept lists have the moon and rorirEvizar in their middle preset, so the same checks
    // serve both, with or without the unknown module.
    EXPECT_EQ(presets[1].visibleModules, DesktopModuleSet{moon}) << "rorirEvizar is dropped";
    EXPECT_EQ(presets[1].side(moon), leftSide);
    // One more than the offered kinds, because the stored side of rorirEvizar stays beside them.
    EXPECT_EQ(presets[1].moduleSides.size(), desktopModuleAllCases().size() + 1) << "every side is recorded";
    EXPECT_EQ(presets[1].side(DesktopModule::rorirEvizar), leftSide) << "the retired game's side stays";
    EXPECT_EQ(presets[1].moduleOrder.first(), moon);
    EXPECT_EQ(presets[2].visibleModules, DesktopModuleSet{tides});
  }
}

TEST_F(PresetLoadingTest, AFreshModelOnTheSameFilesShowsWhatWasLeft) {
  // The 30 accented letters alone exceed the 24 characters that are kept. The comparison after the
  // relaunch therefore uses the names read from the model, not this string.
  const QString name = QString::fromUtf8("Studio \U0001F3B9\U0001F3FD") + QStringLiteral("e\u0301").repeated(30);
  start();
  model->renameDesktopPreset(1, name);
  model->selectPrimaryDesktopPreset(1);
  model->setModule(moon, true);
  model->moveModule(moon, clock, leftSide);
  model->setDesktopDisplayMode(DesktopDisplayMode::separate);
  model->selectExternalDesktopPreset(2);
  // Separate mode is on and the external slot is 2, so tides goes into that preset only. After the
  // relaunch it must show on the external display and not on the primary one.
  model->setModule(tides, true, external);
  const auto presets = model->desktopLayoutPresets();
  const auto names = model->desktopPresetNames();
  const auto live = model->currentDesktopLayout();

  relaunch();
  start();
  EXPECT_EQ(model->desktopLayoutPresets(), presets);
  EXPECT_EQ(model->desktopPresetNames(), names);
  EXPECT_EQ(model->desktopPresetName(1), names[1]);
  EXPECT_EQ(model->activeDesktopPresetIndex(), 1);
  EXPECT_EQ(model->externalDesktopPresetIndex(), 2);
  EXPECT_EQ(model->currentDesktopLayout(), live);
  EXPECT_TRUE(model->desktopLayout(external).isVisible(tides));
  EXPECT_FALSE(model->showsTidesModule());
}

}  // namespace
