#pragma once
// The realtime voice's wire forms: the requests that open a socket (xAI's
// client-secret exchange, the xAI, OpenAI and live sockets, a hosted
// session's address), every client message (session configurations, audio,
// tool outputs, the live session's start and commentary), the voice tool
// catalogue and the translation of one voice function call into the
// assistant's action. Pure; any thread.
// Failures: the message to show (XAIRealtimeVoiceError or AIChatError texts,
// the argument readers' own texts).
#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QSet>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"
#include "app/assistant/voice/XAIRealtimeVoiceError.h"

namespace Orvanta {

template <typename T>
using RealtimeVoiceResult = std::expected<T, QString>;

// The instructions line that marks the voice orientation.
inline constexpr auto voiceOrientationMarker = "ORVANTA_VOICE_ORIENTATION";
bool isOrientationInstructions(const QString& instructions);

// The stored voice choice: "gpt-realtime-mini" and anything unknown or
// absent read as openAI.
AIRealtimeVoiceSelection realtimeVoiceSelection(const std::optional<QString>& storedValue);

// Socket requests. Keys are trimmed; an empty one is AIChatError's missing key.
RealtimeVoiceResult<QNetworkRequest> clientSecretRequest(const QString& apiKey);
QByteArray clientSecretRequestBody();
RealtimeVoiceResult<QNetworkRequest> xAIWebSocketRequest(const QString& clientSecret);
RealtimeVoiceResult<QNetworkRequest> openAIWebSocketRequest(const QString& apiKey);
RealtimeVoiceResult<QNetworkRequest> liveSessionRequest(const QString& apiKey);
// A hosted session's socket as the service sent it: "wss:" exactly as written, no user, no password, a host;
// otherwise "Invalid managed Voice connection.".
RealtimeVoiceResult<QNetworkRequest> managedWebSocketRequest(const QString& webSocketURL, const QString& clientSecret);
// The "value" of a client-secret answer.
RealtimeVoiceResult<QString> decodeClientSecret(const QByteArray& body);
// The provider's text in an error body, or nothing.
std::optional<QString> realtimeVoiceErrorMessage(const QByteArray& body);

// Client messages, as the text of one frame.
RealtimeVoiceResult<QString> xAISessionConfiguration(const QString& instructions);
RealtimeVoiceResult<QString> openAISessionUpdateMessage(const QString& instructions);
RealtimeVoiceResult<AIJSONValue> voiceToolDefinitions(bool orientation);
// The names of the tools a session configured with `instructions` offers to
// that provider: the orientation's four, every tool otherwise, none live.
QSet<QString> offeredVoiceToolNames(AIRealtimeVoiceSelection selection, const QString& instructions);
RealtimeVoiceResult<QString> inputAudioBufferAppendMessage(const QByteArray& audio);
RealtimeVoiceResult<QString> liveInputAudioAppendMessage(const QByteArray& audio);
RealtimeVoiceResult<QString> functionCallOutputMessage(const QString& callID, const QString& output);
RealtimeVoiceResult<QString> systemMessage(const QString& text);
RealtimeVoiceResult<QString> sessionStartMessage(const QString& instructions);
RealtimeVoiceResult<QString> commentaryMessage(const QString& delegationID, const QString& content);
inline const QString responseCreateMessage = QStringLiteral("{\"type\":\"response.create\"}");

// The longest prefix of whole characters whose UTF-8 is at most `bytes`.
QString utf8Prefix(const QString& text, qsizetype bytes);

// A tool's place in the catalogue: 0 play_tessarine_synth_sequence ... 11
// recall_user_memory; any other or missing name 10.
int voiceToolSortRank(const AIJSONValue& tool);

// The action of one voice function call; nothing for a name that is not a
// voice tool. Arguments that are not a JSON object, and the readers'
// refusals, fail.
RealtimeVoiceResult<std::optional<AIWorkspaceToolCall>> voiceToolCall(const QString& name,
                                                                      const QString& argumentsJSON);

// The text a failed voice tool answers with, offering the issue report.
inline const QString issueReportQuestion = QStringLiteral(
    "Would you like to save an anonymous local issue report for later review? It contains only technical "
    "categories, not your conversation.");

}  // namespace Orvanta
