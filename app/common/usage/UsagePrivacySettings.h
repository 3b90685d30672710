#pragma once
// The settings section where the user opts in to usage reports, reads what
// has not been sent yet, and throws it away.
// Owner: the settings window's form. Thread: main thread. Nothing here fails
// visibly.
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QCheckBox;


namespace Orvanta {

class UsageAnalytics;

class UsagePrivacySettings final : public QWidget {
  Q_OBJECT

 public:
  // Without a privacy page address (the hosted service's configuration) the
  // details link is not shown.
  UsagePrivacySettings(UsageAnalytics& analytics, QUrl privacyPage = {}, QWidget* parent = nullptr);

  // The open preview sheet, if any; each press of the preview button takes
  // a new snapshot.
  QDialog* preview() const { return preview_; }
  void showPreview();

 private:
  UsageAnalytics& analytics_;
  QCheckBox* toggle_;
  QPointer<QDialog> preview_;
};

}  // namespace Orvanta
