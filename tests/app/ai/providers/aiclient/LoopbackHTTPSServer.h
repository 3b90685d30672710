#pragma once
// A loopback HTTPS server of the test's own (the TLS side is
// LoopbackTLSServer's). It records each request (method, path, headers,
// body) and answers with the queued responses in order; a response marked
// `silent` never answers, for time-outs and cancellation.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "app/support/LoopbackTLSServer.h"

namespace OrvantaTest {

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;
};

struct CannedResponse {
  int status = 200;
  QByteArray contentType = "application/json";
  QByteArray body;
  bool silent = false;
  QByteArray location{};  // a Location header, for redirects
  // When set, only this many bytes of the body are sent before the
  // connection closes (the Content-Length still names the whole body).
  std::optional<qsizetype> cutAfter{};
};

class LoopbackHTTPSServer : public LoopbackTLSServer {
 public:
  QUrl baseURL() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort())); }

  QList<CannedResponse> responses;
  QList<RecordedRequest> requests;

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = acceptTLS(descriptor);
    if (!socket) return;
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer]() {
      buffer->append(socket->readAll());
      answerWhenComplete(socket, *buffer);
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
  }

 private:
  void answerWhenComplete(QSslSocket* socket, QByteArray& buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.front().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length) return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    requests.append(request);
    const CannedResponse response = responses.isEmpty() ? CannedResponse{404, "text/plain", "none", false}
                                                        : responses.takeFirst();
    if (response.silent) return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    if (!response.contentType.isEmpty()) answer += "Content-Type: " + response.contentType + "\r\n";
    if (!response.location.isEmpty()) answer += "Location: " + response.location + "\r\n";
    answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    answer += response.cutAfter ? response.body.left(*response.cutAfter) : response.body;
    socket->write(answer);
    socket->disconnectFromHost();
  }
};

}  // namespace OrvantaTest
