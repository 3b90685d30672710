/*
 * Fills the shared consent dialog with the report's texts and turns its answer into a bool.
 */
#include "app/shell/lifecycle/IssueReportConsentDialog.h"

#include <QApplication>
#include <QMessageBox>

#include "app/shell/lifecycle/ConsentQuestion.h"

namespace Orvanta {

namespace {
// Names the accepting button. The dialog and askConsent() must be given the same value, or
// acceptance could not be matched to the button.
const QString saveName = QStringLiteral("saveReport");
}

QMessageBox* makeIssueReportConsentDialog(const AIModuleIssueReport& report, QWidget* parent) {
  return makeConsentDialog({issueReportQuestion(), issueReportDetails(report),
                            QCoreApplication::translate("Orvanta", "Save Report"),
                            QCoreApplication::translate("Orvanta", "Don't Save"), saveName,
                            QStringLiteral("issueReportConsent")},
                           parent);
}

QCoro::Task<bool> askIssueReportConsent(AIModuleIssueReport report) {
  // With no active window the parent is null.
  auto asking = askConsent(makeIssueReportConsentDialog(report, QApplication::activeWindow()), saveName);
  co_return co_await asking;
}

}  // namespace Orvanta
