#include "app/games/relay/GameRelaySession.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <cmath>

#include "app/platform/Clock.h"
#include "core/JSONWriter.h"

namespace Orvanta {
namespace {

const QString idleText = QStringLiteral("Play with a friend in the same world.");

bool isHexToken(const QString& token) {
  if (token.size() != 64) return false;
  return std::ranges::all_of(token, [](QChar c) { return std::isxdigit(c.unicode()) && c.unicode() < 128; });
}

std::optional<QString> stringAt(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

GameRelaySession::GameRelaySession(std::shared_ptr<Clock> clock, QUrl base)
    : clock_(std::move(clock)), base_(std::move(base)), status_(idleText) {
  network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  network_.setCache(nullptr);
  handshake_.setSingleShot(true);
  handshake_.setInterval(60'000);
  connect(&handshake_, &QTimer::timeout, this, [this] { fail(QStringLiteral("The request timed out.")); });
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
  return Invitation{base, parts[2], token};
}

void GameRelaySession::leave() {
  generation_ = KestrelwoodCore::UUID::random();
  if (setup_) {
    setup_->disconnect(this);
    setup_->abort();
    setup_.clear();
  }
  handshake_.stop();
  if (socket_) {
    socket_->disconnect(this);
    socket_->close(QWebSocketProtocol::CloseCodeNormal);
    socket_.release()->deleteLater();
  }
  const bool connectedGuest = connected_ && !isHost_;
  connected_ = false;
  busy_ = false;
  invitation_.reset();
  sending_ = false;
  sentAt_ = 0;
  hostMember_.clear();
  relayNamesHost_ = false;
  windowFrames_ = 0;
  windowBytes_ = 0;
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
    invitation_ = link;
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
  socket_->setMaxAllowedIncomingMessageSize(maximumFrame);
  socket_->setMaxAllowedIncomingFrameSize(maximumFrame);
  const auto generation = generation_;
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, [this, generation](const QString& text) {
    if (generation == generation_) receive(text.toUtf8());
  });
  connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this, generation](const QByteArray& bytes) {
    if (generation == generation_) receive(bytes);
  });
  connect(socket_.get(), &QWebSocket::connected, this, [this] { handshake_.stop(); });
  connect(socket_.get(), &QWebSocket::disconnected, this, [this, generation] {
    if (generation != generation_ || !socket_) return;
    const QString reason = socket_->closeReason().isEmpty() ? socket_->errorString() : socket_->closeReason();
    fail(reason.isEmpty() ? QStringLiteral("The network connection was lost.") : reason);
  });
  // A realtime frame is in flight until the socket has handed every queued byte on.
  connect(socket_.get(), &QWebSocket::bytesWritten, this, [this, generation] {
    if (generation == generation_ && socket_ && socket_->bytesToWrite() == 0) sending_ = false;
  });
  handshake_.start();
  socket_->open(request);
}

void GameRelaySession::fail(const QString& reason) {
  leave();
  setStatus(QStringLiteral("Team session ended. ") + reason);
}

void GameRelaySession::adoptHost(const std::string& member) {
  if (isHost_ || relayNamesHost_ || !hostMember_.empty() || member.empty()) return;
  hostMember_ = member;
}

bool GameRelaySession::admits(qsizetype bytes) {
  const double now = clock_->uptime();
  if (now - windowStart_ >= 1 || now < windowStart_) {
    windowStart_ = now;
    windowFrames_ = 0;
    windowBytes_ = 0;
  }
  ++windowFrames_;
  windowBytes_ += bytes;
  return windowFrames_ <= maximumFramesPerSecond && windowBytes_ <= maximumBytesPerSecond;
}

void GameRelaySession::receive(const QByteArray& bytes) {
  if (bytes.size() > maximumFrame) return fail(QStringLiteral("The data length exceeds the maximum."));
  // A flooding member costs no parse past the second's budget.
  if (!admits(bytes.size())) return;
  auto json = KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!json) return fail(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
  if (!json->is_object()) return;
  const auto type = stringAt(*json, "type");
  if (!type) return;
  const auto id = stringAt(*json, "id");
  // The relay's own messages never carry a sender; a member's frame with one of
  // their types is a game message like any other.
  const bool fromRelay = !json->contains("sender");
  const auto host = stringAt(*json, "host");
  if (fromRelay && (*type == QStringLiteral("ready") || *type == QStringLiteral("joined")) && host && !isHost_) {
    hostMember_ = host->toStdString();
    relayNamesHost_ = true;
  }
  if (fromRelay && *type == QStringLiteral("ready")) {
    participantID_ = id ? id->toStdString() : (isHost_ ? "host" : "guest");
    if (isHost_) hostMember_ = participantID_;
    connected_ = true;
    busy_ = false;
    setStatus(isHost_ ? QStringLiteral("Invitation ready · waiting for your friend")
                      : QStringLiteral("Waiting for the host's world…"));
  } else if (fromRelay && *type == QStringLiteral("joined")) {
    setStatus(QStringLiteral("Your friend joined"));
    if (id && handlers_.memberJoined) handlers_.memberJoined(id->toStdString());
  } else if (fromRelay && *type == QStringLiteral("left")) {
    setStatus(QStringLiteral("Your friend left"));
    if (id && handlers_.memberLeft) handlers_.memberLeft(id->toStdString());
  } else {
    auto payload = json->find("payload");
    if (payload == json->end() || gameID_ == "rorirEvizar") return;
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
  if (!text || static_cast<qsizetype>(text->size()) > maximumFrame) return;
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
