// The catalogue client over a scripted page source: acceptance, the
// revision reset, the page guards, the saved position, the look ahead.
#include <QtGlobal>

#include <deque>
#include <optional>
#include <vector>

#include "app/info/vocabulary/VocabularyFixture.h"
#include "app/interfaces/info/VocabularyCatalog.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Runs the vocabulary catalogue client against pages held in memory, so each test decides what a
// fetch returns and can check which offsets were asked for. The fixture's fetch function logs a
// request, then answers from a generator or a queue; the client picks a card from the page and
// saves its position and revision in the fixture's defaults, which the tests read back. Two plain
// tests need no client instance: one covers the enabling switch, the other the static page checks.
// Scripted pages and saved defaults must be in place before the first card is asked for.
struct PageRequest {
  VocabularyDifficulty difficulty;
  std::int64_t offset;
};

class VocabularyCatalogTest : public VocabularyFixture {
 protected:
  // Built on first use, so a test can store a position and revision in the defaults before the
  // client exists. Later calls return the same client, which keeps its loaded page between cards.
  VocabularyCatalogClient& client() {
    if (!client_) {
      client_ = std::make_unique<VocabularyCatalogClient>(
          [this](VocabularyDifficulty difficulty, std::int64_t offset,
                 std::stop_token) -> QCoro::Task<VocabularyResult<VocabularyCatalogPage>> {
            requests.push_back({difficulty, offset});
            // The generator wins over the queue when set, and can answer any number of requests.
            if (pageFor) co_return pageFor(offset);
            // A request beyond the scripted pages becomes a failure with its own message; calling
            // front() on an empty deque would be undefined.
            if (pages.empty()) co_return std::unexpected(VocabularyFailure{QStringLiteral("no page"), false, false});
            auto page = pages.front();
            pages.pop_front();
            co_return page;
          },
          defaults());
    }
    return *client_;
  }

  // Waits for the client's task to finish, and passes the fixture's history so that words already
  // in it are skipped.
  VocabularyResult<VocabularyStudyCard> next() { return finish(client().nextCard(VocabularyDifficulty::beginner, history())); }

  std::deque<VocabularyCatalogPage> pages;
  std::function<VocabularyCatalogPage(std::int64_t)> pageFor;
  std::vector<PageRequest> requests;
  // Declared last and so destroyed first, while the queue and request log that its fetch function
  // uses still exist.
  std::unique_ptr<VocabularyCatalogClient> client_;
};

// The variable decides when set, and only exactly "true" enables; unset,
// the packaged value decides, and one that is absent or not a Boolean is false.
TEST(VocabularyCatalogSwitch, TheVariableThenThePackagedBoolean) {
  using VocabularyCatalog::packagedBoolean;
  using VocabularyCatalog::resolveEnabled;
  struct Case {
    const char* variable;
    std::optional<bool> packaged;
    bool enabled;
  };
  // An empty variable still counts as set, so it disables even where the packaged value is true;
  // only a null pointer falls through to the packaged value.
  for (const auto& c : {Case{"true", false, true}, Case{"True", true, false}, Case{"true ", true, false},
                        Case{"1", true, false}, Case{"", true, false}, Case{nullptr, true, true},
                        Case{nullptr, false, false}, Case{nullptr, std::nullopt, false}}) {
    // Streaming a null char pointer is undefined, hence the substitute label for the unset cases.
    EXPECT_EQ(resolveEnabled(c.variable, c.packaged), c.enabled) << (c.variable ? c.variable : "(unset)");
  }
  EXPECT_EQ(packagedBoolean("TRUE"), true);
  EXPECT_EQ(packagedBoolean("off"), false);
  EXPECT_EQ(packagedBoolean(""), std::nullopt);
  EXPECT_EQ(packagedBoolean("maybe"), std::nullopt);
  // This build packages false.
  qunsetenv("TESSARINE_VOCABULARY_ENABLED");
  EXPECT_FALSE(VocabularyCatalog::isEnabled());
  qputenv("TESSARINE_VOCABULARY_ENABLED", "true");
  EXPECT_TRUE(VocabularyCatalog::isEnabled());
  qunsetenv("TESSARINE_VOCABULARY_ENABLED");
}

TEST(VocabularyCatalogAcceptance, StrictAndLightRules) {
  const auto withCard = [](auto change) {
    // The unchanged page passes both checks at offset 5, since its next offset 10 lies ahead, so a
    // case's result comes from its one change.
    auto page = catalogPage(1, 2, 10);
    change(page);
    return page;
  };
  struct Case {
    const char* name;
    VocabularyCatalogPage page;
    bool strict;
    bool light;
  };
  // Rows that are false then true mark what only the strict check looks at: band, record, source
  // and sentence. Card count, revision agreement and next offset bind both. The next offset must
  // be above the current 5 and at most 20000, or absent on the last page.
  const std::vector<Case> cases{
      {"24 cards", catalogPage(1, 24, 24), true, true},
      {"25 cards", catalogPage(1, 25, 25), false, false},
      {"empty last page", catalogPage(1, 0, std::nullopt), true, true},
      {"band 0", withCard([](auto& p) { p.cards[0].catalogSource->frequencyBand = 0; }), false, true},
      {"band 11", withCard([](auto& p) { p.cards[0].catalogSource->frequencyBand = 11; }), true, true},
      {"band 12", withCard([](auto& p) { p.cards[0].catalogSource->frequencyBand = 12; }), false, true},
      {"record 0", withCard([](auto& p) { p.cards[1].catalogSource->sourceRecordID = 0; }), false, true},
      {"other source", withCard([](auto& p) { p.cards[0].catalogSource->source = "pd-reference-383"; }), false, true},
      {"other revision", withCard([](auto& p) { p.cards[0].catalogSource->revision = "r2"; }), false, false},
      {"blank sentence", withCard([](auto& p) { p.cards[0].englishSentence = "   \n"; }), false, true},
      {"empty reading", withCard([](auto& p) { p.cards[0].japaneseReading.clear(); }), true, true},
      {"no revision", withCard([](auto& p) { p.revision.clear(); }), false, false},
      {"nextOffset 20001", withCard([](auto& p) { p.nextOffset = 20001; }), false, false},
      {"nextOffset 20000", withCard([](auto& p) { p.nextOffset = 20000; }), true, true},
      {"nextOffset back to the offset", withCard([](auto& p) { p.nextOffset = 5; }), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VocabularyCatalogClient::acceptsStrictly(c.page, 5), c.strict) << c.name;
    EXPECT_EQ(VocabularyCatalogClient::acceptsLightly(c.page, 5, std::nullopt), c.light) << c.name;
  }
  // The page carries revision r1, so expecting r0 refuses it; the nullopt passed in the loop
  // expects no particular revision.
  EXPECT_FALSE(VocabularyCatalogClient::acceptsLightly(catalogPage(1, 2, 10), 5, QStringLiteral("r0")));
}

TEST_F(VocabularyCatalogTest, ServesInOrderSkippingSeenWordsAndSavesThePositionAfterEachCard) {
  pages = {catalogPage(1, 3, 3), catalogPage(4, 2, std::nullopt)};
  // Marks word2 as seen before anything is served, so it has to be passed over inside the first
  // page.
  history()->insert(vocabularyCatalogWordKey(*catalogCard(2).catalogSource));
  const QString offsetKey = VocabularyCatalogClient::offsetKey(VocabularyDifficulty::beginner);
  std::vector<std::int64_t> positions;
  QStringList words;
  for (int i = 0; i < 4; ++i) {
    const auto card = next();
    ASSERT_TRUE(card.has_value()) << i;
    words.append(card->englishWord);
    // Read after each card because a position saved once per page would look the same at the end.
    // Passing over word2 moves it from 1 straight to 3.
    positions.push_back(defaults().integer(offsetKey));
  }
  EXPECT_EQ(words, (QStringList{"word1", "word3", "word4", "word5"}));
  EXPECT_EQ(positions, (std::vector<std::int64_t>{1, 3, 4, 5}));
  EXPECT_EQ(defaults().string(VocabularyCatalogClient::revisionKey(VocabularyDifficulty::beginner)), "r1");
  const auto done = next();
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message, QStringLiteral("You have studied every word at this level in the current catalog."));
  // The second page has no next offset, so the fifth call reports the end of the level without a
  // third request.
  EXPECT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].offset, 0);
  EXPECT_EQ(requests[1].offset, 3);
}

TEST_F(VocabularyCatalogTest, ARevisionChangeStartsTheLevelAgain) {
  const auto level = VocabularyDifficulty::beginner;
  defaults().set(VocabularyCatalogClient::offsetKey(level), std::int64_t{40});
  defaults().set(VocabularyCatalogClient::revisionKey(level), QStringLiteral("r1"));
  // The request at the saved offset 40 returns r2 while r1 is stored. That page is dropped, word41
  // with it, and the level is fetched again from 0, which leaves the position at 1 after word1.
  pages = {catalogPage(41, 2, 42, "r2"), catalogPage(1, 2, 2, "r2")};
  const auto card = next();
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->englishWord, QStringLiteral("word1"));
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].offset, 40);
  EXPECT_EQ(requests[1].offset, 0);
  EXPECT_EQ(defaults().string(VocabularyCatalogClient::revisionKey(level)), "r2");
  EXPECT_EQ(defaults().integer(VocabularyCatalogClient::offsetKey(level)), 1);
}

TEST_F(VocabularyCatalogTest, AnInvalidPageStoresNothing) {
  auto page = catalogPage(1, 2, 2);
  // Band 12 passes the light check but not the strict one, so this also shows that serving a card
  // applies the strict rules.
  page.cards[0].catalogSource->frequencyBand = 12;
  pages = {page};
  const auto card = next();
  ASSERT_FALSE(card.has_value());
  EXPECT_EQ(card.error().message, QStringLiteral("The recorded vocabulary service returned an invalid response."));
  // Tests for absence, so even a stored zero or empty revision would fail here.
  EXPECT_FALSE(defaults().hasStoredValue(VocabularyCatalogClient::revisionKey(VocabularyDifficulty::beginner)));
  EXPECT_FALSE(defaults().hasStoredValue(VocabularyCatalogClient::offsetKey(VocabularyDifficulty::beginner)));
}

TEST_F(VocabularyCatalogTest, PageGuardsEndEndlessEmptyPages) {
  // Every page is empty and points on: the card search gives up at 850
  // pages, the look ahead at 849.
  pageFor = [](std::int64_t offset) { return catalogPage(1, 0, offset + 1); };
  // Each page points one offset further, which satisfies the rule that the next offset must
  // advance, and offsets 0 to 849 stay under the 20000 limit. Only the page count can end this
  // search.
  const auto card = next();
  ASSERT_FALSE(card.has_value());
  EXPECT_EQ(card.error().message, QStringLiteral("You have studied every word at this level in the current catalog."));
  EXPECT_EQ(requests.size(), 850U);
  // Clearing the log makes the second count stand alone, and the other level keeps the beginner
  // search from affecting it.
  requests.clear();
  const auto upcoming = finish(client().upcomingCards(VocabularyDifficulty::intermediate, history()));
  ASSERT_FALSE(upcoming.has_value());
  EXPECT_EQ(requests.size(), 850U);
  EXPECT_EQ(upcoming.error().message, QStringLiteral("You have studied every word at this level in the current catalog."));
}

// Looking ahead must leave the position, the history and the held page as they were. If it marked
// word2 as seen, the following call would skip it.
TEST_F(VocabularyCatalogTest, LookAheadTakesNothing) {
  pages = {catalogPage(1, 2, std::nullopt)};
  ASSERT_EQ(next()->englishWord, QStringLiteral("word1"));
  const auto upcoming = finish(client().upcomingCards(VocabularyDifficulty::beginner, history()));
  ASSERT_TRUE(upcoming.has_value());
  // Only word2 remains, as word1 has already been handed out and the page names no successor.
  ASSERT_EQ(upcoming->size(), 1);
  EXPECT_EQ(upcoming->front().englishWord, QStringLiteral("word2"));
  EXPECT_EQ(defaults().integer(VocabularyCatalogClient::offsetKey(VocabularyDifficulty::beginner)), 1);
  EXPECT_EQ(next()->englishWord, QStringLiteral("word2"));
  // Both cards and the look ahead are served from the one page fetched at the start.
  EXPECT_EQ(requests.size(), 1U);
}

}  // namespace
