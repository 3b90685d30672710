#pragma once
// The live voice's tool-decision back end: it answers one live-voice
// request with a provider (or the hosted relay) and runs the app actions it
// decides on through the action runner it was made with. The realtime
// voice makes it; the chat keeps one per voice session in the `respond`
// handler of its start request.
// Thread: main thread. Failures: the answer's localized description.
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <stop_token>

#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/providers/AIChatRecords.h"

namespace Orvanta {

// The back end's model reply: system text and messages in, text out.
using OpenAILiveVoiceReply =
    std::function<QCoro::Task<std::expected<QString, QString>>(QString systemText, QList<AIChatMessage> messages)>;

class OpenAILiveVoiceBackend {
 public:
  virtual ~OpenAILiveVoiceBackend() = default;
  // A request whose `stop` is requested asks the model nothing more and
  // starts no further action; it ends with an error no one is told.
  virtual QCoro::Task<std::expected<QString, QString>> respond(QString request, QString memoryContext,
                                                               AIAppDataSnapshot snapshot, std::stop_token stop) = 0;
  // The actions completed during the session, as activity messages.
  virtual QList<AIChatMessage> completedActions() const = 0;
  virtual bool isBusy() const = 0;
};

}  // namespace Orvanta
