// Card generation over a scripted provider on a hand-driven clock, the
// word history, and the study model's requests (the late cancelled one).
#include <deque>
#include <vector>

#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/info/vocabulary/VocabularyFixture.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"
#include "app/support/SystemZone.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// The JSON sits behind a line of prose and the word is padded with spaces, so a test that gets
// "run" back also shows that the object was found in the text and the word trimmed. Both places
// marked %1 take the word.
QString cardReply(const QString& word, const QString& reading = QStringLiteral("はしる")) {
  return QStringLiteral(R"(Here you go: {"englishWord": " %1 ", "japaneseTranslation": "走る",)"
                        R"( "japaneseReading": "%2", "englishSentence": "I %1 daily.", "japaneseSentence": "毎日走る。"})")
      .arg(word, reading);
}

// Answers in order from `replies`; each may wait on a gate first.
struct ScriptedProvider {
  std::deque<VocabularyResult<QString>> replies;
  std::deque<std::shared_ptr<Gate>> gates;
  // Gates already handed to a request, kept so that TearDown can open them and let the waiting
  // coroutines end.
  std::vector<std::shared_ptr<Gate>> held;
  QStringList prompts;
  std::vector<double> delays;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

  VocabularyStudyClient client() {
    VocabularyStudyClient made;
    // The lambda holds a pointer to this provider, which must therefore stay at its address while
    // a client made here is in use. The stop token is ignored on purpose of the tests: a cancelled
    // request still delivers its reply later.
    made.managedReply = [this](QString prompt, std::stop_token) -> QCoro::Task<VocabularyResult<QString>> {
      prompts.append(prompt);
      std::shared_ptr<Gate> gate;
      if (!gates.empty()) {
        held.push_back(gates.front());
        gate = gates.front();
        gates.pop_front();
      }
      // The reply is taken before the gate is awaited, so replies follow the order of the requests
      // and not the order in which gates open. With no reply left the request fails instead of
      // reading an empty queue.
      auto reply = replies.empty() ? VocabularyResult<QString>(std::unexpected(VocabularyFailure{"none", false, false}))
                                   : replies.front();
      if (!replies.empty()) replies.pop_front();
      if (gate) co_await *gate;
      co_return reply;
    };
    made.retryDelay = [this](double seconds, std::stop_token stop) -> QCoro::Task<bool> {
      // Noted before the wait, so a delay counts even if it is stopped early.
      delays.push_back(seconds);
      // A named local lives in the coroutine's frame and so outlasts the suspension.
      VocabularyClockDelay delay{clock, seconds, stop};
      co_return co_await delay;
    };
    return made;
  }
};

VocabularyResult<QString> providerStatus(int status) {
  // The status travels only inside this sentence, since ofProviderText is given nothing else;
  // whether a failure is retried therefore depends on this wording.
  return std::unexpected(VocabularyFailure::ofProviderText(QStringLiteral("The AI provider returned error %1.").arg(status)));
}

class VocabularyGenerationTest : public VocabularyFixture {
 protected:
  QCoro::Task<VocabularyResult<VocabularyStudyCard>> generate() {
    return generateVocabularyCard(provider.client(), VocabularyStudyConnection{}, VocabularyDifficulty::beginner,
                                  history(), {});
  }
  // Runs the procedure, moving the clock on while it waits for a retry.
  VocabularyResult<VocabularyStudyCard> run() {
    auto task = generate();
    // No real delay is sat through: each poll that finds the task unfinished adds a quarter second
    // to the manual clock. A delay of 0.25 is covered by one step, 0.65 by three and 1.25 by five.
    EXPECT_TRUE(waitUntil([&] {
      if (task.isReady()) return true;
      provider.clock->advance(0.25);
      return false;
    })) << "the card was not made";
    return finish(task);
  }

  ScriptedProvider provider;
};

TEST_F(VocabularyGenerationTest, RetriesPassingFailuresWithGrowingDelays) {
  // Three failures that may pass, then a card: four requests with three delays between them.
  provider.replies = {providerStatus(408), providerStatus(429), providerStatus(503), cardReply("run", "ハシル")};
  const auto card = run();
  ASSERT_TRUE(card.has_value()) << card.error().message.toStdString();
  EXPECT_EQ(card->englishWord, QStringLiteral("run"));
  // Katakana readings come back as hiragana.
  EXPECT_EQ(card->japaneseReading, QStringLiteral("はしる"));
  EXPECT_EQ(provider.delays, (std::vector<double>{0.25, 0.65, 1.25}));
  // The made card was entered in the history, and the lookup ignores case, so "RUN" finds "run".
  EXPECT_TRUE(history()->contains(QStringLiteral("RUN")));
}

TEST_F(VocabularyGenerationTest, FinalFailuresAndTheFourthAttemptEndIt) {
  struct Case {
    const char* name;
    std::deque<VocabularyResult<QString>> replies;
    QString message;
    std::size_t prompts;
  };
  const QString invalid = QStringLiteral("The AI provider returned invalid vocabulary cards after several attempts.");
  const std::vector<Case> cases{
      {"a 400 is final", {providerStatus(400)}, QStringLiteral("The AI provider returned error 400."), 1},
      {"four invalid replies", {QString("no json"), QString("{}"), cardReply("x", "走る"), QString("}{")}, invalid, 4},
      {"a fourth 500", {providerStatus(500), providerStatus(500), providerStatus(500), providerStatus(500)},
       QStringLiteral("The AI provider returned error 500."), 4},
  };
  for (const auto& c : cases) {
    // Assigned in place, so the address stays the same while prompts, delays and clock start
    // afresh; the count of prompts below is then this case's alone.
    provider = ScriptedProvider{};
    provider.replies = c.replies;
    const auto card = run();
    ASSERT_FALSE(card.has_value()) << c.name;
    EXPECT_EQ(card.error().message, c.message) << c.name;
    EXPECT_EQ(static_cast<std::size_t>(provider.prompts.size()), c.prompts) << c.name;
  }
}

TEST_F(VocabularyGenerationTest, ASeenWordIsAskedForAgainWithoutDelay) {
  // Stored with a capital, while the provider answers in lower case: the repeat must be recognised
  // all the same.
  history()->insert(QStringLiteral("Run"));
  provider.replies = {cardReply("run"), cardReply("walk")};
  const auto card = run();
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->englishWord, QStringLiteral("walk"));
  EXPECT_TRUE(provider.delays.empty());
  ASSERT_EQ(provider.prompts.size(), 2);
  // The history already holds the word, yet the first prompt does not mention it. Only the reply
  // just turned down is named in the next prompt, in the reply's own spelling.
  EXPECT_FALSE(provider.prompts[0].contains(QStringLiteral("Do not use")));
  EXPECT_TRUE(provider.prompts[1].contains(QStringLiteral("beginner (CEFR A1\u2013A2), common everyday vocabulary.\n"
                                                          "Do not use \"run\" again.")));
}

// The avoided word is cut to 80 characters as the user sees them: an emoji
// (a surrogate pair) or a letter with its mark is never split.
TEST(VocabularyPrompt, TheAvoidedWordIsCutByUserPerceivedCharacters) {
  // One character to the user but two UTF-16 units: 79 letters and one emoji are 80 characters in
  // 81 units, so a cut at 80 units would leave half a pair.
  const QString emoji = QString::fromUtf8("\U0001F600");
  // A plain e followed by a combining accent. In the second case it is the 80th character, so the
  // mark must stay with its letter and only the x goes.
  const QString accented = QString::fromUtf8("e\u0301");
  struct Case {
    const char* name;
    QString word;
    QString kept;
  };
  for (const auto& c : {Case{"emoji", QString(79, u'a') + emoji + emoji, QString(79, u'a') + emoji},
                        Case{"mark", QString(79, u'b') + accented + QStringLiteral("x"), QString(79, u'b') + accented},
                        Case{"line feeds", QStringLiteral("run\nfast"), QStringLiteral("run fast")}}) {
    const QString prompt = VocabularyStudyClient::prompt(VocabularyDifficulty::beginner, c.word);
    // The closing quote right after the kept text proves that nothing beyond the cut slipped in.
    EXPECT_TRUE(prompt.contains(QStringLiteral("Do not use \"%1\" again.").arg(c.kept))) << c.name;
  }
}

// The user's own provider out of reach: the lost connection is worth
// asking again, as on the hosted route.
TEST_F(VocabularyGenerationTest, AnUnreachableProviderIsRetried) {
  // Port 1 on the loopback address is expected to have no listener, so the connection is refused
  // without leaving the machine.
  overrideProviderBaseURLForTesting(QUrl(QStringLiteral("https://127.0.0.1:1")));
  auto client = VocabularyStudyClient::standard(TessarineBillingClient(), provider.clock);
  auto reply = finish(client.personalReply(
      VocabularyStudyConnection{AIProvider::xAI, QStringLiteral("grok"), QStringLiteral("key")}, QStringLiteral("prompt"), {}),
                      10'000);
  // The override is global, so it is lifted before the first ASSERT, which could otherwise leave
  // the test with it still in force.
  overrideProviderBaseURLForTesting({});
  ASSERT_FALSE(reply.has_value());
  EXPECT_TRUE(reply.error().retryable) << reply.error().message.toStdString();
}

TEST(VocabularyWordID, FoldsCaseMarksAndWidth) {
  EXPECT_EQ(vocabularyWordID(QStringLiteral("Café")), QStringLiteral("cafe"));
  EXPECT_EQ(vocabularyWordID(QStringLiteral("CAFE")), QStringLiteral("cafe"));
  EXPECT_EQ(vocabularyWordID(QStringLiteral("give-up")), QStringLiteral("giveup"));
  EXPECT_EQ(vocabularyWordID(QStringLiteral("ＧＩＶＥ up")), QStringLiteral("giveup"));
  // A word without letters has an empty ID.
  EXPECT_EQ(vocabularyWordID(QStringLiteral("?!")), QString());
  // The translation already carries its reading in full-width brackets; the result shows the
  // reading once, not twice.
  EXPECT_EQ(japaneseTermWithReading({"", QStringLiteral("走る（はしる）"), QStringLiteral("はしる"), "", "", {}}),
            QStringLiteral("走る (はしる)"));
}

// The model's request, with a provider whose replies the test releases.
class VocabularyStudyModelTest : public VocabularyGenerationTest {
 protected:
  VocabularyStudyModel& study() {
    if (!study_) {
      VocabularyStudyModel::Dependencies dependencies;
      dependencies.defaults = &defaults();
      dependencies.historyDefaults = historyDefaults_;
      // Called for its side effect: it opens historyDefaults_, which the next line hands to the
      // model, so model and test use the same suite.
      history();
      dependencies.historyDefaults = historyDefaults_;
      dependencies.client = provider.client();
      dependencies.catalogIsEnabled = [] { return false; };
      // A fixed local time, so the day a card is stored under is known to be 5 March 2026.
      dependencies.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0)); };
      study_ = std::make_unique<VocabularyStudyModel>(std::move(dependencies));
    }
    return *study_;
  }
  // The model goes first, so replies still held end without it.
  void TearDown() override {
    study_.reset();
    for (auto& gate : provider.held) gate->open();
    // The released coroutines still write through the provider, so they must run out before the
    // fixture is destroyed.
    EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  }
  std::unique_ptr<VocabularyStudyModel> study_;
};

TEST_F(VocabularyStudyModelTest, ALateCancelledRequestLeavesTheNewerOneLoading) {
  auto first = std::make_shared<Gate>();
  auto second = std::make_shared<Gate>();
  // The third gate and reply are there in case the model asks again after its card; such a request
  // stays held until TearDown.
  provider.gates = {first, second, std::make_shared<Gate>()};
  provider.replies = {cardReply("early"), cardReply("late"), cardReply("spare")};
  study().showNextWord({}, VocabularyDifficulty::beginner);
  EXPECT_TRUE(study().isLoading());
  // Drops the first request, whose provider coroutine nevertheless goes on waiting at its gate.
  study().reset();
  study().showNextWord({}, VocabularyDifficulty::beginner);
  ASSERT_TRUE(study().isLoading());
  first->open();
  processEventsFor(20);
  // The first reply, "early", has now come in. It must neither clear the loading state that
  // belongs to the second request nor put its own word on show.
  EXPECT_TRUE(study().isLoading());
  EXPECT_FALSE(study().shownCard());
  second->open();
  EXPECT_TRUE(processEventsUntil([&] { return study().shownCard().has_value(); }));
  EXPECT_EQ(study().shownCard()->englishWord, QStringLiteral("late"));
  EXPECT_FALSE(study().isLoading());
  // The card is the day's: a new model on the same day shows it again.
  VocabularyDailyCardStore store(defaults());
  // A snapshot is found only for the same day and the same difficulty, as the two lookups after it
  // show.
  ASSERT_TRUE(store.snapshot(QDate(2026, 3, 5), VocabularyDifficulty::beginner));
  EXPECT_FALSE(store.snapshot(QDate(2026, 3, 6), VocabularyDifficulty::beginner));
  EXPECT_FALSE(store.snapshot(QDate(2026, 3, 5), VocabularyDifficulty::expert));
}

TEST_F(VocabularyStudyModelTest, NextAnswersOnceTheCardIsShown) {
  provider.replies = {cardReply("borrow"), cardReply("lend")};
  auto drawing = study().next({}, VocabularyDifficulty::beginner);
  finish(drawing);
  // No events are run between the end of the task and this check, so the card must be there when
  // next() completes.
  ASSERT_TRUE(study().card());
  EXPECT_EQ(study().card()->englishWord, QStringLiteral("borrow"));
}

// At 04:28 in Tokyo the clock still reads the previous day in UTC: the stored
// card is the user's day's, and a card drawn now belongs to the user's day.
TEST_F(VocabularyStudyModelTest, TheDayIsTheUsersLocalDay) {
  SystemZone zone{"Asia/Tokyo"};
  // 19:28 UTC on the 5th plus nine hours is 04:28 on the 6th in Tokyo.
  const QDateTime tokyoMorning(QDate(2026, 3, 5), QTime(19, 28), Qt::UTC);
  const auto generated = [](std::int64_t record) {
    auto card = catalogCard(record);
    // Without a catalogue source the card passes for a generated one, which suits this fixture,
    // where the catalogue is off.
    card.catalogSource.reset();
    return card;
  };
  VocabularyDailyCardStore store(defaults());
  store.save({QStringLiteral("2026-03-06"), VocabularyDifficulty::beginner, generated(7)});
  // A stored card is shown at once: no reply is scripted and no events are run before the checks.
  study().loadDailyCard(tokyoMorning, {}, VocabularyDifficulty::beginner);
  ASSERT_TRUE(study().card());
  EXPECT_EQ(study().card()->englishWord, QStringLiteral("word7"));
  EXPECT_FALSE(study().isLoading());

  // Now the stored card is that of the UTC day. The test counts on this save taking the place of
  // word7, since a card for the 6th would be shown instead of drawing a new one.
  store.save({QStringLiteral("2026-03-05"), VocabularyDifficulty::beginner, generated(8)});
  // A new model has no card in memory, so what it shows comes from the store or the provider.
  study_.reset();
  provider.replies = {cardReply("dawn")};
  study().loadDailyCard(tokyoMorning, {}, VocabularyDifficulty::beginner);
  EXPECT_TRUE(processEventsUntil([&] { return study().card() && study().card()->englishWord == "dawn"; }));
  const auto stored = store.snapshot(QDate(2026, 3, 6), VocabularyDifficulty::beginner);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->card.englishWord, QStringLiteral("dawn"));
}

}  // namespace
