#pragma once
// The application's own question before a module the assistant created is
// installed: its name and summary, "Install" / "Don't Install", where Return
// declines. A sheet on the active window when there is one, otherwise an
// application-modal dialog.
//
// Thread: main thread; the task resumes when the user answers, or when
// `stop` is requested (a quit, a cancelled request), which closes the
// question as declined.
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/CreatedModule.h"

class QMessageBox;
class QWidget;

namespace Orvanta {

// True only when the user chose "Install".
QCoro::Task<bool> askCreatedModuleInstallConsent(CreatedModule module, std::stop_token stop);

// The dialog, built but not shown; the default (Return) button declines.
QMessageBox* makeCreatedModuleInstallDialog(const CreatedModule& module, QWidget* parent);

}  // namespace Orvanta
