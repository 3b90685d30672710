#include "app/ai/media-access/AIFileAccessDialogs.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Orvanta {

QCoro::Task<AIFileAccessConsent> AIFileAccessDialogs::askConsent(QString informativeText) {
  QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Information);
  box->setWindowTitle(QMessageBox::tr("Orvanta AI Media Access"));
  box->setTextFormat(Qt::PlainText);
  box->setText(QMessageBox::tr("Allow Orvanta AI to choose a media file?"));
  box->setInformativeText(informativeText);
  // The reason is the assistant's text: never rendered as markup.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    label->setTextFormat(Qt::PlainText);
  }
  QPushButton* once = box->addButton(QMessageBox::tr("Allow Once"), QMessageBox::AcceptRole);
  QPushButton* always = box->addButton(QMessageBox::tr("Always Allow Folder"), QMessageBox::AcceptRole);
  box->addButton(QMessageBox::tr("Don\u2019t Allow"), QMessageBox::RejectRole);
  box->setDefaultButton(once);
  box->setWindowModality(Qt::ApplicationModal);
  QPointer<QAbstractButton> clicked;
  QObject::connect(box, &QMessageBox::buttonClicked, box, [&clicked](QAbstractButton* button) { clicked = button; });
  box->open();
  co_await qCoro(box.data(), &QDialog::finished);
  if (clicked && clicked == once) co_return AIFileAccessConsent::allowOnce;
  if (clicked && clicked == always) co_return AIFileAccessConsent::alwaysAllowFolder;
  co_return AIFileAccessConsent::denied;
}

QCoro::Task<std::optional<std::filesystem::path>> AIFileAccessDialogs::chooseFile(Panel panel) {
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), panel.title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setLabelText(QFileDialog::Accept, QFileDialog::tr("Use File"));
  dialog->setAccessibleDescription(panel.message);
  dialog->setToolTip(panel.message);
  dialog->setNameFilters(panel.nameFilters);
  if (!panel.startFolder.empty()) dialog->setDirectory(QString::fromStdString(panel.startFolder.string()));
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (result != QDialog::Accepted || !dialog) co_return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.size() != 1) co_return std::nullopt;
  co_return std::filesystem::path(files.front().toStdString());
}

}  // namespace Orvanta
