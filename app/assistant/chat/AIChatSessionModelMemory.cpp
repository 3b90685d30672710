// Memory operations of the chat session: the local-history switch, the
// start-up and maintenance pass that learns explicit "remember this"
// commands once, the refresh of the memory lists, the memory manager's edits
// and the memory context of a request. Store calls run on the thread pool.
#include <QRegularExpression>

#include <ranges>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/memory/AIMemoryScreening.h"
#include "app/assistant/memory/AIUserMemoryStore.h"
#include "app/assistant/providers/AIText.h"

namespace Orvanta {

namespace {

using MemoryResult = std::expected<void, AIMemoryStoreError>;

QString memoryErrorText(const std::error_code& error) { return QString::fromStdString(error.message()); }

// Turns whichever error the variant holds into text for the error line. A std::error_code brings
// its own message, while the app's error types go through their message overloads. Being a
// template, it serves both the user memory failures and the file failures of the memory store.
template <typename... Errors>
QString failureText(const std::variant<Errors...>& failure) {
  return std::visit(
      [](const auto& error) -> QString {
        using Error = std::decay_t<decltype(error)>;
        if constexpr (std::is_same_v<Error, std::error_code>) {
          return memoryErrorText(error);
        } else if constexpr (std::is_same_v<Error, AIUserMemoryError>) {
          return message(error);
        } else {
          return message(error);
        }
      },
      failure);
}

}  // namespace

// Finds the phrase anywhere in the text and in any case: "Please Remember This: tea" matches. The
// word boundaries keep "remember thistle" out, and two spaces between the words do not match. With
// Unicode properties on, letters outside ASCII count as word characters at the boundaries.
bool AIChatSessionModel::isExplicitMemoryCommand(const QString& text) {
  static const QRegularExpression command(QStringLiteral("\\b(remember this|write this down)\\b"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
  return command.match(text).hasMatch();
}

bool AIChatSessionModel::isExplicitMemoryCommand(const AIChatMessage& message) {
  // A kept tool result is untrusted text, never the user's own words.
  return message.role == AIChatMessage::Role::user && !message.modelOnly && isExplicitMemoryCommand(message.text);
}

// The pointer leads into messages_ and is good only until that list changes. Callers copy what
// they need before they suspend, and have to expect null when the user has written nothing yet.
const AIChatMessage* AIChatSessionModel::latestUserMessage() const {
  for (auto it = messages_.crbegin(); it != messages_.crend(); ++it) {
    if (it->role == AIChatMessage::Role::user && !it->modelOnly) return &*it;
  }
  return nullptr;
}

// Switching on starts a full maintenance pass; switching off cancels the work and empties what the
// model shows. Neither branch deletes anything from the store, so the lists come back when it is
// switched on again.
void AIChatSessionModel::setLocalHistoryEnabled(bool enabled) {
  if (enabled == localHistoryEnabled_) return;
  // Must be set before the pass starts, because maintainMemory returns at once while the switch
  // reads off.
  assign(localHistoryEnabled_, enabled, &AIChatSessionModel::localHistoryEnabledChanged);
  // Only asks the running pass to stop; it ends at its next look at the stop token, after the
  // store call in progress.
  if (memoryMaintenanceTask_) memoryMaintenanceTask_->cancel();
  if (enabled) {
    // Marks the first pass as done with, so that a later wantMemory does not start another.
    memoryWanted_ = true;
    memoryMaintenanceTask_ = startTask([this](std::stop_token stop) { return maintainMemory(stop); });
    return;
  }
  if (episodeArchiveTask_) episodeArchiveTask_->cancel();
  setLocalHistoryMarkdown({});
  setMemoryItems({});
  setMemoryEpisodes({});
  // Context recalled earlier must not be used after learning is off, so it goes together with the
  // visible lists.
  voiceTierContext_.clear();
  setMemoryDiagnostics({});
}

// Prepares the workspace folders, waits for the history load and then fills the list of user
// memory entries. That list does not depend on the local-history switch, which governs only the
// learned memory.
QCoro::Task<void> AIChatSessionModel::startMemory() {
  const AIChatSessionHold self(this);
  const auto workspace = workspace_;
  // Without the folders the pass still runs; the tools report their own errors.
  AIChatSessionBackgroundWork<AIWorkspaceResult<void>> preparing{resumptions_,
                                                                 [workspace] { return workspace->prepareWorkspace(); }};
  [[maybe_unused]] auto prepared = co_await preparing;
  if (!self) co_return;
  auto loading = waitFor(historyLoadTask_);
  co_await loading;
  if (!self) co_return;
  // The worker gets its own copy of the store pointer, so it needs nothing from the model while it
  // reads.
  if (auto store = userMemoryStore_) {
    AIChatSessionBackgroundWork<std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure>> reading{
        resumptions_, [store] { return store->recentEntries(userMemoryEntryLimit); }};
    auto entries = co_await reading;
    if (!self) co_return;
    if (entries) {
      setUserMemoryEntries(std::move(*entries));
    } else {
      setErrorMessage(failureText(entries.error()));
    }
  }
}

// Starts the first pass on demand; once the flag is set, further calls do nothing.
void AIChatSessionModel::wantMemory() {
  if (memoryWanted_) return;
  memoryWanted_ = true;
  // Copied before the slot is overwritten, so that the new task can wait for the old one and the
  // two do not overlap.
  const auto previous = memoryMaintenanceTask_;
  memoryMaintenanceTask_ =
      startTask([this, previous](std::stop_token stop) { return maintainMemoryAfter(previous, stop); });
}

// The stop token is not asked here, since maintainMemory looks at it first thing after the wait.
QCoro::Task<void> AIChatSessionModel::maintainMemoryAfter(std::optional<AIChatSessionTask> previous,
                                                          std::stop_token stop) {
  const AIChatSessionHold self(this);
  auto starting = waitFor(std::move(previous));
  co_await starting;
  if (!self) co_return;
  auto maintaining = maintainMemory(stop);
  co_await maintaining;
}

QCoro::Task<void> AIChatSessionModel::runMemoryMaintenance() {
  // A default stop token has no source and can report no stop, so this pass runs until it is done
  // or fails.
  auto maintaining = maintainMemory(std::stop_token{});
  co_await maintaining;
}

// Opens the store, walks all listed conversations and hands explicit commands and compaction
// summaries to it, then refreshes the lists. The pass keeps no note of what it has learned: each
// run offers the same texts again under the same message ids, and the store has to recognise them.
QCoro::Task<void> AIChatSessionModel::maintainMemory(std::stop_token stop) {
  const AIChatSessionHold self(this);
  if (!localHistoryEnabled_ || stop.stop_requested()) co_return;
  const auto store = memoryStore_;
  if (!store) co_return;  // no memory store in this build: nothing to learn into
  AIChatSessionBackgroundWork<MemoryResult> opening{resumptions_, [store] { return store->openIfNeeded(); }};
  auto opened = co_await opening;
  if (!self) co_return;
  if (!opened) {
    setErrorMessage(message(opened.error()));
    co_return;
  }
  if (auto notice = store->takeNotice()) setErrorMessage(std::move(notice));
  // A copy, because the list can be reordered by a save while this loop is suspended.
  const auto history = conversationHistory_;
  const AIConversationStore conversations = conversationStore_;
  // Least recently saved first; by index, since the loop suspends.
  for (qsizetype index = history.size() - 1; index >= 0; --index) {
    if (stop.stop_requested()) co_return;
    const QUuid id = history[index].id;
    AIChatSessionBackgroundWork<AIConversationStoreResult<AIConversationRecord>> loading{
        resumptions_, [conversations, id] { return conversations.load(id); }};
    auto record = co_await loading;
    if (!self || stop.stop_requested()) co_return;
    if (!record) continue;  // an unreadable file is skipped quietly

    for (const auto& entry : record->messages) {
      if (entry.role != AIChatMessage::Role::user) continue;
      if (stop.stop_requested()) co_return;
      if (!isExplicitMemoryCommand(entry)) continue;
      // Copied out for the worker, which must not hold references into a record that this
      // coroutine owns.
      const QString text = entry.text;
      const QUuid messageID = entry.id;
      const QUuid conversationID = record->id;
      AIChatSessionBackgroundWork<MemoryResult> learning{
          resumptions_,
          [store, text, messageID, conversationID] { return store->learn(text, messageID, conversationID); }};
      auto learned = co_await learning;
      if (!self) co_return;
      // The first failed learn ends the whole pass, including the refresh at the end, so the error
      // stays visible and the lists keep their old content.
      if (!learned) {
        setErrorMessage(message(learned.error()));
        co_return;
      }
    }
    // Compacted messages are no longer in the record, so commands among them cannot be found
    // above. Their summary is offered in their place, under the id of the last message it covers.
    if (record->compactedThroughMessageID) {
      const QString text = record->compactedSummary;
      const QUuid boundary = *record->compactedThroughMessageID;
      const QUuid conversationID = record->id;
      AIChatSessionBackgroundWork<MemoryResult> learning{
          resumptions_,
          [store, text, boundary, conversationID] { return store->learn(text, boundary, conversationID); }};
      auto learned = co_await learning;
      if (!self) co_return;
      if (!learned) {
        setErrorMessage(message(learned.error()));
        co_return;
      }
    }
  }
  auto refreshing = refreshMemoryState();
  co_await refreshing;
}

// Four steps in a row: the items, the recalled context, the exported history and the diagnostics.
// The first failure shows its error and ends the refresh; the steps after it keep their former
// values, while those before it are already updated.
QCoro::Task<void> AIChatSessionModel::refreshMemoryState() {
  const AIChatSessionHold self(this);
  if (!localHistoryEnabled_) co_return;
  const auto store = memoryStore_;
  if (!store) co_return;

  AIChatSessionBackgroundWork<std::expected<QList<AIMemoryItem>, AIMemoryStoreError>> listing{
      resumptions_, [store] { return store->activeMemories(memoryItemLimit); }};
  auto items = co_await listing;
  if (!self) co_return;
  if (!items) {
    setErrorMessage(message(items.error()));
    co_return;
  }
  setMemoryItems(std::move(*items));

  const AIChatMessage* lastUser = latestUserMessage();
  // Copied at once, because the pointer may no longer hold after the next suspension. Without a
  // user message the query is empty.
  const QString query = lastUser ? lastUser->text : QString();
  // Also sets lastMemoryRetrieval_, which the diagnostics step below depends on, so the two cannot
  // change places.
  auto recalling = recallMemoryContext(query, activeConversationID_, true);
  auto context = co_await recalling;
  // Has to come before the look at the error: a recall whose model is gone returns an empty text
  // that is not meant for the user.
  if (!self) co_return;
  if (!context) {
    setErrorMessage(context.error());
    co_return;
  }
  voiceTierContext_ = *context;

  AIChatSessionBackgroundWork<std::expected<QString, AIMemoryFileFailure>> writing{
      resumptions_, [store] { return store->exportHistory(); }};
  auto markdown = co_await writing;
  if (!self) co_return;
  if (!markdown) {
    setErrorMessage(failureText(markdown.error()));
    co_return;
  }
  setLocalHistoryMarkdown(std::move(*markdown));

  // Read here and not on the worker, since the member belongs to the model. The store receives the
  // item count, the characters and the estimated tokens of the latest retrieval.
  const auto retrieval = lastMemoryRetrieval_;
  AIChatSessionBackgroundWork<std::expected<AIMemoryDiagnostics, AIMemoryStoreError>> measuring{
      resumptions_, [store, retrieval] {
        return store->diagnostics(static_cast<int>(retrieval.items.size()), static_cast<int>(retrieval.characterCount),
                                  retrieval.estimatedTokens);
      }};
  auto diagnostics = co_await measuring;
  if (!self) co_return;
  if (!diagnostics) {
    setErrorMessage(message(diagnostics.error()));
    co_return;
  }
  setMemoryDiagnostics(*diagnostics);
}

// With learning off, or without a store, the list is emptied. A failed read gives an empty list
// too and leaves the error line alone, unlike refreshMemoryState.
QCoro::Task<void> AIChatSessionModel::refreshMemoryEpisodes() {
  const AIChatSessionHold self(this);
  const auto store = memoryStore_;
  if (!localHistoryEnabled_ || !store) {
    setMemoryEpisodes({});
    co_return;
  }
  AIChatSessionBackgroundWork<std::expected<QList<AIMemoryEpisode>, AIMemoryStoreError>> listing{
      resumptions_, [store] { return store->recentEpisodes(memoryEpisodeLimit); }};
  auto episodes = co_await listing;
  if (!self) co_return;
  setMemoryEpisodes(episodes ? std::move(*episodes) : QList<AIMemoryEpisode>{});
}

// Composes the memory part of a request: first the learned facts and episodes, or a sentence
// saying that learning is off, then the user memory if asked for. Either block can fail the whole
// call. The arguments are values because they are used again after suspensions.
QCoro::Task<std::expected<QString, QString>> AIChatSessionModel::recallMemoryContext(QString query,
                                                                                     QUuid conversationID,
                                                                                     bool includesUserMemory) {
  const AIChatSessionHold self(this);
  QString text;
  const auto store = memoryStore_;
  if (localHistoryEnabled_ && store) {
    // The three store calls run in one trip to the worker, so their results travel back together
    // and each can fail for itself.
    struct Recall {
      std::expected<AIMemoryRetrieval, AIMemoryStoreError> retrieval;
      std::expected<AIMemoryDiagnostics, AIMemoryStoreError> diagnostics;
      std::expected<AIMemoryEpisodeContext, AIMemoryStoreError> episodes;
    };
    // Taken before the worker starts, so the episodes are chosen for the boundary that held when
    // the recall began.
    const auto compactedThrough = compactedThroughMessageID_;
    AIChatSessionBackgroundWork<Recall> recalling{resumptions_, [store, query, conversationID, compactedThrough] {
      // The second and third fields get starting values only. If an early call fails, they are not
      // looked at, because the checks after the await go in the same order and return at the first
      // error.
      Recall recall{store->retrieve(query, std::nullopt, true, 6, 2500),
                    std::unexpected(AIMemoryStoreError::openFailed()), AIMemoryEpisodeContext{}};
      if (!recall.retrieval) return recall;
      const auto& retrieval = *recall.retrieval;
      recall.diagnostics = store->diagnostics(static_cast<int>(retrieval.items.size()),
                                              static_cast<int>(retrieval.characterCount), retrieval.estimatedTokens);
      // Skipped when the diagnostics failed; the empty context in the field is then not used,
      // since that error is returned first.
      if (recall.diagnostics) recall.episodes = store->episodeContext(query, conversationID, compactedThrough, 3500);
      return recall;
    }};
    auto recall = co_await recalling;
    // The text is empty because there is no one left to show it to; both callers test their own
    // hold before they read the error.
    if (!self) co_return std::unexpected(QString());
    if (!recall.retrieval) co_return std::unexpected(message(recall.retrieval.error()));
    // Kept as soon as the retrieval has worked, even if one of the later results turns out to be
    // an error.
    lastMemoryRetrieval_ = *recall.retrieval;
    if (!recall.diagnostics) co_return std::unexpected(message(recall.diagnostics.error()));
    setMemoryDiagnostics(*recall.diagnostics);
    if (!recall.episodes) co_return std::unexpected(message(recall.episodes.error()));
    text = QStringLiteral("Local learning is enabled. Long-term facts:\n") + lastMemoryRetrieval_.context +
           QStringLiteral("\n\n") + recall.episodes->text;
  } else {
    text = QStringLiteral("Orvanta cross-conversation local learning is disabled.");
  }
  // Independent of the local-history switch: with learning off, the text can still contain entries
  // from the user memory.
  if (const auto userStore = userMemoryStore_; includesUserMemory && userStore) {
    QString userQuery = trimmedText(query);
    // A query of only spaces, or none at all, is trimmed to nothing; the word "memory" then stands
    // in, so the store gets something to search for.
    if (userQuery.isEmpty()) userQuery = QStringLiteral("memory");
    AIChatSessionBackgroundWork<std::expected<AIUserMemoryContext, AIUserMemoryFailure>> reading{
        resumptions_, [userStore, userQuery] { return userStore->context(userQuery, 6, 4000); }};
    auto context = co_await reading;
    if (!self) co_return std::unexpected(QString());
    if (!context) co_return std::unexpected(failureText(context.error()));
    text += QStringLiteral("\n\n") + context->text;
  }
  co_return text;
}

// Runs one change on a worker and reloads the lists afterwards. The edit returns no value on
// success and a text on failure. The stop token is deliberately unused, so an edit that has
// started is carried through.
QCoro::Task<void> AIChatSessionModel::editMemory(std::stop_token stop,
                                                 std::function<std::optional<QString>(AIMemoryStoring&)> edit,
                                                 bool reportsFailure, bool refreshesEpisodes) {
  const AIChatSessionHold self(this);
  (void)stop;
  const auto store = memoryStore_;
  if (!store) co_return;
  AIChatSessionBackgroundWork<std::optional<QString>> editing{resumptions_, [store, edit] { return edit(*store); }};
  auto failure = co_await editing;
  if (!self) co_return;
  // A reported failure ends here without a refresh. An unreported one goes on, and the reload then
  // shows what the store really holds.
  if (failure && reportsFailure) {
    setErrorMessage(std::move(failure));
    co_return;
  }
  // Only edits that touch episodes pay for this extra read; the other lists are reloaded in either
  // case.
  if (refreshesEpisodes) {
    auto episodes = refreshMemoryEpisodes();
    co_await episodes;
    if (!self) co_return;
  }
  auto refreshing = refreshMemoryState();
  co_await refreshing;
}

namespace {

// The memory manager's edits: open the database, then the one change.
std::function<std::optional<QString>(AIMemoryStoring&)> memoryEdit(
    std::function<std::expected<void, AIMemoryStoreError>(AIMemoryStoring&)> change) {
  // Runs on the worker with the store that editMemory passes in. The change is a copy inside the
  // returned function, so it outlives the call that built it.
  return [change](AIMemoryStoring& store) -> std::optional<QString> {
    auto opened = store.openIfNeeded();
    // If opening failed, its error is passed on as the result and the change is not tried, so one
    // check below covers both steps.
    auto changed = opened ? change(store) : opened;
    if (!changed) return message(changed.error());
    return std::nullopt;
  };
}

}  // namespace

void AIChatSessionModel::deleteMemoryEpisode(const QUuid& id) {
  auto edit = memoryEdit([id](AIMemoryStoring& store) { return store.deleteEpisode(id); });
  // The failure flag is off and the episode flag on: a delete that did not work brings no message
  // of its own, but the episode comes back with the reload.
  startTask([this, edit](std::stop_token stop) { return editMemory(stop, edit, false, true); });
}

void AIChatSessionModel::deleteMemory(const QUuid& id) {
  auto edit = memoryEdit([id](AIMemoryStoring& store) { return store.deleteMemory(id); });
  // Leaves the episodes alone, since only the learned items change; a failed delete is not
  // reported by the edit.
  startTask([this, edit](std::stop_token stop) { return editMemory(stop, edit, false, false); });
}

void AIChatSessionModel::setMemoryPinned(bool pinned, const QUuid& id) {
  auto edit = memoryEdit([pinned, id](AIMemoryStoring& store) { return store.setPinned(pinned, id); });
  startTask([this, edit](std::stop_token stop) { return editMemory(stop, edit, false, false); });
}

void AIChatSessionModel::updateMemory(const QUuid& id, const QString& value) {
  auto edit = memoryEdit([id, value](AIMemoryStoring& store) { return store.updateMemory(id, value); });
  // The only one of these edits that reports its failure, so a text the store does not take leads
  // to a message and not to a silent return of the old value.
  startTask([this, edit](std::stop_token stop) { return editMemory(stop, edit, true, false); });
}

// Carries out one memory tool call and returns the text for the model. Recall and learn use the
// learned memory and depend on the local-history switch; append, list and search use the user
// memory and do not.
QCoro::Task<AIAppActionResult> AIChatSessionModel::performMemoryAction(AIWorkspaceToolCall call) {
  using Action = AIWorkspaceToolCall::Action;
  const AIChatSessionHold self(this);
  const auto failed = [](QString text) { return std::unexpected(AIToolFailure{std::move(text)}); };
  // Memory work already under way is finished first, so the call sees its results. The switch is
  // read after this wait for the same reason.
  auto pending = awaitPendingMemoryWork();
  co_await pending;
  if (!self) co_return failed(QString());
  if (call.action == Action::recallUserMemory) {
    // An ordinary answer and not a failure: the model is told why nothing was looked up and can go
    // on.
    if (!localHistoryEnabled_) co_return QStringLiteral("Local learning is disabled. Learned memory was not accessed.");
    // memorySearchQuery checks JSON arguments, so the typed query is wrapped again to pass through
    // the same check. A missing query becomes an empty string and is judged there.
    AIJSONValue arguments = AIJSONValue::object();
    arguments["query"] = utf8(call.query.value_or(QString()));
    const auto query = memorySearchQuery(arguments);
    if (!query) co_return failed(message(query.error()));
    // Leaves out the user memory, which has its own list and search actions below.
    auto recalling = recallMemoryContext(*query, activeConversationID_, false);
    auto recalled = co_await recalling;
    if (!self) co_return failed(QString());
    if (!recalled) co_return failed(recalled.error());
    co_return *recalled;
  }
  if (call.action == Action::learnUserMemory) {
    if (!localHistoryEnabled_) co_return QStringLiteral("Local learning is disabled. No memory was saved.");
    const AIJSONValue arguments = call.arguments.value_or(AIJSONValue::object());
    if (auto accepted = validateMemoryCandidate(arguments); !accepted) co_return failed(message(accepted.error()));
    // An unknown or missing kind yields no value. The profile kind on the next line only fills the
    // candidate so that it can be built; the check below still refuses the call, so nothing is
    // stored under a kind that was not named.
    const auto kind = memoryKind(qtext(stringMember(arguments, "kind").value_or("")));
    const auto candidate = sanitized(AIMemoryCandidate{kind.value_or(AIMemoryKind::profile),
                                                       qtext(stringMember(arguments, "key").value_or("")),
                                                       qtext(stringMember(arguments, "value").value_or("")), 0.8,
                                                       std::nullopt});
    const auto store = memoryStore_;
    if (!kind || !candidate || !store) co_return failed(message(AIMemoryStoreError::invalidMemory()));
    const AIChatMessage* source = latestUserMessage();
    // Ties the memory to the user's latest message. Only the id is kept, because the pointer may
    // not survive the await; without such a message the memory is stored with no source.
    const std::optional<QUuid> sourceID = source ? std::optional<QUuid>(source->id) : std::nullopt;
    const QUuid conversationID = activeConversationID_;
    const QList<AIMemoryCandidate> candidates{*candidate};
    AIChatSessionBackgroundWork<std::expected<QList<AIMemoryItem>, AIMemoryStoreError>> remembering{
        resumptions_, [store, candidates, conversationID, sourceID] {
          return store->remember(candidates, conversationID, sourceID, false);
        }};
    auto remembered = co_await remembering;
    if (!self) co_return failed(QString());
    if (!remembered) co_return failed(message(remembered.error()));
    auto refreshing = refreshMemoryState();
    co_await refreshing;
    // Returned whatever became of the refresh, since the memory itself is stored by now; a failed
    // refresh shows on the error line.
    co_return QStringLiteral("Learned one private local memory for future conversations.");
  }
  const auto userStore = userMemoryStore_;
  // Turns away all other actions before the worker starts. The code below can therefore treat
  // whatever is neither append nor list as a search.
  if (!userStore || (call.action != Action::appendUserMemory && call.action != Action::listUserMemories &&
                     call.action != Action::searchUserMemories)) {
    co_return failed(message(AIUserMemoryError::invalidContent));
  }
  AIChatSessionBackgroundWork<std::expected<QString, AIUserMemoryFailure>> acting{
      resumptions_, [userStore, call]() -> std::expected<QString, AIUserMemoryFailure> {
        if (call.action == Action::appendUserMemory) {
          auto appended =
              userStore->append(call.content.value_or(QString()), call.title, QDateTime::currentDateTimeUtc());
          if (!appended) return std::unexpected(appended.error());
          return QStringLiteral("Saved one entry to User Memory.md.");
        }
        // Both reads give the same kind of list, so they share one error check and one text form.
        // A search without a query passes an empty string to the store.
        auto entries = call.action == Action::listUserMemories
                           ? userStore->recentEntries(50)
                           : userStore->search(call.query.value_or(QString()), 20);
        if (!entries) return std::unexpected(entries.error());
        return AIUserMemoryStore::listingText(*entries);
      }};
  auto result = co_await acting;
  if (!self) co_return failed(QString());
  if (!result) co_return failed(failureText(result.error()));
  // Reloads the entries shown to the user after each of the three actions, though only append
  // changes them.
  AIChatSessionBackgroundWork<std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure>> reading{
      resumptions_, [userStore] { return userStore->recentEntries(userMemoryEntryLimit); }};
  auto entries = co_await reading;
  // Unlike the exits above, this one returns the result even though the model is gone: the action
  // has already succeeded, and only the visible list is missing its update.
  if (!self) co_return *result;
  if (entries) {
    setUserMemoryEntries(std::move(*entries));
  } else {
    // A failed reload concerns the user's view alone, so it goes to the error line and the model
    // still gets its result.
    setErrorMessage(failureText(entries.error()));
  }
  co_return *result;
}

}  // namespace Orvanta
