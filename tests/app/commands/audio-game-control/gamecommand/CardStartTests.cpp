// The assistant's start runs the arena's and the rally's game on their
// collapsed cards: the card's preview steps the match while it is seen,
// stops when the card is hidden or the game pauses, and gives the loop to
// a playing view.
#include <QLabel>
#include <QTest>

// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-engine/RallyEngine.h"
#pragma pop_macro("emit")

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/arena-views/DivaderaCanvas.h"
#include "app/games/arena-views/DivaderaModuleViews.h"
#include "app/games/rally-views/DesktopRadaRozevModule.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "tests/app/commands/audio-game-control/gamecommand/GameCommandFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::GameCommandFixture;

// A desktop whose key window is `key`'s alone, with no thermal pressure.
class CardEnvironment final : public ModuleSceneEnvironment {
 public:
  QWidget* key = nullptr;
  bool isKeyWindow(const QWidget& window) const override { return &window == key; }
  KestrelwoodCore::SystemThermalState thermalState() const override {
    return KestrelwoodCore::SystemThermalState::nominal;
  }
  bool reducesMotion() const override { return false; }
};

class CardStart : public GameCommandFixture {};

TEST_F(CardStart, TheArenaRunsOnItsCardWhileTheCardIsSeen) {
  auto environment = std::make_shared<CardEnvironment>();
  DesktopDivaderaModule card(model(), arena(), false, environment);
  card.resize(360, 320);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  auto* preview = card.findChild<DivaderaCanvas*>();
  ASSERT_TRUE(preview);
  EXPECT_FALSE(preview->isDriving());

  const auto started = run("divaderaArena", "start");
  ASSERT_TRUE(started) << text(started).toStdString();
  EXPECT_TRUE(started->contains("Running true; finished false; elapsed 0.0; countdown 3.0"))
      << started->toStdString();
  EXPECT_TRUE(preview->isDriving());
  EXPECT_EQ(preview->cadenceMs(), 1000 / 30) << "nobody plays the preview";
  EXPECT_EQ(arena().renderOwner, preview->owner());
  // The preview's timer steps the match to the model's clock.
  clock->advance(0.5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return arena().engine().countdown < 3; }, 10'000));
  const auto status = run("divaderaArena", "status");
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->contains("countdown 3.0")) << status->toStdString();

  // A playing surface takes the loop over; the preview stops at its next turn.
  QWidget window;
  environment->key = &window;
  auto* playing = new DivaderaCanvas(arena(), clock, environment, true, &window);
  window.resize(400, 300);
  playing->resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Q_EMIT environment->keyWindowChanged(&window);
  EXPECT_TRUE(playing->isDriving());
  EXPECT_EQ(playing->cadenceMs(), 1000 / 60);
  EXPECT_EQ(arena().renderOwner, playing->owner());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->isDriving(); }, 10'000));
  // Closing it pauses the match as a playing view does; the preview stays still.
  window.hide();
  EXPECT_FALSE(arena().running());
  EXPECT_FALSE(preview->isDriving());

  // Started again: the hidden card's preview lets go, the match runs unstepped.
  ASSERT_TRUE(run("divaderaArena", "start"));
  EXPECT_TRUE(preview->isDriving());
  card.hide();
  EXPECT_FALSE(preview->isDriving());
  EXPECT_FALSE(arena().renderOwner);
  EXPECT_TRUE(arena().running());
  card.show();
  EXPECT_TRUE(preview->isDriving());
  ASSERT_TRUE(run("divaderaArena", "pause"));
  EXPECT_FALSE(preview->isDriving());
  EXPECT_FALSE(arena().renderOwner);
}

TEST_F(CardStart, TheRallyRunsOnItsCardWhileTheCardIsSeen) {
  DesktopRadaRozevModule card(model(), rally(), false);
  card.resize(360, 320);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  RallyCanvas* preview = nullptr;
  // The preview is made once the OpenGL driver is loaded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (preview = card.findChild<RallyCanvas*>("radaRozevPreview")); }, 30'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->isVisible(); }, 10'000));
  EXPECT_FALSE(preview->isTicking());

  const auto started = run("radaRozev", "start");
  ASSERT_TRUE(started) << text(started).toStdString();
  EXPECT_TRUE(rally().running());
  EXPECT_TRUE(preview->isTicking());
  EXPECT_TRUE(preview->ownsSession());
  EXPECT_TRUE(rally().drivenByView);
  // Its ticks run on the model's clock.
  clock->advance(0.5);
  EXPECT_LT(rally().engine().countdown, 3.0);
  const double countdown = rally().engine().countdown;

  card.hide();
  EXPECT_FALSE(preview->isTicking());
  EXPECT_FALSE(rally().drivenByView);
  EXPECT_TRUE(rally().running());
  clock->advance(0.5);
  EXPECT_LT(rally().engine().countdown, countdown) << "no view drives it: the race runs on the session's clock";
  card.show();
  EXPECT_TRUE(preview->isTicking());
  ASSERT_TRUE(run("radaRozev", "pause"));
  EXPECT_FALSE(preview->isTicking());
  EXPECT_FALSE(rally().drivenByView);
}

// In Rado Redozuz a change of the desktop's look reaches the workspace's
// words in place: the race that runs goes on.
TEST_F(CardStart, TheRallysFullDesktopFollowsTheDesktopsLookWithoutPausingTheRace) {
  model().setUsesDarkDesktopAppearance(true);
  FullDesktopRallyView view(model(), rally());
  view.resize(900, 640);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(run("radaRozev", "start"));
  ASSERT_TRUE(rally().running());
  const auto words = [&] {
    int light = 0, dark = 0;
    for (auto* label : view.findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      const QRgb ink = label->palette().color(QPalette::WindowText).rgb();
      light += ink == qRgb(255, 255, 255);
      dark += ink == qRgb(0, 0, 0);
    }
    return std::pair{light, dark};
  };
  // The words over the race's own dark boxes stay white.
  const auto before = words();
  ASSERT_GT(before.first, 0);
  model().setUsesDarkDesktopAppearance(false);
  const auto after = words();
  EXPECT_LT(after.first, before.first);
  EXPECT_GT(after.second, before.second);
  EXPECT_TRUE(rally().running());
}

// A game the assistant starts comes into view: its card is scrolled to in
// its column (a pulse too), and one open larger is left where it is. The
// arena's "start" and "resume" both run a paused match on; "retry" makes a
// new one.
TEST_F(CardStart, AGameTheAssistantStartsComesIntoViewAndStartRunsThePausedMatchOn) {
  std::vector<DesktopModule> revealed;
  QObject::connect(&model(), &AppModel::desktopModuleRevealRequested, &model(),
                   [&](DesktopModule module) { revealed.push_back(module); });
  for (const auto module : {DesktopModule::divaderaArena, DesktopModule::radaRozev}) {
    ASSERT_TRUE(model().setModule(module, true));
  }
  ASSERT_TRUE(run("radaRozev", "start"));
  ASSERT_TRUE(run("radaRozev", "pause"));
  ASSERT_TRUE(run("divaderaArena", "start"));
  EXPECT_EQ(revealed, (std::vector<DesktopModule>{DesktopModule::radaRozev, DesktopModule::divaderaArena}));
  // The countdown and two seconds of play, then a pause.
  for (int i = 0; i < 500 && arena().engine().elapsed < 2; ++i) arena().tick({}, clock->uptime() + 0.02 * i);
  ASSERT_GT(arena().engine().elapsed, 0);
  ASSERT_TRUE(run("divaderaArena", "pause"));
  const double played = arena().engine().elapsed;
  const auto resumed = run("divaderaArena", "resume");
  ASSERT_TRUE(resumed) << text(resumed).toStdString();
  EXPECT_EQ(arena().engine().elapsed, played);
  ASSERT_TRUE(run("divaderaArena", "pause"));
  const auto started = run("divaderaArena", "start");
  ASSERT_TRUE(started) << text(started).toStdString();
  EXPECT_EQ(arena().engine().elapsed, played) << "start continues the paused match";
  EXPECT_TRUE(started->contains("Running true; finished false")) << started->toStdString();
  ASSERT_TRUE(run("divaderaArena", "pause"));
  ASSERT_TRUE(run("divaderaArena", "retry"));
  const auto fresh = run("divaderaArena", "start");
  ASSERT_TRUE(fresh) << text(fresh).toStdString();
  EXPECT_TRUE(fresh->contains("Running true; finished false; elapsed 0.0; countdown 3.0")) << fresh->toStdString();

  revealed.clear();
  ASSERT_TRUE(run("divaderaArena", "pause"));
  model().expandModule(DesktopModule::divaderaArena, false);
  ASSERT_TRUE(run("divaderaArena", "resume"));
  EXPECT_TRUE(revealed.empty());
}

}  // namespace
