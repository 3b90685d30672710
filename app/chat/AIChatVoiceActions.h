#pragma once
// The one runner of a voice conversation's app actions: the realtime voice
// and its live back end call it for every action they decide on. Module
// commands show "Voice · " activity rows in the conversation (started, an
// inspection of a timeline sheet, completed or failed); every call is
// recorded in the session's diagnostics. User-memory actions run in the
// chat session, every other one in module control's performer.
//
// The application model and the session are held weakly and looked up at
// each step: a session gone midway only stops the rows and records.
// Thread: main thread. Failures: the executor's, passed on unchanged;
// "Orvanta is no longer available." without the model.
#include <QPointer>

#include "app/assistant/chat/AIAppActionPerformer.h"

namespace Orvanta {

class AIChatSessionModel;
class AppModel;

// `stop`: the voice session's end, handed to the performer.
QCoro::Task<AIAppActionResult> performVoiceAction(AIWorkspaceToolCall call, AIToolProgress progress,
                                                  QPointer<AppModel> appModel, QPointer<AIChatSessionModel> session,
                                                  AIAppActionPerformer performAppAction, std::stop_token stop = {});

}  // namespace Orvanta
