// Keep-awake sessions (ids temperature and session): the session defaults,
// start, extend, end and status, through the model's own session commands.
#include <QPointer>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr std::int64_t maximumSessionMinutes = 525'600;

QString sessionStatus(const AppModel& model) {
  if (!model.session()) return QStringLiteral("Keep-awake session is inactive.");
  return QStringLiteral("Keep-awake session is active: ") + model.sessionStatusText() + QLatin1Char('.');
}

AIOptionalArgument<std::int64_t> sessionMinutes(const AIControlArguments& arguments) {
  const auto minutes = optionalIntegerArgument("minutes", arguments);
  if (!minutes || !*minutes) return minutes;
  if (**minutes < 1 || **minutes > maximumSessionMinutes) {
    return std::unexpected(AIAppControlError::invalid(
        QStringLiteral("minutes must be between 1 and 525600; omit it to start indefinitely")));
  }
  return minutes;
}

// Each key is applied before the next is read: a later wrong kind leaves the
// earlier ones applied.
AIAppControlResult<void> configureSession(AppModel& model, const AIControlArguments& arguments) {
  const std::pair<const char*, void (AppModel::*)(bool)> flags[] = {
      {"closed_lid", &AppModel::setClosedLidByDefault},
      {"allow_display_sleep", &AppModel::setAllowsDisplaySleepByDefault},
      {"stop_at_high_temperature", &AppModel::setStopAtHighTemperature},
  };
  for (const auto& [key, setter] : flags) {
    const auto value = optionalBoolArgument(key, arguments);
    if (!value) return std::unexpected(value.error());
    if (*value) (model.*setter)(**value);
  }
  const auto cutoff = optionalNumberArgument("temperature_cutoff_celsius", arguments);
  if (!cutoff) return std::unexpected(cutoff.error());
  if (*cutoff) model.setHighTemperatureThreshold(**cutoff);
  return {};
}

}  // namespace

QCoro::Task<AIAppControlResult<QString>> controlTemperature(AppModel& model, QString command,
                                                            AIControlArguments arguments) {
  if (command == QLatin1String("status")) co_return sessionStatus(model);
  if (command == QLatin1String("configure")) {
    if (const auto configured = configureSession(model, arguments); !configured) {
      co_return std::unexpected(configured.error());
    }
    co_return sessionStatus(model);
  }
  if (command == QLatin1String("start")) {
    const auto minutes = sessionMinutes(arguments);
    if (!minutes) co_return std::unexpected(minutes.error());
    // Answered once the power service has: the session is there, or the reason it is not.
    QPointer<AppModel> guard(&model);
    auto starting = model.startKeepAwakeSession(*minutes);
    co_await starting;
    if (!guard) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available.")));
    // A start refused for thermal safety or by the power control is no
    // success: the assistant gets the model's reason, as the user does.
    if (!model.session()) {
      const auto reason = model.safetyMessage() ? model.safetyMessage() : model.errorMessage();
      co_return std::unexpected(AIAppControlError::unavailable(
          reason.value_or(QStringLiteral("The keep-awake session did not start.")) + QLatin1Char(' ') +
          sessionStatus(model)));
    }
    co_return sessionStatus(model);
  }
  if (command == QLatin1String("extend")) {
    const auto minutes = sessionMinutes(arguments);
    if (!minutes) co_return std::unexpected(minutes.error());
    if (!*minutes) co_return std::unexpected(AIAppControlError::missing(QStringLiteral("minutes")));
    model.extendKeepAwakeSession(static_cast<int>(**minutes));
    co_return sessionStatus(model);
  }
  if (command == QLatin1String("end")) {
    // A failed release is retried by the model, which ends the session
    // once it succeeds; the command itself does not fail. Answered once the
    // power service has.
    QPointer<AppModel> guard(&model);
    auto ending = model.endKeepAwakeSession(std::nullopt);
    co_await ending;
    if (!guard) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available.")));
    co_return sessionStatus(model);
  }
  co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported session command '%1'").arg(command)));
}

}  // namespace Orvanta
