/*
 * Runs one file action on the workspace service, then asks the same service which file to show for
 * it. The two awaits run in that order, and a failure of the first returns before the lookup. The
 * result collects the model's answer, the tool events and the notice for the transcript.
 */
#include "app/assistant/chat/AITurnFileUpdate.h"

#include <QObject>

#include "app/assistant/chat/AIToolRouting.h"

namespace Orvanta {

bool isWorkspaceFileAction(AIWorkspaceToolCall::Action action) {
  // The workspace service's actions are the same on every connection.
  return toolRoute(action, AITurnConnection::personalKey) == AIToolRoute::workspaceService;
}

QCoro::Task<AITurnFlowOutcome> runWorkspaceFileAction(std::shared_ptr<AIWorkspaceService> workspace,
                                                      AIWorkspaceToolCall call,
                                                      std::function<void(const AIToolEventFields&)> recordNow) {
  AITurnFlowOutcome flow;
  auto performing = workspace->performAsync(call);
  const AIWorkspaceResult<QString> performed = co_await performing;
  if (!performed) {
    recordFailure(flow, call, message(performed.error()));
    co_return flow;
  }
  flow.outcome = AIToolOutcome::succeeded(*performed);
  // The event goes to one place only, so a caller that passes recordNow does not find it again in
  // flow.events.
  if (recordNow) {
    recordNow(toolOutcomeEvent(call, true, *performed));
  } else {
    flow.events.append(toolOutcomeEvent(call, true, *performed));
  }

  auto describing = workspace->fileAttachmentAsync(call);
  const AIWorkspaceResult<std::optional<AIChatAttachment>> attachment = co_await describing;
  if (!attachment) {
    recordFailure(flow, call, message(attachment.error()));
    co_return flow;
  }
  // A successful lookup may still hold no file; then no notice is added and the outcome stands.
  if (*attachment) {
    flow.transcript.append(
        transcriptNotice(QObject::tr("Updated file: %1").arg((*attachment)->relativePath), **attachment));
  }
  co_return flow;
}

}  // namespace Orvanta
