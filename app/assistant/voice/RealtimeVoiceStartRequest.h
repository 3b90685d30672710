#pragma once
// What the chat hands the realtime voice to start a session: the voice, how
// its socket authenticates, the instructions, and the handlers through which
// the voice reaches back into the application (audio preparation, snapshots,
// app actions, live-voice answers, final transcripts and, for a hosted
// session, its renewal). Failures of the handlers are their localized
// descriptions.
// Thread: every handler is called on the main thread and resumes on it.
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <variant>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"

namespace Orvanta {

// The user's own provider key, or a hosted session's client secret with the
// socket address it was issued for.
struct XAIRealtimeVoiceConnectionCredential {
  struct APIKey {
    QString key;
    friend bool operator==(const APIKey&, const APIKey&) = default;
  };
  struct ClientSecret {
    QString secret;
    QString webSocketURL;
    friend bool operator==(const ClientSecret&, const ClientSecret&) = default;
  };
  std::variant<APIKey, ClientSecret> value;
  friend bool operator==(const XAIRealtimeVoiceConnectionCredential&,
                         const XAIRealtimeVoiceConnectionCredential&) = default;
};

// A renewed hosted session and the instructions built for it.
struct RealtimeVoiceRenewal {
  TessarineManagedVoiceSession session;
  QString instructions;
};

// `stop` is requested when the delegation is withdrawn (the user speaks,
// a newer one comes, the connection closes): the answer then ends early.
using RealtimeVoiceTextReply =
    std::function<QCoro::Task<std::expected<QString, QString>>(QString request, std::stop_token stop)>;

struct RealtimeVoiceStartRequest {
  AIRealtimeVoiceSelection selection = AIRealtimeVoiceSelection::xAI;
  XAIRealtimeVoiceConnectionCredential credential;
  QString instructions;
  // Fails when audio cannot be made ready (a recording runs).
  std::function<QCoro::Task<std::expected<void, QString>>()> prepareAudio;
  std::function<AIAppDataSnapshot()> currentSnapshot;
  // Every app action the voice decides on.
  AIAppActionPerformer performAction;
  // One live-voice request answered by the tool-decision back end.
  RealtimeVoiceTextReply respond;
  std::function<void(AIChatMessage::Role role, QString text)> onFinalTranscript;
  // Hosted sessions only; empty for the user's own key.
  std::function<QCoro::Task<std::expected<RealtimeVoiceRenewal, QString>>()> renewSession;
};

}  // namespace Orvanta
