#pragma once
// A RecordedReplyServer on a thread of its own, for tests whose main thread
// blocks while another process talks to the server (the end-to-end suites
// wait with plain sleeps). The routes are set before it listens; what it
// recorded is read once it has stopped.
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

#include "app/support/RecordedReplyServer.h"

namespace OrvantaTest {

class ReplyServerThread {
 public:
  ~ReplyServerThread() { stop(); }

  // False when the server did not start; `configure` runs on its thread.
  bool start(const std::function<void(RecordedReplyServer&)>& configure) {
    context_.moveToThread(&thread_);
    thread_.start();
    bool started = false;
    QMetaObject::invokeMethod(
        &context_,
        [&] {
          server_ = std::make_unique<RecordedReplyServer>();
          configure(*server_);
          started = server_->start();
          origin_ = server_->origin();
          certificatePath_ = server_->certificatePath();
        },
        Qt::BlockingQueuedConnection);
    return started;
  }

  // "https://127.0.0.1:<port>".
  const QString& origin() const { return origin_; }
  // The server's own certificate, which a client trusts as its authority.
  const QString& certificatePath() const { return certificatePath_; }

  // The requests it answered; it answers no more.
  QList<RecordedRequest> stop() {
    if (thread_.isRunning()) {
      QMetaObject::invokeMethod(
          &context_,
          [this] {
            requests_ = server_->requests;
            server_.reset();
          },
          Qt::BlockingQueuedConnection);
      thread_.quit();
      thread_.wait();
    }
    return requests_;
  }

 private:
  QThread thread_;
  QObject context_;
  std::unique_ptr<RecordedReplyServer> server_;
  QString origin_;
  QString certificatePath_;
  QList<RecordedRequest> requests_;
};

}  // namespace OrvantaTest
