/*
 * Saves, reads back and reapplies a snapshot of the desktop, stored as JSON bytes under one
 * settings key. currentUserDesktop() takes the snapshot from the model and keepUserDesktop()
 * writes it; later keptUserDesktop() reads it and restoreUserDesktop() puts it back. Reading a
 * good record leaves it stored, so dropping it takes a separate forgetUserDesktop().
 */
#include "app/shell/onboarding/OnboardingUserDesktop.h"

#include <string_view>

#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "core/JSONWriter.h"

namespace Orvanta {

const char* const onboardingUserDesktopKey = "desktopOnboardingUserDesktop";

namespace {

QString userDesktopKey() { return QString::fromLatin1(onboardingUserDesktopKey); }

// Reads what keepUserDesktop() writes, so the key names must match in both. The three wallpaper
// fields are required; layout and showsColumns may be absent. A field that is present but
// malformed rejects the whole record, so a caller never gets half a desktop.
std::optional<OnboardingUserDesktop> decodeUserDesktop(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  OnboardingUserDesktop desktop;
  const auto wallpaper = value.find("animatedWallpaper");
  if (wallpaper == value.end()) return std::nullopt;
  auto animated = decodeDesktopAnimatedWallpaperConfiguration(*wallpaper);
  if (!animated) return std::nullopt;
  desktop.animatedWallpaper = std::move(*animated);
  const auto weather = value.find("weatherWallpaper");
  if (weather == value.end() || !weather->is_string()) return std::nullopt;
  const auto mode = fromRawValue<DesktopWeatherWallpaperMode>(std::string_view(weather->get_ref<const std::string&>()));
  if (!mode) return std::nullopt;
  desktop.weatherWallpaper = *mode;
  const auto matches = value.find("matchesSystemWallpaper");
  if (matches == value.end() || !matches->is_boolean()) return std::nullopt;
  desktop.matchesSystemWallpaper = matches->get<bool>();
  // Absence leaves the optional empty, which restoreUserDesktop() takes as "do not touch"; a
  // damaged layout must not pass for that.
  if (const auto layout = value.find("layout"); layout != value.end()) {
    auto preset = decodeDesktopLayoutPreset(*layout);
    if (!preset) return std::nullopt;
    desktop.layout = std::move(*preset);
  }
  if (const auto columns = value.find("showsColumns"); columns != value.end()) {
    if (!columns->is_boolean()) return std::nullopt;
    desktop.showsColumns = columns->get<bool>();
  }
  return desktop;
}

}  // namespace

// Without the layout both optionals stay empty, so a later restore leaves the modules and columns
// as the run made them.
OnboardingUserDesktop currentUserDesktop(const AppModel& model, bool withLayout) {
  OnboardingUserDesktop desktop;
  if (withLayout) {
    desktop.layout = model.desktopLayout(DesktopDisplayContext::primary);
    desktop.showsColumns = model.showsDesktopTemperaturePanel();
  }
  desktop.animatedWallpaper = model.desktopAnimatedWallpaper();
  desktop.weatherWallpaper = model.desktopWeatherWallpaper();
  desktop.matchesSystemWallpaper = model.automaticallyMatchesSystemWallpaperAppearance();
  return desktop;
}

void keepUserDesktop(UserDefaults& defaults, const OnboardingUserDesktop& desktop) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  if (desktop.layout) value["layout"] = encodeJSON(*desktop.layout);
  if (desktop.showsColumns) value["showsColumns"] = *desktop.showsColumns;
  value["animatedWallpaper"] = encodeJSON(desktop.animatedWallpaper);
  value["weatherWallpaper"] = std::string(rawValue(desktop.weatherWallpaper));
  value["matchesSystemWallpaper"] = desktop.matchesSystemWallpaper;
  const auto text = KestrelwoodCore::writeJSON(value);
  // Returning before the settings are touched leaves any earlier record in place.
  if (!text) return;
  [[maybe_unused]] auto stored = defaults.set(userDesktopKey(), QByteArray::fromStdString(*text));
}

std::optional<OnboardingUserDesktop> keptUserDesktop(UserDefaults& defaults) {
  const auto data = defaults.data(userDesktopKey());
  if (!data) {
    // No data has two causes: nothing was stored, which is ordinary, or a value of another kind
    // sits under the key. Only the second is set aside.
    if (defaults.hasStoredValue(userDesktopKey())) {
      defaults.keepAside(userDesktopKey(), QStringLiteral("The onboarding's record of your desktop is not data."));
      defaults.removeObject(userDesktopKey());
    }
    return std::nullopt;
  }
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(data->constData(), static_cast<std::size_t>(data->size())));
  auto desktop = parsed ? decodeUserDesktop(*parsed) : std::nullopt;
  if (!desktop) {
    // Set aside before it is removed, while the value is still under the key. Once removed, the
    // next read finds nothing and does not repeat this.
    defaults.keepAside(userDesktopKey(), QStringLiteral("The onboarding's record of your desktop cannot be read."));
    defaults.removeObject(userDesktopKey());
  }
  return desktop;
}

void forgetUserDesktop(UserDefaults& defaults) {
  if (defaults.hasStoredValue(userDesktopKey())) defaults.removeObject(userDesktopKey());
}

// Empty optionals skip their setters, while the three wallpaper settings are put back every time.
void restoreUserDesktop(AppModel& model, const OnboardingUserDesktop& desktop) {
  if (desktop.layout) model.applyDesktopLayout(*desktop.layout);
  if (desktop.showsColumns) model.setShowsDesktopTemperaturePanel(*desktop.showsColumns);
  model.setAutomaticallyMatchesSystemWallpaperAppearance(desktop.matchesSystemWallpaper);
  model.setDesktopWeatherWallpaper(desktop.weatherWallpaper);
  model.setDesktopAnimatedWallpaper(desktop.animatedWallpaper);
}

}  // namespace Orvanta
