#pragma once
// The application's own yes-or-no question before it acts for the assistant:
// plain text only, an accept and a decline button, where Return and Escape
// decline. Asked as a sheet on the active window when there is one,
// otherwise as an application-modal dialog.
//
// Thread: main thread; the task resumes when the user answers.
#include <QString>

#include <QCoro/QCoroTask>

class QMessageBox;
class QWidget;

namespace Orvanta {

struct ConsentQuestion {
  QString text;
  QString details;
  QString accept;
  QString decline;
  QString acceptName;  // the accept button's object name
  QString objectName;
};

// The dialog, built but not shown.
QMessageBox* makeConsentDialog(const ConsentQuestion& question, QWidget* parent);

// True only when the user chose the accept button of a dialog that
// makeConsentDialog built; the dialog is deleted after the answer. A dialog
// destroyed unanswered (with the window it was asked on) declines.
QCoro::Task<bool> askConsent(QMessageBox* box, QString acceptName);

}  // namespace Orvanta
