#pragma once
// The two one-time recommendations made after the model is connected, one
// per launch and in this order across launches: first the wallpaper
// recommendation (the desktop onboarding's run), then, once that has been
// shown, the advice to set up the desktop environment's Show Desktop
// shortcut. Two settings remember what has been shown; they only ever
// become true here.
//
// Owner: the application delegate. Thread: main thread only. The only
// failure shown is a keyboard-settings program that could not be started,
// through the model's errorMessage.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace Orvanta {

class AppModel;
class DesktopOnboardingControlling;
class UserDefaults;

inline const QString hasShownWallpaperRecommendationKey = QStringLiteral("tessarineHasShownWallpaperRecommendation");
inline const QString hasShownShowDesktopShortcutRecommendationKey =
    QStringLiteral("tessarineHasShownShowDesktopShortcutRecommendation");

enum class FirstRunRecommendation { none, wallpaper, showDesktopShortcut };

// What this launch recommends. The wallpaper recommendation needs the
// onboarding: without one it waits for a later launch, and the shortcut
// advice may come first.
FirstRunRecommendation scheduledFirstRunRecommendation(const UserDefaults& defaults, bool onboardingIsAvailable);

// `unanswered`: the application ended while the alert was up; it comes
// back at the next launch.
enum class ShowDesktopShortcutAnswer { openKeyboardSettings, notNow, unanswered };

class FirstRunRecommendations : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isWallpaperOnboardingActive READ isWallpaperOnboardingActive NOTIFY
                 isWallpaperOnboardingActiveChanged)
 public:
  explicit FirstRunRecommendations(QObject* parent = nullptr);

  // Once per connected model: marks the wallpaper onboarding active when it
  // is the one to run, then starts the chosen recommendation after the
  // launch work already queued on the main thread.
  void schedule(AppModel& model);

  // True from schedule() until the wallpaper onboarding reports back; the
  // automatic wallpaper appearance waits while it is.
  bool isWallpaperOnboardingActive() const { return isWallpaperOnboardingActive_; }

  // The shortcut advice: nothing once it has been answered; otherwise the
  // modal alert, the setting recorded whatever the answer, and the keyboard
  // settings opened on request.
  void runShowDesktopShortcutAlert(AppModel& model);

  // The modal alert, installed by the application (the message box below);
  // while absent the advice is neither shown nor recorded.
  std::function<ShowDesktopShortcutAnswer()> presentShowDesktopShortcutAlert;
  // Opens the desktop's keyboard-shortcut settings; false when it cannot.
  std::function<bool()> openKeyboardSettings;
  // The onboarding to run; the shared controller by default.
  std::function<DesktopOnboardingControlling*()> onboarding;

 signals:
  void isWallpaperOnboardingActiveChanged();

 private:
  void setIsWallpaperOnboardingActive(bool active);
  void runWallpaperRecommendation(AppModel& model);

  bool isWallpaperOnboardingActive_ = false;
};

// The alert as a modal message box, brought to the front: the message, the
// informative text, "Open Keyboard Settings" (the default) and "Not Now"
// (also Escape and closing the box).
ShowDesktopShortcutAnswer presentShowDesktopShortcutAlertBox();

// The alert's texts.
QString showDesktopShortcutAlertMessage();
QString showDesktopShortcutAlertInformativeText();
QString keyboardSettingsFailureMessage();

}  // namespace Orvanta
