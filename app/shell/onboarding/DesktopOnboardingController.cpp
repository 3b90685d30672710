#include "app/shell/onboarding/DesktopOnboardingController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/interfaces/games/MoonLanderSessionControlling.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/model/AppModel.h"
#include "app/shell/onboarding/OnboardingUserDesktop.h"
#include "app/shell/wallpapers/views/DesktopWallpaperTintController.h"
#include "app/shell/wallpapers/views/WindowOcclusion.h"

namespace Orvanta {

namespace {

const QString tourVersionKey = QStringLiteral("desktopGuidedTourVersion");
const QString recommendationKey = QStringLiteral("tessarineHasShownWallpaperRecommendation");

// The built-in panel's connector names.
bool isBuiltInName(const QString& name) {
  return name.startsWith(QLatin1String("eDP")) || name.startsWith(QLatin1String("LVDS")) ||
         name.startsWith(QLatin1String("DSI"));
}

QList<OnboardingScreen> applicationScreens() {
  QList<OnboardingScreen> result;
  for (const auto* screen : QGuiApplication::screens()) {
    result.append({screen->geometry(), isBuiltInName(screen->name())});
  }
  return result;
}

int applicationMainScreen() {
  const auto all = QGuiApplication::screens();
  return static_cast<int>(all.indexOf(QGuiApplication::primaryScreen()));
}

// The terrain shows through the chooser: it must not count as covering it.
void markSeeThrough(QWidget& panel) {
  if (auto* window = panel.windowHandle()) window->setProperty(seeThroughWindowProperty, true);
}

QRect bottomStrip(const QRect& screen) {
  // 24 above the screen's bottom edge, centred.
  return {screen.center().x() - 250 + (screen.width() % 2 == 0 ? 1 : 0), screen.bottom() + 1 - 24 - 100, 500, 100};
}

DesktopAnimatedWallpaperConfiguration calmTerrain(DesktopAnimatedWallpaperConfiguration configuration,
                                                  bool raisesOpacity) {
  configuration.isEnabled = true;
  configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
  if (raisesOpacity) configuration.opacity = std::max(configuration.opacity, 0.25);
  return configuration;
}

}  // namespace

QString onboardingText(const char* source) {
  return QCoreApplication::translate("Orvanta::DesktopOnboarding", source);
}

DesktopTourStepTexts desktopTourStepTexts(DesktopTourStep step) {
  switch (step) {
    case DesktopTourStep::welcome:
      return {"Make room for your day.", "A quick tour of Orvanta",
              "Your tools live quietly on the desktop. Take a quick look around, then make it yours."};
    case DesktopTourStep::layout:
      return {"A place for everything.", "Sort / edit layout",
              "Enable sort / edit mode at the top of the module stack. Click + at the bottom of a stack to add any "
              "module. Drag modules to reorder them or move them between sides. Remove one with ×, then choose the "
              "checkmark to finish."};
    case DesktopTourStep::presets:
      return {"One desktop. Three ways.", "Switch your saved layout",
              "The three dots switch between saved layouts. Set up different spaces for focus, creating, and "
              "everyday life. Your layout changes are remembered automatically."};
    case DesktopTourStep::wallpaper:
      return {"Start with your backdrop.", "Settings → General → Layout · Solid wallpaper",
              "In Settings → General → Layout, choose Light Gray or Dark Gray, or use AUTO to follow your computer’s "
              "appearance. Keep your own wallpaper and adjust the tint for easy-to-read modules."};
    case DesktopTourStep::animation:
      return {"A little atmosphere.", "Settings → General → Layout · Animated wallpaper",
              "In the same Layout settings, enable Animated wallpaper and choose a scene. Tune its intensity to suit "
              "your space. Motion pauses when hidden or when Reduce Motion is enabled."};
    case DesktopTourStep::expand:
      return {"Small until you need more.", "Click a module title to expand",
              "Click a module’s title or its expand control to open a larger workspace. Your compact desktop stays "
              "within reach."};
    case DesktopTourStep::search:
      return {"Find it. Open it.", "Search desktop modules",
              "Type a module name in the Module field and choose a result. Orvanta opens its expanded workspace and "
              "adds it to your desktop if it was hidden."};
    case DesktopTourStep::fullDesktop:
      return {"Give your work the whole desktop.", "Exit Rado Redozuz",
              "This is the real Media Editor in Rado Redozuz. Open a module, then choose Rado Redozuz to spread out. "
              "Use Exit Rado Redozuz to return. Your media stays untouched during this preview."};
    case DesktopTourStep::voice:
      return {"Say what you want to do.", "Dictate a message in AI Chat",
              "In AI Chat, enable Voice Mode to talk and control modules, or use the microphone to dictate a "
              "message. Try “Open the Media Editor” or “Show the Moon.”"};
  }
  return {"", "", ""};
}

std::optional<DesktopTourStep> desktopTourStep(int rawValue) {
  if (rawValue < 0 || rawValue >= static_cast<int>(desktopTourSteps.size())) return std::nullopt;
  return desktopTourSteps[static_cast<std::size_t>(rawValue)];
}

#define ORVANTA_ONBOARDING_SETTER(Type, name, setter) \
  ORVANTA_OBSERVED_SETTER(DesktopOnboardingController, Type, name, setter)
ORVANTA_ONBOARDING_SETTER(DesktopTourStep, step, setStep)
ORVANTA_ONBOARDING_SETTER(OptionalDesktopSetupStage, setupStage, setSetupStage)
ORVANTA_ONBOARDING_SETTER(DesktopModuleSet, selectedModules, setSelectedModules)
ORVANTA_ONBOARDING_SETTER(bool, usesAutoWallpaper, setUsesAutoWallpaper)
ORVANTA_ONBOARDING_SETTER(bool, usesAnimation, setUsesAnimation)
ORVANTA_ONBOARDING_SETTER(OptionalText, setupError, setSetupError)
ORVANTA_ONBOARDING_SETTER(bool, didPersonalize, setDidPersonalize)
ORVANTA_ONBOARDING_SETTER(OptionalText, voiceError, setVoiceError)
ORVANTA_ONBOARDING_SETTER(bool, voiceOrientation, setVoiceOrientation)
ORVANTA_ONBOARDING_SETTER(bool, voiceStarting, setVoiceStarting)
ORVANTA_ONBOARDING_SETTER(bool, isArrangingModules, setIsArrangingModules)
ORVANTA_ONBOARDING_SETTER(bool, voiceModuleChooserVisible, setVoiceModuleChooserVisible)
ORVANTA_ONBOARDING_SETTER(DesktopModuleSet, voiceArrivingModules, setVoiceArrivingModules)
ORVANTA_ONBOARDING_SETTER(VoiceModuleFlights, voiceFlights, setVoiceFlights)
ORVANTA_ONBOARDING_SETTER(OptionalRect, target, setTarget)
#undef ORVANTA_ONBOARDING_SETTER

DesktopOnboardingController::DesktopOnboardingController(UserDefaults& defaults, std::shared_ptr<Clock> clock,
                                                         QObject* parent)
    : QObject(parent),
      screens(applicationScreens),
      pointerLocation([] { return QCursor::pos(); }),
      mainScreenIndex(applicationMainScreen),
      defaults_(defaults),
      clock_(std::move(clock)) {
  step_ = DesktopTourStep::welcome;
  setupStage_ = DesktopSetupStage::launch;
  usesAutoWallpaper_ = true;
  usesAnimation_ = true;
}

DesktopOnboardingController::~DesktopOnboardingController() {
  stopVoiceOrientation();
  voicePlacementTasks_.clear();
  if (chooserTint_) chooserTint_->removePanels();
  if (chooserPanel_) delete chooserPanel_.data();
  if (panel_) delete panel_.data();
}

QString DesktopOnboardingController::moduleRefusalText() {
  return onboardingText("These modules need more room. Remove a few to fit your desktop; you can add more later.");
}

QString DesktopOnboardingController::chooserRefusalText() { return onboardingText("These modules do not fit."); }

DesktopLayoutPreset DesktopOnboardingController::primaryLayout() const {
  return model_ ? model_->desktopLayout(DesktopDisplayContext::primary) : DesktopLayoutPreset{};
}

void DesktopOnboardingController::openPanel(const QRect& frame, const QString& title, int level) {
  auto* panel = new TourPanel();
  panel->setWindowTitle(title);
  panel->setLevel(level);
  panel->setGeometry(frame);
  QPointer<DesktopOnboardingController> self(this);
  panel->onEscape = [self] {
    if (self) self->finish();
  };
  panel_ = panel;
  if (makePanelContent) panel->setContent(makePanelContent(*this, *panel));
  panel->show();
  panel->raise();
  panel->activateWindow();
}

void DesktopOnboardingController::closePanel() {
  QObject::disconnect(keyboardReclaim_);
  auto* panel = panel_.data();
  panel_ = nullptr;
  if (!panel) return;
  panel->hide();
  panel->onEscape = {};
  // The content may be the sender of the click that ends the run.
  panel->deleteLater();
  if (auto waiting = std::exchange(whenPanelCloses, {})) {
    QTimer::singleShot(0, this, std::move(waiting));
  }
}

void DesktopOnboardingController::begin(AppModel& model, bool forceSetup) {
  if (panel_) return;
  const auto all = screens ? screens() : QList<OnboardingScreen>{};
  if (all.isEmpty()) return;
  const QPoint pointer = pointerLocation ? pointerLocation() : QPoint();
  auto chosen = std::ranges::find_if(all, [pointer](const auto& screen) { return screen.frame.contains(pointer); });
  QRect frame;
  if (chosen != all.end()) {
    frame = chosen->frame;
  } else {
    const int main = mainScreenIndex ? mainScreenIndex() : -1;
    frame = main >= 0 && main < all.size() ? all[main].frame : all.front().frame;
  }
  if (settingsWindow_) settingsWindow_->close();

  model_ = &model;
  // Kept until the run ends: a run cut short gives the desktop back.
  keepUserDesktop(model.defaults(), currentUserDesktop(model, true));
  setupScreenFrame_ = frame;
  originalFullDesktop_ = model.fullDesktopModule();
  originalVisibility_ = model.showsDesktopTemperaturePanel();
  model.setShowsDesktopTemperaturePanel(true);
  model.exitFullDesktop();

  setStep(DesktopTourStep::welcome);
  setSetupStage(DesktopSetupStage::launch);
  setTarget(std::nullopt);
  setDidPersonalize(false);
  graphicalModuleDraft_.reset();
  voiceChangedLayout_ = false;
  setVoiceError(std::nullopt);
  setSetupError(std::nullopt);

  DesktopModuleSet shown;
  const auto layout = model.desktopLayout(DesktopDisplayContext::primary);
  for (const auto module : model.desktopModuleOrder()) {
    if (module != DesktopModule::rorirEvizar && layout.isVisible(module)) shown.insert(module);
  }
  setSelectedModules(std::move(shown));

  if (model.defaults().boolValue(recommendationKey)) {
    setUsesAutoWallpaper(model.automaticallyMatchesSystemWallpaperAppearance());
    setUsesAnimation(model.desktopAnimatedWallpaper().isEnabled);
  } else {
    setUsesAutoWallpaper(true);
    setUsesAnimation(true);
  }

  // A run that finished before gets the tour of the controls without the setup.
  const bool toursOnly = !forceSetup && defaults_.integer(tourVersionKey) >= 1;
  if (toursOnly) setSetupStage(std::nullopt);
  openPanel(frame, onboardingText("Welcome to Orvanta"), 4);
  if (toursOnly) show(DesktopTourStep::layout);
}

void DesktopOnboardingController::show(DesktopTourStep newStep) {
  const bool changesFullDesktop = (step_ == DesktopTourStep::fullDesktop) != (newStep == DesktopTourStep::fullDesktop);
  if (step_ == DesktopTourStep::fullDesktop && model_) model_->exitFullDesktop();
  restoreRaisedWindows();
  setStep(newStep);
  setTarget(std::nullopt);
  if (newStep == DesktopTourStep::fullDesktop && model_) model_->showFullDesktop(DesktopModule::videoEditor);
  if (panel_) {
    panel_->raise();
    panel_->activateWindow();
    if (changesFullDesktop) keepKeyboardOnPanel();
  }
  scheduleTargetRefresh();
  pushOrientationStatus();
}

void DesktopOnboardingController::registerAnchor(QWidget& view, DesktopTourStep step) {
  auto& table = anchors_[step];
  table.removeAll(QPointer<QWidget>());
  if (!table.contains(&view)) table.append(&view);
  scheduleTargetRefresh();
}

void DesktopOnboardingController::scheduleTargetRefresh() {
  if (!panel_ || refreshQueued_) return;
  refreshQueued_ = true;
  // One refresh for every anchor that enters or moves in this turn.
  QTimer::singleShot(0, this, [this] {
    refreshQueued_ = false;
    refreshTarget();
  });
}

void DesktopOnboardingController::refreshTarget() {
  if (isArrangingModules_ || !panel_) return;
  if (setupStage_ == DesktopSetupStage::voiceDesktop || setupStage_ == DesktopSetupStage::modules) return;
  const QRect panelFrame = panel_->frameGeometry();
  const auto screenRect = [](const QWidget& view) { return QRect(view.mapToGlobal(QPoint(0, 0)), view.size()); };
  QWidget* chosen = nullptr;
  if (const auto found = anchors_.find(step_); found != anchors_.end()) {
    for (const auto& view : found->second) {
      // isVisible: the view and every ancestor up to its shown window.
      if (view && view->window() && view->window()->isVisible() && view->isVisible() &&
          screenRect(*view).intersects(panelFrame)) {
        chosen = view;
        break;
      }
    }
  }
  if (!chosen) {
    setTarget(std::nullopt);
    return;
  }
  QWidget* window = chosen->window();
  if (std::ranges::none_of(raisedWindows_, [window](const auto& raised) { return raised.window == window; })) {
    QWindow* native = window->windowHandle();
    const Qt::WindowFlags flags = native ? native->flags() : window->windowFlags();
    raisedWindows_.push_back({window, flags});
    // The native window's flags alone: a widget's flag change would remap it.
    if (native) native->setFlags(flags | Qt::WindowStaysOnTopHint);
    window->raise();
    // The panel's level 4 keeps it over the floating window.
    panel_->raise();
    panel_->activateWindow();
  }
  const QRect control = screenRect(*chosen);
  const QRect spot(control.left() - panelFrame.left(), control.top() - panelFrame.top(), control.width(),
                   control.height());
  if (target_ != spot) setTarget(spot);
}

void DesktopOnboardingController::restoreRaisedWindows() {
  for (const auto& raised : std::exchange(raisedWindows_, {})) {
    if (!raised.window) continue;
    if (QWindow* native = raised.window->windowHandle()) native->setFlags(raised.flags);
  }
}

void DesktopOnboardingController::keepKeyboardOnPanel() {
  // The full-desktop window is mapped after this turn and takes the keyboard
  // then: the first of our windows to take it hands it back to the panel.
  QObject::disconnect(keyboardReclaim_);
  keyboardReclaim_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
    if (!panel_) {
      QObject::disconnect(keyboardReclaim_);
      return;
    }
    if (!focused || focused == panel_->windowHandle()) return;
    QObject::disconnect(keyboardReclaim_);
    panel_->raise();
    panel_->activateWindow();
  });
}

void DesktopOnboardingController::finish() {
  if (!panel_) return;
  restoreRaisedWindows();
  setTarget(std::nullopt);
  if (isArrangingModules_) {
    hideVoiceModuleChooser();
    if (auto restore = std::exchange(arrangementRestore_, {})) restore();
    setIsArrangingModules(false);
    closePanel();
    if (model_) forgetUserDesktop(model_->defaults());
    model_ = nullptr;
    if (settingsWindow_) {
      settingsWindow_->show();
      settingsWindow_->raise();
      settingsWindow_->activateWindow();
    }
    return;
  }
  stopVoiceOrientation();
  leaveVoiceDesktop();
  closePanel();
  if (model_) {
    if (originalFullDesktop_) {
      model_->showFullDesktop(*originalFullDesktop_);
    } else {
      model_->exitFullDesktop();
    }
    model_->setShowsDesktopTemperaturePanel(originalVisibility_);
    forgetUserDesktop(model_->defaults());
  }
  const bool personalized = didPersonalize_ || voiceChangedLayout_;
  if (personalized) emit personalizedDesktopDidOpen();
  auto finished = std::exchange(onFinish, {});
  onPersonalize = {};
  if (finished) finished(personalized);
  model_ = nullptr;
  // The suite's timed write takes it to disk, on its writer thread.
  [[maybe_unused]] auto stored = defaults_.set(tourVersionKey, static_cast<std::int64_t>(currentTourVersion));
}

void DesktopOnboardingController::leaveAtQuit() {
  if (!panel_) return;
  // An arrangement, a personalised setup and the tour of the controls end as
  // always: what they leave is the user's.
  if (isArrangingModules_ || didPersonalize_ || !setupStage_) {
    finish();
    return;
  }
  // A setup left before its end is not finished: it comes back at the next
  // launch, and the desktop is the user's own again.
  stopVoiceOrientation();
  leaveVoiceDesktop();
  closePanel();
  onFinish = {};
  onPersonalize = {};
  if (model_) {
    if (const auto kept = keptUserDesktop(model_->defaults())) restoreUserDesktop(*model_, *kept);
    if (originalFullDesktop_) model_->showFullDesktop(*originalFullDesktop_);
    forgetUserDesktop(model_->defaults());
  }
  model_ = nullptr;
}

void DesktopOnboardingController::recoverLeftRun(AppModel& model) {
  if (panel_) return;
  const auto kept = keptUserDesktop(model.defaults());
  if (!kept) return;
  restoreUserDesktop(model, *kept);
  forgetUserDesktop(model.defaults());
}

void DesktopOnboardingController::personalize() {
  if (!model_ || didPersonalize_) return;
  auto& model = *model_;
  // The fit check is the desktop's; a refused choice goes back to the modules.
  DesktopLayoutPreset chosen = graphicalModuleDraft_.value_or(model.desktopLayout(DesktopDisplayContext::primary));
  chosen.visibleModules = selectedModules_;
  if (model.desktopLayoutFitValidator && !model.desktopLayoutFitValidator(chosen, DesktopDisplayContext::primary)) {
    setSetupError(moduleRefusalText());
    beginModulesStage();
    return;
  }
  model.showDesktopModules(selectedModules_, graphicalModuleDraft_);
  setSetupError(std::nullopt);
  setDidPersonalize(true);
  originalVisibility_ = true;
  originalFullDesktop_.reset();
  if (onPersonalize) onPersonalize();
  if (!model_) return;
  // Stored before the matching below runs, so the built-in picture never
  // brings its default terrain over "Animation off".
  const bool animates = usesAnimation_;
  model.modifyDesktopAnimatedWallpaper(
      [animates](DesktopAnimatedWallpaperConfiguration& configuration) { configuration.isEnabled = animates; });
  model.setAutomaticallyMatchesSystemWallpaperAppearance(usesAutoWallpaper_);
  // The chosen desktop is the user's from here on.
  forgetUserDesktop(model.defaults());
  [[maybe_unused]] auto stored = model.defaults().set(recommendationKey, true);
  setSetupStage(DesktopSetupStage::personalizing);
}

void DesktopOnboardingController::chooseStarterDesktop(std::optional<StarterDesktop> starter) {
  if (!model_ || didPersonalize_ || isArrangingModules_) return;
  stopVoiceOrientation();
  leaveVoiceDesktop();
  setVoiceError(std::nullopt);
  setSetupStage(DesktopSetupStage::intro);
  const auto base = model_->desktopLayout(DesktopDisplayContext::primary);
  if (starter) {
    graphicalModuleDraft_ = applied(*starter, base);
  } else {
    graphicalModuleDraft_ = DesktopLayoutPreset{{}, base.moduleSides, base.moduleOrder};
  }
  goToSetupStage(DesktopSetupStage::modules);
}

void DesktopOnboardingController::beginModulesStage() {
  if (setupStage_ == DesktopSetupStage::modules) {
    showVoiceModuleChooser();
    return;
  }
  stageVoiceDesktop(false);
  if (graphicalModuleDraft_ && model_) {
    model_->applyDesktopLayout(*graphicalModuleDraft_);
    setSelectedModules(graphicalModuleDraft_->visibleModules);
  }
  showVoiceModuleChooser();
}

void DesktopOnboardingController::goToSetupStage(DesktopSetupStage stage) {
  if (stage == DesktopSetupStage::modules) {
    beginModulesStage();
  } else {
    leaveVoiceDesktop();
    setSetupStage(stage);
  }
  pushOrientationStatus();
}

DesktopModuleOrder DesktopOnboardingController::selectedModulesInDesktopOrder() const {
  const DesktopModuleOrder base = graphicalModuleDraft_ ? graphicalModuleDraft_->moduleOrder
                                  : model_              ? model_->desktopModuleOrder()
                                                        : desktopModuleAllCases();
  DesktopModuleOrder result;
  for (const auto module : base) {
    if (selectedModules_.contains(module)) result.append(module);
  }
  return result;
}

QString DesktopOnboardingController::sideLabel(DesktopModule module) const {
  DesktopSide side = DesktopSide::left;
  if (graphicalModuleDraft_) {
    const auto found = graphicalModuleDraft_->moduleSides.find(module);
    side = found == graphicalModuleDraft_->moduleSides.end() ? DesktopSide::right : found->second;
  } else if (model_) {
    side = model_->side(module);
  }
  return side == DesktopSide::right ? onboardingText("Right") : onboardingText("Left");
}

bool DesktopOnboardingController::isStagingDesktop() const {
  return isArrangingModules_ || setupStage_ == DesktopSetupStage::voiceDesktop ||
         setupStage_ == DesktopSetupStage::modules;
}

void DesktopOnboardingController::stageVoiceDesktop(bool forVoice) {
  if (!model_ || isStagingDesktop()) return;
  auto& model = *model_;
  const auto layout = model.desktopLayout(DesktopDisplayContext::primary);
  const auto animated = model.desktopAnimatedWallpaper();
  const auto weather = model.desktopWeatherWallpaper();
  QPointer<DesktopOnboardingController> self(this);
  QPointer<AppModel> weakModel(&model);
  voiceDesktopRestore_ = [self, weakModel, forVoice, layout, animated, weather] {
    if (!self || !weakModel) return;
    if (!(forVoice && self->voiceChangedLayout_)) {
      weakModel->applyDesktopLayout(layout);
      weakModel->setDesktopAnimatedWallpaper(animated);
      weakModel->setDesktopWeatherWallpaper(weather);
    }
    weakModel->setIsVoiceOnboardingDesktop(false);
    if (weakModel->hasModuleCreator() && weakModel->moduleCreator()) weakModel->moduleCreator()->setOnboardingHiddenIDs({});
    if (weakModel->desktopMonitorConfigurationHandler) weakModel->desktopMonitorConfigurationHandler();
  };

  model.setIsVoiceOnboardingDesktop(true);
  model.collapseModule(std::nullopt);
  if (model.moonLander) model.moonLander->dismiss();
  model.showDesktopModules({}, std::nullopt);
  setSelectedModules({});
  if (model.moduleCreator()) {
    QSet<QUuid> created;
    for (const auto& module : model.moduleCreator()->document().installed) created.insert(module.id);
    model.moduleCreator()->setOnboardingHiddenIDs(std::move(created));
  }
  model.setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::off);
  model.setDesktopAnimatedWallpaper(calmTerrain(animated, true));
  if (model.desktopMonitorConfigurationHandler) model.desktopMonitorConfigurationHandler();

  setSetupStage(forVoice ? DesktopSetupStage::voiceDesktop : DesktopSetupStage::modules);
  if (panel_) panel_->setLevel(0);
  // The staged desktop has nothing to point at yet: a target left from the
  // setup window would ring a spot on the cleared desktop.
  setTarget(std::nullopt);
  restoreRaisedWindows();
  if (panel_ && setupScreenFrame_) panel_->setGeometry(bottomStrip(*setupScreenFrame_));
}

void DesktopOnboardingController::leaveVoiceDesktop() {
  if (setupStage_ == DesktopSetupStage::modules) {
    graphicalModuleDraft_ = model_ ? std::optional(primaryLayout()) : std::nullopt;
  }
  hideVoiceModuleChooser();
  if (auto restore = std::exchange(voiceDesktopRestore_, {})) restore();
  if (panel_) {
    panel_->setLevel(4);
    if (setupScreenFrame_) panel_->setGeometry(*setupScreenFrame_);
  }
}

void DesktopOnboardingController::arrangeModules(AppModel& model, DesktopDisplayContext context) {
  if (panel_) return;
  const auto all = screens ? screens() : QList<OnboardingScreen>{};
  if (all.isEmpty()) return;
  const auto builtIn = std::ranges::find_if(all, &OnboardingScreen::isBuiltIn);
  qsizetype base = builtIn != all.end() ? builtIn - all.begin() : (mainScreenIndex ? mainScreenIndex() : -1);
  if (base < 0 || base >= all.size()) base = 0;
  qsizetype other = -1;
  for (qsizetype index = 0; index < all.size(); ++index) {
    if (index != base) {
      other = index;
      break;
    }
  }
  qsizetype chosen = base;
  if (context == DesktopDisplayContext::external && other >= 0) chosen = other;
  if (context == DesktopDisplayContext::primary && model.desktopDisplayMode() == DesktopDisplayMode::externalOnly &&
      other >= 0) {
    chosen = other;
  }
  // Hidden, not closed: a closed settings window is deleted, and the
  // arrangement brings it back when it ends.
  if (settingsWindow_) settingsWindow_->hide();

  model_ = &model;
  keepUserDesktop(model.defaults(), currentUserDesktop(model, false));
  arrangementContext_ = context;
  setupScreenFrame_ = all[chosen].frame;
  setSetupStage(std::nullopt);
  setVoiceError(std::nullopt);
  setSelectedModules(model.desktopLayout(context).visibleModules);

  QPointer<AppModel> weakModel(&model);
  arrangementRestore_ = [weakModel, animated = model.desktopAnimatedWallpaper(),
                         weather = model.desktopWeatherWallpaper(), reordering = model.isReorderingDesktopModules(),
                         full = model.fullDesktopModule()] {
    if (!weakModel) return;
    weakModel->setDesktopAnimatedWallpaper(animated);
    weakModel->setDesktopWeatherWallpaper(weather);
    weakModel->setIsReorderingDesktopModules(reordering);
    if (full) weakModel->showFullDesktop(*full);
  };
  setIsArrangingModules(true);

  model.setShowsDesktopTemperaturePanel(true);
  model.exitFullDesktop();
  model.collapseModule(std::nullopt);
  model.setIsReorderingDesktopModules(true);
  model.setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::off);
  model.setDesktopAnimatedWallpaper(calmTerrain(model.desktopAnimatedWallpaper(), false));

  openPanel(bottomStrip(*setupScreenFrame_), onboardingText("Arrange modules"), 0);
  showVoiceModuleChooser();
}

DesktopModuleOrder DesktopOnboardingController::voiceChooserModules() const {
  DesktopModuleOrder result;
  std::optional<DesktopLayoutPreset> arranged;
  if (isArrangingModules_ && model_) arranged = model_->desktopLayout(arrangementContext_);
  for (const auto module : desktopModuleAllCases()) {
    if (arranged && arranged->isVisible(module)) continue;
    result.append(module);
  }
  return result;
}

bool DesktopOnboardingController::usesDarkChooser() const {
  // The appearance setting, not what the desktop reads: the chooser's tint
  // over a custom picture (or, without a compositor, its opaque panel) puts
  // the names on the matching shade.
  return !model_ || model_->usesDarkDesktopAppearance();
}

QColor DesktopOnboardingController::chooserForegroundColor() const {
  return usesDarkChooser() ? QColor(Qt::white) : QColor(Qt::black);
}

QColor DesktopOnboardingController::chooserBackgroundColor() const {
  return usesDarkChooser() ? QColor(Qt::black) : QColor(Qt::white);
}

QColor DesktopOnboardingController::chooserAccentColor() const {
  return usesDarkChooser() ? QColor::fromRgbF(0.39f, 0.82f, 1.0f) : QColor::fromRgbF(0.0f, 0.34f, 0.48f);
}

// An arrangement, the modules stage or the voice desktop.
bool DesktopOnboardingController::isInChooserContext() const {
  return isArrangingModules_ || setupStage_ == DesktopSetupStage::modules ||
         setupStage_ == DesktopSetupStage::voiceDesktop;
}

void DesktopOnboardingController::showVoiceModuleChooser() {
  if (!isInChooserContext() || voiceModuleChooserVisible_ || !setupScreenFrame_) return;
  voiceChooserShownAt_ = clock_->uptime();
  setVoiceModuleChooserVisible(true);
  updateChooserBackdrop();
  const QRect screen = *setupScreenFrame_;
  const int width = static_cast<int>(std::min(0.38 * screen.width(), 420.0));
  const int height = static_cast<int>(0.66 * screen.height());
  if (!makeChooserContent) return;
  auto* panel = makeChooserContent(*this);
  if (!panel) return;
  panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  panel->setAttribute(Qt::WA_ShowWithoutActivating);
  panel->setWindowTitle(onboardingText("Voice module chooser"));
  panel->setGeometry(screen.center().x() - width / 2 + 1, screen.top() + 22, width, height);
  panel->show();
  // It belongs with the desktop being arranged, whichever workspace shows it.
  showOnAllDesktops(*panel);
  markSeeThrough(*panel);
  chooserPanel_ = panel;
  if (!makeFlightContent || !composites()) return;
  if (auto* flights = makeFlightContent(*this)) {
    // Unmanaged: a window manager's frame around it would take the clicks
    // meant for the chooser below, whatever the window's own input shape.
    flights->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint |
                            Qt::X11BypassWindowManagerHint);
    flights->setAttribute(Qt::WA_ShowWithoutActivating);
    flights->setAttribute(Qt::WA_TransparentForMouseEvents);
    flights->setWindowTitle(onboardingText("Module flights"));
    // It shows itself while a flight runs.
    flights->setGeometry(screen);
    flightPanel_ = flights;
  }
}

void DesktopOnboardingController::installChooserBackdrop(DesktopBackdrop& backdrop) {
  chooserTint_ = std::make_unique<DesktopWallpaperTintController>(backdrop);
  chooserTint_->update(DesktopWallpaperTintStyle::off, DesktopWallpaperTintScope::fullScreen, 0.22);
}

void DesktopOnboardingController::updateChooserBackdrop() {
  if (!voiceModuleChooserVisible_) return;
  const auto pictures = desktopPictures ? desktopPictures() : std::vector<std::filesystem::path>{};
  const bool custom = model_ && model_->wallpaperService && model_->wallpaperService->containsCustomPicture(pictures);
  chooserBackdropStyle_ = !custom           ? DesktopWallpaperTintStyle::off
                          : usesDarkChooser() ? DesktopWallpaperTintStyle::dark
                                              : DesktopWallpaperTintStyle::white;
  if (!chooserTint_) return;
  chooserTint_->update(chooserBackdropStyle_, DesktopWallpaperTintScope::fullScreen, 0.8);
  if (chooserTint_->isDashboardVisible != custom) {
    chooserTint_->isDashboardVisible = custom;
    chooserTint_->refresh();
  }
}

void DesktopOnboardingController::hideVoiceModuleChooser() {
  if (chooserTint_ && chooserTint_->isDashboardVisible) {
    chooserTint_->isDashboardVisible = false;
    chooserTint_->refresh();
  }
  chooserBackdropStyle_ = DesktopWallpaperTintStyle::off;
  voicePlacementTasks_.clear();
  setVoiceArrivingModules({});
  setVoiceFlights({});
  setVoiceModuleChooserVisible(false);
  for (auto* slot : {&chooserPanel_, &flightPanel_}) {
    if (auto* panel = slot->data()) {
      *slot = nullptr;
      panel->hide();
      panel->deleteLater();
    }
  }
  voiceModuleFrames_.clear();
  voiceNameFrames_.clear();
}

double DesktopOnboardingController::chooserBackdropAmount(std::optional<double> seconds) const {
  if (!voiceModuleChooserVisible_) return 0;
  if (!seconds) return 0.18;
  const double t = std::clamp((*seconds - voiceChooserShownAt_) / 0.9, 0.0, 1.0);
  return 0.18 * t * t * (3 - 2 * t);
}

void DesktopOnboardingController::sessionActivityChanged(const QString& reason, bool suspended) {
  if (suspended) {
    suspendedSessionReasons_.insert(reason);
  } else {
    suspendedSessionReasons_.remove(reason);
  }
  Q_EMIT sessionActivityReported(reason, suspended);
}

void DesktopOnboardingController::reportModuleFrame(DesktopModule module, const QRectF& frame) {
  if (voiceModuleChooserVisible_) voiceModuleFrames_[module] = frame;
}

void DesktopOnboardingController::watchModuleChooser(QObject* context, std::function<void()> changed) {
  connect(this, &DesktopOnboardingController::voiceModuleChooserVisibleChanged, context, changed);
  connect(this, &DesktopOnboardingController::voiceArrivingModulesChanged, context, std::move(changed));
}

void DesktopOnboardingController::reportNameFrame(DesktopModule module, const QRectF& frame) {
  // A late layout of a closed chooser's row would outlive it into the next one.
  if (voiceModuleChooserVisible_) voiceNameFrames_[module] = frame;
}

void DesktopOnboardingController::beginVoiceArrival(DesktopModule module) {
  showVoiceModuleChooser();
  voicePlacementTasks_.erase(module);
  dropFlights(module);
  auto arriving = voiceArrivingModules_;
  arriving.insert(module);
  setVoiceArrivingModules(std::move(arriving));
}

void DesktopOnboardingController::dropFlights(DesktopModule module) {
  auto flights = voiceFlights_;
  flights.removeIf([module](const auto& flight) { return flight.module == module; });
  if (flights.size() != voiceFlights_.size()) setVoiceFlights(std::move(flights));
}

void DesktopOnboardingController::cancelPlacement(DesktopModule module) {
  voicePlacementTasks_.erase(module);
  dropFlights(module);
  auto arriving = voiceArrivingModules_;
  arriving.erase(module);
  setVoiceArrivingModules(std::move(arriving));
}

void DesktopOnboardingController::chooseVoiceModule(DesktopModule module, DesktopSide side) {
  if (!model_ || !isInChooserContext()) return;
  auto& model = *model_;
  if (isArrangingModules_) {
    if (model.desktopLayout(arrangementContext_).isVisible(module)) return;
    beginVoiceArrival(module);
    const bool added = model.placeModule(module, side, arrangementContext_);
    setVoiceError(added ? std::nullopt : std::optional(chooserRefusalText()));
    placeVoiceModule(module, added);
    return;
  }
  if (setupStage_ == DesktopSetupStage::modules && selectedModules_.contains(module) && model.side(module) == side) {
    model.setModule(module, false);
    auto selected = selectedModules_;
    selected.erase(module);
    setSelectedModules(std::move(selected));
    cancelPlacement(module);
    return;
  }
  beginVoiceArrival(module);
  const auto kept = model.desktopLayout(DesktopDisplayContext::primary);
  model.moveModule(module, std::nullopt, side);
  model.setModule(module, true);
  // The model never refuses for room: the desktop's fit check does.
  const auto placed = model.desktopLayout(DesktopDisplayContext::primary);
  const bool fits =
      !model.desktopLayoutFitValidator || model.desktopLayoutFitValidator(placed, DesktopDisplayContext::primary);
  if (!fits) {
    model.applyDesktopLayout(kept);
    setVoiceError(chooserRefusalText());
  }
  if (model.aiModuleActivityHandler) {
    model.aiModuleActivityHandler(true);
    model.aiModuleActivityHandler(false);
  }
  placeVoiceModule(module, fits);
}

void DesktopOnboardingController::placeVoiceModule(DesktopModule module, bool animated) {
  const auto context = isArrangingModules_ ? arrangementContext_ : DesktopDisplayContext::primary;
  if (animated && isInChooserContext() && model_ && setupScreenFrame_ && model_->desktopLayout(context).isVisible(module)) {
    if (!isArrangingModules_ && setupStage_ != DesktopSetupStage::modules) {
      voiceChangedLayout_ = true;
      originalVisibility_ = true;
    }
    setSelectedModules(model_->desktopLayout(context).visibleModules);
    const QRectF screen(*setupScreenFrame_);
    QPointer<DesktopOnboardingController> self(this);
    voicePlacementTasks_[module] = clock_->startTimer(0.08, [self, module, screen] {
      if (self) self->runPlacement(module, screen);
    });
    return;
  }
  auto arriving = voiceArrivingModules_;
  arriving.erase(module);
  setVoiceArrivingModules(std::move(arriving));
}

void DesktopOnboardingController::runPlacement(DesktopModule module, QRectF screen) {
  QRectF visible = screen;
  if (chooserPanel_) {
    const double inset = 0.08 * screen.height();
    visible = QRectF(chooserPanel_->geometry()).adjusted(0, inset, 0, -inset);
  }
  // Without a name in view it rises from just above the screen's centre.
  QRectF source(screen.center().x() - 120, screen.center().y() - 0.1 * screen.height() - 30, 240, 30);
  if (const auto name = voiceNameFrames_.find(module); name != voiceNameFrames_.end() && visible.contains(name->second)) {
    source = name->second;
  }
  const auto destination = voiceModuleFrames_.find(module);
  const bool flies = destination != voiceModuleFrames_.end() && destination->second.intersects(screen) &&
                     !(reducesMotion && reducesMotion()) && composites();
  if (!flies) {
    auto arriving = voiceArrivingModules_;
    arriving.erase(module);
    setVoiceArrivingModules(std::move(arriving));
    voicePlacementTasks_.erase(module);
    return;
  }
  auto flights = voiceFlights_;
  flights.append({QUuid::createUuid(), module, source, destination->second, clock_->uptime()});
  setVoiceFlights(std::move(flights));
  QPointer<DesktopOnboardingController> self(this);
  voicePlacementTasks_[module] = clock_->startTimer(0.85, [self, module] {
    if (self) self->landPlacement(module);
  });
}

// A clock timer may be replaced or dropped from its own callback.
void DesktopOnboardingController::landPlacement(DesktopModule module) {
  auto arriving = voiceArrivingModules_;
  arriving.erase(module);
  setVoiceArrivingModules(std::move(arriving));
  QPointer<DesktopOnboardingController> self(this);
  voicePlacementTasks_[module] = clock_->startTimer(1.07, [self, module] {
    if (self) self->endPlacement(module);
  });
}

void DesktopOnboardingController::endPlacement(DesktopModule module) {
  dropFlights(module);
  voicePlacementTasks_.erase(module);
}

}  // namespace Orvanta
