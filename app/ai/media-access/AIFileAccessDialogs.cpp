#include "app/ai/media-access/AIFileAccessDialogs.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Orvanta {

namespace {

// 0, 1 or 2 for the three buttons in their order; 2 also when the box is
// closed otherwise.
QCoro::Task<int> askThreeWay(QString message, QString informativeText, QString secondTitle) {
  QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Information);
  box->setWindowTitle(QMessageBox::tr("Orvanta AI Media Access"));
  box->setTextFormat(Qt::PlainText);
  box->setText(message);
  box->setInformativeText(informativeText);
  // The reason is the assistant's text: never rendered as markup.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    label->setTextFormat(Qt::PlainText);
  }
  QPushButton* once = box->addButton(QMessageBox::tr("Allow Once"), QMessageBox::AcceptRole);
  QPushButton* always = box->addButton(secondTitle, QMessageBox::AcceptRole);
  box->addButton(QMessageBox::tr("Don\u2019t Allow"), QMessageBox::RejectRole);
  box->setDefaultButton(once);
  box->setWindowModality(Qt::ApplicationModal);
  QPointer<QAbstractButton> clicked;
  QObject::connect(box, &QMessageBox::buttonClicked, box, [&clicked](QAbstractButton* button) { clicked = button; });
  box->open();
  co_await qCoro(box.data(), &QDialog::finished);
  if (clicked && clicked == once) co_return 0;
  if (clicked && clicked == always) co_return 1;
  co_return 2;
}

}  // namespace

QCoro::Task<AIFileAccessConsent> AIFileAccessDialogs::askConsent(QString informativeText) {
  switch (co_await askThreeWay(QMessageBox::tr("Allow Orvanta AI to choose a media file?"), informativeText,
                               QMessageBox::tr("Always Allow Folder"))) {
    case 0: co_return AIFileAccessConsent::allowOnce;
    case 1: co_return AIFileAccessConsent::alwaysAllowFolder;
    default: co_return AIFileAccessConsent::denied;
  }
}

QCoro::Task<AIInspectionConsent> AIFileAccessDialogs::askInspectionConsent(QString message, QString informativeText,
                                                                          QString alwaysTitle) {
  switch (co_await askThreeWay(message, informativeText, alwaysTitle)) {
    case 0: co_return AIInspectionConsent::allowOnce;
    case 1: co_return AIInspectionConsent::alwaysAllow;
    default: co_return AIInspectionConsent::denied;
  }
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
