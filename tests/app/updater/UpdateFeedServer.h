/*
 * Control starts in start(), which makes the key pair, adds its certificate to the process-wide
 * TLS defaults and only then listens. From then on the event loop of the server's thread drives
 * everything: each connection gets its own encrypted socket, which gathers one request, looks its
 * path up, answers and closes. Tests fill the routes before requesting them and read the recorded
 * paths afterwards.
 */
#pragma once
// A loopback HTTPS server for the updater's tests: QTcpServer plus QSslSocket
// with a certificate made at run time by `openssl req`, trusted by this test
// process only. It answers GET requests by path from `routes`; a route may
// announce more bytes than it sends, then closes, as a cut-off download.
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace OrvantaTest {

struct FeedRoute {
  int status = 200;
  QByteArray body;
  // Content-Length as announced; the body's size unless given.
  std::optional<qsizetype> announcedLength;
};

class UpdateFeedServer : public QTcpServer {
 public:
  bool start() {
    if (!folder_.isValid()) return false;
    const QString key = folder_.filePath("key.pem");
    const QString cert = folder_.filePath("cert.pem");
    QProcess openssl;
    // No passphrase protects the key, since QSslKey below is given none. The IP entry in
    // subjectAltName must match the host in url(), or the client's peer check fails.
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) return false;
    QFile keyFile(key), certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) return false;
    key_ = QSslKey(keyFile.readAll(), QSsl::Ec);
    certificate_ = QSslCertificate(certFile.readAll());
    if (key_.isNull() || certificate_.isNull()) return false;
    // Extends the current defaults, so certificate authorities already configured stay in force.
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(certificate_);
    QSslConfiguration::setDefaultConfiguration(trusted);
    // With no port given the system picks a free one, so url() is meaningful only after this
    // succeeds.
    return listen(QHostAddress::LocalHost);
  }

  QString url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
  }

  // Keys are matched byte for byte against the request target, leading slash and any query
  // included.
  QMap<QByteArray, FeedRoute> routes;
  QStringList requestedPaths;

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    socket->setPrivateKey(key_);
    socket->setLocalCertificate(certificate_);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      // A request may arrive in pieces; nothing is answered until the blank line that ends the
      // headers.
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      // "GET /feed HTTP/1.1" yields "/feed" at index 1; a line without spaces yields an empty
      // path.
      const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->clear();
      const QByteArray path = first.value(1);
      requestedPaths.append(QString::fromLatin1(path));
      const FeedRoute route = routes.value(path, FeedRoute{404, "none", std::nullopt});
      // A 10-byte body announced as 100 leaves the client 90 bytes short at the close.
      const qsizetype announced = route.announcedLength.value_or(route.body.size());
      QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nContent-Length: " +
                          QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n" + route.body;
      socket->write(answer);
      // Closes only after the pending bytes are written.
      socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
  }

 private:
  QTemporaryDir folder_;
  QSslKey key_;
  QSslCertificate certificate_;
};

}  // namespace OrvantaTest
