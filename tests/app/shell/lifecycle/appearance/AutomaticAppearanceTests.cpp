// The automatic wallpaper appearance: which gray follows which system
// appearance, quick changes and repeats, failures, the first-run
// recommendation holding it back, the desktop-picture check, and the
// built-in pictures the wallpaper service writes and recognises.
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/shell/lifecycle/appearance/AppearanceFakes.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/shell/lifecycle/DesktopWallpaperService.h"
#include "app/shell/lifecycle/wallpaper/WallpaperFakes.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
using Appearance = DesktopWallpaperAppearance;

// A reported scheme decides alone, and the palette is asked just when there is none. No preference
// counts as a report: it gives light even over a dark palette.
TEST(AutomaticWallpaperStyle, FollowsThePortalAndElseThePalette) {
  struct Case {
    std::optional<SystemColorScheme> scheme;
    bool paletteIsDark;
    Appearance expected;
  };
  const Case cases[] = {
      {SystemColorScheme::dark, false, Appearance::dark},
      {SystemColorScheme::light, true, Appearance::light},
      {SystemColorScheme::noPreference, true, Appearance::light},
      {std::nullopt, true, Appearance::dark},
      {std::nullopt, false, Appearance::light},
  };
  for (const auto& c : cases) {
    // In the message -1 stands for a missing scheme.
    EXPECT_EQ(automaticWallpaperAppearance(c.scheme, c.paletteIsDark), c.expected)
        << "scheme " << (c.scheme ? static_cast<int>(*c.scheme) : -1) << ", dark palette " << c.paletteIsDark;
  }
}

// The type matters as much as the number: an unsigned 1 means dark, while a signed 1 is no answer,
// just like text or an empty variant. An unsigned number without a meaning, such as 7, reads as no
// preference.
TEST(AutomaticWallpaperStyle, ReadsThePortalsValueInAnyWrapping) {
  // Packs a value in one more D-Bus variant. Applied twice, it shows that the reader unpacks until
  // it meets the plain number.
  const auto wrapped = [](QVariant value) { return QVariant::fromValue(QDBusVariant(std::move(value))); };
  const std::pair<QVariant, std::optional<SystemColorScheme>> cases[] = {
      {QVariant::fromValue(0u), SystemColorScheme::noPreference},
      {QVariant::fromValue(1u), SystemColorScheme::dark},
      {QVariant::fromValue(2u), SystemColorScheme::light},
      {QVariant::fromValue(7u), SystemColorScheme::noPreference},
      {wrapped(wrapped(QVariant::fromValue(1u))), SystemColorScheme::dark},
      {QVariant::fromValue(1), std::nullopt},
      {QVariant(QStringLiteral("prefer-dark")), std::nullopt},
      {QVariant(), std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(colorSchemeFromPortalValue(value), expected) << value.typeName();
  }
}

// The names are separated by colons and tried from the left, with unknown ones skipped:
// "ubuntu:GNOME" passes over ubuntu and settles on GNOME. A list of empty names, as in ":", finds
// no schema.
TEST(DesktopPictureSchemaChoice, FirstKnownDesktopOfTheList) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"GNOME", "org.gnome.desktop.background"},
      {"ubuntu:GNOME", "org.gnome.desktop.background"},
      {"Budgie:GNOME", "org.gnome.desktop.background"},
      {"X-Cinnamon", "org.cinnamon.desktop.background"},
      {"MATE", "org.mate.background"},
      {"KDE", std::nullopt},
      {"", std::nullopt},
      {":", std::nullopt},
  };
  for (const auto& [desktops, schema] : cases) {
    const auto found = desktopPictureSchema(desktops);
    // Turned into an optional of the schema's name, so that finding nothing can be compared in the
    // same line as a name.
    EXPECT_EQ(found ? std::optional(found->schema) : std::nullopt, schema) << desktops;
  }
  EXPECT_FALSE(desktopPictureSchema("MATE")->storesURI);
}

// Drives the matching with fakes in place of the system, the workspace and the wallpaper service.
// A test changes a fake, calls settle() to let the style change finish, then reads what the
// service was asked to apply.
class AutomaticAppearance : public ModelFixture {
 protected:
  void SetUp() override {
    model().wallpaperService = service;
    model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
    // Plain pointers to the fakes are kept before ownership moves into the matching, so the tests
    // can still drive them. They are valid only as long as the matching exists.
    auto appearanceSource = std::make_unique<FakeSystemAppearance>();
    auto eventSource = std::make_unique<FakeWorkspaceEvents>();
    appearance = appearanceSource.get();
    events = eventSource.get();
    // The picture list is read through this fixture whenever it is asked for, so a test changes
    // what the desktop shows by assigning to the member.
    matching = std::make_unique<AutomaticWallpaperAppearance>(AutomaticWallpaperAppearance::Services{
        std::move(appearanceSource), std::move(eventSource), [this] { return pictures; }, [] { return false; }});
    matching->observe(model());
  }
  void TearDown() override {
    // The matching observes the model and owns both fakes, so it goes first, before the base
    // fixture is taken down.
    matching.reset();
    ModelFixture::TearDown();
  }

  // Waits out the running style change (a loaded machine may take a while),
  // then lets queued work run.
  void settle() {
    // Running out of time here is not reported by itself; a change that never finished shows up in
    // the test's own expectations.
    processEventsUntil([this] { return !matching->hasRunningTask(); }, 5000);
    EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  }

  // Shared with the model, so the test sees the very calls the model's side made.
  std::shared_ptr<FakeWallpaperService> service = std::make_shared<FakeWallpaperService>();
  std::vector<std::filesystem::path> pictures{"/pictures/light.png"};
  FakeSystemAppearance* appearance = nullptr;
  FakeWorkspaceEvents* events = nullptr;
  std::unique_ptr<AutomaticWallpaperAppearance> matching;
};

// Both changes arrive before the event loop runs again. The second therefore meets the first while
// it is still waiting and cancels it, and light never reaches the service.
TEST_F(AutomaticAppearance, QuickChangesLeaveTheNewestAppearanceAndTheCancelledOneRecordsNothing) {
  appearance->change(SystemColorScheme::light);
  appearance->change(SystemColorScheme::dark);
  settle();
  EXPECT_EQ(service->applied, std::vector{Appearance::dark});
  EXPECT_EQ(matching->lastAutomaticWallpaperStyle, Appearance::dark);
  EXPECT_TRUE(model().usesDarkDesktopAppearance());
  EXPECT_FALSE(model().errorMessage());
}

// The repeat comes by both roads, the system's signal and a direct call. Each is compared with the
// style last recorded, so the service still has a single entry.
TEST_F(AutomaticAppearance, TheSameAppearanceAgainLeavesThePictureAlone) {
  appearance->change(SystemColorScheme::dark);
  settle();
  appearance->change(SystemColorScheme::dark);
  matching->applyAutomaticWallpaperStyle(model());
  settle();
  EXPECT_EQ(service->applied, std::vector{Appearance::dark});
}

TEST_F(AutomaticAppearance, AFailedChangeIsShownAndTriedAgainNextTime) {
  service->failure = QStringLiteral("The desktop picture is locked on this computer.");
  appearance->change(SystemColorScheme::dark);
  settle();
  EXPECT_EQ(model().errorMessage(),
            QStringLiteral("Orvanta could not change the desktop wallpaper: The desktop picture is locked on this computer."));
  // No style is recorded for a failed change. If it were, the next attempt would look like a
  // repeat and be skipped.
  EXPECT_FALSE(matching->lastAutomaticWallpaperStyle);
  EXPECT_FALSE(model().usesDarkDesktopAppearance());
  // Said at once where the user looks, not only when the menu next opens;
  // read there, the error line is cleared.
  ASSERT_NE(matching->failureNotice(), nullptr);
  EXPECT_TRUE(matching->failureNotice()->isVisible());
  EXPECT_EQ(matching->failureNotice()->text(), *model().errorMessage());
  // Accepting the notice counts as having read the message, which is why the model's error goes
  // with it.
  matching->failureNotice()->accept();
  EXPECT_FALSE(model().errorMessage());

  service->failure.reset();
  // The system still reports dark, so the retry needs no new signal, just another request to
  // apply.
  matching->applyAutomaticWallpaperStyle(model());
  settle();
  // The refused attempt is in this list as well: one failure and one success make two.
  EXPECT_EQ(service->applied.size(), 2u);
  EXPECT_EQ(matching->lastAutomaticWallpaperStyle, Appearance::dark);
}

// A run of the setup whose window is up or closed as the test says.
class SetupWindow final : public DesktopOnboardingControlling {
 public:
  explicit SetupWindow(bool& shown) : shown_(shown) {}
  void begin(AppModel&, bool) override {}
  void finish() override {}
  void arrangeModules(AppModel&, DesktopDisplayContext) override {}
  void registerSettingsWindow(QWidget*) override {}
  bool isShowingPanel() const override { return shown_; }

 private:
  // A reference, so the test can open or close the window after the controller has been made. The
  // flag must outlive the controller's use of it.
  bool& shown_;
};

// A notice that comes up during the setup waits in whenPanelCloses. When the window closes it is
// shown if the error is still there, and dropped if the user has read it meanwhile.
TEST_F(AutomaticAppearance, AFailureDuringTheSetupIsShownOnceItsWindowCloses) {
  bool setupShown = true;
  installDesktopOnboardingControllerMaker([&setupShown] { return std::make_unique<SetupWindow>(setupShown); });
  // Holds no object; its deleter is run at the end of the scope, also when an ASSERT leaves the
  // test early. Declared after the flag, it removes the maker before the flag it refers to is
  // gone.
  const std::shared_ptr<void> uninstall(nullptr, [](void*) { installDesktopOnboardingControllerMaker({}); });
  auto* setup = sharedDesktopOnboardingController();
  // Does by hand what closing the window involves. The flag falls first, so the waiting call finds
  // the setup closed, and the call is taken out before it runs, so it runs once and may leave a
  // new one behind.
  const auto closeSetup = [&] {
    setupShown = false;
    if (auto waiting = std::exchange(setup->whenPanelCloses, {})) waiting();
  };

  service->failure = QStringLiteral("The desktop picture is locked on this computer.");
  appearance->change(SystemColorScheme::dark);
  settle();
  ASSERT_TRUE(model().errorMessage());
  EXPECT_EQ(matching->failureNotice(), nullptr);  // not behind the setup's window
  closeSetup();
  ASSERT_NE(matching->failureNotice(), nullptr);
  EXPECT_TRUE(matching->failureNotice()->isVisible());
  EXPECT_EQ(matching->failureNotice()->text(), *model().errorMessage());
  matching->failureNotice()->accept();

  // Read in the menu while the setup was up: nothing is left to say.
  setupShown = true;
  matching->showFailureNotice(model(), QStringLiteral("Orvanta could not change the desktop wallpaper: again"));
  // Stands for the user reading the line in the menu, which clears it.
  model().setErrorMessage(std::nullopt);
  closeSetup();
  // Either outcome will do, since the notice accepted above may still exist but hidden.
  EXPECT_TRUE(matching->failureNotice() == nullptr || !matching->failureNotice()->isVisible());
}

// The first change is finished and recorded, the second is stopped halfway. Afterwards the service
// knows of dark alone, and the recorded style is empty, so matching can start afresh.
TEST_F(AutomaticAppearance, TurningMatchingOffCancelsTheChangeAndForgetsTheStyle) {
  appearance->change(SystemColorScheme::dark);
  settle();
  // Set directly instead of through change(), so no signal is sent and the call below is what
  // starts the task.
  appearance->scheme = SystemColorScheme::light;
  matching->applyAutomaticWallpaperStyle(model());
  // Without a task under way at this point, the test would not show a cancellation.
  EXPECT_TRUE(matching->hasRunningTask());
  matching->automaticMatchingDidChange(model(), false);
  settle();
  EXPECT_EQ(service->applied, std::vector{Appearance::dark});
  EXPECT_FALSE(matching->lastAutomaticWallpaperStyle);
  EXPECT_FALSE(matching->hasRunningTask());
}

// Three triggers are tried while the flag is up: a new appearance, a workspace event and the
// switch itself.
TEST_F(AutomaticAppearance, WhileTheRecommendationMayRunNothingIsCheckedOrChanged) {
  matching->isWallpaperOnboardingActive = true;
  // With a picture of the user's own on the desktop, a check would switch matching off. That it
  // stays on below shows that no check took place.
  pictures = {"/home/user/beach.jpg"};
  appearance->change(SystemColorScheme::dark);
  events->occur();
  matching->automaticMatchingDidChange(model(), true);
  settle();
  EXPECT_TRUE(service->applied.empty());
  EXPECT_TRUE(model().automaticallyMatchesSystemWallpaperAppearance());
}

TEST_F(AutomaticAppearance, AWorkspaceEventAfterTheUserPickedAPictureEndsMatching) {
  // The counterpart first: with just the light picture showing, the same event leaves matching on.
  events->occur();
  settle();
  EXPECT_TRUE(model().automaticallyMatchesSystemWallpaperAppearance());

  // One foreign picture among several is enough to end matching.
  pictures = {"/pictures/dark.png", "/home/user/beach.jpg"};
  events->occur();
  settle();
  EXPECT_FALSE(model().automaticallyMatchesSystemWallpaperAppearance());
  // A picture of the user's own is not painted over on the next change.
  appearance->change(SystemColorScheme::dark);
  settle();
  EXPECT_TRUE(service->applied.empty());
}

TEST_F(AutomaticAppearance, StoppingRemovesTheObservers) {
  matching->stop();
  // The fakes can still be asked because stop() takes away the handlers but leaves the matching,
  // which owns them, in place.
  EXPECT_FALSE(appearance->isObserved());
  EXPECT_FALSE(events->isObserved());
}

// The same matching, but reached through AppDelegate, to test how it is wired to the model's
// setting, to activation and to the launch.
class DelegateMatching : public DesktopFixture {};

TEST_F(DelegateMatching, TurningMatchingOnAppliesTheSystemsAppearanceOnceTheRecommendationWasShown) {
  screens.screens_ = {makeScreen("display-L", 0, 0, 1600, 1000, true)};
  // Both recommendations are marked as shown before the delegate connects. Otherwise the matching
  // could be held back, as its onboarding flag would be up.
  store().set(QStringLiteral("tessarineHasShownWallpaperRecommendation"), true);
  store().set(QStringLiteral("tessarineHasShownShowDesktopShortcutRecommendation"), true);
  auto service = std::make_shared<FakeWallpaperService>();
  model().wallpaperService = service;
  auto appearance = std::make_unique<FakeSystemAppearance>();
  appearance->scheme = SystemColorScheme::dark;
  AppDelegate delegate(store(), screens);
  // Installed before connect(). There is no source of workspace events and no picture reader here,
  // and the matching has to manage without them.
  delegate.installAutomaticWallpaperServices({std::move(appearance), nullptr, {}, [] { return false; }});
  delegate.connect(model());
  EXPECT_FALSE(delegate.automaticWallpaper().isWallpaperOnboardingActive);

  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  processEventsUntil([&] { return !service->applied.empty(); }, 5000);
  // A little more time after the first application, so that a second one would be caught by the
  // comparison below.
  processEventsFor(50);
  EXPECT_EQ(service->applied, std::vector{Appearance::dark});
  EXPECT_EQ(delegate.automaticWallpaper().lastAutomaticWallpaperStyle, Appearance::dark);

  model().setAutomaticallyMatchesSystemWallpaperAppearance(false);
  // Checked without running the event loop: switching off forgets the style within the call.
  EXPECT_FALSE(delegate.automaticWallpaper().lastAutomaticWallpaperStyle);
}

// Coming back to the front after the user picked a picture of their own
// ends matching; before a model is connected activation reads nothing.
TEST_F(DelegateMatching, ActivationChecksTheDesktopsPicturesOnceAModelIsConnected) {
  screens.screens_ = {makeScreen("display-L", 0, 0, 1600, 1000, true)};
  store().set(QStringLiteral("tessarineHasShownWallpaperRecommendation"), true);
  store().set(QStringLiteral("tessarineHasShownShowDesktopShortcutRecommendation"), true);
  model().wallpaperService = std::make_shared<FakeWallpaperService>();
  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  std::vector<std::filesystem::path> pictures{"/pictures/light.png"};
  int reads = 0;
  AppDelegate delegate(store(), screens);
  delegate.installAutomaticWallpaperServices({nullptr, nullptr, [&] {
                                                ++reads;
                                                return pictures;
                                              },
                                              [] { return false; }});
  // The signal is emitted by hand, so the test doesn't depend on a window manager bringing the
  // application to the front.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(waitForPostedEvents());
  EXPECT_EQ(reads, 0);

  delegate.connect(model());
  ASSERT_TRUE(waitForPostedEvents());
  // Connecting may read the pictures itself, so the activation is measured from this count and
  // must add exactly one read.
  const int readsAtConnection = reads;
  pictures = {"/home/user/beach.jpg"};
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(processEventsUntil([&] { return !model().automaticallyMatchesSystemWallpaperAppearance(); }, 5000));
  EXPECT_EQ(reads, readsAtConnection + 1);
}

// The program's order: the services' bus subscriptions wait until the
// columns are up, and the matching works from then on as before.
TEST_F(DelegateMatching, ServicesMadeBehindTheColumnsAreMadeOnceAndMatch) {
  screens.screens_ = {makeScreen("display-L", 0, 0, 1600, 1000, true)};
  store().set(QStringLiteral("tessarineHasShownWallpaperRecommendation"), true);
  store().set(QStringLiteral("tessarineHasShownShowDesktopShortcutRecommendation"), true);
  auto service = std::make_shared<FakeWallpaperService>();
  model().wallpaperService = service;
  AppDelegate delegate(store(), screens);
  delegate.launchOrder = AppDelegate::LaunchOrder::firstFrameFirst;
  int made = 0;
  // Takes a function that makes the services instead of the services themselves, which lets the
  // delegate choose the moment. The counter shows when that is and that it happens once.
  delegate.installAutomaticWallpaperServices([&made] {
    ++made;
    auto appearance = std::make_unique<FakeSystemAppearance>();
    appearance->scheme = SystemColorScheme::dark;
    return AutomaticWallpaperAppearance::Services{std::move(appearance), nullptr, {}, [] { return false; }};
  });
  delegate.connect(model());
  // Connecting alone must not make them; they are there by the time the work queued behind the
  // launch frame has run.
  EXPECT_EQ(made, 0);
  bool launched = false;
  delegate.afterLaunchFrame([&launched] { launched = true; });
  ASSERT_TRUE(processEventsUntil([&] { return launched; }, 10000));
  EXPECT_EQ(made, 1);

  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  processEventsUntil([&] { return !service->applied.empty(); }, 5000);
  EXPECT_EQ(service->applied, std::vector{Appearance::dark});
  // Switching matching on uses the services already made.
  EXPECT_EQ(made, 1);
}

// Runs the real wallpaper service on a temporary folder with a fake desktop. The service is
// declared last because its initializer uses the members above it.
class BuiltInPictures : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  std::shared_ptr<FakeDesktopPictures> desktop = std::make_shared<FakeDesktopPictures>();
  // Read through the lambda at the time of use, so a test can change the number of screens after
  // the service has been built.
  int screenCount = 2;
  DesktopWallpaperService service{desktop, [this] { return screenCount; },
                                  std::filesystem::path(folder.path().toStdString()) / "Wallpapers"};
};

TEST_F(BuiltInPictures, EachApplicationRewritesTheGrayAndSetsIt) {
  const auto picture = service.wallpapersFolder() / "Orvanta Dark Gray.png";
  for (int round = 0; round < 2; ++round) {
    // Whatever lies there is replaced by the picture itself.
    if (round == 1) {
      QFile stale(QString::fromStdString(picture.string()));
      ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
      stale.write("stale");
    }
    const auto applied = service.applyBuiltInPicture(Appearance::dark);
    ASSERT_TRUE(applied) << applied.error().message.toStdString();
    EXPECT_EQ(*applied, picture);
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_EQ(image.size(), QSize(32, 32)) << "round " << round;
    for (const QPoint at : {QPoint(0, 0), QPoint(31, 31), QPoint(16, 7)}) {
      const QColor pixel = image.pixelColor(at);
      // A channel is stored in 8 bits, so it may be off by half a step. For example 0.15 * 255 =
      // 38.25 is stored as 38, which reads back as about 0.149; the last term allows for
      // floating-point error.
      EXPECT_NEAR(pixel.redF(), 0.15, 0.5 / 255 + 1e-6);
      EXPECT_NEAR(pixel.greenF(), 0.16, 0.5 / 255 + 1e-6);
      EXPECT_NEAR(pixel.blueF(), 0.18, 0.5 / 255 + 1e-6);
      EXPECT_EQ(pixel.alpha(), 255);
    }
  }
  // Two entries for two rounds: the desktop is told once per application, not once per screen.
  EXPECT_EQ(desktop->set, (std::vector{picture, picture}));
  // Here the two come from the number of screens, since the current picture is listed for each of
  // them.
  EXPECT_EQ(service.screenPictures(), (std::vector{picture, picture}));
}

TEST_F(BuiltInPictures, WithoutScreensThePictureIsOnlyWrittenAndAFailingDesktopIsReported) {
  screenCount = 0;
  ASSERT_TRUE(service.applyBuiltInPicture(Appearance::light));
  EXPECT_TRUE(QFile::exists(QString::fromStdString((service.wallpapersFolder() / "Orvanta Light Gray.png").string())));
  EXPECT_TRUE(desktop->set.empty());
  EXPECT_TRUE(service.screenPictures().empty());

  // With a screen present the desktop is asked again, and its refusal must come back with the
  // message unchanged.
  screenCount = 1;
  desktop->failure = QStringLiteral("This desktop does not let applications set its picture.");
  const auto failed = service.applyBuiltInPicture(Appearance::light);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, *desktop->failure);
}

TEST_F(BuiltInPictures, OnlyAnotherFileCountsAsTheUsersOwnPicture) {
  // Hides the fixture's temporary folder of the same name; from here on it means the folder of the
  // wallpapers.
  const auto folder = service.wallpapersFolder();
  // An empty path counts as no picture, not as a foreign one. Paths are compared by the file they
  // lead to, so a "." in the middle makes no difference, and lying in the wallpapers folder does
  // not make Other.png a built-in picture.
  const std::pair<std::vector<std::filesystem::path>, bool> cases[] = {
      {{}, false},
      {{"", ""}, false},
      {{folder / "Orvanta Dark Gray.png", folder / "Orvanta Light Gray.png"}, false},
      {{folder / "." / "Orvanta Dark Gray.png", ""}, false},
      {{folder / "Orvanta Dark Gray.png", "/home/user/beach.jpg"}, true},
      {{folder / "Other.png"}, true},
  };
  for (const auto& [pictures, custom] : cases) {
    EXPECT_EQ(service.containsCustomPicture(pictures), custom) << (pictures.empty() ? "" : pictures.back().string());
  }
}

}  // namespace
