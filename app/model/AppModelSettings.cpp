// Settings navigation requests, the live state of the modules that is
// observed but never persisted, and the animated wallpaper setting.
#include "app/model/AppModel.h"
#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

void AppModel::initializeSettingsState() {
  // The crossfader starts in the middle with both tracks at full volume.
  djCrossfaderPosition_ = 0.5;
  djChannelVolumes_ = {1.0, 1.0};
}

void AppModel::setShowsAIChatModule(bool value) {
  assignObserved(*this, showsAIChatModule_, value, &AppModel::showsAIChatModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsAIChatModule"), showsAIChatModule_);
    // A hidden chat can neither listen nor talk.
    if (!showsAIChatModule_) {
      if (auto* dictation = services_.workServices.aiChatDictation.get()) dictation->stop();
      if (services_.xAIRealtimeVoice) services_.xAIRealtimeVoice->stop();
    }
  });
}

int AppModel::visibleTessarineResourceCount() const {
  return int{showsTessarineCPU_} + int{showsTessarineMemory_} + int{showsTessarineStorage_};
}

void AppModel::setModuleSettingsRequest(OptionalModuleSettingsRequest value) {
  assignObserved(*this, moduleSettingsRequest_, std::move(value), &AppModel::moduleSettingsRequestChanged);
}

void AppModel::setSettingsDestinationRequest(OptionalSettingsSearchDestination value) {
  assignObserved(*this, settingsDestinationRequest_, value, &AppModel::settingsDestinationRequestChanged);
}

void AppModel::setIsLaunchAtLoginEnabled(bool value) {
  assignObserved(*this, isLaunchAtLoginEnabled_, value, &AppModel::isLaunchAtLoginEnabledChanged);
}

void AppModel::setConnectedExternalDisplayCount(int value) {
  assignObserved(*this, connectedExternalDisplayCount_, value, &AppModel::connectedExternalDisplayCountChanged);
}

void AppModel::setDJCrossfaderPosition(double value) {
  assignObserved(*this, djCrossfaderPosition_, value, &AppModel::djCrossfaderPositionChanged);
}

void AppModel::setDJChannelVolumes(DJChannelVolumes value) {
  assignObserved(*this, djChannelVolumes_, std::move(value), &AppModel::djChannelVolumesChanged);
}

void AppModel::setVocabularyStudyDashboardHeight(OptionalPoints value) {
  assignObserved(*this, vocabularyStudyDashboardHeight_, value, &AppModel::vocabularyStudyDashboardHeightChanged,
                 [this](const OptionalPoints& previous) {
                   if (!settingsEqual(previous, vocabularyStudyDashboardHeight_)) callConfigurationHandler();
                 });
}

void AppModel::setDesktopBackdropIsDark(std::optional<bool> value) {
  assignObserved(*this, desktopBackdropIsDark_, value, &AppModel::desktopBackdropIsDarkChanged);
}

void AppModel::setIsVoiceOnboardingDesktop(bool value) {
  assignObserved(*this, isVoiceOnboardingDesktop_, value, &AppModel::isVoiceOnboardingDesktopChanged);
}

void AppModel::setIsResettingAIHistory(bool value) {
  assignObserved(*this, isResettingAIHistory_, value, &AppModel::isResettingAIHistoryChanged);
}

// Animated wallpaper.

void AppModel::setDesktopAnimatedWallpaper(DesktopAnimatedWallpaperConfiguration value) {
  assignObserved(*this, desktopAnimatedWallpaper_, std::move(value), &AppModel::desktopAnimatedWallpaperChanged,
                 [this](const DesktopAnimatedWallpaperConfiguration&) { desktopAnimatedWallpaperDidSet(); });
}

void AppModel::modifyDesktopAnimatedWallpaper(
    const std::function<void(DesktopAnimatedWallpaperConfiguration&)>& edit) {
  modifyObserved(
      *this, desktopAnimatedWallpaper_, &AppModel::desktopAnimatedWallpaperChanged,
      [&edit](DesktopAnimatedWallpaperConfiguration& configuration) {
        edit(configuration);
        return true;
      },
      [this](const DesktopAnimatedWallpaperConfiguration&) { desktopAnimatedWallpaperDidSet(); });
}

void AppModel::desktopAnimatedWallpaperDidSet() {
  // The stored hue always follows the accent colour. The hue is set before
  // normalising so that a colour without a usable hue cannot keep the
  // configuration from reaching its fixed point.
  auto normalized = desktopAnimatedWallpaper_;
  normalized.hue = tessarineThemeColor_.wallpaperHue();
  normalized.normalize();
  if (!(normalized == desktopAnimatedWallpaper_)) setDesktopAnimatedWallpaper(std::move(normalized));
  // A configuration that cannot be encoded leaves an empty record, which reads as the default.
  persist(QStringLiteral("desktopAnimatedWallpaper"),
          encodedData(encodeJSON(desktopAnimatedWallpaper_)).value_or(QByteArray()));
  if (desktopAnimatedWallpaperHandler) desktopAnimatedWallpaperHandler(desktopAnimatedWallpaper_);
  // The audio-focus animation is one of the consumers of system-audio capture.
  startSystemAudioCaptureUpdate();
}

void AppModel::applyThemeHueToAnimatedWallpaper() {
  const double hue = tessarineThemeColor_.wallpaperHue();
  modifyDesktopAnimatedWallpaper([hue](DesktopAnimatedWallpaperConfiguration& configuration) {
    configuration.hue = hue;
  });
}

}  // namespace Orvanta
