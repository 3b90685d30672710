/*
 * Opens dialogs, alerts, menus and colour pickers and returns to the event loop at once. A dialog
 * with a parent opens through open(), one without is made application-modal and shown. Answers
 * travel through finished(), either to a callback or to a waiting coroutine.
 */
#include "app/kit/dialogs/SheetOpening.h"

#include <QColorDialog>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "app/kit/dialogs/AlertTexts.h"
#include "app/platform/desktop/DialogFinished.h"

namespace Orvanta {

void openSheet(QDialog* dialog, QObject* context, std::function<void(int result)> answered) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) quietAlertSymbol(*box);
  if (answered) QObject::connect(dialog, &QDialog::finished, context, std::move(answered));
  if (dialog->parentWidget() != nullptr) {
    dialog->open();
  } else {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
  }
}

QCoro::Task<bool> askSheet(QMessageBox* dialog, QAbstractButton* accept) {
  // WA_DeleteOnClose is not set here, unlike in openSheet: the box has to outlive the wait so that
  // its clicked button can be read. The QPointer tells whether it did.
  QPointer<QMessageBox> box = dialog;
  quietAlertSymbol(*box);
  if (box->parentWidget() != nullptr) {
    box->open();
  } else {
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
  }
  // A named awaiter: GCC 12 can destroy a temporary in a co_await twice.
  DialogFinished<QDialog> finished{box.data()};
  co_await finished;
  if (!box) co_return false;
  const bool accepted = box->clickedButton() == accept;
  box->deleteLater();
  co_return accepted;
}

void popUpMenu(QMenu* menu, QPoint globalPos) {
  // Deferred: the triggered action runs after aboutToHide.
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  menu->popup(globalPos);
}

void chooseColor(const QColor& initial, QWidget* parent, const QString& title, QObject* context,
                 std::function<void(const QColor&)> chosen) {
  auto* dialog = new QColorDialog(initial, parent);
  dialog->setWindowTitle(title);
  // The raw pointer holds because the callback runs from the dialog's own finished(), before its
  // deferred deletion.
  openSheet(dialog, context, [dialog, chosen = std::move(chosen)](int result) {
    if (result == QDialog::Accepted && chosen) chosen(dialog->selectedColor());
  });
}

}  // namespace Orvanta
