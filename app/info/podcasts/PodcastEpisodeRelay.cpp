/*
 * Serves one episode at a time from a loopback HTTP server, turning a request of the engine into a
 * chain of range fetches. relay() listens and makes up a path, and accept() gives a new connection
 * its own Answer. There readHead parses the request, sendMore fetches a range, takeRange checks
 * and writes it, and the socket's bytesWritten signal leads back to sendMore, so the engine's
 * reading paces the download. clear() raises a generation number that answers compare with their
 * own, which is how work for an earlier episode ends.
 */
#include "app/info/podcasts/PodcastEpisodeRelay.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(relayLog, "orvanta.podcasts")

constexpr qint64 relayRangeBytes = 1024 * 1024;
// Applies while the blank line that ends the head has not arrived, so a client that never sends it
// cannot grow the buffer without end.
constexpr qsizetype longestRequestHead = 16 * 1024;
constexpr std::chrono::milliseconds relayTransferTimeout{20'000};

// "bytes=N-" or "bytes=N-M" of the engine's request; 0 without one.
std::optional<qint64> requestedStart(const QList<QByteArray>& lines, bool& ranged) {
  ranged = false;
  for (const QByteArray& line : lines) {
    if (!line.toLower().startsWith("range:")) continue;
    // Lines were split at line feeds and still carry their carriage return, which the trailing
    // blanks in the pattern absorb.
    static const QRegularExpression range(QStringLiteral("^\\s*bytes=(\\d+)-(\\d*)\\s*$"));
    const auto match = range.match(QString::fromLatin1(line.mid(6)));
    // Forms such as "bytes=-500" or a list of ranges end here and are answered with 416. A request
    // without the header gets start 0 like "bytes=0-", but leaves ranged false, which later
    // selects 200 instead of 206.
    if (!match.hasMatch()) return std::nullopt;
    ranged = true;
    return match.captured(1).toLongLong();
  }
  return 0;
}

// "bytes a-b/total" of an answer: its start and the whole length (none for "*").
struct ContentRange {
  qint64 start = 0;
  std::optional<qint64> total;
};
// "bytes 1048576-2097151/5000000" gives start 1048576 and total 5000000; with "*" as the last part
// the total stays empty.
std::optional<ContentRange> contentRange(const QByteArray& header) {
  static const QRegularExpression form(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"));
  const auto match = form.match(QString::fromLatin1(header));
  if (!match.hasMatch()) return std::nullopt;
  ContentRange range{match.captured(1).toLongLong(), std::nullopt};
  if (match.captured(3) != QLatin1String("*")) range.total = match.captured(3).toLongLong();
  return range;
}

}  // namespace

// One request of the engine, answered range by range while the engine
// takes the bytes.
class PodcastEpisodeRelay::Answer final : public QObject {
 public:
  Answer(PodcastEpisodeRelay* relay, QTcpSocket* socket)
      : QObject(socket), relay_(relay), socket_(socket), generation_(relay->generation_) {
    connect(socket, &QTcpSocket::readyRead, this, &Answer::readHead);
    // Fires whenever buffered bytes drain; the checks at the top of sendMore turn the surplus
    // calls into no-ops.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { [[maybe_unused]] auto next = sendMore(); });
    // The answer is the socket's child, so this also deletes the answer, possibly while its fetch
    // is suspended.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

 private:
  bool current() const { return relay_ && relay_->generation_ == generation_ && socket_; }

  void readHead() {
    // One request per connection: bytes after the first head are not read, in keeping with the
    // Connection: close that is sent back.
    if (started_) return;
    head_ += socket_->readAll();
    const qsizetype end = head_.indexOf("\r\n\r\n");
    if (end < 0) {
      if (head_.size() > longestRequestHead) refuse("431 Request Header Fields Too Large");
      return;
    }
    started_ = true;
    const QList<QByteArray> lines = head_.left(end).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    // value() yields an empty array for a missing part, so a malformed request line ends in the
    // 404 as well.
    if (!current() || request.value(0) != "GET" || request.value(1) != relay_->path_) {
      refuse("404 Not Found");
      return;
    }
    const auto start = requestedStart(lines, ranged_);
    if (!start) {
      refuse("416 Range Not Satisfiable");
      return;
    }
    offset_ = *start;
    [[maybe_unused]] auto first = sendMore();
  }

  // Only for answers whose head is not out yet. disconnectFromHost lets the written bytes leave
  // before it closes, which abort would not.
  void refuse(const char* status) {
    if (!socket_) return;
    socket_->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket_->disconnectFromHost();
  }

  // The next range, once the engine has taken most of the last.
  QCoro::Task<void> sendMore() {
    // fetching_ matters because bytesWritten can fire while the fetch below is suspended; a second
    // fetch would ask for the same offset and write its bytes twice.
    if (!started_ || fetching_ || finished_ || !current()) co_return;
    // Above 512 KiB still unsent, nothing is fetched until a later bytesWritten, so about 1.5 MiB
    // of body wait in the socket at most.
    if (socket_->bytesToWrite() > relayRangeBytes / 2) co_return;
    // For 2,500,000 bytes the ranges start at 0, 1,048,576 and 2,097,152; the last brings 402,848
    // bytes, the offset reaches the total and the answer ends.
    if (total_ && offset_ >= *total_) {
      finish();
      co_return;
    }
    fetching_ = true;
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(relay_->episode_);
    // The end of a range is inclusive, hence the minus one: the first range is 0-1048575.
    exchange.request.setRawHeader("Range", "bytes=" + QByteArray::number(offset_) + '-' +
                                               QByteArray::number(offset_ + relayRangeBytes - 1));
    // A redirect now is refused: the probe's vetted redirects led here.
    exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A server that ignores the range and sends a larger file ends as a failed exchange instead of
    // filling memory.
    exchange.maximumBodyBytes = relayRangeBytes;
    exchange.transferTimeout = relayTransferTimeout;
    exchange.schemes = HTTPSchemes::httpOrHTTPS;
    exchange.addresses = relay_->addresses_;
    QPointer<Answer> self(this);
    auto fetching = performExchange(relay_->session_.data(), std::move(exchange));
    const HTTPExchangeResult result = co_await std::move(fetching);
    // The socket may have gone during the wait and taken this object with it, so no member may be
    // touched before this test.
    if (!self) co_return;
    fetching_ = false;
    if (!current()) co_return;
    if (!result) {
      qCInfo(relayLog) << "episode range not fetched:" << message(result.error().error).data();
      // Once the head is out its status can't be taken back; cutting the connection is the way
      // left to show that the body is incomplete.
      if (headSent_) {
        socket_->abort();
      } else {
        refuse(result.error().error == HTTPExchangeError::redirectRefused ? "502 Bad Gateway" : "504 Gateway Timeout");
      }
      co_return;
    }
    if (!takeRange(*result)) co_return;
    // Usually returns at once because the buffer is full. It is needed after an empty range, where
    // no bytesWritten would follow to finish the answer.
    [[maybe_unused]] auto next = sendMore();
  }

  // Writes the range's bytes, after the answer's head when this is the first.
  bool takeRange(const HTTPResponse& response) {
    const bool partial = response.statusCode == 206;
    if (response.statusCode == 416 && !headSent_) {
      refuse("416 Range Not Satisfiable");
      return false;
    }
    // A plain 200 carries the file from its first byte, so it fits only as the first answer at
    // offset 0; later it would put the file's beginning in the middle of the stream.
    if (!partial && !(response.statusCode == 200 && offset_ == 0 && !headSent_)) {
      if (headSent_) {
        socket_->abort();
      } else {
        refuse("502 Bad Gateway");
      }
      return false;
    }
    if (partial) {
      const auto range = contentRange(response.header("Content-Range"));
      // Bytes from another position would be spliced into the engine's stream unnoticed.
      if (!range || range->start != offset_) {
        socket_->abort();
        return false;
      }
      if (!total_) total_ = range->total;
    } else {
      // The whole file in one answer: it fit in one range.
      total_ = response.body.size();
    }
    if (!headSent_) {
      headSent_ = true;
      QByteArray head = ranged_ ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
      if (total_) {
        if (ranged_) {
          head += "Content-Range: bytes " + QByteArray::number(offset_) + '-' + QByteArray::number(*total_ - 1) + '/' +
                  QByteArray::number(*total_) + "\r\n";
        }
        // Counts the whole rest of the file, not this range: a request from 1,000,000 of 2,500,000
        // bytes announces 1,500,000. Without a known total the header is left out and the closing
        // connection marks the end.
        head += "Content-Length: " + QByteArray::number(*total_ - offset_) + "\r\n";
      }
      if (!response.mimeType.isEmpty()) head += "Content-Type: " + response.mimeType.toLatin1() + "\r\n";
      head += "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
      socket_->write(head);
    }
    socket_->write(response.body);
    offset_ += response.body.size();
    // A short range without a known length is the file's end.
    if (response.body.size() < relayRangeBytes && !total_) total_ = offset_;
    // Replaces even a known total: an empty answer does not move the offset, and the same range
    // would be asked for again and again.
    if (response.body.isEmpty()) total_ = offset_;
    return true;
  }

  void finish() {
    finished_ = true;
    socket_->disconnectFromHost();
  }

  QPointer<PodcastEpisodeRelay> relay_;
  QPointer<QTcpSocket> socket_;
  quint64 generation_;
  QByteArray head_;
  bool started_ = false;
  bool ranged_ = false;
  bool fetching_ = false;
  bool headSent_ = false;
  bool finished_ = false;
  qint64 offset_ = 0;
  std::optional<qint64> total_;
};

PodcastEpisodeRelay::PodcastEpisodeRelay(QNetworkAccessManager* session, HTTPAddresses addresses, QObject* parent)
    : QObject(parent), session_(session), addresses_(addresses) {
  connect(&server_, &QTcpServer::newConnection, this, &PodcastEpisodeRelay::accept);
}

PodcastEpisodeRelay::~PodcastEpisodeRelay() { clear(); }

std::optional<QUrl> PodcastEpisodeRelay::relay(const QUrl& episode) {
  // Comes first so that requests for the earlier episode are stale before the new path exists.
  clear();
  // The server keeps listening from one episode to the next, so the port stays and the path
  // changes. No port is given, so the system picks a free one.
  if (!server_.isListening() && !server_.listen(QHostAddress::LocalHost)) return std::nullopt;
  episode_ = episode;
  // An address no other program guesses: only the engine asks it.
  path_ = '/' + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
  QUrl local;
  local.setScheme(QStringLiteral("http"));
  local.setHost(QStringLiteral("127.0.0.1"));
  local.setPort(server_.serverPort());
  local.setPath(QString::fromLatin1(path_));
  return local;
}

void PodcastEpisodeRelay::clear() {
  // Raised before the sockets are aborted, so whatever runs as a result of the aborts already sees
  // its answer as stale.
  ++generation_;
  episode_.clear();
  path_.clear();
  for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->abort();
}

void PodcastEpisodeRelay::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // Kept as the server's child so that clear() finds it.
    new Answer(this, socket);
  }
}

}  // namespace Orvanta
