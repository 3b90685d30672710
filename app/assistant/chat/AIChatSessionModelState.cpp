// The session object itself: creation, its observed state, cancellation of
// the turn, the erase of all local AI data and the activity lines.

#include <array>

#include "app/assistant/providers/AIAgentDiagnosticEvent.h"
#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/providers/PersonalAIConnection.h"

namespace Orvanta {

namespace {

// Builds the session, publishes changes to its fields, and stops or wipes its work. The
// constructor starts the history load and the memory start as tasks; the destructor cancels what
// is running and drains the resumption queue. Setters pass each new value through assign together
// with its change signal, so code here should use them rather than write the fields directly.
// Coroutines that need members after a suspension keep an AIChatSessionHold and leave once it
// tests false. The erase waits for running tasks before deleting stores, and resets the fields
// last.
QNetworkAccessManager* sessionOrShared(QNetworkAccessManager* given) {
  return given != nullptr ? given : sharedURLSession();
}

QString deletionErrorText(const std::error_code& error) { return QString::fromStdString(error.message()); }

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here. The
// stores read workspaceRootURL_ and each writer reads its store, so those declarations must keep
// their relative order.
AIChatSessionModel::AIChatSessionModel(std::filesystem::path workspaceRootURL, bool localHistoryEnabled,
                                       AIChatSessionDependencies dependencies, QObject* parent)
    : QObject(parent),
      workspaceRootURL_(std::move(workspaceRootURL)),
      client_(sessionOrShared(dependencies.urlSession)),
      managedIvraClient_(std::move(dependencies.managedIvraClient)),
      imageClient_(sessionOrShared(dependencies.urlSession)),
      conversationStore_(AIWorkspaceService::conversationsURL(workspaceRootURL_)),
      conversationWriter_(conversationStore_,
                          [this](const AIConversationStoreError& error) {
                            // The destructor sets closing_ first, so a write that fails during
                            // teardown no longer changes the error or emits its signal.
                            if (!closing_) setErrorMessage(message(error));
                          }),
      localHistoryStore_(workspaceRootURL_ / "History.md"),
      diagnosticStore_(workspaceRootURL_),
      diagnosticWriter_(diagnosticStore_),
      memoryStore_(std::move(dependencies.memoryStore)),
      userMemoryStore_(std::move(dependencies.userMemoryStore)),
      memoryRules_(std::move(dependencies.memoryRules)),
      workspace_(dependencies.workspace ? std::move(dependencies.workspace)
                                        : std::make_shared<AIWorkspaceService>(workspaceRootURL_)),
      usageRecorder_(std::move(dependencies.usageRecorder)),
      lastMemoryRetrieval_(emptyRetrieval()),
      moduleControlGuidance_(std::move(dependencies.moduleControlGuidance)),
      mediaRequestClassifier_(std::move(dependencies.mediaRequestClassifier)),
      appDataPrompting_(std::move(dependencies.appDataPrompting)),
      chatSending_(std::move(dependencies.chatSending)),
      hostedChatSending_(std::move(dependencies.hostedChatSending)),
      personalCompleting_(std::move(dependencies.personalCompleting)),
      imageGenerating_(std::move(dependencies.imageGenerating)) {
  // A client that brings its own network manager keeps it; otherwise it shares the one given to
  // the chat and image clients.
  if (managedIvraClient_.session == nullptr) managedIvraClient_.session = sessionOrShared(dependencies.urlSession);
  localHistoryEnabled_ = localHistoryEnabled;
  // A placeholder until the history load picks the real conversation.
  activeConversationID_ = QUuid::createUuid();
  // AIChatSessionTask::start runs its body at once, up to the first suspension, so the fields
  // these two tasks use have to be set above.
  historyLoadTask_ = startTask([this](std::stop_token stop) { return loadHistory(stop); });
  memoryMaintenanceTask_ = startTask([this](std::stop_token) { return startMemory(); });
}

// The order matters: the flag first, so resumed code can see the close, then the stop requests,
// then the drain. Cancelling only asks a task to stop; the drain lets the waiting frames run on,
// for at most closingWorkBound.
AIChatSessionModel::~AIChatSessionModel() {
  closing_ = true;
  for (const auto& task : tasks_) task.cancel();
  // The event loop may be over (the application's exit): what waits on the
  // session's queue is resumed here, sees the session gone and ends, so no
  // frame keeps a store open past this point.
  resumptions_->drain(closingWorkBound);
}

AIMemoryRetrieval AIChatSessionModel::emptyRetrieval() {
  return {{}, QStringLiteral("Orvanta found no relevant cross-conversation memories."), 0, 0};
}

void AIChatSessionModel::setDraft(const QString& draft) {
  assign(draft_, draft, &AIChatSessionModel::draftChanged);
}

void AIChatSessionModel::setErrorMessage(std::optional<QString> message) {
  // Decided before assign overwrites the old text. The same error set twice in a row counts once,
  // and clearing it counts as none; the same error after a clear counts again.
  const bool counts = message && message != errorMessage_;
  assign(errorMessage_, std::move(message), &AIChatSessionModel::errorMessageChanged);
  if (counts && usageRecorder_) {
    // Only the fixed label is recorded, not the message text.
    usageRecorder_->record(UsageEvent::error(QLatin1StringView("chat")), QDateTime::currentDateTimeUtc());
  }
}

void AIChatSessionModel::setMessages(QList<AIChatMessage> messages) {
  assign(messages_, std::move(messages), &AIChatSessionModel::messagesChanged);
}

void AIChatSessionModel::setIsSending(bool sending) {
  // Compared before the assignment, so the callback hears real changes only; cancelling when
  // nothing is being sent stays silent.
  const bool changes = sending != isSending_;
  assign(isSending_, sending, &AIChatSessionModel::isSendingChanged);
  if (changes && thinkingActivityDidChange) thinkingActivityDidChange(sending);
}

void AIChatSessionModel::setIsLoadingHistory(bool loading) {
  assign(isLoadingHistory_, loading, &AIChatSessionModel::isLoadingHistoryChanged);
}

void AIChatSessionModel::setConversationHistory(QList<AIConversationSummary> history) {
  assign(conversationHistory_, std::move(history), &AIChatSessionModel::conversationHistoryChanged);
}

void AIChatSessionModel::setLocalHistoryMarkdown(QString text) {
  assign(localHistoryMarkdown_, std::move(text), &AIChatSessionModel::localHistoryMarkdownChanged);
}

void AIChatSessionModel::setMemoryItems(QList<AIMemoryItem> items) {
  assign(memoryItems_, std::move(items), &AIChatSessionModel::memoryItemsChanged);
}

void AIChatSessionModel::setMemoryEpisodes(QList<AIMemoryEpisode> episodes) {
  assign(memoryEpisodes_, std::move(episodes), &AIChatSessionModel::memoryEpisodesChanged);
}

void AIChatSessionModel::setMemoryDiagnostics(AIMemoryDiagnostics diagnostics) {
  assign(memoryDiagnostics_, diagnostics, &AIChatSessionModel::memoryDiagnosticsChanged);
}

void AIChatSessionModel::setUserMemoryEntries(QList<AIUserMemoryEntry> entries) {
  assign(userMemoryEntries_, std::move(entries), &AIChatSessionModel::userMemoryEntriesChanged);
}

void AIChatSessionModel::setContextUsage(std::optional<AIContextUsageSnapshot> usage) {
  assign(contextUsage_, std::move(usage), &AIChatSessionModel::contextUsageChanged);
}

// The summary, its end marker and its version belong to the record's messages, so they are
// replaced together. Leaving one behind would pair a summary with another conversation.
void AIChatSessionModel::showActiveRecord(const AIConversationRecord& record) {
  assign(activeConversationID_, record.id, &AIChatSessionModel::activeConversationIDChanged);
  setMessages(record.messages);
  assign(compactedSummary_, record.compactedSummary, &AIChatSessionModel::compactedSummaryChanged);
  assign(compactedThroughMessageID_, record.compactedThroughMessageID,
         &AIChatSessionModel::compactedThroughMessageIDChanged);
  assign(summaryVersion_, record.summaryVersion, &AIChatSessionModel::summaryVersionChanged);
}

// Stamps the conversation active at the time of the call, so an event must be made before any
// switch to another one.
AIAgentDiagnosticEvent AIChatSessionModel::newEvent(AIAgentDiagnosticEventKind kind, const QString& source,
                                                    std::optional<QUuid> turnID) const {
  AIAgentDiagnosticEvent event;
  event.id = QUuid::createUuid();
  event.timestamp = QDateTime::currentDateTimeUtc();
  event.conversationID = activeConversationID_;
  event.turnID = turnID;
  event.source = source;
  event.kind = kind;
  return event;
}

// Replaces the kind given to newEvent but leaves the id, time, conversation, turn and source as
// they were.
void AIChatSessionModel::applyToolFields(AIAgentDiagnosticEvent& event, const AIToolEventFields& fields) {
  event.kind = fields.kind;
  event.action = fields.action;
  event.module = fields.module;
  event.command = fields.command;
  event.arguments = fields.arguments;
  event.detail = fields.detail;
  event.success = fields.success;
}

void AIChatSessionModel::recordEvent(const AIAgentDiagnosticEvent& event) {
  // The log is a debugging aid; a failed write never disturbs the chat.
  diagnosticWriter_.record(event);
}

void AIChatSessionModel::cancelRequest() {
  // This only requests a stop, and the handle is then dropped. A caller that must wait for the end
  // has to copy requestTask_ beforehand, as eraseLocalAIData does.
  if (requestTask_) requestTask_->cancel();
  requestTask_.reset();
  // Advances even when no task was running, so a turn that remembers an earlier number no longer
  // matches.
  ++turnGeneration_;
  setIsSending(false);
}

void AIChatSessionModel::recordActivity(const QString& text, const QString& source, std::optional<QUuid> turnID) {
  const QString trimmed = text.trimmed();
  // Blank text leaves no trace: no transcript line, no event and no save.
  if (trimmed.isEmpty()) return;
  // The line goes into a copy that is handed to setMessages; appending to messages_ in place would
  // bypass the change signal.
  auto messages = messages_;
  AIChatMessage line{QUuid::createUuid(), AIChatMessage::Role::assistant, QStringLiteral("Activity · ") + trimmed,
                     std::nullopt, std::nullopt};
  // The line has the assistant's role, so this flag is what sets it apart from a real reply.
  line.transcriptOnly = true;
  messages.append(std::move(line));
  setMessages(std::move(messages));
  AIAgentDiagnosticEvent event = newEvent(AIAgentDiagnosticEventKind::toolProgress, source, turnID);
  event.detail = trimmed;
  recordEvent(event);
  // Saved after setMessages, when the active conversation already holds the new line.
  if (auto saved = persistActiveConversation(); !saved) setErrorMessage(saved.error());
}

// Takes the handle by value, so resetting or replacing the member during the wait does no harm. An
// empty or already finished task does not suspend, and a cancelled one is still waited for until
// its body returns.
QCoro::Task<void> AIChatSessionModel::waitFor(std::optional<AIChatSessionTask> task) {
  if (!task) co_return;
  auto waiting = task->finished();
  co_await waiting;
}

QCoro::Task<void> AIChatSessionModel::waitForHistoryLoad() {
  auto waiting = waitFor(historyLoadTask_);
  co_await waiting;
}

QCoro::Task<void> AIChatSessionModel::awaitPendingMemoryWork() {
  const AIChatSessionHold self(this);
  // Called before the handle is read, so that a maintenance task it starts is the one waited for.
  wantMemory();
  auto maintenance = waitFor(memoryMaintenanceTask_);
  co_await maintenance;
  if (!self) co_return;
  // Read only after the maintenance has ended, so an archive task set in the meantime is included.
  // No member is used after the last await, hence no further check.
  auto archiving = waitFor(episodeArchiveTask_);
  co_await archiving;
}

QCoro::Task<void> AIChatSessionModel::eraseLocalAIData() {
  const AIChatSessionHold self(this);
  auto loading = waitFor(historyLoadTask_);
  co_await loading;
  // The loading flag also serves as a lock: a second erase that arrives while one is running
  // leaves here.
  if (!self || isLoadingHistory_) co_return;
  setIsLoadingHistory(true);

  // Copied first, because cancelRequest empties the member and the wait below still needs the
  // handle.
  const auto request = requestTask_;
  cancelRequest();
  const auto voiceCompaction = voiceCompactionTask_;
  const auto archive = episodeArchiveTask_;
  const auto maintenance = memoryMaintenanceTask_;
  // The request was cancelled above. All tasks are told to stop before the first wait, so they
  // wind down side by side and none is left writing when the stores are deleted.
  for (const auto* task : {&voiceCompaction, &archive, &maintenance}) {
    if (*task) (*task)->cancel();
  }
  // A named array: the loop suspends, and GCC 12 mishandles temporaries
  // that live across a suspension.
  const std::array<const std::optional<AIChatSessionTask>*, 4> waited{&request, &voiceCompaction, &archive,
                                                                      &maintenance};
  for (const auto* task : waited) {
    auto waiting = waitFor(*task);
    co_await waiting;
    if (!self) co_return;
  }

  // Holds the first failure; a stage that fails keeps the later ones from running.
  std::optional<QString> failure;
  // The shared pointer is copied into the work, which keeps the store alive on the pool thread
  // even if the session goes away.
  if (auto store = memoryStore_) {
    AIChatSessionBackgroundWork<std::expected<void, AIMemoryStoreError>> deleting{
        resumptions_, [store]() -> std::expected<void, AIMemoryStoreError> {
          // The store may not have been opened yet in this run, so it is opened before it is
          // cleared.
          if (auto opened = store->openIfNeeded(); !opened) return opened;
          return store->clearAll();
        }};
    auto deleted = co_await deleting;
    if (!self) co_return;
    if (!deleted) failure = message(deleted.error());
  }
  if (!failure) {
    // Copies for the pool thread: the work must not reach into the session, which may change or
    // end meanwhile.
    const auto conversations = conversationStore_;
    const auto history = localHistoryStore_;
    const auto diagnostics = diagnosticStore_;
    const auto writes = conversationWriter_.exclusive();
    const auto diagnosticWrites = diagnosticWriter_.exclusive();
    AIChatSessionBackgroundWork<std::optional<QString>> removing{
        resumptions_, [conversations, history, diagnostics, writes, diagnosticWrites]() -> std::optional<QString> {
          // No queued save may bring a conversation back once the folder is erased.
          auto erased = writes.run([&] { return conversations.deleteAll(); });
          if (!erased) return message(erased.error());
          if (auto removed = history.deleteHistory(); !removed) return deletionErrorText(removed.error());
          // Nor a waiting diagnostic event the log.
          if (auto removed = diagnosticWrites.run([&] { return diagnostics.removeAll(); }); !removed)
            return deletionErrorText(removed.error());
          // Here an empty optional means success and a text means failure.
          return std::nullopt;
        }};
    failure = co_await removing;
    if (!self) co_return;
  }

  // After a failure only the error is set; the fields in memory are reset only when every deletion
  // succeeded.
  if (failure) {
    setErrorMessage(std::move(failure));
  } else {
    setConversationHistory({});
    conversationCache_.clear();
    setMemoryEpisodes({});
    setLocalHistoryMarkdown({});
    beginFreshConversation();
    setMemoryItems({});
    setDraft({});
    voiceTierContext_.clear();
    setMemoryDiagnostics({});
    lastMemoryRetrieval_ = emptyRetrieval();
    activeVoiceTurnID_.reset();
  }
  // Reached after success and failure alike while the session lives. If the flag stayed set, every
  // later erase would leave at its first check.
  setIsLoadingHistory(false);
}

std::expected<void, QString> AIChatSessionModel::saveActiveConversation() {
  auto saved = persistActiveConversation();
  // Flushes only if the save was accepted. A flush error replaces the result, so both kinds of
  // failure are shown and returned below.
  if (saved) {
    // Its callers go on to relaunch: the file must be there.
    if (auto flushed = conversationWriter_.flush(); !flushed) saved = std::unexpected(message(flushed.error()));
  }
  if (!saved) setErrorMessage(saved.error());
  return saved;
}

}  // namespace Orvanta
