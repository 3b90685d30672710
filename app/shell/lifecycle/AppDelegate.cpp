#include "app/shell/lifecycle/AppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeDatabase>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/model/AppModel.h"
#include "app/shell/lifecycle/AppQuit.h"
#include "app/shell/lifecycle/DesktopWallpaperService.h"
#include "app/shell/updates/AppUpdateController.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/shell/desktop/DesktopBackdropShade.h"
#include "app/kit/desktop-panels/DesktopUnderlay.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/kit/windows/FirstFrame.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/kit/panels/FullDesktopMenuCoordinator.h"
#include "app/platform/desktop/SystemAppearance.h"
#include "app/shell/status-item/TessarineStatusItemController.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/kit/windows/WindowCoverage.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/synth/visualizers/SynthWallpaperInstrument.h"

namespace Orvanta {

namespace {
QPointer<AppModel>& sharedModelReference() {
  static QPointer<AppModel> model;
  return model;
}

// The image formats' plugins load on a worker once the columns and their
// cards are made, on a desktop whose wallpaper will load the OpenGL driver
// after them: their loader holds its lock while it opens them, which the
// driver's load can stretch to seconds behind the dynamic loader's lock,
// and every icon the main thread makes meanwhile (Rado Redozuz's menu bar
// makes one) waits for that lock. Every later driver load opens them first
// (whenOpenGLIsLoaded); a desktop without the wallpaper keeps their 1.2 MiB
// until one needs them.
// The OpenGL driver is not loaded here: on the columns' path its load held
// the loader's lock against the GUI thread's own library loads.
std::jthread startLaunchWarmUp() {
  return std::jthread([] { (void)QImageReader::supportedImageFormats(); });
}

// The mime database loads its files on first use, under a lock every later
// use waits on: a file panel, a drop or a media probe on the GUI thread would
// load it there. It loads on the pool once the columns are up.
void warmUpMimeDatabase() {
  QThreadPool::globalInstance()->start(
      [] { (void)QMimeDatabase().mimeTypeForFile(QStringLiteral("warm-up.txt"), QMimeDatabase::MatchExtension); });
}
}  // namespace

AppDelegate::AppDelegate(UserDefaults& positionDefaults, const ScreenProvider& screens, QObject* parent)
    : QObject(parent),
      desktopTemperaturePanel_(std::make_unique<DesktopTemperaturePanelController>(positionDefaults, screens)),
      desktopExpandedModulePanel_(std::make_unique<DesktopExpandedModulePanelController>(
          positionDefaults, screens,
          [](AppModel& model, QWidget* parent) { return new DesktopExpandedModuleRoot(model, parent); })),
      desktopFullDesktopPanel_(std::make_unique<DesktopFullDesktopPanelController>(screens)),
      desktopAIChatPanel_(std::make_unique<DesktopAIChatPanelController>(positionDefaults, screens)),
      desktopAudioVisualizerPanel_(std::make_unique<DesktopAudioVisualizerPanelController>(positionDefaults, screens)),
      desktopDJDeckPanel_(std::make_unique<DesktopDJDeckPanelController>(positionDefaults, screens)),
      desktopSynthesizerPanel_(std::make_unique<DesktopSynthesizerPanelController>(positionDefaults, screens)),
      desktopVideoEditorPanel_(std::make_unique<DesktopVideoEditorPanelController>(positionDefaults, screens)),
      automaticWallpaper_(std::make_unique<AutomaticWallpaperAppearance>(AutomaticWallpaperAppearance::Services{})),
      firstRunRecommendations_(std::make_unique<FirstRunRecommendations>()),
      desktopBackdrop_(std::make_unique<DesktopBackdrop>(nullptr,
                                                         [this] {
                                                           const bool dark = !connectedModel_ ||
                                                                             connectedModel_->usesDarkDesktopAppearance();
                                                           return DesktopWallpaperService::builtInGray(
                                                               dark ? DesktopWallpaperAppearance::dark
                                                                    : DesktopWallpaperAppearance::light);
                                                         })),
      wallpaperTint_(std::make_unique<DesktopWallpaperTintController>(*desktopBackdrop_)),
      animatedWallpaper_(
          std::make_unique<DesktopAnimatedWallpaperController>(*desktopBackdrop_, std::make_shared<SystemClock>())) {
  screens_ = &screens;
  for (const auto& screen : screens.screens()) onboardingScreenFrames_.append(screen.frame);
  weatherWallpaper_ = std::make_unique<DesktopWeatherWallpaperController>(*desktopBackdrop_);
  backdropShadeSettled_.setSingleShot(true);
  backdropShadeSettled_.setInterval(750);
  QObject::connect(&backdropShadeSettled_, &QTimer::timeout, this, &AppDelegate::updateBackdropShade);
  QObject::connect(desktopTemperaturePanel_.get(), &DesktopTemperaturePanelController::columnsLowered,
                   desktopBackdrop_.get(), [backdrop = desktopBackdrop_.get()] { backdrop->restack(); });
  occlusion_ = std::make_unique<WindowOcclusion>([this] {
    animatedWallpaper_->occlusionChanged();
    weatherWallpaper_->occlusionChanged();
    SynthVisualizerEnvironment::shared().coverageMayHaveChanged();
    WindowCoverage::shared().mayHaveChanged();
  });
  const auto covered = [occlusion = occlusion_.get()](QWindow* window) { return occlusion->isCovered(window); };
  SynthVisualizerEnvironment::shared().setCoverage(covered);
  WindowCoverage::shared().setAnswer(covered);
  setUsageWindowCoverage(covered);
  animatedWallpaper_->isScreenVisible = [this](QScreen* screen) { return occlusion_->isVisible(screen); };
  weatherWallpaper_->isScreenVisible = animatedWallpaper_->isScreenVisible;
  const bool reducesMotion = desktopInterfaceDisablesAnimations();
  animatedWallpaper_->setReducesMotion(reducesMotion);
  SynthVisualizerEnvironment::shared().setReducesMotion(reducesMotion);
  animationsWatch_ = watchDesktopInterfaceAnimations([this](bool disables) {
    animatedWallpaper_->setReducesMotion(disables);
    SynthVisualizerEnvironment::shared().setReducesMotion(disables);
  });
  makeTerminationPowerController = [] { return std::make_unique<KestrelwoodCore::PowerController>(); };
  if (qGuiApp) {
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) applicationDidBecomeActive();
    });
  }
  QObject::connect(firstRunRecommendations_.get(), &FirstRunRecommendations::isWallpaperOnboardingActiveChanged, this,
                   [this] {
                     automaticWallpaper_->isWallpaperOnboardingActive =
                         firstRunRecommendations_->isWallpaperOnboardingActive();
                   });
}

AppDelegate::~AppDelegate() {
  // The estimate goes with the delegate.
  SynthVisualizerEnvironment::shared().setCoverage({});
  WindowCoverage::shared().setAnswer({});
  setUsageWindowCoverage({});
}

AppModel* AppDelegate::connectedModel() const { return connectedModel_.data(); }

AppModel* AppDelegate::sharedModel() { return sharedModelReference().data(); }

void AppDelegate::applicationDidBecomeActive() {
  if (!sharedModel()) return;
  // On a later turn, as after the workspace's events: the user may have
  // picked a picture of their own while the application was in the back.
  QMetaObject::invokeMethod(
      this, [this] { automaticWallpaper_->verifyAutomaticWallpaperMatching(); }, Qt::QueuedConnection);
}

void AppDelegate::installAutomaticWallpaperServices(AutomaticWallpaperAppearance::Services services) {
  automaticWallpaper_ = std::make_unique<AutomaticWallpaperAppearance>(std::move(services));
  automaticWallpaper_->isWallpaperOnboardingActive = firstRunRecommendations_->isWallpaperOnboardingActive();
  if (!connectedModel_) return;
  automaticWallpaper_->observe(*connectedModel_);
  // Behind the columns, where the connection checked the pictures with
  // the services it had.
  if (connectedBehindColumns_) automaticWallpaper_->verifyAutomaticWallpaperMatching();
}

void AppDelegate::installAutomaticWallpaperServices(std::function<AutomaticWallpaperAppearance::Services()> make) {
  // The connection behind the columns has run (its launch turn may not
  // have ended): made now, as it would have made them.
  if (connectedBehindColumns_) {
    installAutomaticWallpaperServices(make());
  } else {
    makeAutomaticWallpaperServices_ = std::move(make);
  }
}

TessarineStatusItemController& AppDelegate::statusItemController() {
  if (!statusItemController_) {
    statusItemController_ = std::make_unique<TessarineStatusItemController>(makeSystemAppearance());
    QPointer<AppDelegate> delegate(this);
    statusItemController_->quitHandler = [delegate] {
      if (delegate && delegate->quitRequestHandler) {
        delegate->quitRequestHandler();
      } else {
        QCoreApplication::exit(0);
      }
    };
  }
  return *statusItemController_;
}

void AppDelegate::connect(AppModel& model) {
  sharedModelReference() = &model;
  if (connectedModel_ == &model) {
    statusItemController().configure(model);
    return;
  }
  connectedModel_ = &model;
  connectedBehindColumns_ = false;
  const bool firstFrameFirst = launchOrder == LaunchOrder::firstFrameFirst;
  desktopTemperaturePanel_->start(model, firstFrameFirst ? DesktopTemperaturePanelController::StartScope::firstColumn
                                                         : DesktopTemperaturePanelController::StartScope::allScreens);
  desktopTemperaturePanel_->setVisible(model.showsDesktopTemperaturePanel() && !model.fullDesktopModule());
  launchFramePending_ = firstFrameFirst;
  columnsFramePending_ = firstFrameFirst;
  columnsMadePending_ = firstFrameFirst;
  installDesktopHandlers(model);
  if (!firstFrameFirst) {
    connectBehindColumns(model);
    return;
  }
  // What the first column does not need waits until it is mapped: the
  // other columns and the rest of the connection.
  // Each in a turn of its own, so that no turn makes every column and panel.
  // The other columns come on the next turn: made without their cards, they
  // cost little, and waiting for the first column's frame only held them
  // back by a round trip to the X server and a paint. The rest of the
  // connection (the hidden panels, the status item, the backdrop) waits for
  // every column's first frame: its turns would come between the columns'
  // cards.
  QTimer::singleShot(0, this, [this] {
    if (terminating_) return;
    desktopTemperaturePanel_->showOtherColumns();
    afterFirstFrame(columnWindows(), this, [this] {
      columnsFramePending_ = false;
      for (auto& work : std::exchange(afterColumnsFramed_, {})) work();
    });
    behindColumnsPending_ = true;
    desktopTemperaturePanel_->afterColumnsMade([this] {
      columnsMadePending_ = false;
      for (auto& work : std::exchange(afterColumnsMade_, {})) work();
      afterFirstFrame(columnsShowingCards(), this, [this] {
        if (!std::exchange(behindColumnsPending_, false)) return;
        if (connectedModel_) connectBehindColumns(*connectedModel_);
        QTimer::singleShot(0, this, [this] {
          if (terminating_) return;
          launchFramePending_ = false;
          warmUpMimeDatabase();
          for (auto& work : std::exchange(afterLaunchFrame_, {})) work();
        });
      });
    });
  });
}

QList<QWidget*> AppDelegate::columnWindows() const {
  QList<QWidget*> columns;
  for (const auto& key : desktopTemperaturePanel_->panelKeys()) columns.append(desktopTemperaturePanel_->panel(key));
  return columns;
}

QList<QWidget*> AppDelegate::columnsShowingCards() const {
  QList<QWidget*> columns;
  for (const auto& key : desktopTemperaturePanel_->panelKeys()) {
    auto* column = desktopTemperaturePanel_->panel(key);
    // A column without cards paints nothing after its first frame: once
    // that is on screen it has nothing left to show.
    if (column->dashboard()->entryIDs().isEmpty() && column->testAttribute(Qt::WA_Mapped)) continue;
    columns.append(column);
  }
  return columns;
}

void AppDelegate::connectBehindColumns(AppModel& model) {
  connectedBehindColumns_ = true;
  if (auto make = std::exchange(makeAutomaticWallpaperServices_, {})) {
    automaticWallpaper_ = std::make_unique<AutomaticWallpaperAppearance>(make());
  }
  // The first-run recommendation decides the wallpaper until it has been
  // shown. It starts only after the connection's remaining work.
  firstRunRecommendations_->schedule(model);
  automaticWallpaper_->isWallpaperOnboardingActive = firstRunRecommendations_->isWallpaperOnboardingActive();
  statusItemController().configure(model);
  desktopExpandedModulePanel_->start(model);
  desktopFullDesktopPanel_->start(model);
  desktopAIChatPanel_->installPanel(model);
  desktopAudioVisualizerPanel_->install(model);
  desktopDJDeckPanel_->install(model);
  desktopSynthesizerPanel_->install(model);
  desktopVideoEditorPanel_->configure(model);
  if (auto* menus = desktopFullDesktopPanel_->menuCoordinator()) {
    QPointer<AppDelegate> delegate(this);
    menus->quitApplication = [delegate] {
      if (delegate && delegate->quitRequestHandler) {
        delegate->quitRequestHandler();
      } else {
        QCoreApplication::exit(0);
      }
    };
  }
  followUpdateAvailability();
  // A handler that ran before the panels were started updated none of them.
  fullDesktopPanelState_.reset();
  applyDashboardVisibility(model.showsDesktopTemperaturePanel());
  automaticWallpaper_->observe(model);
  automaticWallpaper_->verifyAutomaticWallpaperMatching();
  // Once per model: the work an update relaunch carried over.
  [[maybe_unused]] auto restoring = model.restoreUpdateWorkspace();
  // The backdrop's built-in gray is the appearance's; the shade read below
  // then reads the new one.
  QObject::connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, desktopBackdrop_.get(),
                   [backdrop = desktopBackdrop_.get()] { backdrop->appearanceChanged(); });
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::desktopWallpaperTintStyleChanged,
                      &AppModel::desktopAnimatedWallpaperChanged, &AppModel::desktopWeatherWallpaperChanged}) {
    QObject::connect(&model, signal, this, &AppDelegate::scheduleBackdropShade);
  }
  // A new picture or layer of the backdrop: the columns' ink follows it.
  QObject::connect(&DesktopUnderlay::shared(), &DesktopUnderlay::changed, this, &AppDelegate::scheduleBackdropShade,
                   Qt::UniqueConnection);
  scheduleBackdropShade();
}

void AppDelegate::scheduleBackdropShade() {
  QTimer::singleShot(0, this, &AppDelegate::updateBackdropShade);
  // Under a compositor the screen shows a change of ours (a new tint, a
  // backdrop window just mapped and not yet painted) only once it has drawn
  // its next frame: the screen is read again after that.
  if (desktopIsComposited()) backdropShadeSettled_.start();
}

void AppDelegate::updateBackdropShade() {
  if (!connectedModel_) return;
  std::optional<bool> dark;
  // A compositor shows the desktop's own picture: read off the screen where
  // no window stands (the AUTO wallpaper may not have been set, and then the
  // appearance setting does not describe it).
  if (desktopIsComposited()) {
    // A window of ours over a strip would be read as the desktop: the first
    // strip no window covers is read (the first-run setup covers the main
    // screen whole), and without one the reading stands until the next change.
    const auto backdrops = desktopBackdrop_->windows();
    const auto covered = [&backdrops](const QRect& strip) {
      for (const auto* window : QApplication::topLevelWidgets()) {
        // The backdrop's tint is part of the desktop the columns stand on.
        const bool isBackdrop = std::ranges::any_of(backdrops, [window](const auto* backdrop) {
          return static_cast<const QWidget*>(backdrop) == window;
        });
        if (!isBackdrop && window->isVisible() && window->geometry().intersects(strip)) return true;
      }
      return false;
    };
    QList<QScreen*> screens = QGuiApplication::screens();
    if (auto* primary = QGuiApplication::primaryScreen()) {
      screens.removeAll(primary);
      screens.prepend(primary);
    }
    bool read = false;
    for (const auto* screen : screens) {
      for (const QRect& strip : rootWindowStrips(*screen)) {
        if (read || covered(strip)) continue;
        read = true;
        if (const auto colour = rootWindowColor(*screen, strip)) dark = isDarkShade(*colour);
      }
    }
    if (!read) return;
  } else {
    const DesktopBackdropWindow* painting = nullptr;
    for (const auto* window : desktopBackdrop_->windows()) {
      if (!painting && window->isVisible()) painting = window;
    }
    if (painting) {
      dark = isDarkPicture(painting->picture());
      if (!dark && painting->fallback().isValid()) dark = isDarkShade(painting->fallback());
    } else if (const auto* screen = QGuiApplication::primaryScreen()) {
      if (const auto colour = rootWindowColor(*screen, rootWindowStrips(*screen).front())) dark = isDarkShade(*colour);
    }
  }
  connectedModel_->setDesktopBackdropIsDark(dark);
}

void AppDelegate::afterLaunchFrame(std::function<void()> work) {
  if (launchFramePending_) {
    afterLaunchFrame_.push_back(std::move(work));
  } else {
    work();
  }
}

void AppDelegate::afterColumnsFramed(std::function<void()> work) {
  if (columnsFramePending_) {
    afterColumnsFramed_.push_back(std::move(work));
  } else {
    work();
  }
}

void AppDelegate::afterColumnsMade(std::function<void()> work) {
  if (columnsMadePending_) {
    afterColumnsMade_.push_back(std::move(work));
  } else {
    work();
  }
}

void AppDelegate::followUpdateAvailability() {
  auto& updates = AppUpdateController::shared();
  // The workspace is saved before the update controller installs.
  updates.prepareForRestart = [] { return prepareForRestart(); };
  // The update badge makes its column taller: a layout pass whenever an
  // update appears or goes.
  auto apply = [delegate = QPointer<AppDelegate>(this), &updates] {
    if (!delegate) return;
    auto extras = delegate->desktopTemperaturePanel_->columnExtras();
    const bool available = updates.availableVersion().has_value();
    if (extras.updateAvailable == available) return;
    extras.updateAvailable = available;
    delegate->desktopTemperaturePanel_->setColumnExtras(extras);
  };
  QObject::connect(&updates, &AppUpdateController::availableVersionChanged, this, apply);
  apply();
}

void AppDelegate::installDesktopHandlers(AppModel& model) {
  QPointer<AppDelegate> delegate(this);
  QPointer<AppModel> weakModel(&model);
  model.desktopMonitorVisibilityHandler = [delegate, weakModel](bool visible) {
    if (delegate && weakModel) delegate->applyDashboardVisibility(visible);
  };
  model.desktopWallpaperTintHandler = [delegate](DesktopWallpaperTintStyle style, double opacity,
                                                 DesktopWallpaperTintScope scope) {
    if (delegate) delegate->wallpaperTint_->update(style, scope, opacity);
  };
  model.desktopAnimatedWallpaperHandler = [delegate, weakModel](const DesktopAnimatedWallpaperConfiguration&) {
    if (delegate && weakModel) delegate->applyAnimatedWallpaper(*weakModel);
  };
  weatherWallpaper_->setModel(&model);
  model.desktopWeatherWallpaperHandler = [delegate, weakModel] {
    if (!delegate || !weakModel) return;
    delegate->weatherWallpaper_->refresh();
    delegate->applyAnimatedWallpaper(*weakModel);
  };
  animatedWallpaper_->activityDidChange = [weakModel](bool active) {
    if (weakModel) weakModel->setAnimatedWallpaperActive(active);
  };
  if (auto* chat = dynamic_cast<AIChatSessionModel*>(model.aiChatSession())) {
    chat->thinkingActivityDidChange = [delegate](bool began) {
      if (delegate) delegate->animatedWallpaper_->moduleUse(began);
    };
  }
  // An assistant command running on a module counts as a use, as a reply in the making does.
  model.aiModuleActivityHandler = [delegate](bool began) {
    if (delegate) delegate->animatedWallpaper_->moduleUse(began);
  };
  // The live inputs are looked up at every frame: a service that is absent
  // (or gone) gives none.
  animatedWallpaper_->inputs.spectrum = [weakModel] {
    auto* service = weakModel ? dynamic_cast<SystemAudioVisualizerService*>(weakModel->systemAudioVisualizer())
                              : nullptr;
    return service ? service->levels() : std::vector<double>();
  };
  animatedWallpaper_->inputs.voiceLevel = [weakModel](double referenceSeconds) {
    auto* voice = weakModel ? dynamic_cast<XAIRealtimeVoiceModel*>(weakModel->xAIRealtimeVoice()) : nullptr;
    return voice ? voice->speechLightEnvelope().value(referenceSeconds) : 0.0;
  };
  animatedWallpaper_->inputs.lift = [](std::optional<double> uptimeSeconds) {
    auto* onboarding = existingDesktopOnboardingController();
    return onboarding ? onboarding->chooserBackdropAmount(uptimeSeconds) : 0.0;
  };
  // The synthesizer's instrument visualizer over the wallpaper: each layer
  // keeps its own states; a change of what it shows reaches every layer.
  if (auto* synthesizer = dynamic_cast<SynthesizerService*>(model.synthesizer())) {
    QPointer<SynthesizerService> service(synthesizer);
    animatedWallpaper_->inputs.instrument = [service]() -> std::unique_ptr<WallpaperInstrumentDrawing> {
      if (!service) return nullptr;
      return std::make_unique<SynthWallpaperInstrument>(*service);
    };
    for (auto signal : {&SynthesizerService::isActiveChanged, &SynthesizerService::expandedFeaturesActiveChanged,
                        &SynthesizerService::showsTracksChanged, &SynthesizerService::fullDesktopVisualizerActiveChanged,
                        &SynthesizerService::generatedVisualizerChanged, &SynthesizerService::soundChanged,
                        &SynthesizerService::abstractExpressionChanged})
      QObject::connect(synthesizer, signal, this, [delegate] {
        // The synthesizer's panels hide while a delegate goes, after its wallpaper.
        if (delegate && delegate->animatedWallpaper_) delegate->animatedWallpaper_->refreshInstrument();
      });
  }
  // The lander flies over the wallpaper; the keys it takes there are the
  // scenes' positional ones.
  animatedWallpaper_->inputs.landerKeyName = [](const QKeyEvent& event) { return landerKeyName(event); };
  animatedWallpaper_->setMoonLander(std::dynamic_pointer_cast<MoonLanderSession>(model.moonLander));
  applyAnimatedWallpaper(model);
  // The stored tint, before the dashboard shows it.
  wallpaperTint_->update(model.desktopWallpaperTintStyle(), model.desktopWallpaperTintScope(),
                         model.desktopWallpaperTintOpacity());
  model.automaticWallpaperAppearanceHandler = [delegate, weakModel](bool enabled) {
    if (delegate && weakModel) delegate->automaticWallpaper_->automaticMatchingDidChange(*weakModel, enabled);
  };
  model.desktopMonitorPositionHandler = [delegate](DesktopCorner corner) {
    if (delegate) delegate->desktopTemperaturePanel_->resetPositions(corner);
  };
  model.desktopMonitorGridSnappingHandler = [delegate](bool snaps) {
    if (delegate) delegate->desktopTemperaturePanel_->applyGridSnapping(snaps);
  };
  // A delegate that is gone no longer constrains the layout.
  model.desktopLayoutFitValidator = [delegate](const DesktopLayoutPreset& preset, DesktopDisplayContext context) {
    return !delegate || delegate->desktopTemperaturePanel_->canFit(preset, context);
  };
  model.desktopColumnDragBeganHandler = [delegate](DesktopSide side, const QString& screenID) {
    if (delegate) delegate->desktopTemperaturePanel_->beginColumnDrag(side, screenID);
  };
  model.desktopColumnDragEndedHandler = [delegate](DesktopSide side, const QString& screenID) {
    if (delegate) delegate->desktopTemperaturePanel_->endColumnDrag(side, screenID);
  };
  // The launcher's search finds built-in kinds through the desktop's search.
  model.moduleMenuSources.builtInModuleSearch = desktopModuleSearchResults;
  // The launcher lists the created modules of the library the model holds.
  model.moduleMenuSources.installedCreatedModules = [weakModel] {
    if (!weakModel || !weakModel->moduleCreator()) return QList<CreatedModuleMenuEntry>();
    return createdModuleMenuEntries(weakModel->moduleCreator()->document());
  };
  // Ctrl+K opens the status item's popover with its search field (also
  // before the launch has configured the status item).
  model.moduleSearchPresentationHandler = [delegate, weakModel] {
    if (!delegate || !weakModel) return;
    delegate->statusItemController().configure(*weakModel);
    delegate->statusItemController().showPopover();
  };
  model.desktopMonitorConfigurationHandler = [delegate, weakModel] {
    if (!delegate || !weakModel) return;
    delegate->desktopTemperaturePanel_->setVisible(weakModel->showsDesktopTemperaturePanel() &&
                                                   !weakModel->fullDesktopModule());
    delegate->desktopTemperaturePanel_->refreshPanels();
    delegate->updateModulePanels(weakModel->showsDesktopTemperaturePanel());
  };
}

void AppDelegate::applyAnimatedWallpaper(AppModel& model) {
  // Its windows, contexts and first frame come after the columns' frames.
  // Its render threads load the OpenGL driver then: a load beside the
  // columns' first frames held the dynamic loader's lock, which the GUI
  // thread's own plugin loads (icons, TLS) waited for.
  if (launchFramePending_ || animatedWallpaperWaits_) {
    if (animatedWallpaperWaits_) return;
    animatedWallpaperWaits_ = true;
    // Not beside the columns and their cards (which need none of them): its
    // loads took the cores and the loader's lock from the GUI thread while
    // it made them.
    if (model.desktopAnimatedWallpaper().isEnabled) {
      afterColumnsMade([this] {
        if (!launchWarmUp_.joinable()) launchWarmUp_ = startLaunchWarmUp();
      });
    }
    afterLaunchFrame([this] {
      afterFirstFrame(columnWindows(), this, [this] {
        animatedWallpaperWaits_ = false;
        if (connectedModel_) applyAnimatedWallpaper(*connectedModel_);
      });
    });
    return;
  }
  auto configuration = model.desktopAnimatedWallpaper();
  configuration.isEnabled =
      configuration.isEnabled && model.desktopWeatherWallpaper() == DesktopWeatherWallpaperMode::off;
  animatedWallpaper_->apply(std::move(configuration), model.usesDarkDesktopAppearance());
}

void AppDelegate::applyDashboardVisibility(bool visible) {
  const bool stacksVisible = visible && connectedModel_ && !connectedModel_->fullDesktopModule();
  desktopTemperaturePanel_->setVisible(stacksVisible);
  updateModulePanels(visible);
  if (wallpaperTint_->isDashboardVisible != visible) {
    wallpaperTint_->isDashboardVisible = visible;
    wallpaperTint_->refresh();
    weatherWallpaper_->refresh();
  }
  // Columns that were just shown sit above the backdrop again.
  desktopBackdrop_->restack();
}

void AppDelegate::updateModulePanels(bool dashboardIsVisible) {
  desktopExpandedModulePanel_->dashboardIsVisible = dashboardIsVisible;
  desktopExpandedModulePanel_->updatePresentation();
  desktopAIChatPanel_->dashboardIsVisible =
      dashboardIsVisible && connectedModel_ && !connectedModel_->fullDesktopModule();
  desktopAIChatPanel_->updateVisibility();
  desktopAudioVisualizerPanel_->dashboardIsVisible = desktopAIChatPanel_->dashboardIsVisible;
  desktopAudioVisualizerPanel_->updatePanelVisibility();
  desktopDJDeckPanel_->dashboardIsVisible = desktopAIChatPanel_->dashboardIsVisible;
  desktopDJDeckPanel_->updatePanelVisibility();
  desktopSynthesizerPanel_->dashboardIsVisible = desktopAIChatPanel_->dashboardIsVisible;
  desktopSynthesizerPanel_->updatePanelVisibility();
  // The editor's panel tells Rado Redozuz apart itself.
  desktopVideoEditorPanel_->dashboardIsVisible = dashboardIsVisible;
  desktopVideoEditorPanel_->updatePanel();
  const std::pair state(dashboardIsVisible, connectedModel_ ? connectedModel_->fullDesktopModule() : std::nullopt);
  if (fullDesktopPanelState_ == state) return;
  fullDesktopPanelState_ = state;
  desktopFullDesktopPanel_->dashboardIsVisible = dashboardIsVisible;
  desktopFullDesktopPanel_->updatePanel();
}

void AppDelegate::applicationDidChangeScreenParameters() {
  // Onboarding covers one screen's frame: a screen that comes, goes or moves
  // ends it; a changed work area alone does not.
  QList<QRectF> frames;
  for (const auto& screen : screens_->screens()) frames.append(screen.frame);
  const bool screensMoved = frames != onboardingScreenFrames_;
  if (screensMoved) {
    onboardingScreenFrames_ = std::move(frames);
    if (auto* onboarding = existingDesktopOnboardingController()) onboarding->finish();
  }
  if (desktopTemperaturePanel_->model()) desktopTemperaturePanel_->refreshPanels();
  wallpaperTint_->refresh();
  // Its layers cover whole screens, each drawn through its own GL window:
  // a changed work area alone (the window manager's panels, at every
  // start) leaves them as they are.
  if (screensMoved) animatedWallpaper_->rebuildWindows();
  weatherWallpaper_->refresh();
  desktopAudioVisualizerPanel_->keepPanelOnScreen();
  desktopFullDesktopPanel_->keepPanelOnScreen();
  desktopDJDeckPanel_->keepPanelOnScreen();
  desktopSynthesizerPanel_->keepPanelOnScreen();
  desktopVideoEditorPanel_->keepPanelOnScreen();
  // A display that comes or goes can change the closed-lid state.
  if (auto* model = sharedModel()) model->handlePowerEnvironmentChange();
  scheduleBackdropShade();
}

void AppDelegate::applicationWillTerminate() {
  terminating_ = true;
  backdropShadeSettled_.stop();
  // A quit between the launch's turns: the panels' teardown below expects
  // the connection the columns' first frame began.
  if (std::exchange(behindColumnsPending_, false) && connectedModel_) connectBehindColumns(*connectedModel_);
  if (auto* onboarding = existingDesktopOnboardingController()) onboarding->leaveAtQuit();
  if (statusItemController_) statusItemController_->tearDown();
  automaticWallpaper_->stop();
  // The backdrops from the top down, then the stacks they lie behind.
  weatherWallpaper_->removeWindows();
  animatedWallpaper_->removeWindows();
  wallpaperTint_->removePanels();
  desktopTemperaturePanel_->stop();
  desktopExpandedModulePanel_->orderOut();
  desktopAIChatPanel_->orderOut();
  desktopAudioVisualizerPanel_->orderOut();
  // Ordering the synthesizer out ends the notes its keys still hold.
  desktopSynthesizerPanel_->orderOut();
  desktopFullDesktopPanel_->releaseKeyboardNotes();
  desktopFullDesktopPanel_->restoreMenu();
  desktopFullDesktopPanel_->orderOut();
  // Ordering the deck out lets go of its trackpad capture first.
  desktopDJDeckPanel_->orderOut();
  desktopVideoEditorPanel_->shutdown();
  if (auto* model = sharedModel()) model->prepareForTermination();
  if (makeTerminationPowerController) {
    if (auto power = makeTerminationPowerController()) [[maybe_unused]] auto restored = power->restoreClosedLidSleep();
  }
}

}  // namespace Orvanta
