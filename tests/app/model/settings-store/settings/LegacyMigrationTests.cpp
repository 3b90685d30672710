// The one-time migrations that run while the model is built.
#include "app/model/settings-store/LegacySettingsMigration.h"

#include <set>

#include "app/model/settings-store/settings/SettingsFixture.h"

namespace {

using namespace Orvanta;

// The older suites, in the order in which they are searched: when both hold a key, the value in
// this one is copied.
const QString wrenfield = QStringLiteral("com.kestrelwood.Wrenfield");
const QString kestrelwood = QStringLiteral("com.kestrelwood.Kestrelwood");

class LegacyMigrationTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {
 protected:
  // The handle is opened for one write and dropped on return, so the model has to find the value
  // by opening the suite itself.
  void storeInSuite(const QString& suite, const QString& key, DefaultsValue value) {
    auto older = openSuite(suite);
    older->set(key, std::move(value));
  }
};

// The corner is in both older suites and comes from the first, bottomLeft. The retention of 12
// days is in the second alone and is still found, so the search goes key by key and does not stop
// at the first suite that exists.
TEST_F(LegacyMigrationTest, CopiesEachKeyFromTheFirstOlderSuiteThatHoldsIt) {
  storeInSuite(wrenfield, "desktopCorner", "bottomLeft");
  storeInSuite(kestrelwood, "desktopCorner", "topLeft");
  storeInSuite(kestrelwood, "retentionDays", 12);
  storeInSuite(kestrelwood, "todoItems", QByteArray("[]"));
  storeInSuite(wrenfield, "notACopiedKey", true);
  // The current store already holds true for this key, so the older false must lose: the copy
  // fills gaps and does not overwrite.
  storeInSuite(kestrelwood, "showsClockModule", false);
  store().set("showsClockModule", true);

  const auto& model = makeModel();
  EXPECT_EQ(model.desktopCorner(), DesktopCorner::bottomLeft);
  EXPECT_EQ(model.retentionDays(), 12);
  EXPECT_EQ(store().data("todoItems"), QByteArray("[]"));
  EXPECT_FALSE(store().hasStoredValue("notACopiedKey"));
  EXPECT_TRUE(model.showsClockModule());
  EXPECT_TRUE(store().boolValue("tessarineLegacyMigrationComplete"));
}

TEST_F(LegacyMigrationTest, TheCopyRunsOnceEvenWhenNoOlderSuiteExists) {
  // There is nothing to copy at this launch, yet the completion flag is set all the same. The flag
  // is what keeps the value stored below from being picked up at the next launch.
  makeModel();
  EXPECT_TRUE(store().boolValue("tessarineLegacyMigrationComplete"));
  relaunch();

  storeInSuite(wrenfield, "retentionDays", 3);
  const auto& model = makeModel();
  // The model shows 30 and not the older suite's 3, and the next check shows that this 30 was not
  // written to the store.
  EXPECT_EQ(model.retentionDays(), 30);
  EXPECT_FALSE(store().hasStoredValue("retentionDays"));
}

TEST_F(LegacyMigrationTest, CopiedKeysAreTheSettingsOfTheOlderProducts) {
  const auto& keys = LegacySettingsMigration::copiedKeys();
  EXPECT_EQ(keys.size(), 97);
  // A set drops duplicates, so an equal count of 97 proves that no key is listed twice.
  EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()).size(), 97u);
  EXPECT_EQ(keys.first(), QStringLiteral("appFontSize"));
  EXPECT_EQ(keys.last(), QStringLiteral("todoItems"));
}

TEST_F(LegacyMigrationTest, TheNotepadGoesOppositeOnceThenFollowsTheUser) {
  // The stored false is overridden at the first launch, which puts the notepad on the left, and
  // the completion flag is set beside it. When the same false is stored again, the flag makes the
  // second launch respect it, and the notepad goes to the right.
  store().set("placesNotepadOppositeSide", false);
  EXPECT_EQ(makeModel().notepadSide(), DesktopSide::left);
  EXPECT_TRUE(store().boolValue("placesNotepadOppositeSide"));
  EXPECT_TRUE(store().boolValue("tessarineNotepadPlacementDefaultMigrationComplete"));

  store().set("placesNotepadOppositeSide", false);
  relaunch();
  EXPECT_EQ(makeModel().notepadSide(), DesktopSide::right);
  EXPECT_FALSE(store().boolValue("placesNotepadOppositeSide"));
}

TEST_F(LegacyMigrationTest, TheTextSizeFollowsTheRetiredClockFontSize) {
  // The pairs close in on the limits: 47 is still small and 48 is standard, while the next steps
  // lie somewhere between 50 and 55 and between 59 and 64.
  const std::pair<double, AppFontSize> cases[] = {
      {44, AppFontSize::small},     {47, AppFontSize::small},     {48, AppFontSize::standard},
      {50, AppFontSize::standard},  {55, AppFontSize::large},     {59, AppFontSize::large},
      {64, AppFontSize::extraLarge}, {90, AppFontSize::extraLarge},
  };
  for (const auto& [pointSize, expected] : cases) {
    SCOPED_TRACE(pointSize);
    relaunch();
    // The round before saved a text size, and a stored text size wins over the clock's, so it has
    // to go before the next point size can count.
    store().removeObject("appFontSize");
    store().set("clockFontSize", pointSize);
    EXPECT_EQ(makeModel().appFontSize(), expected);
    EXPECT_EQ(store().string("appFontSize"), rawValueString(expected));
    // The old key is read but not removed.
    EXPECT_TRUE(store().hasStoredValue("clockFontSize"));
  }
}

TEST_F(LegacyMigrationTest, AStoredTextSizeWins) {
  // On its own, 90 points would give extraLarge, so large can come from the stored text size
  // alone.
  storeValues({{"appFontSize", "large"}, {"clockFontSize", 90.0}});
  EXPECT_EQ(makeModel().appFontSize(), AppFontSize::large);
}

TEST_F(LegacyMigrationTest, TheRetiredAudioEditorHandsItsPlaceToTheMediaEditor) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, DefaultsValue>> stored;
    bool shown;
    DesktopSide side;
  };
  // The retired editor's side is handed over just when that editor was shown and the media editor
  // was not. In the last row the retired side is right, yet the media editor ends up hidden and on
  // the left.
  const Case cases[] = {
      {"shown retired editor", {{"showsAudioClipEditorModule", true}, {"audioClipEditorSide", "right"}}, true,
       DesktopSide::right},
      {"media editor already shown keeps its side",
       {{"showsAudioClipEditorModule", true},
        {"audioClipEditorSide", "right"},
        {"showsVideoEditorModule", true},
        {"videoEditorSide", "left"}},
       true, DesktopSide::left},
      {"hidden retired editor", {{"showsAudioClipEditorModule", false}, {"audioClipEditorSide", "right"}}, false,
       DesktopSide::left},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    relaunch();
    // The first round leaves the media editor shown on the right. Kept in the store, that would
    // make the next round look like one where it was already shown.
    for (const char* key : {"showsVideoEditorModule", "videoEditorSide"}) store().removeObject(key);
    storeValues(test.stored);
    store().set("desktopAudioClipEditorPanelFrame", "{{0, 0}, {10, 10}}");
    const auto& model = makeModel();
    EXPECT_EQ(model.showsVideoEditorModule(), test.shown);
    EXPECT_EQ(model.videoEditorSide(), test.side);
    // The retired keys go in all three cases, even where nothing was taken from them. The panel
    // frame is stored above so that its removal can be seen.
    for (const char* key : {"showsAudioClipEditorModule", "audioClipEditorSide", "desktopAudioClipEditorPanelFrame"}) {
      EXPECT_FALSE(store().hasStoredValue(key)) << key;
    }
  }
}

}  // namespace
