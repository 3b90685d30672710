// The documents handler over a documents-model double: the busy and cancel
// rules, the metadata-only status, the consent rules of facts, proposals,
// the transmission review and drafts, and refusals inside the model
// answered as errors.
#include <gtest/gtest.h>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/hosted/DocumentAIConnection.h"
#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/interfaces/info/DocumentsControlling.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// These two ids stand for the listed records, and the tests reuse them as fact and proposal ids.
// Expected replies spell them without braces, and an id ending in 9 is used where nothing may
// match.
const QUuid first("{00000000-0000-4000-8000-000000000001}");
const QUuid second("{00000000-0000-4000-8000-000000000002}");

// Fills only the fields that the status listing prints. The remaining fields keep their defaults,
// so an expected reply depends on nothing but these arguments.
DocumentRecord listedRecord(const QUuid& id, const QString& filename, DocumentStatus status, bool analyzed,
                            QStringList drafts) {
  DocumentRecord record;
  record.id = id;
  record.filename = filename;
  record.status = status;
  record.drafts = std::move(drafts);
  // Analysis is expressed by the assessment being present, not by its content, so an empty one is
  // enough for the reply to say analyzed=true.
  if (analyzed) record.assessment = DocumentAssessment{};
  return record;
}

// The model's operations as its header describes them, run at once.
class FakeDocuments final : public DocumentsControlling, public DocumentsAssistantControlling {
 public:
  // No operation of this double changes the flag, since each finishes before it returns. A test
  // sets it by hand to play a long-running task.
  bool isBusy() const override { return busy; }
  // An empty message clears the error instead of storing an empty one. The difference matters to
  // waitForCurrentOperation, which treats a stored value, whatever its text, as a failure.
  void setError(const QString& message) override {
    if (message.isEmpty()) {
      errorText.reset();
    } else {
      errorText = message;
    }
  }
  // Adds one record per URL, named by the last part of its path, and checks no limit. A refusal of
  // too many files must therefore be made before this call.
  void fileOriginals(const QList<QUrl>& urls, const QString& activity) override {
    log.append(activity);
    for (const QUrl& url : urls) recordList.push_back(listedRecord(QUuid::createUuid(), url.fileName(), {}, false, {}));
  }
  // Only notes the call. Busy stays as the test set it, and a pending review is dropped by
  // clearRequestReview alone.
  void cancelTask() override { log.append("cancel"); }
  void clearRequestReview() override { review = false; }
  // One object serves both interfaces, so facts, proposals and the pending review live beside the
  // records and a test can inspect them through a single pointer.
  DocumentsAssistantControlling* assistantControls() override { return this; }

  const std::vector<DocumentRecord>& records() const override { return recordList; }
  const std::vector<DocumentDamagedItem>& damagedItems() const override { return damagedList; }
  std::optional<QUuid> selectedID() const override { return selected; }
  // Takes an id without looking it up. The refusal of an unknown document therefore has to come
  // from the handler, before the selection changes.
  void select(const QUuid& id) override { selected = id; }
  bool loaded() const override { return isLoaded; }
  std::optional<QString> error() const override { return errorText; }
  const std::vector<DocumentFact>& facts() const override { return factList; }
  const QSet<QUuid>& selectedFactIDs() const override { return selectedFacts; }
  // Replaces the whole selection. The set also folds repeated ids into one entry.
  void setSelectedFactIDs(QSet<QUuid> ids) override { selectedFacts = std::move(ids); }
  bool hasRequestReview() const override { return review; }
  const std::vector<DocumentFill>& fillProposals() const override { return proposals; }
  void setFillProposals(std::vector<DocumentFill> value) override { proposals = std::move(value); }
  std::optional<QUuid> fillRecordID() const override { return fillRecord; }
  bool fillEnabled() const override { return filling; }
  // Switching filling off also discards the suggestions and the record they belong to, so no draft
  // can be made from them later. Switching it on touches neither.
  void setFillEnabled(bool enabled) override {
    filling = enabled;
    if (!enabled) {
      proposals.clear();
      fillRecord.reset();
    }
  }
  // As the model's: a reason the operation left is its failure.
  QCoro::Task<std::expected<void, QString>> waitForCurrentOperation(std::stop_token) override {
    // The error is copied, not consumed: it stays readable in errorText after the wait has failed,
    // and a later wait fails again until something clears it.
    if (errorText) co_return std::unexpected(QString(*errorText));
    co_return {};
  }
  // Marks the inbox as loaded, which lets the log show that the commands after the first do not
  // open it again.
  void reload() override {
    log.append("Opening local inbox");
    isLoaded = true;
  }
  void loadFacts() override { log.append("Opening personal information"); }
  // A label that already holds another value is refused and the list stays as it was: with
  // Employer saved as Acme, saving Employer as Other leaves Acme and sets the error. The refusal
  // shows only in errorText, because the method returns nothing.
  void saveFact(const QString& label, const QString& value, const QString& source,
                DocumentFactOrigin origin) override {
    for (const DocumentFact& fact : factList) {
      if (fact.label == label && fact.value != value) {
        errorText = "A different value is already saved for " + label + ".";
        return;
      }
    }
    // The last field is the confirmation. It is true only for a fact of user origin, so a fact
    // saved on the assistant's behalf starts unconfirmed.
    factList.push_back({QUuid::createUuid(), label, value, source, {}, origin == DocumentFactOrigin::user});
  }
  // An unknown id erases nothing and reports nothing, so the command's error for it cannot
  // originate here.
  void removeFact(const QUuid& id) override { std::erase_if(factList, [&](const DocumentFact& f) { return f.id == id; }); }
  // Completion needs a note. The check comes before the loop, so a refused change leaves the
  // record's status as it was.
  void setStatus(DocumentStatus status, const QString& note) override {
    // The note is trimmed first, so one made only of spaces counts as missing.
    if (status == DocumentStatus::completed && note.trimmed().isEmpty()) {
      errorText = "Record what was completed and where the submission or payment proof is saved. Preparing a draft "
                  "does not complete the task.";
      return;
    }
    for (DocumentRecord& record : recordList) {
      // An empty optional equals no id, so without a selection this loop changes nothing.
      if (selected == record.id) record.status = status;
    }
  }
  // Logs before it looks at operationFailure, so the log counts attempts, including failed ones.
  // On failure the error is set and the review flag is left alone; on success the flag alone marks
  // the review as pending. The connection is not used.
  void prepareRequestReview(const DocumentAIConnection&, bool withFilling) override {
    log.append(withFilling ? "prepare fill" : "prepare analysis");
    if (operationFailure) {
      errorText = operationFailure;
      return;
    }
    review = true;
  }
  // Reports a scripted failure through errorText, but a full record only by adding nothing. The
  // caller has to compare the number of drafts before and after to know whether one was saved.
  // Whether suggestions exist is not checked here either.
  void createFilledDraft() override {
    if (operationFailure) {
      errorText = operationFailure;
      return;
    }
    for (DocumentRecord& record : recordList) {
      // A record holds at most 20 drafts: with 19 the append happens, with 20 it is skipped and no
      // error is set.
      if (selected == record.id && record.drafts.size() < 20) record.drafts.append("draft");
    }
  }
  // Both texts go to the log, so a test can check what the user would be told. The answer is
  // whatever chosen holds.
  QCoro::Task<std::optional<QList<QUrl>>> chooseFiles(QString title, QString message) override {
    log.append(title);
    log.append(message);
    co_return std::optional<QList<QUrl>>(chosen);
  }

  bool busy = false;
  bool isLoaded = false;
  // Serves two readers: the view's error text and the result of waitForCurrentOperation. A test
  // that wants to see a new failure resets it first.
  std::optional<QString> errorText;
  std::vector<DocumentRecord> recordList;
  std::vector<DocumentDamagedItem> damagedList;
  // Empty until a select command succeeds, which is the state behind "selected=none" and "Select a
  // document first".
  std::optional<QUuid> selected;
  std::vector<DocumentFact> factList;
  QSet<QUuid> selectedFacts;
  bool review = false;
  std::vector<DocumentFill> proposals;
  // The record the suggestions were made for. It is cleared together with proposals when filling
  // is disabled.
  std::optional<QUuid> fillRecord;
  bool filling = false;
  // Left empty it plays a picker the user dismissed; with a list it plays the user's choice.
  std::optional<QList<QUrl>> chosen;
  // The reason a review or a draft then fails with, in the model's error.
  std::optional<QString> operationFailure;
  // Activities, picker texts and prepare calls in the order they happened. Tests filter it to
  // prove that an operation was, or was not, started.
  QStringList log;
};

// Puts the double behind a real AppModel, so each command runs through the handler and the model's
// services while the test reads and scripts the state directly.
class DocumentsControl : public OrvantaTest::ControlFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto made = std::make_unique<FakeDocuments>();
    // The raw pointer is taken before the move, because made is null afterwards. The services own
    // the double from then on, so the pointer is valid only as long as they keep it.
    documents = made.get();
    services.documents = std::move(made);
    // The hosted service serves the documents assistant without a key.
    services.billingClient.configuration.environment = TessarineBillingEnvironment::sandbox;
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  void SetUp() override {
    // The model is asked for first because makeModel is what sets documents; touching the pointer
    // before that would dereference null.
    model();
    // The records differ in each listed field: one is analyzed and has two drafts, the other has
    // neither and carries a 200-character name that the listing has to shorten.
    documents->recordList = {listedRecord(first, "tax-return.pdf", DocumentStatus::needsUser, true, {"a", "b"}),
                             listedRecord(second, QString(200, u'n'), DocumentStatus::inProgress, false, {})};
  }

  // Borrowed from the model's services; the fixture must not delete it.
  FakeDocuments* documents = nullptr;
};

TEST_F(DocumentsControl, StatusIsMetadataAndTheFirstCommandOpensTheInbox) {
  // The 200-character name comes back as 160 characters. Drafts are given as a count and the
  // analysis as a flag, so no document content enters the reply.
  EXPECT_EQ(reply("documents", "status"),
            "Documents: busy=false, selected=none, pending_transmission_review=false, fill_enabled=false, "
            "proposals=0.\nid=00000000-0000-4000-8000-000000000001, name=tax-return.pdf, status=Needs User, "
            "analyzed=true, drafts=2\nid=00000000-0000-4000-8000-000000000002, name=" +
                QString(160, u'n') + ", status=In Progress, analyzed=false, drafts=0");
  // The log has exactly one entry, so the first command opened the inbox and did nothing else.
  EXPECT_EQ(documents->log, QStringList({"Opening local inbox"}));
  documents->recordList.resize(60, documents->recordList.back());
  // Sixty records are held, yet the reply has 50 line breaks. With one summary line on top, as in
  // status, that makes 50 records.
  EXPECT_EQ(reply("documents", "list").count(u'\n'), 50);

  // While an operation runs, status and cancel still answer and list is refused, so the assistant
  // can always learn the state and stop the work.
  documents->busy = true;
  EXPECT_TRUE(reply("documents", "status").startsWith("Documents: busy=true,"));
  EXPECT_EQ(control("documents", "list"), "error: Documents is busy; read status after the current operation");
  documents->review = true;
  EXPECT_EQ(reply("documents", "cancel"), "Document operation cancelled; any completed local files remain saved.");
  // The double's cancelTask leaves the review alone, so this holds only if the cancel command
  // clears the review as well.
  EXPECT_FALSE(documents->review);
  // Busy is switched off so that the next refusal can only be about the unknown command.
  documents->busy = false;
  EXPECT_EQ(control("documents", "shred"), "error: Invalid app action: Unsupported Documents command; use help");
}

TEST_F(DocumentsControl, SelectImportAndStatusRefusalsAreErrors) {
  EXPECT_EQ(control("documents", "select", R"({"id":"00000000-0000-4000-8000-000000000009"})"),
            "error: Invalid app action: Unknown document ID; use list");
  // The refused select above left nothing selected, so a well-formed status still has no document
  // to apply to.
  EXPECT_EQ(control("documents", "set_status", R"({"status":"Completed"})"),
            "error: Invalid app action: Select a document first");
  reply("documents", "select", R"({"id":"00000000-0000-4000-8000-000000000001"})");
  // Status names must match in full and in letter case: "Completed" is accepted further down,
  // while a shortened or lower-case form is not.
  for (const char* wrong : {"Complete", "completed"}) {
    EXPECT_EQ(control("documents", "set_status", QByteArray("{\"status\":\"") + wrong + "\"}"),
              "error: Invalid app action: Unknown document status");
  }
  // This status is valid, so the request reaches the model and is refused there for want of a
  // note. The model's text arrives without the "Invalid app action:" prefix that the handler's own
  // refusals carry.
  EXPECT_EQ(control("documents", "set_status", R"({"status":"Completed"})"),
            "error: Record what was completed and where the submission or payment proof is saved. Preparing a draft "
            "does not complete the task.");
  EXPECT_EQ(documents->recordList[0].status, DocumentStatus::needsUser);
  EXPECT_TRUE(reply("documents", "set_status", R"({"status":"Completed","note":"Filed online; receipt in Taxes."})")
                  .contains("status=Completed"));

  // The path argument has no effect: chosen is still empty, so the picker counts as dismissed and
  // the import ends there.
  EXPECT_EQ(control("documents", "import", R"({"path":"/etc/passwd"})"),
            "error: Document import cancelled; nothing imported");
  // The picker says what to choose; no path comes from the arguments.
  EXPECT_TRUE(documents->log.contains(
      "Choose up to eight documents. Import and extraction stay on this computer."));
  // Nine files are one more than the limit of eight.
  QList<QUrl> nine;
  for (int index = 0; index < 9; ++index) nine.append(QUrl::fromLocalFile(QStringLiteral("/tmp/%1.pdf").arg(index)));
  documents->chosen = nine;
  EXPECT_EQ(control("documents", "import"), "error: Drop up to eight documents at once.");
  // The double has no such limit, so the handler itself must have put this text in the model's
  // error, where the view can show it too.
  EXPECT_EQ(documents->errorText, "Drop up to eight documents at once.");
  // Still the two records from SetUp: the nine are refused as a whole, not cut down to eight.
  EXPECT_EQ(documents->recordList.size(), 2u);
  // Takes 0.pdf and 1.pdf, so finding the second name shows that the import did not stop after the
  // first file.
  documents->chosen = nine.mid(0, 2);
  EXPECT_TRUE(reply("documents", "import").contains("name=1.pdf"));
  EXPECT_TRUE(documents->log.contains("Filing originals and extracting text locally \u2014 nothing sent"));
}

// The assistant's facts are listed and chosen like the user's; only the
// user's confirmation in Documents lets them fill a form.
TEST_F(DocumentsControl, TheAssistantsFactsAreListedAndChosenLikeAnyOther) {
  // The long label tests the shortening, and the value is a marker that must not turn up in a
  // reply.
  documents->factList = {{first, QString(200, u'l'), "secret value", "passport", {}, true}};
  // The label is cut from 200 to 120 characters. The reply gives only id and label, so facts can
  // be chosen without revealing their values.
  EXPECT_EQ(reply("documents", "facts"), "id=00000000-0000-4000-8000-000000000001, label=" + QString(120, u'l'));
  EXPECT_FALSE(reply("documents", "facts").contains("secret"));
  // A label of spaces is treated as absent, with the same answer as a missing argument.
  EXPECT_EQ(control("documents", "save_fact", R"({"label":"  ","value":"x"})"), "error: The app action requires 'label'.");
  reply("documents", "save_fact", R"({"label":"Employer","value":"Acme"})");
  // Copied, not referenced, because the commands below change the vector, and its id is needed
  // after that.
  const DocumentFact saved = documents->factList.back();
  EXPECT_EQ(saved.source, "User-provided through AI Chat");
  // A save through the command must not pass as the user's: the double would set confirmed to true
  // for a user origin.
  EXPECT_FALSE(saved.confirmed);
  EXPECT_TRUE(reply("documents", "facts")
                  .endsWith("\nid=" + saved.id.toString(QUuid::WithoutBraces) + ", label=Employer", Qt::CaseInsensitive))
      << reply("documents", "facts").toStdString();
  // The conflict is found inside the model, so its text is passed on without the handler's prefix.
  EXPECT_EQ(control("documents", "save_fact", R"({"label":"Employer","value":"Other"})"),
            "error: A different value is already saved for Employer.");

  // The first id is valid and the second entry is a number. The whole request is refused and the
  // selection stays empty, so there is no partial choice.
  EXPECT_EQ(control("documents", "select_facts", R"({"ids":["00000000-0000-4000-8000-000000000001",7]})"),
            "error: Invalid app action: Unknown fact ID; use facts");
  EXPECT_TRUE(documents->selectedFacts.isEmpty());
  // The same id twice is accepted and selects one fact.
  reply("documents", "select_facts", R"({"ids":["00000000-0000-4000-8000-000000000001","00000000-0000-4000-8000-000000000001"]})");
  EXPECT_EQ(documents->selectedFacts.size(), 1);
  const QString unconfirmed = QStringLiteral("{\"ids\":[\"%1\"]}").arg(saved.id.toString(QUuid::WithoutBraces));
  reply("documents", "select_facts", unconfirmed.toUtf8().constData());
  // The set holds only the unconfirmed fact: being unconfirmed does not prevent the choice, and
  // the new list replaced the earlier one instead of adding to it.
  EXPECT_EQ(documents->selectedFacts, QSet<QUuid>{saved.id});
  // An empty array is a valid request and clears the selection.
  reply("documents", "select_facts", R"({"ids":[]})");
  EXPECT_TRUE(documents->selectedFacts.isEmpty());
  QByteArray many = "{\"ids\":[";
  // Writes the same id 101 times, with a comma before each but the first. Since repeats would fold
  // into one fact, the refusal shows that the limit of 100 counts array entries, not distinct ids.
  for (int index = 0; index < 101; ++index) many += (index ? ",\"" : "\"") + first.toString(QUuid::WithoutBraces).toUtf8() + "\"";
  EXPECT_EQ(control("documents", "select_facts", many + "]}"),
            "error: Invalid app action: ids requires an array of up to 100 fact UUIDs");
  EXPECT_EQ(control("documents", "remove_fact", R"({"id":"00000000-0000-4000-8000-000000000009"})"),
            "error: Invalid app action: Unknown personal fact");
  reply("documents", "remove_fact", R"({"id":"00000000-0000-4000-8000-000000000001"})");
  // Of the original fact and Employer, one is left, which also confirms that the refused save
  // added nothing.
  EXPECT_EQ(documents->factList.size(), 1u);
}

TEST_F(DocumentsControl, ProposalsReviewAndDrafts) {
  // The two kinds of suggestion: one without a field id, placed freely on the page, and one bound
  // to the form field field7. The last four numbers are x, y, width and height as fractions of the
  // page.
  documents->proposals = {{first, std::nullopt, "Name", second, 1, 0.1, 0.2, 0.3, 0.05},
                          {second, QString("field7"), "Date", second, 2, 0.5, 0.5, 0.1, 0.02}};
  // A suggestion without a field id is reported as "overlay". The fact is given by id only, so its
  // value stays out of the reply.
  EXPECT_EQ(reply("documents", "read_proposals"),
            "id=00000000-0000-4000-8000-000000000001, label=Name, fact_id=00000000-0000-4000-8000-000000000002, "
            "field_id=overlay, page=1, x=0.1, y=0.2, width=0.3, height=0.05\n"
            "id=00000000-0000-4000-8000-000000000002, label=Date, fact_id=00000000-0000-4000-8000-000000000002, "
            "field_id=field7, page=2, x=0.5, y=0.5, width=0.1, height=0.02");
  const char* id1 = R"("id":"00000000-0000-4000-8000-000000000001")";
  // Puts the id first in each request, so every rest must begin with a comma.
  const auto edit = [&](const char* rest) { return control("documents", "edit_proposal", QByteArray("{") + id1 + rest + "}"); };
  // The page cannot be edited. The unknown field is reported although x=2 is out of range as well,
  // so field names are checked before values.
  EXPECT_EQ(edit(R"(,"page":3,"x":2)"), "error: Invalid app action: Unknown fields: page");
  // Each number is within the page alone, but 0.9 + 0.2 = 1.1 passes the right edge of 1.
  EXPECT_EQ(edit(R"(,"x":0.9,"width":0.2)"), "error: Invalid app action: Proposal rectangle must fit the normalized page");
  // This one would fit, as 0.1 + 0.005 = 0.105, so the refusal shows that a width can also be too
  // small.
  EXPECT_EQ(edit(R"(,"width":0.005)"), "error: Invalid app action: Proposal rectangle must fit the normalized page");
  // Refused edits leave the stored rectangle untouched.
  EXPECT_EQ(documents->proposals[0].x, 0.1);
  // Only the height is sent. The other numbers come from the stored proposal, and 0.2 + 0.1 = 0.3
  // stays on the page.
  EXPECT_TRUE(edit(R"(,"height":0.1)").startsWith("ok: "));
  EXPECT_EQ(documents->proposals[0].height, 0.1);
  EXPECT_EQ(documents->proposals[0].width, 0.3);
  // Zero is a valid coordinate, so the refusal is due to the proposal being bound to a PDF field.
  EXPECT_EQ(control("documents", "edit_proposal", R"({"id":"00000000-0000-4000-8000-000000000002","x":0})"),
            "error: Invalid app action: Native PDF fields have fixed positions");
  EXPECT_EQ(control("documents", "remove_proposal", R"({"id":"00000000-0000-4000-8000-000000000009"})"),
            "error: Invalid app action: Unknown form proposal; read_proposals");

  EXPECT_EQ(control("documents", "prepare_analysis"), "error: Invalid app action: Select a document first");
  reply("documents", "select", R"({"id":"00000000-0000-4000-8000-000000000002"})");
  // A document is selected now, so what stops the command is that filling is still disabled.
  EXPECT_EQ(control("documents", "prepare_fill"),
            "error: Enable form filling in Documents after reviewing its privacy disclosure");
  EXPECT_EQ(reply("documents", "prepare_analysis"),
            "Prepared the recipient/content review in Documents. Awaiting the user's Send approval; no analysis or "
            "filling request has been transmitted.");
  // Preparing the review also opens the Documents module, where the user has to approve the
  // sending.
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::documents));
  EXPECT_EQ(reply("documents", "prepare_analysis"),
            "A document transmission review is already pending; nothing has been sent.");
  // One entry for three accepted or refused requests after the selection: neither the refused fill
  // nor the repeated analysis reached the model.
  EXPECT_EQ(documents->log.filter("prepare").size(), 1);

  // Proposals exist, but filling is off and no record is tied to them, so their presence alone is
  // not enough for a draft.
  EXPECT_EQ(control("documents", "create_draft"), "error: No reviewed filling suggestions are available");
  documents->filling = true;
  // The suggestions now belong to the selected record, which completes what create_draft asks for.
  documents->fillRecord = second;
  EXPECT_EQ(reply("documents", "create_draft"),
            "Saved a local filled draft and opened its preview. The original is unchanged; nothing was submitted.");
  // With 20 drafts the double adds nothing and sets no error, so the command must notice that the
  // count did not grow and may not claim a saved draft.
  documents->recordList[1].drafts = QStringList(20, "draft");
  EXPECT_EQ(control("documents", "create_draft"), "error: No new document draft was saved");
  reply("documents", "disable_fill");
  EXPECT_TRUE(documents->proposals.empty());
  EXPECT_EQ(control("documents", "create_draft"), "error: No reviewed filling suggestions are available");
  // Without proposals the answer is an empty success, not an error.
  EXPECT_EQ(reply("documents", "read_proposals"), "");
}

// A review or a draft that did not come about is answered in the command's
// own words; the operation's reason stays the model's error, for the view.
TEST_F(DocumentsControl, AFailedReviewOrDraftAnswersInItsOwnWords) {
  reply("documents", "select", R"({"id":"00000000-0000-4000-8000-000000000002"})");
  documents->operationFailure = QStringLiteral("The document text could not be read.");
  EXPECT_EQ(control("documents", "prepare_analysis"), "error: Document review could not be prepared");
  // The command's words and the stored reason differ, and the reason is still there after the
  // command has answered.
  EXPECT_EQ(documents->errorText, documents->operationFailure);
  EXPECT_FALSE(documents->review);

  // Cleared so that the check after create_draft proves the error was set anew and is not left
  // from the review.
  documents->errorText.reset();
  // Proposals, filling and the record are all in place, so the draft gets past the command's own
  // conditions and fails in the operation.
  documents->proposals = {{first, std::nullopt, "Name", second, 1, 0.1, 0.2, 0.3, 0.05}};
  documents->filling = true;
  documents->fillRecord = second;
  EXPECT_EQ(control("documents", "create_draft"), "error: No new document draft was saved");
  EXPECT_EQ(documents->errorText, documents->operationFailure);
  EXPECT_TRUE(documents->recordList[1].drafts.isEmpty());
}

// A stop that came while the key was read (a cancel, or the call's
// deadline) leaves no review prepared: its "cancelled" is true.
TEST_F(DocumentsControl, AStoppedReviewRequestPreparesNothing) {
  // With a document selected, a missing selection cannot be the reason for the refusal.
  reply("documents", "select", R"({"id":"00000000-0000-4000-8000-000000000002"})");
  std::stop_source turn;
  // The stop is requested before the handler starts, so the token is already stopped at its first
  // check.
  turn.request_stop();
  // Called directly so that the test can supply its own stop token.
  auto task = performModuleControl("documents", "prepare_analysis", AIJSONValue::object(), model(), {},
                                   turn.get_token());
  const auto answer = QCoro::waitFor(task);
  // An assertion, because reading error() from a result that holds a value would be undefined.
  ASSERT_FALSE(answer);
  EXPECT_EQ(message(answer.error()), message(controlCancelled()));
  EXPECT_FALSE(documents->review);
  // The double logs each prepare call before anything else, so an empty filter shows that the
  // model was not even asked.
  EXPECT_TRUE(documents->log.filter("prepare").isEmpty());
}

}  // namespace
