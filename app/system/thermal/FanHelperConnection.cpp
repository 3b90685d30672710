/*
 * Holds request lines back until the socket's peer has passed the user id check, then writes them
 * in order and cuts the incoming bytes into reply lines. Socket errors, disconnects, a wrong peer
 * and an overlong line all end in `fail`. A failed connection is not reopened: its owner makes a
 * new one.
 */
#include "app/system/thermal/FanHelperConnection.h"

#include "core/platform/PeerCredentials.h"

namespace Orvanta {

FanHelperConnection::FanHelperConnection(QString socketPath, uid_t requiredPeerUID, QObject* parent)
    : QObject(parent), requiredPeerUID_(requiredPeerUID) {
  connect(&socket_, &QLocalSocket::connected, this, [this] { connected(); });
  connect(&socket_, &QLocalSocket::readyRead, this, [this] { readReplies(); });
  connect(&socket_, &QLocalSocket::errorOccurred, this, [this] { fail(); });
  connect(&socket_, &QLocalSocket::disconnected, this, [this] { fail(); });
  // Connecting can fail at once; from the event loop the failure reaches
  // whoever connected to this object's signals after making it.
  QMetaObject::invokeMethod(
      this, [this, socketPath] { socket_.connectToServer(socketPath); }, Qt::QueuedConnection);
}

void FanHelperConnection::send(std::string line) {
  if (failed_) return;
  if (!checked_) {
    pending_ += line;
    return;
  }
  socket_.write(line.data(), static_cast<qint64>(line.size()));
}

void FanHelperConnection::connected() {
  const auto peer = KestrelwoodCore::peerCredentials(static_cast<int>(socket_.socketDescriptor()));
  if (!peer || peer->uid != requiredPeerUID_) {
    fail();
    return;
  }
  checked_ = true;
  if (!pending_.empty()) {
    socket_.write(pending_.data(), static_cast<qint64>(pending_.size()));
    pending_.clear();
  }
}

void FanHelperConnection::readReplies() {
  buffer_ += socket_.readAll();
  while (!failed_) {
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0) {
      // Bounds a line that has not ended yet: 16,384 bytes without a newline may still wait, one
      // more fails.
      if (buffer_.size() > maximumReplyBytes) fail();
      return;
    }
    if (end > maximumReplyBytes) {
      fail();
      return;
    }
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    emit replied(line);
  }
}

void FanHelperConnection::fail() {
  if (failed_) return;
  // Set before `abort`, whose `disconnected` signal would otherwise enter here again and report
  // the failure twice.
  failed_ = true;
  socket_.abort();
  emit failed();
}

}  // namespace Orvanta
