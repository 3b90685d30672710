/*
 * Keeps the state of the documents inbox and runs its work one operation at a time. A public
 * method checks its input and passes a task to ensureNoOperationRunning, which marks the model
 * busy and starts it through guarded; that wrapper reports the error, clears the busy state and
 * wakes whoever waits. Archive work runs on the thread pool with copied values, and model fields
 * are touched only after the await, once the weak pointer has been checked. A request passes
 * through prepareReview, the pending review, approveReview and performReviewedRequest, and ends as
 * a stored assessment or as fill proposals for recordFilledDraft.
 */
#include "app/info/documents/DocumentsModel.h"

#include <atomic>

#include "app/info/documents/DocumentCoding.h"
#include "app/info/documents/DocumentDraftWriter.h"
#include "app/info/documents/DocumentExtractor.h"
#include "app/info/documents/DocumentRequestSending.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/desktop/ShowInFiles.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

namespace {

const QString fillEnabledKey = QStringLiteral("documentsFillEnabled");
const QString recognitionLanguagesKey = QStringLiteral("documentsRecognitionLanguages");
// More than a label: loadIfNeeded compares the current activity with this text to recognise a
// first load already under way.
const QString firstLoadActivity = QStringLiteral("Opening local inbox");

DocumentResult<void> documentCancellation() { return std::unexpected(DocumentError::cancelled()); }

DocumentResult<void> documentRefusal(const QString& text) { return std::unexpected(DocumentError::message(text)); }

}  // namespace

// The end of one operation, as something others can wait for. The model, the operation's wrapper
// and the waiters share it, so it is still there when the model is destroyed before the operation
// ends.
struct DocumentsModel::Run {
  bool done = false;
  std::vector<std::coroutine_handle<>> waiting;
  void finish() {
    done = true;
    // The list is emptied before anyone is resumed, because a resumed coroutine runs at once and
    // may start new work. With done already set, a late waiter goes straight on and does not join
    // a list that nobody will resume again.
    for (std::coroutine_handle<> handle : std::exchange(waiting, {})) handle.resume();
  }
};

namespace {

// Suspends a coroutine until the given run ends. No run at all counts as ended. Several coroutines
// may wait for the same run, and they resume in the order they came.
struct DocumentRunAwaiter {
  std::shared_ptr<DocumentsModel::Run> run;
  bool await_ready() const noexcept { return !run || run->done; }
  void await_suspend(std::coroutine_handle<> handle) { run->waiting.push_back(handle); }
  void await_resume() const noexcept {}
};

}  // namespace

// The operations, each holding the model weakly and checking it and the
// stop token after every await.
struct DocumentsModelTasks {
  using Model = QPointer<DocumentsModel>;

  // Wraps every operation that ensureNoOperationRunning starts. The operation is held by value in
  // this frame, so what it captured lives as long as its task runs.
  static QCoro::Task<void> guarded(Model model, DocumentsModel::Operation operation, std::stop_token stop,
                                   std::shared_ptr<DocumentsModel::Run> run) {
    // Stands as the result when a stop was requested before the operation began; the operation is
    // then not called.
    DocumentResult<void> result = documentCancellation();
    if (!stop.stop_requested()) {
      auto running = operation(model, stop);
      result = co_await running;
    }
    if (model) {
      // Cancellations are silent. An error that arrives after a stop request is dropped as well,
      // since the user has already given up on the result.
      if (!result && !result.error().isCancellation() && !stop.stop_requested()) model->setErrorText(result.error().text);
      // Has to come before finish(): a waiter resumed there, such as loadOnce, may start an
      // operation immediately and would be refused by a model that is still busy.
      model->setBusy(false);
      model->setActivity({});
    }
    // Also done when the model is gone, or its waiters would stay suspended for good. It ends the
    // run passed in rather than the model's run_, which may belong to a newer operation by now.
    run->finish();
  }

  // Waits until the model is idle, then starts the first load. Going through reload directly would
  // be refused with an error while another operation runs.
  static QCoro::Task<void> loadOnce(Model model) {
    // A loop and not a single wait, because another operation can start between the end of one run
    // and this coroutine's turn. Each round waits for the run that is current then.
    while (model && model->busy_) {
      DocumentRunAwaiter waiting{model->run_};
      co_await waiting;
    }
    if (!model) co_return;
    // Cleared whether or not the load succeeds, so loadIfNeeded can ask again after a failure.
    model->firstLoadWaiting_ = false;
    // The operation waited for may have filled the list already, as an import does.
    if (!model->loaded_) model->reload();
  }

  // Reads the listing and settles which record is selected. The selection is kept while its record
  // still exists; otherwise, or when the newest is asked for, the listing's first record is taken.
  static QCoro::Task<DocumentResult<void>> reloadRecords(Model model, std::stop_token stop, bool selectNewest) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<DocumentArchive::Listing>> reading{[archive] { return archive->listing(); }};
    auto listing = co_await reading;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!listing) co_return std::unexpected(listing.error());
    const auto& records = listing->records;
    // Read after the await, so a choice the user made while the listing was loading is respected.
    // With nothing selected no record matches, and the first one is chosen.
    std::optional<QUuid> selection = model->selectedID_;
    const bool stillThere = std::any_of(records.begin(), records.end(),
                                        [&](const DocumentRecord& record) { return record.id == selection; });
    if (selectNewest || !stillThere) {
      selection = records.empty() ? std::nullopt : std::optional<QUuid>(records.front().id);
    }
    // The selection is worked out above because this line moves the records away. The list is set
    // before the selection, so a listener to the selection change finds the record in it.
    model->setListing(std::move(*listing));
    model->setSelectedID(selection);
    model->loaded_ = true;
    co_return DocumentResult<void>{};
  }

  // Files the documents one after another. A document that fails adds a line to the failures and
  // the rest continue, whereas a cancellation ends the batch at once, before the list is read
  // again.
  static QCoro::Task<DocumentResult<void>> importDocuments(Model model, std::stop_token stop, QList<QUrl> urls) {
    auto archive = model->archive_;
    QStringList failures;
    for (const QUrl& url : urls) {
      if (stop.stop_requested()) co_return documentCancellation();
      // Refused here because only a local file has a path to import; the refusal is reported with
      // the other failures.
      if (!url.isLocalFile()) {
        failures.append(url.fileName() + QStringLiteral(": ") +
                        QStringLiteral("Drop regular files up to 50 MB. Folders, aliases, and symbolic links are not imported."));
        continue;
      }
      const std::filesystem::path path(url.toLocalFile().toStdString());
      ThreadPoolWork<DocumentResult<DocumentRecord>> filing{[archive, path, stop] { return archive->importFile(path, stop); }};
      auto record = co_await filing;
      if (!model || stop.stop_requested()) co_return documentCancellation();
      if (!record) {
        // The archive itself saw the stop request, so this is not listed as a failed file.
        if (record.error().isCancellation()) co_return documentCancellation();
        failures.append(url.fileName() + QStringLiteral(": ") + record.error().text);
        continue;
      }
      // Each import takes over the selection, so the last one filed stays selected. Until the
      // listing below is set, the new id is not in records_ and selectedRecord() gives none.
      model->setSelectedID(record->id);
    }
    ThreadPoolWork<DocumentResult<DocumentArchive::Listing>> reading{[archive] { return archive->listing(); }};
    auto listing = co_await reading;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!listing) co_return std::unexpected(listing.error());
    model->setListing(std::move(*listing));
    model->loaded_ = true;
    // The operation still counts as successful. The wrapper writes an error only for a failed
    // result, so this text remains visible next to the imported records.
    if (!failures.isEmpty()) model->setErrorText(failures.join(u'\n'));
    co_return DocumentResult<void>{};
  }

  // Loads the facts from the file into the model. The file can be edited by hand, so ids that were
  // selected earlier but no longer occur in it leave the selection.
  static QCoro::Task<DocumentResult<void>> readFacts(Model model, std::stop_token stop) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<std::vector<DocumentFact>>> reading{[archive] { return archive->personalFacts(); }};
    auto facts = co_await reading;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!facts) co_return std::unexpected(facts.error());
    // Collected before the facts are moved into the model below; afterwards the loop would have
    // nothing to walk through.
    QSet<QUuid> kept;
    for (const DocumentFact& fact : *facts) {
      if (model->selectedFactIDs_.contains(fact.id)) kept.insert(fact.id);
    }
    model->setFacts(std::move(*facts));
    model->setSelectedFactIDs(std::move(kept));
    co_return DocumentResult<void>{};
  }

  // Adds one fact to the file. Reading, comparing and writing form a single pool job, and the
  // model changes only after it has succeeded.
  static QCoro::Task<DocumentResult<void>> storeFact(Model model, std::stop_token stop, QString label, QString value,
                                                     QString source, DocumentFactOrigin origin) {
    auto archive = model->archive_;
    // None: the fact is stored already, and nothing was written.
    using Stored = std::optional<std::vector<DocumentFact>>;
    ThreadPoolWork<DocumentResult<Stored>> storing{[archive, label, value, source, origin,
                                                    stop]() -> DocumentResult<Stored> {
      auto facts = archive->personalFacts();
      if (!facts) return std::unexpected(facts.error());
      for (const DocumentFact& fact : *facts) {
        // Labels match without regard to case, values must match exactly. With "Email: a" stored,
        // "email: a" changes nothing and keeps the old origin and confirmation, while "email: b"
        // is refused and not overwritten.
        if (fact.label.compare(label, Qt::CaseInsensitive) != 0) continue;
        if (fact.value == value) return Stored{};
        return std::unexpected(DocumentError::message(QStringLiteral(
            "A different value already exists for this field. Review and remove the old fact before replacing it.")));
      }
      DocumentFact fact;
      fact.id = QUuid::createUuid();
      fact.label = label;
      fact.value = value;
      fact.source = source;
      fact.updatedAt = KestrelwoodCore::dateNow();
      // What the assistant saves fills no form until the user confirms it.
      fact.origin = origin;
      fact.confirmed = origin == DocumentFactOrigin::user;
      facts->push_back(fact);
      if (auto saved = archive->savePersonalFacts(*facts, stop); !saved) return std::unexpected(saved.error());
      // What the file now holds (whole seconds), so a later draft check compares equal.
      auto stored = archive->personalFacts();
      if (!stored) return std::unexpected(stored.error());
      return Stored(std::move(*stored));
    }};
    auto facts = co_await storing;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!facts) co_return std::unexpected(facts.error());
    // The outer result says whether the job worked, the inner one whether anything was written.
    // For a fact that was already there, the model keeps its list and sends no signal.
    if (*facts) model->setFacts(std::move(**facts));
    co_return DocumentResult<void>{};
  }

  // Reads the file afresh, changes its list and writes it back, so edits
  // made by hand before the read survive.
  static QCoro::Task<DocumentResult<void>> rewriteFacts(Model model, std::stop_token stop,
                                                        std::function<void(std::vector<DocumentFact>&)> change) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<std::vector<DocumentFact>>> rewriting{
        [archive, change, stop]() -> DocumentResult<std::vector<DocumentFact>> {
          auto facts = archive->personalFacts();
          if (!facts) return facts;
          // The change runs on a pool thread, so it may work only on the list it is given and on
          // values it captured, not on the model.
          change(*facts);
          if (auto saved = archive->savePersonalFacts(*facts, stop); !saved) return std::unexpected(saved.error());
          return facts;
        }};
    auto facts = co_await rewriting;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!facts) co_return std::unexpected(facts.error());
    // A fact that the change removed also leaves the selection, so its id is not offered for a
    // later form.
    QSet<QUuid> kept;
    for (const DocumentFact& fact : *facts) {
      if (model->selectedFactIDs_.contains(fact.id)) kept.insert(fact.id);
    }
    model->setFacts(std::move(*facts));
    model->setSelectedFactIDs(std::move(kept));
    co_return DocumentResult<void>{};
  }

  // Reads the stored record again, changes it and saves it, so what was
  // saved meanwhile stays; then lists the records afresh. `saved` tells a
  // cancellation or a failed listing after the save from a failed save.
  // With `stopsBeforeSaving`, a stop asked for earlier leaves the record as it was.
  static QCoro::Task<DocumentResult<void>> updateStoredRecord(Model model, std::stop_token stop, QUuid id,
                                                              std::function<void(DocumentRecord&)> change,
                                                              std::shared_ptr<std::atomic<bool>> saved = {},
                                                              bool stopsBeforeSaving = true) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<DocumentArchive::Listing>> saving{
        [archive, id, change, stop, saved, stopsBeforeSaving]() -> DocumentResult<DocumentArchive::Listing> {
          // Skipping this test is for a caller that has already written something the record must
          // name, as recordFilledDraft has.
          if (stopsBeforeSaving && stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
          auto records = archive->records();
          if (!records) return std::unexpected(records.error());
          // Looked up again in the archive, because the record may have gone since the user chose
          // it.
          auto found = std::find_if(records->begin(), records->end(),
                                    [&](const DocumentRecord& record) { return record.id == id; });
          if (found == records->end()) {
            return std::unexpected(DocumentError::message(QStringLiteral("The document is no longer in the archive.")));
          }
          DocumentRecord record = *found;
          change(record);
          if (auto stored = archive->save(record); !stored) return std::unexpected(stored.error());
          // Set directly after the save and before the remaining ways to fail. A caller that gets
          // an error can thus tell that the record on disk has changed. It is atomic because a
          // pool thread writes it and the waiting coroutine reads it.
          if (saved) saved->store(true);
          if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
          return archive->listing();
        }};
    auto listing = co_await saving;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!listing) co_return std::unexpected(listing.error());
    model->setListing(std::move(*listing));
    co_return DocumentResult<void>{};
  }

  // Draws the draft file, adds its name to the stored record, then shows it. The order matters: a
  // record must not name a file that was never written, and a file that no record could take up is
  // removed again.
  static QCoro::Task<DocumentResult<void>> recordFilledDraft(Model model, std::stop_token stop, DocumentRecord record,
                                                             std::vector<DocumentFact> facts,
                                                             std::vector<DocumentFill> fills,
                                                             DocumentExtraction extraction) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<QString>> drawing{[archive, record, facts, fills, extraction,
                                                     stop]() -> DocumentResult<QString> {
      // The count comes from the record kept with the suggestions. That copy is renewed after each
      // draft further down, so several drafts from the same suggestions are counted.
      if (record.drafts.size() >= DocumentArchive::maximumDrafts) {
        return std::unexpected(DocumentError::message(QStringLiteral(
            "This document has 20 saved drafts. Use the file manager to organize older drafts before continuing.")));
      }
      auto stored = archive->personalFacts();
      if (!stored) return std::unexpected(stored.error());
      for (const DocumentFact& fact : facts) {
        // Each fact must still stand in the file as it was when the suggestions were made. A
        // changed value, a new update time, a withdrawn confirmation or a removed fact each leaves
        // no match and refuses the draft.
        const bool same = std::any_of(stored->begin(), stored->end(), [&](const DocumentFact& current) {
          return current.id == fact.id && current.label == fact.label && current.value == fact.value &&
                 current.source == fact.source && current.updatedAt == fact.updatedAt && current.confirmed;
        });
        if (!same) {
          return std::unexpected(DocumentError::message(QStringLiteral(
              "Personal information changed after the suggestions were prepared. Review a new filling request.")));
        }
      }
      return archive->writeFilledDraft(record, fills, facts, extraction, stop);
    }};
    auto name = co_await drawing;
    // Only the model is checked, not the stop token. The draft file exists at this point, and
    // leaving because of a stop would keep its name out of the record.
    if (!model) co_return documentCancellation();
    if (!name) co_return std::unexpected(name.error());
    const QString drafted = *name;
    // The written draft is recorded whatever was asked meanwhile; the
    // cancellation is seen once the record names it.
    auto recorded = std::make_shared<std::atomic<bool>>(false);
    // The last argument lets the save go ahead despite an earlier stop request, and the shared
    // flag reports whether it took place.
    auto updating = updateStoredRecord(
        model, stop, record.id, [drafted](DocumentRecord& stored) { stored.drafts.append(drafted); }, recorded, false);
    auto saved = co_await updating;
    if (!saved) {
      // A draft no record names would be an orphan in the item folder.
      if (!recorded->load()) {
        auto path = archive->resolvedPath(QStringLiteral("Items/") + QString::fromStdString(uuidText(record.id)) +
                                          u'/' + drafted);
        // The removal is a best effort; the failure that led here is what the caller gets to know.
        std::error_code ignored;
        if (path) std::filesystem::remove(*path, ignored);
      }
      co_return saved;
    }
    if (!model) co_return documentCancellation();
    auto path = archive->resolvedPath(QStringLiteral("Items/") + QString::fromStdString(uuidText(record.id)) + u'/' +
                                      drafted);
    // Takes the freshly listed record, which names the new draft, so a second draft from the same
    // suggestions starts from the right count.
    for (const DocumentRecord& stored : model->records_) {
      if (stored.id == record.id) model->fillRecord_ = stored;
    }
    if (path) {
      model->draftPreview_ = *path;
      emit model->draftPreviewChanged();
    }
    co_return DocumentResult<void>{};
  }

  // The path of a file in the record's folder, checked on the thread pool:
  // the walk refuses links and a name leaving the folder.
  static QCoro::Task<DocumentResult<std::filesystem::path>> itemFile(Model model, QUuid id, QString name) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<std::filesystem::path>> resolving{
        [archive, id, name]() -> DocumentResult<std::filesystem::path> {
          // The name must be a plain file name inside the item folder, so an empty one or one with
          // a slash is refused before a path is built.
          if (name.isEmpty() || name.contains(u'/')) {
            return std::unexpected(DocumentError::message(QStringLiteral("The document is no longer in the archive.")));
          }
          auto path = archive->resolvedPath(QStringLiteral("Items/") + QString::fromStdString(uuidText(id)) + u'/' +
                                            name);
          std::error_code error;
          // symlink_status judges the entry itself and not what it points to, so a link is refused
          // even when its target is a regular file. A path that did not resolve skips this test
          // and is returned with its own error.
          if (path && !std::filesystem::is_regular_file(std::filesystem::symlink_status(*path, error))) {
            return std::unexpected(DocumentError::message(QStringLiteral("The document is no longer in the archive.")));
          }
          return path;
        }};
    co_return co_await resolving;
  }

  // Shows the file in the file manager, or a draft in the preview.
  static QCoro::Task<DocumentResult<void>> openItemFile(Model model, std::stop_token stop, QUuid id, QString name,
                                                        bool preview) {
    // The task is kept in a local and awaited, and the model is checked only afterwards, since it
    // can be destroyed while the pool works on the path.
    auto resolving = itemFile(model, id, name);
    auto path = co_await resolving;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!path) co_return std::unexpected(path.error());
    if (preview) {
      model->draftPreview_ = *path;
      emit model->draftPreviewChanged();
    } else if (model->revealer_) {
      model->revealer_(*path);
    }
    co_return DocumentResult<void>{};
  }

  // The archive's folders and Information.md made, then the root folder
  // (or that file) opened.
  static QCoro::Task<DocumentResult<void>> openPrepared(Model model, std::stop_token stop, bool personalFile) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<void>> preparing{[archive, stop] { return archive->preparePersonalInformation(stop); }};
    auto prepared = co_await preparing;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!prepared) co_return prepared;
    // The reference points into the model, which holds because nothing is awaited between the
    // check above and the call. Without an opener set, the preparation is still done and nothing
    // opens.
    const auto& opener = personalFile ? model->fileOpener_ : model->folderOpener_;
    if (opener) opener(personalFile ? archive->root() / "Personal" / "Information.md" : archive->root());
    co_return DocumentResult<void>{};
  }

  static QCoro::Task<DocumentResult<void>> saveStatus(Model model, std::stop_token stop, QUuid id, DocumentStatus status,
                                                      QString note) {
    // The note is this record's own and stands as entered: an empty one
    // clears what was saved.
    auto updating = updateStoredRecord(model, stop, id, [status, note](DocumentRecord& record) {
      record.status = status;
      // The note is cut to at most 2,000 characters, without splitting a character the user sees
      // as one.
      record.reviewedCompletionNote = graphemePrefix(note, 2'000);
    });
    co_return co_await updating;
  }

  // Gathers everything a request would send and leaves it as the pending review. It works only
  // with local files; sending starts in approveReview, once the user has agreed.
  static QCoro::Task<DocumentResult<void>> prepareReview(Model model, std::stop_token stop, DocumentRecord record,
                                                         bool filling, QSet<QUuid> chosenFacts,
                                                         DocumentAIConnection connection) {
    auto archive = model->archive_;
    ThreadPoolWork<DocumentResult<DocumentExtraction>> extracting{
        [archive, record, stop] { return archive->extractText(record, stop); }};
    auto extraction = co_await extracting;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!extraction) co_return std::unexpected(extraction.error());
    if (extraction->text.trimmed().isEmpty()) co_return documentRefusal(QStringLiteral("No readable text was found."));
    // The review keeps its own copies, so what the user approves does not change when the
    // selection or the records do. The new id lets approveReview tell this review from a later
    // one.
    DocumentRequestReview review{QUuid::createUuid(), record, *extraction, {}, connection, filling};
    if (filling) {
      ThreadPoolWork<DocumentResult<std::vector<DocumentFact>>> reading{[archive] { return archive->personalFacts(); }};
      auto facts = co_await reading;
      if (!model || stop.stop_requested()) co_return documentCancellation();
      if (!facts) co_return std::unexpected(facts.error());
      if (!extraction->canFill) {
        co_return documentRefusal(QStringLiteral("Filling requires an unlocked PDF (up to 24 pages) or a single-frame "
                                                 "image. Export other document formats to PDF first."));
      }
      for (const DocumentFact& fact : *facts) {
        // A fact needs both the user's choice and the confirmation in the file as it is now. A
        // chosen fact that is unconfirmed is left out silently, and if none remains the request is
        // refused.
        if (chosenFacts.contains(fact.id) && fact.confirmed) review.facts.push_back(fact);
      }
      if (review.facts.empty()) {
        co_return documentRefusal(QStringLiteral("Choose the personal facts to use in this form first."));
      }
    }
    // Measured on the very text that would be sent. sendDocumentRequest checks it again, but here
    // the user hears of it before being asked to approve.
    if (static_cast<std::size_t>(review.requestText().toUtf8().size()) > maximumDocumentRequestBytes) {
      co_return documentRefusal(QStringLiteral(
          "The document and chosen facts exceed the request limit. Use fewer facts or a shorter document."));
    }
    if (stop.stop_requested()) co_return documentCancellation();
    model->setRequestReview(std::move(review));
    co_return DocumentResult<void>{};
  }

  // Sends the approved request and files the answer. A form reply becomes proposals held in the
  // model only, whereas an analysis is written into the stored record.
  static QCoro::Task<DocumentResult<void>> performReviewedRequest(Model model, std::stop_token stop,
                                                                  DocumentRequestReview review) {
    const QString userText = review.requestText();
    auto sending = sendDocumentRequest(review.connection, userText,
                                       review.filling ? documentFormSystemPrompt() : documentAnalysisSystemPrompt(),
                                       stop);
    auto reply = co_await sending;
    if (!model || stop.stop_requested()) co_return documentCancellation();
    if (!reply) co_return std::unexpected(reply.error());
    if (review.filling) {
      // Filling switched off meanwhile: the reply is dropped unseen.
      if (!model->fillEnabled_) co_return documentCancellation();
      // Checked against the extraction and facts that were sent, not against what the model holds
      // now.
      auto proposals = validatedFillProposals(*reply, review.extraction, review.facts);
      if (!proposals) co_return std::unexpected(proposals.error());
      // Facts, record and extraction are kept together as the basis for the draft. They are set
      // before the proposals, whose change signal may make a listener ask for the record's id.
      model->fillFacts_ = review.facts;
      model->fillRecord_ = review.record;
      model->fillExtraction_ = review.extraction;
      // A preview still open belongs to an earlier draft and would be mistaken for the result of
      // the new suggestions.
      if (model->draftPreview_) {
        model->draftPreview_.reset();
        emit model->draftPreviewChanged();
      }
      model->setFillProposals(std::move(*proposals));
      co_return DocumentResult<void>{};
    }
    auto assessment = validatedAssessmentReply(*reply);
    if (!assessment) co_return std::unexpected(assessment.error());
    // When parts of the document were not read, a "no" cannot be relied on, since the unread part
    // may ask for something; it becomes unclear. A "yes" stays as it is. The warning goes in front
    // of the reply's own entries so that it is seen first.
    if (review.extraction.isPartial) {
      if (assessment->actionRequired == DocumentAssessment::Action::no) {
        assessment->actionRequired = DocumentAssessment::Action::unclear;
      }
      assessment->missingInformation.prepend(QStringLiteral(
          "Some content or layout was not inspected. Check the complete original before deciding no action is "
          "needed."));
    }
    // Only what the analysis decides is replaced in the stored record.
    auto updating = updateStoredRecord(model, stop, review.record.id,
                                       [notice = review.extraction.notice, assessment = *assessment](DocumentRecord& record) {
                                         record.assessment = assessment;
                                         record.extractionNotice = notice;
                                         // Set for every analysis, even one that finds no action
                                         // required; completing a document is left to the user
                                         // through setStatus.
                                         record.status = DocumentStatus::needsUser;
                                       });
    co_return co_await updating;
  }
};

DocumentsModel::DocumentsModel(UserDefaults& defaults, std::shared_ptr<DocumentArchive> archive, FileChooser chooser)
    : defaults_(defaults), archive_(std::move(archive)), chooser_(std::move(chooser)),
      fillEnabled_(defaults.boolValue(fillEnabledKey)) {}

// Only requests the stop. The running coroutine owns its own frame and finds its weak pointer
// empty when it resumes.
DocumentsModel::~DocumentsModel() { stop_.request_stop(); }

std::unique_ptr<DocumentsModel> DocumentsModel::standard(UserDefaults& defaults, const std::filesystem::path& root) {
  DocumentExtractionSettings settings;
  // A missing or blank setting leaves the default languages of the extraction settings in place.
  if (auto languages = defaults.string(recognitionLanguagesKey); languages && !languages->trimmed().isEmpty()) {
    settings.recognitionLanguages = languages->trimmed();
  }
  // The settings are captured by value, because the archive keeps this function and calls it long
  // after standard() has returned. A changed language setting therefore takes effect with the next
  // model.
  auto archive = std::make_shared<DocumentArchive>(
      root, [settings](const std::filesystem::path& path, const QString& filename, std::stop_token stop) {
        return extractVerifiedDocument(path, filename, stop, settings);
      },
      &drawFilledDraft);
  auto model = std::make_unique<DocumentsModel>(defaults, std::move(archive));
  model->setFileRevealer(&showInFiles);
  model->setFolderOpener(&openInFiles);
  model->setFileOpener(&openWithDefaultApplication);
  return model;
}

// Returns a copy, which callers can hand to an operation without caring that a refresh replaces
// the list. It gives none when the selected id is not in the list, as happens during an import.
std::optional<DocumentRecord> DocumentsModel::selectedRecord() const {
  if (!selectedID_) return std::nullopt;
  for (const DocumentRecord& record : records_) {
    if (record.id == *selectedID_) return record;
  }
  return std::nullopt;
}

// The gate for all operations. A second one is refused with the wait text and is not queued, so
// callers must not count on their operation having started.
void DocumentsModel::ensureNoOperationRunning(const QString& activity, Operation operation) {
  if (busy_) {
    setErrorText(waitText);
    return;
  }
  // The state is complete before guarded is called, because the coroutine starts running within
  // that call. An operation that ends without suspending would otherwise clear the busy state
  // before it was set.
  setBusy(true);
  setActivity(activity);
  setErrorText(std::nullopt);
  // Each operation has its own stop source. A stop request cannot be taken back, so reusing the
  // old one would cancel the new operation from the start.
  stop_ = std::stop_source();
  run_ = std::make_shared<Run>();
  auto started = DocumentsModelTasks::guarded(QPointer<DocumentsModel>(this), std::move(operation), stop_.get_token(),
                                              run_);
  (void)started;  // the frame frees itself when it ends
}

void DocumentsModel::approveReview(const DocumentRequestReview& given) {
  // The ids must agree, so an approval from a view still showing an earlier review does not send
  // the one that replaced it.
  if (!requestReview_ || requestReview_->id != given.id) return;
  if (given.filling && !fillEnabled_) return;
  // `given` may be the pending review itself, which the next line drops.
  const DocumentRequestReview review = given;
  // Dropped before the request starts, so one approval cannot send twice.
  setRequestReview(std::nullopt);
  const QString activity = QStringLiteral("Requesting ") +
                           (review.filling ? QStringLiteral("form suggestions") : QStringLiteral("document analysis")) +
                           QStringLiteral(" from ") + documentRecipientName(review.connection);
  ensureNoOperationRunning(activity, [review](QPointer<DocumentsModel> model, std::stop_token stop) {
    return DocumentsModelTasks::performReviewedRequest(model, stop, review);
  });
}

void DocumentsModel::setError(const QString& message) {
  setErrorText(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

void DocumentsModel::fileOriginals(const QList<QUrl>& urls, const QString& activity) {
  ensureNoOperationRunning(activity, [urls](QPointer<DocumentsModel> model, std::stop_token stop) {
    return DocumentsModelTasks::importDocuments(model, stop, urls);
  });
}

// Returns at once. The model stays busy until the operation notices the request and its wrapper
// finishes.
void DocumentsModel::cancelTask() { stop_.request_stop(); }

void DocumentsModel::removeWorkspace() {
  // The shared state is reset when the last workspace leaves. The first test keeps the count from
  // going below zero.
  if (workspaces_ > 0 && --workspaces_ == 0) workspaceState_ = {};
}

void DocumentsModel::clearRequestReview() { setRequestReview(std::nullopt); }

void DocumentsModel::select(const QUuid& id) {
  // The null id chooses no document.
  setSelectedID(id.isNull() ? std::nullopt : std::optional<QUuid>(id));
}

void DocumentsModel::setSelectedFactIDs(QSet<QUuid> ids) {
  if (ids == selectedFactIDs_) return;
  selectedFactIDs_ = std::move(ids);
  emit selectedFactIDsChanged();
}

void DocumentsModel::setFillProposals(std::vector<DocumentFill> proposals) {
  fillProposals_ = std::move(proposals);
  emit fillProposalsChanged();
}

std::optional<QUuid> DocumentsModel::fillRecordID() const {
  return fillRecord_ ? std::optional<QUuid>(fillRecord_->id) : std::nullopt;
}

// Saves the choice and, when switching off, clears everything that belongs to filling: the pending
// review, the kept facts, record and extraction, the proposals and the preview. This clearing also
// runs when filling was off already.
void DocumentsModel::setFillEnabled(bool enabled) {
  defaults_.set(fillEnabledKey, enabled);
  if (enabled != fillEnabled_) {
    fillEnabled_ = enabled;
    emit fillEnabledChanged();
  }
  if (enabled) return;
  // Stops whichever operation is running. A form reply that still arrives is dropped, because
  // fillEnabled_ is already false by now.
  stop_.request_stop();
  setRequestReview(std::nullopt);
  fillFacts_.clear();
  fillRecord_.reset();
  fillExtraction_.reset();
  if (!fillProposals_.empty()) setFillProposals({});
  closeDraftPreview();
}

// Lets a caller wait for the running operation and learn how it went. An empty error text means
// cancelled or the model gone, any other is the error on display. With nothing running it answers
// at once from the current error.
QCoro::Task<std::expected<void, QString>> DocumentsModel::waitForCurrentOperation(std::stop_token stop) {
  // The model may be destroyed during the wait, so afterwards its fields are read only through
  // this pointer.
  QPointer<DocumentsModel> self(this);
  if (const auto run = run_; run && !run->done) {
    // The caller's cancellation stops the operation it waits for, not one started later.
    std::stop_callback cancelling(stop, [operation = stop_]() mutable { operation.request_stop(); });
    DocumentRunAwaiter waiting{run};
    co_await waiting;
  }
  if (!self || stop.stop_requested()) co_return std::unexpected(QString());
  if (self->error_) co_return std::unexpected(QString(*self->error_));
  co_return std::expected<void, QString>{};
}

void DocumentsModel::reload() {
  // Decides both the label and the selection: the first load picks the listing's first record, a
  // later refresh keeps the user's choice.
  const bool first = !loaded_;
  ensureNoOperationRunning(first ? firstLoadActivity : QStringLiteral("Refreshing local records"),
                           [first](QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::reloadRecords(model, stop, first);
                           });
}

void DocumentsModel::loadIfNeeded() {
  // The flag stops repeated calls from piling up several waiting loads while another operation is
  // busy.
  if (loaded_ || firstLoadWaiting_) return;
  // A first load already running is the one asked for.
  if (busy_ && activity_ == firstLoadActivity) return;
  firstLoadWaiting_ = true;
  auto started = DocumentsModelTasks::loadOnce(QPointer<DocumentsModel>(this));
  (void)started;
}

void DocumentsModel::loadFacts() {
  ensureNoOperationRunning(QStringLiteral("Opening personal information"), &DocumentsModelTasks::readFacts);
}

void DocumentsModel::saveFact(const QString& label, const QString& value, const QString& source,
                              DocumentFactOrigin origin) {
  // Trimmed before the check and the save, so spaces around a label do not make it a different one
  // when storeFact compares labels.
  const QString trimmedLabel = label.trimmed();
  const QString trimmedValue = value.trimmed();
  if (trimmedLabel.isEmpty() || trimmedValue.isEmpty()) {
    setErrorText(QStringLiteral("Enter a field name and value."));
    return;
  }
  ensureNoOperationRunning(QStringLiteral("Saving approved information locally"),
                           [trimmedLabel, trimmedValue, source, origin](QPointer<DocumentsModel> model,
                                                                        std::stop_token stop) {
                             return DocumentsModelTasks::storeFact(model, stop, trimmedLabel, trimmedValue, source,
                                                                   origin);
                           });
}

void DocumentsModel::removeFact(const QUuid& id) {
  ensureNoOperationRunning(QStringLiteral("Removing personal fact"),
                           [id](QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::rewriteFacts(model, stop, [id](std::vector<DocumentFact>& facts) {
                               // An id that is no longer in the file removes nothing, and the list
                               // is written back as it was read.
                               std::erase_if(facts, [&](const DocumentFact& fact) { return fact.id == id; });
                             });
                           });
}

void DocumentsModel::revealOriginal() {
  const auto record = selectedRecord();
  if (!record) return;
  // The id and name are copied now, so choosing another record during the work does not change
  // which file is shown.
  ensureNoOperationRunning(QStringLiteral("Opening original"),
                           [id = record->id, name = record->filename](QPointer<DocumentsModel> model,
                                                                      std::stop_token stop) {
                             return DocumentsModelTasks::openItemFile(model, stop, id, name, false);
                           });
}

void DocumentsModel::openDraft(const QString& name) {
  const auto record = selectedRecord();
  // Only a draft that the selected record names can be opened; anything else is ignored without a
  // message.
  if (!record || !record->drafts.contains(name)) return;
  ensureNoOperationRunning(QStringLiteral("Opening draft"),
                           [id = record->id, name](QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::openItemFile(model, stop, id, name, true);
                           });
}

void DocumentsModel::openArchiveFolder() {
  ensureNoOperationRunning(QStringLiteral("Opening local folder"), [](QPointer<DocumentsModel> model, std::stop_token stop) {
    return DocumentsModelTasks::openPrepared(model, stop, false);
  });
}

void DocumentsModel::openPersonalInformation() {
  ensureNoOperationRunning(QStringLiteral("Opening personal information file"),
                           [](QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::openPrepared(model, stop, true);
                           });
}

void DocumentsModel::closeDraftPreview() {
  if (!draftPreview_) return;
  draftPreview_.reset();
  emit draftPreviewChanged();
}

// Does not go through the operation gate, so it also works while the model is busy. The path was
// resolved when the preview was set.
void DocumentsModel::revealDraftPreview() {
  if (draftPreview_ && revealer_) revealer_(*draftPreview_);
}

void DocumentsModel::confirmFact(const QUuid& id) {
  ensureNoOperationRunning(QStringLiteral("Confirming personal fact"),
                           [id](QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::rewriteFacts(model, stop, [id](std::vector<DocumentFact>& facts) {
                               for (DocumentFact& fact : facts) {
                                 // Makes the fact usable for forms: prepareReview passes over
                                 // unconfirmed facts, and recordFilledDraft refuses them.
                                 if (fact.id == id) fact.confirmed = true;
                               }
                             });
                           });
}

void DocumentsModel::setStatus(DocumentStatus status, const QString& note) {
  const auto record = selectedRecord();
  if (!record) return;
  // Completion needs a note as evidence, and one of spaces only does not count. Any other status
  // may come without a note, which then clears the saved one.
  if (status == DocumentStatus::completed && note.trimmed().isEmpty()) {
    setErrorText(QStringLiteral("Record what was completed and where the submission or payment proof is saved. "
                                "Preparing a draft does not complete the task."));
    return;
  }
  const QUuid id = record->id;
  ensureNoOperationRunning(QStringLiteral("Saving document status"),
                           [id, status, note](QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::saveStatus(model, stop, id, status, note);
                           });
}

void DocumentsModel::prepareRequestReview(const DocumentAIConnection& connection, bool filling) {
  const auto record = selectedRecord();
  if (!record) return;
  if (filling && !fillEnabled_) {
    setErrorText(QStringLiteral("Enable form filling after reviewing the privacy disclosure."));
    return;
  }
  // Record, chosen facts and connection are copied at the moment of the request. A selection
  // changed during the extraction does not affect this review.
  ensureNoOperationRunning(QStringLiteral("Extracting text locally — nothing sent"),
                           [record = *record, filling, chosen = selectedFactIDs_, connection](
                               QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::prepareReview(model, stop, record, filling, chosen, connection);
                           });
}

void DocumentsModel::createFilledDraft() {
  // All four are needed and come from one approved form request. Without them the call does
  // nothing and shows no error.
  if (!fillEnabled_ || !fillRecord_ || !fillExtraction_ || fillProposals_.empty()) return;
  // The facts are the ones sent with the request, not the present selection, because the proposals
  // refer to them by id.
  ensureNoOperationRunning(QStringLiteral("Creating a local filled draft"),
                           [record = *fillRecord_, facts = fillFacts_, fills = fillProposals_,
                            extraction = *fillExtraction_](QPointer<DocumentsModel> model, std::stop_token stop) {
                             return DocumentsModelTasks::recordFilledDraft(model, stop, record, facts, fills, extraction);
                           });
}

QCoro::Task<std::optional<QList<QUrl>>> DocumentsModel::chooseFiles(QString title, QString message) {
  // Without a chooser the answer is none.
  if (!chooser_) co_return std::nullopt;
  auto choosing = chooser_(title, message);
  auto chosen = co_await choosing;
  co_return chosen;
}

void DocumentsModel::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  emit busyChanged();
}

void DocumentsModel::setActivity(const QString& activity) {
  if (activity == activity_) return;
  activity_ = activity;
  emit activityChanged();
}

void DocumentsModel::setListing(DocumentArchive::Listing listing) {
  // Damaged items are compared as well, since they can change while the records stay the same. An
  // unchanged refresh sends no signal.
  if (listing.records == records_ && listing.damaged == damagedItems_) return;
  records_ = std::move(listing.records);
  damagedItems_ = std::move(listing.damaged);
  emit recordsChanged();
}

void DocumentsModel::setSelectedID(std::optional<QUuid> id) {
  if (id == selectedID_) return;
  selectedID_ = id;
  emit selectedIDChanged();
}

void DocumentsModel::setFacts(std::vector<DocumentFact> facts) {
  facts_ = std::move(facts);
  emit factsChanged();
}

void DocumentsModel::setRequestReview(std::optional<DocumentRequestReview> review) {
  requestReview_ = std::move(review);
  emit requestReviewChanged();
}

void DocumentsModel::setErrorText(std::optional<QString> text) {
  // Setting the same text again sends no signal. A new operation clears the error first, so the
  // same failure twice in a row is still announced twice.
  if (text == error_) return;
  error_ = std::move(text);
  emit errorChanged();
}

}  // namespace Orvanta
