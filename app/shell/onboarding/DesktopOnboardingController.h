#pragma once
// The one object behind the first-run setup, the guided tour, the module
// arrangement from Settings and the module chooser: it owns the panel that
// hosts them, the state their views read, the changes it makes to the model
// while a run lasts and their restoration when the run ends.
//
// Owner: the shared-controller slot of the desktop (its maker makes one).
// Thread: main thread only. Nothing here fails: a gone model or a missing
// screen turns an operation into a no-op.
#include <QColor>
#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/voice/XAIRealtimeVoiceAudioIO.h"
#include "app/platform/clocks/Clock.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/model/ObservableProperty.h"
#include "app/shell/onboarding/DesktopOnboardingTypes.h"
#include "app/shell/onboarding/TourPanel.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

class AppModel;
class DesktopAnimationsWatch;
class DesktopBackdrop;
class DesktopWallpaperTintController;
class UserDefaults;
class XAIRealtimeVoiceModel;
enum class StarterDesktop;

using OptionalDesktopSetupStage = std::optional<DesktopSetupStage>;
using OptionalRect = std::optional<QRect>;
using OptionalText = std::optional<QString>;
using VoiceModuleFlights = QList<VoiceModuleFlight>;

// A screen as the controller picks it: frame in the window system's
// coordinates (y down).
struct OnboardingScreen {
  QRect frame;
  bool isBuiltIn = false;
};

class DesktopOnboardingController final : public QObject, public DesktopOnboardingControlling {
  Q_OBJECT

  ORVANTA_OBSERVABLE(DesktopTourStep, step, setStep)
  ORVANTA_OBSERVABLE(OptionalDesktopSetupStage, setupStage, setSetupStage)
  ORVANTA_OBSERVABLE(DesktopModuleSet, selectedModules, setSelectedModules)
  ORVANTA_OBSERVABLE(bool, usesAutoWallpaper, setUsesAutoWallpaper)
  ORVANTA_OBSERVABLE(bool, usesAnimation, setUsesAnimation)
  ORVANTA_OBSERVABLE(OptionalText, setupError, setSetupError)
  ORVANTA_OBSERVABLE(bool, didPersonalize, setDidPersonalize)
  ORVANTA_OBSERVABLE(OptionalText, voiceError, setVoiceError)
  ORVANTA_OBSERVABLE(bool, voiceOrientation, setVoiceOrientation)
  ORVANTA_OBSERVABLE(bool, voiceStarting, setVoiceStarting)
  ORVANTA_OBSERVABLE(bool, isArrangingModules, setIsArrangingModules)
  ORVANTA_OBSERVABLE(bool, voiceModuleChooserVisible, setVoiceModuleChooserVisible)
  ORVANTA_OBSERVABLE(DesktopModuleSet, voiceArrivingModules, setVoiceArrivingModules)
  ORVANTA_OBSERVABLE(VoiceModuleFlights, voiceFlights, setVoiceFlights)
  // The spotlit control's frame in the panel, origin at its top-left corner.
  ORVANTA_OBSERVABLE(OptionalRect, target, setTarget)

 public:
  // `defaults` holds "desktopGuidedTourVersion" and outlives the controller.
  DesktopOnboardingController(UserDefaults& defaults, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
  ~DesktopOnboardingController() override;

  // The tour version that finish() stores.
  static constexpr int currentTourVersion = 1;

  // DesktopOnboardingControlling. `replaysTour` is forceSetup: the setup
  // even after a finished run.
  void begin(AppModel& model, bool replaysTour) override;
  void finish() override;
  void leaveAtQuit() override;
  void recoverLeftRun(AppModel& model) override;
  void arrangeModules(AppModel& model, DesktopDisplayContext context) override;
  void registerSettingsWindow(QWidget* window) override { settingsWindow_ = window; }
  void sessionActivityChanged(const QString& reason, bool suspended) override;
  const QSet<QString>& suspendedSessionReasons() const { return suspendedSessionReasons_; }
  Q_SIGNAL void sessionActivityReported(const QString& reason, bool suspended);

  void show(DesktopTourStep step);
  void personalize();
  // None: an empty desktop with the current sides and order.
  void chooseStarterDesktop(std::optional<StarterDesktop> starter);
  void beginModulesStage();
  // The stage buttons of the setup: intro, modules, backdrop.
  void goToSetupStage(DesktopSetupStage stage);

  DesktopModuleOrder selectedModulesInDesktopOrder() const;
  QString sideLabel(DesktopModule module) const;

  // The staged desktop: every module hidden, a calm terrain behind, the
  // panel a strip at the bottom of its screen.
  bool isStagingDesktop() const;
  void stageVoiceDesktop(bool forVoice);
  void leaveVoiceDesktop();

  // The chooser: the kinds it offers (in the order lists show them), its
  // colours and its open/close.
  DesktopModuleOrder voiceChooserModules() const;
  bool usesDarkChooser() const;
  QColor chooserForegroundColor() const;
  QColor chooserBackgroundColor() const;
  QColor chooserAccentColor() const;
  void showVoiceModuleChooser();
  void hideVoiceModuleChooser();
  // An arrow of the chooser: adds the module on that side, or takes it off
  // again when the same arrow is clicked twice in the modules stage.
  void chooseVoiceModule(DesktopModule module, DesktopSide side);
  // How far the terrain lifts behind the chooser, `seconds` on the clock's
  // uptime; none gives the settled amount.
  double chooserBackdropAmount(std::optional<double> seconds) const override;
  // Dims or whitens a custom desktop picture behind the open chooser; the
  // built-in pictures stay as they are.
  void updateChooserBackdrop();
  DesktopWallpaperTintStyle chooserBackdropStyle() const { return chooserBackdropStyle_; }
  // The delegate's backdrop, over which the chooser's tint lies.
  void installChooserBackdrop(DesktopBackdrop& backdrop);
  // Where a module's card and its name in the chooser are, in screen
  // coordinates; the flights run between them.
  // Dropped while the chooser is closed.
  void reportModuleFrame(DesktopModule module, const QRectF& frame) override;
  void reportNameFrame(DesktopModule module, const QRectF& frame);
  bool isChoosingModules() const override { return voiceModuleChooserVisible_; }
  bool isArriving(DesktopModule module) const override { return voiceArrivingModules_.contains(module); }
  void watchModuleChooser(QObject* context, std::function<void()> changed) override;

  // The tour's anchors (held weakly) and the spotlight on the current
  // step's: refreshes queued in one turn run once, on the next.
  void registerAnchor(QWidget& view, DesktopTourStep step);
  void scheduleTargetRefresh();
  // Windows raised over the panel's screen for the spotlight get their own
  // level back.
  void restoreRaisedWindows();

  TourPanel* panel() const { return panel_; }
  bool isShowingPanel() const override { return panel_ != nullptr; }
  std::optional<QRect> setupScreenFrame() const { return setupScreenFrame_; }
  AppModel* model() const { return model_; }
  const std::optional<DesktopLayoutPreset>& graphicalModuleDraft() const { return graphicalModuleDraft_; }
  DesktopDisplayContext arrangementContext() const { return arrangementContext_; }
  const std::shared_ptr<Clock>& clock() const { return clock_; }

  // The screens, the pointer and the main screen's index; the running
  // application's unless a test replaces them.
  std::function<QList<OnboardingScreen>()> screens;
  std::function<QPoint()> pointerLocation;
  std::function<int()> mainScreenIndex;
  // Makes the content of a panel: the tour view (full screen), the setup
  // strip or the arrangement bar. None leaves the panel empty.
  std::function<QWidget*(DesktopOnboardingController&, TourPanel&)> makePanelContent;
  // Makes the chooser panel's content; none leaves the chooser without view.
  std::function<QWidget*(DesktopOnboardingController&)> makeChooserContent;
  // Makes the click-through panel over the setup screen that draws the
  // flights; none draws no flights.
  std::function<QWidget*(DesktopOnboardingController&)> makeFlightContent;
  // Whether a compositor blends the panels over the desktop. Without one a
  // see-through panel shows black, so no flight panel opens and placements
  // skip the flight. None counts as composited.
  std::function<bool()> isComposited;
  // The desktop picture of every screen, for the chooser's tint.
  std::function<std::vector<std::filesystem::path>()> desktopPictures;
  // Measures the installed application off the main thread, for the
  // setup's About section; none shows no size.
  std::function<QFuture<std::optional<std::int64_t>>()> measureInstalledBytes;
  // Whether the desktop turns motion off; flights are skipped then.
  std::function<bool()> reducesMotion;
  // Calls back with each change of that setting while the watch lives.
  std::function<std::unique_ptr<DesktopAnimationsWatch>(std::function<void(bool reduces)>)> watchReducesMotion;

  // The voice orientation (VoiceOrientation.cpp). Start refuses only through
  // `voiceError`; stop drops the start sequence, the wrap-up and the call.
  void startVoiceOrientation();
  void stopVoiceOrientation();
  // Stop Voice, then the graphical setup's first screen.
  void switchToGraphicalSetup();
  // The assistant's tool calls during the orientation (OrientationCommands.cpp):
  // its own `onboarding` commands, the memory tools, and the ordinary route
  // for the rest with the chooser's arrivals kept in step; `stop` is the
  // voice session's end.
  QCoro::Task<AIAppActionResult> handleOrientationToolCall(AIWorkspaceToolCall call, AIToolProgress progress,
                                                           std::stop_token stop = {});
  AIControlReply handleOrientationCommand(const QString& command, const AIControlArguments& arguments);
  // What `status` answers: the screen, the selection and the wallpaper choices.
  QString orientationStatusText() const;
  // Tells a listening assistant the screen the user moved to.
  void pushOrientationStatus();

  // The orientation's outside steps; the application's unless a test
  // replaces them.
  std::function<QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess>()> microphoneAccessRequester;
  // The hosted voice session with the onboarding purpose, after the chat's
  // history has loaded; failures as their text. A stop of the start ends it
  // before anything is asked of the hosted service.
  std::function<QCoro::Task<std::expected<TessarineManagedVoiceSession, QString>>(AppModel&, std::stop_token)>
      requestOrientationSession;
  // Module control's tool route (performAppToolCall).
  std::function<QCoro::Task<AIControlReply>(AIWorkspaceToolCall, AppModel&, AIControlProgress)> ordinaryToolRoute;
  // The chat session's memory tools.
  std::function<QCoro::Task<AIAppActionResult>(AIWorkspaceToolCall)> memoryTools;

  static QString moduleRefusalText();
  static QString chooserRefusalText();

  // "TessarinePersonalizedDesktopDidOpen".
  Q_SIGNAL void personalizedDesktopDidOpen();
  // The chooser's panel, for the views that place themselves beside it.
  QWidget* chooserPanel() const { return chooserPanel_; }
  QWidget* flightPanel() const { return flightPanel_; }
  bool composites() const { return !isComposited || isComposited(); }

 private:
  void openPanel(const QRect& frame, const QString& title, int level);
  void refreshTarget();
  void closePanel();
  void keepKeyboardOnPanel();
  bool isInChooserContext() const;
  void placeVoiceModule(DesktopModule module, bool animated);
  void beginVoiceArrival(DesktopModule module);
  void runPlacement(DesktopModule module, QRectF screen);
  void landPlacement(DesktopModule module);
  void endPlacement(DesktopModule module);
  void dropFlights(DesktopModule module);
  void cancelPlacement(DesktopModule module);
  DesktopLayoutPreset primaryLayout() const;
  XAIRealtimeVoiceModel* orientationVoice() const;
  static QCoro::Task<void> runVoiceStart(QPointer<DesktopOnboardingController> self, QPointer<AppModel> model,
                                         std::stop_token stop);
  void beginOrientationSession(AppModel& model, const TessarineManagedVoiceSession& session);
  void failVoiceStart(const QString& text);
  bool applyVoiceModuleSelection(const DesktopModuleSet& modules);
  AIControlReply selectOrientationModules(const AIControlArguments& arguments);
  AIControlReply setOrientationBackdrop(const AIControlArguments& arguments);
  AIControlReply applyOrientation();
  AIControlReply completeOrientation();
  static QCoro::Task<AIAppActionResult> routeOrientationToolCall(QPointer<DesktopOnboardingController> self,
                                                                 AIWorkspaceToolCall call, AIToolProgress progress,
                                                                 std::stop_token stop);

  UserDefaults& defaults_;
  std::shared_ptr<Clock> clock_;
  QPointer<AppModel> model_;
  QPointer<TourPanel> panel_;
  QPointer<QWidget> settingsWindow_;
  QPointer<QWidget> chooserPanel_;
  QPointer<QWidget> flightPanel_;
  std::optional<QRect> setupScreenFrame_;
  std::optional<DesktopLayoutPreset> graphicalModuleDraft_;
  DesktopDisplayContext arrangementContext_ = DesktopDisplayContext::primary;
  std::function<void()> arrangementRestore_;
  std::function<void()> voiceDesktopRestore_;
  bool voiceChangedLayout_ = false;
  std::optional<DesktopModule> originalFullDesktop_;
  bool originalVisibility_ = true;
  double voiceChooserShownAt_ = -1e300;
  std::map<DesktopModule, QRectF> voiceModuleFrames_;
  std::map<DesktopModule, QRectF> voiceNameFrames_;
  std::map<DesktopModule, std::unique_ptr<ClockTimer>> voicePlacementTasks_;
  std::unique_ptr<DesktopWallpaperTintController> chooserTint_;
  std::stop_source voiceStartStop_{std::nostopstate};
  std::unique_ptr<ClockTimer> voiceWrapUpTask_;
  QMetaObject::Connection keyboardReclaim_;
  QSet<QString> suspendedSessionReasons_;
  DesktopWallpaperTintStyle chooserBackdropStyle_ = DesktopWallpaperTintStyle::off;
  std::map<DesktopTourStep, QList<QPointer<QWidget>>> anchors_;
  bool refreshQueued_ = false;
  struct RaisedWindow {
    QPointer<QWidget> window;
    Qt::WindowFlags flags;
  };
  std::vector<RaisedWindow> raisedWindows_;
};

}  // namespace Orvanta
