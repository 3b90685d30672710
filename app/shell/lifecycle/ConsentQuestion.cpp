#include "app/shell/lifecycle/ConsentQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <coroutine>
#include <memory>
#include <utility>

namespace Orvanta {

QMessageBox* makeConsentDialog(const ConsentQuestion& question, QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setIcon(QMessageBox::Question);
  // The texts may hold what came from outside: never rich text.
  box->setTextFormat(Qt::PlainText);
  box->setText(question.text);
  box->setInformativeText(question.details);
  auto* accept = box->addButton(question.accept, QMessageBox::AcceptRole);
  auto* decline = box->addButton(question.decline, QMessageBox::RejectRole);
  accept->setObjectName(question.acceptName);
  accept->setAutoDefault(false);
  box->setDefaultButton(decline);
  box->setEscapeButton(decline);
  box->setObjectName(question.objectName);
  return box;
}

namespace {

// Resumes once the dialog was answered or destroyed, whichever comes first
// and only once: a sheet goes with the window it was asked on, and its caller
// must still get an answer. The resume runs from the event loop, never inside
// the dialog's signal or destructor.
struct DialogEnd {
  struct State {
    bool ended = false;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
  };
  QPointer<QDialog> dialog;

  bool await_ready() const { return dialog.isNull(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    auto state = std::make_shared<State>();
    const auto end = [state, waiting] {
      if (std::exchange(state->ended, true)) return;
      QObject::disconnect(state->finished);
      QObject::disconnect(state->destroyed);
      QMetaObject::invokeMethod(qApp, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    };
    state->finished = QObject::connect(dialog, &QDialog::finished, qApp, end);
    state->destroyed = QObject::connect(dialog, &QObject::destroyed, qApp, end);
  }
  void await_resume() const {}
};

}  // namespace

QCoro::Task<bool> askConsent(QMessageBox* dialog, QString acceptName) {
  QPointer<QMessageBox> box = dialog;
  auto* accept = box->findChild<QPushButton*>(acceptName);
  if (box->parentWidget()) {
    box->open();  // a sheet: modal to the window
  } else {
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
  }
  // A named awaiter: GCC 12 can destroy a temporary in a co_await twice.
  DialogEnd end{box.data()};
  co_await end;
  if (!box) co_return false;
  const bool approved = box->clickedButton() == accept;
  box->deleteLater();
  co_return approved;
}

}  // namespace Orvanta
