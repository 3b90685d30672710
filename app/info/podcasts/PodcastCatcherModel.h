/*
 * Declares the object that views and the restart logic both drive: getters read plain fields, and
 * signals without arguments announce that a field changed. Commands that wait on the network are
 * coroutines with a stop token, while the rest are ordinary calls. A feed command reaches the
 * private coroutines with a generation number, which ties its late answer to the operation that
 * asked for it. Restarting uses the same object through a second interface, so saved and live
 * state have one home.
 */
#pragma once
// The podcast module's one model: the followed shows and the selection
// (kept in the user defaults), the episodes of the feed loaded last, the
// directory's results, the player with its episode and position, the busy
// flags and the one error text. Late results are dropped by two
// generations, one for feed operations and one for searches; a stop token
// stands for the task that runs an operation.
//
// Owner: the application model, through PendingWorkServices::podcasts.
// Thread: main thread only. No operation fails: outcomes are in the
// properties, failures in errorMessage() (never for a cancellation).
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/info/PodcastCatcher.h"
#include "app/interfaces/info/PodcastRestartState.h"
#include "app/info/podcasts/PodcastClient.h"
#include "app/info/podcasts/PodcastPlayer.h"

namespace Orvanta {

class UserDefaults;

class PodcastCatcherModel final : public QObject, public PodcastCatcherControlling, public PodcastRestartControlling {
  Q_OBJECT

 public:
  // Renaming either key leaves whatever was stored under the old name unread, so followed shows
  // would seem lost.
  static inline const QString subscriptionsKey = QStringLiteral("podcastSubscriptions");
  static inline const QString selectionKey = QStringLiteral("selectedPodcastSubscription");
  static constexpr int timeObserverIntervalMs = 500;

  // The defaults are borrowed and must outlive the model; the client and the player are handed
  // over and die with it.
  PodcastCatcherModel(UserDefaults& defaults, std::unique_ptr<PodcastClientProtocol> client,
                      std::unique_ptr<PodcastPlayer> player, QObject* parent = nullptr);
  ~PodcastCatcherModel() override;

  // PodcastCatcherControlling
  const std::vector<PodcastSubscription>& subscriptions() const override { return subscriptions_; }
  std::optional<QString> selectedSubscriptionID() const override { return selectedSubscriptionID_; }
  // Refers to the member itself: iterators or element addresses kept across a co_await can dangle
  // once the list is replaced.
  const std::vector<PodcastEpisode>& episodes() const override { return episodes_; }
  const std::vector<PodcastSearchResult>& searchResults() const override { return searchResults_; }
  std::optional<PodcastEpisode> currentEpisode() const override { return currentEpisode_; }
  double currentTime() const override { return currentTime_; }
  double duration() const override { return duration_; }
  bool isPlaying() const override { return isPlaying_; }
  std::optional<QString> errorMessage() const override { return errorMessage_; }
  // The text and the token are taken by value because a coroutine outlives the caller's full
  // expression, and a reference could dangle after the first suspension. The default token has no
  // stop source, so such a call can't be cancelled through it.
  QCoro::Task<void> search(QString query, std::stop_token stop = {}) override;
  void clearSearch() override;
  QCoro::Task<void> addFeed(QString urlString, std::stop_token stop = {}) override;
  QCoro::Task<void> addSearchResult(PodcastSearchResult result, std::stop_token stop = {}) override;
  QCoro::Task<void> selectSubscription(QString id, std::stop_token stop = {}) override;
  void removeSelectedSubscription() override;
  void play(const PodcastEpisode& episode) override;
  void togglePlayback() override;
  void pause() override;
  void seek(double seconds) override;
  void stop() override;

  // PodcastRestartControlling
  PodcastRestartState restartState() const override;
  void restore(const PodcastRestartState& state) override;
  void stopPlayback() override { stop(); }
  // A borrowed pointer to this same object: valid as long as the model lives, and not the
  // receiver's to delete.
  PodcastCatcherControlling* catcher() override { return this; }

  // On neither interface, so a caller needs the concrete model to reach it.
  QCoro::Task<void> loadSelectedFeedIfNeeded(std::stop_token stop = {});

  bool isLoadingFeed() const { return isLoadingFeed_; }
  bool isSearching() const { return isSearching_; }
  std::optional<QUrl> loadedFeedArtworkURL() const { return loadedFeedArtworkURL_; }
  const PodcastSubscription* selectedSubscription() const;
  // The episode's artwork, else the loaded feed's, else the selected show's.
  std::optional<QUrl> displayArtworkURL() const;
  // Dereferences the owned pointer, so it presumes that the constructor was given a player.
  PodcastPlayer& player() { return *player_; }

 signals:
  // A slot reads the new value back through the getter, so a field has to be stored before its
  // signal is emitted.
  void subscriptionsChanged();
  void selectedSubscriptionIDChanged();
  void episodesChanged();
  void searchResultsChanged();
  void currentEpisodeChanged();
  void currentTimeChanged();
  void durationChanged();
  void isPlayingChanged();
  void isLoadingFeedChanged();
  void isSearchingChanged();
  void errorMessageChanged();
  void loadedFeedArtworkURLChanged();

 private:
  // The address kind is passed along because the fetch applies different network rules to a typed
  // address and to one from the directory.
  QCoro::Task<void> subscribe(QString id, QUrl feedURL, PodcastFeedAddress address, std::optional<QString> title, QString author,
                              std::optional<QUrl> artworkURL, std::uint64_t generation, std::stop_token stop);
  // The show is a copy, so it stays whole if the list of shows changes while the fetch is
  // suspended.
  QCoro::Task<void> loadFeed(PodcastSubscription subscription, std::uint64_t generation, std::stop_token stop);
  void saveSubscriptions();
  void storeSelection(const std::optional<QString>& id);
  // Returns the number after the increment: with the counter at 4 the new operation holds 5, and
  // one still holding 4 no longer matches. Searches count separately, so a search leaves a running
  // feed load valid.
  std::uint64_t advanceFeedGeneration() { return ++feedOperationGeneration_; }
  void observeTime();
  QCoro::Task<void> loadLength(PodcastPlayerItem item);
  void followItem();

  void setSubscriptions(std::vector<PodcastSubscription> value);
  void setSelectedSubscriptionID(std::optional<QString> value);
  void setEpisodes(std::vector<PodcastEpisode> value);
  void setSearchResults(std::vector<PodcastSearchResult> value);
  void setCurrentEpisode(std::optional<PodcastEpisode> value);
  void setCurrentTime(double value);
  void setDuration(double value);
  void setIsPlaying(bool value);
  void setIsLoadingFeed(bool value);
  void setIsSearching(bool value);
  void setErrorMessage(std::optional<QString> value);
  void setLoadedFeedArtworkURL(std::optional<QUrl> value);

  UserDefaults& defaults_;
  // Members go in reverse order of declaration: the timer first, then the player, then the client.
  std::unique_ptr<PodcastClientProtocol> client_;
  std::unique_ptr<PodcastPlayer> player_;
  QTimer timeObserver_;
  // Starts at 0 and is incremented before use, so the first feed operation holds 1.
  std::uint64_t feedOperationGeneration_ = 0;
  std::uint64_t searchOperationGeneration_ = 0;
  std::optional<QUrl> loadedFeedArtworkURL_;
  std::vector<PodcastSubscription> subscriptions_;
  std::optional<QString> selectedSubscriptionID_;
  std::vector<PodcastEpisode> episodes_;
  std::vector<PodcastSearchResult> searchResults_;
  // A full copy and not an index into episodes_, so the playing episode survives the loading of
  // another show's feed.
  std::optional<PodcastEpisode> currentEpisode_;
  double currentTime_ = 0;
  double duration_ = 0;
  bool isPlaying_ = false;
  bool isLoadingFeed_ = false;
  bool isSearching_ = false;
  std::optional<QString> errorMessage_;
  bool closing_ = false;
};

}  // namespace Orvanta
