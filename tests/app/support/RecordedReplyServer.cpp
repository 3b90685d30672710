/*
 * Bytes from each TLS connection gather in a buffer of its own until a whole request is there; the
 * request is then parsed, recorded, matched to a reply and written back as raw HTTP/1.1. Replies
 * are built by hand, so length, chunking and timing can differ from what a correct server would
 * send. Everything runs from socket and timer callbacks, so the test must keep its event loop
 * turning. Routes are reusable, while queued responses are used up one by one.
 */
#include "app/support/RecordedReplyServer.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "TestPaths.h"

namespace OrvantaTest {

namespace {

using QueryItems = QList<QPair<QString, QString>>;

// Sorting decoded pairs makes order and percent-encoding irrelevant: "b=2&a=1" and "a=1&b=2" both
// give (a,1), (b,2). Repeated items are kept, so "a=1&a=1" differs from "a=1".
QueryItems sortedItems(const QUrlQuery& query) {
  QueryItems items = query.queryItems(QUrl::FullyDecoded);
  std::sort(items.begin(), items.end());
  return items;
}

// None means the file could not be opened; an empty file gives an empty array, so callers can tell
// the two apart.
std::optional<QByteArray> readWholeFile(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

QByteArray chunkedWire(const QByteArray& body, qsizetype pieceBytes, bool terminated) {
  // The step must be above zero, or the loop below would never advance.
  const qsizetype piece = pieceBytes > 0 ? pieceBytes : 64 * 1024;
  QByteArray wire;
  for (qsizetype at = 0; at < body.size(); at += piece) {
    const QByteArray chunk = body.mid(at, piece);
    // Chunk sizes are hexadecimal: 10 bytes in pieces of 4 go out as sizes 4, 4 and 2, and a full
    // 64 KiB piece as "10000".
    wire += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
  }
  // The zero-size chunk marks the end of the body. Without it, the client sees the connection
  // close in the middle of the body.
  if (terminated) wire += "0\r\n\r\n";
  return wire;
}

// Writes the rest of the body a piece at a time, each after the pause, then
// closes; stops when the client has gone.
void sendPaced(QPointer<QSslSocket> socket, std::shared_ptr<const QByteArray> wire, qsizetype at, qsizetype piece,
               std::chrono::milliseconds pause) {
  // The socket is the timer's context object, so a socket destroyed during the pause cancels the
  // callback. Each piece schedules the next, which leaves the event loop free in between.
  QTimer::singleShot(pause, socket.data(), [socket, wire, at, piece, pause]() {
    if (!socket) return;
    socket->write(wire->mid(at, piece));
    // For 10 bytes in pieces of 4, writes start at 0, 4 and 8; at 8 the sum is 12, so the
    // connection closes. An empty wire closes on the first turn.
    if (at + piece >= wire->size()) {
      socket->disconnectFromHost();
    } else {
      sendPaced(socket, wire, at + piece, piece, pause);
    }
  });
}

}  // namespace

// The first matching route wins, so "/a?x=1" must be added before a plain "/a", which would
// otherwise take its requests.
void RecordedReplyServer::route(const QByteArray& method, const QByteArray& target, CannedResponse response) {
  const QUrl url(QString::fromUtf8(target));
  Route entry{method, url.path(QUrl::FullyEncoded).toUtf8(), std::nullopt, std::move(response)};
  if (url.hasQuery()) entry.query = sortedItems(QUrlQuery(url));
  routes_.append(std::move(entry));
}

bool RecordedReplyServer::routeFolder(const QByteArray& method, const QByteArray& target,
                                      const std::filesystem::path& folder) {
  auto response = readReplyFolder(folder);
  if (!response) {
    ADD_FAILURE() << "no readable reply in " << folder;
    return false;
  }
  route(method, target, std::move(*response));
  return true;
}

std::optional<CannedResponse> RecordedReplyServer::readReplyFolder(const std::filesystem::path& folder) {
  const auto status = readWholeFile(folder / "status");
  if (!status) return std::nullopt;
  bool number = false;
  CannedResponse response;
  response.status = status->trimmed().toInt(&number);
  if (!number) return std::nullopt;
  // Clears the JSON default, so the folder's own headers alone decide the content type and it is
  // not sent twice.
  response.contentType.clear();
  if (const auto headers = readWholeFile(folder / "headers")) {
    for (const QByteArray& line : headers->split('\n')) {
      const qsizetype colon = line.indexOf(':');
      // Splits at the first colon, so "Time: 10:30" keeps "10:30" as its value. Blank lines and
      // lines without a name are skipped, and trimming drops a trailing carriage return.
      if (colon > 0) response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
  }
  response.body = readWholeFile(folder / "body").value_or(QByteArray());
  return response;
}

std::filesystem::path RecordedReplyServer::repliesOf(std::string_view suite) {
  return std::filesystem::path(ORVANTA_SOURCE_DIR) / "tests" / "app" / suite / "replies";
}

void RecordedReplyServer::incomingConnection(qintptr descriptor) {
  auto* socket = acceptTLS(descriptor);
  if (!socket) return;
  // Shared with the lambda below, so the buffer lives as long as the connection that fills it.
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer]() {
    buffer->append(socket->readAll());
    answerWhenComplete(socket, *buffer);
  });
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  socket->startServerEncryption();
}

void RecordedReplyServer::answerWhenComplete(QSslSocket* socket, QByteArray& buffer) {
  const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
  // The headers may arrive over several reads; the buffer is left as it is until the blank line
  // comes.
  if (headerEnd < 0) return;
  RecordedRequest request;
  const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
  const QList<QByteArray> first = lines.front().trimmed().split(' ');
  request.method = first.value(0);
  request.path = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // Lower-case keys make lookups independent of the client's spelling. When a header repeats,
    // the last value stays.
    if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  const qsizetype length = request.headers.value("content-length", "0").toLongLong();
  // The 4 is the blank line's "\r\n\r\n": with headers ending at 100 and a length of 20, 124 bytes
  // are needed.
  if (buffer.size() < headerEnd + 4 + length) return;
  request.body = buffer.mid(headerEnd + 4, length);
  buffer.remove(0, headerEnd + 4 + length);
  requests.append(request);
  const CannedResponse response = responseFor(request);
  // A silent reply leaves the socket open, so the client waits; the request has already been
  // recorded.
  if (!response.silent) send(socket, response);
}

CannedResponse RecordedReplyServer::responseFor(const RecordedRequest& request) {
  if (answer) {
    // An empty result falls through to the routes.
    if (auto answered = answer(request)) return std::move(*answered);
  }
  const QUrl target(QString::fromUtf8(request.path));
  const QByteArray path = target.path(QUrl::FullyEncoded).toUtf8();
  for (const Route& entry : routes_) {
    if (entry.method != request.method || entry.path != path) continue;
    if (entry.query && *entry.query != sortedItems(QUrlQuery(target))) continue;
    return entry.response;
  }
  // Taken off the queue, so each queued response serves one request.
  if (!responses.isEmpty()) return responses.takeFirst();
  return CannedResponse{404, "text/plain", "none", false};
}

void RecordedReplyServer::send(QSslSocket* socket, const CannedResponse& response) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
  if (!response.contentType.isEmpty()) head += "Content-Type: " + response.contentType + "\r\n";
  if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  const QByteArray body = response.cutAfter ? response.body.left(*response.cutAfter) : response.body;
  QByteArray wire;
  switch (response.framing) {
    case BodyFraming::contentLength:
      // Counts the whole body, not the cut one: 100 bytes with cutAfter 30 promise 100 and send
      // 30. A declaredLength replaces the count.
      head += "Content-Length: " + QByteArray::number(response.declaredLength.value_or(response.body.size())) + "\r\n";
      wire = body;
      break;
    case BodyFraming::chunked:
      head += "Transfer-Encoding: chunked\r\n";
      wire = chunkedWire(body, response.pieceBytes, !response.cutAfter);
      break;
    case BodyFraming::closeDelimited: wire = body; break;
  }
  head += "Connection: close\r\n\r\n";
  if (response.pause.count() == 0) {
    // disconnectFromHost() waits for pending data to be written before it closes.
    socket->write(head + wire);
    socket->disconnectFromHost();
    return;
  }
  socket->write(head);
  // At least 1, so an empty body still gives a positive step. With chunked framing the pieces are
  // counted in wire bytes, size lines included, so they need not line up with the chunks.
  const qsizetype piece = response.pieceBytes > 0 ? response.pieceBytes : std::max<qsizetype>(wire.size(), 1);
  sendPaced(socket, std::make_shared<const QByteArray>(std::move(wire)), 0, piece, response.pause);
}

}  // namespace OrvantaTest
