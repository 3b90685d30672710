#include "app/commands/control/AIAppToolRoute.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"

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

// A cancelled call whose command does not let go by then answers anyway.
constexpr double cancelledCommandGraceSeconds = 2;

// One command's reply against its deadline: whichever comes first answers.
// Main thread, except that stop may be requested on another; every change
// is posted to the main thread, so a timer is never dropped inside its own
// call.
struct ReplyRace {
  QObject* context = new QObject;
  std::optional<AIControlReply> reply;
  std::coroutine_handle<> waiter;
  std::unique_ptr<ClockTimer> deadline;
  std::unique_ptr<ClockTimer> grace;
  // Last, so it is gone (a running callback finished) before the rest.
  std::optional<std::stop_callback<std::function<void()>>> stopping;

  ReplyRace() = default;
  ReplyRace(const ReplyRace&) = delete;
  ReplyRace& operator=(const ReplyRace&) = delete;
  ~ReplyRace() { context->deleteLater(); }

  void settle(AIControlReply value) {
    if (reply) return;
    reply = std::move(value);
    if (const auto resumed = std::exchange(waiter, nullptr)) resumed.resume();
  }
};

void postSettle(const std::weak_ptr<ReplyRace>& weak, QObject* context, AIAppControlError error) {
  QMetaObject::invokeMethod(
      context,
      [weak, error] {
        if (const auto race = weak.lock()) race->settle(std::unexpected(error));
      },
      Qt::QueuedConnection);
}

struct ReplyRaceAwaiter {
  ReplyRace& race;
  bool await_ready() const noexcept { return race.reply.has_value(); }
  void await_suspend(std::coroutine_handle<> handle) { race.waiter = handle; }
  void await_resume() const noexcept {}
};

QCoro::Task<void> relayReply(QCoro::Task<AIControlReply> task, std::shared_ptr<ReplyRace> race) {
  AIControlReply reply = co_await task;
  // Resumed from this frame: settle on the loop's next turn instead.
  QMetaObject::invokeMethod(
      race->context, [race, reply = std::move(reply)]() mutable { race->settle(std::move(reply)); },
      Qt::QueuedConnection);
}

// The command's reply, or `expired` once `seconds` have passed on the clock,
// or the cancellation once a stop was not heeded within the grace. A
// command past its deadline runs on to its own end unseen, so one that
// never ends holds nothing: module control is free for the next call. At
// the deadline the command's own stop (`commandStop`) is requested, so that
// one answered as not available changes nothing afterwards.
QCoro::Task<AIControlReply> withinDeadline(QCoro::Task<AIControlReply> task, std::shared_ptr<Clock> clock,
                                           double seconds, AIAppControlError expired, std::stop_token stop,
                                           std::stop_source commandStop) {
  // A command that answered without waiting answers at once.
  if (task.isReady()) co_return co_await task;
  auto race = std::make_shared<ReplyRace>();
  [[maybe_unused]] auto relaying = relayReply(std::move(task), race);
  const std::weak_ptr<ReplyRace> weak = race;
  QObject* context = race->context;
  race->deadline = clock->startTimer(seconds, [weak, context, expired, commandStop]() mutable {
    commandStop.request_stop();
    postSettle(weak, context, expired);
  });
  std::function<void()> startGrace = [weak, context, clock] {
    QMetaObject::invokeMethod(
        context,
        [weak, context, clock] {
          const auto race = weak.lock();
          if (!race || race->reply || race->grace) return;
          race->grace = clock->startTimer(cancelledCommandGraceSeconds,
                                          [weak, context] { postSettle(weak, context, controlCancelled()); });
        },
        Qt::QueuedConnection);
  };
  race->stopping.emplace(stop, std::move(startGrace));
  co_await ReplyRaceAwaiter{*race};
  race->stopping.reset();
  race->deadline.reset();
  race->grace.reset();
  co_return AIControlReply(*race->reply);
}

// A read of the app data; the recorder's scope first waits for its inputs.
QCoro::Task<AIControlReply> readAppDataCall(AIWorkspaceToolCall call, QPointer<AppModel> held,
                                            std::shared_ptr<const AIAppDataCapturing> capturing) {
  if (auto* recorder = held ? held->audioRecorder() : nullptr;
      recorder && requestedAppDataScopes(call).contains(AIAppDataScope::audioRecorder)) {
    auto listing = recorder->inputsListed();
    co_await listing;
    if (!held) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available.")));
  }
  // The editor's archive is read in the background; until then it shows a
  // placeholder project.
  if (auto* editor = held && requestedAppDataScopes(call).contains(AIAppDataScope::videoEditor) ? held->videoEditor()
                                                                                                 : nullptr) {
    auto loading = editor->untilProjectsLoad();
    co_await loading;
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
    const auto changes = UserDefaults::changeCount();
    // The command's stop: the caller's, and its own deadline's.
    std::stop_source commandStop;
    const std::stop_callback forwarding(stop, [commandStop]() mutable { commandStop.request_stop(); });
    auto dispatching = performModuleControl(*call.module, *call.command,
                                            call.arguments.value_or(AIJSONValue::object()), model, std::move(progress),
                                            commandStop.get_token());
    auto bounded = withinDeadline(std::move(dispatching), model.clock(),
                                  moduleCommandDeadlineSeconds(*call.module, *call.command),
                                  moduleCommandExpired(*call.module, *call.command), stop, commandStop);
    AIControlReply reply = co_await bounded;
    // The assistant is told "done" only once the change is on disk; the
    // settings' coalescing timer is for the views. The write's fsync runs on
    // the settings' writers, not here.
    if (!reply) co_return reply;
    if (const auto saved = co_await UserDefaults::allSynchronized(changes); !saved) {
      co_return std::unexpected(AIAppControlError::unavailable(unsavedChangeMessage(saved.error())));
    }
    co_return reply;
  }
  if (call.scopes && call.scope) {
    co_return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("Supply scope OR scopes, not both")));
  }
  // The scopes, their snapshot and their texts are the app-data side's.
  const auto capturing = installedAIAppDataCapturing();
  if (!capturing) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("App data is not available yet.")));
  }
  // The recorder lists its inputs at their first need: a read of it waits,
  // as long as a short command at most.
  const bool readsRecorder = requestedAppDataScopes(call).contains(AIAppDataScope::audioRecorder);
  auto reading = readAppDataCall(std::move(call), QPointer<AppModel>(&model), capturing);
  auto bounded = withinDeadline(std::move(reading), model.clock(), shortModuleCommandSeconds,
                                readsRecorder ? moduleNotAvailable(QStringLiteral("audioRecorder"))
                                              : AIAppControlError::unavailable(QStringLiteral("App data is not available yet.")),
                                stop, std::stop_source(std::nostopstate));
  co_return co_await bounded;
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
