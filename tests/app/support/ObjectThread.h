#pragma once
// An object made, used and destroyed on a thread of its own, for a test
// whose main thread blocks (the end-to-end suites wait on X tools and with
// plain sleeps) while other processes talk to it. Each call waits until it
// has run there.
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace OrvantaTest {

template <typename T>
class ObjectThread {
 public:
  ~ObjectThread() { stop(); }

  // Makes the object on the thread, then runs `use` on it there.
  void start(const std::function<void(T&)>& use) {
    context_.moveToThread(&thread_);
    thread_.start();
    run(use);
  }

  // Runs `use` on the object there (made first if it is not yet).
  void run(const std::function<void(T&)>& use) {
    QMetaObject::invokeMethod(
        &context_,
        [&] {
          if (!object_) object_ = std::make_unique<T>();
          use(*object_);
        },
        Qt::BlockingQueuedConnection);
  }

  // Destroys the object on its thread and ends the thread.
  void stop() {
    if (!thread_.isRunning()) return;
    QMetaObject::invokeMethod(&context_, [this] { object_.reset(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  bool running() const { return thread_.isRunning(); }

 private:
  QThread thread_;
  QObject context_;
  std::unique_ptr<T> object_;
};

}  // namespace OrvantaTest
