#include "app/shell/lifecycle/FirstRunRecommendation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/platform/desktop/KeyboardShortcutSettings.h"
#include "app/shell/lifecycle/ApplicationIcon.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"

namespace Orvanta {

namespace {

QString translated(const char* text) { return QCoreApplication::translate("FirstRunRecommendations", text); }

}  // namespace

ShowDesktopShortcutAnswer presentShowDesktopShortcutAlertBox() {
  QMessageBox box;
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QStringLiteral("Orvanta"));
  // The program's icon, also when it is read after the box appears.
  const auto showIcon = [&box] {
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
      box.setIcon(QMessageBox::Information);
    } else {
      box.setIconPixmap(icon.pixmap(64, 64));
    }
  };
  afterApplicationIcon(&box, showIcon);
  box.setText(showDesktopShortcutAlertMessage());
  box.setInformativeText(showDesktopShortcutAlertInformativeText());
  auto* open = box.addButton(translated("Open Keyboard Settings"), QMessageBox::AcceptRole);
  auto* notNow = box.addButton(translated("Not Now"), QMessageBox::RejectRole);
  box.setDefaultButton(open);
  box.setEscapeButton(notNow);
  // Brought to the front once shown, over whatever application is active.
  QTimer::singleShot(0, &box, [&box] {
    box.raise();
    box.activateWindow();
  });
  box.exec();
  // Escape and closing the box click "Not Now"; no button at all means the
  // event loop was ended under the alert.
  if (box.clickedButton() == nullptr) return ShowDesktopShortcutAnswer::unanswered;
  return box.clickedButton() == open ? ShowDesktopShortcutAnswer::openKeyboardSettings
                                     : ShowDesktopShortcutAnswer::notNow;
}

QString showDesktopShortcutAlertMessage() { return translated("Set up your Orvanta shortcut"); }

// Alt+Space opens the window menu on GNOME, Xfce and KDE Plasma; none of them
// binds Ctrl+Alt+Space, and Orvanta registers no shortcut of its own there.
QString showDesktopShortcutAlertInformativeText() {
  return translated(
      "Orvanta works best with a simple shortcut to reveal your desktop. We recommend Ctrl+Alt+Space. In your "
      "desktop's Keyboard Shortcuts, choose Show Desktop.");
}

QString keyboardSettingsFailureMessage() {
  return translated(
      "Orvanta could not open Keyboard Settings. Open your desktop's Settings → Keyboard → Keyboard Shortcuts → "
      "Show Desktop.");
}

FirstRunRecommendation scheduledFirstRunRecommendation(const UserDefaults& defaults, bool onboardingIsAvailable) {
  if (!defaults.boolValue(hasShownWallpaperRecommendationKey) && onboardingIsAvailable) {
    return FirstRunRecommendation::wallpaper;
  }
  if (!defaults.boolValue(hasShownShowDesktopShortcutRecommendationKey)) {
    return FirstRunRecommendation::showDesktopShortcut;
  }
  return FirstRunRecommendation::none;
}

FirstRunRecommendations::FirstRunRecommendations(QObject* parent)
    : QObject(parent),
      openKeyboardSettings(openKeyboardShortcutSettings),
      onboarding(sharedDesktopOnboardingController) {}

void FirstRunRecommendations::setIsWallpaperOnboardingActive(bool active) {
  if (isWallpaperOnboardingActive_ == active) return;
  isWallpaperOnboardingActive_ = active;
  emit isWallpaperOnboardingActiveChanged();
}

void FirstRunRecommendations::schedule(AppModel& model) {
  auto* controller = onboarding ? onboarding() : nullptr;
  // A run cut short last time gives the user's desktop back before anything decides on it.
  if (controller) controller->recoverLeftRun(model);
  const auto chosen = scheduledFirstRunRecommendation(model.defaults(), controller != nullptr);
  setIsWallpaperOnboardingActive(chosen == FirstRunRecommendation::wallpaper);
  if (chosen == FirstRunRecommendation::none) return;
  QPointer<FirstRunRecommendations> self(this);
  QPointer<AppModel> weakModel(&model);
  // Queued: the rest of the launch runs first.
  QTimer::singleShot(0, this, [self, weakModel, chosen] {
    if (!self || !weakModel) return;
    if (chosen == FirstRunRecommendation::wallpaper) {
      self->runWallpaperRecommendation(*weakModel);
    } else {
      self->runShowDesktopShortcutAlert(*weakModel);
    }
  });
}

void FirstRunRecommendations::runWallpaperRecommendation(AppModel& model) {
  auto* controller = onboarding ? onboarding() : nullptr;
  if (!controller) {
    setIsWallpaperOnboardingActive(false);
    return;
  }
  QPointer<FirstRunRecommendations> self(this);
  QPointer<AppModel> weakModel(&model);
  controller->onPersonalize = [self] {
    if (self) self->setIsWallpaperOnboardingActive(false);
  };
  controller->onFinish = [self, weakModel](bool personalized) {
    // A personalised desktop keeps its wallpaper settings; the onboarding
    // records its own completion then.
    if (!personalized && weakModel) {
      weakModel->setAutomaticallyMatchesSystemWallpaperAppearance(false);
      auto wallpaper = weakModel->desktopAnimatedWallpaper();
      wallpaper.isEnabled = false;
      weakModel->setDesktopAnimatedWallpaper(std::move(wallpaper));
      // Written by the suite's timed write, on its writer thread.
      weakModel->defaults().set(hasShownWallpaperRecommendationKey, true);
    }
    if (self) self->setIsWallpaperOnboardingActive(false);
  };
  controller->begin(model, false);
}

void FirstRunRecommendations::runShowDesktopShortcutAlert(AppModel& model) {
  if (model.defaults().boolValue(hasShownShowDesktopShortcutRecommendationKey) || !presentShowDesktopShortcutAlert) {
    return;
  }
  QPointer<AppModel> weakModel(&model);
  const auto answer = presentShowDesktopShortcutAlert();
  // The alert ran its own event loop: the model may have gone meanwhile.
  if (!weakModel || answer == ShowDesktopShortcutAnswer::unanswered) return;
  weakModel->defaults().set(hasShownShowDesktopShortcutRecommendationKey, true);
  [[maybe_unused]] auto written = weakModel->defaults().synchronize();
  if (answer != ShowDesktopShortcutAnswer::openKeyboardSettings) return;
  if (openKeyboardSettings && openKeyboardSettings()) return;
  weakModel->setErrorMessage(keyboardSettingsFailureMessage());
}

}  // namespace Orvanta
