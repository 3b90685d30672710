/*
 * Lists the bus names, asks each MPRIS player for its properties, picks one and builds an item
 * from its metadata, loading artwork on the thread pool. The choice stays in chosenPlayer_, which
 * send() uses, so commands are refused until a fetch has chosen a player. Property signals only
 * number their senders, and that order decides when nobody is playing. The client can be destroyed
 * while a coroutine is suspended, so a QPointer is checked after each await before members are
 * used again.
 */
#include "app/audio/visualizer/MPRISNowPlayingClient.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroDBusPendingCall>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/BoundedPicture.h"

namespace Orvanta {

namespace {

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString mprisPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A{sv} as the bus hands it over: a map whose values may still be wrapped.
QVariantMap variantMap(const QVariant& value) {
  // A nested map can arrive still marshalled as a QDBusArgument, which toMap() would turn into an
  // empty map; it has to be streamed out.
  if (value.canConvert<QDBusArgument>()) {
    QVariantMap map;
    value.value<QDBusArgument>() >> map;
    return map;
  }
  return value.toMap();
}

// Values that are not wrapped pass through unchanged, so callers need not know which form arrived.
QVariant unwrapped(QVariant value) {
  if (value.canConvert<QDBusVariant>()) return value.value<QDBusVariant>().variant();
  return value;
}

struct PlayerAnswer {
  QString name;
  // The unique name the reply came from. Signals carry their sender in the same form, so this, and
  // not the well-known `name`, is the key into lastChange_.
  QString owner;
  QVariantMap properties;
};

}  // namespace

std::optional<NowPlayingArtwork> readNowPlayingArtwork(const QString& address, qint64 largestBytes,
                                                       qint64 maximumPixels) {
  const QUrl url(address);
  if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.host().isEmpty()) return std::nullopt;
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  if (path.isEmpty()) return std::nullopt;
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOFOLLOW refuses a
  // path whose last part is a symbolic link. The type and size are then checked on the open
  // descriptor, so they describe the very file that is read, even if the path is replaced
  // meanwhile.
  const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  QByteArray data;
  bool readable = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestBytes;
  if (readable) {
    data.resize(static_cast<qsizetype>(status.st_size));
    qsizetype done = 0;
    // One read may return fewer bytes than asked. An early end of file or an error leaves the
    // loop, and the length check below then refuses the partial data.
    while (done < data.size()) {
      const auto got = ::read(descriptor, data.data() + done, static_cast<size_t>(data.size() - done));
      if (got <= 0) break;
      done += got;
    }
    readable = done == data.size();
  }
  ::close(descriptor);
  if (!readable || data.isEmpty()) return std::nullopt;
  // The buffer reads from `data` in place, so the bytes may be moved into the result only after
  // decoding.
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  auto image = readBoundedPicture(reader, {.maximumPixels = maximumPixels});
  if (!image) return std::nullopt;
  return NowPlayingArtwork{std::move(data), std::move(*image)};
}

MPRISNowPlayingClient::MPRISNowPlayingClient(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void MPRISNowPlayingClient::propertiesChanged(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  // The signal's first argument names the interface that changed; changes to other interfaces on
  // the same object do not count as player activity.
  if (arguments.isEmpty() || arguments.front().toString() != mprisPlayerInterface) return;
  // A counter gives a strict order without a clock. It starts at 1, leaving 0 to mean that no
  // change was seen.
  lastChange_[message.service()] = ++changeCounter_;
}

QCoro::Task<std::optional<SystemNowPlayingItem>> MPRISNowPlayingClient::fetchNowPlaying() {
  if (!bus_.isConnected()) co_return std::nullopt;
  // Subscribed with the first question, not when made: the bus's own thread
  // answers a subscription, and the client is made before the columns.
  if (!subscribed_) {
    subscribed_ = true;
    // The empty service name matches any sender, so players that appear later are heard without a
    // new subscription.
    bus_.connect(QString(), mprisPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
  }
  QPointer<MPRISNowPlayingClient> self(this);
  const auto listing = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  QDBusPendingCall listCall = bus_.asyncCall(listing, callTimeoutMs);
  const QDBusMessage names = co_await listCall;
  if (!self) co_return std::nullopt;
  if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) {
    chosenPlayer_.clear();
    co_return std::nullopt;
  }
  QStringList players;
  for (const auto& name : names.arguments().front().toStringList()) {
    if (name.startsWith(mprisPrefix)) players.append(name);
  }
  // The order decides ties below: the first playing name wins, and so does the first name when no
  // change was recorded.
  players.sort();
  // Every player is asked at once; each answers or times out on its own.
  std::vector<std::pair<QString, QDBusPendingCall>> calls;
  for (const auto& player : players) {
    auto call = QDBusMessage::createMethodCall(player, mprisPath, propertiesInterface, QStringLiteral("GetAll"));
    call << mprisPlayerInterface;
    calls.emplace_back(player, bus_.asyncCall(call, callTimeoutMs));
  }
  std::vector<PlayerAnswer> answers;
  for (auto& [player, call] : calls) {
    // Copies of a QDBusPendingCall share one call, so this awaits the request already sent. As all
    // the requests run together, three silent players cost about one timeout and not three.
    QDBusPendingCall pending = call;
    const QDBusMessage reply = co_await pending;
    if (!self) co_return std::nullopt;
    // A player that fails or times out is passed over, and the others stay in the running.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
    answers.push_back({player, reply.service(), variantMap(reply.arguments().front())});
  }
  const auto status = [](const PlayerAnswer& answer) {
    return unwrapped(answer.properties.value(QStringLiteral("PlaybackStatus"))).toString();
  };
  // Points into `answers`, which must not grow from here on.
  const PlayerAnswer* chosen = nullptr;
  for (const auto& answer : answers) {
    if (status(answer) == QLatin1String("Playing")) {
      chosen = &answer;
      break;
    }
  }
  if (!chosen) {
    quint64 latest = 0;
    for (const auto& answer : answers) {
      const quint64 change = lastChange_.value(answer.owner, 0);
      // The strict comparison keeps the earlier name on equal numbers: changes 4 and 7 choose the
      // second player, 0 and 0 the first.
      if (!chosen || change > latest) {
        chosen = &answer;
        latest = change;
      }
    }
  }
  if (!chosen) {
    chosenPlayer_.clear();
    co_return std::nullopt;
  }
  // Stored before the metadata is examined, so commands still reach a player whose track has no
  // usable title.
  chosenPlayer_ = chosen->name;
  const QVariantMap metadata = variantMap(unwrapped(chosen->properties.value(QStringLiteral("Metadata"))));
  auto item = nowPlayingItemFromMetadata(metadata, status(*chosen));
  if (!item) co_return std::nullopt;
  const QString artAddress = unwrapped(metadata.value(QStringLiteral("mpris:artUrl"))).toString();
  if (artAddress.startsWith(QLatin1String("file://"))) {
    // The work captures a copy of the address and nothing of the client, so it may finish after
    // the client is gone.
    ThreadPoolWork<std::optional<NowPlayingArtwork>> reading{
        [artAddress] { return readNowPlayingArtwork(artAddress, largestArtworkBytes, largestArtworkPixels); }};
    auto artwork = co_await reading;
    if (!self) co_return std::nullopt;
    if (artwork) {
      item->artworkData = std::move(artwork->data);
      item->artwork = std::move(artwork->image);
    }
  }
  co_return item;
}

QCoro::Task<bool> MPRISNowPlayingClient::send(SystemNowPlayingCommand command) {
  // The message below takes the player's name before the await, so a fetch that chooses another
  // player meanwhile does not redirect this command.
  if (!bus_.isConnected() || chosenPlayer_.isEmpty()) co_return false;
  QString method;
  switch (command) {
    case SystemNowPlayingCommand::previousTrack: method = QStringLiteral("Previous"); break;
    case SystemNowPlayingCommand::togglePlayPause: method = QStringLiteral("PlayPause"); break;
    case SystemNowPlayingCommand::nextTrack: method = QStringLiteral("Next"); break;
  }
  QPointer<MPRISNowPlayingClient> self(this);
  QDBusPendingCall call =
      bus_.asyncCall(QDBusMessage::createMethodCall(chosenPlayer_, mprisPath, mprisPlayerInterface, method), callTimeoutMs);
  const QDBusMessage reply = co_await call;
  // True says that the player answered without an error, not that playback has changed.
  co_return self && reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace Orvanta
