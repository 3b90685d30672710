#pragma once
// The settings section where the user opts in to usage reports, reads what
// has not been sent yet, and throws it away.
// Owner: the settings window's form. Thread: main thread. Nothing here fails
// visibly.
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;


namespace Orvanta {

class UsageAnalytics;

class UsagePrivacySettings final : public QWidget {
  Q_OBJECT

 public:
  // Gives a label a text style by its factor of the body text (the window's,
  // which follows the text size); the composition root passes the kit's.
  using TextStyle = std::function<void(QWidget&, double)>;

  // Without a privacy page address (the hosted service's configuration) the
  // details link is not shown. Without `textStyle` the captions' factor
  // applies to the body text once.
  UsagePrivacySettings(UsageAnalytics& analytics, QUrl privacyPage = {}, QWidget* parent = nullptr,
                       TextStyle textStyle = {});

  // The open preview sheet, if any; each press of the preview button takes
  // a new snapshot.
  QDialog* preview() const { return preview_; }
  void showPreview();

 private:
  void applyTextStyle(QWidget& text, double factor) const;
  void styleAsCaption(QWidget& text) const;
  QLabel* captionLabel(const QString& text) const;

  UsageAnalytics& analytics_;
  TextStyle textStyle_;
  QCheckBox* toggle_;
  QPointer<QDialog> preview_;
};

}  // namespace Orvanta
