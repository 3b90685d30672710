/*
 * Builds the install question for a module the assistant created and waits for its answer. The
 * wording depends on whether the module has a previous version; the dialog and the waiting come
 * from the shared consent question, and a stop request closes the dialog as declined.
 */
#include "app/shell/lifecycle/CreatedModuleInstallDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

#include "app/shell/lifecycle/ConsentQuestion.h"

namespace Orvanta {

namespace {
// Names the accept button when the dialog is built and finds it again in askConsent(), so both
// calls must use the same value.
const QString installName = QStringLiteral("installModule");
}

QMessageBox* makeCreatedModuleInstallDialog(const CreatedModule& module, QWidget* parent) {
  const bool revision = module.previous.has_value();
  return makeConsentDialog(
      {revision ? QCoreApplication::translate("Orvanta", "Install the assistant's revision of “%1”?").arg(module.recipe.name)
                : QCoreApplication::translate("Orvanta", "Install “%1”, created by the assistant?").arg(module.recipe.name),
       module.recipe.summary + QStringLiteral("\n\n") +
           QCoreApplication::translate("Orvanta", "It passed the local checks. Nothing is installed unless you choose Install."),
       QCoreApplication::translate("Orvanta", "Install"), QCoreApplication::translate("Orvanta", "Don't Install"),
       installName, QStringLiteral("createdModuleInstallConsent")},
      parent);
}

QCoro::Task<bool> askCreatedModuleInstallConsent(CreatedModule module, std::stop_token stop) {
  if (stop.stop_requested()) co_return false;
  QPointer<QMessageBox> box = makeCreatedModuleInstallDialog(module, QApplication::activeWindow());
  // Closed from the event loop, never inside the stop request itself: the
  // answer resumes this task, which ends the callback's registration.
  std::stop_callback closing(stop, [box] {
    // A stop may arrive when the application object no longer exists, and then there is no event
    // loop to queue on. The dialog may also be gone by the time the queued call runs, hence the
    // weak pointer.
    if (QCoreApplication::instance())
      QMetaObject::invokeMethod(QCoreApplication::instance(), [box] { if (box) box->reject(); }, Qt::QueuedConnection);
  });
  auto asking = askConsent(box.data(), installName);
  co_return co_await asking;
}

}  // namespace Orvanta
