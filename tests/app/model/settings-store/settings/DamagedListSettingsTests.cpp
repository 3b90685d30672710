// Lists kept in the settings lose only their damaged entries: the good ones
// are read, the next change keeps them, and the stored form that did not read
// stays beside the list under "<key>.corrupt".
#include <gtest/gtest.h>

#include <functional>

#include "app/info/vocabulary/VocabularyStudyRecords.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/SettingsList.h"
#include "app/model/settings-store/settings/SettingsFixture.h"

namespace {

using namespace Orvanta;

// A well-formed UUID, so the first to-do entry has nothing wrong with it. The second entry has a
// valid id too and fails on its text alone.
const QString goodTodoID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// One row of the table test. The stored value goes in under key before the model is built, shown
// and change then run on that model, and kept runs on the model built after a relaunch. The checks
// are callbacks that take the model because the table exists before any model does.
struct ListCase {
  const char* name;
  QString key;
  DefaultsValue stored;
  // What the model shows of the good entry.
  std::function<void(AppModel&)> shown;
  // A change through the model, then what a relaunch shows of both.
  std::function<void(AppModel&)> change;
  // Runs after the relaunch, so it proves what was saved and not just what was held in memory.
  std::function<void(AppModel&)> kept;
};

// Each row mixes good entries with one that has the wrong type, inside a container that is itself
// sound. That way a loss of the whole list can be told from the loss of one entry.
std::vector<ListCase> listCases() {
  // The second entry holds the number 5 where text belongs. The JSON as a whole still parses, so
  // the failure stays inside that entry.
  const QByteArray todos = QByteArray(R"([{"id":")") + goodTodoID.toUtf8() +
                           R"(","text":"Pay rent","isCompleted":false},)"
                           R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","text":5,"isCompleted":false}])";
  // The second day's text is an array, so that day is dropped and 2026-03-01 remains.
  const QByteArray calendar =
      R"({"2026-03-01":{"text":"Dentist"},"2026-03-02":{"text":["not","text"]}})";
  // The callbacks below capture this helper by copy, because they run after listCases has returned
  // and its locals are gone.
  const auto todoTexts = [](AppModel& model) {
    QStringList texts;
    for (const auto& item : model.todoItems()) texts.append(item.text);
    return texts;
  };
  return {
      {"todos", "todoItems", DefaultsValue(todos),
       [=](AppModel& model) { EXPECT_EQ(todoTexts(model), QStringList{"Pay rent"}); },
       [](AppModel& model) { model.addTodoItem(QStringLiteral("Call home")); },
       [=](AppModel& model) {
         // Membership is checked and not the whole list, so the place where a new item lands is
         // left open.
         EXPECT_TRUE(todoTexts(model).contains("Pay rent"));
         EXPECT_TRUE(todoTexts(model).contains("Call home"));
       }},
      {"calendar entries", "calendarEntries", DefaultsValue(calendar),
       [](AppModel& model) {
         // A failed ASSERT returns from this lambda alone, which skips the lookup below; the test
         // body then carries on with the change.
         ASSERT_EQ(model.calendarEntries().size(), 1u);
         EXPECT_EQ(model.calendarEntries().at("2026-03-01").text, QStringLiteral("Dentist"));
       },
       [](AppModel& model) {
         // This is a copy: the entries are edited outside the model and handed back whole through
         // the setter. The good day has to be in the copy already, or the save would lose it.
         auto entries = model.calendarEntries();
         entries.emplace(QStringLiteral("2026-03-05"), CalendarDayEntry{QStringLiteral("Trip"), {}, {}});
         model.setCalendarEntries(std::move(entries));
       },
       [](AppModel& model) {
         EXPECT_EQ(model.calendarEntries().size(), 2u);
         EXPECT_TRUE(model.calendarEntries().contains("2026-03-01"));
       }},
      {"module order", "desktopModuleOrder",
       DefaultsValue(DefaultsValue::Array{DefaultsValue("weather"), DefaultsValue(7), DefaultsValue("clock")}),
       [](AppModel& model) {
         // The order may hold more modules than were stored, so just the front is checked. From
         // weather, 7, clock the 7 is dropped and clock moves up from index 2 to index 1.
         ASSERT_GE(model.desktopModuleOrder().size(), 2u);
         EXPECT_EQ(model.desktopModuleOrder()[0], DesktopModule::weather);
         EXPECT_EQ(model.desktopModuleOrder()[1], DesktopModule::clock);
       },
       [](AppModel& model) { model.setShowsClockModule(!model.showsClockModule()); },
       [](AppModel& model) { EXPECT_EQ(model.desktopModuleOrder()[0], DesktopModule::weather); }},
      {"time zones", "clockTimeZoneIdentifiers",
       DefaultsValue(DefaultsValue::Array{DefaultsValue("Asia/Tokyo"), DefaultsValue(true)}),
       [](AppModel& model) { EXPECT_TRUE(model.clockTimeZoneIdentifiers().contains("Asia/Tokyo")); },
       [](AppModel& model) {
         auto zones = model.clockTimeZoneIdentifiers();
         zones.append(QStringLiteral("Europe/Paris"));
         model.setClockTimeZoneIdentifiers(zones);
       },
       [](AppModel& model) {
         EXPECT_TRUE(model.clockTimeZoneIdentifiers().contains("Asia/Tokyo"));
         EXPECT_TRUE(model.clockTimeZoneIdentifiers().contains("Europe/Paris"));
       }},
      // Names stand at their presets' places: a bad one leaves its preset unnamed.
      {"preset names", "desktopPresetNames",
       DefaultsValue(DefaultsValue::Array{DefaultsValue("Work"), DefaultsValue(3), DefaultsValue("Home")}),
       [](AppModel& model) { EXPECT_EQ(model.desktopPresetNames(), QStringList({"Work", "", "Home"})); },
       [](AppModel& model) { model.renameDesktopPreset(1, QStringLiteral("Play")); },
       [](AppModel& model) { EXPECT_EQ(model.desktopPresetNames(), QStringList({"Work", "Play", "Home"})); }},
  };
}

class DamagedListSettingsTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {};

// Each case passes through two launches over the same store. The first must read the good entries,
// set the stored form aside and report it once; the second must find the changed list readable and
// the set-aside copy untouched.
TEST_F(DamagedListSettingsTest, EveryListKeepsItsGoodEntriesAndSetsTheRestAside) {
  for (const auto& testCase : listCases()) {
    SCOPED_TRACE(testCase.name);
    const QString aside = testCase.key + QStringLiteral(".corrupt");
    // No set-aside copy exists when a case starts, so the one found later was made by this case.
    store().removeObject(aside);
    storeValues({{testCase.key, testCase.stored}});
    std::vector<UserDefaultsSetAside> told;
    // The handler goes in before the model is built, or reports made during building would be
    // missed. It keeps a reference to told, so told has to be alive whenever it is called.
    store().setSetAsideHandler([&](const UserDefaultsSetAside& setAside) { told.push_back(setAside); });
    auto& model = makeModel();
    testCase.shown(model);
    // The pointer is null when nothing was set aside, so this must stop the test before the next
    // line dereferences it.
    ASSERT_NE(store().storedObject(aside), nullptr);
    EXPECT_EQ(*store().storedObject(aside), testCase.stored) << "the stored form, as it was";
    // One damaged key gives one report, however the good and bad entries are mixed, and the report
    // names that key alone.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].keys, QStringList{testCase.key});

    testCase.change(model);
    relaunch();
    auto& again = makeModel();
    testCase.kept(again);
    // Neither the change nor the second launch may overwrite the copy, which is the last place
    // where the damaged entry still exists.
    EXPECT_EQ(*store().storedObject(aside), testCase.stored);
    // A second copy would mean that the list written back had failed to read once more.
    EXPECT_EQ(store().storedObject(testCase.key + QStringLiteral(".corrupt-2")), nullptr)
        << "what was written back reads whole";
    relaunch();
  }
}

// The layout presets keep their places: the damaged one takes the current layout.
TEST_F(DamagedListSettingsTest, ADamagedLayoutPresetCostsOnlyItself) {
  // The first launch leaves the presets in the store. This gives the test a real encoded value to
  // damage, so it does not have to spell out the format by hand.
  makeModel();
  relaunch();
  const QString key = QStringLiteral("desktopLayoutPresets");
  auto presets = decodeDesktopLayoutPresets(*decodedJSON(*store().data(key)));
  // The optional is tested before its size, and a count of 3 makes the indexes 1 and 2 used below
  // valid.
  ASSERT_TRUE(presets && presets->size() == 3);
  (*presets)[1].visibleModules.insert(DesktopModule::notepad);
  (*presets)[1].visibleModules.insert(DesktopModule::moon);
  auto stored = encodeJSON(*presets);
  // A number stands where the set of modules belongs, so the element at index 2 fails to decode
  // while its neighbours stay as they were encoded.
  stored[2] = nlohmann::ordered_json{{"visibleModules", 12}};
  storeValues({{key, *encodedData(stored)}});

  auto& model = makeModel();
  ASSERT_EQ(model.desktopLayoutPresets().size(), 3);
  EXPECT_TRUE(model.desktopLayoutPresets()[1].isVisible(DesktopModule::moon)) << "the good preset kept its place";
  // The place is filled and not removed. Dropping the element would leave two presets, and a
  // preset is known by its index.
  EXPECT_EQ(model.desktopLayoutPresets()[2], model.currentDesktopLayout());
  EXPECT_NE(store().storedObject(key + QStringLiteral(".corrupt")), nullptr);
  relaunch();
  EXPECT_TRUE(makeModel().desktopLayoutPresets()[1].isVisible(DesktopModule::moon));
  EXPECT_EQ(store().storedObject(key + QStringLiteral(".corrupt-2")), nullptr);
}

// The study's seen words live in a suite of their own, read the same way.
TEST_F(DamagedListSettingsTest, TheSeenWordsKeepTheirGoodEntries) {
  const QString suite = VocabularyWordHistoryStore::standardSuiteName;
  const QString key = VocabularyWordHistoryStore::standardKey;
  const DefaultsValue stored(DefaultsValue::Array{DefaultsValue("kaze"), DefaultsValue(5)});
  // The value is written through a handle of its own before the history opens the suite, so the
  // history meets the damaged list on its first read.
  openSuite(suite)->set(key, stored);
  {
    // The inner block ends the history before the suite is opened again below, so the later checks
    // read what it left in the suite and not its memory.
    VocabularyWordHistoryStore history(openSuite(suite));
    EXPECT_TRUE(history.contains(QStringLiteral("kaze")));
    EXPECT_TRUE(history.insert(QStringLiteral("mizu")));
  }
  auto reopened = openSuite(suite);
  // The 5 is gone, and the new word follows the good one that was already there.
  EXPECT_EQ(reopened->stringArray(key), QStringList({"kaze", "mizu"}));
  ASSERT_NE(reopened->storedObject(key + QStringLiteral(".corrupt")), nullptr);
  EXPECT_EQ(*reopened->storedObject(key + QStringLiteral(".corrupt")), stored);
}

TEST_F(DamagedListSettingsTest, AValueThatIsNoListIsSetAsideAndReadAsAbsent) {
  // Two ways of being no list at all: bytes that are not JSON, and plain text where an array is
  // expected.
  storeValues({{QStringLiteral("todoItems"), QByteArray("not json")},
               {QStringLiteral("menuModuleOrder"), QStringLiteral("clock")}});
  auto& model = makeModel();
  EXPECT_TRUE(model.todoItems().isEmpty());
  // With no good entry to keep, the value is moved and not copied: its own key is empty afterwards
  // and the bytes are found under the .corrupt key.
  EXPECT_FALSE(store().hasStoredValue(QStringLiteral("todoItems")));
  EXPECT_EQ(store().data(QStringLiteral("todoItems.corrupt")), QByteArray("not json"));
  EXPECT_EQ(store().string(QStringLiteral("menuModuleOrder.corrupt")), QStringLiteral("clock"));
}

}  // namespace
