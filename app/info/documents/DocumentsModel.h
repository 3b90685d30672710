#pragma once
// The documents module's model: the archive's records and the selection,
// the personal facts and the choice among them, the one running operation
// with its activity and error, and the pending request review (nothing is
// sent while it waits). Every long operation runs through one guard, one at
// a time; archive work runs on the thread pool and resumes here.
//
// Owner: the application model (made on first use). Thread: main thread only.
// Failures reach `error`; a cancellation shows nothing.
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <coroutine>
#include <functional>
#include <memory>
#include <stop_token>

#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/interfaces/info/DocumentsControlling.h"
#include "app/info/documents/DocumentArchive.h"
#include "app/info/documents/DocumentRequestReview.h"

namespace Orvanta {

class UserDefaults;

class DocumentsModel final : public QObject, public DocumentsControlling, public DocumentsAssistantControlling {
  Q_OBJECT

 public:
  // The system's open dialog; none when the user cancelled.
  using FileChooser = std::function<QCoro::Task<std::optional<QList<QUrl>>>(QString title, QString message)>;
  // Shows a file selected in the desktop's file manager.
  using FileRevealer = std::function<void(const std::filesystem::path& path)>;
  using Operation = std::function<QCoro::Task<DocumentResult<void>>(QPointer<DocumentsModel> model, std::stop_token stop)>;

  static inline const QString waitText =
      QStringLiteral("Wait for the current document operation to finish cancelling or complete.");

  DocumentsModel(UserDefaults& defaults, std::shared_ptr<DocumentArchive> archive, FileChooser chooser = {});
  ~DocumentsModel() override;

  // The application's model with its archive under `root`, read by the
  // local extractor.
  static std::unique_ptr<DocumentsModel> standard(UserDefaults& defaults, const std::filesystem::path& root);

  const std::shared_ptr<DocumentArchive>& archive() const { return archive_; }
  const QString& activity() const { return activity_; }
  const std::optional<DocumentRequestReview>& requestReview() const { return requestReview_; }
  std::optional<DocumentRecord> selectedRecord() const;

  // Sends the pending review when `review` is still the pending one; the
  // request leaves only here, on the user's approval.
  void approveReview(const DocumentRequestReview& review);

  // The single-operation guard.
  void ensureNoOperationRunning(const QString& activity, Operation operation);

  // How the assistant's import asks the user for files; without one it is cancelled.
  void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  void setFileRevealer(FileRevealer revealer) { revealer_ = std::move(revealer); }
  void setFolderOpener(FileRevealer opener) { folderOpener_ = std::move(opener); }
  // Opens a file in the desktop's default application for it.
  void setFileOpener(FileRevealer opener) { fileOpener_ = std::move(opener); }
  // "Opening local folder": the archive's folders and Information.md made,
  // then the root opened in the file manager.
  void openArchiveFolder();
  // "Opening personal information file": Personal/Information.md (made
  // with its header when missing) in the default application for it.
  void openPersonalInformation();
  // "Opening original": the selected record's original in the file manager.
  void revealOriginal();
  // "Opening draft": a saved draft of the selected record in the preview.
  void openDraft(const QString& name);
  // Closes the draft preview; the draft and the proposals stay.
  void closeDraftPreview();
  // The previewed draft in the file manager.
  void revealDraftPreview();

  // "Confirming personal fact": a fact the assistant saved may then fill
  // forms. Only the user's own control calls it.
  void confirmFact(const QUuid& id);

  // DocumentsControlling
  bool isBusy() const override { return busy_; }
  void setError(const QString& message) override;
  void fileOriginals(const QList<QUrl>& urls, const QString& activity) override;
  void cancelTask() override;
  void clearRequestReview() override;
  DocumentsAssistantControlling* assistantControls() override { return this; }

  // DocumentsAssistantControlling
  const std::vector<DocumentRecord>& records() const override { return records_; }
  const std::vector<DocumentDamagedItem>& damagedItems() const override { return damagedItems_; }
  std::optional<QUuid> selectedID() const override { return selectedID_; }
  void select(const QUuid& id) override;
  bool loaded() const override { return loaded_; }
  std::optional<QString> error() const override { return error_; }
  const std::vector<DocumentFact>& facts() const override { return facts_; }
  const QSet<QUuid>& selectedFactIDs() const override { return selectedFactIDs_; }
  void setSelectedFactIDs(QSet<QUuid> ids) override;
  bool hasRequestReview() const override { return requestReview_.has_value(); }
  const std::vector<DocumentFill>& fillProposals() const override { return fillProposals_; }
  void setFillProposals(std::vector<DocumentFill> proposals) override;
  std::optional<QUuid> fillRecordID() const override;
  // The draft just recorded, for its preview; none until one is.
  const std::optional<std::filesystem::path>& draftPreviewPath() const { return draftPreview_; }
  // The facts the proposals were made from, as sent.
  const std::vector<DocumentFact>& fillFacts() const { return fillFacts_; }
  bool fillEnabled() const override { return fillEnabled_; }
  void setFillEnabled(bool enabled) override;
  QCoro::Task<std::expected<void, QString>> waitForCurrentOperation(std::stop_token stop) override;
  void reload() override;
  // The first reading of the records, once: a card and its workspace that
  // appear together ask for it twice, and one that meets another operation
  // waits for it.
  void loadIfNeeded();
  void loadFacts() override;
  // What the open workspace's controls hold: kept here because the
  // workspace is made anew at a change of appearance or text size, and
  // dropped with the last workspace, so one opened again starts empty. Not
  // stored.
  struct WorkspaceState {
    bool showsPersonalInformation = false;
    QString factLabel;
    QString factValue;
    QString completionNote;
    std::optional<DocumentStatus> filter;  // none: all documents
    // The confirmations it has open, asked again by the workspace made anew.
    bool confirmingFill = false;
    std::optional<QUuid> confirmingRemoval;
  };
  WorkspaceState& workspaceState() { return workspaceState_; }
  // A workspace counts itself in while it exists.
  void addWorkspace() { ++workspaces_; }
  void removeWorkspace();
  void saveFact(const QString& label, const QString& value, const QString& source, DocumentFactOrigin origin) override;
  void removeFact(const QUuid& id) override;
  void setStatus(DocumentStatus status, const QString& note) override;
  void prepareRequestReview(const DocumentAIConnection& connection, bool filling) override;
  void createFilledDraft() override;
  QCoro::Task<std::optional<QList<QUrl>>> chooseFiles(QString title, QString message) override;

 signals:
  void recordsChanged();
  void selectedIDChanged();
  void factsChanged();
  void selectedFactIDsChanged();
  void busyChanged();
  void activityChanged();
  void errorChanged();
  void requestReviewChanged();
  void fillProposalsChanged();
  void fillEnabledChanged();
  void draftPreviewChanged();

 public:
  // The end of one guarded operation, which waiters resume on.
  struct Run;

 private:
  friend struct DocumentsModelTasks;

  void setBusy(bool busy);
  void setActivity(const QString& activity);
  // Records and damaged items together; recordsChanged covers both.
  void setListing(DocumentArchive::Listing listing);
  void setSelectedID(std::optional<QUuid> id);
  void setFacts(std::vector<DocumentFact> facts);
  void setRequestReview(std::optional<DocumentRequestReview> review);
  void setErrorText(std::optional<QString> text);

  UserDefaults& defaults_;
  std::shared_ptr<DocumentArchive> archive_;
  FileChooser chooser_;
  FileRevealer revealer_;
  FileRevealer folderOpener_;
  FileRevealer fileOpener_;
  std::vector<DocumentRecord> records_;
  std::vector<DocumentDamagedItem> damagedItems_;
  std::optional<QUuid> selectedID_;
  std::vector<DocumentFact> facts_;
  QSet<QUuid> selectedFactIDs_;
  bool busy_ = false;
  QString activity_;
  std::optional<QString> error_;
  std::optional<DocumentRequestReview> requestReview_;
  std::vector<DocumentFill> fillProposals_;
  std::vector<DocumentFact> fillFacts_;
  std::optional<DocumentExtraction> fillExtraction_;
  std::optional<DocumentRecord> fillRecord_;
  std::optional<std::filesystem::path> draftPreview_;
  bool fillEnabled_ = false;
  WorkspaceState workspaceState_;
  int workspaces_ = 0;
  bool loaded_ = false;
  bool firstLoadWaiting_ = false;
  std::stop_source stop_;
  std::shared_ptr<Run> run_;
  quint64 generation_ = 0;
};

}  // namespace Orvanta
