// The module menu: one order for built-in and created modules, seeded from
// the desktop, kept in step with what exists; sections; the launcher's
// favourites and recent entries; the search request.
#include <QSignalSpy>

#include "app/model/menus/MenuFixture.h"
#include "app/model/settings-store/SettingsStore.h"

namespace {

using namespace Orvanta;

constexpr const char* timerUUID = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
constexpr const char* synthUUID = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
// The identifier spells the UUID in upper case while the constants above are lower case.
// Identifiers are compared with case, so the two spellings are not interchangeable.
const QString timerID = QStringLiteral("created:3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QString synthID = QStringLiteral("created:6BA7B810-9DAD-11D1-80B4-00C04FD430C8");

QStringList identifiers(const DesktopModuleOrder& modules) {
  QStringList ids;
  for (auto module : modules) ids.append(rawValueString(module));
  return ids;
}

class ModuleMenuTest : public ::testing::Test, protected OrvantaTest::MenuFixture {
 protected:
  // Only the clock, the weather and the assistant are on the desktop.
  AppModel& modelShowingClockWeatherAndChat() {
    // Everything is hidden first and three kinds are switched on after, since the reverse order
    // would hide them again. The model is made last, over settings that are already in place.
    for (const auto& keys : Settings::moduleSettingKeys()) store().set(keys.visibilityKey, false);
    storeValues({{"showsClockModule", true}, {"showsWeatherModule", true}, {"showsAIChatModule", true}});
    return makeMenuModel();
  }
};

TEST(OrderedMenuIdentifiers, StoredOrderFirstThenTheRestOfWhatExists) {
  const QStringList available{"clock", "weather", "aiChat"};
  // Stored names that are not available and later repeats are dropped, then the available names
  // not yet placed follow in their own order: weather, weather, gone, clock, aiChat becomes
  // weather, clock, aiChat. Case matters, so Clock counts as unknown.
  const struct {
    QStringList stored;
    QStringList expected;
  } cases[] = {
      {{}, {"clock", "weather", "aiChat"}},
      {{"aiChat", "clock"}, {"aiChat", "clock", "weather"}},
      {{"weather", "weather", "gone", "clock", "aiChat"}, {"weather", "clock", "aiChat"}},
      {{"created:0000", "Clock"}, {"clock", "weather", "aiChat"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(orderedMenuIdentifiers(test.stored, available), test.expected) << test.stored.join(',').toStdString();
  }
}

TEST_F(ModuleMenuTest, FirstOrderPutsWhatIsShownFirst) {
  auto& model = modelShowingClockWeatherAndChat();
  QStringList hidden = identifiers(desktopModuleAllCases());
  hidden.removeAll("clock");
  hidden.removeAll("weather");
  hidden.removeAll("aiChat");
  // The 27 offered kinds less the three shown. A new kind shifts this number and the totals of 27,
  // 28 and 29 in the tests below.
  ASSERT_EQ(hidden.size(), 24);

  model.normalizeMenuModuleOrder();
  EXPECT_EQ(model.menuModuleOrder(), QStringList({"clock", "weather", "aiChat"}) + hidden);
  EXPECT_EQ(store().stringArray("menuModuleOrder"), model.menuModuleOrder());
}

TEST_F(ModuleMenuTest, FirstOrderPlacesVisibleCreatedModulesAfterShownKindsAndHiddenOnesLast) {
  // Timer stands first in the library yet is expected last, so visibility decides here and not
  // library order: three shown kinds, Synth Pad, 24 hidden kinds, then Timer, 29 in all.
  install(timerUUID, "Timer", false);
  install(synthUUID, "Synth Pad", true);
  auto& model = modelShowingClockWeatherAndChat();

  model.normalizeMenuModuleOrder();
  const QStringList order = model.menuModuleOrder();
  ASSERT_EQ(order.size(), 29);
  EXPECT_EQ(order.mid(0, 4), (QStringList{"clock", "weather", "aiChat", synthID}));
  EXPECT_EQ(order.last(), timerID);
}

TEST_F(ModuleMenuTest, StoredOrderKeepsFirstOccurrencesAndFollowsInstalls) {
  // timerID is stored before such a module is installed, so the first normalization drops it along
  // with the unknown name and the repeat. The 25 kinds not stored follow the two that are, 27 in
  // all.
  storeValues({{"menuModuleOrder", QStringList{"audioRecorder", "clock", "audioRecorder", "nonsense", timerID}}});
  auto& model = makeMenuModel();
  QSignalSpy orderChanged(&model, &AppModel::menuModuleOrderChanged);

  model.normalizeMenuModuleOrder();
  QStringList order = model.menuModuleOrder();
  EXPECT_EQ(order.mid(0, 3), (QStringList{"audioRecorder", "clock", "temperature"}));
  EXPECT_EQ(order.count("audioRecorder"), 1);
  EXPECT_FALSE(order.contains("nonsense"));
  EXPECT_FALSE(order.contains(timerID));
  EXPECT_EQ(order.size(), 27);

  // Once installed, Timer joins at the end. The local order still holds the 27 entries from
  // before, which the last check compares with after the module is gone again.
  install(timerUUID, "Timer");
  model.normalizeMenuModuleOrder();
  EXPECT_EQ(model.menuModuleOrder().last(), timerID);
  EXPECT_EQ(model.menuModuleIdentifiers(), model.menuModuleOrder());

  // Nothing changed: nothing is stored or announced.
  const int changes = orderChanged.count();
  model.normalizeMenuModuleOrder();
  EXPECT_EQ(orderChanged.count(), changes);

  created.clear();
  model.normalizeMenuModuleOrder();
  EXPECT_EQ(model.menuModuleOrder(), order);
}

TEST_F(ModuleMenuTest, MenuIdentifiersFollowTheDesktopOrderUntilTheUserOrdersThem) {
  install(timerUUID, "Timer");
  auto& model = makeMenuModel();
  // No menu order is stored and normalizeMenuModuleOrder is not called, so the list is worked out
  // from the desktop order: weather once, rorirEvizar left out, the other kinds after it, then
  // Timer, 27 + 1 entries.
  model.setDesktopModuleOrder({DesktopModule::weather, DesktopModule::rorirEvizar, DesktopModule::weather});

  const QStringList menu = model.menuModuleIdentifiers();
  ASSERT_EQ(menu.size(), 28);
  EXPECT_EQ(menu.mid(0, 2), (QStringList{"weather", "clock"}));
  EXPECT_FALSE(menu.contains("rorirEvizar"));
  EXPECT_EQ(menu.last(), timerID);
}

TEST_F(ModuleMenuTest, SectionsOfBuiltInAndCreatedModules) {
  install(timerUUID, "Timer", true, false);
  install(synthUUID, "Synth Pad", true, true);
  auto& model = makeMenuModel();

  // For created modules the opensInApps flag given to install picks the section. A blank name, a
  // name in other case and a created module that is not installed get none; even Timer's own UUID
  // is refused in lower case.
  const struct {
    QString id;
    std::optional<ModuleLauncherSection> section;
  } cases[] = {
      {"clock", ModuleLauncherSection::dash},
      {"todoList", ModuleLauncherSection::dash},
      {"djDeck", ModuleLauncherSection::apps},
      {"documents", ModuleLauncherSection::apps},
      {timerID, ModuleLauncherSection::dash},
      {synthID, ModuleLauncherSection::apps},
      {"rorirEvizar", std::nullopt},
      {"", std::nullopt},
      {"created:00000000-0000-0000-0000-000000000001", std::nullopt},
      {"created:3f2504e0-4f89-11d3-9a0c-0305e82c3301", std::nullopt},
      {"Clock", std::nullopt},
  };
  for (const auto& test : cases) EXPECT_EQ(model.launcherSection(test.id), test.section) << test.id.toStdString();

  // Every offered kind has a section.
  for (auto module : desktopModuleAllCases()) EXPECT_TRUE(launcherSection(module).has_value());
}

TEST_F(ModuleMenuTest, ASectionListsItsModulesInMenuOrder) {
  install(timerUUID, "Timer", true, false);
  install(synthUUID, "Synth Pad", true, true);
  // The stored order mixes both sections, and each keeps its own part of it: weather, Timer, clock
  // in one and Synth Pad, djDeck in the other.
  storeValues({{"menuModuleOrder", QStringList{synthID, "weather", timerID, "djDeck", "clock"}}});
  auto& model = makeMenuModel();

  const QStringList dash = model.launcherModuleIdentifiers(ModuleLauncherSection::dash);
  const QStringList apps = model.launcherModuleIdentifiers(ModuleLauncherSection::apps);
  EXPECT_EQ(dash.mid(0, 3), (QStringList{"weather", timerID, "clock"}));
  EXPECT_EQ(apps.mid(0, 2), (QStringList{synthID, "djDeck"}));
  // 27 kinds and two created modules, split 16 to 13.
  EXPECT_EQ(dash.size() + apps.size(), 29);
  EXPECT_EQ(dash.size(), 16);
}

TEST_F(ModuleMenuTest, FavouritesToggleUpToSixtyFourAndOnlyForModulesThatExist) {
  install(timerUUID, "Timer");
  auto& model = makeMenuModel();
  QStringList full;
  for (int index = 0; index < 64; ++index) full.append(QStringLiteral("f%1").arg(index));
  // Stored favourites are not checked against the menu; only new toggles are.
  model.setModuleDiscovery({full, {}});
  QSignalSpy changed(&model, &AppModel::moduleDiscoveryChanged);

  // Clock exists in the menu, so the limit of 64 is what refuses it.
  model.toggleModuleFavorite("clock");
  EXPECT_EQ(model.moduleDiscovery().favorites, full);
  EXPECT_EQ(changed.count(), 0);

  model.setModuleDiscovery({{"weather", timerID, "weather"}, {"clock"}});
  // Taken out after the lists are set and before the toggles, so a stored recent list at the end
  // could only come from a toggle.
  store().removeObject("moduleLauncherRecent");
  // The list holds weather twice, and one toggle takes out both copies.
  model.toggleModuleFavorite("weather");
  EXPECT_EQ(model.moduleDiscovery().favorites, QStringList{timerID});
  model.toggleModuleFavorite("clock");
  model.toggleModuleFavorite("bogus");
  model.toggleModuleFavorite("rorirEvizar");
  EXPECT_EQ(model.moduleDiscovery().favorites, (QStringList{timerID, "clock"}));
  EXPECT_EQ(store().stringArray("moduleLauncherFavorites"), (QStringList{timerID, "clock"}));
  // Only the list that changed is written.
  EXPECT_FALSE(store().hasStoredValue("moduleLauncherRecent"));
}

TEST_F(ModuleMenuTest, RecentKeepsTheEightNewestOnce) {
  auto& model = makeMenuModel();
  const QStringList nine{"clock", "weather", "aiChat", "moon", "tides", "djDeck", "notepad", "calendar", "podcasts"};
  for (const auto& id : nine) model.recordRecentModule(id);
  // Newest first; the ninth entry pushes out clock, the oldest.
  EXPECT_EQ(model.moduleDiscovery().recent,
            (QStringList{"podcasts", "calendar", "notepad", "djDeck", "tides", "moon", "aiChat", "weather"}));

  // An entry already listed moves to the front, so the length stays at eight and weather is not
  // pushed out. The identifier after it belongs to no installed module and is ignored.
  model.recordRecentModule("moon");
  model.recordRecentModule("created:00000000-0000-0000-0000-000000000001");
  EXPECT_EQ(model.moduleDiscovery().recent,
            (QStringList{"moon", "podcasts", "calendar", "notepad", "djDeck", "tides", "aiChat", "weather"}));
  EXPECT_EQ(store().stringArray("moduleLauncherRecent"), model.moduleDiscovery().recent);
}

TEST_F(ModuleMenuTest, ASearchRequestCountsAndPresentsWhenItCan) {
  auto& model = makeMenuModel();
  QSignalSpy focus(&model, &AppModel::moduleLauncherFocusRequestChanged);

  // With no handler set the call returns false, yet the request is still counted and announced.
  EXPECT_FALSE(model.requestModuleSearch());
  EXPECT_EQ(model.moduleLauncherFocusRequest(), 1);

  int presented = 0;
  model.moduleSearchPresentationHandler = [&] { ++presented; };
  EXPECT_TRUE(model.requestModuleSearch());
  EXPECT_EQ(model.moduleLauncherFocusRequest(), 2);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(focus.count(), 2);
}

TEST(CreatedModuleMenuEntries, AppsAreModulesWithAnEngineAWorldAudioOrAProgram) {
  struct Case {
    QStringList kinds;
    bool apps;
  };
  // One component of an app kind is enough, whatever stands beside it, as text with nativeEngine
  // shows; the six kinds in the second row do not qualify even together.
  const Case cases[] = {
      {{}, false},
      {{"text", "metric", "chart", "tracker", "remoteValue", "backendAction"}, false},
      {{"text", "nativeEngine"}, true},
      {{"dataExplorer"}, true},
      {{"nativeWorld"}, true},
      {{"checklist", "terrainCrawler"}, true},
      {{"audio"}, true},
      {{"interactive"}, true},
  };
  Orvanta::ModuleCreatorDocument document;
  for (const auto& c : cases) {
    Orvanta::CreatedModule module;
    module.id = QUuid::createUuid();
    module.recipe.name = c.kinds.join(QLatin1Char('+'));
    module.recipe.summary = QStringLiteral("summary");
    // The size before the append alternates between even and odd, so the first module is visible,
    // the second hidden and so on, and both values are seen to carry over.
    module.visible = document.installed.size() % 2 == 0;
    for (const auto& kind : c.kinds) module.recipe.components.append({kind, 0});
    document.installed.append(module);
  }
  const auto entries = Orvanta::createdModuleMenuEntries(document);
  // The loop indexes the document and the table by entry, so a differing count must stop here.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (qsizetype i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name.toStdString());
    EXPECT_EQ(entries[i].id, document.installed[i].id);
    EXPECT_EQ(entries[i].summary, "summary");
    EXPECT_EQ(entries[i].visible, document.installed[i].visible);
    EXPECT_EQ(entries[i].opensInAppsSection, cases[i].apps);
  }
}

TEST(ModuleLauncherSectionTitles, AreDashAndApps) {
  EXPECT_EQ(title(ModuleLauncherSection::dash), QStringLiteral("Dash"));
  EXPECT_EQ(title(ModuleLauncherSection::apps), QStringLiteral("Apps"));
  // Parsing and formatting turn the lower-case UUID into the upper-case identifier the other tests
  // compare with.
  EXPECT_EQ(createdModuleIdentifier(QUuid::fromString(QLatin1String(timerUUID))), timerID);
}

}  // namespace
