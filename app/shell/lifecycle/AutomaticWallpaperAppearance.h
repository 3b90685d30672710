#pragma once
// Matching the desktop picture to the system's light or dark appearance:
// while the user lets the application match, each change of the system's
// appearance sets the built-in light-gray or dark-gray picture, and the
// desktop-picture check (after the application is deactivated, the
// workspace changes, the machine wakes or the desktop's picture changes)
// ends matching once the user has picked a picture of their own.
//
// Owner: the application delegate. Thread: main thread only; every task
// started here runs there. A failing picture change is reported through
// the model's errorMessage and, at once, in a notice on the desktop (the
// menu's popover shows the error line only when it next opens); a
// cancelled one reports nothing.
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/platform/desktop/SystemAppearance.h"
#include "app/model/DesktopWallpaperServicing.h"

namespace Orvanta {

class AppModel;

// The built-in picture for the system's appearance: its own preference
// where the portal gives one (no preference is light), else the
// application palette's darkness.
DesktopWallpaperAppearance automaticWallpaperAppearance(std::optional<SystemColorScheme> scheme, bool paletteIsDark);

// Events after which the screens' pictures are checked again.
class DesktopWorkspaceEvents {
 public:
  virtual ~DesktopWorkspaceEvents() = default;
  // Replaces the handler; an empty one stops reporting.
  virtual void setHandler(std::function<void()> occurred) = 0;
};

class AutomaticWallpaperAppearance : public QObject {
  Q_OBJECT

 public:
  // Each screen's picture, in the system's order (empty: none).
  using DesktopPictureReader = std::function<std::vector<std::filesystem::path>()>;

  struct Services {
    std::unique_ptr<SystemAppearance> appearance;
    std::unique_ptr<DesktopWorkspaceEvents> workspaceEvents;
    DesktopPictureReader desktopPictures;
    // Empty: the application palette's window colour.
    std::function<bool()> paletteIsDark;
  };

  explicit AutomaticWallpaperAppearance(Services services, QObject* parent = nullptr);
  ~AutomaticWallpaperAppearance() override;

  // Replaces the workspace observers and observes the system's appearance
  // for `model` (held weakly).
  void observe(AppModel& model);
  // Removes the observers and cancels a running change (termination).
  void stop();

  // The model's automaticWallpaperAppearanceHandler.
  void automaticMatchingDidChange(AppModel& model, bool enabled);
  // The desktop-picture check.
  void verifyAutomaticWallpaperMatching();
  // The automatic style: starts a change unless the style is the one last applied.
  void applyAutomaticWallpaperStyle(AppModel& model);

  DesktopWallpaperAppearance currentStyle() const;

  // True while the first-run wallpaper recommendation may still run.
  bool isWallpaperOnboardingActive = false;
  std::optional<DesktopWallpaperAppearance> lastAutomaticWallpaperStyle;
  bool hasRunningTask() const { return automaticWallpaperTask_ != nullptr; }
  // The failure's notice while it is shown: one at a time, a later failure
  // replaces its text; closing it clears the model's error line.
  QMessageBox* failureNotice() const { return failureNotice_; }
  void showFailureNotice(AppModel& model, const QString& message);

 private:
  void systemAppearanceDidChange();
  void cancelAutomaticWallpaperTask();

  Services services_;
  QPointer<AppModel> model_;
  // The stop source of the running change; a newer one replaces it.
  std::shared_ptr<std::stop_source> automaticWallpaperTask_;
  QPointer<QMessageBox> failureNotice_;
};

}  // namespace Orvanta
