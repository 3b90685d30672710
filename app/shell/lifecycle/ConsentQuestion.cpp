#include "app/shell/lifecycle/ConsentQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoro/QCoroSignal>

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

QCoro::Task<bool> askConsent(QMessageBox* dialog, QString acceptName) {
  QPointer<QMessageBox> box = dialog;
  auto* accept = box->findChild<QPushButton*>(acceptName);
  if (box->parentWidget()) {
    box->open();  // a sheet: modal to the window
  } else {
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
  }
  auto finished = qCoro(box.data(), &QDialog::finished);
  co_await finished;
  if (!box) co_return false;
  const bool approved = box->clickedButton() == accept;
  box->deleteLater();
  co_return approved;
}

}  // namespace Orvanta
