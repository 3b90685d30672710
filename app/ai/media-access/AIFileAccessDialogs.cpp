/*
 * Asks the user for media access and for a file through application-modal dialogs, without
 * blocking the event loop. Each dialog is shown with open(), and the coroutine then waits on a
 * small awaitable until the dialog finishes or is destroyed. The two consent questions share one
 * three-button box and differ only in how its answer is mapped. Anything but a click on an
 * allowing button counts as denied, and anything but one accepted file as no file.
 */
#include "app/ai/media-access/AIFileAccessDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace Orvanta {

namespace {

// The dialog's result once it has finished (Rejected when it went without
// finishing); the waiting coroutine resumes from the event loop, never
// inside the dialog's own signal.
struct DialogFinished {
  QPointer<QDialog> dialog;
  // Shared between this awaitable and the handler connected below, which stores the code before
  // the coroutine resumes.
  std::shared_ptr<int> result = std::make_shared<int>(QDialog::Rejected);

  // A dialog already gone could never signal, so the wait is skipped and the result stays
  // Rejected.
  bool await_ready() const { return !dialog; }
  void await_suspend(std::coroutine_handle<> waiting) {
    // Both signals can arrive: finished first, then destroyed once deleteLater takes effect. The
    // flag lets only the first schedule a resume, since resuming the same suspension twice is
    // undefined behaviour.
    auto resumed = std::make_shared<bool>(false);
    const auto resume = [waiting, resumed] {
      if (*resumed) return;
      *resumed = true;
      QTimer::singleShot(0, qApp, [waiting] { waiting.resume(); });
    };
    QObject::connect(dialog, &QDialog::finished, qApp, [result = result, resume](int code) {
      *result = code;
      resume();
    });
    // Covers a dialog deleted without finishing, for instance along with its parent window;
    // without it the coroutine would wait forever.
    QObject::connect(dialog, &QObject::destroyed, qApp, resume);
  }
  int await_resume() const { return *result; }
};

// 0, 1 or 2 for the three buttons in their order; 2 also when the box is
// closed otherwise.
QCoro::Task<int> askThreeWay(QString message, QString informativeText, QString secondTitle) {
  QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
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
  // Both allowing buttons have the accept role, so the role cannot tell them apart; the clicked
  // button itself is compared instead.
  QPushButton* always = box->addButton(secondTitle, QMessageBox::AcceptRole);
  box->addButton(QMessageBox::tr("Don\u2019t Allow"), QMessageBox::RejectRole);
  box->setDefaultButton(once);
  box->setWindowModality(Qt::ApplicationModal);
  // Lives in the coroutine frame, which stays alive while suspended, so the handler may hold a
  // reference to it.
  QPointer<QAbstractButton> clicked;
  QObject::connect(box, &QMessageBox::buttonClicked, box, [&clicked](QAbstractButton* button) { clicked = button; });
  box->open();
  // Named: GCC 12 destroys a temporary inside co_await twice.
  DialogFinished finished{box.data()};
  co_await finished;
  // If the box was destroyed, its buttons went with it and clicked is null, which gives 2. The
  // null test comes first, so the raw button pointers are only compared, never followed.
  const int answer = clicked && clicked == once ? 0 : clicked && clicked == always ? 1 : 2;
  if (box) box->deleteLater();
  co_return answer;
}

}  // namespace

QCoro::Task<AIFileAccessConsent> AIFileAccessDialogs::askConsent(QString informativeText) {
  // Plain locals around each co_await: GCC 12 mishandles temporaries in one.
  const QString message = QMessageBox::tr("Allow Orvanta AI to choose a media file?");
  const QString always = QMessageBox::tr("Always Allow Folder");
  auto asking = askThreeWay(message, informativeText, always);
  const int answer = co_await asking;
  switch (answer) {
    case 0: co_return AIFileAccessConsent::allowOnce;
    case 1: co_return AIFileAccessConsent::alwaysAllowFolder;
    // Covers 2 and any other value, so an unexpected answer never grants access.
    default: co_return AIFileAccessConsent::denied;
  }
}

QCoro::Task<AIInspectionConsent> AIFileAccessDialogs::askInspectionConsent(QString message, QString informativeText,
                                                                          QString alwaysTitle) {
  auto asking = askThreeWay(message, informativeText, alwaysTitle);
  const int answer = co_await asking;
  switch (answer) {
    case 0: co_return AIInspectionConsent::allowOnce;
    case 1: co_return AIInspectionConsent::alwaysAllow;
    default: co_return AIInspectionConsent::denied;
  }
}

QCoro::Task<std::optional<std::filesystem::path>> AIFileAccessDialogs::chooseFile(Panel panel) {
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), panel.title);
  // With Qt's own dialog, the button label, description and tooltip set below belong to the widget
  // that is actually shown.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setLabelText(QFileDialog::Accept, QFileDialog::tr("Use File"));
  dialog->setAccessibleDescription(panel.message);
  dialog->setToolTip(panel.message);
  dialog->setNameFilters(panel.nameFilters);
  // With no start folder, Qt's default directory stays in place.
  if (!panel.startFolder.empty()) dialog->setDirectory(QString::fromStdString(panel.startFolder.string()));
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->open();
  DialogFinished finished{dialog.data()};
  const int result = co_await finished;
  // The dialog can vanish while the coroutine waits, so it is tested before its selection is read.
  if (!dialog) co_return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return std::nullopt;
  if (files.size() != 1) co_return std::nullopt;
  co_return std::filesystem::path(files.front().toStdString());
}

}  // namespace Orvanta
