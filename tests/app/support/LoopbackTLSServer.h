#pragma once
// The TLS half of the tests' loopback HTTPS servers: a certificate for
// 127.0.0.1 made at run time by `openssl req`, trusted by this test process
// only, and server sockets that present it. Subclasses answer the requests.
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

namespace OrvantaTest {

class LoopbackTLSServer : public QTcpServer {
 public:
  // False when openssl is missing or the certificate cannot be made. The
  // certificate also names `dnsName` when given, and the server listens on
  // `address`.
  bool start(const QHostAddress& address = QHostAddress::LocalHost, const QString& dnsName = {}) {
    if (!folder_.isValid()) return false;
    const QString key = folder_.filePath("key.pem");
    const QString cert = folder_.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                              subjectAltNames(address, dnsName)});
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) return false;
    QFile keyFile(key), certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) return false;
    key_ = QSslKey(keyFile.readAll(), QSsl::Ec);
    certificate_ = QSslCertificate(certFile.readAll());
    if (key_.isNull() || certificate_.isNull()) return false;
    // Only this test process trusts the certificate.
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(certificate_);
    QSslConfiguration::setDefaultConfiguration(trusted);
    return listen(address);
  }

  // The certificate's PEM file, for clients that read trust from a file.
  QString certificatePath() const { return folder_.filePath("cert.pem"); }

 protected:
  // A server socket for the connection, not yet encrypting; null when the
  // descriptor cannot be taken.
  QSslSocket* acceptTLS(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return nullptr;
    }
    socket->setPrivateKey(key_);
    socket->setLocalCertificate(certificate_);
    return socket;
  }

 private:
  static QString subjectAltNames(const QHostAddress& address, const QString& dnsName) {
    QString names = QStringLiteral("subjectAltName=IP:127.0.0.1");
    if (address != QHostAddress(QHostAddress::LocalHost)) names += QStringLiteral(",IP:") + address.toString();
    if (!dnsName.isEmpty()) names += QStringLiteral(",DNS:") + dnsName;
    return names;
  }

  QTemporaryDir folder_;
  QSslKey key_;
  QSslCertificate certificate_;
};

}  // namespace OrvantaTest
