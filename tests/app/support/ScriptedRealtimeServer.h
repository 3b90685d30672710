#pragma once
// A loopback realtime voice service: WebSocket over the tests' loopback TLS,
// which records every socket it accepts (its request, the text frames it
// received, how it closed) and lets the test script what the service says.
// Main thread; answers on the event loop of the test.
#include <QList>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

#include "app/support/LoopbackTLSServer.h"

namespace OrvantaTest {

class ScriptedRealtimeServer : public LoopbackTLSServer {
 public:
  struct Peer {
    QPointer<QWebSocket> socket;
    QUrl url;
    QByteArray authorization;
    QStringList received;
    QByteArrayList receivedBinary;
    std::optional<int> closeCode;

    void say(const QString& text) {
      if (socket) socket->sendTextMessage(text);
    }
    void sayBinary(const QByteArray& bytes) {
      if (socket) socket->sendBinaryMessage(bytes);
    }
  };

  ScriptedRealtimeServer() {
    QObject::connect(&sockets_, &QWebSocketServer::newConnection, &sockets_, [this] {
      while (QWebSocket* socket = sockets_.nextPendingConnection()) {
        socket->setParent(&sockets_);
        auto peer = std::make_shared<Peer>();
        peer->socket = socket;
        peer->url = socket->requestUrl();
        peer->authorization = socket->request().rawHeader("Authorization");
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [peer](const QString& text) { peer->received.append(text); });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                         [peer](const QByteArray& bytes) { peer->receivedBinary.append(bytes); });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [peer, socket] {
          peer->closeCode = static_cast<int>(socket->closeCode());
        });
        peers_.append(peer);
      }
    });
  }

  QUrl socketURL(const QString& pathAndQuery = QStringLiteral("/")) const {
    return QUrl(QStringLiteral("wss://127.0.0.1:%1%2").arg(serverPort()).arg(pathAndQuery));
  }
  // What the providers' base address override takes.
  QUrl baseURL() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort())); }

  const QList<std::shared_ptr<Peer>>& peers() const { return peers_; }
  std::shared_ptr<Peer> latest() const { return peers_.isEmpty() ? nullptr : peers_.last(); }

 protected:
  void incomingConnection(qintptr descriptor) override {
    QSslSocket* socket = acceptTLS(descriptor);
    if (!socket) return;
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this, socket] { sockets_.handleConnection(socket); });
    socket->startServerEncryption();
  }

 private:
  QWebSocketServer sockets_{QStringLiteral("voice"), QWebSocketServer::NonSecureMode};
  QList<std::shared_ptr<Peer>> peers_;
};

}  // namespace OrvantaTest
