#pragma once
// The application's own confirmation of an anonymous issue report: the fixed
// question, the consent text with the report's categories, and "Save Report"
// / "Don't Save", where Return declines. A sheet on the active window when
// there is one, otherwise an application-modal dialog.
//
// Thread: main thread; the task resumes when the user answers.
#include <QCoro/QCoroTask>

#include "app/commands/control/AIModuleIssueReport.h"

class QMessageBox;

namespace Orvanta {

// True only when the user chose "Save Report".
QCoro::Task<bool> askIssueReportConsent(AIModuleIssueReport report);

// The dialog, built but not shown; the default (Return) button is "Don't Save".
QMessageBox* makeIssueReportConsentDialog(const AIModuleIssueReport& report, QWidget* parent);

}  // namespace Orvanta
