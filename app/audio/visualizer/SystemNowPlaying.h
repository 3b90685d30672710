#pragma once
// What the machine is playing, for the visualizer card's now-playing row:
// the item shown (title, artist, album, artwork, playing or paused), the
// client that asks the media players for it and sends them the transport
// commands, and the observed service that polls the client while the card
// is on screen.
//
// Owner: the service, the capture service (for the whole run); it owns its
// client. Thread: the service the main thread; the client's answers resume
// there.
// Failures: a player that is missing, refuses or does not answer gives no
// item; nothing is reported.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {

struct SystemNowPlayingItem {
  // Trimmed, never empty.
  QString title;
  std::optional<QString> artist;
  std::optional<QString> album;
  // The artwork file's bytes and their picture, decoded off the main thread.
  std::optional<QByteArray> artworkData;
  QImage artwork;
  std::optional<bool> isPlaying;

  // Artist and album, each where present, joined by " · ".
  std::optional<QString> subtitle() const;

  // The picture follows from the bytes, so the bytes decide.
  friend bool operator==(const SystemNowPlayingItem& a, const SystemNowPlayingItem& b) {
    return a.title == b.title && a.artist == b.artist && a.album == b.album && a.artworkData == b.artworkData &&
           a.isPlaying == b.isPlaying;
  }
};

// The transport commands' numbers.
enum class SystemNowPlayingCommand { previousTrack = 5, togglePlayPause = 2, nextTrack = 4 };

// An item from a media player's metadata ("xesam:title", "xesam:artist" as a
// list or a text, "xesam:album") and its playback status ("Playing",
// "Paused", "Stopped"; anything else unknown): none without a title that
// is more than white space. The artwork is left to the caller.
std::optional<SystemNowPlayingItem> nowPlayingItemFromMetadata(const QVariantMap& metadata,
                                                               const QString& playbackStatus);

class SystemNowPlayingClient {
 public:
  virtual ~SystemNowPlayingClient() = default;
  // Always answers, within its own time limits.
  virtual QCoro::Task<std::optional<SystemNowPlayingItem>> fetchNowPlaying() = 0;
  virtual bool canSendCommands() const = 0;
  // True when the player took the command.
  virtual QCoro::Task<bool> send(SystemNowPlayingCommand command) = 0;
};

class SystemNowPlayingService : public QObject {
  Q_OBJECT
 public:
  static constexpr double pollIntervalSeconds = 2.0;
  static constexpr double minimumRefreshSpacingSeconds = 1.5;
  static constexpr double refreshAfterCommandSeconds = 0.35;

  SystemNowPlayingService(std::unique_ptr<SystemNowPlayingClient> client, std::shared_ptr<Clock> clock,
                          QObject* parent = nullptr);
  ~SystemNowPlayingService() override;

  const std::optional<SystemNowPlayingItem>& item() const { return item_; }
  Q_SIGNAL void itemChanged();
  // Called when an item comes or goes (not when one replaces another).
  std::function<void()> availabilityDidChange;

  // The card's polling: a fetch now unless one ran lately, then a check
  // every 2 s until stopMonitoring(). Several monitors share one loop.
  void startMonitoring();
  void stopMonitoring();
  bool isMonitoring() const { return monitors_ > 0; }
  bool refreshIsInFlight() const { return refreshIsInFlight_; }

  bool canSendCommands() const { return client_->canSendCommands(); }
  // An accepted command fetches the item again 0.35 s later.
  QCoro::Task<void> send(SystemNowPlayingCommand command);

 private:
  void poll();
  void schedulePoll();
  void fetchAndApply();
  QCoro::Task<void> fetch();
  void apply(std::optional<SystemNowPlayingItem> item);

  std::unique_ptr<SystemNowPlayingClient> client_;
  std::shared_ptr<Clock> clock_;
  std::optional<SystemNowPlayingItem> item_;
  bool refreshIsInFlight_ = false;
  std::optional<double> lastRefreshUptime_;
  int monitors_ = 0;
  std::unique_ptr<ClockTimer> pollTimer_;
  std::unique_ptr<ClockTimer> soonTimer_;
};

}  // namespace Orvanta
