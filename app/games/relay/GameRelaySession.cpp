#include "app/games/relay/GameRelaySession.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <cmath>

#include "app/platform/clocks/Clock.h"
#include "core/JSONWriter.h"

namespace Orvanta {
namespace {

const QString idleText = QStringLiteral("Play with a friend in the same world.");

bool isHexToken(const QString& token) {
  if (token.size() != 64) return false;
  // The ASCII test first: isxdigit is only defined on values a char holds.
  return std::ranges::all_of(token, [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); });
}

// The relay adds ,"sender":"<id>" to a member's frame; ids are short, and
// the slack covers a relay that writes spaces or escapes.
qsizetype senderOverhead(const std::string& id) {
  return static_cast<qsizetype>(std::string_view(R"(, "sender": "")").size() + 6 * id.size()) + 16;
}

constexpr qsizetype maximumMemberID = 128;

// Counts the "sender" keys of a frame's top level. The relay adds one to
// every member's frame, so a second one is the member's own, and which of
// the two a parser keeps is no rule to trust.
class SenderKeys {
 public:
  int count = 0;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(nlohmann::json::number_integer_t) { return true; }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
  bool start_object(std::size_t) { return ++depth_ > 0; }
  bool end_object() { return --depth_ >= 0; }
  bool start_array(std::size_t) { return ++depth_ > 0; }
  bool end_array() { return --depth_ >= 0; }
  bool key(std::string& key) {
    if (depth_ == 1 && key == "sender") ++count;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  int depth_ = 0;
};

int senderKeyCount(std::string_view text) {
  SenderKeys keys;
  (void)nlohmann::json::sax_parse(text.begin(), text.end(), &keys);
  return keys.count;
}

const QString handshakeTimedOut = QStringLiteral("The game relay did not let this side into the room in time.");

std::optional<QString> stringAt(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

GameRelaySession::GameRelaySession(std::shared_ptr<Clock> clock, QUrl base)
    : clock_(std::move(clock)), base_(std::move(base)), network_(this), status_(idleText) {
  network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  network_.setCache(nullptr);
}

GameRelaySession::~GameRelaySession() {
  handlers_ = {};
  if (setup_) setup_->abort();
  if (socket_) {
    socket_->disconnect(this);
    socket_->close(QWebSocketProtocol::CloseCodeNormal);
  }
}

void GameRelaySession::configure(std::string gameID, double realtimeInterval) {
  gameID_ = std::move(gameID);
  realtimeInterval_ = realtimeInterval;
}

void GameRelaySession::setStatus(QString text) {
  status_ = std::move(text);
  Q_EMIT changed();
  if (handlers_.changed) handlers_.changed();
}

std::optional<std::string> GameRelaySession::invitationLink() const {
  if (!invitation_) return std::nullopt;
  return invitation_->toString().toStdString();
}

bool GameRelaySession::readsInvitation(std::string_view text) const {
  return invitationURL(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), base_).has_value();
}

std::optional<GameRelaySession::Invitation> GameRelaySession::invitationURL(const QString& text, const QUrl& base) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host() != base.host()) return std::nullopt;
  // The root counts as the first of the three components.
  const QStringList parts = url.path().split(QLatin1Char('/'));
  if (parts.size() != 3 || !parts[0].isEmpty() || parts[1] != QStringLiteral("join")) return std::nullopt;
  if (!KestrelwoodCore::UUID::parse(parts[2].toStdString())) return std::nullopt;
  if (!url.hasFragment()) return std::nullopt;
  const QString fragment = url.fragment(QUrl::FullyDecoded);
  if (!fragment.startsWith(QStringLiteral("token="))) return std::nullopt;
  const QString token = fragment.mid(6);
  if (!isHexToken(token)) return std::nullopt;
  QString host = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
  if (host.size() > maximumMemberID) host.clear();
  return Invitation{base, parts[2], token, host};
}

void GameRelaySession::leave() {
  generation_ = KestrelwoodCore::UUID::random();
  if (setup_) {
    setup_->disconnect(this);
    setup_->abort();
    // Its own finished handler, which would have freed it, is gone.
    setup_->deleteLater();
    setup_.clear();
  }
  handshake_.reset();
  if (socket_) {
    socket_->disconnect(this);
    socket_->close(QWebSocketProtocol::CloseCodeNormal);
    socket_.release()->deleteLater();
  }
  const bool connectedGuest = connected_ && !isHost_;
  connected_ = false;
  busy_ = false;
  invitation_.reset();
  roomLink_.reset();
  sending_ = false;
  sentAt_ = 0;
  hostMember_.clear();
  budgets_.clear();
  if (connectedGuest && handlers_.left) handlers_.left();
  setStatus(idleText);
}

void GameRelaySession::createInvitation() {
  leave();
  busy_ = true;
  isHost_ = true;
  setStatus(QStringLiteral("Creating invitation…"));
  if (base_.scheme() != QStringLiteral("https") || base_.host().isEmpty() || !base_.path(QUrl::FullyDecoded).remove(QLatin1Char('/')).isEmpty()) {
    busy_ = false;
    setStatus(QStringLiteral("Could not create invitation: ") +
              QStringLiteral("The game relay address is not configured."));
    return;
  }
  QUrl url = base_;
  url.setPath(QStringLiteral("/rooms"));
  if (gameID_ == "radaRozev.v2") url.setQuery(QStringLiteral("game=") + QString::fromStdString(gameID_));
  QNetworkRequest request(url);
  request.setTransferTimeout(15'000);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  setup_ = network_.post(request, QByteArray());
  const auto generation = generation_;
  // A reply past the bound is cut off while it arrives, not read whole.
  auto oversized = std::make_shared<bool>(false);
  connect(setup_, &QNetworkReply::downloadProgress, this, [reply = setup_, oversized](qint64 received, qint64 total) {
    if (!reply || (received <= maximumRoomReply && total <= maximumRoomReply)) return;
    *oversized = true;
    reply->abort();
  });
  connect(setup_, &QNetworkReply::finished, this, [this, reply = setup_, generation, oversized] {
    reply->deleteLater();
    if (generation != generation_ || !reply) return;
    setup_.clear();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString reason;
    std::optional<QString> room, host, invite;
    if (*oversized) {
      reason = QStringLiteral("The server returned a bad response.");
    } else if (reply->error() != QNetworkReply::NoError && code == 0) {
      reason = reply->errorString();
    } else if (code != 200) {
      reason = QStringLiteral("The server returned a bad response.");
    } else if (auto json = KestrelwoodCore::parseJSON(reply->read(maximumRoomReply).toStdString());
               json && json->is_object()) {
      room = stringAt(*json, "room");
      host = stringAt(*json, "host");
      invite = stringAt(*json, "invite");
    }
    const QUrl link(invite.value_or(QString()));
    if (reason.isEmpty() && (!room || !host || !invite || !link.isValid())) {
      reason = QStringLiteral("The data couldn't be read because it isn't in the correct format.");
    }
    if (!reason.isEmpty()) {
      busy_ = false;
      setStatus(QStringLiteral("Could not create invitation: ") + reason);
      return;
    }
    roomLink_ = link;
    open(*room, *host);
  });
}

void GameRelaySession::join(std::string_view link) {
  auto invitation = invitationURL(QString::fromUtf8(link.data(), static_cast<qsizetype>(link.size())), base_);
  if (!invitation) {
    setStatus(QStringLiteral("Paste the complete invitation link."));
    return;
  }
  leave();
  isHost_ = false;
  busy_ = true;
  setStatus(QStringLiteral("Joining your friend…"));
  // Only the link's own host leads this guest: the relay names every
  // sender, and the host added its member id to the link it showed.
  hostMember_ = invitation->host.toStdString();
  open(invitation->room, invitation->token);
}

void GameRelaySession::open(const QString& room, const QString& token) {
  QUrl url = base_;
  url.setScheme(QStringLiteral("wss"));
  url.setPath(QStringLiteral("/socket/") + room);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("role"), isHost_ ? QStringLiteral("host") : QStringLiteral("guest"));
  query.addQueryItem(QStringLiteral("game"), QString::fromStdString(gameID_));
  url.setQuery(query);
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  socket_ = std::make_unique<QWebSocket>();
  socket_->setMaxAllowedIncomingMessageSize(maximumSocketFrame);
  socket_->setMaxAllowedIncomingFrameSize(maximumSocketFrame);
  const auto generation = generation_;
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, [this, generation](const QString& text) {
    if (generation == generation_) receive(text.toUtf8());
  });
  connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this, generation](const QByteArray& bytes) {
    if (generation == generation_) receive(bytes);
  });
  connect(socket_.get(), &QWebSocket::disconnected, this, [this, generation] {
    if (generation != generation_ || !socket_) return;
    const QString reason = socket_->closeReason().isEmpty() ? socket_->errorString() : socket_->closeReason();
    fail(reason.isEmpty() ? QStringLiteral("The network connection was lost.") : reason);
  });
  // A realtime frame is in flight until the socket has handed every queued byte on.
  connect(socket_.get(), &QWebSocket::bytesWritten, this, [this, generation] {
    if (generation == generation_ && socket_ && socket_->bytesToWrite() == 0) sending_ = false;
  });
  // Until the relay's "ready": a relay that accepts the socket and says
  // nothing must not leave this side joining for good.
  handshake_ = clock_->startTimer(handshakeSeconds, [this, generation] {
    if (generation == generation_) fail(handshakeTimedOut);
  });
  socket_->open(request);
  // The room connection exists from here on: the views show the room.
  setStatus(status_);
}

void GameRelaySession::fail(const QString& reason) {
  leave();
  setStatus(QStringLiteral("Team session ended. ") + reason);
}

bool GameRelaySession::admits(const std::string& sender, qsizetype bytes) {
  const double now = clock_->uptime();
  if (now - windowStart_ >= 1 || now < windowStart_) {
    windowStart_ = now;
    budgets_.clear();
  }
  Budget& budget = budgets_[sender];
  ++budget.frames;
  budget.bytes += bytes;
  return budget.frames <= maximumFramesPerSecond && budget.bytes <= maximumBytesPerSecond;
}

void GameRelaySession::receive(const QByteArray& bytes) {
  // One member's oversized frame is its own loss, not the room's end.
  if (bytes.size() > maximumFrame) return;
  auto json = KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // A member's garbled frame is its own loss, as an oversized one is: the
  // relay forwards whatever a member writes.
  if (!json || !json->is_object()) return;
  const auto type = stringAt(*json, "type");
  if (!type) return;
  const auto id = stringAt(*json, "id");
  // The relay's own messages never carry a sender; a member's frame with one of
  // their types is a game message like any other.
  const bool fromRelay = !json->contains("sender");
  if (!fromRelay && senderKeyCount(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) > 1) {
    return;
  }
  // Each member has its own budget, so one member's flood costs no other
  // member's frame; the socket has already read and decoded each frame whole.
  if (!fromRelay && !admits(stringAt(*json, "sender").value_or(QString()).toStdString(), bytes.size())) return;
  if (fromRelay && *type == QStringLiteral("ready")) {
    participantID_ = id ? id->toStdString() : (isHost_ ? "host" : "guest");
    if (isHost_) {
      hostMember_ = participantID_;
      // The link names the host's member id, which only the host can show:
      // a guest follows that member and no other (a query the relay ignores).
      if (roomLink_) {
        QUrl link = *roomLink_;
        QUrlQuery query(link);
        query.removeAllQueryItems(QStringLiteral("host"));
        query.addQueryItem(QStringLiteral("host"), QString::fromStdString(participantID_));
        link.setQuery(query);
        invitation_ = link;
      }
    }
    handshake_.reset();
    connected_ = true;
    busy_ = false;
    setStatus(isHost_ ? QStringLiteral("Invitation ready · waiting for your friend")
                      : QStringLiteral("Waiting for the host's world…"));
  } else if (fromRelay && *type == QStringLiteral("joined")) {
    setStatus(QStringLiteral("Your friend joined"));
    if (id && handlers_.memberJoined) handlers_.memberJoined(id->toStdString());
    if (handlers_.joined) handlers_.joined();
  } else if (fromRelay && *type == QStringLiteral("left")) {
    setStatus(QStringLiteral("Your friend left"));
    if (id && handlers_.memberLeft) handlers_.memberLeft(id->toStdString());
    if (handlers_.peerLeft) handlers_.peerLeft();
  } else {
    auto payload = json->find("payload");
    // Nothing a member says counts before the relay has let this side in.
    if (!connected_ || payload == json->end() || gameID_ == "rorirEvizar") return;
    if (stringAt(*json, "game") != QString::fromStdString(gameID_)) {
      setStatus(QStringLiteral("This invitation is for a different game."));
      return;
    }
    sender_ = stringAt(*json, "sender").value_or(QString()).toStdString();
    if (handlers_.message) handlers_.message(type->toStdString(), *payload);
    sender_.clear();
  }
}

void GameRelaySession::send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime) {
  if (!socket_ || !connected_) return;
  const double now = clock_->uptime();
  if (realtime) {
    if (sending_ && socket_->bytesToWrite() == 0) sending_ = false;
    const double interval = std::isnan(realtimeInterval_) ? 0.05 : std::max(realtimeInterval_, 0.05);
    if (now - sentAt_ < interval || sending_) return;
  }
  nlohmann::ordered_json envelope;
  envelope["type"] = std::string(type);
  envelope["payload"] = payload;
  envelope["game"] = gameID_;
  auto text = KestrelwoodCore::writeJSON(envelope);
  if (!text || static_cast<qsizetype>(text->size()) > maximumFrame - senderOverhead(participantID_)) return;
  const QString frame = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
  if (frame.toUtf8().size() != static_cast<qsizetype>(text->size())) return;  // not valid UTF-8
  if (realtime) {
    sending_ = true;
    sentAt_ = now;
  }
  if (socket_->sendTextMessage(frame) <= 0) {
    setStatus(QStringLiteral("Connection interrupted"));
    if (realtime) sending_ = false;
  }
}

}  // namespace Orvanta
