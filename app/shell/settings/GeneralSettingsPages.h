#pragma once
// The General tab's three pages. App: updates, the guided tour, text size,
// launch at login, keep-awake defaults and usage reports. Layout: where the
// dashboard sits, displays and presets, theme colour and wallpapers. Thermal:
// current readings, guidance, the battery cut-off and the history.
//
// Owner: the settings window. Thread: main thread only.
#include <QLineEdit>
#include <QWidget>

#include <optional>

#include "app/common/DesktopTypes.h"
#include "app/model/DesktopWallpaperServicing.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

class SettingsViewState;
class UsageAnalytics;

QWidget* appSettingsPage(SettingsViewState& state, UsageAnalytics* usage, QWidget* parent);
QWidget* layoutSettingsPage(SettingsViewState& state, QWidget* parent);
QWidget* thermalSettingsPage(SettingsViewState& state, QWidget* parent);

// "Current version: <short version>", "—" without one.
QString currentVersionText();
// "Built-in display only" and the other modes.
QString title(DesktopDisplayMode mode);
// "No external display connected", "1 external display connected", "N ...".
QString connectedDisplaysText(int count);
// The cut-off badge: the whole degrees; orange above 45.
QString temperatureCutoffBadgeText(double celsius);
bool temperatureCutoffIsRaised(double celsius);
// Applies the light or dark built-in picture and reports the outcome in
// the state's wallpaperFeedback; the task outlives a closed window.
void startBuiltInWallpaper(SettingsViewState& state, DesktopWallpaperAppearance appearance);
// "Orvanta applied the ... wallpaper." or the failure line.
QString wallpaperFeedbackText(DesktopWallpaperAppearance appearance, const std::optional<QString>& failure);

// A preset's name: editable only after a click, so opening the window or
// tabbing never lands in it; every keystroke renames the preset.
class ClickToEditPresetNameField : public QLineEdit {
  Q_OBJECT
 public:
  ClickToEditPresetNameField(SettingsViewState& state, int index, QWidget* parent = nullptr);
};

}  // namespace Orvanta
