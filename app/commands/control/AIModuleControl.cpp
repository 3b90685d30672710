/*
 * Turns a module id, a command and JSON arguments into a text reply or an error.
 * performModuleControl first serves the targets with routes of their own (star map, runtime,
 * settings, created modules, onboarding, support, wallpaper), then resolves the id to a
 * DesktopModule and hands it to controlBuiltInModule. That one tries a move in the shared order,
 * then the presentation commands common to the modules, then the module's own handler. Around
 * these two stand the helpers the handlers share and the deadline and timeout texts, which read a
 * module id much as the dispatcher does.
 */
#include "app/commands/control/AIModuleControl.h"

#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <array>
#include <map>

#include "app/commands/control/AICapabilityCommandRunning.h"
#include "app/commands/control/AIModuleCommandHandling.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/control/AIModuleIssueReport.h"
#include "app/commands/control/AIOnboardingCommands.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/assistant/prompts/AIAppDataReading.h"
#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Module = DesktopModule;

// Keys must be written in normalised form, because resolveControlModule looks them up by the
// normalised id: "World Clock" becomes "world_clock" and finds clock, while a key with a capital
// or a blank could not match. Several keys may lead to one kind.
const std::map<QString, DesktopModule>& moduleAliases() {
  static const std::map<QString, DesktopModule> aliases{
      {"note", Module::notepad},          {"notes", Module::notepad},
      {"todo", Module::todoList},         {"todos", Module::todoList},
      {"tasks", Module::todoList},        {"todo_list", Module::todoList},
      {"to_do_list", Module::todoList},   {"clocks", Module::clock},
      {"world_clock", Module::clock},     {"world_clocks", Module::clock},
      {"synth", Module::synthesizer},     {"recorder", Module::audioRecorder},
      {"video", Module::videoEditor},     {"model_viewer", Module::modelViewer},
      {"audio_editor", Module::videoEditor}, {"audio_clip_editor", Module::videoEditor},
      {"audioclipeditor", Module::videoEditor}, {"dj", Module::djDeck},
      {"session", Module::temperature},   {"lunar_lander", Module::moonLander},
      {"lander", Module::moonLander},     {"starship", Module::moonLander},
      {"starship_catch", Module::moonLander}, {"booster", Module::moonLander},
      {"starship_ship", Module::moonLander}, {"ship", Module::moonLander},
  };
  return aliases;
}

// Each id here must also be a key of moduleAliases, since performModuleControl resolves the module
// before it tests this list; an id missing there would fail as unknown first.
const auto retiredAudioEditorIDs = {"audio_editor", "audio_clip_editor", "audioclipeditor"};
// Commands still accepted under a retired id. Anything else gets the retiredAudioEditor message,
// and "move" additionally needs a "side" argument.
const auto retiredAudioEditorCommands = {"status", "read",     "help",     "show",        "hide",
                                         "launch", "open",     "expand",   "expanded",    "compact",
                                         "full_desktop", "fullscreen", "move"};

AIAppControlError retiredAudioEditor() {
  return AIAppControlError::invalid(QStringLiteral(
      "Audio Clip Editor is now Media Editor. Use videoEditor help, set_mode {mode:audio}, and read video_editor "
      "for current clip and track IDs."));
}

bool hasKey(const AIControlArguments& arguments, const char* key) {
  return arguments.is_object() && arguments.contains(key);
}

// The help of a module kind: its own guide, or the control policy and the
// guides its name selects.
QString moduleHelp(DesktopModule module) {
  // A module's own guide replaces the general text entirely. Otherwise both the title and the raw
  // value go into the query, so a guide can be selected by either spelling.
  if (const auto guide = moduleGuide(module)) return *guide;
  return chatAppControlPrompt() + QLatin1Char('\n') +
         moduleControlGuides(title(module) + QLatin1Char(' ') + rawValueString(module));
}

// Placement of a built-in module in a desktop order it shares with created
// modules: that order belongs to the created-module library.
bool usesSharedPlacement(const AppModel& model, DesktopModule module, const std::optional<QString>& before) {
  // A created module as the anchor settles the question at once: a place before it exists in the
  // shared order, whatever the built-in module's own visibility.
  if (before && before->startsWith(QStringLiteral("created:"))) return true;
  // Without such an anchor, the shared order matters when the module is visible in the primary
  // layout and at least one created module is on the desktop. If either is missing, the move goes
  // on to controlModulePresentation.
  return model.desktopLayout(DesktopDisplayContext::primary).isVisible(module) && model.moduleCreator() &&
         !model.moduleCreator()->desktopModules().isEmpty();
}

// Steps 11 to 14 for a resolved built-in module.
QCoro::Task<AIControlReply> controlBuiltInModule(DesktopModule module, QString command,
                                                 AIControlArguments arguments, AppModel& model,
                                                 AIControlProgress progress, std::stop_token stop) {
  if (command == QLatin1String("move")) {
    const auto before = optionalStringArgument("before", arguments);
    // The outer result fails for an argument that cannot be read; an absent "before" is a success
    // holding an empty optional, hence the second dereference below.
    if (!before) co_return std::unexpected(before.error());
    const auto context = layoutContext(model, arguments);
    if (!context) co_return std::unexpected(context.error());
    // The external layout has no shared order, so a created anchor is refused here. Any other
    // external move falls through to controlModulePresentation.
    if (*context == DesktopDisplayContext::external) {
      if (*before && (*before)->startsWith(QStringLiteral("created:"))) {
        co_return std::unexpected(AIAppControlError::invalid(
            QStringLiteral("Interleaved created-module placement is shared; use the primary layout")));
      }
    } else if (usesSharedPlacement(model, module, *before)) {
      const auto side = optionalStringArgument("side", arguments);
      if (!side) co_return std::unexpected(side.error());
      // A missing side becomes an empty key and is refused by the same test as a wrong word.
      // "Left" normalises to "left" and passes.
      const QString sideKey = *side ? normalizedControlName(**side) : QString();
      if (sideKey != QLatin1String("left") && sideKey != QLatin1String("right")) {
        co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("side must be left or right")));
      }
      auto replying = movedModuleReply(rawValueString(module), *before,
                                       sideKey == QLatin1String("left") ? DesktopSide::left : DesktopSide::right);
      co_return co_await replying;
    }
  }
  // The viewer's open is its file chooser, not the shared window command.
  if (module == Module::modelViewer && command == QLatin1String("open")) {
    // This has to come before controlModulePresentation, which would otherwise get to see "open"
    // first. The viewer's other commands take the normal path and reach the same handler from the
    // switch below.
    co_return controlModelViewer(model, command, arguments);
  }
  // There are three outcomes: an error, a finished reply, or an empty optional meaning that this
  // is no presentation command and the module's own handler should have it.
  const auto presented = controlModulePresentation(model, module, command, arguments);
  if (!presented) co_return std::unexpected(presented.error());
  if (*presented) co_return **presented;
  // Arguments are validated here, ahead of every handler below, so a refused configure returns
  // before a handler has changed anything.
  if (command == QLatin1String("configure")) {
    // The recorder's chosen inputs are checked against a fresh list, so a
    // device just plugged in is found.
    if (module == Module::audioRecorder && arguments.is_object() &&
        (arguments.contains("input_id") || arguments.contains("second_input_id"))) {
      // Without a recorder model there is no list to refresh, and validation runs directly.
      if (auto* recorder = model.audioRecorder()) {
        // The model can be destroyed while the coroutine is suspended. The guard is taken before
        // the wait and tested after it, because the validation that follows uses the model again.
        const QPointer<AppModel> guard(&model);
        // The refresh must be started before waiting for the listing; in the opposite order the
        // wait could be satisfied by the earlier list.
        recorder->refreshAudioInputs();
        auto listing = recorder->inputsListed();
        co_await listing;
        if (!guard) co_return std::unexpected(applicationGone());
      }
    }
    if (const auto valid = validateConfigureArguments(model, module, arguments); !valid) {
      co_return std::unexpected(valid.error());
    }
  }
  // These modules answer without suspending, so their replies are returned directly and neither
  // progress nor stop is passed on. Unlisted modules continue below.
  switch (module) {
    case Module::systemMetrics: co_return readOnlyModuleReply(module, command);
    case Module::tides:
      // Both words give the live tides text, so the general "status" sentence of
      // readOnlyModuleReply is reached from this switch for systemMetrics alone.
      if (command == QLatin1String("status") || command == QLatin1String("read")) co_return appDataScopeText(model, AIAppDataScope::tides, QStringLiteral("tides"));
      co_return readOnlyModuleReply(module, command);
    case Module::clock: co_return controlClock(model, command, arguments);
    case Module::moon: co_return controlMoon(model, command, arguments);
    case Module::modelViewer: co_return controlModelViewer(model, command, arguments);
    case Module::calculator: co_return controlCalculator(model, command, arguments);
    case Module::notepad: co_return controlNotepad(model, command, arguments);
    default: break;
  }
  // Handled apart from the tables below because its handler takes both progress and stop.
  if (module == Module::aiChat) {
    auto chatting = controlAIChat(model, command, arguments, progress, stop);
    co_return co_await chatting;
  }
  using StoppableHandler =
      QCoro::Task<AIAppControlResult<QString>> (*)(AppModel&, QString, AIControlArguments, std::stop_token);
  // Handlers with the same signature are chosen by pointer and share one call. A null pointer
  // afterwards means the module belongs to a later group.
  StoppableHandler stoppable = nullptr;
  switch (module) {
    case Module::calendar: stoppable = &controlCalendar; break;
    case Module::weather: stoppable = &controlWeather; break;
    case Module::todoList: stoppable = &controlTodoList; break;
    case Module::flightTracker: stoppable = &controlFlightTracker; break;
    case Module::xFeed: stoppable = &controlXFeed; break;
    case Module::earthquakes: stoppable = &controlEarthquakes; break;
    case Module::documents: stoppable = &controlAIDocuments; break;
    default: break;
  }
  if (stoppable) {
    // Moving the parameters is allowed because this branch returns; when no handler was chosen
    // they are still intact for the branches below.
    auto reply = stoppable(model, std::move(command), std::move(arguments), std::move(stop));
    co_return co_await reply;
  }
  using WaitingHandler = QCoro::Task<AIAppControlResult<QString>> (*)(AppModel&, QString, AIControlArguments);
  // Handlers of this signature receive neither progress nor stop. A new handler that has to react
  // to cancellation belongs in the group above.
  WaitingHandler waiting = nullptr;
  switch (module) {
    case Module::audioVisualizer: waiting = &controlAudioVisualizer; break;
    case Module::vocabularyStudy: waiting = &controlVocabularyStudy; break;
    case Module::temperature: waiting = &controlTemperature; break;
    default: break;
  }
  if (waiting) {
    auto reply = waiting(model, std::move(command), std::move(arguments));
    co_return co_await reply;
  }
  if (module == Module::podcasts) {
    auto reply = controlPodcasts(model, std::move(command), std::move(arguments), std::move(progress), stop);
    co_return co_await reply;
  }
  // The local shared pointer lives in the coroutine frame, so the handler stays alive through the
  // wait even if another install replaces or removes it meanwhile.
  if (const auto handler = installedModuleCommandHandler(module)) {
    auto reply = handler->handleModuleCommand(model, std::move(command), std::move(arguments), std::move(progress),
                                              std::move(stop));
    co_return co_await reply;
  }
  // Reached by a module with no branch above and no installed handler. Its presentation commands
  // have already been answered by then, so this refuses just the remaining commands.
  co_return std::unexpected(controlNotAvailableYet(title(module)));
}

}  // namespace

AIAppControlResult<DesktopModule> resolveControlModule(const QString& module) {
  const QString key = normalizedControlName(module);
  // Aliases win over raw values, so an alias equal to a kind's normalised raw value would hide
  // that kind. "Audio Clip Editor" becomes "audio_clip_editor" and gives videoEditor.
  if (const auto alias = moduleAliases().find(key); alias != moduleAliases().end()) return alias->second;
  for (const DesktopModule kind : desktopModuleAllCases()) {
    // The raw value is normalised too, since raw values may contain capitals that the key has
    // already lost.
    if (normalizedControlName(rawValueString(kind)) == key) return kind;
  }
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("unknown module '%1'").arg(module)));
}

AIControlReply readOnlyModuleReply(DesktopModule module, const QString& command) {
  if (command == QLatin1String("status")) {
    return title(module) + QStringLiteral(" is available through read_app_data and has no additional interactive controls.");
  }
  return std::unexpected(AIAppControlError::unavailable(
      title(module) + QStringLiteral(" is a live read-only module; use its presentation controls or read_app_data.")));
}

AIAppControlResult<DesktopDisplayContext> layoutContext(const AppModel& model, const AIControlArguments& arguments) {
  const auto context = optionalEnumArgument<DesktopDisplayContext>("context", arguments);
  if (!context) return std::unexpected(context.error());
  // An absent context counts as primary and returns before the display mode is looked at, so
  // primary edits work in every mode.
  if (context->value_or(DesktopDisplayContext::primary) == DesktopDisplayContext::primary) {
    return DesktopDisplayContext::primary;
  }
  if (model.desktopDisplayMode() != DesktopDisplayMode::separate) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("External layout editing requires display_mode separate")));
  }
  return DesktopDisplayContext::external;
}

AIAppControlResult<std::optional<QDateTime>> futureReminderDate(const AppModel& model,
                                                               const std::optional<QDateTime>& date) {
  if (!date) return std::optional<QDateTime>{};
  const double now = model.now().time_since_epoch().count();
  // Both sides are seconds since the epoch, and the division keeps the milliseconds. With now at
  // 1000, a date at 1000400 ms becomes 1000.4 and passes, while one at 1000000 ms equals now and
  // is refused.
  if (static_cast<double>(date->toMSecsSinceEpoch()) / 1000.0 > now) return date;
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("reminder_at must be a future ISO-8601 timestamp")));
}

AIAppControlResult<std::optional<QDateTime>> futureReminderArgument(const AppModel& model,
                                                                  const AIControlArguments& arguments) {
  const auto date = optionalTimestampArgument("reminder_at", arguments);
  if (!date) return std::unexpected(date.error());
  // An absent argument travels on as an empty optional and comes back as success, so callers must
  // tell "no reminder" from an error.
  return futureReminderDate(model, *date);
}

QTimeZone weatherTimeZone(const AppModel& model) {
  const QTimeZone zone(model.weatherTimeZoneIdentifier().toUtf8());
  if (model.weatherTimeZoneIdentifier().isEmpty() || !zone.isValid()) return QTimeZone::systemTimeZone();
  return zone;
}

QString reminderSuffix(const AppModel& model, const std::optional<QDateTime>& date) {
  // The empty text lets a caller append the suffix to its reply without testing the date first.
  if (!date) return {};
  return QStringLiteral("; reminder ") + AIAppData::timestampText(*date, weatherTimeZone(model));
}

bool isOneOf(const QString& text, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // Case counts here, so callers that want a tolerant match pass text already run through
    // normalizedControlName.
    if (text == QLatin1String(name)) return true;
  }
  return false;
}

AIControlReply appDataScopeText(const AppModel& model, AIAppDataScope scope, const QString& name) {
  const auto capturing = installedAIAppDataCapturing();
  if (!capturing) return std::unexpected(AIAppControlError::unavailable(QStringLiteral("App data is not available yet.")));
  const auto snapshot = capturing->captureAIAppDataSnapshot(qtDateTime(model.now()), AIAppDataScopeSet{scope});
  auto text = appDataText(snapshot, name);
  // The text builder has its own error type; its message is carried over into the control error
  // the assistant receives.
  if (!text) return std::unexpected(AIAppControlError::unavailable(message(text.error())));
  return *std::move(text);
}

AIAppControlError applicationGone() {
  return AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available."));
}

AIAppControlError controlCancelled() {
  return AIAppControlError::unavailable(QStringLiteral("The operation was cancelled."));
}

std::optional<AIAppControlError> endedWhileWaiting(const QPointer<AppModel>& model, const std::stop_token& stop) {
  // The model is tested first, so when it is gone and a stop was requested as well, the reply says
  // that the application is gone.
  if (!model) return applicationGone();
  if (stop.stop_requested()) return controlCancelled();
  return std::nullopt;
}

AIAppControlError controlNotAvailableYet(const QString& name) {
  return AIAppControlError::unavailable(QStringLiteral("%1 cannot be controlled by the assistant yet.").arg(name));
}

double moduleCommandDeadlineSeconds(const QString& module, const QString& command) {
  if (normalizedControlName(module) == QLatin1String("runtime")) return longModuleCommandSeconds;
  // The prefix and the support id below are compared as sent, the way performModuleControl
  // compares them, so that a command gets the deadline of the route it will take.
  if (module.startsWith(QStringLiteral("created:"))) return shortModuleCommandSeconds;
  // The report waits on the user's consent.
  if (module == QLatin1String("assistantSupport")) return longModuleCommandSeconds;
  const auto resolved = resolveControlModule(module);
  // Ids that do not resolve here include those with routes of their own, such as the settings
  // names, as well as unknown ones; all get the short wait.
  if (!resolved) return shortModuleCommandSeconds;
  // The choice follows the resolved kind, so aliases share its deadline: "lander" resolves to
  // moonLander and gets 600 seconds.
  switch (*resolved) {
    case Module::aiChat:
    case Module::synthesizer:
    case Module::videoEditor:
    case Module::imageEditor:
    case Module::documents:
    case Module::divaderaArena:
    case Module::radaRozev:
    case Module::moonLander: return longModuleCommandSeconds;
    case Module::audioRecorder:
      // The recorder is the one module whose deadline depends on the command:
      // "record-synth-sequence" normalises to the listed name and gets 600 seconds, its other
      // commands 20.
      return normalizedControlName(command) == QLatin1String("record_synth_sequence") ? longModuleCommandSeconds
                                                                                       : shortModuleCommandSeconds;
    default: return shortModuleCommandSeconds;
  }
}

AIAppControlError moduleNotAvailable(const QString& module) {
  const QString key = normalizedControlName(module);
  QString name;
  if (isOneOf(key, {"starmap", "star_map"})) {
    name = QStringLiteral("Star Map");
  } else if (key == QLatin1String("runtime")) {
    name = QStringLiteral("The capability runtime");
  } else if (isOneOf(key, {"app", "settings", "orvanta"})) {
    name = QStringLiteral("Orvanta's settings");
  } else if (module.startsWith(QStringLiteral("created:"))) {
    name = QStringLiteral("The created module");
  } else if (module == QLatin1String("onboarding")) {
    name = QStringLiteral("Onboarding");
  } else if (module == QLatin1String("assistantSupport")) {
    name = QStringLiteral("Assistant support");
  } else if (isOneOf(QString(key).remove(QLatin1Char('_')), {"wallpaper", "animatedwallpaper"})) {
    name = QStringLiteral("The animated wallpaper");
  } else if (const auto resolved = resolveControlModule(module)) {
    name = title(*resolved);
  } else {
    // An unknown id is repeated as it was sent, without its outer blanks, since there is no title
    // for it.
    name = module.trimmed();
  }
  return AIAppControlError::unavailable(name + QStringLiteral(" is not available."));
}

AIAppControlError moduleCommandExpired(const QString& module, const QString& command) {
  AIAppControlError expired = moduleNotAvailable(module);
  const auto resolved = resolveControlModule(module);
  // Both names are compared in tolerant form: "set-reminder" for the calendar gets the extra
  // sentence, while a command outside this list gets the plain refusal. A new calendar command
  // that stores before it waits belongs in the list.
  if (resolved && *resolved == Module::calendar &&
      isOneOf(normalizedControlName(command),
              {"configure", "sync", "set", "append", "set_reminder", "clear_reminder", "delete"})) {
    expired.text += QStringLiteral(" The command may still complete.");
  }
  return expired;
}

// Everything but the model is taken by value, so the coroutine frame owns it across the waits and
// the caller's copies may go. The order of the branches matters: the first one that recognises the
// id answers.
QCoro::Task<AIControlReply> performModuleControl(QString module, QString command, AIControlArguments arguments,
                                                 AppModel& model, AIControlProgress progress, std::stop_token stop) {
  // Null, an array or a plain value becomes an empty object, so the handlers see missing keys
  // instead of a value of the wrong kind.
  if (!arguments.is_object()) arguments = AIJSONValue::object();
  const QString moduleKey = normalizedControlName(module);
  const QString commandKey = normalizedControlName(command);
  // Tested on the id as sent, and that id is what controlCreatedModule receives; the normalised
  // key has lost its capitals and dashes and could no longer name the same module.
  const bool created = module.startsWith(QStringLiteral("created:"));

  // The star map, the runtime and the settings come before the help check, so their handlers
  // receive "help" as an ordinary command.
  if (isOneOf(moduleKey, {"starmap", "star_map"})) {
    auto reply = controlStarMap(model, commandKey, std::move(arguments), stop);
    co_return co_await reply;
  }
  if (moduleKey == QLatin1String("runtime")) {
    const auto runner = installedCapabilityCommandRunner();
    if (!runner) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("The capability runtime")));
    auto running = runner->runCapabilityCommand(commandKey, arguments);
    co_return co_await running;
  }
  if (isOneOf(moduleKey, {"app", "settings", "orvanta"})) {
    co_return controlAppSettings(model, commandKey, arguments);
  }
  if (created && commandKey == QLatin1String("help")) co_return createdModulesHelp();
  // Help is answered before any handler runs, so asking for it changes nothing in the model. A
  // retired audio editor id gets the media editor's guide here, ahead of the retirement checks.
  if (commandKey == QLatin1String("help")) {
    // The wallpaper names are not in moduleAliases, so they are tested before the id is resolved.
    if (isOneOf(moduleKey, {"wallpaper", "animatedwallpaper", "animated_wallpaper"})) {
      co_return animatedWallpaperGuide();
    }
    const auto resolved = resolveControlModule(module);
    if (!resolved) co_return std::unexpected(resolved.error());
    co_return moduleHelp(*resolved);
  }
  if (created) {
    // The mere presence of the key is refused, even with the value "primary".
    if (hasKey(arguments, "context")) {
      co_return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("Created-module placement is shared across displays; omit context")));
    }
    // The command goes on as sent, not in its normalised form.
    auto controlling = controlCreatedModule(model, module, command, std::move(arguments));
    co_return co_await controlling;
  }
  // This id and the support id below are compared exactly; another spelling is not routed here and
  // falls through to the later branches.
  if (module == QLatin1String("onboarding")) {
    const auto& onboarding = installedOnboardingCommandHandler();
    if (!onboarding) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("Onboarding")));
    co_return onboarding(command, arguments);
  }
  if (module == QLatin1String("assistantSupport")) {
    if (command != QLatin1String("report_failure")) {
      co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported support command")));
    }
    auto reported = requestIssueReport(model.aiWorkspaceRootURL(), std::move(arguments));
    co_return co_await reported;
  }
  // Works on a copy because remove changes the string in place. "Animated Wallpaper" becomes
  // "animated_wallpaper", then "animatedwallpaper", and matches.
  if (isOneOf(QString(moduleKey).remove(QLatin1Char('_')), {"wallpaper", "animatedwallpaper"})) {
    co_return performWallpaperCommand(model, commandKey, arguments);
  }
  const auto resolved = resolveControlModule(module);
  if (!resolved) co_return std::unexpected(resolved.error());
  // Resolving has already turned a retired id into videoEditor, so the key as sent is the one
  // trace left of which name was used.
  const bool retiredAudioID = isOneOf(moduleKey, retiredAudioEditorIDs);
  if (retiredAudioID) {
    // Under "audio_editor", for example, "show" goes on to the media editor, while "set_mode" is
    // answered with the pointer to the new id.
    if (!isOneOf(commandKey, retiredAudioEditorCommands)) co_return std::unexpected(retiredAudioEditor());
    if (commandKey == QLatin1String("move") && !hasKey(arguments, "side")) {
      co_return std::unexpected(retiredAudioEditor());
    }
  }
  // Progress is moved because nothing below needs it, while stop is copied because the mode switch
  // after the reply uses it again.
  auto reply = controlBuiltInModule(*resolved, commandKey, std::move(arguments), model,
                                    std::move(progress), stop);
  auto replied = co_await reply;
  // Opening the editor under a retired audio editor id opens its audio mode,
  // through the editor's own command.
  if (retiredAudioID && replied &&
      isOneOf(commandKey, {"show", "launch", "open", "expand", "expanded", "full_desktop", "fullscreen"})) {
    // Runs after a successful opening command; "hide", "compact" and "move" leave the mode alone.
    // With no editor handler installed the opening reply is returned as it is.
    if (const auto handler = installedModuleCommandHandler(DesktopModule::videoEditor)) {
      auto switching =
          handler->handleModuleCommand(model, QStringLiteral("set_mode"), AIJSONValue{{"mode", "audio"}}, {}, stop);
      // The result of the mode switch is not looked at; the caller receives the reply of the
      // opening command.
      co_await switching;
    }
  }
  co_return replied;
}

}  // namespace Orvanta
