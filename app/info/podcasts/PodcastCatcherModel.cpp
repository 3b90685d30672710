/*
 * Holds the podcast subscriptions, search, feed loading and playback as observed properties, and
 * keeps the subscriptions and the selection in the user defaults. Searches and feed operations are
 * coroutines that each carry a generation number; one that resumes after a newer operation began
 * drops its result and leaves the busy flag to the newer one. Each also checks after its wait that
 * the model still exists. Playback goes through the player, which a timer polls for position and
 * state while an item is loaded.
 */
#include "app/info/podcasts/PodcastCatcherModel.h"

#include <cmath>

#include "app/info/podcasts/PodcastFeedParser.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/SettingsList.h"
#include "app/platform/settings/UserDefaults.h"
#include "core/JSONWriter.h"

namespace Orvanta {

// Subscriptions and selection are read straight into the members, without signals. No feed is
// fetched here; loadSelectedFeedIfNeeded does that when called.
PodcastCatcherModel::PodcastCatcherModel(UserDefaults& defaults, std::unique_ptr<PodcastClientProtocol> client,
                                         std::unique_ptr<PodcastPlayer> player, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      client_(std::move(client)),
      player_(std::move(player)),
      subscriptions_(readSettingsList(defaults, subscriptionsKey, &decodePodcastSubscription)),
      selectedSubscriptionID_(defaults.string(selectionKey)) {
  // The observer runs only while the player holds an item.
  timeObserver_.setInterval(timeObserverIntervalMs);
  connect(&timeObserver_, &QTimer::timeout, this, &PodcastCatcherModel::observeTime);
}

// The player goes first, while the model is whole: a length load it
// settles on the way out finds the model closing and does nothing.
PodcastCatcherModel::~PodcastCatcherModel() {
  // The flag is needed besides the coroutines' QPointer, which still counts the model as alive
  // while this destructor's body runs.
  closing_ = true;
  timeObserver_.stop();
  player_.reset();
}

// Null without a selection and also when the stored id matches no subscription. The pointer leads
// into the subscription list and is void once that list is replaced, so a caller that waits must
// copy the subscription first.
const PodcastSubscription* PodcastCatcherModel::selectedSubscription() const {
  if (!selectedSubscriptionID_) return nullptr;
  for (const PodcastSubscription& subscription : subscriptions_) {
    if (subscription.id == *selectedSubscriptionID_) return &subscription;
  }
  return nullptr;
}

// The nearest source wins: the current episode's own picture, then the loaded feed's, then the
// selected subscription's. An episode without a picture thus shows its feed's.
std::optional<QUrl> PodcastCatcherModel::displayArtworkURL() const {
  if (currentEpisode_ && currentEpisode_->artworkURL) return currentEpisode_->artworkURL;
  if (loadedFeedArtworkURL_) return loadedFeedArtworkURL_;
  if (const auto* selected = selectedSubscription()) return selected->artworkURL;
  return std::nullopt;
}

// Writes the member list, so it must follow setSubscriptions. If encoding fails, the list stored
// earlier stays in place.
void PodcastCatcherModel::saveSubscriptions() {
  const auto written = KestrelwoodCore::writeJSON(encodePodcastSubscriptions(subscriptions_));
  if (!written) return;
  defaults_.set(subscriptionsKey, QByteArray::fromStdString(*written));
}

// No selection removes the entry, so the next start reads an absent value rather than an empty id.
void PodcastCatcherModel::storeSelection(const std::optional<QString>& id) {
  if (id) {
    defaults_.set(selectionKey, *id);
  } else {
    defaults_.removeObject(selectionKey);
  }
}

// Search

QCoro::Task<void> PodcastCatcherModel::search(QString query, std::stop_token stop) {
  if (stop.stop_requested()) co_return;
  const QString term = query.trimmed();
  // Counts characters as the reader sees them, after trimming: "a" clears the search, "ab" starts
  // one. Clearing also retires a search still running, which could otherwise fill the list later.
  if (graphemeCount(term) < 2) {
    clearSearch();
    co_return;
  }
  const std::uint64_t generation = ++searchOperationGeneration_;
  setIsSearching(true);
  setErrorMessage(std::nullopt);
  QPointer<PodcastCatcherModel> self(this);
  auto results = co_await client_->searchPodcasts(term, stop);
  if (!self) co_return;
  // If search 5 is still waiting when search 6 starts, 5 resumes with a number that no longer
  // matches, so neither its results nor its error are shown.
  const bool current = generation == searchOperationGeneration_;
  if (results) {
    if (current && !stop.stop_requested()) setSearchResults(std::move(*results));
  } else if (current && !stop.stop_requested() && !results.error().isCancellation()) {
    // A real failure empties the list, so that old results do not stand beside the new error. A
    // stopped or cancelled search leaves the earlier results and says nothing.
    setSearchResults({});
    setErrorMessage(results.error().text);
  }
  // Only the newest search lowers the flag; an older one would hide that its successor is still at
  // work.
  if (current) setIsSearching(false);
}

// Raising the number makes a running search outdated, and an outdated search no longer lowers the
// busy flag, so that is done here. The error message is shared with the feed operations and is
// cleared as well.
void PodcastCatcherModel::clearSearch() {
  ++searchOperationGeneration_;
  setSearchResults({});
  setIsSearching(false);
  setErrorMessage(std::nullopt);
}

// Subscriptions and feeds

QCoro::Task<void> PodcastCatcherModel::addFeed(QString urlString, std::stop_token stop) {
  if (stop.stop_requested()) co_return;
  const QString text = urlString.trimmed();
  const QUrl url(text, QUrl::StrictMode);
  // A bad address is refused before a new generation is taken, so a feed already loading goes on
  // undisturbed.
  if (text.isEmpty() || !url.isValid()) {
    setErrorMessage(message(PodcastCatcherError::invalidFeedURL));
    co_return;
  }
  const std::uint64_t generation = advanceFeedGeneration();
  co_await subscribe(text, url, PodcastFeedAddress::typed, std::nullopt, QString(), std::nullopt, generation, stop);
}

// The subscription's id is the feed's text as the result gave it, or the URL's text if that is
// empty. Title, author and artwork come from the result and take precedence over the feed's own.
QCoro::Task<void> PodcastCatcherModel::addSearchResult(PodcastSearchResult result, std::stop_token stop) {
  if (stop.stop_requested()) co_return;
  const std::uint64_t generation = advanceFeedGeneration();
  QString id = result.feedText.isEmpty() ? absoluteURLText(result.feedURL) : result.feedText;
  co_await subscribe(std::move(id), result.feedURL, PodcastFeedAddress::fetched, result.title, result.author,
                     result.artworkURL, generation, stop);
}

// Fetches first and subscribes only with a feed in hand, so a failed, stopped or outdated attempt
// leaves the list, the selection and the stored settings as they were.
QCoro::Task<void> PodcastCatcherModel::subscribe(QString id, QUrl feedURL, PodcastFeedAddress address,
                                                 std::optional<QString> title, QString author,
                                                 std::optional<QUrl> artworkURL, std::uint64_t generation,
                                                 std::stop_token stop) {
  if (stop.stop_requested() || generation != feedOperationGeneration_) co_return;
  setIsLoadingFeed(true);
  setErrorMessage(std::nullopt);
  QPointer<PodcastCatcherModel> self(this);
  auto feed = co_await client_->fetchFeed(feedURL, address, stop);
  if (!self) co_return;
  const bool current = generation == feedOperationGeneration_;
  if (!feed) {
    if (current && !stop.stop_requested() && !feed.error().isCancellation()) setErrorMessage(feed.error().text);
    if (current) setIsLoadingFeed(false);
    co_return;
  }
  // A stopped operation that is still the newest has no successor to lower the loading flag, so it
  // does so itself.
  if (!current || stop.stop_requested()) {
    if (current) setIsLoadingFeed(false);
    co_return;
  }
  // A given title of nothing but spaces counts as none, and the feed's title is used.
  const QString trimmedTitle = title ? title->trimmed() : QString();
  // The address's text as given: addresses that differ in any character are
  // two subscriptions.
  PodcastSubscription subscription{id, trimmedTitle.isEmpty() ? feed->title : trimmedTitle,
                                   author.isEmpty() ? feed->author : author, feedURL,
                                   artworkURL ? artworkURL : feed->artworkURL, address};
  // Adding a known id replaces its entry and moves it to the front: A, B, C with B added again
  // becomes B, A, C. The work is done on a copy because the setter compares old and new to decide
  // whether to announce a change.
  std::vector<PodcastSubscription> list = subscriptions_;
  std::erase_if(list, [&](const PodcastSubscription& each) { return each.id == subscription.id; });
  list.insert(list.begin(), subscription);
  setSubscriptions(std::move(list));
  saveSubscriptions();
  setSelectedSubscriptionID(subscription.id);
  storeSelection(subscription.id);
  setEpisodes(std::move(feed->episodes));
  // Here the feed's own picture comes first, while the subscription above prefers the one given by
  // the search result.
  setLoadedFeedArtworkURL(feed->artworkURL ? feed->artworkURL : subscription.artworkURL);
  setSearchResults({});
  setIsLoadingFeed(false);
}

QCoro::Task<void> PodcastCatcherModel::selectSubscription(QString id, std::stop_token stop) {
  if (stop.stop_requested()) co_return;
  const auto found = std::ranges::find(subscriptions_, id, &PodcastSubscription::id);
  if (found == subscriptions_.end()) co_return;
  // Copied, because the iterator leads into the list, which may be replaced while the feed is
  // loading.
  const PodcastSubscription subscription = *found;
  // The selection and its known picture change at once and are stored before the fetch, so they
  // hold even if the feed fails. The episodes listed before stay until the new feed or an error
  // replaces them.
  setSelectedSubscriptionID(subscription.id);
  setLoadedFeedArtworkURL(subscription.artworkURL);
  storeSelection(subscription.id);
  const std::uint64_t generation = advanceFeedGeneration();
  co_await loadFeed(subscription, generation, stop);
}

QCoro::Task<void> PodcastCatcherModel::loadFeed(PodcastSubscription subscription, std::uint64_t generation,
                                                std::stop_token stop) {
  // The number is checked on entry too, for the load that removeSelectedSubscription queues: if
  // another feed operation began before its turn came, it ends here.
  if (stop.stop_requested() || generation != feedOperationGeneration_) co_return;
  setIsLoadingFeed(true);
  setErrorMessage(std::nullopt);
  QPointer<PodcastCatcherModel> self(this);
  auto feed = co_await client_->fetchFeed(subscription.feedURL, subscription.feedAddress, stop);
  if (!self) co_return;
  const bool current = generation == feedOperationGeneration_;
  if (feed) {
    if (current && !stop.stop_requested()) {
      setEpisodes(std::move(feed->episodes));
      setLoadedFeedArtworkURL(feed->artworkURL ? feed->artworkURL : subscription.artworkURL);
    }
  } else if (current && !stop.stop_requested() && !feed.error().isCancellation()) {
    // On a real failure the episodes are emptied, since they may belong to another subscription,
    // and the picture falls back to the subscription's stored one.
    setEpisodes({});
    setLoadedFeedArtworkURL(subscription.artworkURL);
    setErrorMessage(feed.error().text);
  }
  if (current) setIsLoadingFeed(false);
}

QCoro::Task<void> PodcastCatcherModel::loadSelectedFeedIfNeeded(std::stop_token stop) {
  // Listed episodes count as loaded, so repeated calls cost nothing. A feed that brought no
  // episodes is fetched again at the next call.
  if (stop.stop_requested() || !episodes_.empty()) co_return;
  const PodcastSubscription* selected = selectedSubscription();
  if (selected == nullptr) co_return;
  const PodcastSubscription subscription = *selected;
  const std::uint64_t generation = advanceFeedGeneration();
  co_await loadFeed(subscription, generation, stop);
}

void PodcastCatcherModel::removeSelectedSubscription() {
  if (!selectedSubscriptionID_) return;
  // Taken first, so that a feed still loading for the removed subscription cannot put its episodes
  // back.
  const std::uint64_t generation = advanceFeedGeneration();
  std::vector<PodcastSubscription> list = subscriptions_;
  // Compares with the selected id, so the selection may change only after this. With A, B, C and B
  // selected, A and C remain and A becomes the selection.
  std::erase_if(list, [this](const PodcastSubscription& each) { return each.id == *selectedSubscriptionID_; });
  setSubscriptions(std::move(list));
  saveSubscriptions();
  std::optional<PodcastSubscription> next;
  if (!subscriptions_.empty()) next = subscriptions_.front();
  setSelectedSubscriptionID(next ? std::optional(next->id) : std::nullopt);
  storeSelection(selectedSubscriptionID_);
  setEpisodes({});
  setLoadedFeedArtworkURL(next ? next->artworkURL : std::nullopt);
  // Playback ends whichever podcast the current episode came from.
  stop();
  // The load retired above will not lower this flag any more.
  setIsLoadingFeed(false);
  setErrorMessage(std::nullopt);
  if (!next) return;
  // The next feed's load starts from the event loop, after the caller has finished. It carries the
  // generation taken above and a stop token that never asks to stop.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<PodcastCatcherModel>(this), subscription = *next, generation] {
        if (!self) return;
        [[maybe_unused]] auto loading = self->loadFeed(subscription, generation, {});
      },
      Qt::QueuedConnection);
}

// Playback

void PodcastCatcherModel::followItem() {
  // Item 0 means that the player holds nothing. This must run after each replaceItem; a timer
  // already running is left alone, so its current interval is not begun anew.
  if (player_->currentItem() != 0) {
    if (!timeObserver_.isActive()) timeObserver_.start();
  } else {
    timeObserver_.stop();
  }
}

// A position that is not finite keeps the last one shown, and a negative one shows as 0. The
// playing state is read from the player's rate, so a player that stops by itself is noticed at the
// next tick.
void PodcastCatcherModel::observeTime() {
  const double time = player_->currentTime();
  if (std::isfinite(time)) setCurrentTime(time < 0 ? 0 : time);
  setIsPlaying(player_->rate() > 0);
}

void PodcastCatcherModel::play(const PodcastEpisode& episode) {
  setCurrentEpisode(episode);
  setCurrentTime(0);
  // A missing or unusable length becomes 0, which stands for unknown: seek then sets no upper
  // limit.
  setDuration(episode.duration && isUsablePodcastTime(*episode.duration) ? *episode.duration : 0);
  // The returned item number lets loadLength tell later whether this episode is still the loaded
  // one.
  const PodcastPlayerItem item = player_->replaceItem(episode.audioURL);
  player_->play();
  followItem();
  setIsPlaying(true);
  [[maybe_unused]] auto loading = loadLength(item);
}

// The feed's stated length shows at once; the file's own replaces it,
// unless another item took this one's place meanwhile.
QCoro::Task<void> PodcastCatcherModel::loadLength(PodcastPlayerItem item) {
  QPointer<PodcastCatcherModel> self(this);
  const auto length = co_await player_->loadDuration(item);
  // A length of 0 is refused as well, since it would replace the feed's stated length with
  // "unknown".
  if (!self || closing_ || !length || !isUsablePodcastTime(*length) || *length == 0) co_return;
  if (player_->currentItem() == item) setDuration(*length);
}

// The item stays loaded, so togglePlayback can resume at the same position.
void PodcastCatcherModel::pause() {
  player_->pause();
  setIsPlaying(false);
}

// Pauses what is playing, resumes the current episode, or, with none chosen, starts the first one
// listed. With no episodes either, nothing happens.
void PodcastCatcherModel::togglePlayback() {
  if (isPlaying_) {
    pause();
    return;
  }
  if (!currentEpisode_) {
    if (!episodes_.empty()) play(episodes_.front());
    return;
  }
  player_->play();
  setIsPlaying(true);
}

// Limits the target to the episode: with a length of 100, 130 becomes 100 and -5 becomes 0; with
// an unknown length 130 stays 130. The new position is shown at once instead of at the next tick.
void PodcastCatcherModel::seek(double seconds) {
  if (!std::isfinite(seconds)) return;
  const double low = seconds < 0 ? 0 : seconds;
  const double target = duration_ > 0 ? std::min(low, duration_) : low;
  if (!isUsablePodcastTime(target)) return;
  player_->seek(target);
  setCurrentTime(target);
}

// The item is removed before followItem, which then finds the player empty and stops the timer.
void PodcastCatcherModel::stop() {
  player_->pause();
  player_->replaceItem(std::nullopt);
  followItem();
  setCurrentEpisode(std::nullopt);
  setCurrentTime(0);
  setDuration(0);
  setIsPlaying(false);
}

// The position is the last one observed or sought, not asked of the player anew. Subscriptions and
// selection are left out because the user defaults already hold them.
PodcastRestartState PodcastCatcherModel::restartState() const {
  return {episodes_, currentEpisode_, currentTime_, duration_, loadedFeedArtworkURL_, isPlaying_};
}

// Starts from a stopped player, then brings back the episode list and picture even when no episode
// was current. The length must be set before seek, which limits the position by it. The file's own
// length is not loaded again; the saved one is used.
void PodcastCatcherModel::restore(const PodcastRestartState& state) {
  stop();
  setEpisodes(state.episodes);
  setLoadedFeedArtworkURL(state.artworkURL);
  if (!state.currentEpisode) return;
  setCurrentEpisode(state.currentEpisode);
  setDuration(isUsablePodcastTime(state.duration) ? state.duration : 0);
  player_->replaceItem(state.currentEpisode->audioURL);
  followItem();
  seek(state.currentTime);
  setIsPlaying(state.wasPlaying);
  if (state.wasPlaying) player_->play();
}

// Observed properties: a change is announced only when the value differs.

#define ORVANTA_PODCAST_SETTER(setter, member, signal, Type) \
  void PodcastCatcherModel::setter(Type value) {             \
    if (member == value) return;                             \
    member = std::move(value);                               \
    emit signal();                                           \
  }

// Each setter stores the value before it emits, so a listener that reads the property sees the new
// one. The comparison spares listeners needless updates, such as timer ticks that bring the same
// position.
ORVANTA_PODCAST_SETTER(setSubscriptions, subscriptions_, subscriptionsChanged, std::vector<PodcastSubscription>)
ORVANTA_PODCAST_SETTER(setSelectedSubscriptionID, selectedSubscriptionID_, selectedSubscriptionIDChanged,
                       std::optional<QString>)
ORVANTA_PODCAST_SETTER(setEpisodes, episodes_, episodesChanged, std::vector<PodcastEpisode>)
ORVANTA_PODCAST_SETTER(setSearchResults, searchResults_, searchResultsChanged, std::vector<PodcastSearchResult>)
ORVANTA_PODCAST_SETTER(setCurrentEpisode, currentEpisode_, currentEpisodeChanged, std::optional<PodcastEpisode>)
ORVANTA_PODCAST_SETTER(setCurrentTime, currentTime_, currentTimeChanged, double)
ORVANTA_PODCAST_SETTER(setDuration, duration_, durationChanged, double)
ORVANTA_PODCAST_SETTER(setIsPlaying, isPlaying_, isPlayingChanged, bool)
ORVANTA_PODCAST_SETTER(setIsLoadingFeed, isLoadingFeed_, isLoadingFeedChanged, bool)
ORVANTA_PODCAST_SETTER(setIsSearching, isSearching_, isSearchingChanged, bool)
ORVANTA_PODCAST_SETTER(setErrorMessage, errorMessage_, errorMessageChanged, std::optional<QString>)
ORVANTA_PODCAST_SETTER(setLoadedFeedArtworkURL, loadedFeedArtworkURL_, loadedFeedArtworkURLChanged,
                       std::optional<QUrl>)

#undef ORVANTA_PODCAST_SETTER

}  // namespace Orvanta
