#pragma once
// A RecordedReplyServer on a thread of its own, for tests whose main thread
// blocks while another process talks to the server (the end-to-end suites
// wait with plain sleeps). The routes are set before it listens; what it
// recorded is read once it has stopped.
#include <QList>
#include <QString>

#include <functional>

#include "app/support/ObjectThread.h"
#include "app/support/RecordedReplyServer.h"

namespace OrvantaTest {

class ReplyServerThread {
 public:
  ~ReplyServerThread() { stop(); }

  // False when the server did not start; `configure` runs on its thread.
  bool start(const std::function<void(RecordedReplyServer&)>& configure) {
    bool started = false;
    thread_.start([&](RecordedReplyServer& server) {
      configure(server);
      started = server.start();
      origin_ = server.origin();
      certificatePath_ = server.certificatePath();
    });
    return started;
  }

  // "https://127.0.0.1:<port>".
  const QString& origin() const { return origin_; }
  // The server's own certificate, which a client trusts as its authority.
  const QString& certificatePath() const { return certificatePath_; }

  // The requests it answered; it answers no more.
  QList<RecordedRequest> stop() {
    if (thread_.running()) {
      thread_.run([this](RecordedReplyServer& server) { requests_ = server.requests; });
      thread_.stop();
    }
    return requests_;
  }

 private:
  ObjectThread<RecordedReplyServer> thread_;
  QString origin_;
  QString certificatePath_;
  QList<RecordedRequest> requests_;
};

}  // namespace OrvantaTest
