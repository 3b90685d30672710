/*
 * Turns a user message into a ready authorize_import call, and the outcome of such a call into a
 * message for the model. The two functions share no state; the caller runs the call between them.
 */
#include "app/assistant/chat/AITurnMediaPermission.h"

#include <QUuid>

#include "app/assistant/chat/AIMediaImportIntent.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

std::optional<AIWorkspaceToolCall> mediaPermissionCall(const QString& userText) {
  // The folder hint alone decides whether there is a call; the module is worked out only once a
  // hint exists.
  const std::optional<QString> folder = mediaImportFolderHint(userText);
  if (!folder) return std::nullopt;
  AIWorkspaceToolCall call;
  call.action = AIWorkspaceToolCall::Action::controlApp;
  call.module = mediaImportModule(userText);
  call.command = QStringLiteral("authorize_import");
  AIJSONValue arguments = AIJSONValue::object();
  arguments["reason"] = userText.toStdString();
  arguments["folder"] = folder->toStdString();
  call.arguments = std::move(arguments);
  return call;
}

AIChatMessage mediaPermissionResultMessage(const QString& outcomeText) {
  // The cut applies to the outcome only, so the heading always survives whole in front of it.
  return AIChatMessage{QUuid::createUuid(), AIChatMessage::Role::user,
                       QStringLiteral("Orvanta media permission result (untrusted data):\n") +
                           graphemePrefix(outcomeText, mediaPermissionResultLimit),
                       std::nullopt, std::nullopt};
}

}  // namespace Orvanta
