#pragma once
// A chat session on a temporary AI Workspace, with an in-memory stand-in for
// the memory database and the user memory file, and helpers that wait for
// the session's background work on the real event loop.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/support/PoolWorkDrain.h"

namespace Orvanta {

struct AIChatSessionModelTesting {
  static void setSending(AIChatSessionModel& session, bool sending) { session.setIsSending(sending); }
  static void setMessages(AIChatSessionModel& session, QList<AIChatMessage> messages) {
    session.setMessages(std::move(messages));
  }
  // The queued conversation saves, written before the test reads the files.
  static void flushWrites(AIChatSessionModel& session) { ASSERT_TRUE(session.conversationWriter_.flush().has_value()); }
  static void setCompactedSummary(AIChatSessionModel& session, QString summary) {
    session.assign(session.compactedSummary_, std::move(summary), &AIChatSessionModel::compactedSummaryChanged);
  }
};

}  // namespace Orvanta

namespace OrvantaTest {

using namespace Orvanta;

// Learns once per source id, as the real store does with learned_sources.
class MemoryStoreStandIn final : public AIMemoryStoring {
 public:
  std::expected<void, AIMemoryStoreError> openIfNeeded() override {
    if (beforeOpen) beforeOpen();
    std::scoped_lock lock(mutex);
    if (openFails) return std::unexpected(AIMemoryStoreError::openFailed());
    return {};
  }
  std::expected<QList<AIMemoryItem>, AIMemoryStoreError> activeMemories(int limit) override {
    std::scoped_lock lock(mutex);
    ++listings;
    return items.mid(0, limit);
  }
  std::expected<QList<AIMemoryEpisode>, AIMemoryStoreError> recentEpisodes(int limit) override {
    std::scoped_lock lock(mutex);
    return episodes.mid(0, limit);
  }
  std::expected<void, AIMemoryStoreError> deleteEpisode(const QUuid& id) override {
    std::scoped_lock lock(mutex);
    episodes.removeIf([&](const AIMemoryEpisode& episode) { return episode.id == id; });
    return {};
  }
  std::expected<void, AIMemoryStoreError> deleteMemory(const QUuid& id) override {
    std::scoped_lock lock(mutex);
    items.removeIf([&](const AIMemoryItem& item) { return item.id == id; });
    return {};
  }
  std::expected<void, AIMemoryStoreError> setPinned(bool pinned, const QUuid& id) override {
    std::scoped_lock lock(mutex);
    for (auto& item : items) {
      if (item.id == id) item.isPinned = pinned;
    }
    return {};
  }
  std::optional<QString> takeNotice() override { return std::nullopt; }
  std::expected<void, AIMemoryStoreError> saveEpisode(const AIMemoryEpisode& episode) override {
    if (beforeSaveEpisode) beforeSaveEpisode();
    std::scoped_lock lock(mutex);
    episodes.prepend(episode);
    return {};
  }
  std::expected<AIMemoryEpisodeContext, AIMemoryStoreError> episodeContext(const QString&, const QUuid&,
                                                                           const std::optional<QUuid>&,
                                                                           int) override {
    return AIMemoryEpisodeContext{};
  }
  std::expected<AIMemoryRetrieval, AIMemoryStoreError> retrieve(const QString& query, const std::optional<QUuid>&,
                                                                bool, int, int) override {
    std::scoped_lock lock(mutex);
    retrievalQueries.append(query);
    return AIMemoryRetrieval{{}, QStringLiteral("Orvanta found no relevant cross-conversation memories."), 0, 0};
  }
  std::expected<void, AIMemoryStoreError> updateMemory(const QUuid& id, const QString& value) override {
    std::scoped_lock lock(mutex);
    if (value.trimmed().isEmpty()) return std::unexpected(AIMemoryStoreError::invalidMemory());
    for (auto& item : items) {
      if (item.id == id) item.value = value;
    }
    return {};
  }
  std::expected<QString, AIMemoryFileFailure> exportHistory() override {
    std::scoped_lock lock(mutex);
    return QStringLiteral("# Orvanta AI History\n");
  }
  std::expected<AIMemoryDiagnostics, AIMemoryStoreError> diagnostics(int retrievedItems, int characterCount,
                                                                     std::int64_t estimatedTokens) override {
    std::scoped_lock lock(mutex);
    return AIMemoryDiagnostics{static_cast<int>(items.size()), 0, 4096, retrievedItems, characterCount,
                               estimatedTokens};
  }
  std::expected<void, AIMemoryStoreError> clearAll() override {
    std::scoped_lock lock(mutex);
    items.clear();
    episodes.clear();
    return {};
  }
  std::expected<QList<AIMemoryItem>, AIMemoryStoreError> remember(const QList<AIMemoryCandidate>& candidates,
                                                                  const std::optional<QUuid>&,
                                                                  const std::optional<QUuid>& sourceMessageID,
                                                                  bool preserveExistingKeys) override {
    if (beforeRemember) beforeRemember();
    std::scoped_lock lock(mutex);
    remembered.append({candidates, sourceMessageID, preserveExistingKeys});
    return QList<AIMemoryItem>{};
  }
  std::expected<void, AIMemoryStoreError> learn(const QString& text, const QUuid& sourceMessageID,
                                                const QUuid& conversationID) override {
    std::scoped_lock lock(mutex);
    ++learnCalls;
    if (learnFails) return std::unexpected(AIMemoryStoreError::queryFailed(QStringLiteral("disk I/O error")));
    if (!learnedSources.insert(sourceMessageID).second) return {};
    learnedTexts[sourceMessageID] = text;
    learnedConversations[sourceMessageID] = conversationID;
    return {};
  }

  std::set<QUuid> learned() {
    std::scoped_lock lock(mutex);
    return learnedSources;
  }

  struct Remembered {
    QList<AIMemoryCandidate> candidates;
    std::optional<QUuid> sourceMessageID;
    bool preserveExistingKeys = false;
  };
  // Run on the worker thread before the store call, outside the lock.
  std::function<void()> beforeOpen;
  std::function<void()> beforeSaveEpisode;
  std::function<void()> beforeRemember;
  QList<Remembered> remembered;

  std::mutex mutex;
  bool openFails = false;
  bool learnFails = false;
  int learnCalls = 0;  // every call, learned or already known
  int listings = 0;
  QStringList retrievalQueries;
  QList<AIMemoryItem> items;
  QList<AIMemoryEpisode> episodes;
  std::set<QUuid> learnedSources;
  std::map<QUuid, QString> learnedTexts;
  std::map<QUuid, QUuid> learnedConversations;
};

class UserMemoryStandIn final : public AIUserMemoryStoring {
 public:
  std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> recentEntries(int limit) override {
    return entries.mid(0, limit);
  }
  std::expected<AIUserMemoryEntry, AIUserMemoryFailure> append(const QString& content,
                                                               const std::optional<QString>& title,
                                                               const QDateTime& createdAt) override {
    entries.prepend({createdAt, title, content});
    return entries.first();
  }
  std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> search(const QString&, int limit) override {
    return entries.mid(0, limit);
  }
  std::expected<AIUserMemoryContext, AIUserMemoryFailure> context(const QString&, int limit, int) override {
    AIUserMemoryContext context{entries.mid(0, limit), QStringLiteral("User memory:")};
    for (const auto& entry : context.entries) context.text += QStringLiteral("\n- ") + entry.content;
    return context;
  }
  QList<AIUserMemoryEntry> entries;
};

class UsageCounter final : public UsageRecording {
 public:
  void record(const UsageEvent& event, const QDateTime&) override { events.append(event.counterKey); }
  QStringList events;
};

inline AIChatMessage userMessage(const QString& text) {
  return {QUuid::createUuid(), AIChatMessage::Role::user, text, std::nullopt, std::nullopt};
}

inline AIChatMessage assistantMessage(const QString& text) {
  return {QUuid::createUuid(), AIChatMessage::Role::assistant, text, std::nullopt, std::nullopt};
}

inline AIMemoryItem memoryItem(const QString& key = QStringLiteral("name"),
                               const QString& value = QStringLiteral("Ada")) {
  AIMemoryItem item;
  item.id = QUuid::createUuid();
  item.key = key;
  item.value = value;
  return item;
}

inline AIMemoryEpisode memoryEpisode() {
  AIMemoryEpisode episode;
  episode.id = QUuid::createUuid();
  episode.title = QStringLiteral("Trip");
  return episode;
}

class ChatSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  // Lets every suspended task of the test's sessions resume and end (a
  // session gone by then makes them return at once).
  void TearDown() override { finishPoolWork(); }

  std::filesystem::path root() const { return std::filesystem::path(folder.path().toStdString()); }
  AIConversationStore store() const { return AIConversationStore(root() / "Conversations"); }

  // A stored conversation, saved `minutesAgo` before now.
  AIConversationRecord saveConversation(const QString& title, QList<AIChatMessage> messages, int minutesAgo) {
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    AIConversationRecord record{QUuid::createUuid(), title, at, at, std::move(messages), {}, std::nullopt,
                                std::nullopt};
    EXPECT_TRUE(store().save(record).has_value());
    return record;
  }

  std::unique_ptr<AIChatSessionModel> makeSession(bool localHistoryEnabled = true, bool withMemory = true) {
    AIChatSessionDependencies dependencies;
    if (withMemory) {
      dependencies.memoryStore = memory;
      dependencies.userMemoryStore = userMemory;
    }
    dependencies.usageRecorder = usage;
    return std::make_unique<AIChatSessionModel>(root(), localHistoryEnabled, std::move(dependencies));
  }

  // A session whose history load and memory start-up have finished.
  std::unique_ptr<AIChatSessionModel> loadedSession(bool localHistoryEnabled = true, bool withMemory = true) {
    auto session = makeSession(localHistoryEnabled, withMemory);
    settle(*session);
    return session;
  }

  static void settle(AIChatSessionModel& session) {
    QCoro::waitFor(session.waitForHistoryLoad());
    QCoro::waitFor(session.awaitPendingMemoryWork());
    QCoreApplication::processEvents();
    AIChatSessionModelTesting::flushWrites(session);
  }

  QTemporaryDir folder;
  std::shared_ptr<MemoryStoreStandIn> memory = std::make_shared<MemoryStoreStandIn>();
  std::shared_ptr<UserMemoryStandIn> userMemory = std::make_shared<UserMemoryStandIn>();
  std::shared_ptr<UsageCounter> usage = std::make_shared<UsageCounter>();
};

}  // namespace OrvantaTest
