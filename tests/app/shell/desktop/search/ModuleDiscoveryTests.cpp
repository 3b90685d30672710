// The discovery values: settings search, starter desktops, task phrases,
// getting-started texts and the launcher section of created modules.
#include <gtest/gtest.h>

#include "app/kit/cards/ModuleDiscovery.h"

using namespace Orvanta;

namespace {

// Puts single queries through matches() for one page after another. A query left with no words,
// being blank or just "the", finds nothing. The words that remain must hold together on one page:
// "wallpaper" finds layout and "battery" finds thermal, yet the two together find no page.
TEST(SettingsSearch, EveryRemainingWordMustOccurInLabelOrKeywords) {
  using enum SettingsSearchDestination;
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const struct {
    const char* query;
    std::vector<SettingsSearchDestination> expected;
  } cases[] = {
      {"   ", {}},
      {"the", {}},  // only a stop word
      {"change wallpaper", {layout}},
      {"BATTERY", {thermal}},
      {"壁紙", {layout}},
      {"general", {app, layout, thermal}},
      {"wallpaper battery", {}},
      {"  Set my Thermal cutoff ", {thermal}},
      {"modules", {store}},  // in the label only
      {"documentatión", {documentation}},
      // Words only the pages' section titles hold find nothing.
      {"fan", {}},
      {"history", {}},
      {"dashboard", {}},
      {"getting", {}},
  };
  // Pages are gathered in the order the enum declares them and compared as a list, so an expected
  // row with several pages must be written in that order too.
  for (const auto& c : cases) {
    std::vector<SettingsSearchDestination> found;
    for (auto destination : declaredCases<SettingsSearchDestination>()) {
      if (matches(destination, QString::fromUtf8(c.query), english)) found.push_back(destination);
    }
    EXPECT_EQ(found, c.expected) << c.query;
  }
  EXPECT_EQ(label(store), QString::fromUtf8("Modules → Module Store"));
}

TEST(StarterDesktops, ReplaceTheVisibleSetAndLeadTheOrderKeepingOtherSides) {
  using enum DesktopModule;
  // The starting layout is uneven on purpose: weather is visible without a side, calendar has a
  // side without being visible, and clock stands in the order alone.
  DesktopLayoutPreset current;
  current.visibleModules = {moon, weather};
  current.moduleSides = {{moon, DesktopSide::left}, {calendar, DesktopSide::left}};
  current.moduleOrder = {calendar, clock, moon};
  const auto preset = applied(StarterDesktop::focus, current);
  EXPECT_EQ(preset.visibleModules, (DesktopModuleSet{clock, todoList, notepad, calendar}));
  // The starter's four modules lead. Of the old order calendar, clock, moon, the first two are
  // already placed, so moon comes fifth.
  EXPECT_EQ(preset.moduleOrder.mid(0, 5), (DesktopModuleOrder{clock, todoList, notepad, calendar, moon}));
  EXPECT_EQ(preset.moduleOrder.size(), 27);
  EXPECT_EQ(preset.side(clock), DesktopSide::left);
  EXPECT_EQ(preset.side(todoList), DesktopSide::left);
  EXPECT_EQ(preset.side(notepad), DesktopSide::right);
  // Calendar was on the left before, so this shows that the starter's own side wins over the
  // current one.
  EXPECT_EQ(preset.side(calendar), DesktopSide::right);
  EXPECT_EQ(preset.side(moon), DesktopSide::left);    // kept
  EXPECT_EQ(preset.side(weather), DesktopSide::right);  // completed

  const auto create = applied(StarterDesktop::create, current);
  EXPECT_EQ(create.moduleOrder.mid(0, 4), (DesktopModuleOrder{imageEditor, videoEditor, synthesizer, audioRecorder}));
}

TEST(ModuleDiscoveryTexts, PhrasesAndHelpForTheKindsThatHaveThem) {
  int kindsWithPhrases = 0;
  for (auto module : declaredCases<DesktopModule>()) {
    if (!taskKeywords(module).isEmpty()) ++kindsWithPhrases;
    EXPECT_FALSE(gettingStartedText(module).isEmpty()) << rawValueString(module).toStdString();
  }
  // A plain count: giving phrases to another kind, or taking them from one, means changing this
  // number.
  EXPECT_EQ(kindsWithPhrases, 11);
  EXPECT_EQ(taskKeywords(DesktopModule::videoEditor)[1], "trim video");
  EXPECT_EQ(gettingStartedText(DesktopModule::tides),
            "Choose your location in Weather settings to find a nearby tide station.");
}

TEST(CreatedModuleSection, AppsWhenAnyComponentIsInteractive) {
  // With no components there is nothing interactive, so an empty module stays out of the apps.
  EXPECT_FALSE(belongsInApps({}));
  EXPECT_FALSE(belongsInApps({"text", "chart"}));
  EXPECT_TRUE(belongsInApps({"text", "chart", "audio"}));
  EXPECT_TRUE(belongsInApps({"nativeWorld"}));
  EXPECT_FALSE(belongsInApps({"Audio"}));  // kinds are exact
}

}  // namespace
