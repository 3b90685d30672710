// The built-in module search: folding, ranking, and the model's merge with
// created modules.
#include <gtest/gtest.h>

#include "app/model/menus/MenuFixture.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/kit/cards/ModuleDiscovery.h"

using namespace Orvanta;

namespace {

// Joins the raw identifiers with single spaces in result order, so one string comparison checks
// both which modules matched and how they rank. An empty result gives "", which is how the rows
// without a match are written.
std::string names(const DesktopModuleOrder& modules) {
  std::string text;
  for (auto module : modules) text += (text.empty() ? "" : " ") + rawValueString(module).toStdString();
  return text;
}

// The locale is part of each case because lower-casing depends on it: the same "Istanbul" starts
// with a plain i in English and a dotless one in Turkish. The last row shows that text made only
// of white space, the ideographic space included, folds to an empty string.
TEST(DesktopModuleSearch, FoldsCaseAccentsAndWidthUnderTheLocale) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
  const struct {
    const char* text;
    QLocale locale;
    const char* folded;
  } cases[] = {
      {"  MÉDIA\n", english, "media"},
      {"Me\u0301dia", english, "media"},                  // decomposed accent
      {"\uFF2D\uFF25\uFF24\uFF29\uFF21", english, "media"},  // full-width capitals
      {"Straße", english, "strasse"},
      {"İstanbul", english, "istanbul"},
      {"Istanbul", turkish, "\u0131stanbul"},  // dotless in Turkish
      {"İstanbul", turkish, "istanbul"},
      {"3Dモデル", english, "3dモテル"},  // the voicing mark is a combining mark too
      {"\uFF93\uFF83\uFF9E\uFF99", english, "モテル"},  // half-width kana widen
      {" \t\u3000", english, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foldedSearchText(QString::fromUtf8(c.text), c.locale), QString::fromUtf8(c.folded)) << c.text;
  }
}

// Expected strings are compared whole, so a change in rank fails a row even when the same modules
// are found.
TEST(DesktopModuleSearch, RanksExactPrefixWordPrefixSubstringThenAllWords) {
  const DesktopModuleSearchIndex index(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    const char* query;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"   \n", ""},
      {"clock", "clock"},
      {"  CLOCK  ", "clock"},
      {"moon", "moon moonLander"},  // identifier exact, then identifier prefix
      {"game", "moonLander"},       // the retired kind is not indexed
      {"audio", "audioVisualizer audioRecorder videoEditor"},
      {"trim video", "videoEditor"},  // a task phrase, exactly
      {"video trim", "videoEditor"},  // every word somewhere
      {"média", "videoEditor"},
      {"ＭＥＤＩＡ", "videoEditor"},
      {"editor", "videoEditor imageEditor"},  // word prefix of both titles
      {"quake", "earthquakes"},               // keyword exact beats nothing else
      {"ecord", "audioRecorder"},             // substring only
      {"写真", "imageEditor"},
      {"clock video", ""},  // words in two different kinds
      {"xyzzy", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(index.results(QString::fromUtf8(c.query))), c.expected) << c.query;
  }
}

TEST(DesktopModuleSearch, IndexHoldsEveryOfferedKindWithItsTermsInOrder) {
  const DesktopModuleSearchIndex index(QLocale(QLocale::English));
  // Offering or retiring a kind changes this count. The assertion also stops the test before
  // entries()[0] is read from an index of the wrong size.
  ASSERT_EQ(index.entries().size(), 27);
  for (int order = 0; order < index.entries().size(); ++order) {
    const auto& entry = index.entries()[order];
    EXPECT_EQ(entry.order, order);
    EXPECT_NE(entry.module, DesktopModule::rorirEvizar);
    EXPECT_GE(searchKeywords(entry.module).size(), 2);
    EXPECT_EQ(entry.text, entry.terms.join(' '));
  }
  // These terms keep their original case, title first, which is why "Clock" and "clock" both
  // appear. The index stores the folded form, as the last check shows.
  const QStringList clockTerms = searchTerms(DesktopModule::clock);
  EXPECT_EQ(clockTerms.mid(0, 4), (QStringList{"Clock", "clock", "time", "world clock"}));
  EXPECT_EQ(clockTerms.last(), QString::fromUtf8("時計"));
  EXPECT_EQ(index.entries()[0].terms[0], "clock");
}

// Protected inheritance still lets the test bodies call install and makeMenuModel, since TEST_F
// derives its classes from this one.
class ModelSearchTest : public ::testing::Test, protected OrvantaTest::MenuFixture {};

TEST_F(ModelSearchTest, TheModelAddsCreatedModulesAfterTheBuiltInKinds) {
  // Only the description contains "game", so the created module is matched through it and not its
  // title. The identifier goes in lower case and comes back in upper case behind "created:".
  install("3f2504e0-4f89-11d3-9a0c-0305e82c3301", "Clockwork puzzle", true, false, "A tiny game");
  auto& model = makeMenuModel();
  // The model reaches the built-in search through this replaceable function, so it has to be set
  // before the first query.
  model.moduleMenuSources.builtInModuleSearch = desktopModuleSearchResults;
  EXPECT_EQ(model.moduleSearchResults("game"),
            (QStringList{"moonLander", "created:3F2504E0-4F89-11D3-9A0C-0305E82C3301"}));
  // A blank query lists nothing, created modules included.
  EXPECT_EQ(model.moduleSearchResults("  "), QStringList{});
}

}  // namespace
