#pragma once
// The review before a document request leaves the computer: the recipient,
// what is and is not sent, the coverage note and the exact request text,
// and Send only after the approval box is ticked. Texts from the document
// and the request are plain text. Escape is "Keep local".
// Owner: its parent; shown modally. Thread: main thread only.
#include <QColor>
#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;

#include "app/info/documents/DocumentRequestReview.h"

namespace Orvanta {

class DocumentTransmissionDisclosure : public QDialog {
  Q_OBJECT
 public:
  // `accent` fills the Send button (the theme colour); the palette's
  // highlight where none is given.
  DocumentTransmissionDisclosure(const DocumentRequestReview& review, QWidget* parent = nullptr,
                                 std::optional<QColor> accent = std::nullopt);

  // The paragraph of what leaves, with the facts clause for a filling request.
  static QString explanation(const DocumentRequestReview& review);

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void colourHeading();

  QPointer<QLabel> heading_;
};

}  // namespace Orvanta
