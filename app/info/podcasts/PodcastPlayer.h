#pragma once
// What the catcher needs of a player: one item made from an address, play,
// pause, seek at timescale 600, the rate, the position, and the item's
// length loaded asynchronously. PodcastMediaPlayer is the media engine's
// player behind it; tests give their own.
//
// Owner: the catcher. Thread: main thread only. A source that cannot be
// read stops playback (the rate falls to 0); nothing else fails.
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/info/podcasts/PodcastEpisodeRelay.h"
#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

class MediaPlayer;

// An item's identity; 0 is none.
using PodcastPlayerItem = std::uint64_t;

class PodcastPlayer {
 public:
  virtual ~PodcastPlayer() = default;
  // None empties the player. The new item starts paused.
  virtual PodcastPlayerItem replaceItem(std::optional<QUrl> url) = 0;
  virtual PodcastPlayerItem currentItem() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // 1 while playing or asked to play, 0 otherwise.
  virtual double rate() const = 0;
  virtual void seek(double seconds) = 0;
  virtual double currentTime() const = 0;
  // The item's own length in seconds; none when it cannot be read.
  virtual QCoro::Task<std::optional<double>> loadDuration(PodcastPlayerItem item) = 0;
};

// The engine's player over a streamed or local sound file: the file is
// opened on the thread pool, then handed to the player; seeks and play
// asked for meanwhile apply when it is ready. A streamed episode's address
// comes from the feed: its host and redirects are vetted first (public
// addresses only), and the engine reads where they led through the relay,
// never from the network itself.
class PodcastMediaPlayer final : public QObject, public PodcastPlayer {
  Q_OBJECT

 public:
  // `episodes`: any only for a test's own loopback server.
  explicit PodcastMediaPlayer(QObject* parent = nullptr, HTTPAddresses episodes = HTTPAddresses::publicOnly);
  ~PodcastMediaPlayer() override;

  PodcastPlayerItem replaceItem(std::optional<QUrl> url) override;
  PodcastPlayerItem currentItem() const override { return item_; }
  void play() override;
  void pause() override;
  double rate() const override;
  void seek(double seconds) override;
  double currentTime() const override;
  QCoro::Task<std::optional<double>> loadDuration(PodcastPlayerItem item) override;

  MediaPlayer& mediaPlayer() { return *player_; }

 signals:
  // The item's file was opened (its length) or could not be (none).
  void itemResolved(PodcastPlayerItem item, std::optional<double> duration);

 private:
  QCoro::Task<void> open(PodcastPlayerItem item, QUrl url);
  void settleWaiting(PodcastPlayerItem item);
  void settleUnplayable(PodcastPlayerItem item);

  std::unique_ptr<MediaPlayer> player_;
  QNetworkAccessManager session_;
  HTTPAddresses episodes_;
  PodcastEpisodeRelay relay_;
  PodcastPlayerItem item_ = 0;
  PodcastPlayerItem nextItem_ = 0;
  bool ready_ = false;
  bool wantsPlay_ = false;
  double pendingSeek_ = 0;
  std::optional<std::optional<double>> resolved_;
};

}  // namespace Orvanta
