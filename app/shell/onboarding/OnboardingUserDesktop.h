#pragma once
// The user's own desktop as an onboarding run found it. A run that stages
// the desktop (the emptied stacks, the calm terrain) keeps this in the
// settings until it ends; a run cut short by a quit, or by a kill that left
// no time for anything, gives it back, so the staging never becomes the
// user's settings.
//
// Thread: main thread only. A kept record that cannot be read is set aside
// (UserDefaults::keepAside) and counts as none.
#include <optional>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/common/DesktopTypes.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

class AppModel;
class UserDefaults;

struct OnboardingUserDesktop {
  // None: the run changes neither (an arrangement's layout edits are real).
  std::optional<DesktopLayoutPreset> layout;
  std::optional<bool> showsColumns;
  DesktopAnimatedWallpaperConfiguration animatedWallpaper;
  DesktopWeatherWallpaperMode weatherWallpaper = DesktopWeatherWallpaperMode::off;
  bool matchesSystemWallpaper = false;

  friend bool operator==(const OnboardingUserDesktop&, const OnboardingUserDesktop&) = default;
};

// "desktopOnboardingUserDesktop".
extern const char* const onboardingUserDesktopKey;

// The model's desktop now; `withLayout` adds the primary layout and the
// columns' visibility.
OnboardingUserDesktop currentUserDesktop(const AppModel& model, bool withLayout);
void keepUserDesktop(UserDefaults& defaults, const OnboardingUserDesktop& desktop);
std::optional<OnboardingUserDesktop> keptUserDesktop(UserDefaults& defaults);
void forgetUserDesktop(UserDefaults& defaults);
void restoreUserDesktop(AppModel& model, const OnboardingUserDesktop& desktop);

}  // namespace Orvanta
