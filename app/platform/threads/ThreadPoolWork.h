#pragma once
// An awaitable that runs blocking work on the global thread pool and resumes
// the awaiting coroutine on the application's thread. Without an application
// (some tests, shutdown) the work runs in place.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace Orvanta {

template <typename Result>
struct ThreadPoolWork {
  std::function<Result()> work;
  std::shared_ptr<std::optional<Result>> result = std::make_shared<std::optional<Result>>();
  // The pool to run on; the global one when none is given.
  QThreadPool* pool = nullptr;

  bool await_ready() {
    if (QCoreApplication::instance() != nullptr) return false;
    *result = work();
    return true;
  }
  void await_suspend(std::coroutine_handle<> waiting) {
    QPointer<QObject> context = QCoreApplication::instance();
    (pool ? pool : QThreadPool::globalInstance())->start([work = work, result = result, waiting, context]() {
      *result = work();
      if (context) QMetaObject::invokeMethod(context, [waiting]() { waiting.resume(); }, Qt::QueuedConnection);
    });
  }
  Result await_resume() { return std::move(**result); }
};

}  // namespace Orvanta
