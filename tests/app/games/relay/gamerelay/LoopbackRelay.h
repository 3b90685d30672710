#pragma once
// A loopback game relay for the tests: HTTPS and WSS on one port of
// 127.0.0.1 with a certificate only this process trusts. POST /rooms makes a
// room; GET /socket/<room> upgrades to the room's socket, where every member
// gets "ready" with its id, the others hear "joined" and "left", and game
// frames are forwarded with the sender's id added (at the end, as
// ,"sender":"<id>").
#include <QSslSocket>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

#include <map>
#include <vector>

#include "app/support/LoopbackTLSServer.h"
#include "app/support/ObjectThread.h"
#include "core/JSONWriter.h"

namespace OrvantaTest {

class LoopbackRelay final : public LoopbackTLSServer {
 public:
  LoopbackRelay() : sockets_(QStringLiteral("relay"), QWebSocketServer::NonSecureMode) {
    sockets_.setMaxPendingConnections(16);
    QObject::connect(&sockets_, &QWebSocketServer::newConnection, this, [this] {
      while (auto* socket = sockets_.nextPendingConnection()) admit(socket);
    });
  }

  QUrl base() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort())); }

  // Room requests wait for release() while held.
  bool holdRooms = false;
  int roomRequests = 0;
  // Byte sizes of the game frames members sent.
  std::vector<qsizetype> received;
  // Byte sizes of the frames it forwarded, "sender" added.
  const std::vector<qsizetype>& forwarded() const { return forwarded_; }
  QString lastRoomQuery;
  // Bytes of padding added to the room reply.
  qsizetype roomReplyPadding = 0;
  // A newcomer's "ready" waits for releaseReady() while held.
  bool holdReady = false;
  QByteArray lastAuthorization;
  std::vector<QString> members() const {
    std::vector<QString> ids;
    for (const auto& [socket, id] : ids_) ids.push_back(id);
    return ids;
  }

  void releaseReady() {
    for (auto& [socket, text] : heldReady_) socket->sendTextMessage(text);
    heldReady_.clear();
  }
  void release() {
    for (auto* socket : held_) answerRoom(socket);
    held_.clear();
  }
  // A raw frame from the relay to the member with this id.
  void sendTo(const QString& id, const QString& text) {
    for (const auto& [socket, member] : ids_) {
      if (member == id) socket->sendTextMessage(text);
    }
  }

 protected:
  void incomingConnection(qintptr descriptor) override {
    QSslSocket* socket = acceptTLS(descriptor);
    if (!socket) return;
    QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { route(socket); });
    socket->startServerEncryption();
  }

 private:
  void route(QSslSocket* socket) {
    const QByteArray head = socket->peek(socket->bytesAvailable());
    if (!head.contains("\r\n\r\n")) return;
    socket->disconnect(this);
    if (head.startsWith("GET /socket/")) {
      const auto auth = head.indexOf("Authorization: ");
      lastAuthorization = auth < 0 ? QByteArray() : head.mid(auth + 15, head.indexOf("\r\n", auth) - auth - 15);
      sockets_.handleConnection(socket);
      return;
    }
    socket->readAll();
    ++roomRequests;
    const auto line = head.left(head.indexOf("\r\n"));
    const auto path = line.split(' ').value(1);
    lastRoomQuery = path.contains('?') ? QString::fromUtf8(path.mid(path.indexOf('?') + 1)) : QString();
    if (!line.startsWith("POST /rooms")) return reply(socket, "404 Not Found", "{}");
    if (holdRooms) {
      held_.push_back(socket);
      return;
    }
    answerRoom(socket);
  }

  void answerRoom(QSslSocket* socket) {
    const QString room = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString token = QString(64, QLatin1Char('a'));
    const QString invite = base().toString() + QStringLiteral("/join/") + room + QStringLiteral("#token=") + token;
    nlohmann::ordered_json body{{"room", room.toStdString()}, {"host", "host-token"}, {"invite", invite.toStdString()}};
    if (roomReplyPadding > 0) body["padding"] = std::string(static_cast<std::size_t>(roomReplyPadding), ' ');
    reply(socket, "200 OK", *KestrelwoodCore::writeJSON(body));
  }

  static void reply(QSslSocket* socket, const char* status, const std::string& body) {
    socket->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(static_cast<qsizetype>(body.size())) + "\r\nConnection: close\r\n\r\n" +
                  QByteArray::fromStdString(body));
    socket->disconnectFromHost();
  }

  void admit(QWebSocket* socket) {
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(1 << 20);
    const QString id = QStringLiteral("member-%1").arg(++counter_);
    const auto control = [&](const char* type) { return frame({{"type", type}, {"id", id.toStdString()}}); };
    for (const auto& [other, member] : ids_) other->sendTextMessage(control("joined"));
    ids_[socket] = id;
    if (holdReady) {
      heldReady_.emplace_back(socket, control("ready"));
    } else {
      socket->sendTextMessage(control("ready"));
    }
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
      received.push_back(text.toUtf8().size());
      auto json = KestrelwoodCore::parseOrderedJSON(text.toStdString());
      if (!json || !json->is_object()) return;
      (*json)["sender"] = ids_[socket].toStdString();
      const QString forwarded = QString::fromStdString(json->dump());
      forwarded_.push_back(forwarded.toUtf8().size());
      for (const auto& [other, member] : ids_) {
        if (other != socket) other->sendTextMessage(forwarded);
      }
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      const QString id = ids_[socket];
      ids_.erase(socket);
      for (const auto& [other, member] : ids_) other->sendTextMessage(frame({{"type", "left"}, {"id", id.toStdString()}}));
      socket->deleteLater();
    });
  }

  static QString frame(const nlohmann::ordered_json& json) { return QString::fromStdString(json.dump()); }

  QWebSocketServer sockets_;
  std::map<QWebSocket*, QString> ids_;
  std::vector<QSslSocket*> held_;
  std::vector<std::pair<QWebSocket*, QString>> heldReady_;
  int counter_ = 0;
  std::vector<qsizetype> forwarded_;
};

// A LoopbackRelay on a thread of its own, for a test whose main thread
// blocks (on the X tools) while other processes race through the relay.
// Its certificate is trusted by the whole test process.
class LoopbackRelayThread {
 public:
  // False when openssl could not make the certificate.
  bool start() {
    bool started = false;
    thread_.start([&](LoopbackRelay& relay) {
      started = relay.start();
      base_ = relay.base();
      certificatePath_ = relay.certificatePath();
    });
    return started;
  }

  const QUrl& base() const { return base_; }
  const QString& certificatePath() const { return certificatePath_; }

 private:
  ObjectThread<LoopbackRelay> thread_;
  QUrl base_;
  QString certificatePath_;
};

}  // namespace OrvantaTest
