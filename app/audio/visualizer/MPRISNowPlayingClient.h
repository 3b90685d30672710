#pragma once
// Now playing over MPRIS on the session bus: of the players named
// "org.mpris.MediaPlayer2.*", the one whose PlaybackStatus is Playing,
// else the one whose properties changed last, else the first by name. Its
// Metadata gives the item; the transport commands go to the player the last
// fetch chose (Previous, PlayPause, Next). Every call waits at most 2 s, so
// a player that never answers gives no item and the polling goes on.
//
// Artwork only from a "file://" mpris:artUrl that names a regular file of
// at most 4 MiB, read and decoded on the thread pool under a size limit;
// any other address is never fetched.
//
// Owner: the now-playing service. Thread: main thread; the bus answers
// resume there.
// Failures: no bus, no player or no answer: no item, commands refused.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>

#include "app/audio/visualizer/SystemNowPlaying.h"

namespace Orvanta {

class MPRISNowPlayingClient : public QObject, public SystemNowPlayingClient {
  Q_OBJECT
 public:
  static constexpr int callTimeoutMs = 2'000;
  static constexpr qint64 largestArtworkBytes = 4 * 1024 * 1024;
  // 64 MiB decoded at four bytes a pixel; a larger header is refused unread.
  static constexpr qint64 largestArtworkPixels = 16LL * 1024 * 1024;

  explicit MPRISNowPlayingClient(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  QCoro::Task<std::optional<SystemNowPlayingItem>> fetchNowPlaying() override;
  bool canSendCommands() const override { return bus_.isConnected(); }
  QCoro::Task<bool> send(SystemNowPlayingCommand command) override;

  // The player the last fetch chose; empty when none.
  const QString& chosenPlayer() const { return chosenPlayer_; }

 private:
  Q_SLOT void propertiesChanged(const QDBusMessage& message);

  QDBusConnection bus_;
  QString chosenPlayer_;
  // Unique bus names by the order of their last property change.
  QHash<QString, quint64> lastChange_;
  quint64 changeCounter_ = 0;
  bool subscribed_ = false;
};

// The artwork of a "file://" address: the picture of a regular file of at
// most `largestBytes` whose header states at most `maximumPixels`; nothing for any
// other address or file. Blocking; run off the main thread.
struct NowPlayingArtwork {
  QByteArray data;
  QImage image;
};
std::optional<NowPlayingArtwork> readNowPlayingArtwork(const QString& address, qint64 largestBytes,
                                                       qint64 maximumPixels);

}  // namespace Orvanta
