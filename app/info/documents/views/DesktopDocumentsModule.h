#pragma once
// The documents card and workspace. Compact: the import button, the three
// newest documents with a count line, the running operation and the last
// error. Expanded (the panel and the full desktop): every document by
// status, and a review pane for the selected one with "Analyze document…",
// whose disclosure shows the recipient and the exact request before Send.
// With form filling on, the workspace also lists the personal facts to
// choose (and saves new ones), "Review selected facts and fill…", the
// proposals, "Create filled PDF draft and preview" and the draft's first
// page, drawn off the main thread. Files dropped on either are filed.
// Texts from outside are plain text.
// Owner: its parent. Thread: main thread only.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Orvanta {

class AppModel;
class DocumentsModel;

class DesktopDocumentsModule : public QWidget {
  Q_OBJECT
 public:
  DesktopDocumentsModule(AppModel& model, DocumentsModel* documents, bool expanded, QWidget* parent = nullptr);

  // Files the local file URLs of a drop; true when accepted.
  bool performDrop(const QList<QUrl>& urls);
  // The import button's action (the open dialog).
  void importDocuments();
  // "Analyze document…" (or, filling, "Review selected facts and fill…"):
  // fetches the connection, then prepares the review.
  void analyzeSelected(bool filling = false);

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void refresh();
  void refreshFilling();
  void showDisclosure();
  void showDraftPreview();

  AppModel& model_;
  DocumentsModel* documents_;
  bool expanded_;
  QVBoxLayout* rows_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* activity_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* review_ = nullptr;
  QPushButton* analyze_ = nullptr;
  QWidget* filling_ = nullptr;
  QVBoxLayout* factRows_ = nullptr;
  QLineEdit* factLabel_ = nullptr;
  QLineEdit* factValue_ = nullptr;
  QLineEdit* factSource_ = nullptr;
  QPushButton* fill_ = nullptr;
  QLabel* proposals_ = nullptr;
  QPushButton* createDraft_ = nullptr;
  QLabel* preview_ = nullptr;
  bool factsRequested_ = false;
  bool disclosureOpen_ = false;
};

}  // namespace Orvanta
