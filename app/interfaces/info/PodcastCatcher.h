#pragma once
// What module control and the app data ask of the podcast catcher: its
// subscriptions, the listed episodes, the last directory search and the
// player, and the operations the module's own buttons use. The podcasts
// module implements it and hands it out through its restart handle
// (`catcher()`); until then the model holds none.
//
// Owner: the podcasts module. Thread: main thread only. No operation fails:
// a failed search or feed load leaves its text in `errorMessage()`; results
// of a superseded search or feed load are dropped by the catcher's own
// generations.
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/interfaces/info/PodcastRestartState.h"
#include "app/platform/text/TextEquivalence.h"

namespace Orvanta {

// Where a feed's address came from: typed by the user (their own network is
// theirs to name) or taken from fetched data such as a directory answer
// (public addresses only, every redirect too).
enum class PodcastFeedAddress { typed, fetched };

struct PodcastSubscription {
  QString id;
  QString title;
  QString author;
  QUrl feedURL;
  std::optional<QUrl> artworkURL;
  // Every later fetch of the feed keeps the rule it was subscribed under.
  PodcastFeedAddress feedAddress = PodcastFeedAddress::fetched;

  // Texts compare under canonical equivalence, the rest as values.
  friend bool operator==(const PodcastSubscription& a, const PodcastSubscription& b) {
    return canonicallyEquivalent(a.id, b.id) && canonicallyEquivalent(a.title, b.title) &&
           canonicallyEquivalent(a.author, b.author) && a.feedURL == b.feedURL && a.artworkURL == b.artworkURL &&
           a.feedAddress == b.feedAddress;
  }
};

struct PodcastSearchResult {
  std::int64_t id = 0;
  QString title;
  QString author;
  QUrl feedURL;
  std::optional<QUrl> artworkURL;
  // The feed's address as the directory sent it: its subscription's id.
  // Empty for a result made elsewhere, whose id is then feedURL's text.
  QString feedText;

  friend bool operator==(const PodcastSearchResult& a, const PodcastSearchResult& b) {
    return a.id == b.id && canonicallyEquivalent(a.title, b.title) && canonicallyEquivalent(a.author, b.author) &&
           a.feedURL == b.feedURL && a.artworkURL == b.artworkURL && a.feedText == b.feedText;
  }
};

class PodcastCatcherControlling {
 public:
  virtual ~PodcastCatcherControlling() = default;

  virtual const std::vector<PodcastSubscription>& subscriptions() const = 0;
  virtual std::optional<QString> selectedSubscriptionID() const = 0;
  // The episodes of the selected subscription's loaded feed.
  virtual const std::vector<PodcastEpisode>& episodes() const = 0;
  virtual const std::vector<PodcastSearchResult>& searchResults() const = 0;
  virtual std::optional<PodcastEpisode> currentEpisode() const = 0;
  virtual double currentTime() const = 0;  // seconds
  virtual double duration() const = 0;     // seconds; 0 while unknown
  virtual bool isPlaying() const = 0;
  virtual std::optional<QString> errorMessage() const = 0;

  // Trimmed; fewer than two characters clears the search instead.
  // Each operation below that waits ends without effect once `stop` is
  // requested (a cancelled assistant turn).
  virtual QCoro::Task<void> search(QString query, std::stop_token stop = {}) = 0;
  // Empties the results and clears the error.
  virtual void clearSearch() = 0;
  // Not a URL: the invalid-address error; otherwise subscribes to the feed.
  virtual QCoro::Task<void> addFeed(QString urlString, std::stop_token stop = {}) = 0;
  // A new feed generation, then the result's feed loaded and, once it
  // loaded (public addresses only: the directory's answer is outside data),
  // subscribed first in the list, selected and listed.
  virtual QCoro::Task<void> addSearchResult(PodcastSearchResult result, std::stop_token stop = {}) = 0;
  // A known id: selected, remembered and its feed loaded; else nothing.
  virtual QCoro::Task<void> selectSubscription(QString id, std::stop_token stop = {}) = 0;
  // Removes the selected subscription, stops playback and selects the
  // first remaining one; nothing without a selection.
  virtual void removeSelectedSubscription() = 0;
  virtual void play(const PodcastEpisode& episode) = 0;
  // Pauses when playing; otherwise resumes, or plays the first listed
  // episode when none is loaded.
  virtual void togglePlayback() = 0;
  // Pauses the player and clears the playing state; the episode and its
  // position stay.
  virtual void pause() = 0;
  // A finite position, clamped to 0 and, while known, the duration.
  virtual void seek(double seconds) = 0;
  // Unloads the episode and resets the position.
  virtual void stop() = 0;
};

}  // namespace Orvanta
