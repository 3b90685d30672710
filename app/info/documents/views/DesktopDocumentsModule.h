#pragma once
// The documents card and workspace. Compact: the import, open and full
// desktop buttons, the three newest documents with a count line, the
// running operation and the last error. Expanded (the panel and the full
// desktop): the status filter and the document picker, and a review pane for the selected
// one with "Show original", "Analyze document…" (whose disclosure shows the
// recipient and the exact request before Send) and its saved drafts.
// With form filling on, the workspace also lists the personal facts to
// choose, confirm or remove (and saves new ones), "Review selected facts
// and fill…", the proposed answers to leave blank or reposition, "Create
// filled PDF draft and preview" and the draft's preview. Files dropped on
// either are filed. Texts from outside are plain text.
// Owner: its parent. Thread: main thread only.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

#include <QUuid>

#include <optional>
#include <vector>

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class DocumentDraftPreview;
class DocumentsModel;
struct DocumentFact;
struct DocumentRecord;
struct DocumentFill;

class DesktopDocumentsModule : public QWidget {
  Q_OBJECT
 public:
  // `fullDesktop`: the workspace fills Rado Redozuz, with no height bound.
  DesktopDocumentsModule(AppModel& model, DocumentsModel* documents, bool expanded, QWidget* parent = nullptr,
                         bool fullDesktop = false);
  ~DesktopDocumentsModule() override;

  // Files the local file URLs of a drop; true when accepted.
  bool performDrop(const QList<QUrl>& urls);
  // The import button's action (the open dialog).
  QCoro::Task<> importDocuments();
  // "Analyze document…" (or, filling, "Review selected facts and fill…"):
  // fetches the connection, then prepares the review.
  void analyzeSelected(bool filling = false);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void refresh();
  void applyAppearance();
  // Files up to eight chosen or dropped files; more are refused whole.
  void fileChosen(const QList<QUrl>& urls);
  void buildInbox(QVBoxLayout* layout);
  void refreshInbox();
  void refreshDrafts();
  void refreshReview(const std::optional<DocumentRecord>& selected);
  void addSection(const QString& title, const QString& body);
  void buildCompletionTracker(QVBoxLayout* layout);
  void refreshCompletion(const DocumentRecord& record);
  // A collapsible group's title; a click flips `shown` and redraws.
  QPushButton* groupButton(const QString& title, bool& shown, QWidget* parent);
  void refreshFilling();
  void refreshProposals();
  QWidget* factRow(const DocumentFact& fact, bool busy);
  QWidget* proposalRow(const DocumentFill& fill, bool busy);
  void confirmRemoval(const QUuid& id);
  void showPersonal(bool shown);
  void confirmFilling();
  QString fillingRecipientName() const;
  void showDisclosure();
  void showDraftPreview();
  // The entries, the filter and the personal group as the workspace left
  // them, and the model told of every change.
  void restoreWorkspaceState();

  AppModel& model_;
  DocumentsModel* documents_;
  bool expanded_;
  QVBoxLayout* rows_ = nullptr;
  QLabel* summary_ = nullptr;
  QComboBox* filter_ = nullptr;
  QLabel* pickerLabel_ = nullptr;
  QComboBox* picker_ = nullptr;
  QLabel* emptyInbox_ = nullptr;
  QLabel* activity_ = nullptr;
  QWidget* activityRow_ = nullptr;
  QWidget* errorRow_ = nullptr;
  QPushButton* importButton_ = nullptr;
  QPointer<QWidget> titleControls_;
  QScrollArea* panes_ = nullptr;
  DesktopIconButton* full_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QPushButton* folderButton_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* reviewPane_ = nullptr;
  QWidget* review_ = nullptr;
  QVBoxLayout* reviewRows_ = nullptr;
  bool extractedShown_ = false;
  QWidget* completion_ = nullptr;
  QPushButton* completionGroup_ = nullptr;
  QWidget* completionBody_ = nullptr;
  QLineEdit* completionNote_ = nullptr;
  std::vector<QPushButton*> statusButtons_;
  QLabel* savedNote_ = nullptr;
  bool completionShown_ = false;
  bool draftsShown_ = false;
  QPushButton* analyze_ = nullptr;
  QPushButton* showOriginal_ = nullptr;
  QWidget* drafts_ = nullptr;
  QWidget* filling_ = nullptr;
  QCheckBox* fillToggle_ = nullptr;
  QPushButton* personalGroup_ = nullptr;
  QWidget* personalBody_ = nullptr;
  bool showingPersonal_ = false;
  QMessageBox* fillConfirmation_ = nullptr;
  QVBoxLayout* factRows_ = nullptr;
  QLineEdit* factLabel_ = nullptr;
  QLineEdit* factValue_ = nullptr;
  QPushButton* saveFact_ = nullptr;
  QPushButton* fill_ = nullptr;
  QWidget* proposals_ = nullptr;
  QLabel* proposalsNote_ = nullptr;
  QVBoxLayout* proposalRows_ = nullptr;
  QPushButton* createDraft_ = nullptr;
  DocumentDraftPreview* preview_ = nullptr;
  QMessageBox* removal_ = nullptr;
  QPointer<QDialog> disclosure_;
  bool keepingReview_ = false;
  // The model this workspace counted itself in with.
  QPointer<DocumentsModel> counted_;
};

}  // namespace Orvanta
