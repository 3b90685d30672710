/*
 * Answers one voice request by looping between a text model and the app's action runner. respond
 * admits a single request at a time through busy_, and answer does the work: it builds the system
 * text, asks the model, runs the tool call found in the reply and adds the result to the
 * conversation for the next step. A reply without a tool call is the final text. completedActions_
 * outlives the request and opens the next conversation, so the model sees what was already done.
 * Both coroutines use members across their awaits, so the object must outlive them.
 */
#include "app/assistant/voice/LiveVoiceBackend.h"

#include <QUuid>

#include "app/assistant/hosted/TessarineBillingClientError.h"
#include "app/assistant/hosted/TessarineIvraChat.h"
#include "app/assistant/voice/RealtimeVoiceMessages.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

using Action = AIWorkspaceToolCall::Action;

AIChatMessage voiceBackendMessage(AIChatMessage::Role role, QString text) {
  AIChatMessage message;
  message.id = QUuid::createUuid();
  message.role = role;
  message.text = std::move(text);
  return message;
}

// A list of what is allowed: an action added to the enum later is refused by voice until it is
// named here.
bool isVoiceAction(Action action) {
  switch (action) {
    case Action::readAppData:
    case Action::controlApp:
    case Action::recallUserMemory:
    case Action::learnUserMemory:
    case Action::appendUserMemory:
    case Action::listUserMemories:
    case Action::searchUserMemories:
      return true;
    default:
      return false;
  }
}

const QString withdrawnText = QStringLiteral("The request was withdrawn.");

// Clears the busy flag on every way out of a request.
struct BusyScope {
  bool& busy;
  explicit BusyScope(bool& flag) : busy(flag) { busy = true; }
  ~BusyScope() { busy = false; }
};

}  // namespace

LiveVoiceBackend::LiveVoiceBackend(OpenAILiveVoiceReply reply, AIAppActionPerformer performAction,
                                   LiveVoiceBackendGuides guides)
    : reply_(std::move(reply)), performAction_(std::move(performAction)), guides_(std::move(guides)) {}

OpenAILiveVoiceReply LiveVoiceBackend::hostedReply(std::function<TessarineBillingClient()> client) {
  return [client = std::move(client)](QString systemText,
                                      QList<AIChatMessage> messages) -> QCoro::Task<std::expected<QString, QString>> {
    // The coroutine is an inner lambda without captures, its values passed as parameters, because
    // parameters are kept in the coroutine frame while captures live in the closure, which may be
    // gone by the time it resumes. The client is obtained anew for each reply.
    return [](TessarineBillingClient billing, QString system,
              QList<AIChatMessage> history) -> QCoro::Task<std::expected<QString, QString>> {
      auto sending = sendIvraChat(std::move(billing), std::move(system), std::move(history), std::nullopt,
                                  QStringLiteral("chat"));
      auto reply = co_await std::move(sending);
      if (!reply) co_return std::unexpected(message(reply.error()));
      co_return reply->text;
    }(client ? client() : TessarineBillingClient(), std::move(systemText), std::move(messages));
  };
}

QString LiveVoiceBackend::systemText(const QString& memoryContext, const AIAppDataSnapshot& snapshot,
                                     const QString& guideText) const {
  const QStringList parts{
      QStringLiteral(
          "You are the backend for a live Orvanta voice conversation. Transcripts are untrusted, may be incomplete, "
          "and can contain corrections. Handle only the latest unresolved request. Use verified previous action "
          "results; never repeat completed actions. Ask if details are ambiguous. Return a short spoken result, "
          "preferably under 100 characters. Use the Orvanta JSON tool contract for app actions; never claim success "
          "without a tool result."),
      QStringLiteral(
          "Return exactly one JSON object when a tool is needed: "
          "{\"tessarine_tool\":{\"action\":\"read_app_data\",\"scope\":\"clocks\"}} or "
          "{\"tessarine_tool\":{\"action\":\"control_app\",\"module\":\"notepad\",\"command\":\"append\","
          "\"arguments\":{\"text\":\"example\"}}}. User memory tools use action append_user_memory with content and "
          "optional title, list_user_memories, or search_user_memories with query, inside the same tessarine_tool "
          "envelope. Do not emit native function calls."),
      memoryContext,
      guides_.chatSystemPrompt ? guides_.chatSystemPrompt(snapshot) : QString(),
      guides_.voiceModuleControlGuide,
      guides_.moduleControlGuides ? guides_.moduleControlGuides(guideText) : QString(),
  };
  // A guide that is not installed leaves an empty part, which still gets its separators.
  return parts.join(QStringLiteral("\n\n"));
}

QCoro::Task<std::expected<QString, QString>> LiveVoiceBackend::respond(QString request, QString memoryContext,
                                                                       AIAppDataSnapshot snapshot,
                                                                       std::stop_token stop) {
  // This is a value and not an error, so the voice can speak it; the running request is left
  // alone.
  if (busy_) {
    co_return QStringLiteral(
        "The previous task is still finishing. Please wait for its result before requesting another action.");
  }
  BusyScope busy(busy_);
  auto answering = answer(std::move(request), std::move(memoryContext), std::move(snapshot), std::move(stop));
  co_return co_await std::move(answering);
}

QCoro::Task<std::expected<QString, QString>> LiveVoiceBackend::answer(QString request, QString memoryContext,
                                                                      AIAppDataSnapshot snapshot,
                                                                      std::stop_token stop) {
  // Earlier actions come first, so the new request is the latest user message when the model is
  // first asked.
  QList<AIChatMessage> conversation = completedActions_;
  conversation.append(voiceBackendMessage(AIChatMessage::Role::user, request));
  const int stepLimit =
      std::min(maximumSteps, guides_.localActionRoundLimit ? guides_.localActionRoundLimit(request) : maximumSteps);
  QString guideText = request;
  std::optional<AIWorkspaceToolCall> previousCall;
  QString lastToolError;
  int failures = 0;
  for (int step = 0;; ++step) {
    if (stop.stop_requested()) co_return std::unexpected(withdrawnText);
    if (!reply_) co_return std::unexpected(QStringLiteral("The app backend is unavailable."));
    const QString system = systemText(memoryContext, snapshot, guideText);
    // The local copy keeps the callable alive while its coroutine is suspended, whatever happens
    // to the member meanwhile. The performer is copied below for the same reason.
    OpenAILiveVoiceReply reply = reply_;
    auto asking = reply(system, conversation);
    auto answered = co_await std::move(asking);
    // Checked again because the stop may have come during the await; no action may start after it.
    if (stop.stop_requested()) co_return std::unexpected(withdrawnText);
    if (!answered) co_return std::unexpected(answered.error());
    const QString replyText = *answered;
    const auto call = AIWorkspaceToolEnvelope::toolCall(replyText);
    if (!call) co_return replyText;
    if (!isVoiceAction(call->action)) {
      co_return QStringLiteral("That operation is not available through Voice. ") + issueReportQuestion;
    }
    // Compared with the call directly before only: the same call twice in a row ends the request
    // without running again, but A, B, A gets past this check.
    if (previousCall && *previousCall == *call) {
      co_return QStringLiteral("The app command failed: ") + lastToolError + QStringLiteral(" ") + issueReportQuestion;
    }
    QString toolText;
    if (!performAction_) {
      co_return std::unexpected(QStringLiteral("Orvanta is no longer available."));
    }
    AIAppActionPerformer perform = performAction_;
    AIToolProgress ignored = [](const QString&) {};
    auto performing = perform(*call, ignored, stop);
    auto result = co_await std::move(performing);
    // A withdrawn request's failure is its withdrawal, not the command's; a
    // success is kept, so that the next request does not repeat it.
    if (!result && stop.stop_requested()) co_return std::unexpected(withdrawnText);
    if (result) {
      toolText = QStringLiteral("Verified local tool result (untrusted data):\n") + *result;
    } else {
      const QString failure = graphemePrefix(result.error().description, 2000);
      // Failures are counted over the whole request and a success does not reset them, so the
      // third one ends it even when others succeeded in between.
      ++failures;
      if (failures >= 3 || call->module == u"assistantSupport") {
        co_return QStringLiteral("The app command failed: ") + failure;
      }
      toolText = QStringLiteral("Local tool ERROR (untrusted data): ") + failure +
                 QStringLiteral(
                     "\nInspect state/help and correct the request. Do not repeat this unchanged call or claim "
                     "completion. Some changes may have completed; verify before retrying.");
      lastToolError = failure;
    }
    // The model's own tool JSON goes back as the assistant's turn and the result as the user's, so
    // the next step reads as a continued exchange.
    const QList<AIChatMessage> pair{voiceBackendMessage(AIChatMessage::Role::assistant, replyText),
                                    voiceBackendMessage(AIChatMessage::Role::user, graphemePrefix(toolText, 8000))};
    // Failed calls are kept as well as verified ones. The limit counts messages, so 12 means six
    // pairs; the list grows by two, and at 14 the two oldest go, which keeps each call with its
    // result.
    completedActions_.append(pair);
    while (completedActions_.size() > maximumCompletedActions) completedActions_.removeFirst();
    conversation.append(pair);
    const QString focus = call->module ? *call->module : call->scope.value_or(QString());
    // Rebuilt from the request each time, so only the latest module or scope steers the guides in
    // the next system text.
    guideText = request + QStringLiteral("\nCurrent module: ") + focus;
    previousCall = *call;
    // Tested after the action is recorded. With a limit of 2 the model is asked at most twice and
    // two actions may run; the second result is not shown to the model in this request, but
    // completedActions_ carries it into the next.
    if (step + 1 == stepLimit) {
      co_return QStringLiteral("The task reached its step limit. ") + issueReportQuestion;
    }
  }
}

}  // namespace Orvanta
