#include "app/shell/lifecycle/SettingsSaveNotice.h"

#include <QMessageBox>

namespace Orvanta {

namespace {

std::unique_ptr<QMessageBox> warningBox(const QString& text, const QString& informativeText) {
  auto box = std::make_unique<QMessageBox>();
  // Paths, keys and the system's text come from outside: never rich text.
  box->setTextFormat(Qt::PlainText);
  box->setIcon(QMessageBox::Warning);
  box->setWindowTitle(QStringLiteral("Orvanta"));
  box->setText(text);
  box->setInformativeText(informativeText);
  box->setStandardButtons(QMessageBox::Ok);
  // Not modal: a command that hit the failure must finish, and the desktop goes on.
  box->setWindowModality(Qt::NonModal);
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> makeSettingsSaveNoticeBox(const UserDefaultsSaveProblem& problem) {
  return warningBox(QStringLiteral("Orvanta cannot save its settings"),
                    QStringLiteral("Changes made now are kept only until Orvanta quits.\n\n%1\n%2")
                        .arg(QString::fromStdString(problem.file.string()), problem.reason));
}

std::unique_ptr<QMessageBox> makeSettingsSetAsideNoticeBox(const UserDefaultsSetAside& setAside) {
  if (setAside.keys.isEmpty()) {
    return warningBox(QStringLiteral("Orvanta could not read its settings"),
                      QStringLiteral("The settings file is damaged, so Orvanta started with its default settings.\n\n"
                                     "The damaged file is kept in %1.")
                          .arg(setAside.keptIn));
  }
  return warningBox(QStringLiteral("Orvanta could not read some of its settings"),
                    QStringLiteral("These settings were set aside and every other setting kept: %1.\n\n%2\n\n"
                                   "Their stored form is kept in %3.")
                        .arg(setAside.keys.join(QStringLiteral(", ")), setAside.reason, setAside.keptIn));
}

SettingsSaveNotice::SettingsSaveNotice(UserDefaults& defaults) : defaults_(defaults) {
  defaults_.setSaveFailureHandler([this](const UserDefaultsSaveProblem& problem) {
    box_ = makeSettingsSaveNoticeBox(problem);
    box_->show();
  });
  defaults_.setSetAsideHandler([this](const UserDefaultsSetAside& setAside) {
    setAsideBox_ = makeSettingsSetAsideNoticeBox(setAside);
    setAsideBox_->show();
  });
}

SettingsSaveNotice::~SettingsSaveNotice() {
  defaults_.setSaveFailureHandler({});
  defaults_.setSetAsideHandler({});
}

}  // namespace Orvanta
