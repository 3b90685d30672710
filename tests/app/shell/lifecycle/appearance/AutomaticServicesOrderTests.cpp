// The automatic wallpaper's services made behind the columns: once, in
// whichever order the program installs them and the launch's turns run.
#include <QObject>

#include <string>

#include <gtest/gtest.h>

#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/lifecycle/appearance/AppearanceFakes.h"
#include "app/shell/lifecycle/wallpaper/WallpaperFakes.h"
#include "app/model/AppModel.h"
#include "app/model/reminders/ReminderFixture.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Runs the launch four times, once per installation moment, and checks that the factory handed to
// the delegate runs exactly once and that what it makes drives the wallpaper. The parameter picks
// the single point where the test calls install: before connect, right after it, from a backdrop
// signal while the launch is still running, or after the launch frame. The counter made must still
// be zero once the delegate is connected and one after the launch. Turning matching on at the end
// must reuse the same services.
enum class Installed { beforeConnecting, beforeTheColumns, behindTheColumnsBeforeTheLaunchEnds, afterTheLaunch };

class ServicesOrder : public DesktopFixture, public ::testing::WithParamInterface<Installed> {};

TEST_P(ServicesOrder, TheServicesAreMadeOnceAndMatch) {
  screens.screens_ = {makeScreen("display-L", 0, 0, 1600, 1000, true)};
  store().set(QStringLiteral("tessarineHasShownWallpaperRecommendation"), true);
  store().set(QStringLiteral("tessarineHasShownShowDesktopShortcutRecommendation"), true);
  auto service = std::make_shared<FakeWallpaperService>();
  model().wallpaperService = service;
  int made = 0;
  bool launched = false;
  AppDelegate delegate(store(), screens);
  delegate.launchOrder = AppDelegate::LaunchOrder::firstFrameFirst;
  const auto install = [&] {
    delegate.installAutomaticWallpaperServices([&made] {
      ++made;
      auto appearance = std::make_unique<FakeSystemAppearance>();
      // The fake reports dark, so the list applied at the end must hold one dark entry and nothing
      // else.
      appearance->scheme = SystemColorScheme::dark;
      return AutomaticWallpaperAppearance::Services{std::move(appearance), nullptr, {}, [] { return false; }};
    });
  };
  // The backdrop's shade is read on a turn the connection behind the
  // columns posts, before the launch's last turn.
  bool installedBehind = false;
  // Set before the handler below is attached, so this change cannot trigger the install; a later
  // one, during the launch, has to.
  model().setDesktopBackdropIsDark(std::optional<bool>(true));
  if (GetParam() == Installed::behindTheColumnsBeforeTheLaunchEnds) {
    QObject::connect(&model(), &AppModel::desktopBackdropIsDarkChanged, &model(), [&] {
      // The signal may come again, so the flag is raised before installing. A change after the
      // launch is ignored, as it would turn this case into afterTheLaunch.
      if (installedBehind || launched) return;
      installedBehind = true;
      install();
    });
  }
  if (GetParam() == Installed::beforeConnecting) install();
  delegate.connect(model());
  if (GetParam() == Installed::beforeTheColumns) install();
  EXPECT_EQ(made, 0) << "made on the path to the columns";
  delegate.afterLaunchFrame([&launched] { launched = true; });
  ASSERT_TRUE(processEventsUntil([&] { return launched; }, 10000));
  // Proves the case took the path it is named for: without the signal nothing would have been
  // installed.
  ASSERT_EQ(installedBehind, GetParam() == Installed::behindTheColumnsBeforeTheLaunchEnds);
  if (GetParam() == Installed::afterTheLaunch) install();
  // No events run between a late install and this check, so after the launch the factory has to
  // run inside the install call itself.
  EXPECT_EQ(made, 1);

  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  ASSERT_TRUE(processEventsUntil([&] { return !service->applied.empty(); }, 5000));
  EXPECT_EQ(service->applied, std::vector{DesktopWallpaperAppearance::dark});
  EXPECT_EQ(made, 1);
}

std::string orderName(const ::testing::TestParamInfo<Installed>& info) {
  constexpr const char* names[] = {"BeforeConnecting", "BeforeTheColumns", "BehindTheColumnsBeforeTheLaunchEnds",
                                   "AfterTheLaunch"};
  // Indexed by the enumerator's value, so the names must stay in the order of Installed.
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, ServicesOrder,
                         ::testing::Values(Installed::beforeConnecting, Installed::beforeTheColumns,
                                           Installed::behindTheColumnsBeforeTheLaunchEnds, Installed::afterTheLaunch),
                         orderName);

}  // namespace
