#include "app/shell/lifecycle/SettingsSaveNotice.h"

#include <QMessageBox>

namespace Orvanta {

std::unique_ptr<QMessageBox> makeSettingsSaveNoticeBox(const UserDefaultsSaveProblem& problem) {
  auto box = std::make_unique<QMessageBox>();
  // The path and the system's text come from outside: never rich text.
  box->setTextFormat(Qt::PlainText);
  box->setIcon(QMessageBox::Warning);
  box->setWindowTitle(QStringLiteral("Orvanta"));
  box->setText(QStringLiteral("Orvanta cannot save its settings"));
  box->setInformativeText(
      QStringLiteral("Changes made now are kept only until Orvanta quits.\n\n%1\n%2")
          .arg(QString::fromStdString(problem.file.string()), problem.reason));
  box->setStandardButtons(QMessageBox::Ok);
  // Not modal: a command that hit the failure must finish, and the desktop goes on.
  box->setWindowModality(Qt::NonModal);
  return box;
}

SettingsSaveNotice::SettingsSaveNotice(UserDefaults& defaults) : defaults_(defaults) {
  defaults_.setSaveFailureHandler([this](const UserDefaultsSaveProblem& problem) {
    box_ = makeSettingsSaveNoticeBox(problem);
    box_->show();
  });
}

SettingsSaveNotice::~SettingsSaveNotice() { defaults_.setSaveFailureHandler({}); }

}  // namespace Orvanta
