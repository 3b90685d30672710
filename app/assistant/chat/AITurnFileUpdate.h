#pragma once
// The ten workspace file actions within a turn: the service does the work
// and answers the model; a write, an append or a move of a file also puts
// "Updated file: <path>" with the file attached into the transcript, so the
// user sees what the assistant touched. The contents never go to the model
// through that message.
//
// Thread: main thread; both service calls run on the workspace service.
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/assistant/chat/AITurnFlowOutcome.h"
#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

// create_project ... move_item: the actions the workspace service performs.
bool isWorkspaceFileAction(AIWorkspaceToolCall::Action action);

// After prepareWorkspace(). The toolResult event comes before the file is
// looked up, so a failing lookup adds a toolError after it and replaces the
// outcome with "Tool failed: D"; the change itself stays made. With
// `recordNow` the toolResult goes to it as soon as the action is done, not
// into the outcome: a turn cancelled while the file is looked up still
// records the change it made.
QCoro::Task<AITurnFlowOutcome> runWorkspaceFileAction(
    std::shared_ptr<AIWorkspaceService> workspace, AIWorkspaceToolCall call,
    std::function<void(const AIToolEventFields&)> recordNow = {});

}  // namespace Orvanta
