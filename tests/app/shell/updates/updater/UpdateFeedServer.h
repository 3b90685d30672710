#pragma once
// A loopback HTTPS server for the updater's tests (the TLS side is
// LoopbackTLSServer's). It answers GET requests by path from `routes`; a route may
// announce more bytes than it sends, then closes, as a cut-off download.
#include <QByteArray>
#include <QMap>
#include <QSslSocket>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/support/LoopbackTLSServer.h"

namespace OrvantaTest {

struct FeedRoute {
  int status = 200;
  QByteArray body;
  // Content-Length as announced; the body's size unless given.
  std::optional<qsizetype> announcedLength;
};

class UpdateFeedServer : public LoopbackTLSServer {
 public:
  QString url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
  }

  QMap<QByteArray, FeedRoute> routes;
  QStringList requestedPaths;

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = acceptTLS(descriptor);
    if (!socket) return;
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->clear();
      const QByteArray path = first.value(1);
      requestedPaths.append(QString::fromLatin1(path));
      const FeedRoute route = routes.value(path, FeedRoute{404, "none", std::nullopt});
      const qsizetype announced = route.announcedLength.value_or(route.body.size());
      QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nContent-Length: " +
                          QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n" + route.body;
      socket->write(answer);
      socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
  }
};

}  // namespace OrvantaTest
