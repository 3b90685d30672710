#include "app/shell/lifecycle/CreatedModuleInstallDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoro/QCoroSignal>

namespace Orvanta {

QMessageBox* makeCreatedModuleInstallDialog(const CreatedModule& module, QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setIcon(QMessageBox::Question);
  // Recipe texts come from outside: never rich text.
  box->setTextFormat(Qt::PlainText);
  const bool revision = module.previous.has_value();
  box->setText(revision ? QCoreApplication::translate("Orvanta", "Install the assistant's revision of “%1”?").arg(module.recipe.name)
                        : QCoreApplication::translate("Orvanta", "Install “%1”, created by the assistant?").arg(module.recipe.name));
  box->setInformativeText(module.recipe.summary + QStringLiteral("\n\n") +
                          QCoreApplication::translate("Orvanta", "It passed the local checks. Nothing is installed unless you choose Install."));
  auto* install = box->addButton(QCoreApplication::translate("Orvanta", "Install"), QMessageBox::AcceptRole);
  auto* decline = box->addButton(QCoreApplication::translate("Orvanta", "Don't Install"), QMessageBox::RejectRole);
  install->setObjectName(QStringLiteral("installModule"));
  install->setAutoDefault(false);
  box->setDefaultButton(decline);
  box->setEscapeButton(decline);
  box->setObjectName(QStringLiteral("createdModuleInstallConsent"));
  return box;
}

QCoro::Task<bool> askCreatedModuleInstallConsent(CreatedModule module) {
  QWidget* window = QApplication::activeWindow();
  QPointer<QMessageBox> box = makeCreatedModuleInstallDialog(module, window);
  auto* install = box->findChild<QPushButton*>(QStringLiteral("installModule"));
  if (window) {
    box->open();  // a sheet: modal to the window
  } else {
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
  }
  auto finished = qCoro(box.data(), &QDialog::finished);
  co_await finished;
  if (!box) co_return false;
  const bool approved = box->clickedButton() == install;
  box->deleteLater();
  co_return approved;
}

}  // namespace Orvanta
