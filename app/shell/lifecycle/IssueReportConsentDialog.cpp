#include "app/shell/lifecycle/IssueReportConsentDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoro/QCoroSignal>

namespace Orvanta {

QMessageBox* makeIssueReportConsentDialog(const AIModuleIssueReport& report, QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setIcon(QMessageBox::Question);
  box->setTextFormat(Qt::PlainText);
  box->setText(issueReportQuestion());
  box->setInformativeText(issueReportDetails(report));
  auto* save = box->addButton(QCoreApplication::translate("Orvanta", "Save Report"), QMessageBox::AcceptRole);
  auto* decline = box->addButton(QCoreApplication::translate("Orvanta", "Don't Save"), QMessageBox::RejectRole);
  save->setObjectName(QStringLiteral("saveReport"));
  save->setAutoDefault(false);
  box->setDefaultButton(decline);
  box->setEscapeButton(decline);
  box->setObjectName(QStringLiteral("issueReportConsent"));
  return box;
}

QCoro::Task<bool> askIssueReportConsent(AIModuleIssueReport report) {
  QWidget* window = QApplication::activeWindow();
  QPointer<QMessageBox> box = makeIssueReportConsentDialog(report, window);
  auto* save = box->findChild<QPushButton*>(QStringLiteral("saveReport"));
  if (window) {
    box->open();  // a sheet: modal to the window
  } else {
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
  }
  auto finished = qCoro(box.data(), &QDialog::finished);
  co_await finished;
  if (!box) co_return false;
  const bool approved = box->clickedButton() == save;
  box->deleteLater();
  co_return approved;
}

}  // namespace Orvanta
