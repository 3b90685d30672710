// Module search: localized folding (case and diacritics ignored) and the
// model's merge of built-in matches with created modules.
#include "app/model/menus/MenuFixture.h"
#include "app/model/ModuleSearch.h"

namespace {

using namespace Orvanta;

TEST(LocalizedStandardContains, IgnoresCaseAndDiacriticsButNotLetters) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const struct {
    const char* text;
    const char* query;
    bool found;
  } cases[] = {
      {"Café au lait timer", "cafe", true},
      {"cafe", "CAFÉ", true},
      {"Zu\u0308rich weather", "zürich", true},  // decomposed in the text, precomposed in the query
      {"NAÏVE counter", "naive", true},
      {"Résumé builder", "  resume\n", true},
      {"Résumé builder", "resumes", false},
      {"Countdown", "count down", false},
      {"Pomodoro", "tomato", false},
      {"Habit tracker", "", false},
      {"Habit tracker", " \t\n", false},
      {"", "habit", false},
      {"日本の天気", "天気", true},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(localizedStandardContains(QString::fromUtf8(test.text), QString::fromUtf8(test.query), english),
              test.found)
        << test.text << " / " << test.query;
  }
}

TEST(LocalizedStandardContains, FollowsTheLocalesLetters) {
  // Swedish sorts "ö" as a letter of its own; German treats it as an accented "o".
  const QString text = QStringLiteral("Smörgås planner");
  EXPECT_TRUE(localizedStandardContains(text, QStringLiteral("smorgas"), QLocale(QLocale::German)));
  EXPECT_FALSE(localizedStandardContains(text, QStringLiteral("smorgas"), QLocale(QLocale::Swedish)));
  EXPECT_TRUE(localizedStandardContains(text, QStringLiteral("SMÖRGÅS"), QLocale(QLocale::Swedish)));
}

TEST(LocalizedTextMatcher, OnePreparedQueryServesManyTexts) {
  LocalizedTextMatcher matcher(QStringLiteral(" Étude "), QLocale(QLocale::French));
  EXPECT_EQ(matcher.query(), QStringLiteral("Étude"));
  EXPECT_TRUE(matcher.foundIn(QStringLiteral("Piano etude")));
  EXPECT_FALSE(matcher.foundIn(QStringLiteral("Piano")));
  EXPECT_TRUE(matcher.foundIn(QStringLiteral("ÉTUDES")));
}

class ModuleSearchTest : public ::testing::Test, protected OrvantaTest::MenuFixture {
 protected:
  void SetUp() override {
    install("3f2504e0-4f89-11d3-9a0c-0305e82c3301", "Timer", true, false, "Counts down to a café break");
    install("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "Pad", false, true, "Ambient synth");
    model = &makeMenuModel();
    // The desktop's own search stands behind this source; a fixed answer
    // shows how its matches are merged.
    model->moduleMenuSources.builtInModuleSearch = [this](const QString& text) {
      searchedTexts.append(text);
      return text.trimmed().isEmpty() ? DesktopModuleOrder{}
                                      : DesktopModuleOrder{DesktopModule::clock, DesktopModule::calculator};
    };
  }

  AppModel* model = nullptr;
  QStringList searchedTexts;
};

TEST_F(ModuleSearchTest, BuiltInMatchesComeFirstThenCreatedModulesInLibraryOrder) {
  EXPECT_EQ(model->moduleSearchResults(" CAFE "),
            (QStringList{"clock", "calculator", "created:3F2504E0-4F89-11D3-9A0C-0305E82C3301"}));
  // The desktop search gets the text as typed.
  EXPECT_EQ(searchedTexts, QStringList{" CAFE "});

  // Name and summary are searched as one text joined by a space; hidden
  // modules are found as well.
  EXPECT_EQ(model->moduleSearchResults("pad ambient"),
            (QStringList{"clock", "calculator", "created:6BA7B810-9DAD-11D1-80B4-00C04FD430C8"}));
  EXPECT_EQ(model->moduleSearchResults("timer counts"),
            (QStringList{"clock", "calculator", "created:3F2504E0-4F89-11D3-9A0C-0305E82C3301"}));
}

TEST_F(ModuleSearchTest, BlankTextFindsNothing) {
  EXPECT_TRUE(model->moduleSearchResults("   ").isEmpty());
  EXPECT_TRUE(model->moduleSearchResults("").isEmpty());
}

TEST_F(ModuleSearchTest, WithoutTheDesktopSearchOnlyCreatedModulesAreFound) {
  model->moduleMenuSources.builtInModuleSearch = nullptr;
  EXPECT_EQ(model->moduleSearchResults("synth"), QStringList{"created:6BA7B810-9DAD-11D1-80B4-00C04FD430C8"});
}

}  // namespace
