#pragma once
// The application delegate: owns the desktop's window controllers (so far
// the columns, the expanded module window and the Rado Redozuz panel),
// connects them to the one model, installs the model's desktop
// handlers, follows screens that come and go, and takes the panels off
// screen when the application quits.
//
// Owner: OrvantaApp, for the life of the process. Thread: main thread only.
// Nothing here fails: handlers whose delegate is gone do nothing.
#include <QList>
#include <QObject>
#include <QRectF>
#include <QTimer>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/audio/dj-deck/views/DesktopDJDeckPanelController.h"
#include "app/synth/views/DesktopSynthesizerPanelController.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerPanel.h"
#include "app/media-editor/hosting/DesktopVideoEditorPanelController.h"
#include "app/shell/lifecycle/AutomaticWallpaperAppearance.h"
#include "app/kit/panels/DesktopExpandedModulePanelController.h"
#include "app/kit/panels/DesktopFullDesktopPanelController.h"
#include "app/kit/panels/DetachedChatPanelController.h"
#include "app/shell/desktop/DesktopTemperaturePanelController.h"
#include "app/shell/lifecycle/FirstRunRecommendation.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/shell/wallpapers/views/DesktopAnimatedWallpaperController.h"
#include "app/shell/wallpapers/views/DesktopWallpaperTintController.h"
#include "app/shell/wallpapers/views/DesktopWeatherWallpaperController.h"
#include "app/shell/wallpapers/views/WindowOcclusion.h"
#include "core/PowerController.h"

namespace Orvanta {

class AppModel;
class ScreenProvider;
class TessarineStatusItemController;
class UserDefaults;

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  // `positionDefaults` keeps the column positions (the standard suite).
  AppDelegate(UserDefaults& positionDefaults, const ScreenProvider& screens, QObject* parent = nullptr);
  ~AppDelegate() override;

  // The model of the most recent connect(); reached by activation and quitting.
  static AppModel* sharedModel();

  // How connect() shows the desktop. At launch one column of the first
  // screen (and the model's desktop handlers) comes first; the other
  // columns, the status item, the other panels, the update badge, the
  // wallpaper check and the first-run recommendation follow their first
  // frame. Otherwise everything is made at once.
  enum class LaunchOrder { allAtOnce, firstFrameFirst };
  LaunchOrder launchOrder = LaunchOrder::allAtOnce;

  // May be called again: with the same model only the shared reference is
  // renewed; nothing is installed or started twice.
  void connect(AppModel& model);
  // Runs `work` once the launch's first frame is on screen; at once when no
  // staged launch is waiting for it.
  void afterLaunchFrame(std::function<void()> work);
  // Runs `work` once every column has painted its first frame, before the
  // rest of the launch (their cards come over the turns after); at once when
  // no staged launch is waiting for them.
  void afterColumnsFramed(std::function<void()> work);
  // Runs `work` once every column has been made with its cards too (they
  // come over the turns after the frames); at once when no staged launch is
  // waiting for them.
  void afterColumnsMade(std::function<void()> work);
  AppModel* connectedModel() const;

  // Stacks follow `visible` unless a module fills the desktop.
  void applyDashboardVisibility(bool visible);
  // The application became active: the desktop-picture check, once a model
  // was connected; nothing else.
  void applicationDidBecomeActive();
  // The screens changed: panels for the current screens.
  void applicationDidChangeScreenParameters();
  // Termination, after the usage recorder has noted the exit: ends an
  // onboarding run, takes the desktop's windows down in a fixed order, lets
  // the model prepare and restores the closed-lid setting.
  void applicationWillTerminate();
  // Makes the fresh power controller that restores the closed-lid setting
  // at termination; its failure is ignored (the watchdog restores it after
  // the process is gone). Tests replace it.
  std::function<std::unique_ptr<KestrelwoodCore::PowerControlling>()> makeTerminationPowerController;
  // Where "Quit Orvanta" in the Rado Redozuz menu goes: the application's
  // quit request. Absent: the menu item ends the event loop directly.
  std::function<void()> quitRequestHandler;
  FirstRunRecommendations& firstRunRecommendations() { return *firstRunRecommendations_; }

  // The system's appearance, the workspace events and the screens'
  // pictures the automatic wallpaper appearance follows; before connect().
  // Without them only the palette decides the style and nothing is observed.
  void installAutomaticWallpaperServices(AutomaticWallpaperAppearance::Services services);
  // The same, made behind the columns: their bus subscriptions (the
  // portal's, the login manager's on the system bus) wait for the bus.
  void installAutomaticWallpaperServices(std::function<AutomaticWallpaperAppearance::Services()> make);
  // The desktop-picture check.
  void verifyAutomaticWallpaperMatching() { automaticWallpaper_->verifyAutomaticWallpaperMatching(); }
  // The automatic style for the system's current appearance.
  void applyAutomaticWallpaperStyle(AppModel& model) { automaticWallpaper_->applyAutomaticWallpaperStyle(model); }
  AutomaticWallpaperAppearance& automaticWallpaper() { return *automaticWallpaper_; }
  // The desktop's picture the backdrop paints where no compositor shows it.
  void installDesktopPictures(std::shared_ptr<DesktopPictureSettings> pictures) {
    desktopBackdrop_->setPictures(std::move(pictures));
  }
  DesktopBackdrop& desktopBackdrop() { return *desktopBackdrop_; }
  DesktopWallpaperTintController& wallpaperTint() { return *wallpaperTint_; }
  DesktopAnimatedWallpaperController& animatedWallpaper() { return *animatedWallpaper_; }
  DesktopWeatherWallpaperController& weatherWallpaper() { return *weatherWallpaper_; }

  DesktopTemperaturePanelController& desktopTemperaturePanel() { return *desktopTemperaturePanel_; }
  DesktopExpandedModulePanelController& desktopExpandedModulePanel() { return *desktopExpandedModulePanel_; }
  DesktopFullDesktopPanelController& desktopFullDesktopPanel() { return *desktopFullDesktopPanel_; }
  DesktopAIChatPanelController& desktopAIChatPanel() { return *desktopAIChatPanel_; }
  DesktopAudioVisualizerPanelController& desktopAudioVisualizerPanel() { return *desktopAudioVisualizerPanel_; }
  DesktopDJDeckPanelController& desktopDJDeckPanel() { return *desktopDJDeckPanel_; }
  DesktopSynthesizerPanelController& desktopSynthesizerPanel() { return *desktopSynthesizerPanel_; }
  DesktopVideoEditorPanelController& desktopVideoEditorPanel() { return *desktopVideoEditorPanel_; }
  // The tray icon and its popover, made on first use.
  TessarineStatusItemController& statusItemController();

 private:
  void installDesktopHandlers(AppModel& model);
  // The connection but the columns and the handlers.
  void connectBehindColumns(AppModel& model);
  QList<QWidget*> columnWindows() const;
  // The columns, less those without cards whose frame is on screen.
  QList<QWidget*> columnsShowingCards() const;
  // The shared update controller: its restart hook, and the columns follow
  // whether an update is available.
  void followUpdateAvailability();
  // The expanded and Rado Redozuz panels follow the columns' visibility.
  void updateModulePanels(bool dashboardIsVisible);
  // Reads what lies behind the columns into the model, after the wallpaper
  // layers have followed a change (queued).
  void scheduleBackdropShade();
  void updateBackdropShade();

  QPointer<AppModel> connectedModel_;
  bool launchFramePending_ = false;
  // The launch's later turns do nothing once the application terminates.
  bool terminating_ = false;
  QTimer backdropShadeSettled_;
  // The other columns are made; the rest of the connection comes next turn.
  bool behindColumnsPending_ = false;
  // The connected model's connection behind the columns has run; services
  // installed from then on are made at once, else by that connection.
  bool connectedBehindColumns_ = false;
  std::function<AutomaticWallpaperAppearance::Services()> makeAutomaticWallpaperServices_;
  // The animated wallpaper waits for every column's first frame.
  bool animatedWallpaperWaits_ = false;
  std::vector<std::function<void()>> afterLaunchFrame_;
  bool columnsFramePending_ = false;
  std::vector<std::function<void()>> afterColumnsFramed_;
  bool columnsMadePending_ = false;
  std::vector<std::function<void()>> afterColumnsMade_;
  // Loads the image formats' plugins off the GUI thread where the wallpaper
  // loads the driver after the columns (see AppDelegate.cpp).
  std::jthread launchWarmUp_;
  std::unique_ptr<DesktopTemperaturePanelController> desktopTemperaturePanel_;
  std::unique_ptr<DesktopExpandedModulePanelController> desktopExpandedModulePanel_;
  std::unique_ptr<DesktopFullDesktopPanelController> desktopFullDesktopPanel_;
  std::unique_ptr<DesktopAIChatPanelController> desktopAIChatPanel_;
  std::unique_ptr<DesktopAudioVisualizerPanelController> desktopAudioVisualizerPanel_;
  std::unique_ptr<DesktopDJDeckPanelController> desktopDJDeckPanel_;
  std::unique_ptr<DesktopSynthesizerPanelController> desktopSynthesizerPanel_;
  std::unique_ptr<DesktopVideoEditorPanelController> desktopVideoEditorPanel_;
  std::unique_ptr<TessarineStatusItemController> statusItemController_;
  std::unique_ptr<AutomaticWallpaperAppearance> automaticWallpaper_;
  std::unique_ptr<FirstRunRecommendations> firstRunRecommendations_;
  std::unique_ptr<DesktopBackdrop> desktopBackdrop_;
  std::unique_ptr<DesktopWallpaperTintController> wallpaperTint_;
  std::unique_ptr<DesktopAnimatedWallpaperController> animatedWallpaper_;
  std::unique_ptr<DesktopAnimationsWatch> animationsWatch_;
  std::unique_ptr<WindowOcclusion> occlusion_;
  std::unique_ptr<DesktopWeatherWallpaperController> weatherWallpaper_;
  // The model's animated wallpaper, off while the weather wallpaper shows.
  void applyAnimatedWallpaper(AppModel& model);
  // What the Rado Redozuz panel was last updated for: it follows only a
  // change of the columns' visibility or of the full-desktop module.
  std::optional<std::pair<bool, std::optional<DesktopModule>>> fullDesktopPanelState_;
  const ScreenProvider* screens_ = nullptr;
  // The screen frames onboarding last saw.
  QList<QRectF> onboardingScreenFrames_;
};

}  // namespace Orvanta
