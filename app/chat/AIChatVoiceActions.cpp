/*
 * Runs one action of a voice conversation and returns its outcome to the caller. The call is
 * logged in the session, then goes either to the session's memory handling or to the performer
 * passed in, and both paths fill the same result variable. The model and session pointers can turn
 * null during a co_await, so they are tested again after a wait. A successful inspection takes one
 * more step, in which the session's check of the picture replaces the text.
 */
#include "app/chat/AIChatVoiceActions.h"

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "app/chat/AIChatViewRules.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {
const QString voiceSource = QStringLiteral("voice");

// The turn is looked up at the moment of writing, so a row added after a long wait goes to the
// turn that is active then.
void appendRow(AIChatSessionModel& session, const QString& text) {
  session.recordActivity(text, voiceSource, session.activeVoiceTurnID());
}
}  // namespace

QCoro::Task<AIAppActionResult> performVoiceAction(AIWorkspaceToolCall call, AIToolProgress progress,
                                                  QPointer<AppModel> appModel, QPointer<AIChatSessionModel> session,
                                                  AIAppActionPerformer performAppAction, std::stop_token stop) {
  if (!appModel) co_return std::unexpected(AIToolFailure{QStringLiteral("Orvanta is no longer available.")});
  const bool isModuleCommand = call.action == AIWorkspaceToolCall::Action::controlApp;
  const auto rows = voiceActionRows(call);
  if (session) session->recordVoiceToolCall(call);
  if (isModuleCommand && session) appendRow(*session, rows.started);

  AIAppActionResult result;
  if (isUserMemoryAction(call.action)) {
    if (!session) {
      result = std::unexpected(AIToolFailure{QStringLiteral("The Orvanta AI session is no longer available.")});
    } else {
      auto remembering = session->performMemoryAction(call);
      result = co_await std::move(remembering);
    }
  } else if (!performAppAction) {
    result = std::unexpected(AIToolFailure{QStringLiteral("Orvanta is no longer available.")});
  } else {
    // Long commands' progress shows as rows of the same voice turn.
    AIToolProgress forwarded = progress ? progress : [](const QString&) {};
    // The handler is callable by now even if the caller passed none. With a session, the performer
    // gets the session's handler with the caller's inside it.
    if (session) forwarded = session->voiceProgressHandler(std::move(forwarded));
    auto performing = performAppAction(call, std::move(forwarded), std::move(stop));
    result = co_await std::move(performing);
  }

  if (!result) {
    // A failure is recorded and returned here, so neither the completion row nor the success
    // record below is written for it.
    if (session) session->recordVoiceToolResult(call, result.error().description, false);
    if (isModuleCommand && session) appendRow(*session, rows.failedPrefix + result.error().description);
    co_return result;
  }
  QString text = *result;
  // Only an inspection command's own result may hand a picture on; any other
  // result carries its text, whatever it quotes.
  if (isVisualInspectionRequest(call) && text.contains(QLatin1String(aiVisualAttachmentMarker)) && session) {
    appendRow(*session, QStringLiteral("Voice \u00B7 Asking AI to inspect the derived timeline sheet\u2026"));
    // Only the user's own xAI key looks at the sheet; a failed read is no key.
    std::optional<QString> xAIKey;
    if (appModel && appModel->usesPersonalAIKey(AIProvider::xAI)) {
      auto reading = appModel->aiAPIKeyStore().apiKeyAsync(AIProvider::xAI);
      auto key = co_await std::move(reading);
      // The first test is for the read, the second for a key in it: a read that succeeds without
      // finding a key leaves xAIKey empty as well.
      if (key && *key) xAIKey = **key;
    }
    if (session) {
      auto inspecting = session->verifyVoiceVideoEdit(text, xAIKey);
      text = co_await std::move(inspecting);
    }
  }
  if (isModuleCommand && session) appendRow(*session, rows.completed);
  // Records the text that is returned, after an inspection may have replaced it.
  if (session) session->recordVoiceToolResult(call, text, true);
  co_return text;
}

}  // namespace Orvanta
