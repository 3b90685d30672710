// Conversations of the chat session: the history load at creation, saving
// the active conversation with its title rule, switching, the short record
// cache, and new and deleted conversations.
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace {

// Also the mark of a conversation without a title of its own: conversationTitle replaces exactly
// this text. If the literal changes, records stored with the old one count as titled and keep it.
const QString newConversationTitle = QStringLiteral("New Conversation");

// A linear search; the projection picks the id member, so one helper serves different record
// types.
template <typename Range, typename Projection>
bool containsID(const Range& range, const QUuid& id, Projection projection) {
  return std::ranges::find(range, id, projection) != std::ranges::end(range);
}

}  // namespace

// Only builds the record. Saving and listing are left to the callers, readHistory and
// beginFreshConversation. Both dates come from one reading of the clock, so they are equal at the
// start.
AIConversationRecord AIChatSessionModel::freshRecord() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return AIConversationRecord{QUuid::createUuid(), newConversationTitle, now, now, {}, {}, std::nullopt,
                              std::nullopt};
}

AIConversationSummary AIChatSessionModel::summaryOf(const AIConversationRecord& record) {
  return {record.id, record.title, record.createdAt, record.updatedAt};
}

// Gives a title only while the placeholder is still in place, so a title once set stays. A first
// user message of "Fix\nthe build" becomes "Fix the build".
QString AIChatSessionModel::conversationTitle(const QString& title, const QList<AIChatMessage>& messages) {
  if (title != newConversationTitle) return title;
  // Only the first user message counts. If it is blank, the placeholder stays, even when later
  // messages have text.
  const auto first = std::ranges::find(messages, AIChatMessage::Role::user, &AIChatMessage::role);
  if (first == messages.end()) return title;
  // \R takes a carriage return plus line feed as one break, so such a pair becomes one space and
  // not two.
  static const QRegularExpression lineBreaks(QStringLiteral("\\R"));
  const QString joined = first->text.split(lineBreaks).join(u' ').trimmed();
  if (joined.isEmpty()) return title;
  // Cuts by graphemes and not by code units, so an emoji or an accented letter at the limit is not
  // split.
  return graphemePrefix(joined, titleCharacterLimit);
}

// Runs on a worker and touches no member of the model, only the store passed in. It opens the
// first record that loads, in the order of the summaries: with A damaged and B readable, B is
// opened and A stays in the list.
AIConversationStoreResult<AIChatSessionModel::HistoryLoad> AIChatSessionModel::readHistory(
    const AIConversationStore& store) {
  auto summaries = store.loadSummaries();
  if (!summaries) return std::unexpected(summaries.error());
  std::optional<AIConversationRecord> chosen;
  for (const auto& summary : *summaries) {
    // Damaged files stay listed; the next readable one opens.
    if (auto record = store.load(summary.id)) {
      chosen = std::move(*record);
      break;
    }
  }
  if (!chosen) chosen = freshRecord();
  // Only a record made here can be missing from the list. It is saved at once so that it has a
  // file, and a failure of that save fails the whole load.
  const bool listed = containsID(*summaries, chosen->id, &AIConversationSummary::id);
  if (!listed) {
    if (auto saved = store.save(*chosen); !saved) return std::unexpected(saved.error());
  }
  return HistoryLoad{std::move(*summaries), std::move(*chosen)};
}

// Reads on a worker and fills the members after resuming. Until the loading flag falls, saving,
// switching, starting and deleting conversations are all refused, so nothing can overwrite the
// stored history with the still empty state.
QCoro::Task<void> AIChatSessionModel::loadHistory(std::stop_token stop) {
  const AIChatSessionHold self(this);
  const AIConversationStore store = conversationStore_;
  AIChatSessionBackgroundWork<AIConversationStoreResult<HistoryLoad>> reading{
      resumptions_, [store] { return readHistory(store); }};
  auto loaded = co_await reading;
  if (!self) co_return;
  (void)stop;  // the load is never cancelled on its own; the erase waits for it
  if (loaded) {
    showActiveRecord(loaded->record);
    auto history = loaded->summaries;
    // The summaries were read before a fresh record was saved, so that one has to be added here by
    // hand.
    if (!containsID(history, loaded->record.id, &AIConversationSummary::id)) {
      history.prepend(summaryOf(loaded->record));
    }
    setConversationHistory(std::move(history));
    conversationCache_ = {loaded->record};
  } else {
    setErrorMessage(message(loaded.error()));
  }
  // Cleared after a failure as well; otherwise the session could not save or switch conversations
  // at all.
  setIsLoadingHistory(false);
  historyLoadTask_.reset();
}

// Gathers the active conversation from the members. Title and creation date live only in the
// history list, so they are looked up there; a conversation not listed gets the placeholder and
// the current time. The update date is the current time in either case.
AIConversationRecord AIChatSessionModel::activeConversationRecord() const {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const auto entry = std::ranges::find(conversationHistory_, activeConversationID_, &AIConversationSummary::id);
  const bool listed = entry != conversationHistory_.end();
  AIConversationRecord record{activeConversationID_,
                              listed ? entry->title : newConversationTitle,
                              listed ? entry->createdAt : now,
                              now,
                              messages_,
                              compactedSummary_,
                              compactedThroughMessageID_,
                              summaryVersion_};
  // Works on the record only; the new title reaches the list when noteSavedConversation takes its
  // summary from this record.
  record.title = conversationTitle(record.title, record.messages);
  return record;
}

// Removing before prepending keeps one entry per conversation and moves the saved one to the
// front. maintainMemory relies on this order when it walks the list from the end.
void AIChatSessionModel::noteSavedConversation(const AIConversationRecord& record) {
  auto history = conversationHistory_;
  history.removeIf([&](const AIConversationSummary& summary) { return summary.id == record.id; });
  history.prepend(summaryOf(record));
  setConversationHistory(std::move(history));
  cacheConversation(record);
}

// The only failure returned here is a history that is still loading. Success means that the record
// was handed to the writer, not that it is on disk.
std::expected<void, QString> AIChatSessionModel::persistActiveConversation() {
  if (isLoadingHistory_) return std::unexpected(tr("The conversation history is still loading."));
  const AIConversationRecord record = activeConversationRecord();
  // Encoded and written on the writer's thread (a reply may hold megabytes);
  // a failure shows in the error line when it comes.
  conversationWriter_.save(record);
  // List and cache are updated before the file is written, so the file can lag behind them for a
  // while.
  noteSavedConversation(record);
  return {};
}

// Keeps the latest records at the front with one entry per id; beyond conversationCacheLimit the
// one untouched for longest falls out.
void AIChatSessionModel::cacheConversation(const AIConversationRecord& record) {
  conversationCache_.removeIf([&](const AIConversationRecord& cached) { return cached.id == record.id; });
  conversationCache_.prepend(record);
  while (conversationCache_.size() > conversationCacheLimit) conversationCache_.removeLast();
}

// Loads the target before it touches the active conversation, so an unreadable file or a refused
// save leaves the user where they were.
void AIChatSessionModel::selectConversation(const QUuid& id) {
  if (isLoadingHistory_ || isSending_ || id == activeConversationID_) return;
  if (!containsID(conversationHistory_, id, &AIConversationSummary::id)) return;
  AIConversationRecord record;
  // The order matters: the cache, then records still waiting in the writer, then the disk. For a
  // record that left the cache before it was written, the file would be missing or out of date.
  if (const auto cached = std::ranges::find(conversationCache_, id, &AIConversationRecord::id);
      cached != conversationCache_.end()) {
    // A copy, because saving the active conversation below changes the cache and may push this
    // entry out.
    record = *cached;
  } else if (auto unwritten = conversationWriter_.unwritten(id)) {
    record = std::move(*unwritten);
  } else if (auto loaded = conversationStore_.load(id)) {
    record = std::move(*loaded);
  } else {
    setErrorMessage(message(loaded.error()));
    return;
  }
  if (auto saved = persistActiveConversation(); !saved) {
    setErrorMessage(saved.error());
    return;
  }
  // Reads the active id and messages, so it must run before showActiveRecord replaces them.
  archiveActiveConversationEpisode();
  cacheConversation(record);
  showActiveRecord(record);
  // The usage figure and the error line belong to the conversation just left.
  setContextUsage(std::nullopt);
  setErrorMessage(std::nullopt);
}

// Shows, lists, caches and queues the new record for saving, so an empty conversation gets a file
// too. It also clears the error line, so callers must set their own error after it.
void AIChatSessionModel::beginFreshConversation() {
  const AIConversationRecord record = freshRecord();
  showActiveRecord(record);
  setContextUsage(std::nullopt);
  setErrorMessage(std::nullopt);
  auto history = conversationHistory_;
  history.prepend(summaryOf(record));
  setConversationHistory(std::move(history));
  cacheConversation(record);
  conversationWriter_.save(record);
}

// The old conversation is saved and archived while it is still the active one; if the save is
// refused, no new one is started.
void AIChatSessionModel::startNewConversation() {
  if (isLoadingHistory_ || isSending_) return;
  if (auto saved = persistActiveConversation(); !saved) {
    setErrorMessage(saved.error());
    return;
  }
  archiveActiveConversationEpisode();
  beginFreshConversation();
}

void AIChatSessionModel::deleteActiveConversation() {
  if (isLoadingHistory_ || isSending_) return;
  const QUuid id = activeConversationID_;
  // A save still queued would bring the file back after the delete.
  if (auto flushed = conversationWriter_.flush(); !flushed) setErrorMessage(message(flushed.error()));
  // Deletes through the store directly and not through the writer, which is why the queue had to
  // be emptied first.
  auto deleted = conversationStore_.deleteConversation(id);
  // After a failed delete the list and the cache keep the conversation, in step with the file that
  // is still there.
  if (deleted) {
    conversationCache_.removeIf([&](const AIConversationRecord& cached) { return cached.id == id; });
    auto history = conversationHistory_;
    history.removeIf([&](const AIConversationSummary& summary) { return summary.id == id; });
    setConversationHistory(std::move(history));
  }
  // The user asked to leave this conversation: a fresh one starts either
  // way. One whose file is still there stays listed, with the error shown.
  beginFreshConversation();
  // Set after beginFreshConversation, which would otherwise clear it.
  if (!deleted) setErrorMessage(message(deleted.error()));
}

// Takes the excerpt from the members right away, before the caller switches conversations; only
// the saving is left to a task. If the rules find nothing worth an excerpt, no task starts.
void AIChatSessionModel::archiveActiveConversationEpisode() {
  if (!localHistoryEnabled_ || !memoryStore_ || !memoryRules_) return;
  auto episode = memoryRules_->recentExcerpt(activeConversationID_, messages_, QDateTime::currentDateTimeUtc());
  if (!episode) return;
  // Saved in the order archived: each save waits for the one before.
  auto previous = episodeArchiveTask_;
  // The new task holds the handle of the one before, which forms a chain. It captures the store
  // and the episode but not the model, because the saving needs no member.
  episodeArchiveTask_ = startTask([previous, resumptions = resumptions_, store = memoryStore_,
                                   episode = *episode](std::stop_token stop) {
    return saveEpisodeInOrder(previous, resumptions, store, episode, stop);
  });
}

void AIChatSessionModel::revealWorkspace() {
  startTask([this](std::stop_token) { return revealPreparedWorkspace(); });
}

// Workspace and folder are copied before the await, so the folder shown is the one prepared, even
// if the setting changes meanwhile.
QCoro::Task<void> AIChatSessionModel::revealPreparedWorkspace() {
  const AIChatSessionHold self(this);
  const auto workspace = workspace_;
  const auto root = workspaceRootURL_;
  AIChatSessionBackgroundWork<AIWorkspaceResult<void>> preparing{resumptions_,
                                                                 [workspace] { return workspace->prepareWorkspace(); }};
  [[maybe_unused]] auto prepared = co_await preparing;  // the folder is shown all the same
  if (self && fileRevealer_) fileRevealer_(root);
}

void AIChatSessionModel::exportDebugReport() {
  startTask([this](std::stop_token) { return writeDebugReport(); });
}

QCoro::Task<void> AIChatSessionModel::writeDebugReport() {
  const AIChatSessionHold self(this);
  // Only queues the save. The worker flushes the writer before it loads the record, so the report
  // includes the latest messages.
  if (auto saved = persistActiveConversation(); !saved) setErrorMessage(saved.error());
  // Two results, because a failed save does not rule out a report: the older stored record can
  // still be written out.
  struct Written {
    std::optional<QString> saveFailure;
    std::expected<std::filesystem::path, QString> report;
  };
  // Reading the logs and the atomic write run on a worker; the log takes no
  // event while the report reads it, so the report holds every event
  // recorded before the export and none half-written.
  AIChatSessionBackgroundWork<Written> writing{
      resumptions_, [flush = conversationWriter_.flusher(), conversations = conversationStore_,
                     id = activeConversationID_, log = diagnosticWriter_.reading(), diagnostics = diagnosticStore_] {
        // The empty error only fills the field at first; each path below puts a real result or a
        // real message in its place.
        Written written{std::nullopt, std::unexpected(QString())};
        if (auto flushed = flush(); !flushed) written.saveFailure = message(flushed.error());
        // The report is written from what is stored, even when this save failed.
        auto record = conversations.load(id);
        if (!record) {
          written.report = std::unexpected(message(record.error()));
          return written;
        }
        auto report = log.run([&] { return diagnostics.writeDebugReport(*record); });
        if (report) {
          written.report = *report;
        } else {
          written.report = std::unexpected(QString::fromStdString(report.error().message()));
        }
        return written;
      }};
  auto written = co_await writing;
  if (!self) co_return;
  // If both went wrong, the report's error comes second and is the one that stays visible.
  if (written.saveFailure) setErrorMessage(*written.saveFailure);
  if (!written.report) {
    setErrorMessage(written.report.error());
    co_return;
  }
  if (fileRevealer_) fileRevealer_(*written.report);
}

void AIChatSessionModel::openDiagnosticsFolder() {
  std::error_code error;
  const auto folder = diagnosticStore_.directoryURL();
  // The folder is created first so that there is something to show; if that fails, only the error
  // appears.
  if (auto made = KestrelwoodCore::createDirectories(folder); !made) error = made.error();
  if (error) {
    setErrorMessage(QString::fromStdString(error.message()));
    return;
  }
  if (fileRevealer_) fileRevealer_(folder);
}

// All arguments are taken by value, since they have to live in the coroutine's frame while it
// waits for the previous save.
QCoro::Task<void> AIChatSessionModel::saveEpisodeInOrder(std::optional<AIChatSessionTask> previous,
                                                         std::shared_ptr<AIChatSessionResumptions> resumptions,
                                                         std::shared_ptr<AIMemoryStoring> store,
                                                         AIMemoryEpisode episode, std::stop_token stop) {
  auto waiting = waitFor(previous);
  co_await waiting;
  // Asked after the wait, so switching local history off while this task is queued keeps its
  // episode from being stored.
  if (stop.stop_requested()) co_return;
  AIChatSessionBackgroundWork<std::expected<void, AIMemoryStoreError>> saving{
      resumptions, [store, episode] { return store->saveEpisode(episode); }};
  [[maybe_unused]] auto saved = co_await saving;  // a failed archive is not the user's concern
}

}  // namespace Orvanta
