#pragma once
// The one route by which an assistant reads and operates the modules: a
// read_app_data or control_app call checked, bracketed by the model's
// AI-module activity handler, and answered by the app-data side (reads) or
// the module-control dispatcher (control). Every caller (the chat turn,
// voice, onboarding, the MCP server, the capability runtime) goes through it.
//
// A control call that succeeds has written the settings it changed before
// it answers (UserDefaults::allSynchronized, awaited), so what the caller is told is
// done survives a crash right after.
//
// Thread: main thread; the model must outlive a call. Failures: an
// AIAppControlError, or the dispatcher's, passed on unchanged.
#include <qcoro/qcorotask.h>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

// `stop` cancels the call: one already cancelled fails with
// controlCancelled() before anything runs; a running command hears it
// through the dispatcher (performModuleControl).
QCoro::Task<AIControlReply> performAppToolCall(AIWorkspaceToolCall call, AppModel& model, AIControlProgress progress,
                                               std::stop_token stop = {});

// The chat turn's app-action performer over the route: holds the model
// weakly (a gone model answers "Orvanta is no longer available.") and hands
// the progress texts and the cancellation on.
AIAppActionPerformer makeAppActionPerformer(AppModel& model);

}  // namespace Orvanta
