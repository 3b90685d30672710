// The documents module: the inbox's status, import through the user's own
// file chooser, the document status, personal facts, fill suggestions, the
// transmission review and local filled drafts. Nothing here sends a document
// or a fact anywhere: requests are only prepared for the user's review, and
// the user's Send in Documents transmits them.
#include <QPointer>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/hosted/DocumentAIConnection.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/interfaces/info/DocumentsControlling.h"
#include "app/platform/text/GraphemeText.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Documents = DocumentsAssistantControlling;
using Reply = QCoro::Task<AIAppControlResult<QString>>;

}  // namespace

// The dispatcher answers help for documents with this text, before the
// handler runs.
const QString& documentsHelpText() {
  // The command and key names in this text are those that dispatch and its helpers compare
  // literally, so renaming one means changing both places. The text is built once and lives until
  // exit, which makes returning a reference valid.
  static const QString text = QStringLiteral(
      "Documents: status/list {}, import {} opens the native file picker and waits for local extraction, select {id}, "
      "facts {} lists local fact IDs/labels only, select_facts {ids:[UUID]}, prepare_analysis {}, prepare_fill {}, "
      "create_draft {}, set_status {status:Needs User|In Progress|Blocked|Completed,note?}, cancel {}. prepare "
      "commands open the existing recipient/content review; only the user's native Send button authorizes "
      "transmission. Filling must be enabled in Documents and use selected facts. create_draft requires reviewed "
      "suggestions and creates a local preview, never a submission. Local personal-information controls: save_fact "
      "{label,value,source?} only for information the user supplied or approved; remove_fact {id}; read_proposals {}, "
      "edit_proposal {id,x?,y?,width?,height?} for free-position overlays; remove_proposal {id}; disable_fill {}. "
      "Private transmission still requires native Send. Status returns metadata, not document or personal-fact "
      "contents.");
  return text;
}

namespace {

// File names and labels at most `count` characters, without NULs.
QString cut(const QString& text, qsizetype count) { return graphemePrefix(QString(text).remove(QChar(0)), count); }

// These two wrap plain literals, read as UTF-8. Messages that already are a QString go to
// AIAppControlError directly.
AIAppControlError invalid(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }
AIAppControlError unavailable(const char* text) { return AIAppControlError::unavailable(QString::fromUtf8(text)); }

// Waits for the operation just started. Its failure, or a refusal it left
// in the model's error (a completion without a note, a label that already
// holds another value, too many files), fails the command.
QCoro::Task<AIAppControlResult<void>> finishOperation(Documents& documents, std::stop_token stop) {
  auto waiting = documents.waitForCurrentOperation(stop);
  const auto finished = co_await waiting;
  // Cancellation is tested first, so a stopped command reports that it was cancelled and not
  // whatever error the interrupted operation produced.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!finished) co_return std::unexpected(AIAppControlError::unavailable(finished.error()));
  // An error left over from earlier would fail a command that went well, which is why
  // controlAIDocuments resets the error before it dispatches.
  if (const auto error = documents.error()) co_return std::unexpected(AIAppControlError::unavailable(*error));
  co_return {};
}

// The result points into the model's records and is null when nothing is selected or the selected
// ID is not among them. Do not keep it across a co_await, since the records may change meanwhile;
// look it up again.
const DocumentRecord* selectedRecord(const Documents& documents) {
  for (const DocumentRecord& record : documents.records()) {
    if (documents.selectedID() == record.id) return &record;
  }
  return nullptr;
}

// A proposal without a native field prints "field_id=overlay"; those are the ones editProposal
// lets the user move. The rectangle is in fractions of the page, written with full precision so
// that values read here can be sent back unchanged.
QString proposalLine(const DocumentFill& fill) {
  return QStringLiteral("id=") + AIAppData::uuidText(fill.id) + QStringLiteral(", label=") + cut(fill.label, 300) +
         QStringLiteral(", fact_id=") + AIAppData::uuidText(fill.factID) + QStringLiteral(", field_id=") +
         cut(fill.fieldID.value_or(QStringLiteral("overlay")), 300) + QStringLiteral(", page=") + QString::number(fill.page) +
         QStringLiteral(", x=") + assistantNumberText(fill.x) + QStringLiteral(", y=") + assistantNumberText(fill.y) +
         QStringLiteral(", width=") + assistantNumberText(fill.width) + QStringLiteral(", height=") +
         assistantNumberText(fill.height);
}

// Prints the ID and label only. The fact's value is left out on purpose, as the help text promises
// that personal-fact contents are not returned.
QString factLine(const DocumentFact& fact) {
  return QStringLiteral("id=") + AIAppData::uuidText(fact.id) + QStringLiteral(", label=") + cut(fact.label, 120);
}

// Searches the facts currently held by the model, so callers load them first. The pointer has the
// same short life as the one from selectedRecord.
const DocumentFact* fact(const Documents& documents, const QUuid& id) {
  for (const DocumentFact& fact : documents.facts()) {
    if (fact.id == id) return &fact;
  }
  return nullptr;
}

// Returns a position and not a pointer because the callers change a copy of the list; the position
// is valid in that copy as long as nothing suspends in between.
AIAppControlResult<std::size_t> proposalIndex(const Documents& documents, const AIControlArguments& arguments) {
  const auto id = requiredUUIDArgument("id", arguments);
  if (!id) return std::unexpected(id.error());
  const auto& proposals = documents.fillProposals();
  for (std::size_t index = 0; index < proposals.size(); ++index) {
    if (proposals[index].id == *id) return index;
  }
  return std::unexpected(invalid("Unknown form proposal; read_proposals"));
}

AIAppControlResult<void> editProposal(Documents& documents, const AIControlArguments& arguments) {
  const auto index = proposalIndex(documents, arguments);
  if (!index) return std::unexpected(index.error());
  if (const auto known = rejectUnknownFields(arguments, {"id", "x", "y", "width", "height"}); !known) {
    return std::unexpected(known.error());
  }
  // The edit is made on a copy. A wrong argument or a rectangle that does not fit returns before
  // setFillProposals, so a refused edit leaves the stored proposals untouched, even if some of its
  // keys were already applied to the copy.
  auto proposals = documents.fillProposals();
  DocumentFill& fill = proposals[*index];
  if (fill.fieldID) return std::unexpected(invalid("Native PDF fields have fixed positions"));
  for (const auto& [key, value] : {std::pair{"x", &fill.x}, std::pair{"y", &fill.y}, std::pair{"width", &fill.width},
                                   std::pair{"height", &fill.height}}) {
    const auto number = optionalNumberArgument(key, arguments);
    if (!number) return std::unexpected(number.error());
    // An absent key keeps the present value, so the check below judges the mix of old and new
    // numbers.
    if (*number) *value = **number;
  }
  // The condition is a negated "all hold", so a NaN, for which every comparison is false, is
  // refused as well. With a kept width of 0.2, moving x to 0.9 gives 1.1 and is refused; x 0.5
  // with width 0.5 gives exactly 1 and is accepted.
  if (!(fill.x >= 0 && fill.y >= 0 && fill.width >= 0.01 && fill.height >= 0.008 && fill.x + fill.width <= 1 &&
        fill.y + fill.height <= 1)) {
    return std::unexpected(invalid("Proposal rectangle must fit the normalized page"));
  }
  documents.setFillProposals(std::move(proposals));
  return {};
}

AIAppControlResult<void> selectFacts(Documents& documents, const AIControlArguments& arguments) {
  const auto ids = optionalArrayArgument("ids", arguments);
  if (!ids) return std::unexpected(ids.error());
  // A missing array and one of more than 100 elements share this refusal. The limit counts
  // elements before duplicates are merged. An empty array passes and clears the selection.
  if (!*ids || (*ids)->size() > 100) return std::unexpected(invalid("ids requires an array of up to 100 fact UUIDs"));
  QSet<QUuid> chosen;
  for (const AIJSONValue& element : **ids) {
    // An element of another JSON kind, a UUID not in canonical form and an ID the model does not
    // hold are treated alike. One such element refuses the whole call, and the previous selection
    // stays because it is replaced only after the loop.
    const auto id = element.is_string() ? canonicalUUID(qtext(element.get<std::string>())) : std::nullopt;
    const DocumentFact* known = id ? fact(documents, *id) : nullptr;
    if (!known) return std::unexpected(invalid("Unknown fact ID; use facts"));
    // One the assistant saved may be chosen; it fills a form only once the
    // user confirmed it in Documents.
    chosen.insert(*id);
  }
  documents.setSelectedFactIDs(std::move(chosen));
  return {};
}

// Called only once a review or a draft really exists, so a refused command does not change what
// the user sees.
void presentDocuments(AppModel& model) {
  model.collapseModule(std::nullopt);
  model.setModule(DesktopModule::documents, true);
  model.expandModule(DesktopModule::documents, false);
}

Reply importDocuments(AppModel& model, Documents& documents, std::stop_token stop) {
  // The file chooser stays open as long as the user likes, and the model may be destroyed in that
  // time. Both references are therefore used again only after this pointer has been checked.
  QPointer<AppModel> held(&model);
  auto choosing = documents.chooseFiles(QStringLiteral("Import documents locally"),
                                        QStringLiteral("Choose up to eight documents. Import and extraction stay on "
                                                       "this computer."));
  const auto chosen = co_await choosing;
  if (!held) co_return std::unexpected(applicationGone());
  if (!chosen) co_return std::unexpected(unavailable("Document import cancelled; nothing imported"));
  // Eight files pass; nine refuse the whole choice, and nothing is filed. The text is also stored
  // as the model's error, so it is not only in the assistant's reply.
  if (chosen->size() > 8) {
    const QString tooMany = QStringLiteral("Drop up to eight documents at once.");
    model.documents()->setError(tooMany);
    co_return std::unexpected(AIAppControlError::unavailable(tooMany));
  }
  model.documents()->fileOriginals(*chosen, QStringLiteral("Filing originals and extracting text locally \u2014 nothing sent"));
  auto finishing = finishOperation(documents, stop);
  if (const auto finished = co_await finishing; !finished) co_return std::unexpected(finished.error());
  if (!held) co_return std::unexpected(applicationGone());
  // The status text is empty only when the documents controls are missing, and controlAIDocuments
  // has refused that case before any command gets here.
  co_return *documentsStatusText(model);
}

Reply prepareReview(AppModel& model, Documents& documents, bool filling, std::stop_token stop) {
  const DocumentRecord* record = selectedRecord(documents);
  if (!record) co_return std::unexpected(invalid("Select a document first"));
  // Only filling depends on this switch; an analysis can be prepared while it is off.
  if (filling && !documents.fillEnabled()) {
    co_return std::unexpected(unavailable("Enable form filling in Documents after reviewing its privacy disclosure"));
  }
  // A pending review is reported as a normal reply and is not replaced, so asking twice does not
  // discard what the user is looking at.
  if (documents.hasRequestReview()) {
    co_return QStringLiteral("A document transmission review is already pending; nothing has been sent.");
  }
  QPointer<AppModel> held(&model);
  // The flag is true only for an analysis of a record that has no assessment yet; prepare_fill
  // passes false. `record` is read here, before the first suspension, and is not used after it.
  auto connecting = model.documentAIConnectionAsync(!filling && !record->hasAssessment());
  const auto connection = co_await connecting;
  if (!held) co_return std::unexpected(applicationGone());
  // Stopped (cancelled, or past its deadline) while the key was read: no review is prepared.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!connection) co_return std::unexpected(AIAppControlError::unavailable(message(connection.error())));
  documents.prepareRequestReview(*connection, filling);
  auto waiting = documents.waitForCurrentOperation(stop);
  // The outcome of the wait is not examined; whether a review exists afterwards decides the reply.
  co_await waiting;
  if (!held) co_return std::unexpected(applicationGone());
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  // The review is what was asked for: without one the answer says so in its
  // own words, and a reason the preparation left stays the model's error.
  if (!documents.hasRequestReview()) co_return std::unexpected(unavailable("Document review could not be prepared"));
  presentDocuments(model);
  co_return QStringLiteral(
      "Prepared the recipient/content review in Documents. Awaiting the user's Send approval; no analysis or filling "
      "request has been transmitted.");
}

Reply createDraft(AppModel& model, Documents& documents, std::stop_token stop) {
  const auto record = documents.fillRecordID();
  // The suggestions must belong to the document that is selected now. `!record` is needed besides
  // the comparison, because two empty IDs compare equal when there is neither a fill record nor a
  // selection.
  if (!documents.fillEnabled() || record != documents.selectedID() || !record || documents.fillProposals().empty()) {
    co_return std::unexpected(unavailable("No reviewed filling suggestions are available"));
  }
  // Looks the record up afresh on each call, because a pointer taken before the save might no
  // longer be valid after it. Without a selected record the count is 0.
  const auto drafts = [&] {
    const DocumentRecord* selected = selectedRecord(documents);
    return selected ? selected->drafts.size() : 0;
  };
  // Taken before the save starts, as the count is the proof of success: from 2 to 3 drafts is a
  // saved draft, while 2 and 2 is refused below.
  const auto before = drafts();
  QPointer<AppModel> held(&model);
  documents.createFilledDraft();
  auto waiting = documents.waitForCurrentOperation(stop);
  co_await waiting;
  if (!held) co_return std::unexpected(applicationGone());
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  // As for the review: a reason the save left stays the model's error.
  if (drafts() <= before) co_return std::unexpected(unavailable("No new document draft was saved"));
  presentDocuments(model);
  co_return QStringLiteral(
      "Saved a local filled draft and opened its preview. The original is unchanged; nothing was submitted.");
}

// The commands after the busy check and the inbox's first load.
Reply dispatch(AppModel& model, Documents& documents, QString command, AIControlArguments arguments,
               std::stop_token stop) {
  QPointer<AppModel> held(&model);
  // Checks the model itself, so the branches can end with it directly after a wait. It captures by
  // reference, which holds because both the lambda and what it captures live in this coroutine's
  // frame.
  const auto status = [&]() -> AIAppControlResult<QString> {
    if (!held) return std::unexpected(applicationGone());
    return *documentsStatusText(model);
  };
  // This lambda is not a coroutine: it starts the load and hands back finishOperation's task,
  // whose parameters do not depend on the lambda's captures.
  const auto loadFacts = [&]() -> QCoro::Task<AIAppControlResult<void>> {
    documents.loadFacts();
    return finishOperation(documents, stop);
  };
  if (command == QLatin1String("status") || command == QLatin1String("list")) co_return status();
  if (command == QLatin1String("import")) {
    auto importing = importDocuments(model, documents, stop);
    co_return co_await importing;
  }
  if (command == QLatin1String("select")) {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    bool known = false;
    // The ID is checked against the records first, so an unknown one is refused and the present
    // selection is kept.
    for (const DocumentRecord& record : documents.records()) known = known || record.id == *id;
    if (!known) co_return std::unexpected(invalid("Unknown document ID; use list"));
    documents.select(*id);
    co_return status();
  }
  if (command == QLatin1String("set_status")) {
    if (!selectedRecord(documents)) co_return std::unexpected(invalid("Select a document first"));
    const auto text = requiredStringArgument("status", arguments);
    if (!text) co_return std::unexpected(text.error());
    // The status must match a raw value exactly, for example "In Progress"; another letter case is
    // refused.
    const auto value = fromRawValue<DocumentStatus>(*text);
    if (!value) co_return std::unexpected(invalid("Unknown document status"));
    const auto note = optionalStringArgument("note", arguments);
    if (!note) co_return std::unexpected(note.error());
    // A missing note is passed on as an empty string. Whether the status may go without one is
    // decided by the model, and finishOperation turns its refusal into the reply.
    documents.setStatus(*value, note->value_or(QString()));
    auto finishing = finishOperation(documents, stop);
    if (const auto finished = co_await finishing; !finished) co_return std::unexpected(finished.error());
    co_return status();
  }
  if (command == QLatin1String("facts") || command == QLatin1String("select_facts")) {
    // Both commands load the facts first, so that the listing and the check of the chosen IDs work
    // on the stored facts and not on a list that was never read.
    auto loading = loadFacts();
    if (const auto loaded = co_await loading; !loaded) co_return std::unexpected(loaded.error());
    if (!held) co_return std::unexpected(applicationGone());
    if (command == QLatin1String("select_facts")) {
      if (const auto selected = selectFacts(documents, arguments); !selected) {
        co_return std::unexpected(selected.error());
      }
      co_return status();
    }
    QStringList lines;
    for (const DocumentFact& fact : documents.facts()) {
      // The listing stops at 100 facts, the same number that select_facts accepts in one call.
      // Without facts the reply is an empty text.
      if (lines.size() == 100) break;
      lines.append(factLine(fact));
    }
    co_return lines.join(u'\n');
  }
  if (command == QLatin1String("save_fact")) {
    // All three arguments are read before anything is saved, so a source of the wrong kind refuses
    // the command without leaving a fact behind.
    const auto label = requiredStringArgument("label", arguments);
    if (!label) co_return std::unexpected(label.error());
    const auto value = requiredStringArgument("value", arguments);
    if (!value) co_return std::unexpected(value.error());
    const auto source = optionalStringArgument("source", arguments);
    if (!source) co_return std::unexpected(source.error());
    // The assistant's facts wait for the user's confirmation in Documents.
    documents.saveFact(*label, *value, source->value_or(QStringLiteral("User-provided through AI Chat")),
                       DocumentFactOrigin::assistant);
    auto finishing = finishOperation(documents, stop);
    if (const auto finished = co_await finishing; !finished) co_return std::unexpected(finished.error());
    co_return status();
  }
  if (command == QLatin1String("remove_fact")) {
    // The ID is parsed before the load, so a malformed one costs no reading; whether the fact
    // exists can be told only afterwards.
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    auto loading = loadFacts();
    if (const auto loaded = co_await loading; !loaded) co_return std::unexpected(loaded.error());
    if (!held) co_return std::unexpected(applicationGone());
    if (!fact(documents, *id)) co_return std::unexpected(invalid("Unknown personal fact"));
    documents.removeFact(*id);
    auto finishing = finishOperation(documents, stop);
    if (const auto finished = co_await finishing; !finished) co_return std::unexpected(finished.error());
    co_return status();
  }
  if (command == QLatin1String("disable_fill")) {
    // Takes effect at once, with no operation to wait for.
    documents.setFillEnabled(false);
    co_return status();
  }
  if (command == QLatin1String("read_proposals")) {
    QStringList lines;
    for (const DocumentFill& fill : documents.fillProposals()) lines.append(proposalLine(fill));
    co_return lines.join(u'\n');
  }
  if (command == QLatin1String("edit_proposal")) {
    if (const auto edited = editProposal(documents, arguments); !edited) co_return std::unexpected(edited.error());
    co_return status();
  }
  if (command == QLatin1String("remove_proposal")) {
    const auto index = proposalIndex(documents, arguments);
    if (!index) co_return std::unexpected(index.error());
    // The position found above fits this copy because nothing suspends between the two reads. The
    // shortened list then replaces the stored one as a whole.
    auto proposals = documents.fillProposals();
    proposals.erase(proposals.begin() + static_cast<std::ptrdiff_t>(*index));
    documents.setFillProposals(std::move(proposals));
    co_return status();
  }
  if (command == QLatin1String("prepare_analysis") || command == QLatin1String("prepare_fill")) {
    // One path serves both commands; the flag adds the check that filling is enabled and selects
    // the kind of review.
    auto preparing = prepareReview(model, documents, command == QLatin1String("prepare_fill"), stop);
    co_return co_await preparing;
  }
  if (command == QLatin1String("create_draft")) {
    auto creating = createDraft(model, documents, stop);
    co_return co_await creating;
  }
  co_return std::unexpected(invalid("Unsupported Documents command; use help"));
}

}  // namespace

// Gives nothing when the model has no documents module or that module offers no assistant
// controls. Callers that dereference the result must have ruled this out.
std::optional<QString> documentsStatusText(AppModel& model) {
  DocumentsControlling* base = model.documents();
  const Documents* documents = base ? base->assistantControls() : nullptr;
  if (!documents) return std::nullopt;
  QString text = QStringLiteral("Documents: busy=") + AIAppData::trueFalse(base->isBusy()) +
                 QStringLiteral(", selected=") +
                 (documents->selectedID() ? AIAppData::uuidText(*documents->selectedID()) : QStringLiteral("none")) +
                 QStringLiteral(", pending_transmission_review=") + AIAppData::trueFalse(documents->hasRequestReview()) +
                 QStringLiteral(", fill_enabled=") + AIAppData::trueFalse(documents->fillEnabled()) +
                 QStringLiteral(", proposals=") + QString::number(documents->fillProposals().size()) +
                 QStringLiteral(".\n");
  QStringList lines;
  for (const DocumentRecord& record : documents->records()) {
    // At most 50 records are listed. The damaged items below share the same list up to 60 lines,
    // so 50 records leave room for 10 damaged items, and 5 records for 55.
    if (lines.size() == 50) break;
    lines.append(QStringLiteral("id=") + AIAppData::uuidText(record.id) + QStringLiteral(", name=") +
                 cut(record.filename, 160) + QStringLiteral(", status=") + rawValueString(record.status) +
                 QStringLiteral(", analyzed=") + AIAppData::trueFalse(record.hasAssessment()) +
                 QStringLiteral(", drafts=") + QString::number(record.drafts.size()));
  }
  for (const DocumentDamagedItem& item : documents->damagedItems()) {
    if (lines.size() == 60) break;
    lines.append(QStringLiteral("damaged=") + item.folder + QStringLiteral(", problem=") + cut(item.problem, 300));
  }
  return text + lines.join(u'\n');
}

QCoro::Task<AIAppControlResult<QString>> controlAIDocuments(AppModel& model, QString command,
                                                            AIControlArguments arguments, std::stop_token stop) {
  // Answered before the controls are looked up, so help works even where the documents module is
  // not available.
  if (command == QLatin1String("help")) co_return documentsHelpText();
  DocumentsControlling* base = model.documents();
  Documents* documents = base ? base->assistantControls() : nullptr;
  if (!documents) co_return std::unexpected(controlNotAvailableYet(title(DesktopModule::documents)));
  QPointer<AppModel> held(&model);
  // Cancel stands before the busy check, since it is needed most while an operation runs. It
  // withdraws the review as well and then waits, so the reply is given after the operation has
  // ended.
  if (command == QLatin1String("cancel")) {
    base->setError(QString());
    base->cancelTask();
    // A prepared review is withdrawn; nothing has been sent.
    base->clearRequestReview();
    auto waiting = documents->waitForCurrentOperation(stop);
    const auto finished = co_await waiting;
    if (!held) co_return std::unexpected(applicationGone());
    if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
    // Only the failure of the wait itself counts here; unlike finishOperation, this branch does
    // not look at the model's error.
    if (!finished) co_return std::unexpected(AIAppControlError::unavailable(finished.error()));
    co_return QStringLiteral("Document operation cancelled; any completed local files remain saved.");
  }
  // While an operation runs, "status" is still answered, but "list" is refused although it gives
  // the same text when idle. Returning here also keeps the running operation's error from being
  // reset below.
  if (base->isBusy()) {
    if (command == QLatin1String("status")) co_return *documentsStatusText(model);
    co_return std::unexpected(unavailable("Documents is busy; read status after the current operation"));
  }
  base->setError(QString());
  // The inbox is loaded by the first command that needs it, and that command waits for the load. A
  // failed load fails the command before dispatch could judge IDs against an empty list.
  if (!documents->loaded()) {
    documents->reload();
    auto finishing = finishOperation(*documents, stop);
    if (const auto finished = co_await finishing; !finished) co_return std::unexpected(finished.error());
    if (!held) co_return std::unexpected(applicationGone());
  }
  auto dispatching = dispatch(model, *documents, std::move(command), std::move(arguments), stop);
  co_return co_await dispatching;
}

}  // namespace Orvanta
