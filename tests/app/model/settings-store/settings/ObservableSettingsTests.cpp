// Assigning settings: notification only on a real change, persistence and
// side effects on every assignment, clamps, and the chains of post-set
// actions that assign other settings.
#include <functional>
#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "app/model/settings-store/settings/SettingsFixture.h"

namespace {

using namespace Orvanta;
using Calls = std::vector<std::string>;

// Gives each test a model whose handlers write to the fixture's calls list as short strings. The
// tests compare that list to check which side effects ran, in what order and with what values.
class ObservableSettingsTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {
 protected:
  void SetUp() override {
    model = &makeModel();
    // The handlers are logged after the model is built, so calls starts without anything from the
    // launch itself.
    logHandlers(*model);
  }

  // Refers to the model that makeModel returned by reference, so it is not deleted here. A test
  // that builds another model must point this at the new one.
  AppModel* model = nullptr;
};

TEST_F(ObservableSettingsTest, AnEqualAssignmentIsSilentButSavesAndActsAgain) {
  QSignalSpy changed(model, &AppModel::showsClockModuleChanged);
  // With the key removed, its return after the assignment proves that an equal value was written
  // again; otherwise an old stored value could pass for a save.
  store().removeObject("showsClockModule");

  model->setShowsClockModule(true);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(store().hasStoredValue("showsClockModule"));
  EXPECT_EQ(calls, Calls{"configuration"});

  model->setShowsClockModule(false);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(store().boolValue("showsClockModule"));
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));
}

TEST_F(ObservableSettingsTest, ChangeIsJudgedByNumberAndCanonicalTextEquality) {
  QSignalSpy offset(model, &AppModel::timeZoneConverterOffsetMinutesChanged);
  // NaN does not compare equal to itself, so each of the two assignments counts as a change.
  model->setTimeZoneConverterOffsetMinutes(std::numeric_limits<double>::quiet_NaN());
  model->setTimeZoneConverterOffsetMinutes(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(offset.count(), 2);

  QSignalSpy note(model, &AppModel::desktopNoteChanged);
  // The first text has é as one code point and the second has e followed by a combining accent.
  // They are canonically equal, so the second assignment sends no signal, but it is still saved,
  // and the store ends with the second spelling.
  model->setDesktopNote(QStringLiteral("caf\u00e9"));
  model->setDesktopNote(QStringLiteral("cafe\u0301"));
  EXPECT_EQ(note.count(), 1);
  EXPECT_EQ(store().string("desktopNote"), QStringLiteral("cafe\u0301"));
}

TEST_F(ObservableSettingsTest, ClampedSettingsEndInRangeEverywhere) {
  QSignalSpy opacityChanged(model, &AppModel::desktopWallpaperTintOpacityChanged);
  std::vector<double> seen;
  // Reads the setting at the moment of each signal, to show what a listener would see and not just
  // where the value ends.
  QObject::connect(model, &AppModel::desktopWallpaperTintOpacityChanged,
                   [&] { seen.push_back(model->desktopWallpaperTintOpacity()); });

  model->setDesktopWallpaperTintOpacity(0.9);
  EXPECT_EQ(model->desktopWallpaperTintOpacity(), 0.8);
  EXPECT_EQ(store().doubleValue("desktopWallpaperTintOpacity"), 0.8);
  // Assigning 0.9 sends two signals, and a listener reads the clamped 0.8 at both, so the
  // out-of-range value is not visible even in between.
  EXPECT_EQ(seen, (std::vector<double>{0.8, 0.8}));
  EXPECT_EQ(calls, Calls{"tint:off,0.8,fullScreen"});

  // NaN cannot be ordered against the limits, yet it must not reach the store: it ends at 0.05,
  // the same as 0.01 does.
  const std::pair<double, double> opacities[] = {{0.01, 0.05}, {std::nan(""), 0.05}, {0.5, 0.5}};
  for (const auto& [assigned, expected] : opacities) {
    calls.clear();
    model->setDesktopWallpaperTintOpacity(assigned);
    EXPECT_EQ(store().doubleValue("desktopWallpaperTintOpacity"), expected) << assigned;
    // Even a value that had to be corrected gives one handler call, although the tint signal above
    // was sent twice.
    EXPECT_EQ(calls.size(), 1u) << assigned;
  }

  calls.clear();
  model->setEarthquakeDisplayCount(1);
  EXPECT_EQ(model->earthquakeDisplayCount(), 2);
  EXPECT_EQ(store().integer("earthquakeDisplayCount"), 2);
  EXPECT_EQ(calls, Calls{"configuration"});

  calls.clear();
  // This setting is cut from 10 to 6 and saved like the others but calls no handler, unlike the
  // earthquake count above.
  model->setXFeedDisplayCount(10);
  EXPECT_EQ(store().integer("xFeedDisplayCount"), 6);
  EXPECT_TRUE(calls.empty());

  // Infinity has to end as a finite number too, here 45, while the finite 20 is raised to 35.
  model->setHighTemperatureThreshold(std::numeric_limits<double>::infinity());
  EXPECT_EQ(store().doubleValue("highTemperatureThreshold"), 45);
  model->setHighTemperatureThreshold(20);
  EXPECT_EQ(model->highTemperatureThreshold(), 35);
  EXPECT_EQ(store().doubleValue("highTemperatureThreshold"), 35);
}

TEST_F(ObservableSettingsTest, TintStyleSetsTheDarkAppearanceOnce) {
  model->setAutomaticallyMatchesSystemWallpaperAppearance(false);
  // The model is made dark first, so that the white style has an appearance to change; the calls
  // from this setup are then cleared.
  model->setUsesDarkDesktopAppearance(true);
  calls.clear();
  QSignalSpy dark(model, &AppModel::usesDarkDesktopAppearanceChanged);

  model->setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::white);
  EXPECT_FALSE(model->usesDarkDesktopAppearance());
  EXPECT_EQ(dark.count(), 1);
  // Two settings changed, the style and the appearance, but the tint was applied once.
  EXPECT_EQ(calls, Calls{"tint:white,0.22,fullScreen"});

  // The dark style brings the dark appearance back, which is the second change. Switching the
  // style off leaves the appearance alone, so the count stays at 2 and the model stays dark.
  model->setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::dark);
  model->setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::off);
  EXPECT_TRUE(model->usesDarkDesktopAppearance());
  EXPECT_EQ(dark.count(), 2);
}

TEST_F(ObservableSettingsTest, AutomaticAppearanceSwitchesTheTintOffOnce) {
  model->setAutomaticallyMatchesSystemWallpaperAppearance(false);
  model->setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::dark);
  calls.clear();

  model->setAutomaticallyMatchesSystemWallpaperAppearance(true);
  EXPECT_EQ(model->desktopWallpaperTintStyle(), DesktopWallpaperTintStyle::off);
  EXPECT_EQ(store().string("desktopWallpaperTintStyle"), QStringLiteral("off"));
  EXPECT_TRUE(model->usesDarkDesktopAppearance());
  // The tint is switched off before the automatic handler runs, so that handler finds the tint
  // already gone.
  EXPECT_EQ(calls, (Calls{"tint:off,0.22,fullScreen", "automatic:on"}));

  calls.clear();
  // Turning the matching off again touches no tint: the earlier dark style is not put back.
  model->setAutomaticallyMatchesSystemWallpaperAppearance(false);
  EXPECT_EQ(calls, Calls{"automatic:off"});
}

TEST_F(ObservableSettingsTest, AFullScreenWeatherPictureSetsUpTheTintOnlyOnArrival) {
  model->setAutomaticallyMatchesSystemWallpaperAppearance(false);
  // Opacity and scope are given values other than those the full-screen picture sets, so each of
  // the three tint settings has a visible change to make.
  model->setDesktopWallpaperTintOpacity(0.5);
  model->setDesktopWallpaperTintScope(DesktopWallpaperTintScope::moduleStacks);
  model->setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::centered);
  calls.clear();

  model->setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  EXPECT_EQ(store().string("desktopWallpaperTintStyle"), QStringLiteral("white"));
  EXPECT_EQ(store().string("desktopWallpaperTintScope"), QStringLiteral("fullScreen"));
  EXPECT_EQ(store().doubleValue("desktopWallpaperTintOpacity"), 0.22);
  // Style, scope and opacity are assigned one after the other, and each assignment applies the
  // tint at once. The log therefore shows the values reached so far: the old 0.5 and moduleStacks
  // first, then fullScreen, then 0.22. The weather handler comes last, when the tint is complete.
  EXPECT_EQ(calls, (Calls{"tint:white,0.5,moduleStacks", "tint:white,0.5,fullScreen", "tint:white,0.22,fullScreen",
                          "weather"}));

  calls.clear();
  // The mode is already full screen, so the tint is not set up again. A tint adjusted since the
  // arrival would otherwise be lost with each repeated assignment.
  model->setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
  EXPECT_EQ(calls, Calls{"weather"});
}

TEST_F(ObservableSettingsTest, HidingTheConverterResetsItAndLaysOutTwice) {
  model->setShowsTimeZoneConverter(true);
  model->setIsTimeZoneConverterActive(true);
  model->setTimeZoneConverterOffsetMinutes(90);
  calls.clear();

  model->setShowsTimeZoneConverter(false);
  EXPECT_FALSE(model->isTimeZoneConverterActive());
  EXPECT_EQ(model->timeZoneConverterOffsetMinutes(), 0);
  // Hiding assigns other settings of the converter as well, and together they lay out the desktop
  // twice.
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));

  calls.clear();
  QSignalSpy offset(model, &AppModel::timeZoneConverterOffsetMinutesChanged);
  model->setShowsTimeZoneConverter(false);
  // Everything is already reset here, yet both layouts run again because side effects follow the
  // assignment and not the change. The offset goes from 0 to 0 and sends no signal.
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));
  EXPECT_EQ(offset.count(), 0);
}

TEST_F(ObservableSettingsTest, HidingAModuleCollapsesItAndLeavesFullDesktop) {
  model->setShowsSynthesizerModule(true);
  // The module is expanded, launched from the menu and shown on the full desktop, so that hiding
  // it has all three states to clear.
  model->setSynthesizerIsExpanded(true);
  model->setMenuLaunchedModule(DesktopModule::synthesizer);
  model->setFullDesktopModule(DesktopModule::synthesizer);
  calls.clear();

  model->setShowsSynthesizerModule(false);
  EXPECT_FALSE(model->synthesizerIsExpanded());
  EXPECT_EQ(model->menuLaunchedModule(), std::nullopt);
  EXPECT_EQ(model->fullDesktopModule(), std::nullopt);
  EXPECT_FALSE(store().boolValue("showsSynthesizerModule"));
  // The visibility, the collapse and the end of the full-desktop view.
  EXPECT_EQ(calls.size(), 3u);

  // Hiding the deck collapses the deck but must leave the chat's detached state as it is.
  model->setAIChatIsDetached(true);
  model->setShowsDJDeckModule(true);
  model->setDJDeckIsExpanded(true);
  model->setShowsDJDeckModule(false);
  EXPECT_FALSE(model->djDeckIsExpanded());
  EXPECT_TRUE(store().boolValue("aiChatIsDetached"));
}

// Only the synthesizer's and the media editor's settings end Rado Redozuz
// when they hide their module; every other module keeps it, through the
// desktop's own request as through its setting.
TEST_F(ObservableSettingsTest, HidingAModuleKeepsRadoRedozuzExceptForTheSynthesizerAndTheMediaEditor) {
  // Pairs a module with the setter of its own visibility. The leaves flag says whether hiding it
  // ends the full-desktop view; the same answer is expected for both ways of hiding.
  struct Case {
    DesktopModule module;
    std::function<void(AppModel&, bool)> setting;
    bool leaves;
  };
  const std::vector<Case> cases{
      {DesktopModule::synthesizer, [](AppModel& m, bool v) { m.setShowsSynthesizerModule(v); }, true},
      {DesktopModule::videoEditor, [](AppModel& m, bool v) { m.setShowsVideoEditorModule(v); }, true},
      {DesktopModule::clock, [](AppModel& m, bool v) { m.setShowsClockModule(v); }, false},
      {DesktopModule::imageEditor, [](AppModel& m, bool v) { m.setShowsImageEditorModule(v); }, false},
      {DesktopModule::weather, [](AppModel& m, bool v) { m.setShowsWeatherModule(v); }, false},
      {DesktopModule::documents, [](AppModel& m, bool v) { m.setShowsDocumentsModule(v); }, false},
      {DesktopModule::moonLander, [](AppModel& m, bool v) { m.setShowsMoonLanderModule(v); }, false},
      {DesktopModule::audioVisualizer, [](AppModel& m, bool v) { m.setShowsAudioVisualizerModule(v); }, false},
      {DesktopModule::djDeck, [](AppModel& m, bool v) { m.setShowsDJDeckModule(v); }, false},
      {DesktopModule::podcasts, [](AppModel& m, bool v) { m.setShowsPodcastsModule(v); }, false},
      {DesktopModule::aiChat, [](AppModel& m, bool v) { m.setShowsAIChatModule(v); }, false},
      {DesktopModule::vocabularyStudy, [](AppModel& m, bool v) { m.setShowsVocabularyStudyModule(v); }, false},
  };
  for (const Case& c : cases) {
    const DesktopModule module = c.module;
    // Each module is hidden twice, once through setModule and once through its setter, because the
    // two routes must agree.
    for (const bool throughSetting : {false, true}) {
      SCOPED_TRACE(rawValueString(module).toStdString() + (throughSetting ? " by its setting" : " by setModule"));
      model->setModule(module, true);
      // The module has to hold the full desktop before it is hidden, or an empty result would
      // prove nothing.
      model->setFullDesktopModule(module);
      if (throughSetting) {
        c.setting(*model, false);
      } else {
        ASSERT_TRUE(model->setModule(module, false));
      }
      EXPECT_FALSE(model->isModuleVisible(module));
      // The empty optional stands for a view that has ended; otherwise the hidden module is
      // expected to hold the full desktop still.
      const OptionalDesktopModule expected = c.leaves ? OptionalDesktopModule() : OptionalDesktopModule(module);
      EXPECT_EQ(model->fullDesktopModule(), expected);
      // Ten of the twelve modules keep the view after being hidden, so it is ended by hand before
      // the next round.
      model->exitFullDesktop();
    }
  }
}

TEST_F(ObservableSettingsTest, ApplyingAPresetHoldsBackTheLayoutButNotEverything) {
  // The flag holds back handler calls but not saving: the three assignments below reach the store
  // while calls stays empty.
  model->isApplyingDesktopPreset = true;

  model->setClockSide(DesktopSide::left);
  model->setShowsMoonModule(true);
  model->setAnalogClockFace(DesktopAnalogClockFace::roman);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(store().string("clockSide"), QStringLiteral("left"));
  EXPECT_EQ(store().string("analogClockFace"), QStringLiteral("roman"));

  // Text size, display mode and time zones are not held back by the flag, and each one makes its
  // call.
  model->setAppFontSize(AppFontSize::large);
  model->setDesktopDisplayMode(DesktopDisplayMode::mirror);
  model->setClockTimeZoneIdentifiers({"UTC"});
  EXPECT_EQ(calls.size(), 3u);

  model->isApplyingDesktopPreset = false;
  calls.clear();
  // The side is already left, so this is an equal assignment; with the flag cleared it lays out
  // the desktop again.
  model->setClockSide(DesktopSide::left);
  EXPECT_EQ(calls, Calls{"configuration"});
}

TEST_F(ObservableSettingsTest, HandlersReceiveTheNewValues) {
  model->setDesktopCorner(DesktopCorner::bottomLeft);
  model->setSnapsDesktopColumnsToGrid(false);
  model->setShowsDesktopTemperaturePanel(false);
  // The log carries the new values, which shows that the handlers run after the setting has taken
  // them.
  EXPECT_EQ(calls, (Calls{"position:bottomLeft", "grid:off", "visibility:off"}));
  EXPECT_EQ(store().string("desktopCorner"), QStringLiteral("bottomLeft"));
}

TEST_F(ObservableSettingsTest, ChangeOnlySettingsWriteOnlyWhatChanged) {
  // A copy with one list changed is handed back whole, but just the key of that list is written;
  // the recent list has no stored value.
  ModuleDiscoveryPreferences discovery = model->moduleDiscovery();
  discovery.favorites.append("clock");
  model->setModuleDiscovery(discovery);
  EXPECT_EQ(store().stringArray("moduleLauncherFavorites"), QStringList{"clock"});
  EXPECT_FALSE(store().hasStoredValue("moduleLauncherRecent"));

  // The value is already false, and here an equal assignment neither saves nor acts, in contrast
  // to the clock's visibility in the first test.
  model->setPinsAIChatInputToStackBottom(false);
  EXPECT_FALSE(store().hasStoredValue("pinsAIChatInputToStackBottom"));
  EXPECT_TRUE(calls.empty());
  model->setPinsAIChatInputToStackBottom(true);
  EXPECT_TRUE(store().boolValue("pinsAIChatInputToStackBottom"));
  EXPECT_EQ(calls, Calls{"configuration"});
}

TEST_F(ObservableSettingsTest, TheStackHeightIsClampedAndWrittenOnlyWhenAsked) {
  QSignalSpy height(model, &AppModel::aiChatStackHeightChanged);
  // The second argument decides whether the height is written. With false the model takes the
  // clamped 900, but the store and the layout are left alone.
  model->setAIChatStackHeight(1000, false);
  EXPECT_EQ(model->aiChatStackHeight(), 900);
  EXPECT_FALSE(store().hasStoredValue("aiChatStackHeight"));

  model->setAIChatStackHeight(1000, true);
  EXPECT_EQ(store().doubleValue("aiChatStackHeight"), 900);
  // The second assignment clamps to the same 900, so it sends no signal, yet it still writes and
  // lays out because it was asked to.
  EXPECT_EQ(height.count(), 1);
  EXPECT_EQ(calls, Calls{"configuration"});

  // Infinity is not clamped to the upper limit of 900 but replaced by 252.
  model->setAIChatStackHeight(std::numeric_limits<double>::infinity(), true);
  EXPECT_EQ(model->aiChatStackHeight(), 252);
  EXPECT_EQ(store().doubleValue("aiChatStackHeight"), 252);
}

TEST_F(ObservableSettingsTest, CollectionsAreRewrittenWholeAfterEachCompletedChange) {
  const DesktopTodoItem item{QUuid::createUuid(), "Pack", false, std::nullopt};
  model->setTodoItems({item});
  EXPECT_EQ(calls, Calls{"configuration"});

  calls.clear();
  QSignalSpy changed(model, &AppModel::todoItemsChanged);
  // The callback edits the list in place and returns whether the change is complete. True saves
  // the list and signals once; unlike setTodoItems above, this makes no layout call.
  EXPECT_TRUE(model->modifyTodoItems([](DesktopTodoItems& items) {
    items[0].isCompleted = true;
    return true;
  }));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(store().data("todoItems")->indexOf("\"isCompleted\":true"), -1);

  // In place: the list's own storage, never a copy of it, is changed.
  const DesktopTodoItem* held = model->todoItems().constData();
  EXPECT_TRUE(model->modifyTodoItems([](DesktopTodoItems& items) {
    items[0].text = "Pack the bag";
    return true;
  }));
  // A Qt list that shares its data moves to new storage when it is written, so an unchanged
  // address shows that nothing else held a copy during the edit.
  EXPECT_EQ(model->todoItems().constData(), held);
  EXPECT_TRUE(calls.empty());

  const QByteArray before = *store().data("todoItems");
  // The callback does append an entry, but by returning false it reports no completed change, so
  // the stored bytes must be the same as before.
  EXPECT_FALSE(model->modifyTodoItems([](DesktopTodoItems& items) {
    items.append(items[0]);
    return false;
  }));
  EXPECT_EQ(*store().data("todoItems"), before);

  model->modifyCalendarEntries([](CalendarEntries& entries) {
    // Indexing creates the day, as no entry exists for it yet.
    entries["2025-03-09"] = {"Launch", QStringLiteral("event/1"), std::nullopt};
    return true;
  });
  // The whole byte string is compared because the stored form matters: the empty third field is
  // left out and the slash is written as \/.
  EXPECT_EQ(*store().data("calendarEntries"),
            QByteArray(R"({"2025-03-09":{"text":"Launch","appleEventIdentifier":"event\/1"}})"));
}

TEST_F(ObservableSettingsTest, SettingsRequestsAreFreshEachTimeAndNeverStored) {
  QSignalSpy moduleRequest(model, &AppModel::moduleSettingsRequestChanged);
  // Two requests for the same module differ from each other, so asking for the same settings a
  // second time is still noticed.
  const auto first = ModuleSettingsRequest::make(DesktopModule::flightTracker);
  const auto second = ModuleSettingsRequest::make(DesktopModule::flightTracker);
  EXPECT_NE(first, second);
  model->setModuleSettingsRequest(first);
  model->setModuleSettingsRequest(first);
  model->setModuleSettingsRequest(second);
  // Of the three assignments, the repeated first request is silent and the fresh second one is
  // not.
  EXPECT_EQ(moduleRequest.count(), 2);

  QSignalSpy destination(model, &AppModel::settingsDestinationRequestChanged);
  model->setSettingsDestinationRequest(SettingsSearchDestination::store);
  // Clearing the destination counts as a change of its own, which gives the second signal.
  model->setSettingsDestinationRequest(std::nullopt);
  EXPECT_EQ(destination.count(), 2);
  // A raw value that matches no destination gives an empty result and not a default one.
  EXPECT_EQ(fromRawValue<SettingsSearchDestination>("plans"), std::nullopt);

  EXPECT_TRUE(calls.empty());
  for (const char* key : {"moduleSettingsRequest", "settingsDestinationRequest"}) {
    EXPECT_FALSE(store().hasStoredValue(key)) << key;
  }
}

TEST_F(ObservableSettingsTest, ResourceRowsAreCountedAcrossAllThree) {
  struct Rows {
    bool cpu, memory, storage;
    int count;
  };
  const Rows cases[] = {{false, false, false, 0}, {true, false, false, 1}, {false, true, true, 2},
                        {true, false, true, 2},   {true, true, true, 3}};
  // The model is shared by all rows, so each row sets all three switches and nothing carries over
  // from the row before.
  for (const auto& rows : cases) {
    model->setShowsTessarineCPU(rows.cpu);
    model->setShowsTessarineMemory(rows.memory);
    model->setShowsTessarineStorage(rows.storage);
    EXPECT_EQ(model->visibleTessarineResourceCount(), rows.count) << rows.cpu << rows.memory << rows.storage;
  }
}

TEST_F(ObservableSettingsTest, OnlyAChangedDashboardHeightLaysOutTheDesktop) {
  QSignalSpy height(model, &AppModel::vocabularyStudyDashboardHeightChanged);
  // The height is empty to begin with, so this equal assignment must not lay out anything.
  model->setVocabularyStudyDashboardHeight(std::nullopt);
  EXPECT_TRUE(calls.empty());
  model->setVocabularyStudyDashboardHeight(180.0);
  model->setVocabularyStudyDashboardHeight(180.0);
  EXPECT_EQ(calls, Calls{"configuration"});
  // Clearing the height is a change like any other and lays out the desktop again. It removes the
  // key from the store and leaves no empty value behind.
  model->setVocabularyStudyDashboardHeight(std::nullopt);
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));
  EXPECT_EQ(height.count(), 2);
  EXPECT_FALSE(store().hasStoredValue("vocabularyStudyDashboardHeight"));
}

// Logs a stop into the fixture's handler calls, so its order against the
// layout shows.
class LoggingRealtimeVoice final : public XAIRealtimeVoiceControlling {
 public:
  // Keeps a reference to the caller's list and not a copy, so that stops and handler calls land in
  // one sequence. The list has to outlive this object.
  explicit LoggingRealtimeVoice(Calls& calls) : calls_(calls) {}
  void stop() override { calls_.push_back("voice stop"); }
  void applyIdleTimeout(std::optional<std::chrono::seconds>) override {}
  // The phase is idle throughout, so the stop seen in the test does not depend on a running
  // conversation.
  XAIRealtimeVoicePhase phase() const override { return XAIRealtimeVoicePhase::idle; }
  void setActivityDidChange(std::function<void()>) override {}

 private:
  Calls& calls_;
};

TEST_F(ObservableSettingsTest, HidingTheChatStopsItsVoiceAfterTheLayout) {
  AppModelServices services;
  // Ownership of the voice passes to the model along with the services, so the test can observe it
  // just through calls.
  services.xAIRealtimeVoice = std::make_unique<LoggingRealtimeVoice>(calls);
  // The services are handed over when a model is built, so the one from SetUp cannot be used. The
  // pointer must move to the new model, and its handlers must be logged afresh.
  model = &makeModel(std::move(services));
  logHandlers(*model);

  model->setShowsAIChatModule(true);
  EXPECT_EQ(calls, Calls{"configuration"});
  calls.clear();
  model->setShowsAIChatModule(false);
  // The layout comes before the stop, and showing the chat above made a layout call without any
  // stop.
  EXPECT_EQ(calls, (Calls{"configuration", "voice stop"}));
  EXPECT_FALSE(store().boolValue("showsAIChatModule"));
}

TEST_F(ObservableSettingsTest, OrdersAreStoredExactlyAsAssigned) {
  // The same module is listed twice on purpose: the assignment neither removes the duplicate nor
  // adds the modules left out.
  model->setDesktopModuleOrder({DesktopModule::clock, DesktopModule::clock});
  EXPECT_EQ(store().stringArray("desktopModuleOrder"), (QStringList{"clock", "clock"}));
  EXPECT_EQ(calls, Calls{"configuration"});
}

}  // namespace
