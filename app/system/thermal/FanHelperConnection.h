#pragma once
// One connection to the fan helper's socket: request lines out, one status
// line back per request. Nothing is sent before the peer is known to be
// root (SO_PEERCRED). A reply line over 16,384 bytes, a socket error, a
// socket nobody listens on or a disconnect ends the connection. Main thread.
#include <QByteArray>
#include <QLocalSocket>
#include <QObject>

#include <sys/types.h>

#include <string>

namespace Orvanta {

class FanHelperConnection : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype maximumReplyBytes = 16384;

  // `requiredPeerUID` is root but in tests that run the helper as themselves.
  FanHelperConnection(QString socketPath, uid_t requiredPeerUID = 0, QObject* parent = nullptr);

  // Sends `line` (with its newline) once connected and checked.
  void send(std::string line);

 signals:
  void replied(QByteArray line);
  void failed();

 private:
  void connected();
  void readReplies();
  void fail();

  QLocalSocket socket_;
  uid_t requiredPeerUID_;
  bool checked_ = false;
  bool failed_ = false;
  std::string pending_;
  QByteArray buffer_;
};

}  // namespace Orvanta
