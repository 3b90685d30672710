#include "app/ai/control/AIAppToolRoute.h"

#include <QDateTime>
#include <QPointer>

#include <type_traits>
#include <variant>

#include "app/ai/prompts/AIAppDataCapturing.h"
#include "app/platform/UserDefaults.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta {

namespace {

// Calls the activity handler with true now and with false once, on the way
// out, whichever way that is (the handler installed at that moment).
class ModuleActivity {
 public:
  explicit ModuleActivity(AppModel& model) : model_(&model) {
    if (model.aiModuleActivityHandler) model.aiModuleActivityHandler(true);
  }
  ~ModuleActivity() {
    if (model_ && model_->aiModuleActivityHandler) model_->aiModuleActivityHandler(false);
  }
  ModuleActivity(const ModuleActivity&) = delete;
  ModuleActivity& operator=(const ModuleActivity&) = delete;

 private:
  QPointer<AppModel> model_;
};

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

QCoro::Task<AIControlReply> performAppToolCall(AIWorkspaceToolCall call, AppModel& model, AIControlProgress progress,
                                               std::stop_token stop) {
  using Action = AIWorkspaceToolCall::Action;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (call.action != Action::readAppData && call.action != Action::controlApp) {
    co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported tool route")));
  }
  const ModuleActivity activity(model);
  if (call.action == Action::controlApp) {
    if (isBlank(call.module)) co_return std::unexpected(AIAppControlError::missing(QStringLiteral("module")));
    if (isBlank(call.command)) co_return std::unexpected(AIAppControlError::missing(QStringLiteral("command")));
    auto dispatching = performModuleControl(*call.module, *call.command,
                                            call.arguments.value_or(AIJSONValue::object()), model, std::move(progress),
                                            stop);
    AIControlReply reply = co_await dispatching;
    // The assistant is told "done" only once the change is on disk; the
    // settings' coalescing timer is for the views. The write's fsync runs on
    // the settings' writers, not here.
    if (reply) co_await UserDefaults::allSynchronized();
    co_return reply;
  }
  if (call.scopes && call.scope) {
    co_return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("Supply scope OR scopes (1\u20136 scope names), not both")));
  }
  // The scopes, their snapshot and their texts are the app-data side's.
  const auto capturing = installedAIAppDataCapturing();
  if (!capturing) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("App data is not available yet.")));
  }
  // The recorder lists its inputs at their first need: a read of it waits.
  if (auto* recorder = model.audioRecorder(); recorder && requestedAppDataScopes(call).contains(AIAppDataScope::audioRecorder)) {
    const QPointer<AppModel> held(&model);
    auto listing = recorder->inputsListed();
    co_await listing;
    if (!held) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available.")));
  }
  auto text = readAppData(*capturing, call, QDateTime::currentDateTime());
  if (!text) {
    co_return std::unexpected(std::visit(
        [](const auto& error) {
          if constexpr (std::is_same_v<std::decay_t<decltype(error)>, AIAppControlError>) {
            return error;
          } else {
            return AIAppControlError::unavailable(message(error));
          }
        },
        text.error()));
  }
  co_return *std::move(text);
}

namespace {

// A free coroutine: its parameters live in its frame, not in a lambda's
// captures, which may be gone while it is suspended.
QCoro::Task<AIAppActionResult> performAppAction(QPointer<AppModel> held, AIWorkspaceToolCall call,
                                                AIToolProgress progress, std::stop_token stop) {
  if (!held) co_return std::unexpected(AIToolFailure{message(applicationGone())});
  auto routing = performAppToolCall(std::move(call), *held, std::move(progress), std::move(stop));
  auto reply = co_await routing;
  if (!reply) co_return std::unexpected(AIToolFailure{message(reply.error())});
  co_return *reply;
}

}  // namespace

AIAppActionPerformer makeAppActionPerformer(AppModel& model) {
  return [held = QPointer<AppModel>(&model)](AIWorkspaceToolCall call, AIToolProgress progress, std::stop_token stop) {
    return performAppAction(held, std::move(call), std::move(progress), std::move(stop));
  };
}

}  // namespace Orvanta
