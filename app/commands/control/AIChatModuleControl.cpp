// The AI Chat module: where the chat is shown, and the module creator's mode
// and creations. Every argument is checked before the creator is asked; a
// module the assistant makes is installed only after the user agreed in the
// application's own question.
#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"

#include <QPointer>

#include <algorithm>

namespace Orvanta {

namespace {

AIAppControlError invalidChatRequest(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

AIAppControlError creatorUnavailable() {
  return AIAppControlError::unavailable(QStringLiteral("Module Creator is not available."));
}

// The creator's failure as it raised it: a stop is the tool call's
// cancellation, any other refusal keeps its own text unprefixed.
AIAppControlError creatorFailure(const ModuleCreatorError& error) {
  if (error.isCancellation()) return controlCancelled();
  return AIAppControlError::unavailable(error.message);
}

// Holds the one confirmation for the process. It is empty until installed, and createOrRevise
// refuses to create anything while it is empty.
ModuleInstallConfirmation& installedConsent() {
  static ModuleInstallConfirmation consent;
  return consent;
}

// Looks at presence alone, not at type. A prompt that is null or a number counts as given and is
// then refused by creationPrompt, instead of being taken for a request to switch modes.
bool hasPrompt(const AIControlArguments& arguments) {
  return arguments.is_object() && arguments.contains("prompt");
}

// The prompt exactly as sent; the creator checks its length.
AIAppControlResult<QString> creationPrompt(const AIControlArguments& arguments) {
  // Indexing a const JSON object with a key it lacks is undefined, so hasPrompt must have returned
  // true before this is called.
  const AIJSONValue& prompt = arguments["prompt"];
  if (!prompt.is_string()) return std::unexpected(invalidChatRequest("prompt must describe the requested module"));
  return QString::fromStdString(prompt.get<std::string>());
}

// "created:" and a UUID, as the modules scope lists them.
AIAppControlResult<QUuid> revisedModuleID(const AIControlArguments& arguments) {
  const auto id = requiredStringArgument("id", arguments);
  if (!id) return std::unexpected(id.error());
  static const QString prefix = QStringLiteral("created:");
  // The prefix is required: a bare UUID is refused even when it is well formed. What follows the 8
  // characters of "created:" must be the 36-character form without braces.
  const auto uuid = id->startsWith(prefix) ? canonicalUUID(id->mid(prefix.size())) : std::nullopt;
  if (!uuid) return std::unexpected(invalidChatRequest("Read modules for the created-module ID to revise"));
  return *uuid;
}

// Handles create_module without a prompt: it asks for the mode and generates nothing. A busy
// creator is refused first, so the mode is not touched while a creation is running.
AIAppControlResult<QString> requestCreatorMode(const AppModel& model) {
  auto* creator = model.moduleCreatorControl();
  if (!creator) return std::unexpected(creatorUnavailable());
  if (creator->isBusy()) {
    return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("Wait for the current creation request to finish.")));
  }
  creator->requestCreatorMode();
  // The request may have done no more than put the warning before the user, so the mode is read
  // back and the reply says which of the two happened.
  if (creator->isCreatorMode()) return QStringLiteral("Module Creator mode is active. No generation has started.");
  return QStringLiteral("Module Creator BETA confirmation requested. The user must confirm the warning before "
                        "switching modes. No generation has started.");
}

// The reply of an installed creation, after its window and first tracker
// data.
QCoro::Task<QString> createdReply(AppModel& model, CreatedModule module, std::function<void(const QString&)> progress) {
  QPointer<AppModel> self(&model);
  const auto& components = module.recipe.components;
  const bool hasProgram = std::any_of(components.cbegin(), components.cend(), [](const auto& c) { return c.program.has_value(); });
  // A window is opened if the desktop temperature panel is not shown, or if a component has a
  // program even while it is shown. The hook may be unset, in which case the module is installed
  // without a window.
  if ((!model.showsDesktopTemperaturePanel() || hasProgram) && model.openCreatedModuleWindow) {
    model.openCreatedModuleWindow(module.id, false);
  }
  // One component whose connection requires a token is enough to add the note. The note also tells
  // the assistant not to ask for that token in chat.
  const bool needsToken = std::any_of(components.cbegin(), components.cend(), [](const auto& c) {
    return c.connection && c.connection->requiresToken;
  });
  const QString tokenNote = needsToken ? QStringLiteral(" A connection token is required in the module before its "
                                                        "private data can load. Never ask for the token in chat.")
                                       : QString();
  // Only the progress text depends on a tracker component; the summary below is requested for
  // other modules too.
  if (std::any_of(components.cbegin(), components.cend(),
                  [](const auto& c) { return c.kind == ModuleComponentKind::tracker; })) {
    progress(QStringLiteral("Installed. Loading initial tracker data…"));
  }
  QString trackers;
  if (auto* creator = model.moduleCreatorControl()) {
    // This wait ends before the reply is put together. The reply is built from `module`, which
    // lives in the coroutine's own frame, and not from the model.
    auto loading = creator->trackerSummary(module);
    trackers = co_await loading;
  }
  // The ID is written with the prefix and without braces, the form revisedModuleID takes back, so
  // the assistant can pass it on unchanged to revise_module.
  co_return QStringLiteral("Created, checked and installed ") + createdModuleLineName(module.recipe.name) +
      QStringLiteral(". ID: created:") + module.id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') +
      tokenNote + QLatin1Char(' ') + trackers;
}

// Runs the checks from cheap to costly: prompt, id, creator, consent, and only then the creation
// itself. A refused request therefore starts no generation.
QCoro::Task<AIAppControlResult<QString>> createOrRevise(AppModel& model, QString command, AIControlArguments arguments,
                                                        std::function<void(const QString&)> progress,
                                                        std::stop_token stop) {
  const bool revising = command == QLatin1String("revise_module");
  if (!hasPrompt(arguments)) {
    // Without a prompt the two commands part: a revision is an error, while a creation becomes a
    // request for the creator mode.
    if (revising) co_return std::unexpected(invalidChatRequest("Supply prompt and id for a revision"));
    co_return requestCreatorMode(model);
  }
  const auto prompt = creationPrompt(arguments);
  if (!prompt) co_return std::unexpected(prompt.error());
  // Stays empty for create_module; createModule is told by this whether a module is to be revised.
  std::optional<QUuid> revised;
  if (revising) {
    const auto id = revisedModuleID(arguments);
    if (!id) co_return std::unexpected(id.error());
    revised = *id;
  }
  auto* creator = model.moduleCreatorControl();
  if (!creator) co_return std::unexpected(creatorUnavailable());
  // A copy kept for the whole call, so installing another confirmation during the wait does not
  // change the one this creation uses.
  const ModuleInstallConfirmation consent = installedConsent();
  if (!consent) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Installing a created module needs the application's confirmation.")));
  }
  QPointer<AppModel> self(&model);
  // Adapts the reference-taking callback to the by-value one passed to the creator. It captures a
  // copy, so `progress` can still be handed to createdReply afterwards.
  std::function<void(QString)> report = [progress](QString text) { progress(text); };
  auto creating = creator->createModule(*prompt, revised, report, stop, consent);
  auto created = co_await creating;
  // Tested before the result is looked at: with the model gone, createdReply would work on a
  // dangling reference.
  if (!self) co_return std::unexpected(creatorUnavailable());
  if (!created) co_return std::unexpected(creatorFailure(created.error()));
  auto replying = createdReply(model, std::move(*created), progress);
  co_return co_await replying;
}

}  // namespace

QString aiChatStatusText(const AppModel& model) {
  return QStringLiteral("AI Chat: Orvanta AI, ") +
         (model.aiChatIsDetached() ? QStringLiteral("detached") : QStringLiteral("in dashboard")) + QLatin1Char('.');
}

void installCreatedModuleInstallConsent(ModuleInstallConfirmation consent) { installedConsent() = std::move(consent); }

QCoro::Task<AIAppControlResult<QString>> controlAIChat(AppModel& model, QString command, AIControlArguments arguments,
                                                       std::function<void(const QString&)> progress,
                                                       std::stop_token stop) {
  // Calling an empty std::function throws, so a caller without a callback gets one that does
  // nothing. The code below can then report without testing.
  if (!progress) progress = [](const QString&) {};
  if (command == QLatin1String("status")) co_return aiChatStatusText(model);
  if (command == QLatin1String("configure")) {
    // With detached absent, configure changes nothing and answers like status.
    const auto detached = optionalBoolArgument("detached", arguments);
    if (!detached) co_return std::unexpected(detached.error());
    // Assigned even when unchanged: the setter saves and re-arranges the desktop.
    if (*detached) model.setAIChatIsDetached(**detached);
    co_return aiChatStatusText(model);
  }
  if (command == QLatin1String("create_module") || command == QLatin1String("revise_module")) {
    auto creating = createOrRevise(model, std::move(command), std::move(arguments), std::move(progress), stop);
    co_return co_await creating;
  }
  if (command == QLatin1String("normal_chat")) {
    auto* creator = model.moduleCreatorControl();
    if (!creator) co_return std::unexpected(creatorUnavailable());
    creator->returnToNormalChat();
    co_return QStringLiteral("Normal AI Chat mode is active. The module draft is preserved. No new generation was started.");
  }
  // Reached only by names that matched no branch above; it returns before the creator is asked.
  co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported AI Chat command '%1'").arg(command)));
}

}  // namespace Orvanta
