// The AI Chat module: where the chat is shown, and the module creator's mode
// and creations. Every argument is checked before the creator is asked;
// the creator's model (its mode switch and creations) arrives with the
// created-module library, and until then those steps answer that they
// cannot be controlled yet.
#include "app/ai/control/AIModuleControl.h"
#include "app/ai/control/AIModuleHandlers.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta {

namespace {

AIAppControlError invalid(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

// The creator's model is not in the program yet.
AIAppControlError creatorNotAvailableYet() { return controlNotAvailableYet(QStringLiteral("Module Creator")); }

bool hasPrompt(const AIControlArguments& arguments) {
  return arguments.is_object() && arguments.contains("prompt");
}

// The prompt exactly as sent; the creator checks its length.
AIAppControlResult<QString> creationPrompt(const AIControlArguments& arguments) {
  const AIJSONValue& prompt = arguments["prompt"];
  if (!prompt.is_string()) return std::unexpected(invalid("prompt must describe the requested module"));
  return QString::fromStdString(prompt.get<std::string>());
}

// "created:" and a UUID, as the modules scope lists them.
AIAppControlResult<QUuid> revisedModuleID(const AIControlArguments& arguments) {
  const auto id = requiredStringArgument("id", arguments);
  if (!id) return std::unexpected(id.error());
  static const QString prefix = QStringLiteral("created:");
  const auto uuid = id->startsWith(prefix) ? canonicalUUID(id->mid(prefix.size())) : std::nullopt;
  if (!uuid) return std::unexpected(invalid("Read modules for the created-module ID to revise"));
  return *uuid;
}

AIAppControlResult<QString> requestCreatorMode(const AppModel& model) {
  if (const auto* creator = model.moduleCreatorControl(); creator && creator->isBusy()) {
    return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("Wait for the current creation request to finish.")));
  }
  return std::unexpected(creatorNotAvailableYet());
}

AIAppControlResult<QString> createOrRevise(const AppModel& model, const QString& command,
                                           const AIControlArguments& arguments) {
  const bool revising = command == QLatin1String("revise_module");
  if (!hasPrompt(arguments)) {
    if (revising) return std::unexpected(invalid("Supply prompt and id for a revision"));
    return requestCreatorMode(model);
  }
  const auto prompt = creationPrompt(arguments);
  if (!prompt) return std::unexpected(prompt.error());
  if (revising) {
    if (const auto id = revisedModuleID(arguments); !id) return std::unexpected(id.error());
  }
  return std::unexpected(creatorNotAvailableYet());
}

}  // namespace

QString aiChatStatusText(const AppModel& model) {
  return QStringLiteral("AI Chat: Orvanta AI, ") +
         (model.aiChatIsDetached() ? QStringLiteral("detached") : QStringLiteral("in dashboard")) + QLatin1Char('.');
}

AIAppControlResult<QString> controlAIChat(AppModel& model, const QString& command,
                                          const AIControlArguments& arguments) {
  if (command == QLatin1String("status")) return aiChatStatusText(model);
  if (command == QLatin1String("configure")) {
    const auto detached = optionalBoolArgument("detached", arguments);
    if (!detached) return std::unexpected(detached.error());
    // Assigned even when unchanged: the setter saves and re-arranges the desktop.
    if (*detached) model.setAIChatIsDetached(**detached);
    return aiChatStatusText(model);
  }
  if (command == QLatin1String("create_module") || command == QLatin1String("revise_module")) {
    return createOrRevise(model, command, arguments);
  }
  if (command == QLatin1String("normal_chat")) return std::unexpected(creatorNotAvailableYet());
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported AI Chat command '%1'").arg(command)));
}

}  // namespace Orvanta
