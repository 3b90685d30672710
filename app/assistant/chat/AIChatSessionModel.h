#pragma once
// The application's one chat session: the active conversation and the list of
// stored ones, the composer draft, the error line and sending flag, the memory
// lists the memory manager shows, and the clients and stores a turn needs, all
// on one AI Workspace folder. Created once by the application model.
//
// Thread: main thread only (a QObject); blocking file and memory work runs on
// the thread pool and its result is applied on the main thread while the
// session still exists. docs/async.md describes the tasks and the turn.
// Failures: operations never throw; a failure becomes `errorMessage`
// (persistActiveConversation() also returns it). Every new error text counts
// one "error.chat" usage event.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/assistant/chat/AIAgentDiagnosticStore.h"
#include "app/assistant/chat/AIAgentDiagnosticWriter.h"
#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/chat/AIChatSessionModelTask.h"
#include "app/assistant/workspace/AIConversationRecord.h"
#include "app/assistant/workspace/AIConversationStore.h"
#include "app/assistant/workspace/AIConversationWriter.h"
#include "app/assistant/providers/AIImageGenerationClient.h"
#include "app/assistant/workspace/AILocalHistoryStore.h"
#include "app/assistant/memory/AIMemoryRecords.h"
#include "app/assistant/chat/AIMediaRequestClassifying.h"
#include "app/assistant/memory/AIMemoryStoring.h"
#include "app/assistant/chat/AIModuleControlGuidance.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/PersonalAICompletion.h"
#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/assistant/providers/AIServiceControls.h"
#include "app/assistant/chat/AITurnFlowOutcome.h"
#include "app/assistant/chat/AITurnImageGeneration.h"
#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/hosted/TessarineIvraChat.h"
#include "app/interfaces/info/DesktopTodoItem.h"
#include "app/common/UsageRecording.h"

namespace Orvanta {

// The model route of a turn, fixed when the message is sent.
struct AIChatTurnRoute {
  QString model;
  AIReasoningLevel reasoning = AIReasoningLevel::low;
  bool isSpecialized = false;
  QString purpose = QStringLiteral("chat");
  friend bool operator==(const AIChatTurnRoute&, const AIChatTurnRoute&) = default;
};

// How a turn reaches a model; the defaults are the session's own clients,
// tests replace them.
using AIChatSending = std::function<QCoro::Task<AIClientResult<AIChatReply>>(AIChatTurn turn, std::stop_token stop)>;
struct AIHostedChatRequest {
  QString systemContext;
  QList<AIChatMessage> messages;
  std::optional<QString> workspaceRoot;
  QString purpose;
};
using AIHostedChatSending =
    std::function<QCoro::Task<TessarineHostedResult<TessarineIvraChatReply>>(AIHostedChatRequest request,
                                                                              std::stop_token stop)>;
// The plain completion with the user's own key (no tools): memory
// maintenance and the live voice's replies.
using AIPersonalCompleting = std::function<QCoro::Task<std::expected<QString, QString>>(
    PersonalAIConnection connection, PersonalAICompletionRequest request, std::stop_token stop)>;

// What the application hands the session besides its folder. The memory
// stores come from the memory subsystem; without them the memory steps are
// skipped (and the memory lists stay empty).
struct AIChatSessionDependencies {
  std::shared_ptr<AIMemoryStoring> memoryStore;
  std::shared_ptr<AIUserMemoryStoring> userMemoryStore;
  std::shared_ptr<UsageRecording> usageRecorder;
  TessarineBillingClient managedIvraClient;
  QNetworkAccessManager* urlSession = nullptr;  // none: the shared one
  // The project files' service; none: one over the workspace root.
  std::shared_ptr<AIWorkspaceService> workspace{};
  // Module control, media classification and the app-data prompt; without
  // them a turn uses the text itself, no guides, the chat route and no
  // application prompt.
  std::shared_ptr<const AIModuleControlGuidance> moduleControlGuidance{};
  std::shared_ptr<const AIMediaRequestClassifying> mediaRequestClassifier{};
  std::shared_ptr<const AIAppDataPrompting> appDataPrompting{};
  AIChatSending chatSending{};
  AIHostedChatSending hostedChatSending{};
  AIPersonalCompleting personalCompleting{};  // none: fetchProviderCompletion
  AIImageGenerating imageGenerating{};  // none: the session's image client
  // The memory's rules for excerpt episodes; none: no episode is archived.
  std::shared_ptr<const AIMemoryRules> memoryRules{};
};

class AIChatSessionModel final : public QObject, public AIChatSessionControlling {
  Q_OBJECT
  friend class AIChatSessionHold;

 public:
  static constexpr int conversationCacheLimit = 4;
  static constexpr qsizetype titleCharacterLimit = 48;
  static constexpr int memoryItemLimit = 5000;
  static constexpr int memoryEpisodeLimit = 256;
  static constexpr int userMemoryEntryLimit = 12;

  AIChatSessionModel(std::filesystem::path workspaceRootURL, bool localHistoryEnabled,
                     AIChatSessionDependencies dependencies = {}, QObject* parent = nullptr);
  // Cancels every task and resumes what still waits on the session's queue
  // (for at most `closingWorkBound`), so the stores close with no frame left
  // holding them, also once the event loop has ended.
  ~AIChatSessionModel() override;
  static constexpr std::chrono::seconds closingWorkBound{5};

  // Observed state.
  const QList<AIChatMessage>& messages() const { return messages_; }
  QString draft() const override { return draft_; }
  void setDraft(const QString& draft) override;
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  void setErrorMessage(std::optional<QString> message);
  bool isSending() const override { return isSending_; }
  bool isLoadingHistory() const override { return isLoadingHistory_; }
  const QList<AIConversationSummary>& conversationHistory() const { return conversationHistory_; }
  QUuid activeConversationID() const override { return activeConversationID_; }
  const QString& compactedSummary() const { return compactedSummary_; }
  const std::optional<QUuid>& compactedThroughMessageID() const { return compactedThroughMessageID_; }
  const std::optional<int>& summaryVersion() const { return summaryVersion_; }
  bool localHistoryEnabled() const { return localHistoryEnabled_; }
  const QString& localHistoryMarkdown() const { return localHistoryMarkdown_; }
  const QList<AIMemoryItem>& memoryItems() const { return memoryItems_; }
  const QList<AIMemoryEpisode>& memoryEpisodes() const { return memoryEpisodes_; }
  const AIMemoryDiagnostics& memoryDiagnostics() const { return memoryDiagnostics_; }
  const QList<AIUserMemoryEntry>& userMemoryEntries() const { return userMemoryEntries_; }
  const std::optional<AIContextUsageSnapshot>& contextUsage() const { return contextUsage_; }

  // Plain state.
  std::function<void(bool)> thinkingActivityDidChange;
  const std::filesystem::path& workspaceRootURL() const { return workspaceRootURL_; }
  const QList<AIConversationRecord>& conversationCache() const { return conversationCache_; }
  const QString& voiceTierContext() const { return voiceTierContext_; }
  const AIMemoryRetrieval& lastMemoryRetrieval() const { return lastMemoryRetrieval_; }
  const AIConversationStore& conversationStore() const { return conversationStore_; }
  // The log as written, once every waiting event is.
  const AIAgentDiagnosticStore& diagnosticStore() const {
    diagnosticWriter_.flush();
    return diagnosticStore_;
  }
  const std::shared_ptr<AIWorkspaceService>& workspace() const { return workspace_; }
  AIChatClient& client() { return client_; }
  AIImageGenerationClient& imageClient() { return imageClient_; }
  TessarineBillingClient& managedIvraClient() { return managedIvraClient_; }
  static AIMemoryRetrieval emptyRetrieval();

  // Lifecycle.
  void cancelRequest() override;
  QCoro::Task<void> eraseLocalAIData();
  // Returns once the history load has applied its result (at once after it).
  QCoro::Task<void> waitForHistoryLoad() override;
  // Starts the memory pass the start left for the first use, then waits
  // for it and for the episode archive.
  QCoro::Task<void> awaitPendingMemoryWork();
  // The turn's entry: refuses while the history loads or a turn runs. A
  // turn given no performer uses the installed one.
  bool send(AIProvider provider, QString model, AIReasoningLevel reasoning, std::optional<QString> apiKey,
            QList<DesktopTodoItem> todoItems, AIAppDataSnapshot snapshot, AIAppActionPerformer performAppAction);
  std::uint64_t turnGeneration() const { return turnGeneration_; }
  // The application's app-action performer (module control's), installed
  // once the application model exists.
  void setAppActionPerformer(AIAppActionPerformer performer) { appActionPerformer_ = std::move(performer); }
  const AIAppActionPerformer& appActionPerformer() const { return appActionPerformer_; }
  // Appends an "Activity · " line, logs it and saves the conversation.
  void recordActivity(const QString& text, const QString& source, std::optional<QUuid> turnID);
  // A progress handler that writes each text as an activity line while the
  // session exists.
  AIToolProgress activityProgressHandler(const QString& source, std::optional<QUuid> turnID);

  // Voice: the voice flow reports what it heard, said and ran; nothing here
  // sends a provider request.
  void setActiveVoiceModel(QString provider, QString model);
  const QString& activeVoiceProvider() const { return activeVoiceProvider_; }
  const QString& activeVoiceModel() const { return activeVoiceModel_; }
  const std::optional<QUuid>& activeVoiceTurnID() const { return activeVoiceTurnID_; }
  void appendVoiceTranscript(AIChatMessage::Role role, const QString& text);
  void recordVoiceToolCall(const AIWorkspaceToolCall& call);
  void recordVoiceToolResult(const AIWorkspaceToolCall& call, const QString& detail, bool succeeded);
  // Writes "Voice · " lines under the current voice turn, then hands each
  // text on unchanged.
  AIToolProgress voiceProgressHandler(AIToolProgress wrapped);
  QCoro::Task<void> refreshVoiceTierContext();
  // The conversation as one untrusted block for a voice request: summary,
  // recent transcript and the long-term memory text. Built on every read.
  QString memoryContext() const;
  // A voice tool result with an inspection sheet: the sheet is shown in chat
  // and, with the user's xAI key, looked at by a vision model (the user
  // agreed to send the sheet when the editor asked before making it);
  // returns the result to hand back, without the marker line. Never fails:
  // every failure is told in the returned text.
  QCoro::Task<QString> verifyVoiceVideoEdit(QString result, std::optional<QString> xAIKey);

  // The tiered compaction after a completed turn: the oldest chunk becomes
  // the working summary, an episode and facts, or nothing at all.
  QCoro::Task<void> compactConversation(QUuid conversationID, AIProvider provider, QString model,
                                        AIReasoningLevel reasoning, std::optional<QString> apiKey,
                                        std::stop_token stop);
  bool applyCompaction(const QString& summary, qsizetype compactedMessageCount,
                       const std::optional<QUuid>& compactedThroughMessageID);
  static AIChatMessage compactionSource(const AIChatMessage& message);
  bool isCompactingMemory() const { return isCompactingMemory_; }
  // After a finished spoken exchange: starts one voice compaction unless one
  // runs, a turn is sending or there is nothing to compact. The connection
  // is the voice session's own key (none: the hosted service).
  void scheduleVoiceCompaction(std::optional<PersonalAIConnection> connection);
  bool hasVoiceCompactionTask() const { return voiceCompactionTask_.has_value(); }
  QCoro::Task<void> compactVoiceConversation(QUuid conversationID, std::optional<PersonalAIConnection> connection,
                                             std::stop_token stop);
  // A JSON-only maintenance request outside the conversation: the history
  // with the prompt as a new user message; the reply's text or the failure.
  QCoro::Task<std::expected<QString, QString>> maintenanceReply(QList<AIChatMessage> history, QString prompt,
                                                                std::optional<PersonalAIConnection> connection,
                                                                std::stop_token stop = {});
  static constexpr std::int64_t maintenanceOutputTokenLimit = 8192;
  static constexpr qint64 personalCompletionReplyBytes = 131'072;
  // The plain provider completion on the user's own connection: the system
  // text and messages, a reply of at most 131,072 bytes and 8,192 output
  // tokens, no tools, no schema and no time-out of its own.
  QCoro::Task<std::expected<QString, QString>> personalCompletion(PersonalAIConnection connection, QString system,
                                                                  QList<AIChatMessage> messages,
                                                                  std::stop_token stop = {});
  // Whole milliseconds since `since`; 0 for a time still to come.
  static std::int64_t elapsedMilliseconds(const QDateTime& since);
  // One of the five user-memory actions of a turn; its answer or failure.
  QCoro::Task<AIAppActionResult> performMemoryAction(AIWorkspaceToolCall call);

  // Conversations.
  // Queues the save; the history and cache follow at once.
  std::expected<void, QString> persistActiveConversation();
  AIConversationRecord activeConversationRecord() const;
  void noteSavedConversation(const AIConversationRecord& record);
  void selectConversation(const QUuid& id);
  void startNewConversation();
  void deleteActiveConversation();
  void beginFreshConversation();
  void cacheConversation(const AIConversationRecord& record);
  void archiveActiveConversationEpisode();
  // The conversation menu's shortcuts; each shows its folder or report
  // through the installed revealer (none: nothing is shown).
  void revealWorkspace();
  void exportDebugReport();
  void openDiagnosticsFolder();
  void setFileRevealer(std::function<void(const std::filesystem::path&)> revealer) {
    fileRevealer_ = std::move(revealer);
  }
  // An attachment of a message, selected in the file manager.
  void revealFile(const std::filesystem::path& path) const {
    if (fileRevealer_) fileRevealer_(path);
  }
  // The title a record gets when it is saved under `title`.
  static QString conversationTitle(const QString& title, const QList<AIChatMessage>& messages);

  // Memory.
  void setLocalHistoryEnabled(bool enabled) override;
  QCoro::Task<void> runMemoryMaintenance();
  // The memory database's pass (learning, the lists, the voice's context):
  // asked for once the desktop is up, or by an earlier first use (a
  // message, a memory tool, the memory settings); it follows the history
  // load and runs once.
  void wantMemory();
  QCoro::Task<void> refreshMemoryState();
  QCoro::Task<void> refreshMemoryEpisodes();
  void deleteMemoryEpisode(const QUuid& id);
  void deleteMemory(const QUuid& id);
  void setMemoryPinned(bool pinned, const QUuid& id);
  void updateMemory(const QUuid& id, const QString& value);
  QCoro::Task<std::expected<QString, QString>> recallMemoryContext(QString query, QUuid conversationID,
                                                                   bool includesEpisodes);
  // "(?i)\b(remember this|write this down)\b" in a user message, or in a text.
  static bool isExplicitMemoryCommand(const AIChatMessage& message);
  static bool isExplicitMemoryCommand(const QString& text);

  // The application model's names for the operations above.
  std::expected<void, QString> saveActiveConversation() override;
  void openConversation(const QUuid& id) override { selectConversation(id); }
  QCoro::Task<void> resetLocalHistory() override { return eraseLocalAIData(); }

 Q_SIGNALS:
  void messagesChanged();
  void draftChanged();
  void errorMessageChanged();
  void isSendingChanged();
  void isLoadingHistoryChanged();
  void conversationHistoryChanged();
  void activeConversationIDChanged();
  void compactedSummaryChanged();
  void compactedThroughMessageIDChanged();
  void summaryVersionChanged();
  void localHistoryEnabledChanged();
  void localHistoryMarkdownChanged();
  void memoryItemsChanged();
  void memoryEpisodesChanged();
  void memoryDiagnosticsChanged();
  void userMemoryEntriesChanged();
  void contextUsageChanged();

 private:
  // Tests drive the sending flag, which only the turn sets.
  friend struct AIChatSessionModelTesting;

  struct HistoryLoad {
    QList<AIConversationSummary> summaries;
    AIConversationRecord record;
  };

  // Equal values are stored silently; observers hear only of changes.
  // Defined here: every partial file of the model uses it.
  template <typename T>
  void assign(T& storage, T value, void (AIChatSessionModel::*changed)()) {
    const bool changes = !(storage == value);
    storage = std::move(value);
    if (changes) Q_EMIT(this->*changed)();
  }

  // Everything a turn captures when it is sent.
  struct TurnInputs {
    AIProvider provider = AIProvider::openAI;
    QString model;
    AIReasoningLevel reasoning = AIReasoningLevel::low;
    std::optional<QString> apiKey;
    AIChatTurnRoute route;
    QString text;
    QUuid userMessageID;
    QUuid turnID;
    QUuid conversationID;
    QList<AIChatMessage> history;
    QString compactedSummary;
    QString guideRoutingQuery;
    AIAppDataSnapshot snapshot;
    QList<DesktopTodoItem> todoItems;
    AIAppActionPerformer performAppAction;
  };
  QCoro::Task<void> runTurn(TurnInputs inputs, std::uint64_t generation, std::stop_token stop);

  // One model request, for a turn's round, a compaction or a maintenance
  // reply: with `apiKey` through the provider client, else the hosted relay.
  struct ModelRequest {
    AIProvider provider = AIProvider::openAI;
    QString model;
    AIReasoningLevel reasoning = AIReasoningLevel::low;
    std::optional<QString> apiKey;
    QList<AIChatMessage> messages;
    QList<DesktopTodoItem> todoItems;
    bool carriesTodoList = true;
    QString instructions;
    std::optional<qsizetype> historyLimit;  // none: every message
    std::optional<std::int64_t> maxOutputTokens;
    // Hosted only: whether workspace images go along, the purpose, and a
    // system context sent as it stands (none: the todo list, then the
    // instructions).
    bool hostedAttachesImages = false;
    QString hostedPurpose = QStringLiteral("chat");
    std::optional<QString> hostedSystemContext;
  };
  struct ModelRequestFailure {
    QString description;
  };
  QCoro::Task<std::expected<AIChatReply, ModelRequestFailure>> requestModelReply(ModelRequest request,
                                                                                 std::stop_token stop);
  // The reply text of a compaction's request for the chunk's sources and
  // the prompt; none when it failed.
  using CompactionReplying =
      std::function<QCoro::Task<std::optional<QString>>(QList<AIChatMessage> sources, QString prompt)>;
  QCoro::Task<void> runCompaction(QUuid conversationID, CompactionReplying replying, std::stop_token stop);
  QCoro::Task<void> runVoiceCompactionTask(QUuid conversationID, std::optional<PersonalAIConnection> connection,
                                           std::stop_token stop);
  bool isCurrentTurn(std::uint64_t generation) const { return generation == turnGeneration_; }
  void recordEarlyEnding(const TurnInputs& inputs, bool cancelled, const QString& description);
  void endTurnEarly(std::uint64_t generation, bool showsNoError, const QString& description);
  // An event of this turn with a fresh id, the time, the active conversation
  // and the source "text"; `withModel` adds the provider and model.
  AIAgentDiagnosticEvent turnEvent(const TurnInputs& inputs, AIAgentDiagnosticEventKind kind, bool withModel) const;
  void recordTurnEvent(const TurnInputs& inputs, AIAgentDiagnosticEventKind kind, std::optional<QString> detail,
                       std::optional<bool> success, bool withModel);
  void recordToolEvent(const TurnInputs& inputs, const AIToolEventFields& fields, bool withModel);
  // A flow's events, then its notices (appended and saved), then its lines.
  void applyFlowOutcome(const TurnInputs& inputs, const AITurnFlowOutcome& flow);
  // Stops a recording the assistant started, then says so; its lines are
  // written only while no newer turn has been sent and the turn's
  // conversation is still the one shown.
  QCoro::Task<void> stopAssistantRecording(AIAppActionPerformer performer, std::uint64_t generation,
                                           QUuid conversationID);
  bool showsRecordingStopOf(std::uint64_t generation, const QUuid& conversationID) const;
  bool isNewestSentTurn(std::uint64_t generation) const { return generation == newestSentGeneration_; }

  void setMessages(QList<AIChatMessage> messages);
  void setIsSending(bool sending);
  void setIsLoadingHistory(bool loading);
  void setConversationHistory(QList<AIConversationSummary> history);
  void setLocalHistoryMarkdown(QString text);
  void setMemoryItems(QList<AIMemoryItem> items);
  void setMemoryEpisodes(QList<AIMemoryEpisode> episodes);
  void setMemoryDiagnostics(AIMemoryDiagnostics diagnostics);
  void setUserMemoryEntries(QList<AIUserMemoryEntry> entries);
  void setContextUsage(std::optional<AIContextUsageSnapshot> usage);
  void showActiveRecord(const AIConversationRecord& record);
  void recordEvent(const AIAgentDiagnosticEvent& event);
  // A fresh id, the time and the active conversation.
  AIAgentDiagnosticEvent newEvent(AIAgentDiagnosticEventKind kind, const QString& source,
                                  std::optional<QUuid> turnID) const;
  static void applyToolFields(AIAgentDiagnosticEvent& event, const AIToolEventFields& fields);
  AIAgentDiagnosticEvent voiceEvent(AIAgentDiagnosticEventKind kind, std::optional<QUuid> turnID,
                                    bool withModel) const;
  void appendAndSave(AIChatMessage message);
  // The newest message the user wrote or said (kept tool results are not).
  const AIChatMessage* latestUserMessage() const;
  QCoro::Task<void> learnFromVoiceTranscript(QString text, QUuid conversationID, QUuid messageID);

  static AIConversationRecord freshRecord();
  static AIConversationSummary summaryOf(const AIConversationRecord& record);
  static AIConversationStoreResult<HistoryLoad> readHistory(const AIConversationStore& store);

  QCoro::Task<void> loadHistory(std::stop_token stop);
  QCoro::Task<void> startMemory();
  QCoro::Task<void> maintainMemory(std::stop_token stop);
  QCoro::Task<void> maintainMemoryAfter(std::optional<AIChatSessionTask> previous, std::stop_token stop);
  QCoro::Task<void> editMemory(std::stop_token stop, std::function<std::optional<QString>(AIMemoryStoring&)> edit,
                               bool reportsFailure, bool refreshesEpisodes);
  static QCoro::Task<void> waitFor(std::optional<AIChatSessionTask> task);
  QCoro::Task<void> revealPreparedWorkspace();
  QCoro::Task<void> writeDebugReport();
  static QCoro::Task<void> saveEpisodeInOrder(std::optional<AIChatSessionTask> previous,
                                              std::shared_ptr<AIChatSessionResumptions> resumptions,
                                              std::shared_ptr<AIMemoryStoring> store, AIMemoryEpisode episode,
                                              std::stop_token stop);
  // A task the session keeps until it ends, so that closing cancels it.
  template <typename Body>
  AIChatSessionTask startTask(Body&& body) {
    std::erase_if(tasks_, [](const AIChatSessionTask& task) { return task.isFinished(); });
    auto task = AIChatSessionTask::start(resumptions_, std::forward<Body>(body));
    if (!task.isFinished()) tasks_.push_back(task);
    return task;
  }

  QList<AIChatMessage> messages_;
  QString draft_;
  std::optional<QString> errorMessage_;
  bool isSending_ = false;
  bool isLoadingHistory_ = true;
  QList<AIConversationSummary> conversationHistory_;
  QUuid activeConversationID_;
  QString compactedSummary_;
  std::optional<QUuid> compactedThroughMessageID_;
  std::optional<int> summaryVersion_;
  bool localHistoryEnabled_ = true;
  QString localHistoryMarkdown_;
  QList<AIMemoryItem> memoryItems_;
  QList<AIMemoryEpisode> memoryEpisodes_;
  AIMemoryDiagnostics memoryDiagnostics_;
  QList<AIUserMemoryEntry> userMemoryEntries_;
  std::optional<AIContextUsageSnapshot> contextUsage_;

  std::filesystem::path workspaceRootURL_;
  AIChatClient client_;
  TessarineBillingClient managedIvraClient_;
  AIImageGenerationClient imageClient_;
  AIConversationStore conversationStore_;
  AIConversationWriter conversationWriter_;
  QList<AIConversationRecord> conversationCache_;
  AILocalHistoryStore localHistoryStore_;
  AIAgentDiagnosticStore diagnosticStore_;
  AIAgentDiagnosticWriter diagnosticWriter_;
  std::shared_ptr<AIMemoryStoring> memoryStore_;
  std::shared_ptr<AIUserMemoryStoring> userMemoryStore_;
  std::shared_ptr<const AIMemoryRules> memoryRules_;
  std::shared_ptr<AIWorkspaceService> workspace_;
  std::shared_ptr<UsageRecording> usageRecorder_;
  // Where every wait of the session's own work resumes; shared with the
  // pool's jobs, which may end after the session.
  std::shared_ptr<AIChatSessionResumptions> resumptions_ = std::make_shared<AIChatSessionResumptions>();
  // Every task started and not yet seen finished.
  std::vector<AIChatSessionTask> tasks_;
  // Set when the destructor begins: coroutines resumed from then on see the
  // session gone.
  bool closing_ = false;
  std::optional<AIChatSessionTask> historyLoadTask_;
  std::optional<AIChatSessionTask> requestTask_;
  bool isCompactingMemory_ = false;
  std::optional<AIChatSessionTask> voiceCompactionTask_;
  QString voiceTierContext_;
  std::optional<AIChatSessionTask> episodeArchiveTask_;
  std::optional<AIChatSessionTask> memoryMaintenanceTask_;
  bool memoryWanted_ = false;
  AIMemoryRetrieval lastMemoryRetrieval_;
  std::optional<QUuid> activeVoiceTurnID_;
  QString activeVoiceProvider_ = QStringLiteral("xAI");
  QString activeVoiceModel_ = QStringLiteral("grok-voice-latest");
  std::shared_ptr<const AIModuleControlGuidance> moduleControlGuidance_;
  AIAppActionPerformer appActionPerformer_;
  std::shared_ptr<const AIMediaRequestClassifying> mediaRequestClassifier_;
  std::shared_ptr<const AIAppDataPrompting> appDataPrompting_;
  AIChatSending chatSending_;
  AIHostedChatSending hostedChatSending_;
  AIPersonalCompleting personalCompleting_;
  AIImageGenerating imageGenerating_;
  std::function<void(const std::filesystem::path&)> fileRevealer_;
  // Counts turns; a turn whose number is no longer this one is stale.
  std::uint64_t turnGeneration_ = 0;
  // The generation of the last turn `send` started (a cancel does not count).
  std::uint64_t newestSentGeneration_ = 0;
};

// A coroutine's hold on its session (a weak reference): false once the
// session is gone or has begun to close, so that a coroutine the closing
// session resumes returns without touching it.
class AIChatSessionHold {
 public:
  explicit AIChatSessionHold(AIChatSessionModel* session) : session_(session) {}
  explicit operator bool() const { return session_ && !session_->closing_; }
  AIChatSessionModel* operator->() const { return session_.data(); }

 private:
  QPointer<AIChatSessionModel> session_;
};

}  // namespace Orvanta
