#include "app/shell/lifecycle/OrvantaApp.h"

#include <QApplication>
#include <QThreadPool>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/StaleTemporaries.h"
#include "core/platform/ApplicationSupport.h"
#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIModuleControlTextSources.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/control/AIOnboardingCommands.h"
#include "app/assistant/memory/AIMemoryStandardRules.h"
#include "app/assistant/memory/AIMemoryStore.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/arena-session/DivaderaSoundCues.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/platform/clocks/Clock.h"
#include "app/assistant/memory/AIUserMemoryStore.h"
#include "app/assistant/hosted/TessarineBillingConfiguration.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/native-engines/ModuleNativeLive.h"
#include "app/native-engines/views/ModuleNativeView.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/trackers/ModuleConnectionTransfer.h"
#include "app/created-modules/trackers/ModuleTrackerServices.h"
#include "app/created-modules/trackers/views/ModuleTrackerViews.h"
#include "app/commands/audio-game-control/AIAudioRecorderControl.h"
#include "app/audio/recorder/AudioRecorderService.h"
#include "app/audio/recorder/views/DesktopAudioRecorderModule.h"
#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/views/AudioVisualizerViews.h"
#include "app/commands/audio-game-control/AIDJDeckControl.h"
#include "app/commands/audio-game-control/AIGameTextSources.h"
#include "app/commands/audio-game-control/AISynthesizerControl.h"
#include "app/commands/media-access/AIFileAccessDialogs.h"
#include "app/commands/media-access/AIImageEditorControl.h"
#include "app/commands/media-access/AIMediaAccessTextSources.h"
#include "app/commands/scores/AISynthScoreTools.h"
#include "app/commands/media-control/AIRequestIntent.h"
#include "app/commands/media-control/AIVideoEditorControl.h"
#include "app/audio/dj-deck/DJControllerMIDI.h"
#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/audio/dj-deck/views/DJDeckViews.h"
#include "app/games/arena-views/DivaderaModuleViews.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/games/rally-views/RallyViews.h"
#include "app/media-editor/hosting/VideoEditorHostingViews.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/ImageEditorModuleViews.h"
#include "app/imaging/model-viewer/ModelViewerModel.h"
#include "app/imaging/model-viewer/views/ModelViewerModuleViews.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/timeline/VideoEditorThumbnailCache.h"
#include "app/media-editor/workbench/AudioExportOptionsView.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/assistant/prompts/AIAppDataPromptService.h"
#include "app/assistant/prompts/AIAppDataReading.h"
#include "app/assistant/prompts/AIChatDictationModel.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/assistant/voice/XAIRealtimeVoice.h"
#include "app/info/documents/DocumentsModel.h"
#include "app/info/documents/views/DocumentsModuleViews.h"
#include "app/info/flights/AviationstackFlightTracker.h"
#include "app/info/flights/views/FlightsViews.h"
#include "app/info/tides-quakes/RegionalEarthquakeClient.h"
#include "app/info/tides-quakes/views/TidesQuakesViews.h"
#include "app/info/astronomy/AstronomyInstallation.h"
#include "app/info/astronomy/views/AstronomyModuleViews.h"
#include "app/info/tides-quakes/RegionalTideClient.h"
#include "app/info/podcasts/PodcastCatcherInstallation.h"
#include "app/info/podcasts/views/PodcastModuleViews.h"
#include "app/info/todo/TodoModuleViews.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/info/vocabulary/views/VocabularyModuleViews.h"
#include "app/info/weather/WeatherPlaceSearch.h"
#include "app/info/weather/WeatherService.h"
#include "app/info/weather/views/WeatherModuleViews.h"
#include "app/info/x-feed/XPostClientInstallation.h"
#include "app/info/x-feed/views/XFeedModuleViews.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/reminders/ReminderNotificationService.h"
#include "app/platform/runtime/RuntimeLibrary.h"
#include "app/platform/desktop/SessionActivityEvents.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/shell/wallpapers/views/WeatherWallpaperMaps.h"
#include "app/platform/desktop/SingleInstance.h"
#include "app/platform/desktop/SystemAppearance.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/lifecycle/GameSessionMakers.h"
#include "app/agent-access/mcp/OrvanMCPInstallation.h"
#include "app/agent-access/capabilities/OrvanCapabilityInstallation.h"
#include "app/model/AppModel.h"
#include "app/shell/lifecycle/AppQuit.h"
#include "app/shell/lifecycle/FirstRunRecommendation.h"
#include "app/shell/lifecycle/CreatedModuleInstallDialog.h"
#include "app/shell/lifecycle/CreatedModulePlacement.h"
#include "app/shell/lifecycle/IssueReportConsentDialog.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/shell/lifecycle/AudioSelfTestMode.h"
#include "app/shell/lifecycle/DesktopWallpaperService.h"
#include "app/shell/lifecycle/DesktopWallpaperWorkspaceEvents.h"
#include "app/shell/lifecycle/LocationProvider.h"
#include "app/shell/lifecycle/ModuleCreatorServices.h"
#include "app/shell/lifecycle/SettingsSaveNotice.h"
#include "app/shell/settings/SettingsView.h"
#include "app/platform/desktop/ShowInFiles.h"
#include "app/shell/lifecycle/ApplicationIcon.h"
#include "app/shell/status-item/MenuBarContentView.h"
#include "app/shell/status-item/TessarineResourceReader.h"
#include "app/shell/desktop/ModuleSearchCommand.h"
#include "app/kit/symbols/ApplicationStyle.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/kit/controls/TourAnchor.h"
#include "app/shell/lifecycle/BundleSize.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/DesktopTourView.h"
#include "app/shell/updates/AppUpdateController.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/common/usage/UsageUpload.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/DesktopSynthesizerModule.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/interfaces/system/CalendarSyncServicing.h"
#include "app/system/ProcessThermalState.h"
#include "app/system/thermal/TemperatureHistoryView.h"

namespace Orvanta {

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop picks the byte up.
void forwardSignal(int signal) {
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

OrvantaApp::OrvantaApp() = default;

OrvantaApp::~OrvantaApp() {
  instanceService_.reset();
  // The delegate's panels and the windows refer to the model and the screens.
  installOpenSettingsAction({});
  installSharedScenes(nullptr);
  installAIAppDataCapturing(nullptr);
  installAIAppDataTextSources(nullptr);
  installIssueReportConsent({});
  searchCommands_.reset();
  scenes_.reset();
  quit_.reset();
  delegate_.reset();
  model_.reset();
  sessionActivity_.reset();
  usage_.reset();
  screens_.reset();
}

void OrvantaApp::watchTerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
    quit_->requestQuit();
  });
  struct sigaction action {};
  action.sa_handler = forwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  // The terminal it was started from closing: a quit, not a death that
  // drops the settings still waiting to be written.
  ::sigaction(SIGHUP, &action, nullptr);
}

void OrvantaApp::bringForward() {
  // A second launch brings the main window forward, a new one when the user
  // closed it. Nothing else is raised: the columns, the backdrop and the
  // desktop-level panels keep their own stacking under the user's windows.
  if (!scenes_) return;
  const auto open = scenes_->windows(AppScene::tessarineMain);
  if (open.empty()) {
    scenes_->openWindow(AppScene::tessarineMain);
  } else {
    QWidget* window = open.back();
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
  }
  // A first-run panel that is up stays over it and keeps the keyboard, as
  // does the audio self-test's window for the whole measurement.
  QWidget* inFront = audioSelfTestWindow();
  if (auto* onboarding = dynamic_cast<DesktopOnboardingController*>(existingDesktopOnboardingController());
      !inFront && onboarding) {
    inFront = onboarding->panel();
  }
  if (inFront) {
    inFront->raise();
    inFront->activateWindow();
  }
}

void OrvantaApp::afterLaunchFrame(std::function<void()> work) {
  if (launchStaged_) {
    delegate_->afterLaunchFrame(std::move(work));
  } else {
    heldForLaunchFrame_.push_back(std::move(work));
  }
}

int OrvantaApp::run() {
  endEventLoopOnlyOnRequest();
  installApplicationStyle();
  // Before the settings are read: two copies would overwrite each other's.
  auto instance = claimSingleInstance();
  if (!instance) {
    std::fprintf(stderr, "Orvanta: %s\n", instance.error().message.toLocal8Bit().constData());
    return instance.error().exitStatus;
  }
  instanceLock_ = std::move(*instance);
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, UserDefaults::defaultFolder());
  if (!defaults) {
    std::fprintf(stderr, "Orvanta: %s\n", std::string(message(defaults.error())).c_str());
    return 1;
  }
  defaults_ = std::move(*defaults);
  // A broken X connection (the server gone at the session's end, the client
  // killed) makes Qt end the process with exit() from its event loop: the
  // changes still waiting for the write timer are written on the way out.
  std::atexit([] { UserDefaults::synchronizeAll(); });
  settingsNotice_ = std::make_unique<SettingsSaveNotice>(*defaults_);
  auto services = AppModelServices::standard();
  services.tessarineResourceReader = std::make_shared<TessarineResourceReader>();
  services.billingClient = currentTessarineBillingClient(*defaults_);
  // Usage reports go to the hosted service only once its address is configured
  // and the user has agreed; without either nothing is sent.
  usage_ = std::make_shared<UsageAnalytics>(
      *defaults_, usageAnalyticsEndpoint(services.billingClient.configuration.baseURL),
      QCoreApplication::applicationVersion(), UsageAnalytics::currentOSMajor());
  services.usageRecorder = usage_;
  // The 3D model viewer is made on its first use, never at start.
  services.makeModelViewer = [] { return std::make_unique<ModelViewerModel>(); };
  // The rally session is made on first use, over the model's settings.
  services.makeRadaRozev = makeRadaRozevSession;
  // The arena session is made on first use; its relay client opens nothing
  // until the user hosts or joins a duel.
  services.makeDivaderaArena = [defaults = defaults_.get()]() -> std::unique_ptr<DivaderaSessionControlling> {
    auto clock = std::make_shared<SystemClock>();
    return std::make_unique<DivaderaSession>(clock, std::make_unique<GameRelaySession>(clock, gameRelayAddress(*defaults)),
                                             [clock] { return makeDivaderaCuePlayer(clock); });
  };
  // The documents model and its archive are made on first use; the archive
  // touches the disk only when an operation runs.
  services.makeDocuments = [](UserDefaults& defaults) -> std::unique_ptr<DocumentsControlling> {
    auto documents = DocumentsModel::standard(defaults, AppModel::documentArchiveRoot());
    // The assistant's import opens the same dialog as the card's import.
    documents->setFileChooser([](QString title, QString message) -> QCoro::Task<std::optional<QList<QUrl>>> {
      auto choosing =
          openFileDialog(nullptr, {.title = title, .message = message, .fileMode = QFileDialog::ExistingFiles});
      const QStringList chosen = co_await choosing;
      if (chosen.isEmpty()) co_return std::nullopt;
      QList<QUrl> urls;
      for (const QString& file : chosen) urls.append(QUrl::fromLocalFile(file));
      co_return urls;
    });
    return documents;
  };
  // The media editor is made on its first use (its card, the assistant, a
  // file drop); it then reads its archive or saves a new project.
  services.makeVideoEditor =
      [](std::optional<std::filesystem::path> projectsFolder) -> std::unique_ptr<VideoEditorControlling> {
    auto editor =
        std::make_unique<VideoEditorModel>(projectsFolder.value_or(VideoEditorProjectStore::defaultRootFolder()));
    // A moved file is found again only through this chooser.
    editor->setRelinkChooser([](QString title) -> QCoro::Task<std::optional<QUrl>> {
      auto choosing = openFileDialog(nullptr, {.title = title});
      const QStringList chosen = co_await choosing;
      co_return chosen.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(chosen.front()));
    });
    // The preview plays through the engine's player, made on the first item.
    editor->attachMediaPlayer();
    editor->setAudioExportPanel([](VideoEditorModel& model, std::optional<VideoEditorModel::ExportRange> range) {
      [[maybe_unused]] auto opening = AudioExportOptionsView::openExportPanel(model, range, QApplication::activeWindow());
    });
    return editor;
  };
  // The image editor: its worker touches the working folder only when the
  // editor is first shown (the session's restore) or an image arrives.
  services.imageEditor = std::make_unique<ImageEditorModel>(ImageEditorWorker::defaultDirectory());
  installImageEditorViews();
  // The one synthesizer: its settings persist and MIDI keyboards play it
  // once the columns are up (its input opens below).
  auto synthesizer = std::make_unique<SynthesizerService>(*defaults_, true, false);
  SynthInstrumentDesigning* soundDesigner = &synthesizer->soundDesigner();
  SynthesizerService* synthesizerService = synthesizer.get();
  services.synthesizer = std::move(synthesizer);
  // Its card, made when first shown.
  installSynthesizerViews();
  // The chat composer's dictation: on-device recognition of the microphone.
  services.workServices.aiChatDictation =
      std::make_unique<AIChatDictationModel>(AIChatDictationEnvironment::standard());
  // The realtime voice; the chat's voice controls show once it exists. Its
  // live back end speaks with the chat's prompt and module control's guides.
  {
    XAIRealtimeVoice::Dependencies voice;
    voice.liveVoiceGuides = moduleControlLiveVoiceGuides();
    voice.liveVoiceGuides.hostedClient = [defaults = defaults_.get()] { return currentTessarineBillingClient(*defaults); };
    voice.appDataReader = [](const AIAppDataSnapshot& snapshot,
                             const AIWorkspaceToolCall& call) -> std::expected<QString, QString> {
      if (call.scopes) {
        auto text = appDataBatchText(snapshot, *call.scopes);
        if (!text) return std::unexpected(message(text.error()));
        return *text;
      }
      auto text = appDataText(snapshot, call.scope);
      if (!text) return std::unexpected(message(text.error()));
      return *text;
    };
    // A full snapshot holds only a "not loaded" line for these, which would
    // send the model to read the same scope again: the tool route captures
    // them by name.
    voice.answersFromSnapshot = [](const AIWorkspaceToolCall& call) { return !readNeedsNamedCapture(call); };
    voice.usageRecorder = usage_;
    services.xAIRealtimeVoice = std::make_unique<XAIRealtimeVoice>(std::move(voice));
  }
  // The model viewer's views and its open dialog; made when first shown.
  installModelViewerViews();
  // The one podcast catcher and its card; nothing is fetched until asked.
  services.workServices.podcasts = makePodcastCatcher(*defaults_);
  installPodcastViews();
  // The todo list's card.
  installTodoModuleViews();
  // The astronomy workspace the atlas, the assistant and the restart share.
  services.workServices.astronomy = makeAstronomyWorkspace(KestrelwoodCore::dateNow());
  // The vocabulary study and its card.
  auto vocabularyStudy = VocabularyStudyModel::standard(*defaults_, services.billingClient);
  installVocabularyModuleViews(vocabularyStudy.get());
  installDocumentsModuleViews();
  services.workServices.vocabularyStudy = std::move(vocabularyStudy);
  // System audio from the default output's monitor, for the visualizer, the
  // animated wallpaper and the recorder; its card on the desktop.
  services.workServices.systemAudioVisualizer =
      std::make_unique<SystemAudioVisualizerService>(SystemAudioVisualizerService::standard());
  installAudioVisualizerViews();
  // The recorder: its start repairs the sessions a crash cut off; the
  // assistant's recorder commands reach it through module control.
  {
    auto recorderDependencies = AudioRecorderService::standard(defaults_.get());
    if (auto folder = services.recordingsFolder()) recorderDependencies.rootURL = std::move(*folder);
    recorderDependencies.revealInFiles = [](const std::vector<std::filesystem::path>& items) { showItemsInFiles(items); };
    recorderDependencies.startListing = [this](std::function<void()> work) { afterLaunchFrame(std::move(work)); };
    services.workServices.audioRecorder = std::make_unique<AudioRecorderService>(std::move(recorderDependencies));
  }
  installAudioRecorderControl();
  installAudioRecorderViews();
  // The two DJ decks; each connects to the sound server with its first track.
  services.workServices.djDeck = std::make_unique<DJDeckPlayer>();
  services.workServices.djScratchDeck = std::make_unique<DJDeckPlayer>();
  services.makeDJControllerMIDI = [](AppModel& owner) -> std::unique_ptr<DJControllerMIDIControlling> {
    DJControllerTarget target;
    target.deck = [&owner](int deck) -> DJDeckControlling* {
      const bool swapped = owner.djDeckRoleAssignment() == DJDeckRoleAssignment::swapped;
      return (deck == 0) != swapped ? owner.djDeck() : owner.djScratchDeck();
    };
    target.showsModule = [&owner] { return owner.showsDJDeckModule(); };
    target.setChannelVolume = [&owner](int deck, double volume) { owner.setDJChannelVolume(deck, volume); };
    target.setCrossfader = [&owner](double position) { owner.setDJCrossfader(position); };
    return std::make_unique<DJControllerMIDI>(std::move(target));
  };
  installDJDeckViews();
  installVideoEditorViews();
  // Tokens live as long as the run; the dialogs open over the active window.
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(*defaults_, std::make_shared<AIFileAccessDialogs>()));
  installVideoEditorControl();
  installImageEditorControl();
  installDJDeckControl();
  installGameControl();
  installSynthesizerControl();
  // The one chat session, on the AI Workspace; without a data folder there is
  // nowhere to keep conversations, so there is none.
  // Its memory lives in the same folder; the learn tool screens with the
  // memory's own rules. The read tool and the chat prompt come from the app
  // data, installed before any catalogue read or turn. Its turns pick
  // module-control guides per message and operate the modules through module
  // control, installed once the model exists.
  installMemorySanitiser();
  installAIToolDependencies(
      std::make_shared<AIAppDataToolDependencies>(std::make_shared<AISynthScoreToolDependencies>()));
  AIChatSessionModel* chatSession = nullptr;
  if (const auto workspaceRoot = AIWorkspaceService::defaultRootURL(); !workspaceRoot.empty()) {
    AIChatSessionDependencies dependencies{std::make_shared<AIMemoryStore>(workspaceRoot),
                                           std::make_shared<AIUserMemoryStore>(workspaceRoot), usage_,
                                           services.billingClient, nullptr};
    dependencies.memoryRules = std::make_shared<AIMemoryStandardRules>();
    dependencies.moduleControlGuidance = std::make_shared<AIModuleControlGuides>();
    dependencies.appDataPrompting = std::make_shared<AIAppDataChatPrompting>();
    dependencies.mediaRequestClassifier = std::make_shared<AIRequestIntentClassifier>();
    auto session = std::make_unique<AIChatSessionModel>(workspaceRoot, true, std::move(dependencies));
    session->setFileRevealer([](const std::filesystem::path& path) { showInFiles(path); });
    chatSession = session.get();
    services.aiChatSession = std::move(session);
  }
  // The created-module library beside the AI Workspace, made on its first
  // use. Its folder is taken with the links of the data root resolved here,
  // once: a home reached through a link still works, while a library folder
  // that later becomes a link is refused by the storage.
  bool hasModuleCreator = false;
  // The creator's requests reach the application model once it exists.
  auto creatorApplication = std::make_shared<QPointer<AppModel>>();
  if (const auto workspaceRoot = AIWorkspaceService::defaultRootURL(); !workspaceRoot.empty()) {
    std::error_code unresolved;
    auto dataRoot = std::filesystem::weakly_canonical(workspaceRoot.parent_path(), unresolved);
    if (unresolved) dataRoot = workspaceRoot.parent_path();
    auto creatorDependencies = moduleCreatorDependencies(creatorApplication, services.keychain);
    hasModuleCreator = true;
    services.workServices.makeModuleCreator =
        [folder = dataRoot / "Module Creator Prototype",
         dependencies = std::make_shared<ModuleCreatorModel::Dependencies>(std::move(creatorDependencies)),
         creatorApplication]() -> std::unique_ptr<ModuleCreatorControlling> {
      auto creator = std::make_unique<ModuleCreatorModel>(folder, *dependencies);
      followModuleCreatorLibrary(*creator, *creatorApplication);
      return creator;
    };
  }
  // The update controller reads its feed and signing key from the settings.
  AppUpdateController::installSharedEnvironment(
      [defaults = defaults_.get()] { return AppUpdateEnvironment::current(defaults); }, usage_);
  // The MCP endpoint: the model owns it and ends it at termination; it
  // serves once the model and the capability runtime exist.
  OrvanMCPControl* mcpControl = nullptr;
  if (chatSession) {
    auto control = makeMCPControl(chatSession->workspaceRootURL(), *defaults_, services.keychain);
    mcpControl = control.get();
    services.workServices.mcpControl = std::move(control);
  }
  // "Use Current Location" names the nearest town; the gazetteer opens its
  // data on the first request.
  OneShotLocationProvider::installPlacemarkLookup(gazetteerPlacemarkLookup());
  locationProvider_ = std::make_unique<OneShotLocationProvider>();
  weatherClient_ = std::make_unique<GazetteerWeatherLocationSearch>();
  model_ = std::make_unique<AppModel>(*defaults_, std::move(services));
  *creatorApplication = model_.get();
  // A change of the system thermal state is sampled and evaluated at once.
  QObject::connect(&ProcessThermalState::shared(), &ProcessThermalState::thermalStateDidChange, model_.get(),
                   &AppModel::thermalStateDidChange);
  // The wallpaper's seed shuffle makes sounds while the studio shows.
  model_->synthesizerSoundDesigner = soundDesigner;
  // The lander game lives as long as the model, its card with it.
  installMoonLanderViews(*model_);
  // The arena's card, panel and Rado Redozuz view; the session waits for the first of them.
  installDivaderaViews();
  installRallyViews();
  model_->locationProvider = locationProvider_.get();
  // Places typed for the weather are found in the same gazetteer.
  model_->weatherClient = weatherClient_.get();
  model_->weatherForecastService = std::make_shared<WeatherForecastService>();
  // The earthquake and flight cards share their clients with module
  // control; the JMA area map is made on the first lookup. The weather
  // wallpaper's maps use the weather views' services.
  DesktopWeatherWallpaperLayer::MapFactory weatherWallpaperMap;
  {
    auto* infoSession = new QNetworkAccessManager(model_.get());
    const ServiceHosts hosts = ServiceHosts::fromSettings(*defaults_);
    auto areas = std::make_shared<JMAForecastAreaMap>(infoSession, hosts, model_->clock(),
                                                      JMAForecastAreaMapFolders::standard());
    auto weatherServices = makeWeatherModuleServices(
        infoSession, hosts, areas, keyringWeatherKitCredentials(model_->keychain()), model_->clock(),
        QUrl(QString::fromLatin1(WeatherKitClient::publicOrigin)),
        [model = QPointer<AppModel>(model_.get())]() -> std::optional<QString> {
          if (!model || model->weatherCountryCode().isEmpty()) return std::nullopt;
          return model->weatherCountryCode();
        });
    weatherWallpaperMap = weatherWallpaperMaps(weatherServices, areas);
    installWeatherModuleViews(std::move(weatherServices));
    model_->earthquakeFeedClient =
        std::make_shared<RegionalEarthquakeClient>(infoSession, hosts, areas, model_->clock());
    installTidesQuakesViews();
    // The moon and tide cards and the atlas; the tide card shares the map.
    auto tideClient = std::make_shared<RegionalTideClient>(infoSession, hosts, areas);
    installAstronomyViews([tideClient](double latitude, double longitude, KestrelwoodCore::Date now,
                                       std::stop_token stop) { return tideClient->forecast(latitude, longitude, now, stop); },
                          tideClient->areaNotices());
    model_->flightTrackerClient = std::make_shared<AviationstackFlightTracker>(
        infoSession, hosts, AviationstackAPIKeyStore(model_->keychain(), AppModel::aviationstackAPIKeyStore()),
        model_->clock());
    installFlightsViews();
  }
  // The X feed's client reads its token from the model's keyring.
  model_->xPostClient = makeXPostClient(*defaults_, model_->keychain(), AppModel::xAPITokenStore());
  installXFeedViews();
  if (chatSession) chatSession->setAppActionPerformer(makeAppActionPerformer(*model_));
  // The desktop loads the library when its stacks appear.
  if (hasModuleCreator) {
    installModuleCreatorViews(*model_);
    installModuleTrackerViews();
    installModuleEngineViews();
    registerModuleCreatorDraftView(makeModuleCreatorDraftView);
  }
  // Module control, the voice and the MCP server read the app data through this.
  installAIAppDataCapturing(std::make_shared<AppModelAppDataCapturing>(*model_));
  installAIAppDataTextSources(std::make_shared<AIGameTextSources>(
      std::make_shared<AIMediaAccessTextSources>(std::make_shared<AIModuleControlTextSources>(model_.get()),
                                                 model_.get()),
      model_.get()));
  installIssueReportConsent(&askIssueReportConsent);
  installCreatedModuleInstallConsent(&askCreatedModuleInstallConsent);
  installInterleavedModuleMove([model = QPointer<AppModel>(model_.get())](QString moved, std::optional<QString> before,
                                                                         DesktopSide side) {
    return moveInterleavedModule(model, std::move(moved), std::move(before), side);
  });
  // The capability runtime works in the chat session's AI Workspace; agent
  // access comes back when the user left it on.
  if (chatSession) {
    capabilityAccess_ =
        installCapabilityRuntime(*model_, *defaults_, chatSession->workspaceRootURL(), chatSession->workspace());
  }
  if (mcpControl) installMCPServer(*mcpControl, *model_, capabilityAccess_);
  // Reminders go to the desktop's notification server; the shared calendar's
  // mirror has access once the calendar module provides its service.
  model_->reminderNotifications = std::make_shared<ReminderNotificationService>();
  if (const auto& make = installedCalendarSyncServiceMaker()) model_->calendarSyncService = make();
  screens_ = std::make_unique<QtScreenProvider>();
  delegate_ = std::make_unique<AppDelegate>(*defaults_, *screens_);
  delegate_->launchOrder = AppDelegate::LaunchOrder::firstFrameFirst;
  delegate_->weatherWallpaper().makeMap = std::move(weatherWallpaperMap);
  // The built-in gray pictures go wherever the running desktop keeps its picture.
  std::shared_ptr<DesktopPictureSettings> desktopPictures = makeDesktopPictureSettings();
  auto wallpapers = std::make_shared<DesktopWallpaperService>(
      desktopPictures, [] { return static_cast<int>(QGuiApplication::screens().size()); });
  model_->wallpaperService = wallpapers;
  delegate_->installDesktopPictures(desktopPictures);
  delegate_->installAutomaticWallpaperServices([desktopPictures, wallpapers] {
    return AutomaticWallpaperAppearance::Services{makeSystemAppearance(),
                                                  std::make_unique<SystemDesktopWorkspaceEvents>(desktopPictures),
                                                  [wallpapers] { return wallpapers->screenPictures(); }, {}};
  });
  connect(screens_.get(), &QtScreenProvider::screensChanged, delegate_.get(),
          &AppDelegate::applicationDidChangeScreenParameters, Qt::QueuedConnection);
  // Every quit request takes one path; termination then records the exit
  // first and takes the delegate's windows down after it.
  quit_ = std::make_unique<AppQuitController>();
  delegate_->quitRequestHandler = [this] { quit_->requestQuit(); };
  installDesktopOnboardingControllerMaker([this, wallpapers]() -> std::unique_ptr<DesktopOnboardingControlling> {
    auto controller = std::make_unique<DesktopOnboardingController>(*defaults_, model_->clock());
    installDesktopOnboardingViews(*controller);
    controller->installChooserBackdrop(delegate_->desktopBackdrop());
    controller->desktopPictures = [wallpapers] { return wallpapers->screenPictures(); };
    forEachShownTourAnchor(
        [&controller](QWidget& anchor, DesktopTourStep step) { controller->registerAnchor(anchor, step); });
    controller->measureInstalledBytes = [] {
      return applicationBundleSize(applicationFiles(QCoreApplication::applicationFilePath()));
    };
    // The personalised desktop comes in as the columns do at launch.
    connect(controller.get(), &DesktopOnboardingController::personalizedDesktopDidOpen, delegate_.get(),
            [delegate = delegate_.get(), model = model_.get()] {
              if (!model->fullDesktopModule()) delegate->desktopTemperaturePanel().replayLaunchReveal();
            });
    // A still terrain takes the chooser's settled lift as it opens or closes.
    connect(controller.get(), &DesktopOnboardingController::voiceModuleChooserVisibleChanged, delegate_.get(),
            [delegate = delegate_.get()] { delegate->animatedWallpaper().refreshStillFrames(); });
    return controller;
  });
  installTourAnchorSink({[](QWidget& anchor, DesktopTourStep step) {
                           if (auto* onboarding =
                                   dynamic_cast<DesktopOnboardingController*>(existingDesktopOnboardingController()))
                             onboarding->registerAnchor(anchor, step);
                         },
                         [] {
                           if (auto* onboarding =
                                   dynamic_cast<DesktopOnboardingController*>(existingDesktopOnboardingController()))
                             onboarding->scheduleTargetRefresh();
                         }});
  // Module control's "onboarding" commands go, as sent, to the orientation.
  installOnboardingCommandHandler([](const QString& command, const AIControlArguments& arguments) -> AIControlReply {
    auto* onboarding = dynamic_cast<DesktopOnboardingController*>(existingDesktopOnboardingController());
    if (!onboarding) {
      return std::unexpected(AIAppControlError::unavailable(onboardingText("Voice orientation is not active.")));
    }
    return onboarding->handleOrientationCommand(command, arguments);
  });
  delegate_->firstRunRecommendations().presentShowDesktopShortcutAlert = presentShowDesktopShortcutAlertBox;
  installQuitShortcut(*quit_);
#if QT_CONFIG(sessionmanager)
  // The session manager asks for the data first (the session may go on);
  // ending the session then comes as a Quit event, which the quit shortcut's
  // filter turns into a quit request.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    [[maybe_unused]] auto written = defaults_->synchronize();
  });
#endif
  connect(qApp, &QCoreApplication::aboutToQuit, usage_.get(), &UsageAnalytics::applicationWillTerminate);
  connect(qApp, &QCoreApplication::aboutToQuit, delegate_.get(), &AppDelegate::applicationWillTerminate);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &keepGraphicsDriversLoaded);
  watchTerminationSignals();
  scenes_ = std::make_unique<AppScenes>(*model_);
  scenes_->onMainContentAppear = [this] { delegate_->connect(*model_); };
  installSettingsWindow(*scenes_, usage_.get());
  installTemperatureHistoryWindow(*scenes_);
  installOpenSettingsAction([this] { scenes_->openSettings(); });
  installSharedScenes(scenes_.get());
  installEarthquakeMapWindow(*scenes_);
  searchCommands_ = std::make_unique<ModuleSearchCommands>(*model_, *scenes_);
  installMainWindowContent(*scenes_, *searchCommands_);
  // The desktop's columns come first. The main window appears once their
  // cards are on screen, centred on the main screen and under a first-run
  // panel; its content's appearance connects the delegate again, as each
  // later one does.
  delegate_->connect(*model_);
  launchStaged_ = true;
  for (auto& work : std::exchange(heldForLaunchFrame_, {})) delegate_->afterLaunchFrame(std::move(work));
  if (firstColumnShown) std::exchange(firstColumnShown, {})();
  if (columnsFramed) delegate_->afterColumnsFramed(std::exchange(columnsFramed, {}));
  // The icon's read waits for the columns' first frames too.
  delegate_->afterLaunchFrame(installApplicationIcon);
  delegate_->afterLaunchFrame([this] { bringForward(); });
  // The sequencer's open and its sources' listing wait for the columns'
  // first frames, and for the synthesizer's first show.
  delegate_->afterLaunchFrame([synthesizerService] { synthesizerService->openMIDIWhenActive(); });
  // The memory's pass at start (after the history load, its store work on
  // the session's workers) waits for the desktop, so start-up does not grow.
  delegate_->afterLaunchFrame([session = QPointer<AIChatSessionModel>(chatSession)] {
    if (session) session->wantMemory();
  });
  // The reminders of the last run went with it; the notification server is
  // asked once the desktop is up.
  delegate_->afterLaunchFrame([model = QPointer<AppModel>(model_.get())] {
    if (model) model->scheduleSavedReminders();
  });
  // So does the shared calendar's: its library's load and its data
  // server's start by the bus take seconds.
  delegate_->afterLaunchFrame([model = model_.get()] {
    [[maybe_unused]] auto calendarState = model->refreshAppleCalendarState();
  });
  // Temporaries of writes a crash cut short, walked for on the pool.
  delegate_->afterLaunchFrame([] {
    QThreadPool::globalInstance()->start(
        [] { KestrelwoodCore::removeStaleTemporaries(KestrelwoodCore::applicationSupportFolder()); });
  });
  // The bus name is asked for in a call the bus answers: after the columns'
  // first frames. A later launch waits for the name (`handoverWait`).
  delegate_->afterLaunchFrame([this] {
    instanceService_ = std::make_unique<SingleInstanceService>(QDBusConnection::sessionBus(), [this] { bringForward(); });
  });
  // The audio self-test takes the place of the rest of the launch.
  if (!startAudioSelfTestModeIfRequested()) {
    AppUpdateController::shared().start();
    usage_->applicationDidLaunch();
    // The session's sleep and lock notices reach the trackers, the usage
    // reports and the animated wallpaper: their bus connection waits for the
    // first frame.
    delegate_->afterLaunchFrame([this] {
      sessionActivity_ = std::make_unique<SessionActivityEvents>(
          [usage = std::weak_ptr<UsageAnalytics>(usage_), delegate = QPointer<AppDelegate>(delegate_.get())](
              const QString& reason, bool suspended) {
            ModuleTrackerLifecycle::shared().changed(reason, suspended);
            if (delegate) {
              delegate->animatedWallpaper().sessionActivityChanged(reason, suspended);
              delegate->weatherWallpaper().sessionActivityChanged(reason, suspended);
            }
            SynthVisualizerEnvironment::shared().sessionActivityChanged(reason, suspended);
            if (auto* onboarding = existingDesktopOnboardingController()) {
              onboarding->sessionActivityChanged(reason, suspended);
            }
            auto recorder = usage.lock();
            if (!recorder) return;
            if (suspended) {
              recorder->suspend(reason);
            } else {
              recorder->resume(reason);
            }
          });
    });
  }
  const int status = QApplication::exec();
  // The drain below runs queued launch steps too: an alert's own modal loop
  // would never end, so the first-run alert no longer shows.
  delegate_->firstRunRecommendations().presentShowDesktopShortcutAlert = [] {
    return ShowDesktopShortcutAnswer::unanswered;
  };
  delegate_->firstRunRecommendations().onboarding = [] { return static_cast<DesktopOnboardingControlling*>(nullptr); };
  // The controller's panels go while the application and the model still exist.
  installOnboardingCommandHandler({});
  installTourAnchorSink({});
  installDesktopOnboardingControllerMaker({});
  // A created module's request still inside the network library would race
  // its TLS library's exit cleanup; the cancellations resume in the drain.
  ModuleConnectionTransfer::stopAll(std::chrono::seconds(3));
  // Work still on the thread pool resumes its coroutine through the event
  // loop, which has ended: let it finish, so that no coroutine is left
  // suspended (and its state unsaved) at exit.
  // A chain of such steps takes a round each; a task that never ends does
  // not hold the exit for more than a few seconds.
  // The module library's storage and the timeline's thumbnails have workers
  // of their own.
  for (int round = 0; round < 8; ++round) {
    const bool poolDone = QThreadPool::globalInstance()->waitForDone(500);
    const bool storageDone = ModuleCreatorStorage::waitForWorker(500);
    const bool thumbnailsDone = VideoEditorThumbnailCache::waitForSharedWorker(500);
    QCoreApplication::sendPostedEvents();
    if (!poolDone || !storageDone || !thumbnailsDone) break;
  }
  // No window shows any more: a failure of the last write goes to standard error.
  settingsNotice_.reset();
  if (const auto written = defaults_->synchronize(); !written) {
    std::fprintf(stderr, "Orvanta: %s\n", std::string(message(written.error())).c_str());
  }
  return status;
}

}  // namespace Orvanta
