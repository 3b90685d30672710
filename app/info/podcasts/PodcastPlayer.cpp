/*
 * Turns an episode's address into something the engine can play. replaceItem numbers each new item
 * and starts open, a coroutine that vets a network address, wraps it in a relay address, loads the
 * asset and hands its sound to the engine. Another replaceItem can overtake open at each wait, so
 * it compares its own number with item_ on waking. Play and seek requests made meanwhile rest in
 * wantsPlay_ and pendingSeek_ until ready_ is set. The outcome is kept in resolved_ and sent as
 * itemResolved, and loadDuration answers from either.
 */
#include "app/info/podcasts/PodcastPlayer.h"

#include <QLoggingCategory>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "app/info/podcasts/PodcastFeedParser.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaPlayer.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(podcastPlayerLog, "orvanta.podcasts")

constexpr int podcastSoundTrack = 1;
// Bounds what a server that ignores the one-byte range can send: past 65,536 bytes the exchange
// ends with bodyTooLarge, which still carries the address reached.
constexpr qint64 episodeProbeBytes = 64 * 1024;

// Where a streamed episode's address leads once its redirects are followed,
// each vetted; none when one of them is refused or the server is not there.
QCoro::Task<std::optional<QUrl>> vettedEpisodeAddress(QNetworkAccessManager* session, QUrl url) {
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(url);
  exchange.request.setRawHeader("Range", "bytes=0-0");
  exchange.maximumBodyBytes = episodeProbeBytes;
  exchange.schemes = HTTPSchemes::httpOrHTTPS;
  exchange.addresses = HTTPAddresses::publicOnly;
  auto probing = performExchange(session, std::move(exchange));
  const HTTPExchangeResult result = co_await std::move(probing);
  if (result) co_return std::optional<QUrl>(result->url);
  // An answer over the probe's size (a server that ignores the range) was reached all the same.
  if (result.error().error == HTTPExchangeError::bodyTooLarge) co_return std::optional<QUrl>(result.error().url);
  qCInfo(podcastPlayerLog) << "episode not reached:" << message(result.error().error).data();
  co_return std::nullopt;
}

// Null when the asset has no audio track or the composition refuses it; open reports both as no
// sound. Other tracks, such as a picture, are left out.
std::shared_ptr<const MediaPlayerItem> soundItem(const MediaAsset& asset) {
  const MediaTrack* track = asset.firstTrack(MediaTrackKind::audio);
  if (track == nullptr) return nullptr;
  auto item = std::make_shared<MediaPlayerItem>();
  item->composition.addTrack(MediaTrackKind::audio, podcastSoundTrack);
  const MediaTimeRange whole{track->timeRange.start, asset.duration};
  if (!item->composition.insertTimeRange(podcastSoundTrack, asset, track->streamIndex, whole, MediaTime{})) {
    return nullptr;
  }
  return item;
}

}  // namespace

// relay_ is given a pointer to session_, so session_ must stay declared before it: members are
// built in that order and destroyed in reverse.
PodcastMediaPlayer::PodcastMediaPlayer(QObject* parent, HTTPAddresses episodes)
    : QObject(parent), player_(std::make_unique<MediaPlayer>()), episodes_(episodes), relay_(&session_, episodes) {
  connect(player_.get(), &MediaPlayer::playbackEnded, this, [this] { wantsPlay_ = false; });
  connect(player_.get(), &MediaPlayer::failed, this, [this](const MediaError& error) {
    qCInfo(podcastPlayerLog) << "episode stopped:" << error.description();
    wantsPlay_ = false;
  });
}

PodcastMediaPlayer::~PodcastMediaPlayer() { settleWaiting(item_); }

// A length still awaited for a replaced item ends as none.
void PodcastMediaPlayer::settleWaiting(PodcastPlayerItem item) {
  if (item != 0 && !resolved_) emit itemResolved(item, std::nullopt);
}

PodcastPlayerItem PodcastMediaPlayer::replaceItem(std::optional<QUrl> url) {
  // Both are read before the reset below wipes them. The signal for the old item goes out only
  // once the new state is in place, so a slot that asks for currentItem() gets the new number.
  const PodcastPlayerItem replaced = item_;
  const bool wasResolved = resolved_.has_value();
  player_->replaceItem(nullptr);
  relay_.clear();
  ready_ = false;
  wantsPlay_ = false;
  pendingSeek_ = 0;
  resolved_.reset();
  // nextItem_ only grows, so a number is not reused after the player was emptied: item 1, then 0
  // for none, then item 2. A late open for item 1 can't mistake itself for the current one.
  item_ = url ? ++nextItem_ : 0;
  if (replaced != 0 && !wasResolved) emit itemResolved(replaced, std::nullopt);
  if (!url) return 0;
  // The task runs on after its handle is dropped. It can even settle before this returns, and then
  // resolved_ holds the answer for a later loadDuration.
  [[maybe_unused]] auto opening = open(item_, *url);
  return item_;
}

QCoro::Task<void> PodcastMediaPlayer::open(PodcastPlayerItem item, QUrl url) {
  QPointer<PodcastMediaPlayer> self(this);
  QString address = url.toLocalFile();
  if (!url.isLocalFile()) {
    std::optional<QUrl> reached = url;
    if (episodes_ != HTTPAddresses::any) {
      auto vetting = vettedEpisodeAddress(&session_, url);
      reached = co_await std::move(vetting);
      // Silent, because whoever replaced the item or destroyed the player has already sent its
      // itemResolved.
      if (!self || item_ != item) co_return;
    }
    // The engine reads only from the relay: it resolves no name and follows no redirect of its own.
    const std::optional<QUrl> relayed = reached ? relay_.relay(*reached) : std::nullopt;
    if (!relayed) {
      settleUnplayable(item);
      co_return;
    }
    address = relayed->toString(QUrl::FullyEncoded);
  }
  auto loading = MediaAsset::load(address);
  auto asset = co_await std::move(loading);
  if (!self || item_ != item) co_return;
  std::shared_ptr<const MediaPlayerItem> playable = asset ? soundItem(*asset) : nullptr;
  if (!playable) {
    qCInfo(podcastPlayerLog) << "episode not playable:" << (asset ? QStringLiteral("no sound") : asset.error().description());
    settleUnplayable(item);
    co_return;
  }
  const double length = asset->duration.seconds();
  player_->replaceItem(playable);
  ready_ = true;
  // Seek comes before play, so that playback doesn't start from the beginning. A seek(90) made
  // while opening is applied here as 90 seconds.
  if (pendingSeek_ > 0) [[maybe_unused]] auto seeking = player_->seek(MediaTime::fromSeconds(pendingSeek_, 600));
  if (wantsPlay_) player_->play();
  // Stored before the signal, so a slot that calls loadDuration gets the length at once instead of
  // waiting for a signal already gone. The emit stays last, since a slot may replace the item.
  resolved_ = std::optional<double>(length);
  emit itemResolved(item, length);
}

void PodcastMediaPlayer::settleUnplayable(PodcastPlayerItem item) {
  wantsPlay_ = false;
  // The outer optional is set and the inner one empty: answered, but without a length. play()
  // refuses an item in this state.
  resolved_ = std::optional<double>();
  emit itemResolved(item, std::nullopt);
}

void PodcastMediaPlayer::play() {
  // An item already found unplayable (a refused address is known at once) stays stopped.
  if (item_ == 0 || (resolved_ && !*resolved_)) return;
  wantsPlay_ = true;
  if (ready_) player_->play();
}

void PodcastMediaPlayer::pause() {
  wantsPlay_ = false;
  player_->pause();
}

double PodcastMediaPlayer::rate() const { return wantsPlay_ ? 1.0 : 0.0; }

void PodcastMediaPlayer::seek(double seconds) {
  if (!ready_) {
    // Only the latest request is kept, and currentTime() reports it until the item is ready.
    pendingSeek_ = seconds;
    return;
  }
  [[maybe_unused]] auto seeking = player_->seek(MediaTime::fromSeconds(seconds, 600));
}

double PodcastMediaPlayer::currentTime() const { return ready_ ? player_->currentTime().seconds() : pendingSeek_; }

QCoro::Task<std::optional<double>> PodcastMediaPlayer::loadDuration(PodcastPlayerItem item) {
  QPointer<PodcastMediaPlayer> self(this);
  while (self && item_ == item) {
    if (resolved_) co_return std::optional<double>(*resolved_);
    auto [resolvedItem, duration] = co_await qCoro(this, &PodcastMediaPlayer::itemResolved);
    // The signal is also sent for other items, and those send the loop back to its test. The
    // answer is taken from the signal's arguments, because for a replaced item resolved_ has
    // already been reset.
    if (resolvedItem == item) co_return std::optional<double>(duration);
  }
  co_return std::nullopt;
}

}  // namespace Orvanta
