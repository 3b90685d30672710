// The agent turn: from the user's message to the assistant's answer, with at
// most one local tool per reply. docs/async.md describes how it is cancelled
// and how a stale turn is kept away from the session.
#include <QDateTime>

#include <algorithm>
#include <variant>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/workspace/AIConversationCompaction.h"
#include "app/assistant/chat/AIToolRouting.h"
#include "app/assistant/chat/AITurnAppActionOutcome.h"
#include "app/assistant/chat/AITurnFileUpdate.h"
#include "app/assistant/chat/AITurnMediaPermission.h"
#include "app/assistant/chat/AITurnPrompt.h"
#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "app/assistant/providers/OpenAIResponsesFormat.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

namespace {

constexpr qsizetype turnHistoryLimit = 24;
constexpr std::int64_t specialisedOutputBudget = 8192;
constexpr int previousUserTextLimit = 6;

AIChatTurnRoute routeFor(AIMediaRequestKind kind, const QString& model, AIReasoningLevel reasoning) {
  switch (kind) {
    case AIMediaRequestKind::mediaCreation:
      return {QStringLiteral("gpt-6-astra"), AIReasoningLevel::low, true, QStringLiteral("media_creation")};
    case AIMediaRequestKind::videoEditing:
      return {QStringLiteral("gpt-6-sol"), AIReasoningLevel::medium, true, QStringLiteral("video_editing")};
    case AIMediaRequestKind::imageEditing:
      return {QStringLiteral("gpt-6-sol"), AIReasoningLevel::low, true, QStringLiteral("image_editing")};
    case AIMediaRequestKind::none: break;
  }
  return {model, reasoning, false, QStringLiteral("chat")};
}

// What the model sees of the conversation: everything but the activity
// lines, which stay on screen only (a generated image's, an updated file's
// or an inspection's notice is part of what the model knows).
QList<AIChatMessage> modelHistory(const QList<AIChatMessage>& messages) {
  QList<AIChatMessage> history;
  history.reserve(messages.size());
  for (const auto& message : messages) {
    const bool activityLine = message.transcriptOnly && message.role == AIChatMessage::Role::assistant &&
                              message.text.startsWith(QStringLiteral("Activity \u00b7 "));
    if (!activityLine) history.append(message);
  }
  return history;
}

QList<AIChatMessage> lastMessages(const QList<AIChatMessage>& messages, qsizetype count) {
  return messages.mid(std::max<qsizetype>(0, messages.size() - count));
}

// Every round sees the workspace as it is now, made again if it went away.
QCoro::Task<AIWorkspaceResult<QString>> preparedListing(std::shared_ptr<AIChatSessionResumptions> resumptions,
                                                        std::shared_ptr<AIWorkspaceService> workspace) {
  AIChatSessionBackgroundWork<AIWorkspaceResult<QString>> listing{
      std::move(resumptions), [workspace]() -> AIWorkspaceResult<QString> {
        if (auto prepared = workspace->prepareWorkspace(); !prepared) return std::unexpected(prepared.error());
        return workspace->workspaceListing();
      }};
  co_return co_await listing;
}

}  // namespace

bool AIChatSessionModel::send(AIProvider provider, QString model, AIReasoningLevel reasoning,
                              std::optional<QString> apiKey, QList<DesktopTodoItem> todoItems,
                              AIAppDataSnapshot snapshot, AIAppActionPerformer performAppAction) {
  const QString text = draft_.trimmed();
  if (isLoadingHistory_ || isSending_ || text.isEmpty()) return false;

  QStringList previousUserTexts;
  for (auto it = messages_.crbegin(); it != messages_.crend() && previousUserTexts.size() < previousUserTextLimit;
       ++it) {
    if (it->role == AIChatMessage::Role::user && !it->transcriptOnly && !it->modelOnly) {
      previousUserTexts.prepend(it->text);
    }
  }
  const QString guideQuery =
      moduleControlGuidance_ ? moduleControlGuidance_->guideRoutingQuery(text, previousUserTexts) : text;
  const bool eligible = !apiKey || provider == AIProvider::openAI;
  const AIMediaRequestKind kind = eligible && mediaRequestClassifier_
                                      ? mediaRequestClassifier_->mediaRequestKind(text, previousUserTexts)
                                      : AIMediaRequestKind::none;

  TurnInputs inputs;
  inputs.provider = provider;
  inputs.model = model;
  inputs.reasoning = reasoning;
  inputs.apiKey = std::move(apiKey);
  inputs.route = routeFor(kind, model, reasoning);
  inputs.text = text;
  inputs.userMessageID = QUuid::createUuid();
  inputs.turnID = QUuid::createUuid();
  inputs.conversationID = activeConversationID_;
  inputs.guideRoutingQuery = guideQuery;
  inputs.snapshot = std::move(snapshot);
  inputs.todoItems = std::move(todoItems);
  inputs.performAppAction = performAppAction ? std::move(performAppAction) : appActionPerformer_;

  auto messages = messages_;
  messages.append(AIChatMessage{inputs.userMessageID, AIChatMessage::Role::user, text, std::nullopt, std::nullopt});
  setMessages(std::move(messages));
  inputs.history = modelHistory(messages_);
  inputs.compactedSummary = compactedSummary_;
  if (auto saved = persistActiveConversation(); !saved) setErrorMessage(saved.error());

  recordTurnEvent(inputs, AIAgentDiagnosticEventKind::turnStarted, text, std::nullopt, true);

  setDraft(QString());
  setErrorMessage(std::nullopt);
  setIsSending(true);

  if (requestTask_) requestTask_->cancel();
  const std::uint64_t generation = ++turnGeneration_;
  newestSentGeneration_ = generation;
  requestTask_ = startTask([this, inputs = std::move(inputs), generation](std::stop_token stop) {
    return runTurn(inputs, generation, stop);
  });
  return true;
}

AIAgentDiagnosticEvent AIChatSessionModel::turnEvent(const TurnInputs& inputs, AIAgentDiagnosticEventKind kind,
                                                     bool withModel) const {
  AIAgentDiagnosticEvent event = newEvent(kind, QStringLiteral("text"), inputs.turnID);
  if (withModel) {
    event.provider = rawValueString(inputs.provider);
    event.model = inputs.route.model;
  }
  return event;
}

void AIChatSessionModel::recordTurnEvent(const TurnInputs& inputs, AIAgentDiagnosticEventKind kind,
                                         std::optional<QString> detail, std::optional<bool> success,
                                         bool withModel) {
  AIAgentDiagnosticEvent event = turnEvent(inputs, kind, withModel);
  if (kind == AIAgentDiagnosticEventKind::turnStarted) event.messageID = inputs.userMessageID;
  event.detail = std::move(detail);
  event.success = success;
  recordEvent(event);
}

void AIChatSessionModel::recordToolEvent(const TurnInputs& inputs, const AIToolEventFields& fields, bool withModel) {
  AIAgentDiagnosticEvent event = turnEvent(inputs, fields.kind, withModel);
  applyToolFields(event, fields);
  recordEvent(event);
}

void AIChatSessionModel::applyFlowOutcome(const TurnInputs& inputs, const AITurnFlowOutcome& flow) {
  for (const AIToolEventFields& fields : flow.events) recordToolEvent(inputs, fields, false);
  // The messages of a conversation the user has left are not put in the one shown.
  if (!flow.transcript.isEmpty() && activeConversationID_ == inputs.conversationID) {
    auto messages = messages_;
    messages.append(flow.transcript);
    setMessages(std::move(messages));
    if (auto saved = persistActiveConversation(); !saved) setErrorMessage(saved.error());
  }
  // Nor its activity lines, which would be saved with the conversation now open.
  if (activeConversationID_ != inputs.conversationID) return;
  for (const QString& line : flow.activityLines) recordActivity(line, QStringLiteral("text"), inputs.turnID);
}

bool AIChatSessionModel::showsRecordingStopOf(std::uint64_t generation, const QUuid& conversationID) const {
  return isNewestSentTurn(generation) && activeConversationID_ == conversationID;
}

QCoro::Task<void> AIChatSessionModel::stopAssistantRecording(AIAppActionPerformer performer,
                                                             std::uint64_t generation, QUuid conversationID) {
  const AIChatSessionHold self(this);
  AIToolProgress progress = [self, generation, conversationID](const QString& text) {
    if (self && self->showsRecordingStopOf(generation, conversationID)) {
      self->recordActivity(text, QStringLiteral("text"), std::nullopt);
    }
  };
  // The stop itself runs after the turn's cancellation: it is never cancelled.
  auto stopping = performer(recorderStopCall(), std::move(progress), {});
  const AIAppActionResult stopped = co_await stopping;
  // A failed stop (a recorder already stopped, say) posts nothing: only a saved recording is reported.
  if (!stopped || !self || !showsRecordingStopOf(generation, conversationID)) co_return;
  recordActivity(QStringLiteral("Stopped and saved the AI-started recording after the task ended early."),
                 QStringLiteral("text"), std::nullopt);
}

void AIChatSessionModel::recordEarlyEnding(const TurnInputs& inputs, bool cancelled, const QString& description) {
  if (cancelled) {
    recordTurnEvent(inputs, AIAgentDiagnosticEventKind::cancelled, QStringLiteral("The active request was cancelled."),
                    false, true);
  } else {
    recordTurnEvent(inputs, AIAgentDiagnosticEventKind::sessionError, description, false, true);
  }
}

void AIChatSessionModel::endTurnEarly(std::uint64_t generation, bool showsNoError, const QString& description) {
  // A turn that was cancelled or replaced leaves the newer state alone.
  if (!isCurrentTurn(generation)) return;
  if (!showsNoError) setErrorMessage(description);
  setIsSending(false);
}

QCoro::Task<void> AIChatSessionModel::runTurn(TurnInputs inputs, std::uint64_t generation, std::stop_token stop) {
  const AIChatSessionHold self(this);
  const auto stale = [&] { return !self || stop.stop_requested() || !isCurrentTurn(generation); };
  const AITurnConnection connection = inputs.apiKey ? AITurnConnection::personalKey : AITurnConnection::hosted;
  bool recording = false;

  // Every early end goes through here: a recording the assistant started is
  // stopped even when the turn is stale.
  // The log shows why the turn ended before the stop's own lines.
  auto endEarly = [&](bool cancelled, QString description) -> QCoro::Task<void> {
    recordEarlyEnding(inputs, cancelled, description);
    if (recording && inputs.performAppAction) {
      recording = false;
      auto stopping = stopAssistantRecording(inputs.performAppAction, generation, inputs.conversationID);
      co_await stopping;
      if (!self) co_return;
    }
    // A failure that follows the user's stop (the cancelled request) is
    // logged as the error it is, but shows no text.
    endTurnEarly(generation, cancelled || stop.stop_requested(), description);
  };
  // After every await: a session that is gone ends the turn at once, a
  // cancelled or replaced turn through its early ending.
  auto endedAsStale = [&]() -> QCoro::Task<bool> {
    if (!self) co_return true;
    if (!stale()) co_return false;
    auto ending = endEarly(true, {});
    co_await ending;
    co_return true;
  };

  auto pending = awaitPendingMemoryWork();
  co_await pending;
  auto checking = endedAsStale();
  if (co_await checking) co_return;

  // An import the user asks for needs a file only the user can pick: ask for
  // it before the first request, so the model finds the token at once.
  QList<AIChatMessage> history = inputs.history;
  if (const std::optional<AIWorkspaceToolCall> permissionCall = mediaPermissionCall(inputs.text)) {
    recordToolEvent(inputs, toolCallEventFields(*permissionCall), true);
    recordActivity(QStringLiteral("Waiting for media-file permission…"), QStringLiteral("text"), inputs.turnID);
    AIChatSessionYield yielding{resumptions_};
    co_await yielding;
    auto checking = endedAsStale();
    if (co_await checking) co_return;
    AIAppActionResult granted =
        std::unexpected(AIToolFailure{QStringLiteral("Orvanta is no longer available.")});
    if (inputs.performAppAction) {
      const QUuid turnID = inputs.turnID;
      AIToolProgress progress = [self, generation, turnID](const QString& text) {
        if (self && self->isCurrentTurn(generation)) self->recordActivity(text, QStringLiteral("text"), turnID);
      };
      auto asking = inputs.performAppAction(*permissionCall, std::move(progress), stop);
      granted = co_await asking;
      auto checking = endedAsStale();
      if (co_await checking) co_return;
    }
    AIToolEventFields answered = toolOutcomeEvent(*permissionCall, granted.has_value(),
                                                  granted ? *granted : granted.error().description);
    answered.kind = AIAgentDiagnosticEventKind::permissionResult;
    recordToolEvent(inputs, answered, false);
    if (granted) {
      history.append(mediaPermissionResultMessage(*granted));
    } else {
      recordActivity(granted.error().description, QStringLiteral("text"), inputs.turnID);
      history.append(mediaPermissionResultMessage(AIToolOutcome::failed(granted.error().description).resultText));
    }
  }

  // Memory that cannot be learned or recalled ends the turn before any
  // request. With learning on a message is learned once, automatically; a
  // "remember this" command is left to the User Memory tools.
  QString memoryContext;
  std::optional<QString> memoryFailure;
  const auto store = memoryStore_;
  if (localHistoryEnabled_ && store && !isExplicitMemoryCommand(inputs.text)) {
    const QString text = inputs.text;
    const QUuid messageID = inputs.userMessageID;
    const QUuid conversationID = inputs.conversationID;
    AIChatSessionBackgroundWork<std::expected<void, AIMemoryStoreError>> learning{
        resumptions_,
        [store, text, messageID, conversationID] { return store->learn(text, messageID, conversationID); }};
    auto learned = co_await learning;
    auto checking = endedAsStale();
    if (co_await checking) co_return;
    if (!learned) {
      memoryFailure = message(learned.error());
    } else {
      auto refreshing = refreshMemoryState();
      co_await refreshing;
      auto checking = endedAsStale();
      if (co_await checking) co_return;
    }
  }
  const QString memoryQuery = roundGuideQuery(inputs.guideRoutingQuery, inputs.route.purpose, std::nullopt);
  if (!memoryFailure) {
    auto recalling = recallMemoryContext(memoryQuery, inputs.conversationID, true);
    auto recalled = co_await recalling;
    auto checking = endedAsStale();
    if (co_await checking) co_return;
    if (recalled) {
      memoryContext = *recalled;
    } else {
      memoryFailure = recalled.error();
    }
  }
  if (memoryFailure) {
    auto ending = endEarly(false, *memoryFailure);
    co_await ending;
    co_return;
  }

  const int roundLimit = inputs.route.isSpecialized ? extendedLocalActionRoundLimit
                         : moduleControlGuidance_
                             ? moduleControlGuidance_->localActionRoundLimit(inputs.guideRoutingQuery)
                             : defaultLocalActionRoundLimit;
  const std::optional<std::int64_t> outputBudget =
      inputs.route.isSpecialized ? std::optional<std::int64_t>(specialisedOutputBudget) : std::nullopt;
  const QString chatPrompt = appDataPrompting_ ? appDataPrompting_->chatSystemPrompt(inputs.snapshot) : QString();
  const auto workspace = workspace_;
  std::optional<AIWorkspaceToolCall> previousCall;
  int localActions = 0;
  QString finalText;

  while (true) {
    auto listing = preparedListing(resumptions_, workspace);
    auto listed = co_await listing;
    auto afterListing = endedAsStale();
    if (co_await afterListing) co_return;
    if (!listed) {
      auto ending = endEarly(false, message(listed.error()));
      co_await ending;
      co_return;
    }

    const QString guideQuery = roundGuideQuery(inputs.guideRoutingQuery, inputs.route.purpose, previousCall);
    AITurnPromptInputs promptInputs;
    promptInputs.workspaceListing = *listed;
    promptInputs.retainedMessageCount = history.size();
    promptInputs.compactedSummary = inputs.compactedSummary;
    promptInputs.memoryContext = memoryContext;
    promptInputs.chatSystemPrompt = chatPrompt;
    promptInputs.moduleControlGuides =
        moduleControlGuidance_ ? moduleControlGuidance_->moduleControlGuides(guideQuery) : QString();
    promptInputs.provider = inputs.provider;
    promptInputs.connection = connection;
    const QString systemPrompt = turnSystemPrompt(promptInputs);

    recordTurnEvent(inputs, AIAgentDiagnosticEventKind::providerRequest,
                    QStringLiteral("messages=%1; context_characters=%2; reasoning=%3")
                        .arg(history.size())
                        .arg(graphemeCount(systemPrompt))
                        .arg(rawValueString(inputs.route.reasoning)),
                    std::nullopt, true);
    const QDateTime requestStart = QDateTime::currentDateTimeUtc();

    ModelRequest request;
    request.provider = inputs.provider;
    request.model = inputs.route.model;
    request.reasoning = inputs.route.reasoning;
    request.apiKey = inputs.apiKey;
    request.messages = history;
    request.todoItems = inputs.todoItems;
    request.instructions = systemPrompt;
    request.historyLimit = turnHistoryLimit;
    request.maxOutputTokens = outputBudget;
    request.hostedAttachesImages = inputs.route.isSpecialized && (inputs.route.purpose == u"image_editing" ||
                                                                  inputs.route.purpose == u"video_editing");
    request.hostedPurpose = inputs.route.isSpecialized ? inputs.route.purpose : QStringLiteral("chat");
    auto requesting = requestModelReply(std::move(request), stop);
    auto reply = co_await requesting;
    if (!self) co_return;
    if (!reply) {
      auto ending = endEarly(false, reply.error().description);
      co_await ending;
      co_return;
    }

    AIAgentDiagnosticEvent response = turnEvent(inputs, AIAgentDiagnosticEventKind::providerResponse, true);
    response.detail = reply->text;
    response.success = true;
    response.durationMilliseconds = elapsedMilliseconds(requestStart);
    recordEvent(response);

    // A late reply of a cancelled turn, or one for a conversation the user
    // has left, is dropped without a word; a recording it started goes on
    // (only the error endings stop one).
    if (stop.stop_requested() || !isCurrentTurn(generation) || activeConversationID_ != inputs.conversationID) {
      if (isCurrentTurn(generation)) setIsSending(false);
      co_return;
    }

    AIContextUsageSnapshot usage;
    usage.provider = inputs.provider;
    usage.model = inputs.route.model;
    usage.contextWindowTokens = contextWindowTokens(inputs.provider, inputs.route.model);
    if (reply->usage) {
      usage.usedTokens = reply->usage->totalTokens;
      usage.isEstimated = false;
    } else {
      usage.usedTokens = AIConversationCompaction::estimatedTokens(lastMessages(history, turnHistoryLimit)) +
                         AIConversationCompaction::estimatedTokens(systemPrompt) +
                         AIConversationCompaction::estimatedTokens(reply->text);
      usage.isEstimated = true;
    }
    setContextUsage(usage);

    auto toolRequest = interpretReply(*reply, connection);
    if (!toolRequest) {
      finalText = reply->text;
      break;
    }

    recordToolEvent(inputs, toolRequest->toolCallEvent, true);

    const AIWorkspaceToolCall& call = toolRequest->call;
    AITurnFlowOutcome flow;
    switch (toolRequest->route) {
      case AIToolRoute::answeredBySession:
        if (toolRequest->sessionAnswer) {
          flow.outcome = toolRequest->sessionAnswer->outcome;
          flow.events.append(toolRequest->sessionAnswer->event);
        } else {
          recordFailure(flow, call, QString());
        }
        break;
      case AIToolRoute::workspaceService: {
        auto performing = runWorkspaceFileAction(
            workspace, call, [self = AIChatSessionHold(this), &inputs](const AIToolEventFields& fields) {
              if (self) self->recordToolEvent(inputs, fields, false);
            });
        flow = co_await performing;
        break;
      }
      case AIToolRoute::imageGeneration: {
        const AIImageGenerating generate =
            imageGenerating_ ? imageGenerating_
                             : AIImageGenerating([client = imageClient_, stop](AIProvider provider, QString apiKey,
                                                                                QString prompt) {
                                 return client.generateImage(provider, std::move(apiKey), std::move(prompt), stop);
                               });
        auto generating = runImageGeneration(workspace, generate, call, inputs.provider, inputs.apiKey);
        flow = co_await generating;
        break;
      }
      case AIToolRoute::appData:
      case AIToolRoute::appControl: {
        if (toolRequest->activityLine) {
          recordActivity(*toolRequest->activityLine, QStringLiteral("text"), inputs.turnID);
          AIChatSessionYield yielding{resumptions_};
          co_await yielding;
          auto checking = endedAsStale();
          if (co_await checking) co_return;
        }
        AIAppActionResult performed = std::unexpected(AIToolFailure{QStringLiteral("Orvanta is no longer available.")});
        if (inputs.performAppAction) {
          const QUuid turnID = inputs.turnID;
          AIToolProgress progress = [self, generation, turnID](const QString& text) {
            if (self && self->isCurrentTurn(generation)) self->recordActivity(text, QStringLiteral("text"), turnID);
          };
          // The user's stop ends a waiting command (a game pulse, a landing) at once.
          auto performing = inputs.performAppAction(call, std::move(progress), stop);
          performed = co_await performing;
        }
        // The flag is kept up to date even for a stale turn, whose ending
        // still has to stop the recording.
        flow = appActionOutcome(call, performed, recording);
        break;
      }
      case AIToolRoute::memoryAction: {
        auto performing = performMemoryAction(call);
        const AIAppActionResult performed = co_await performing;
        flow = memoryActionOutcome(call, performed);
        break;
      }
    }
    // A tool that finished keeps its outcome even when the turn was
    // cancelled meanwhile; the cancellation then ends the turn.
    if (!self) co_return;
    applyFlowOutcome(inputs, flow);
    if (stale()) {
      // The inspection its tool rendered is still shown; the turn sends no
      // further request, so the picture goes to no model.
      auto inspectingCancelled = handOffVisualInspection(workspace, call, flow.outcome, false);
      const AITurnFlowOutcome shown = co_await inspectingCancelled;
      if (!self) co_return;
      applyFlowOutcome(inputs, shown);
      auto ending = endEarly(true, {});
      co_await ending;
      co_return;
    }

    // Every result passes the inspection hand-off, which takes the picture
    // an inspect command names out of the text.
    const bool imageCapable = isImageCapableTurn(connection, inputs.route.purpose);
    auto inspecting = handOffVisualInspection(workspace, call, flow.outcome, imageCapable);
    const AITurnFlowOutcome inspected = co_await inspecting;
    auto afterInspection = endedAsStale();
    if (co_await afterInspection) co_return;
    applyFlowOutcome(inputs, inspected);
    appendToolExchange(history, *reply, inspected);
    ++localActions;
    if (localActions >= roundLimit) {
      // The rounds that ran are dropped with the working messages: a tool's
      // output never joins the conversation as if the user had written it.
      auto ending = endEarly(false, message(AIChatError::workspaceToolLimit));
      co_await ending;
      co_return;
    }
    previousCall = call;
  }

  // The reply was checked as current above and nothing was awaited since.
  const QUuid answerID = QUuid::createUuid();
  auto messages = messages_;
  messages.append(AIChatMessage{answerID, AIChatMessage::Role::assistant, finalText, std::nullopt, std::nullopt});
  setMessages(std::move(messages));
  AIAgentDiagnosticEvent answered = turnEvent(inputs, AIAgentDiagnosticEventKind::assistantMessage, true);
  answered.messageID = answerID;
  answered.detail = finalText;
  answered.success = true;
  recordEvent(answered);
  if (auto saved = persistActiveConversation(); !saved) setErrorMessage(saved.error());

  // The compaction speaks for the conversation, so it asks the user's own
  // model; the turn stays sending until it is done, and the estimate then
  // counts the compacted conversation.
  auto compacting = compactConversation(inputs.conversationID, inputs.provider, inputs.model, inputs.reasoning,
                                        inputs.apiKey, stop);
  co_await compacting;
  // A cancelled turn already shows as idle, and a newer turn owns the state.
  if (!self || !isCurrentTurn(generation)) co_return;
  AIContextUsageSnapshot usage;
  usage.provider = inputs.provider;
  usage.model = inputs.model;
  usage.usedTokens = AIConversationCompaction::estimatedTokens(lastMessages(messages_, turnHistoryLimit)) +
                     AIConversationCompaction::estimatedTokens(compactedSummary_);
  usage.contextWindowTokens = contextWindowTokens(inputs.provider, inputs.model);
  usage.isEstimated = true;
  setContextUsage(usage);
  setIsSending(false);
}

}  // namespace Orvanta
