/*
 * Checks how PodcastCatcherModel handles subscriptions, searches and playback when answers come
 * late, out of order or after a cancel. The fixture builds the model over a temporary settings
 * store, with a fake client and player whose replies stay pending until a test releases them. A
 * test starts a request, changes the model's state, then releases the reply and looks at what was
 * applied. Replies are found by call order, so an extra or missing request shifts the later
 * indexes. Building a second model on the same store shows what was persisted.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <stop_token>


#include "PodcastFakes.h"
#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {
namespace {

using namespace PodcastTesting;

// Member order matters: catcher_ is declared last and so destroyed first, while the settings
// passed to it by reference and the folder behind them still exist.
class PodcastCatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    auto opened = UserDefaults::open(QStringLiteral("podcast.tests"), folder_.path().toStdString());
    // A failed ASSERT returns from SetUp at once, so a store that did not open is not dereferenced
    // below.
    ASSERT_TRUE(opened.has_value());
    defaults_ = std::move(*opened);
    remake();
  }
  // Acts as an application restart: a new model over the same defaults_. The old model goes first,
  // so the two do not share the store. The fakes are new as well, so fetches and searches count
  // from zero again.
  void remake() {
    catcher_.reset();
    auto client = std::make_unique<HeldPodcastClient>();
    auto player = std::make_unique<ScriptedPlayer>();
    // The raw pointers are taken before the moves below, which leave client and player null. They
    // own nothing and change with the next remake(), so use the members and keep no copies across
    // it.
    client_ = client.get();
    player_ = player.get();
    catcher_ = std::make_unique<PodcastCatcherModel>(*defaults_, std::move(client), std::move(player));
  }
  // Runs work queued on the event loop. A released reply does not need this, because release()
  // resumes its waiter directly.
  void drain() { QCoreApplication::processEvents(); }

  QTemporaryDir folder_;
  std::unique_ptr<UserDefaults> defaults_;
  HeldPodcastClient* client_ = nullptr;
  ScriptedPlayer* player_ = nullptr;
  std::unique_ptr<PodcastCatcherModel> catcher_;
};

// Fetch indexes in this test: 0 and 1 are the first adds, 2 the repeated add of A, 3 and 4 the two
// selections, 5 the reload of B, and 6 the load that follows the removal.
TEST_F(PodcastCatcherTest, OverlappingAddsSelectsAndRemovesApplyOnlyTheNewest) {
  auto addA = catcher_->addSearchResult(resultFor(QStringLiteral("a")));
  auto addB = catcher_->addSearchResult(resultFor(QStringLiteral("b")));
  ASSERT_EQ(client_->fetches.size(), 2u);
  // B answers first; A's late feed is dropped and leaves the flag alone.
  client_->fetches[1].second->release(feedWith(QStringLiteral("B"), {episodeNamed(QStringLiteral("b1"))}));
  EXPECT_FALSE(catcher_->isLoadingFeed());
  client_->fetches[0].second->release(feedWith(QStringLiteral("A"), {episodeNamed(QStringLiteral("a1"))}));
  ASSERT_EQ(catcher_->subscriptions().size(), 1u);
  // The title is the search result's "b", not the feed's "B". The author does come from the feed,
  // because resultFor() leaves it empty.
  EXPECT_EQ(catcher_->subscriptions().front().title, QStringLiteral("b"));
  EXPECT_EQ(catcher_->episodes().front().id, QStringLiteral("b1"));
  EXPECT_EQ(catcher_->subscriptions().front().author, QStringLiteral("Feed author"));

  // Both kept after a second, successful add; the list and selection are stored.
  auto addA2 = catcher_->addSearchResult(resultFor(QStringLiteral("a")));
  client_->fetches[2].second->release(feedWith(QStringLiteral("A"), {episodeNamed(QStringLiteral("a1"))}));
  ASSERT_EQ(catcher_->subscriptions().size(), 2u);
  // The newest subscription goes to the front, so A, added last, comes before B.
  const QString idA = catcher_->subscriptions().front().id;
  const QString idB = catcher_->subscriptions().back().id;

  // Selecting B while A reloads: A's answer, when it comes, is dropped.
  auto selectA = catcher_->selectSubscription(idA);
  auto selectB = catcher_->selectSubscription(idB);
  EXPECT_TRUE(catcher_->isLoadingFeed());
  client_->fetches[3].second->release(feedWith(QStringLiteral("A"), {episodeNamed(QStringLiteral("stale"))}));
  // The dropped reply must not clear the flag, because the newer request for B is still pending.
  EXPECT_TRUE(catcher_->isLoadingFeed());
  client_->fetches[4].second->release(feedWith(QStringLiteral("B"), {episodeNamed(QStringLiteral("b2"))}));
  EXPECT_FALSE(catcher_->isLoadingFeed());
  EXPECT_EQ(catcher_->episodes().front().id, QStringLiteral("b2"));

  // Removing B while its reload waits: the load is stale, playback stops,
  // A is selected and loaded in the background.
  catcher_->play(catcher_->episodes().front());
  auto reload = catcher_->selectSubscription(idB);
  catcher_->removeSelectedSubscription();
  EXPECT_FALSE(catcher_->currentEpisode().has_value());
  EXPECT_EQ(catcher_->selectedSubscriptionID(), idA);
  EXPECT_TRUE(catcher_->episodes().empty());
  // The stale reload fails this time. Its error must be dropped just like a stale feed, or the
  // message would concern a subscription that is already gone.
  client_->fetches[5].second->release(std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidFeed)));
  EXPECT_FALSE(catcher_->errorMessage().has_value());
  // The background load of A is checked after the event loop has run, so that work queued by the
  // removal has started.
  drain();
  ASSERT_EQ(client_->fetches.size(), 7u);
  EXPECT_EQ(client_->fetches[6].first, catcher_->subscriptions().front().feedURL);
  client_->fetches[6].second->release(feedWith(QStringLiteral("A"), {episodeNamed(QStringLiteral("a3"))}));
  EXPECT_EQ(catcher_->episodes().front().id, QStringLiteral("a3"));

  // What was stored comes back in a new catcher.
  remake();
  ASSERT_EQ(catcher_->subscriptions().size(), 1u);
  EXPECT_EQ(catcher_->selectedSubscriptionID(), idA);
  // A was the last subscription, so nothing is left to select, and the stored selection must be
  // removed rather than keep naming A.
  catcher_->removeSelectedSubscription();
  EXPECT_FALSE(defaults_->string(PodcastCatcherModel::selectionKey).has_value());
}

// A subscription is its address's text as given: addresses that differ in
// any character, case included, are two subscriptions; the same text again
// replaces its own.
TEST_F(PodcastCatcherTest, ASubscriptionIsItsFeedAddressExactlyAsGiven) {
  // The argument is evaluated before the body runs, so the add has already issued its fetch and
  // back() is that fetch. Releasing it here finishes the add before the returned task is dropped.
  const auto subscribeTo = [&](auto adding) {
    client_->fetches.back().second->release(feedWith(QStringLiteral("Show"), {episodeNamed(QStringLiteral("e"))}));
    return adding;
  };
  // The surrounding whitespace is cut, but the capitals in scheme and host stay in the id.
  subscribeTo(catcher_->addFeed(QStringLiteral("  HTTP://Example.COM/Feed \n")));
  subscribeTo(catcher_->addFeed(QStringLiteral("http://example.com/Feed")));
  subscribeTo(catcher_->addFeed(QStringLiteral("http://example.com/Feed/")));
  // This repeats the second address exactly, so it replaces that entry and moves it to the front.
  // Five adds in this test therefore end as four subscriptions.
  subscribeTo(catcher_->addFeed(QStringLiteral("http://example.com/Feed")));
  PodcastSearchResult found = resultFor(QStringLiteral("found"));
  // QUrl lowercases the host, so feedURL alone could not give back "Directory.Example". feedText
  // carries the spelling as sent, and the id has to come from it.
  found.feedURL = QUrl(QStringLiteral("https://Directory.Example/caf%C3%A9"));
  found.feedText = QStringLiteral("https://Directory.Example/caf%C3%A9");
  subscribeTo(catcher_->addSearchResult(found));

  QStringList ids;
  for (const auto& subscription : catcher_->subscriptions()) ids.append(subscription.id);
  EXPECT_EQ(ids, (QStringList{"https://Directory.Example/caf%C3%A9", "http://example.com/Feed",
                              "http://example.com/Feed/", "HTTP://Example.COM/Feed"}));
  EXPECT_EQ(catcher_->selectedSubscriptionID(), "https://Directory.Example/caf%C3%A9");
  remake();
  EXPECT_EQ(catcher_->subscriptions().back().id, "HTTP://Example.COM/Feed");
}

// One damaged subscription costs only itself: the other is shown, survives
// the next add, and the stored list as it was stays beside it.
// A cancelled task (an assistant turn stopped) subscribes to nothing:
// stopped before it runs, nothing is fetched; stopped while the feed loads,
// the feed that arrives is dropped and the flag is cleared.
TEST_F(PodcastCatcherTest, ACancelledSubscriptionChangesNothing) {
  // The token is stopped before either call, so the model has to check it before asking the client
  // for anything.
  std::stop_source stopped;
  stopped.request_stop();
  auto typed = catcher_->addFeed(QStringLiteral("https://example.org/feed.xml"), stopped.get_token());
  auto chosen = catcher_->addSearchResult(resultFor(QStringLiteral("a")), stopped.get_token());
  EXPECT_TRUE(client_->fetches.empty());

  for (bool fromDirectory : {false, true}) {
    std::stop_source turn;
    auto adding = fromDirectory ? catcher_->addSearchResult(resultFor(QStringLiteral("b")), turn.get_token())
                                : catcher_->addFeed(QStringLiteral("https://example.org/b.xml"), turn.get_token());
    ASSERT_FALSE(client_->fetches.empty());
    EXPECT_TRUE(catcher_->isLoadingFeed());
    // The fake client ignores its stop token and still delivers a good feed, so the model must
    // look at the token again after the wait. Without that check the subscription and episode b1
    // would appear below.
    turn.request_stop();
    client_->fetches.back().second->release(feedWith(QStringLiteral("B"), {episodeNamed(QStringLiteral("b1"))}));
    EXPECT_FALSE(catcher_->isLoadingFeed());
    EXPECT_TRUE(catcher_->subscriptions().empty());
    EXPECT_FALSE(catcher_->selectedSubscriptionID().has_value());
    EXPECT_TRUE(catcher_->episodes().empty());
  }
  EXPECT_FALSE(defaults_->string(QStringLiteral("selectedPodcastSubscription")).has_value());
  // A typed address may be the user's own machine; a directory's is fetched as outside data.
  EXPECT_EQ(client_->fetchedAs, (std::vector{PodcastFeedAddress::typed, PodcastFeedAddress::fetched}));
}

// Records compare their texts under canonical equivalence: a reload whose
// feed spells "Café" with a combining accent is no change, announced to no
// view; any other difference is.
TEST_F(PodcastCatcherTest, CanonicallyEquivalentRecordsAreEqual) {
  // One code point against a letter plus combining accent: four UTF-16 units against five, which a
  // plain QString comparison treats as different.
  const QString composed = QStringLiteral("Caf\u00e9");
  const QString decomposed = QStringLiteral("Cafe\u0301");
  // Id and length are the same in every episode made here, so two of them differ by their text
  // alone.
  auto episode = [](const QString& text) {
    PodcastEpisode made = episodeNamed(QStringLiteral("1"), 60.0);
    made.title = text;
    made.descriptionText = text;
    return made;
  };
  EXPECT_EQ(episode(composed), episode(decomposed));
  const auto feed = [](const QString& text, std::vector<PodcastEpisode> episodes) {
    return ParsedPodcastFeed{text, text, QUrl("https://art.example/show.png"), std::move(episodes)};
  };
  EXPECT_EQ(feed(composed, {episode(composed)}), feed(decomposed, {episode(decomposed)}));
  EXPECT_EQ((PodcastSubscription{composed, composed, composed, QUrl("https://a.example/f"), std::nullopt}),
            (PodcastSubscription{decomposed, decomposed, decomposed, QUrl("https://a.example/f"), std::nullopt}));
  EXPECT_EQ((PodcastSearchResult{1, composed, composed, QUrl("https://a.example/f"), std::nullopt}),
            (PodcastSearchResult{1, decomposed, decomposed, QUrl("https://a.example/f"), std::nullopt}));
  PodcastEpisode otherText = episode(composed);
  otherText.descriptionText = QStringLiteral("Cafe");
  PodcastEpisode noLength = episode(composed);
  noLength.duration.reset();
  for (const PodcastEpisode& different : {otherText, noLength}) EXPECT_NE(episode(composed), different);
  // The order of episodes counts: the same two, swapped, make a different feed.
  EXPECT_NE(feed(composed, {episode(composed), otherText}), feed(composed, {otherText, episode(composed)}));

  auto adding = catcher_->addSearchResult(resultFor(composed));
  client_->fetches.back().second->release(feed(composed, {episode(composed)}));
  ASSERT_EQ(catcher_->episodes().size(), 1u);
  int announced = 0;
  // Connected after the first load, so the counter sees just the two reloads. The equivalent feed
  // leaves it at 0, and the one whose description is "Cafe" without the accent brings it to 1.
  QObject::connect(catcher_.get(), &PodcastCatcherModel::episodesChanged, [&] { ++announced; });
  auto reloading = catcher_->selectSubscription(catcher_->subscriptions().front().id);
  client_->fetches.back().second->release(feed(decomposed, {episode(decomposed)}));
  EXPECT_EQ(announced, 0);
  auto again = catcher_->selectSubscription(catcher_->subscriptions().front().id);
  client_->fetches.back().second->release(feed(decomposed, {otherText}));
  EXPECT_EQ(announced, 1);
}

TEST_F(PodcastCatcherTest, ADamagedSubscriptionCostsOnlyItself) {
  // The second record has numbers where the first has text for title and author. That record is
  // skipped, the first is kept, and the whole original value is copied under the key ending in
  // ".corrupt".
  const QByteArray stored =
      R"([{"id":"https://feeds.example/good","title":"Good","author":"Someone",)"
      R"("feedURL":"https://feeds.example/good"},)"
      R"({"id":"https://feeds.example/bad","title":5,"author":6,"feedURL":"https://feeds.example/bad"}])";
  // The bytes are stored before remake(), because a model takes up the stored list when it is
  // constructed.
  defaults_->set(PodcastCatcherModel::subscriptionsKey, stored);
  remake();
  ASSERT_EQ(catcher_->subscriptions().size(), 1u);
  EXPECT_EQ(catcher_->subscriptions().front().title, QStringLiteral("Good"));
  const QString aside = PodcastCatcherModel::subscriptionsKey + QStringLiteral(".corrupt");
  EXPECT_EQ(defaults_->data(aside), stored);

  auto add = catcher_->addSearchResult(resultFor(QStringLiteral("b")));
  ASSERT_EQ(client_->fetches.size(), 1u);
  client_->fetches[0].second->release(feedWith(QStringLiteral("B"), {episodeNamed(QStringLiteral("b1"))}));
  // The add has rewritten the list as B, then Good. That list reads without damage, so the copy
  // set aside must still hold the original bytes and not the newer list.
  remake();
  ASSERT_EQ(catcher_->subscriptions().size(), 2u);
  EXPECT_EQ(catcher_->subscriptions().back().title, QStringLiteral("Good"));
  EXPECT_EQ(defaults_->data(aside), stored);
}

// A search goes stale in two ways here: a newer one replaces it, or clearSearch() drops it. Either
// way its late reply may change neither the results nor the error.
TEST_F(PodcastCatcherTest, SearchesKeepOnlyTheLatestAndClearDropsTheOneInFlight) {
  // Trimming leaves one character, which is too short to search for, so the client is not asked.
  auto tooShort = catcher_->search(QStringLiteral(" a "));
  EXPECT_TRUE(client_->searches.empty());
  auto first = catcher_->search(QStringLiteral("orbit"));
  auto second = catcher_->search(QStringLiteral(" orbits "));
  ASSERT_EQ(client_->searches.size(), 2u);
  EXPECT_EQ(client_->searches[1].first, QStringLiteral("orbits"));
  // The newer reply arrives first and fills the list. The older one then fails, and its "offline"
  // must not appear over good results.
  client_->searches[1].second->release(std::vector{resultFor(QStringLiteral("new"))});
  client_->searches[0].second->release(std::unexpected(PodcastFailure::transport(QStringLiteral("offline"))));
  EXPECT_FALSE(catcher_->errorMessage().has_value());
  ASSERT_EQ(catcher_->searchResults().size(), 1u);
  EXPECT_EQ(catcher_->searchResults().front().title, QStringLiteral("new"));

  auto third = catcher_->search(QStringLiteral("later"));
  // Clearing resets the flag at once, without waiting for the reply, and also empties the results
  // left by "orbits".
  catcher_->clearSearch();
  EXPECT_FALSE(catcher_->isSearching());
  client_->searches[2].second->release(std::vector{resultFor(QStringLiteral("late"))});
  EXPECT_TRUE(catcher_->searchResults().empty());

  // A typed address that is no URL, and a feed the client refuses.
  auto bad = catcher_->addFeed(QStringLiteral("   "));
  EXPECT_EQ(catcher_->errorMessage(), QStringLiteral("Enter a valid podcast RSS URL."));
  auto refused = catcher_->addFeed(QStringLiteral("https://feeds.example/big"));
  client_->fetches.back().second->release(std::unexpected(PodcastFailure::of(PodcastCatcherError::feedTooLarge)));
  EXPECT_EQ(catcher_->errorMessage(), QStringLiteral("Podcast feed exceeds the 8 MB limit."));
  EXPECT_TRUE(catcher_->subscriptions().empty());
}

TEST_F(PodcastCatcherTest, SeeksClampAndALateLengthForAReplacedEpisodeIsIgnored) {
  // The length given by the feed is used right away; the player has not reported one yet.
  catcher_->play(episodeNamed(QStringLiteral("a"), 3600));
  EXPECT_EQ(catcher_->duration(), 3600);
  EXPECT_TRUE(catcher_->isPlaying());
  // Saved now because the next play() overwrites player_->item, while the late length is still
  // filed under the old number.
  const PodcastPlayerItem first = player_->item;
  // Episode b has no length of its own, so the duration is 0 until the player answers. The 1234
  // seconds belong to a and are ignored; the 100 released for the current item is taken.
  catcher_->play(episodeNamed(QStringLiteral("b")));
  EXPECT_EQ(catcher_->duration(), 0);
  player_->lengths.at(first)->release(1234.0);
  EXPECT_EQ(catcher_->duration(), 0);
  player_->lengths.at(player_->item)->release(100.0);
  EXPECT_EQ(catcher_->duration(), 100);

  // With a duration of 100, -3 is raised to 0, 250 is cut to 100, and 42.5 passes unchanged.
  const std::vector<std::pair<double, double>> seeks{{-3, 0}, {250, 100}, {42.5, 42.5}};
  for (const auto& [target, landed] : seeks) {
    catcher_->seek(target);
    EXPECT_EQ(catcher_->currentTime(), landed) << target;
  }
  // Targets that are not finite are ignored, not clamped; a clamp would put infinity at 100. The
  // position stays at the last valid seek.
  catcher_->seek(std::nan(""));
  catcher_->seek(INFINITY);
  EXPECT_EQ(catcher_->currentTime(), 42.5);

  // The restart state round trip: a position past the duration lands on it.
  PodcastRestartState state = catcher_->restartState();
  EXPECT_TRUE(state.wasPlaying);
  state.currentTime = 754.5;
  state.duration = 3600;
  state.wasPlaying = false;
  // The length must come from the state: with the 100 known before, 754.5 would be cut to 100. The
  // player's own time is checked too, so a position that is shown but not passed on to the player
  // fails.
  catcher_->restore(state);
  EXPECT_EQ(catcher_->currentTime(), 754.5);
  EXPECT_FALSE(catcher_->isPlaying());
  EXPECT_EQ(player_->time, 754.5);
  catcher_->togglePlayback();
  EXPECT_EQ(player_->rateValue, 1);
  state.currentTime = 5000;
  catcher_->restore(state);
  EXPECT_EQ(catcher_->currentTime(), 3600);
  // Item 0 is the fake's number for nothing loaded, so stop() has to unload the player and not
  // merely pause it.
  catcher_->stop();
  EXPECT_FALSE(catcher_->currentEpisode().has_value());
  EXPECT_EQ(player_->item, 0u);
}

}  // namespace
}  // namespace Orvanta
