// The one-time recommendations: which one a launch makes, the wallpaper
// onboarding's report, the shortcut alert and its answers, the default
// alert's texts and buttons, and the desktops' keyboard-settings programs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

#include "app/platform/desktop/KeyboardShortcutSettings.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/shell/lifecycle/ApplicationIcon.h"
#include "app/shell/lifecycle/FirstRunRecommendation.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Plays launches of the application against a fake onboarding and simple counters in place of real
// dialogs. launch() makes new FirstRunRecommendations, connects them to the fixture, schedules
// them on the model and processes the queued events. What one launch leaves for the next is held
// in the store, so calling launch() twice in a test acts as two starts of the program. Tests end
// the setup by calling the fake's onFinish or onPersonalize themselves. The last tests use the
// real alert box, the application icon and the list of keyboard-settings commands.
class FakeOnboarding final : public DesktopOnboardingControlling {
 public:
  int begun = 0;
  // Empty until begin is called, so comparing it with false tells a begin without the tour's
  // replay from no begin at all.
  std::optional<bool> beganWith;
  void begin(AppModel&, bool replaysTour) override {
    ++begun;
    beganWith = replaysTour;
  }
  void finish() override {}
  // Notes how many begins had happened by then, which lets a test read the order of the two calls.
  void recoverLeftRun(AppModel&) override { recoveredBeforeBegin.append(begun); }
  void arrangeModules(AppModel&, DesktopDisplayContext) override {}
  QList<int> recoveredBeforeBegin;
  void registerSettingsWindow(QWidget*) override {}
};

// The fake and the counters belong to the fixture and carry on across launches in one test.
// `answer` and `openingSucceeds` are read when the alert or the settings are asked for, so a test
// sets them before launch().
class FirstRun : public ModelFixture {
 protected:
  // One launch: the recommendations of a fresh delegate, run to the end of
  // what the launch queues.
  std::unique_ptr<FirstRunRecommendations> launch(bool withOnboarding = true) {
    auto recommendations = std::make_unique<FirstRunRecommendations>();
    recommendations->onboarding = [this, withOnboarding]() -> DesktopOnboardingControlling* {
      return withOnboarding ? &onboarding : nullptr;
    };
    recommendations->presentShowDesktopShortcutAlert = [this] {
      ++alerts;
      return answer;
    };
    recommendations->openKeyboardSettings = [this] {
      ++opened;
      return openingSucceeds;
    };
    recommendations->schedule(model());
    QCoreApplication::processEvents();
    // A test that goes on to call onFinish or onPersonalize keeps this object, since those calls
    // act on the state of this launch.
    return recommendations;
  }

  bool stored(const QString& key) { return store().boolValue(key); }

  FakeOnboarding onboarding;
  ShowDesktopShortcutAnswer answer = ShowDesktopShortcutAnswer::notNow;
  bool openingSucceeds = true;
  int alerts = 0;
  int opened = 0;
};

// Asks the deciding function directly, without a launch. An unseen wallpaper recommendation wins
// whenever the onboarding is available; the shortcut gets its turn only when the wallpaper is done
// or cannot be offered.
TEST_F(FirstRun, EachLaunchMakesAtMostOneRecommendation) {
  struct Case {
    bool wallpaperShown, shortcutShown, onboardingAvailable;
    FirstRunRecommendation expected;
  };
  const Case cases[] = {
      {false, false, true, FirstRunRecommendation::wallpaper},
      {false, true, true, FirstRunRecommendation::wallpaper},
      {true, false, true, FirstRunRecommendation::showDesktopShortcut},
      {true, true, true, FirstRunRecommendation::none},
      // Without the onboarding the wallpaper waits for a later launch.
      {false, false, false, FirstRunRecommendation::showDesktopShortcut},
      {false, true, false, FirstRunRecommendation::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wallpaperShown << c.shortcutShown << c.onboardingAvailable);
    // Both keys are written on every pass, because the store keeps the values of the case before.
    store().set(hasShownWallpaperRecommendationKey, c.wallpaperShown);
    store().set(hasShownShowDesktopShortcutRecommendationKey, c.shortcutShown);
    EXPECT_EQ(scheduledFirstRunRecommendation(store(), c.onboardingAvailable), c.expected);
  }
}

TEST_F(FirstRun, FirstLaunchStartsTheOnboardingAfterTheLaunchAndNotTheAlert) {
  // Built by hand because launch() also processes the events, and this test has to look at the
  // state between scheduling and that.
  FirstRunRecommendations recommendations;
  recommendations.onboarding = [this] { return &onboarding; };
  recommendations.presentShowDesktopShortcutAlert = [this] {
    ++alerts;
    return answer;
  };
  recommendations.schedule(model());
  // The onboarding counts as active from the moment it is scheduled, although begin has not been
  // called yet.
  EXPECT_TRUE(recommendations.isWallpaperOnboardingActive());
  EXPECT_EQ(onboarding.begun, 0);  // queued behind the rest of the launch
  QCoreApplication::processEvents();
  EXPECT_EQ(onboarding.begun, 1);
  EXPECT_EQ(onboarding.beganWith, false);
  EXPECT_EQ(alerts, 0);
}

// A setup left at a quit never reports back: the next launch recovers the
// user's desktop first and starts the setup again.
TEST_F(FirstRun, ASetupThatNeverFinishedStartsAgainAfterTheUsersDesktopIsRecovered) {
  auto first = launch();
  EXPECT_EQ(onboarding.begun, 1);
  auto second = launch();
  EXPECT_EQ(onboarding.begun, 2);
  // No begin before the first recovery and one before the second, so each launch recovers ahead of
  // its own begin. The opposite order would give 1 and 2.
  EXPECT_EQ(onboarding.recoveredBeforeBegin, (QList<int>{0, 1}));
  EXPECT_FALSE(stored(hasShownWallpaperRecommendationKey));
  EXPECT_EQ(alerts, 0);
}

TEST_F(FirstRun, FinishingWithoutPersonalisingTurnsTheWallpaperExtrasOffAndLeadsToTheAlert) {
  // This is a copy, so the change reaches the model only through the setter. Both extras are
  // switched on first; otherwise finding them off later would prove nothing.
  auto wallpaper = model().desktopAnimatedWallpaper();
  wallpaper.isEnabled = true;
  model().setDesktopAnimatedWallpaper(wallpaper);
  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  auto first = launch();
  ASSERT_TRUE(onboarding.onFinish);
  onboarding.onFinish(false);
  EXPECT_FALSE(first->isWallpaperOnboardingActive());
  EXPECT_FALSE(model().automaticallyMatchesSystemWallpaperAppearance());
  EXPECT_FALSE(model().desktopAnimatedWallpaper().isEnabled);
  EXPECT_TRUE(stored(hasShownWallpaperRecommendationKey));
  EXPECT_EQ(alerts, 0);

  // The key is stored by now, so this launch passes over the onboarding, whose count stays at 1,
  // and goes on to the alert.
  auto second = launch();
  EXPECT_EQ(onboarding.begun, 1);
  EXPECT_EQ(alerts, 1);
  EXPECT_FALSE(second->isWallpaperOnboardingActive());
}

TEST_F(FirstRun, APersonalisedDesktopKeepsItsWallpaperAndTheKeyUnset) {
  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  auto first = launch();
  ASSERT_TRUE(onboarding.onPersonalize);
  // Personalising alone ends the active state. The onFinish(true) that follows must then leave the
  // wallpaper setting on and the key unset, unlike onFinish(false) above.
  onboarding.onPersonalize();
  EXPECT_FALSE(first->isWallpaperOnboardingActive());
  onboarding.onFinish(true);
  EXPECT_TRUE(model().automaticallyMatchesSystemWallpaperAppearance());
  EXPECT_FALSE(stored(hasShownWallpaperRecommendationKey));
}

TEST_F(FirstRun, WithoutAnAlertToShowNothingIsRecorded) {
  // With the wallpaper done, the shortcut is what remains. No function to present it is set, so
  // its key must stay unset and a later launch can still offer it.
  store().set(hasShownWallpaperRecommendationKey, true);
  FirstRunRecommendations recommendations;
  recommendations.schedule(model());
  QCoreApplication::processEvents();
  EXPECT_FALSE(stored(hasShownShowDesktopShortcutRecommendationKey));
}

TEST_F(FirstRun, EitherAnswerRecordsTheAlertAndItNeverReturns) {
  struct Case {
    ShowDesktopShortcutAnswer answer;
    bool openingSucceeds;
    int expectedOpens;
    bool expectsError;
    // True unless a case says otherwise; only the unanswered alert leaves the key unset.
    bool recorded = true;
  };
  const Case cases[] = {
      {ShowDesktopShortcutAnswer::notNow, true, 0, false},
      {ShowDesktopShortcutAnswer::openKeyboardSettings, true, 1, false},
      {ShowDesktopShortcutAnswer::openKeyboardSettings, false, 1, true},
      // Quitting under the alert is no answer: it is offered again.
      {ShowDesktopShortcutAnswer::unanswered, true, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.answer) << c.openingSucceeds);
    store().set(hasShownWallpaperRecommendationKey, true);
    // Without this, the key recorded by the case before would keep the alert from showing at all.
    store().removeObject(hasShownShowDesktopShortcutRecommendationKey);
    model().setErrorMessage(std::nullopt);
    alerts = opened = 0;
    answer = c.answer;
    openingSucceeds = c.openingSucceeds;

    launch();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(stored(hasShownShowDesktopShortcutRecommendationKey), c.recorded);
    EXPECT_EQ(opened, c.expectedOpens);
    if (c.expectsError) {
      // The alert counts as answered even when the settings fail to open; the failure is reported
      // through the model's error message.
      EXPECT_EQ(model().errorMessage(), keyboardSettingsFailureMessage());
    } else {
      EXPECT_FALSE(model().errorMessage().has_value());
    }
    launch();
    // A recorded answer keeps the count at 1 after the second launch. The unanswered alert comes
    // back, which makes 1 + 1 = 2.
    EXPECT_EQ(alerts, c.recorded ? 1 : 2);
  }
}

TEST_F(FirstRun, TheAlertBoxShowsTheTextsAndTellsTheAnswers) {
  enum class Action { clickOpen, clickNotNow, escape, endedUnderIt };
  const std::pair<Action, ShowDesktopShortcutAnswer> cases[] = {
      {Action::clickOpen, ShowDesktopShortcutAnswer::openKeyboardSettings},
      {Action::clickNotNow, ShowDesktopShortcutAnswer::notNow},
      {Action::escape, ShowDesktopShortcutAnswer::notNow},
      {Action::endedUnderIt, ShowDesktopShortcutAnswer::unanswered},
  };
  for (const auto& [action, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(action));
    QStringList buttons;
    QString text, informative;
    // The call that shows the box returns only once it is closed, so the user's action is queued
    // beforehand. The timer fires in the box's own event loop, where the box is the active modal
    // widget.
    QTimer::singleShot(0, [&, action = action] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      informative = box->informativeText();
      QPushButton* open = nullptr;
      QPushButton* notNow = nullptr;
      for (auto* button : box->buttons()) {
        buttons << button->text();
        // The buttons are told apart by their visible labels, so the wording is checked along with
        // the answers.
        if (button->text() == QStringLiteral("Open Keyboard Settings")) open = static_cast<QPushButton*>(button);
        if (button->text() == QStringLiteral("Not Now")) notNow = static_cast<QPushButton*>(button);
      }
      ASSERT_TRUE(open && notNow);
      switch (action) {
        case Action::clickOpen: open->click(); break;
        case Action::clickNotNow: notNow->click(); break;
        case Action::escape: QTest::keyClick(box, Qt::Key_Escape); break;
        // Closes the box with no button pressed, as when the application ends under it. This must
        // be told apart from Escape, which counts as Not Now.
        case Action::endedUnderIt: box->done(0); break;
      }
    });
    EXPECT_EQ(presentShowDesktopShortcutAlertBox(), expected);
    EXPECT_EQ(text, QStringLiteral("Set up your Orvanta shortcut"));
    EXPECT_EQ(informative, showDesktopShortcutAlertInformativeText());
    EXPECT_EQ(buttons.size(), 2);
  }
}

// The program's icon reaches the alert, which opens before the icon is read,
// and the windows.
TEST_F(FirstRun, TheAlertAndTheWindowsCarryTheProgramsIcon) {
  bool hasPicture = false;
  bool boxHasIcon = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // A standard message icon would also give a pixmap; NoIcon together with a pixmap shows that
    // the picture was set explicitly.
    hasPicture = OrvantaTest::waitUntil([box] { return !box->iconPixmap().isNull(); }) &&
                 box->icon() == QMessageBox::NoIcon;
    boxHasIcon = !box->windowIcon().isNull();
    box->done(0);
  });
  installApplicationIcon();
  presentShowDesktopShortcutAlertBox();
  EXPECT_TRUE(hasPicture);
  EXPECT_TRUE(boxHasIcon);
  QWidget window;
  // A widget without an icon of its own falls back on the application's, so a bare window is
  // enough to test this.
  EXPECT_FALSE(window.windowIcon().isNull());
  // Pixel for pixel the desktop entry's picture, as the toolkit reads it
  // (both through a pixmap: it premultiplies).
  const QImage reference(QStringLiteral(":/desktop-entry/com.kestrelwood.Tessarine.png"));
  ASSERT_FALSE(reference.isNull());
  EXPECT_EQ(QApplication::windowIcon().pixmap(reference.size()).toImage(), QPixmap::fromImage(reference).toImage());
  // The window icon belongs to the whole process, so it is cleared for the tests that run after
  // this one.
  QApplication::setWindowIcon(QIcon());
}

TEST(KeyboardShortcutSettings, EachDesktopOpensItsOwnShortcutSettings) {
  using Commands = std::vector<KeyboardShortcutSettingsCommand>;
  const KeyboardShortcutSettingsCommand gnome{QStringLiteral("gnome-control-center"), {QStringLiteral("keyboard")}};
  const KeyboardShortcutSettingsCommand plasma{QStringLiteral("systemsettings"), {QStringLiteral("kcm_keys")}};
  const KeyboardShortcutSettingsCommand plasma5{QStringLiteral("systemsettings5"), {QStringLiteral("kcm_keys")}};
  const KeyboardShortcutSettingsCommand xfce{QStringLiteral("xfce4-keyboard-settings"), {}};
  // The names have the form of XDG_CURRENT_DESKTOP, a list parted by colons, and a known name
  // counts in second place too: ubuntu:GNOME gives the GNOME command. KDE gives two commands, and
  // their order is compared as well. An empty or unknown desktop gives an empty list.
  const std::pair<QString, Commands> cases[] = {
      {QStringLiteral("GNOME"), {gnome}},
      {QStringLiteral("ubuntu:GNOME"), {gnome}},
      {QStringLiteral("KDE"), {plasma, plasma5}},
      {QStringLiteral("XFCE"), {xfce}},
      {QStringLiteral("Budgie:GNOME"), {gnome}},
      {QStringLiteral(""), {}},
      {QStringLiteral("sway"), {}},
  };
  for (const auto& [desktop, expected] : cases) {
    SCOPED_TRACE(desktop.toStdString());
    EXPECT_EQ(keyboardShortcutSettingsCommands(desktop), expected);
  }
}

}  // namespace
}  // namespace OrvantaTest
