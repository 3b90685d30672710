#pragma once
// Awaits a dialog's finished(int) and gives its result code, Rejected when
// the dialog goes first. The coroutine resumes from the event loop, never
// inside the dialog's own signal. Header only: the dialog type comes with the
// caller, so the platform links no widgets.
//
// Thread: main thread.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace Orvanta {

template <typename Dialog>
struct DialogFinished {
  QPointer<Dialog> dialog;
  std::shared_ptr<int> result = std::make_shared<int>(0);

  bool await_ready() const { return !dialog; }
  void await_suspend(std::coroutine_handle<> waiting) {
    auto resumed = std::make_shared<bool>(false);
    const auto resume = [waiting, resumed] {
      if (*resumed) return;
      *resumed = true;
      QTimer::singleShot(0, qApp, [waiting] { waiting.resume(); });
    };
    QObject::connect(dialog, &Dialog::finished, qApp, [result = result, resume](int code) {
      *result = code;
      resume();
    });
    QObject::connect(dialog, &QObject::destroyed, qApp, resume);
  }
  int await_resume() const { return *result; }
};

}  // namespace Orvanta
