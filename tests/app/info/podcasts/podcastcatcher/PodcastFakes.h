/*
 * An asynchronous call on either fake stores a HeldReply and suspends its coroutine on a
 * HeldAwaiter that shares it. The test later picks that reply from the fake's container and
 * releases it, which resumes the coroutine on the spot. QCoro tasks start running when called, so
 * a request is already recorded when the call returns. The functions at the end build matching
 * episodes, feeds and search results from short names.
 */
#pragma once
// The suite's client and player: replies and lengths that the test releases
// by hand, in any order, so that late answers can be staged.
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "app/info/podcasts/PodcastClient.h"
#include "app/info/podcasts/PodcastPlayer.h"

namespace Orvanta::PodcastTesting {

// A reply the test releases by hand, in any order.
template <typename T>
struct HeldReply {
  // Stays engaged after await_resume() has moved the value out, which is how settle() tells an
  // answered reply from a pending one.
  std::optional<PodcastResult<T>> answer;
  std::coroutine_handle<> waiting;
  void release(PodcastResult<T> result) {
    answer = std::move(result);
    // The answer is stored first because the resumed coroutine reads it at once. Clearing the
    // handle before resuming keeps a second release from resuming the same suspension. If nobody
    // waits yet, await_ready() finds the answer later and no suspension happens.
    if (waiting) std::exchange(waiting, {}).resume();
  }
};

template <typename T>
struct HeldAwaiter {
  std::shared_ptr<HeldReply<T>> reply;
  bool await_ready() const { return reply->answer.has_value(); }
  void await_suspend(std::coroutine_handle<> handle) { reply->waiting = handle; }
  PodcastResult<T> await_resume() { return std::move(*reply->answer); }
};

class HeldPodcastClient final : public PodcastClientProtocol {
 public:
  std::deque<std::pair<QString, std::shared_ptr<HeldReply<std::vector<PodcastSearchResult>>>>> searches;
  std::deque<std::pair<QUrl, std::shared_ptr<HeldReply<ParsedPodcastFeed>>>> fetches;
  std::vector<PodcastFeedAddress> fetchedAs;

  QCoro::Task<PodcastResult<std::vector<PodcastSearchResult>>> searchPodcasts(QString term, std::stop_token) override {
    auto reply = std::make_shared<HeldReply<std::vector<PodcastSearchResult>>>();
    searches.emplace_back(term, reply);
    HeldAwaiter<std::vector<PodcastSearchResult>> awaiter{reply};
    co_return co_await awaiter;
  }
  QCoro::Task<PodcastResult<ParsedPodcastFeed>> fetchFeed(QUrl url, PodcastFeedAddress address,
                                                           std::stop_token) override {
    // Recorded along with the entry in fetches, so both containers use the same index.
    fetchedAs.push_back(address);
    auto reply = std::make_shared<HeldReply<ParsedPodcastFeed>>();
    fetches.emplace_back(url, reply);
    HeldAwaiter<ParsedPodcastFeed> awaiter{reply};
    co_return co_await awaiter;
  }
};

class ScriptedPlayer final : public PodcastPlayer {
 public:
  // 0 means nothing is loaded. Other numbers come from next and are not reused, so a late length
  // can be matched to the item it was requested for.
  PodcastPlayerItem item = 0;
  PodcastPlayerItem next = 0;
  double rateValue = 0;
  double time = 0;
  std::map<PodcastPlayerItem, std::shared_ptr<HeldReply<double>>> lengths;

  // Lengths still pending end as none.
  ~ScriptedPlayer() override { settle(); }
  // Ends the coroutines still waiting for a length, so that none stays suspended on a player that
  // is gone.
  void settle() {
    for (auto& [loaded, reply] : lengths) {
      if (!reply->answer) reply->release(std::unexpected(PodcastFailure::cancelled()));
    }
  }
  PodcastPlayerItem replaceItem(std::optional<QUrl> url) override {
    item = url ? ++next : 0;
    rateValue = 0;
    return item;
  }
  PodcastPlayerItem currentItem() const override { return item; }
  void play() override { rateValue = 1; }
  void pause() override { rateValue = 0; }
  double rate() const override { return rateValue; }
  void seek(double seconds) override { time = seconds; }
  double currentTime() const override { return time; }
  QCoro::Task<std::optional<double>> loadDuration(PodcastPlayerItem loaded) override {
    auto reply = std::make_shared<HeldReply<double>>();
    lengths[loaded] = reply;
    HeldAwaiter<double> awaiter{reply};
    auto length = co_await awaiter;
    // A failed or cancelled reply becomes an empty length, not an error.
    co_return length ? std::optional<double>(*length) : std::nullopt;
  }
};

// The id is also the title and the file name, so "a1" plays a1.mp3. Without a duration, the length
// has to come from the player.
inline PodcastEpisode episodeNamed(const QString& id, std::optional<double> duration = std::nullopt) {
  return {id, id, std::nullopt, QUrl(QStringLiteral("https://cdn.example/") + id + QStringLiteral(".mp3")),
          std::nullopt, std::nullopt, duration};
}

inline ParsedPodcastFeed feedWith(const QString& title, std::vector<PodcastEpisode> episodes) {
  return {title, QStringLiteral("Feed author"), QUrl(QStringLiteral("https://art.example/") + title), std::move(episodes)};
}

// Different names give different feed addresses and so separate subscriptions, even though the
// numeric id is 1 for all of them.
inline PodcastSearchResult resultFor(const QString& name) {
  return {1, name, QString(), QUrl(QStringLiteral("https://feeds.example/") + name), std::nullopt};
}

}  // namespace Orvanta::PodcastTesting
