// The podcasts handler and the play-by-name workflow over a catcher double:
// lookups by id, the status line and its failure on the catcher's error, the
// title matching, and a directory hit that has nothing to do with the show.
#include <gtest/gtest.h>

#include "app/commands/control/AIModuleHandlers.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"
#include "tests/app/commands/control/modulecontrol/InfoModuleDoubles.h"

namespace {

using namespace Orvanta;

// Builds an episode whose publishedAt stays unset unless a time is given, which lets the tests
// cover undated episodes when the latest one is picked.
PodcastEpisode episode(const char* id, const char* title, std::optional<double> published = std::nullopt) {
  PodcastEpisode made;
  made.id = id;
  made.title = title;
  if (published) made.publishedAt = OrvantaTest::seconds(*published);
  return made;
}

// The catcher as its header describes it; directory hits and feeds are
// scripted by subscription or result.
class FakeCatcher final : public PodcastRestartControlling, public PodcastCatcherControlling {
 public:
  // One object plays both roles: the restart interface hands out the catcher through catcher(),
  // which returns this same object, so the tests and the model see the same state.
  PodcastRestartState restartState() const override { return {}; }
  void restore(const PodcastRestartState&) override {}
  void stopPlayback() override { stop(); }
  PodcastCatcherControlling* catcher() override { return this; }

  const std::vector<PodcastSubscription>& subscriptions() const override { return subs; }
  std::optional<QString> selectedSubscriptionID() const override { return selected; }
  const std::vector<PodcastEpisode>& episodes() const override { return listed; }
  const std::vector<PodcastSearchResult>& searchResults() const override { return results; }
  std::optional<PodcastEpisode> currentEpisode() const override { return current; }
  double currentTime() const override { return time; }
  double duration() const override { return length; }
  bool isPlaying() const override { return playing; }
  std::optional<QString> errorMessage() const override { return error; }

  // A stop request is checked before anything changes and leaves only a "stopped" log entry; the
  // other asynchronous operations follow the same pattern.
  QCoro::Task<void> search(QString query, std::stop_token stop) override {
    if (stop.stop_requested()) {
      log.append("stopped search");
      co_return;
    }
    log.append("search " + query);
    // A trimmed query shorter than two characters clears the results instead of searching, so "Z"
    // finds nothing whatever the directory holds.
    if (query.trimmed().size() < 2) {
      clearSearch();
      co_return;
    }
    error.reset();
    results = directory;
    co_return;
  }
  void clearSearch() override {
    results.clear();
    error.reset();
  }
  QCoro::Task<void> addFeed(QString url, std::stop_token stop) override {
    if (stop.stop_requested()) {
      log.append("stopped feed");
      co_return;
    }
    log.append("feed " + url);
    co_return;
  }
  // Success puts the new subscription first, selects it and loads the feed scripted under its
  // decimal id, such as "7". Failure sets the error and leaves the subscriptions, the selection
  // and the episodes as they were.
  QCoro::Task<void> addSearchResult(PodcastSearchResult result, std::stop_token stop) override {
    if (stop.stop_requested()) {
      log.append("stopped add");
      co_return;
    }
    log.append("add " + result.title);
    if (feedFails) {
      error = "The feed could not be loaded.";
      co_return;
    }
    subs.insert(subs.begin(), PodcastSubscription{QString::number(result.id), result.title, result.author,
                                                  result.feedURL, std::nullopt});
    selected = QString::number(result.id);
    // Indexing the map creates an empty feed for an id that was not scripted, so such a show loads
    // with no episodes.
    listed = feeds[selected->toStdString()];
    co_return;
  }
  // The selection changes even when the feed fails, while the listed episodes remain those of the
  // previous show. A caller therefore has to look at the error before it uses the list.
  QCoro::Task<void> selectSubscription(QString id, std::stop_token stop) override {
    if (stop.stop_requested()) {
      log.append("stopped select");
      co_return;
    }
    log.append("select " + id);
    selected = id;
    if (feedFails) {
      error = "The feed could not be loaded.";
    } else {
      listed = feeds[id.toStdString()];
    }
    co_return;
  }
  // Only logged: the subscription stays in the list, so the status line keeps its count after a
  // removal.
  void removeSelectedSubscription() override { log.append("remove"); }
  void play(const PodcastEpisode& chosen) override {
    current = chosen;
    time = 0;
    playing = true;
  }
  // Pauses what is playing, otherwise resumes the loaded episode, otherwise starts the first
  // listed one. With nothing listed it does nothing.
  void togglePlayback() override {
    if (playing) {
      playing = false;
    } else if (current) {
      playing = true;
    } else if (!listed.empty()) {
      play(listed.front());
    }
  }
  void pause() override { playing = false; }
  // The position never goes below zero, and the upper limit applies only when a length is known:
  // with length 0, seeking to 500 gives 500.
  void seek(double seconds) override { time = std::max(0.0, length > 0 ? std::min(seconds, length) : seconds); }
  void stop() override {
    current.reset();
    time = length = 0;
    playing = false;
  }

  std::vector<PodcastSubscription> subs;
  std::optional<QString> selected;
  std::vector<PodcastEpisode> listed;
  std::vector<PodcastSearchResult> results;
  // What the next search will return; results holds what the last one did return. Keeping them
  // apart lets a test script an answer before the search runs.
  std::vector<PodcastSearchResult> directory;
  std::map<std::string, std::vector<PodcastEpisode>> feeds;
  std::optional<PodcastEpisode> current;
  double time = 0;
  double length = 0;
  bool playing = false;
  // Makes both selecting and adding a subscription end with an error.
  bool feedFails = false;
  // Stays set until a search or clearSearch resets it; selecting, adding and playing do not clear
  // it.
  std::optional<QString> error;
  QStringList log;
};

class PodcastsControl : public OrvantaTest::ControlFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto made = std::make_unique<FakeCatcher>();
    // The pointer is taken before ownership moves into the services, and is valid only as long as
    // the model keeps the catcher.
    catcher = made.get();
    services.workServices.podcasts = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  void SetUp() override {
    // Building the model runs makeModel, which sets the catcher pointer used on the next lines.
    model();
    // One title is a prefix of the other, so choosing between the shows depends on the match score
    // and not on a mere containment test.
    catcher->subs = {{"daily", "The Daily", "NYT", QUrl("https://example.org/daily"), std::nullopt},
                     {"show", "The Daily Show", "CC", QUrl("https://example.org/show"), std::nullopt}};
    // The newest episode is not the first, and one has no date. The other show has two episodes
    // sharing the newest date, to settle which of them wins.
    catcher->feeds["daily"] = {episode("d1", "Chapter 20", 100), episode("d2", "Best of chapter 2", 300),
                               episode("d3", "Undated")};
    catcher->feeds["show"] = {episode("s1", "March 1", 1), episode("s2", "Undated"), episode("s3", "March 3", 3),
                              episode("s4", "March 3 again", 3)};
  }
  // The answer and the progress texts it reported.
  std::pair<QString, QStringList> playRequested(const char* arguments, bool withProgress = true) {
    QStringList progress;
    AIControlProgress reporter;
    // Without progress the reporter stays an empty function, which the command has to accept.
    if (withProgress) reporter = [&](const QString& text) { progress.append(text); };
    auto task = performModuleControl("podcasts", "play_requested", AIJSONValue::parse(arguments), model(), reporter);
    const auto answer = QCoro::waitFor(task);
    return {answer ? "ok: " + *answer : "error: " + message(answer.error()), progress};
  }

  FakeCatcher* catcher = nullptr;
};

TEST(PodcastMatching, TitleScoresAndTheirBound) {
  // Lower is better. An exact match scores 0 whatever its position, here 5. A title that starts
  // with the words scores 100 plus the extra length, one that contains them 1000 plus it, and a
  // title contained in the words 2000 plus it: 14 - 5 = 9 gives 2009. Unrelated titles score 10000
  // plus their position.
  EXPECT_EQ(titleMatchScore("chapter_2", "chapter_2", 5), 0);
  EXPECT_EQ(titleMatchScore("chapter_2", "chapter_20", 0), 101);
  EXPECT_EQ(titleMatchScore("chapter_2", "best_of_chapter_2", 0), 1008);
  EXPECT_EQ(titleMatchScore("the_daily_show", "daily", 0), 2009);
  EXPECT_EQ(titleMatchScore("daily", "weather", 3), 10003);
  const std::vector<PodcastSearchResult> unrelated{{1, "Cooking Hour", "", {}, {}}, {2, "Garden Talk", "", {}, {}}};
  // The directory ranked them: its first answer is taken when no title relates.
  ASSERT_NE(bestSearchResultMatch("quantum_physics", unrelated), nullptr);
  EXPECT_EQ(bestSearchResultMatch("quantum_physics", unrelated)->id, 1);
  EXPECT_EQ(bestSearchResultMatch("quantum_physics", {}), nullptr);
  const std::vector<PodcastEpisode> undated{episode("a", "A"), episode("b", "B")};
  // With no dates to compare, the first episode counts as the latest.
  EXPECT_EQ(latestEpisode(undated)->id, "a");
}

TEST_F(PodcastsControl, PlayRequestedFindsTheShowAndTheEpisode) {
  // "The Daily" matches exactly with 0, while "The Daily Show" gets 100 + 5. With no episode named
  // the latest one is played, dated 300 against 100.
  auto [answer, progress] = playRequested(R"({"show":"the daily"})");
  EXPECT_EQ(answer, "ok: Playing Best of chapter 2 from The Daily.");
  EXPECT_EQ(progress, QStringList({"Loading The Daily\u2026", "Playing Best of chapter 2\u2026"}));
  // Two episodes share the date 3, and the earlier one in the list wins.
  EXPECT_EQ(playRequested(R"({"show":"daily show"})").first, "ok: Playing March 3 from The Daily Show.");
  // A named episode takes precedence over latest. "Chapter 20" starts with the words and scores
  // 101, ahead of "Best of chapter 2" with 1008.
  EXPECT_EQ(playRequested(R"({"show":"The Daily","episode":"chapter 2","latest":true})").first,
            "ok: Playing Chapter 20 from The Daily.");
  // An empty episode is an error, unlike an omitted one, which means the latest.
  EXPECT_EQ(playRequested(R"({"show":"The Daily","episode":""})").first,
            "error: Invalid app action: provide episode or set latest to true");
  // An unrelated episode title is never played as a substitute, although an unrelated directory
  // hit is accepted for a show.
  EXPECT_EQ(playRequested(R"({"show":"The Daily","episode":"finale"})").first,
            "error: Could not find the requested episode 'finale' in The Daily. Read the podcasts scope to inspect "
            "available episode titles.");
  // The same request from an outside agent reports nothing and answers the same.
  auto [quiet, none] = playRequested(R"({"show":"the daily"})", false);
  EXPECT_EQ(quiet, "ok: Playing Best of chapter 2 from The Daily.");
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(playRequested(R"({"show":"  "})").first, "error: The app action requires 'show'.");
}

TEST_F(PodcastsControl, AnUnknownShowIsSubscribedFromTheDirectorysBestRankedHit) {
  // No title relates to the words: the directory's first answer is taken.
  catcher->directory = {{7, "Cooking Hour", "", QUrl("https://example.org/cook"), std::nullopt}};
  catcher->feeds["7"] = {episode("c1", "Soup stock", 5)};
  auto [answer, progress] = playRequested(R"({"show":"Quantum Physics"})");
  EXPECT_EQ(answer, "ok: Playing Soup stock from Cooking Hour.");
  EXPECT_EQ(catcher->subs.size(), 3u);
  EXPECT_EQ(catcher->subs.front().title, "Cooking Hour");

  // The related title now wins from second place: 100 + 7 against 10000 for the first hit. Cooking
  // Hour, subscribed by the previous request, is not taken for the show either, so the fallback to
  // an unrelated title does not apply to subscriptions.
  catcher->directory.push_back({8, "Quantum Physics Weekly", "", QUrl("https://example.org/q"), std::nullopt});
  catcher->feeds["8"] = {episode("q1", "Entanglement", 5)};
  std::tie(answer, progress) = playRequested(R"({"show":"Quantum Physics"})");
  EXPECT_EQ(answer, "ok: Playing Entanglement from Quantum Physics Weekly.");
  EXPECT_EQ(progress, QStringList({"Searching for Quantum Physics\u2026",
                                   "Adding Quantum Physics Weekly and loading its episodes\u2026",
                                   "Playing Entanglement\u2026"}));
  EXPECT_EQ(catcher->subs.front().title, "Quantum Physics Weekly");

  catcher->directory.clear();
  EXPECT_EQ(playRequested(R"({"show":"Z"})").first, "error: No podcast search result matched 'Z'.");
  catcher->feedFails = true;
  // This show is already subscribed, so the failure comes from selecting it, and the selection has
  // moved to it all the same.
  EXPECT_EQ(playRequested(R"({"show":"The Daily"})").first, "error: The feed could not be loaded.");
  EXPECT_EQ(catcher->selected, "daily");
}

// A turn cancelled meanwhile: each operation the commands run gets the
// turn's stop token, so nothing is searched, selected or subscribed.
TEST_F(PodcastsControl, ACancelledTurnReachesEveryOperation) {
  // The result has to be present, or add_search_result would fail its lookup before reaching the
  // catcher.
  catcher->results = {{42, "Result", "", QUrl("https://example.org/r"), std::nullopt}};
  std::stop_source turn;
  turn.request_stop();
  for (const auto& [command, arguments] : std::vector<std::pair<QString, const char*>>{
           {"add_feed", R"({"url":"https://example.org/feed"})"},
           {"add_search_result", R"({"id":42})"},
           {"search", R"({"query":"news"})"},
           {"select_subscription", R"({"id":"daily"})"},
           {"play_requested", R"({"show":"the daily"})"},
           {"play_requested", R"({"show":"Quantum Physics"})"}}) {
    auto task = performModuleControl("podcasts", command, AIJSONValue::parse(arguments), model(), {}, turn.get_token());
    QCoro::waitFor(task);
  }
  for (const QString& entry : catcher->log) EXPECT_TRUE(entry.startsWith("stopped")) << entry.toStdString();
  // Six commands leave exactly six entries, so each reached the catcher once. In particular the
  // unknown show stops after its search and does not go on to add the result still held from
  // before.
  EXPECT_EQ(catcher->log.size(), 6);
  EXPECT_EQ(catcher->subs.size(), 2u);
}

TEST_F(PodcastsControl, CommandsAnswerWithTheStatusLine) {
  // Episodes are listed without selecting a subscription, which is why refresh has nothing to
  // refresh.
  catcher->listed = catcher->feeds["daily"];
  catcher->results = {{42, "Result", "", QUrl("https://example.org/r"), std::nullopt}};
  struct Case {
    const char* command;
    const char* arguments;
    const char* expected;
  };
  // The rows run in order on one catcher, so later answers depend on earlier rows: the first play
  // loads Chapter 20, and stop unloads it. Expected texts are prefixes, which lets the row with id
  // 12.5 leave out the details of its message.
  const Case cases[] = {
      {"status", "{}", "ok: Podcasts: 2 subscription(s), 3 episode(s); nothing playing."},
      {"add_search_result", R"({"id":12.5})", "error: Invalid app action: "},
      {"add_search_result", R"({"id":41})",
       "error: Podcast search result was not found. Read the podcasts scope again."},
      {"add_search_result", "{}", "error: The app action requires 'id'."},
      {"select_subscription", R"({"id":"DAILY"})",
       "error: Podcast subscription was not found. Read the podcasts scope again."},
      {"play_episode", R"({"id":"zz"})", "error: Podcast episode was not found. Read the podcasts scope again."},
      {"refresh", "{}", "error: No podcast subscription is selected."},
      {"pause", "{}", "ok: Podcast playback paused. The current episode and position are preserved."},
      {"play", "{}", "ok: Podcasts: 2 subscription(s), 3 episode(s); Chapter 20."},
      {"play", "{}", "ok: Podcasts: 2 subscription(s), 3 episode(s); Chapter 20."},
      {"toggle_playback", "{}", "ok: Podcasts: 2 subscription(s), 3 episode(s); Chapter 20."},
      {"skip", "{}", "error: The app action requires 'seconds'."},
      {"remove_subscription", R"({"id":"show"})", "ok: Podcasts: 2 subscription(s), 3 episode(s); Chapter 20."},
      {"stop", "{}", "ok: Podcast playback stopped. The episode is unloaded and position reset."},
      {"rewind", "{}", "error: Invalid app action: unsupported podcasts command 'rewind'"},
  };
  for (const auto& test : cases) {
    // The streamed text is evaluated only on failure, so a passing row runs its command once; the
    // count of removals below relies on that.
    EXPECT_TRUE(control("podcasts", test.command, test.arguments).startsWith(QString::fromUtf8(test.expected)))
        << test.command << ": " << control("podcasts", test.command, test.arguments).toStdString();
  }
  EXPECT_EQ(catcher->log.filter("remove").size(), 1);
  catcher->time = 10;
  // From 10 a skip of -30 would land at -20, and the position is held at 0.
  reply("podcasts", "skip", R"({"seconds":-30})");
  EXPECT_EQ(catcher->time, 0);
  catcher->error = "The directory could not be reached.";
  EXPECT_EQ(control("podcasts", "status"), "error: The directory could not be reached.");
  // Module and command names are matched despite the capitals and the hyphen. Clearing the search
  // also resets the error, so the status line is answered again.
  EXPECT_EQ(control("Podcasts", "Clear-Search"), "ok: Podcasts: 2 subscription(s), 3 episode(s); nothing playing.");
  reply("podcasts", "search", R"({"query":"physics"})");
  EXPECT_EQ(catcher->log.last(), "search physics");
  // A feed's title reaches the assistant without its NULs.
  catcher->current = episode("n", "Night");
  // The NUL is appended here because episode() takes a C string, which would end at it.
  catcher->current->title += QChar(0) + QStringLiteral(" Shift");
  EXPECT_EQ(reply("podcasts", "status"), "Podcasts: 2 subscription(s), 3 episode(s); Night Shift.");
}

}  // namespace
