// The voice orientation's tool calls on the onboarding controller: the
// `onboarding` commands, the status text, the router that sends every other
// call on its ordinary way with the chooser's arrivals in step, and the
// screen announcements.
#include <QStringList>

#include <algorithm>
#include <array>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/commands/control/AIAppToolRoute.h"
#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/chat/AIChatViewRules.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"

namespace Orvanta {

namespace {

// These names go into the status text the assistant reads, so renaming one changes what it is
// told. With no default case the compiler can warn when a new stage is missing; the empty string
// covers a value outside the enumeration.
const char* setupStageName(DesktopSetupStage stage) {
  switch (stage) {
    case DesktopSetupStage::launch: return "launch";
    case DesktopSetupStage::voiceDesktop: return "voiceDesktop";
    case DesktopSetupStage::intro: return "intro";
    case DesktopSetupStage::modules: return "modules";
    case DesktopSetupStage::backdrop: return "backdrop";
    case DesktopSetupStage::personalizing: return "personalizing";
  }
  return "";
}

// Held as plain English here; orientationStatusText() passes the result through onboardingText()
// before use.
const char* setupStageScreenText(DesktopSetupStage stage) {
  switch (stage) {
    case DesktopSetupStage::launch: return "Choose voice or graphical setup.";
    case DesktopSetupStage::voiceDesktop:
      return "The real desktop: rotating terrain and the modules placed so far. Guide verbally; no setup screens.";
    case DesktopSetupStage::intro: return "A lightweight native shell with shared modules and optional AI controls.";
    case DesktopSetupStage::modules: return "Choose modules, then place them on the left or right and reorder them.";
    case DesktopSetupStage::backdrop:
      return "Keep your own wallpaper or follow Linux appearance; animation is optional.";
    case DesktopSetupStage::personalizing: return "Your chosen desktop has been applied. Offer a short controls tour.";
  }
  return "";
}

QString trueOrFalse(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Spaces and tabs only: a line break inside an id is no blank.
QString trimmedOfBlanks(const QString& piece) {
  // Both ends move inwards and the result is the range between them. For a space, five letters and
  // a tab, start is 1 and end is 6, giving the five letters. For three blanks start reaches 3, the
  // second loop does not run, and the result is empty.
  qsizetype start = 0;
  qsizetype end = piece.size();
  const auto blank = [](QChar character) { return character == u' ' || character == u'\t'; };
  while (start < end && blank(piece[start])) ++start;
  while (end > start && blank(piece[end - 1])) --end;
  return piece.mid(start, end - start);
}

// After one of these commands succeeds, routeOrientationToolCall() reads the selection back from
// the layout. A new command that adds, removes or shifts modules belongs in this list, or the
// controller's selection falls behind the desktop.
bool changesLayout(const QString& command) {
  return isOneOf(command, {"show", "hide", "move", "open", "expand", "full_desktop"});
}

AIToolFailure orientationToolFailure(const AIAppControlError& error) { return AIToolFailure{message(error)}; }

}  // namespace

// Joins the screen, the selected modules in desktop order and the two wallpaper choices into one
// line. Without a setup stage the screen is reported as "nil" with the current tour step's body.
// With nothing selected the list is empty and the text reads "Selected modules: ." before going
// on.
QString DesktopOnboardingController::orientationStatusText() const {
  QString text = QStringLiteral("Current screen: ");
  if (setupStage_) {
    text += QLatin1String(setupStageName(*setupStage_)) + QStringLiteral(". ") +
            onboardingText(setupStageScreenText(*setupStage_));
  } else {
    text += QStringLiteral("nil. ") + onboardingText(desktopTourStepTexts(step_).body);
  }
  QStringList ids;
  for (const auto module : selectedModulesInDesktopOrder()) ids.append(rawValueString(module));
  return text + QStringLiteral(" Selected modules: ") + ids.join(QStringLiteral(", ")) +
         QStringLiteral(". AUTO wallpaper: ") + trueOrFalse(usesAutoWallpaper_) + QStringLiteral("; animation: ") +
         trueOrFalse(usesAnimation_) + QLatin1Char('.');
}

AIControlReply DesktopOnboardingController::handleOrientationCommand(const QString& command,
                                                                     const AIControlArguments& arguments) {
  // The commands below use model_ without testing it again, so this check has to stay ahead of
  // them all.
  if (!panel_ || !voiceOrientation_ || !model_) {
    return std::unexpected(AIAppControlError::unavailable(onboardingText("Voice orientation is not active.")));
  }
  if (command == QLatin1String("status")) return orientationStatusText();
  if (command == QLatin1String("present_modules")) {
    showVoiceModuleChooser();
    return orientationStatusText();
  }
  if (command == QLatin1String("select")) return selectOrientationModules(arguments);
  // Answered with guidance alone: neither command changes the stage, so a call for a screen leaves
  // the desktop as it is.
  if (command == QLatin1String("screen") || command == QLatin1String("next")) {
    return onboardingText(
        "Stay on the voice desktop. Explain the requested topic verbally; no graphical onboarding screens are used.");
  }
  if (command == QLatin1String("backdrop")) return setOrientationBackdrop(arguments);
  if (command == QLatin1String("apply")) return applyOrientation();
  if (command == QLatin1String("complete")) return completeOrientation();
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unsupported orientation command")));
}

// The new layout is known only once the model has placed the modules, so it is applied first and
// judged afterwards. The earlier layout is therefore taken before the change. With no validator
// installed, every placement is accepted.
bool DesktopOnboardingController::applyVoiceModuleSelection(const DesktopModuleSet& modules) {
  auto& model = *model_;
  const auto kept = model.desktopLayout(DesktopDisplayContext::primary);
  model.showDesktopModules(modules, std::nullopt);
  const auto placed = model.desktopLayout(DesktopDisplayContext::primary);
  // The desktop's fit check decides; a refused layout goes back as it was.
  if (model.desktopLayoutFitValidator && !model.desktopLayoutFitValidator(placed, DesktopDisplayContext::primary)) {
    model.applyDesktopLayout(kept);
    return false;
  }
  return true;
}

AIControlReply DesktopOnboardingController::selectOrientationModules(const AIControlArguments& arguments) {
  const auto listed = requiredStringArgument("modules", arguments);
  if (!listed) return std::unexpected(listed.error());
  DesktopModuleOrder modules;
  // The whole list is read before anything changes, so one unknown id refuses the call with the
  // desktop untouched. Repeats collapse onto the first mention: ids A, B, A give A, B.
  for (const auto& piece : listed->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString id = trimmedOfBlanks(piece);
    const auto module = fromRawValue<DesktopModule>(id);
    if (!module) return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown module: ") + id));
    if (!modules.contains(*module)) modules.append(*module);
  }
  // Arrivals begin before the layout changes, and each one begun is followed by placeVoiceModule()
  // with the outcome, also when the layout was refused.
  for (const auto module : modules) beginVoiceArrival(module);
  const DesktopModuleSet chosen(modules.begin(), modules.end());
  const bool fits = applyVoiceModuleSelection(chosen);
  for (const auto module : modules) placeVoiceModule(module, fits);
  // Leaves before the flags and the selection are set, so after a refusal both still describe the
  // restored layout.
  if (!fits) return std::unexpected(AIAppControlError::unavailable(chooserRefusalText()));
  if (setupStage_ != DesktopSetupStage::modules) {
    voiceChangedLayout_ = true;
    originalVisibility_ = true;
  }
  setSelectedModules(chosen);
  return orientationStatusText();
}

AIControlReply DesktopOnboardingController::setOrientationBackdrop(const AIControlArguments& arguments) {
  // Each choice applies as it is read: a good `auto` stays before a bad `animation`.
  const auto automatic = optionalBoolArgument("auto", arguments);
  // Three outcomes are told apart: an error ends the command, an absent argument leaves the
  // setting alone, and a value is applied. The first star opens the result and the second the
  // optional inside it, so an explicit false still counts as a value.
  if (!automatic) return std::unexpected(automatic.error());
  if (*automatic) {
    setUsesAutoWallpaper(**automatic);
    model_->setAutomaticallyMatchesSystemWallpaperAppearance(**automatic);
  }
  const auto animation = optionalBoolArgument("animation", arguments);
  if (!animation) return std::unexpected(animation.error());
  if (*animation) {
    const bool enabled = **animation;
    setUsesAnimation(enabled);
    // Edits the configuration in place, so only isEnabled changes and the rest of the user's
    // animation settings stay.
    model_->modifyDesktopAnimatedWallpaper(
        [enabled](DesktopAnimatedWallpaperConfiguration& configuration) { configuration.isEnabled = enabled; });
  }
  return applyOrientation();
}

// Sends nothing to the model, because the select and backdrop commands have already applied their
// changes. It only marks the layout as changed by voice and reports the status.
AIControlReply DesktopOnboardingController::applyOrientation() {
  // In the modules screen the graphical setup's own confirmation applies.
  if (setupStage_ != DesktopSetupStage::modules) {
    voiceChangedLayout_ = true;
    originalVisibility_ = true;
  }
  return orientationStatusText();
}

AIControlReply DesktopOnboardingController::completeOrientation() {
  // A repeated "complete" drops the earlier timer, so the 30 seconds count again from the latest
  // call.
  voiceWrapUpTask_.reset();
  QPointer<DesktopOnboardingController> self(this);
  // Whichever comes first finishes; the other finds the panel gone.
  if (auto* voice = orientationVoice()) {
    // The completion is set before the idle check, so it is already in place if the voice has
    // nothing left to play.
    voice->setOrientationPlaybackCompletion([self] {
      if (self && self->panel_) self->finish();
    });
    voice->completeOrientationPlaybackIfIdle();
  }
  // A limit for closing speech that never reports its end; with no voice at all, this timer alone
  // ends the orientation.
  voiceWrapUpTask_ = clock_->startTimer(30, [self] {
    if (self) self->finish();
  });
  return onboardingText(
      "Orientation completed. The call will end when the queued closing speech finishes. Do not repeat the "
      "conclusion.");
}

QCoro::Task<AIAppActionResult> DesktopOnboardingController::handleOrientationToolCall(AIWorkspaceToolCall call,
                                                                                      AIToolProgress progress,
                                                                                      std::stop_token stop) {
  // The controller is handed over as a QPointer held by the coroutine, because it may be destroyed
  // while the call is waiting; the pointer then reads as null.
  return routeOrientationToolCall(this, std::move(call), std::move(progress), std::move(stop));
}

// Refuses calls outside an orientation or off the offered list, then sorts the rest. The
// onboarding commands and memory actions are answered in their own branches; reads and other app
// control go on to the ordinary route, with the chooser's marks updated before and after. Since
// the controller can disappear at any co_await, self is tested again before it is used after one.
QCoro::Task<AIAppActionResult> DesktopOnboardingController::routeOrientationToolCall(
    QPointer<DesktopOnboardingController> self, AIWorkspaceToolCall call, AIToolProgress progress,
    std::stop_token stop) {
  const auto ended = [] { return AIToolFailure{onboardingText("Voice orientation has ended.")}; };
  if (!self || !self->panel_ || !self->voiceOrientation_ || !self->model_) co_return std::unexpected(ended());
  using Action = AIWorkspaceToolCall::Action;
  // The orientation offers reads, module control and the two learning memory tools; nothing else runs.
  constexpr std::array offered{Action::readAppData, Action::controlApp, Action::learnUserMemory,
                               Action::recallUserMemory};
  if (std::ranges::find(offered, call.action) == offered.end()) {
    co_return std::unexpected(AIToolFailure{onboardingText("The voice orientation does not offer this tool.")});
  }
  const bool controls = call.action == Action::controlApp;
  const QString command = call.command.value_or(QString());
  std::optional<DesktopModule> arriving;
  if (call.action == Action::readAppData) {
    // A list of scopes takes precedence over the single scope. Naming the modules scope opens the
    // chooser once, and the read itself still goes down the ordinary route below.
    const QStringList names = call.scopes ? *call.scopes : QStringList{call.scope.value_or(QString())};
    for (const auto& name : names) {
      if (appDataScopeFromName(name) == AIAppDataScope::modules) {
        self->showVoiceModuleChooser();
        break;
      }
    }
  } else if (controls && call.module == QLatin1String("onboarding")) {
    AppModel& model = *self->model_;
    if (model.aiModuleActivityHandler) model.aiModuleActivityHandler(true);
    // Taken before the command runs, so the wait further down can take in the changes the command
    // makes.
    const auto changes = UserDefaults::changeCount();
    // A call without a command is treated as "status", and missing arguments become an empty
    // object.
    const auto reply = self->handleOrientationCommand(call.command.value_or(QStringLiteral("status")),
                                                      call.arguments.value_or(AIJSONValue::object()));
    // Ends the activity begun above for failed commands too, which is why it comes before the
    // reply is examined. The model is looked up again instead of relying on the earlier reference.
    if (self->model_ && self->model_->aiModuleActivityHandler) self->model_->aiModuleActivityHandler(false);
    if (!reply) co_return std::unexpected(orientationToolFailure(reply.error()));
    // What the assistant is told is done is on disk first.
    const QString text = *reply;
    // If saving fails the assistant gets a failure, even though the command itself succeeded. Only
    // local values are used after this wait, so the controller need not still exist.
    if (const auto saved = co_await UserDefaults::allSynchronized(changes); !saved) {
      co_return std::unexpected(AIToolFailure{unsavedChangeMessage(saved.error())});
    }
    co_return text;
  } else if (controls) {
    // Only these two commands get an arrival mark; the other layout commands just refresh the
    // selection afterwards. An unknown module id leaves arriving empty, and the ordinary route
    // still gives the answer.
    if ((command == QLatin1String("show") || command == QLatin1String("move")) && call.module) {
      arriving = fromRawValue<DesktopModule>(*call.module);
      if (arriving) self->beginVoiceArrival(*arriving);
    }
  } else if (isUserMemoryAction(call.action)) {
    // An installed memoryTools handler takes precedence; otherwise the model's chat session does
    // the work. Either way the branch returns, so memory calls never reach the ordinary route.
    if (self->memoryTools) {
      auto remembering = self->memoryTools(std::move(call));
      co_return co_await std::move(remembering);
    }
    auto* chat = dynamic_cast<AIChatSessionModel*>(self->model_->aiChatSession());
    if (!chat) co_return std::unexpected(AIToolFailure{QStringLiteral("The Orvanta AI session is no longer available.")});
    auto remembering = chat->performMemoryAction(std::move(call));
    co_return co_await std::move(remembering);
  }

  auto routing = self->ordinaryToolRoute ? self->ordinaryToolRoute(call, *self->model_, std::move(progress))
                                         : performAppToolCall(call, *self->model_, std::move(progress), stop);
  const auto reply = co_await std::move(routing);
  // The tool has already run, so its result is still passed on; only the updates to the controller
  // are dropped.
  if (!self) {
    if (!reply) co_return std::unexpected(orientationToolFailure(reply.error()));
    co_return *reply;
  }
  if (!reply) {
    if (arriving) {
      // The call failed, so the mark set by beginVoiceArrival() is withdrawn. A copy is edited and
      // given to the setter, leaving the marks of other arriving modules as they were.
      auto marks = self->voiceArrivingModules_;
      marks.erase(*arriving);
      self->setVoiceArrivingModules(std::move(marks));
    }
    co_return std::unexpected(orientationToolFailure(reply.error()));
  }
  if (controls && changesLayout(command)) {
    if (self->setupStage_ != DesktopSetupStage::modules) {
      self->voiceChangedLayout_ = true;
      self->originalVisibility_ = true;
    }
    // The selection is read from the layout, not worked out from the command, so it matches what
    // the model really shows.
    if (self->model_) self->setSelectedModules(self->model_->desktopLayout(DesktopDisplayContext::primary).visibleModules);
  }
  // Runs only after a successful reply and closes the arrival begun before the call.
  if (arriving) self->placeVoiceModule(*arriving, true);
  co_return *reply;
}

void DesktopOnboardingController::pushOrientationStatus() {
  // While the voice is still starting, nothing is sent.
  if (!voiceOrientation_ || voiceStarting_) return;
  // Going through the command handler brings its panel and model checks along; a refusal simply
  // means there is nothing to announce.
  const auto status = handleOrientationCommand(QStringLiteral("status"), AIJSONValue::object());
  if (!status) return;
  // Delivered on the next turn; an orientation ended by then hears nothing.
  QPointer<DesktopOnboardingController> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, text = *status] {
        // The state is checked again because it may have changed while the call was queued. The
        // text is the one captured when the push was made, so it describes the screen at that
        // moment.
        if (!self || !self->voiceOrientation_ || !self->model_) return;
        if (auto* voice = self->orientationVoice()) voice->describeOnboardingScreen(text);
      },
      Qt::QueuedConnection);
}

}  // namespace Orvanta
