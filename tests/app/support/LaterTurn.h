#pragma once
// Resumes the awaiting coroutine from the event loop, on its next turn: an
// answer that comes later, as a keyring's or another process's does.
#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace OrvantaTest {

struct LaterTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

}  // namespace OrvantaTest
