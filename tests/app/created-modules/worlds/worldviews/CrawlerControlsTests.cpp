/*
 * Works the crawler's control panel through its buttons, key events, focus and visibility, and
 * checks both what the panel shows and what reaches a recording double of the lander session. The
 * double has two signals: one for changes of state, such as starting, pausing and dismissing, and
 * one for frames in which only the rover moved. Tests write to the double's public record and must
 * then call publish() or step(), since the write alone tells nobody. Panels come from make(),
 * after SetUp has given the model its library and its session.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/created-modules/worlds/views/ModuleCrawlerControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/support/MemoryModuleLibrary.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

namespace {

// The lander's session at its interface: a start succeeds unless told not
// to, keys are recorded and handled as the session's key table says.
class LanderSessionDouble final : public MoonLanderSession {
 public:
  // When false, startCrawler() ends with nothing presented, as when no starting position is found.
  bool safeStart = true;
  std::optional<ModuleTerrainCrawler> crawlerRecord;
  DesktopAnimatedWallpaperConfiguration shown;
  bool presented = false;
  bool paused = false;
  // Only keys that handleKey() accepted, in order of arrival; true stands for a press.
  std::vector<std::pair<std::string, bool>> keys;
  int releases = 0, resets = 0, pauses = 0;

  // Its published changes (an action's signal stands in for the session's own).
  void publish() { changes_.trigger(); }
  // A frame step: the rover moved, nothing else changed.
  void step() { frames_.trigger(); }

  const std::optional<ModuleTerrainCrawler>& terrainCrawler() const override { return crawlerRecord; }
  const DesktopAnimatedWallpaperConfiguration& configuration() const override { return shown; }
  bool isPresented() const override { return presented; }
  bool isPaused() const override { return paused; }
  MoonLanderPhase phase() const override { return MoonLanderPhase::flight; }
  LunarLanderCamera currentCamera() const override { return {}; }
  void advance(double) override {}
  std::optional<double> surfaceHeight(double, double) const override { return 0.0; }
  // Returns whether the key was used, which decides if the panel accepts its event. Nothing is
  // recorded while no crawler is presented or for a key outside the table.
  bool handleKey(std::string_view key, bool isDown) override {
    if (!presented) return false;
    static constexpr std::array<std::string_view, 10> used{"space", "up", "down", "left", "right",
                                                            "w",     "a",  "s",    "d",    "p"};
    if (std::ranges::find(used, key) == used.end()) return false;
    keys.emplace_back(key, isDown);
    // Only the press toggles; toggling on the release as well would undo the pause at once.
    if (key == "p" && isDown) togglePause();
    return true;
  }
  void setControl(std::string_view, bool) override {}
  void releaseControls() override { ++releases; }
  void resetView() override { ++resets; }
  void togglePause() override {
    if (!presented) return;
    paused = !paused;
    publish();
  }
  // The context ends the connection when it is destroyed, so a deleted panel is not called again.
  QMetaObject::Connection observe(QObject* context, std::function<void()> observer) override {
    return QObject::connect(&changes_, &QAction::triggered, context, std::move(observer));
  }

  std::optional<ModuleTerrainCrawlerReference> crawler() const override {
    if (!crawlerRecord) return std::nullopt;
    // The speed is the crawler's own, which its constructor holds within 1 to 4. The tests use 2,
    // 3 and 4, so it equals the speed they asked for.
    return ModuleTerrainCrawlerReference{crawlerRecord->moduleID, crawlerRecord->maximumSpeed};
  }
  bool isPresentingCrawler() const override { return presented && crawlerRecord; }
  void dismiss() override {
    // With nothing presented there is no change to publish. Otherwise the record is cleared first,
    // so observers already see the final state.
    if (!presented) return;
    presented = false;
    crawlerRecord.reset();
    publish();
  }
  void pause() override {
    ++pauses;
    // An already paused session is left alone, because toggling would set it running again. The
    // call is counted either way.
    if (presented && !paused) togglePause();
  }
  void startCrawler(const QUuid& moduleID, const DesktopAnimatedWallpaperConfiguration& configuration,
                    double maximumSpeed) override {
    // Publishes the end of an earlier crawler before the new one exists, which is how the earlier
    // panel learns that it has lost the session.
    dismiss();
    shown = configuration;
    // A failed start publishes nothing of its own, so the panel has to look at the session after
    // the call to notice it.
    if (!safeStart) return;
    crawlerRecord = ModuleTerrainCrawler(moduleID, maximumSpeed);
    presented = true;
    paused = false;
    publish();
  }
  void startFlight(const DesktopAnimatedWallpaperConfiguration&, const MoonLanderPhysics&) override {}
  void updateTerrainSeed(std::int64_t) override {}
  QMetaObject::Connection observeScene(QObject* context, std::function<void()> observer) override {
    return QObject::connect(&frames_, &QAction::triggered, context, std::move(observer));
  }
  // The wallpaper's side, which these controls never reach.
  bool isSurfaceActive() const override { return false; }
  void setWallpaperSurfaceActive(bool) override {}
  void resetControls() override {}
  DesktopAnimatedWallpaperConfiguration renderConfiguration() const override { return shown; }
  double frozenTime() const override { return 0; }
  double surfaceClock(double) const override { return 0; }
  std::optional<double> resumedAt() const override { return std::nullopt; }
  bool isLoopRunning() const override { return false; }
  const FractalTerrainHeightMap* terrainHeightMap() const override { return nullptr; }
  void orbitCamera(double, double) override {}
  void endCameraGesture() override {}
  void setZoom(double) override {}
  std::optional<double> zoomOrigin() const override { return std::nullopt; }
  void setZoomOrigin(std::optional<double>) override {}
  void cameraFocusLost() override {}
  void draw(QPainter&, QSizeF, double) const override {}
  QRect drawnReach(QSizeF, double) const override { return {}; }

 private:
  QAction changes_;
  QAction frames_;
};

class CrawlerLibrary final : public OrvantaTest::MemoryModuleLibrary {
 public:
  // Puts a module with a single crawler component straight into the document. A panel must be made
  // with the returned id and this same speed, or its start finds no matching component.
  QUuid add(double maximumSpeed) {
    CreatedModule module;
    module.id = QUuid::createUuid();
    module.recipe.schemaVersion = 2;
    module.recipe.name = QStringLiteral("Crawler");
    module.recipe.components.append(ModuleRecipe::Component(u"terrainCrawler", maximumSpeed));
    document_.installed.append(module);
    return module.id;
  }
};

class CrawlerControlsTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    model().setModuleCreator(&library);
    model().moonLander = lander;
  }
  void TearDown() override {
    // The panels were built on model(), so they go before the base class tears down.
    controls.clear();
    OrvantaTest::ModelFixture::TearDown();
  }
  ModuleCrawlerControls& make(QUuid id, double speed) {
    // Each panel is held by pointer, so references returned earlier stay valid when the vector
    // grows.
    controls.push_back(std::make_unique<ModuleCrawlerControls>(model(), id, speed));
    controls.back()->show();
    return *controls.back();
  }
  bool key(ModuleCrawlerControls& target, Qt::Key code, bool down) {
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, code, Qt::NoModifier);
    // A new event counts as accepted, so it is ignored first; true then means that a handler took
    // it. sendEvent delivers at once and needs no keyboard focus.
    event.ignore();
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
  }

  CrawlerLibrary library;
  std::shared_ptr<LanderSessionDouble> lander = std::make_shared<LanderSessionDouble>();
  std::vector<std::unique_ptr<ModuleCrawlerControls>> controls;
};

}  // namespace

TEST_F(CrawlerControlsTest, StartShowsTheDrivingControlsAndTheWallpaperTurnsToTerrain) {
  const QUuid id = library.add(3);
  auto& crawler = make(id, 3);
  EXPECT_TRUE(crawler.startButton()->isVisibleTo(&crawler));
  crawler.startButton()->click();
  EXPECT_TRUE(crawler.isActive());
  EXPECT_FALSE(crawler.launchFailed());
  // Starting from the panel also switches the model's wallpaper on and to the terrain, without any
  // separate setting by the test.
  EXPECT_EQ(model().desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fractalTerrain);
  EXPECT_TRUE(model().desktopAnimatedWallpaper().isEnabled);
  EXPECT_EQ(crawler.titleLabel()->text(), QStringLiteral("Lunar crawler"));
  EXPECT_EQ(crawler.readoutLabel()->text(), QStringLiteral("0.0 m/s · 0.0 m"));

  // Driving, the readout follows every frame.
  lander->crawlerRecord->speed = 1.5;
  lander->crawlerRecord->distance = 0.75;
  // Only the frame signal fires here, so a readout that listened to state changes alone would
  // still show 0.0.
  lander->step();
  EXPECT_EQ(crawler.readoutLabel()->text(), QStringLiteral("1.5 m/s · 0.8 m"));

  lander->crawlerRecord->speed = 2.25;
  lander->crawlerRecord->distance = 10.04;
  lander->crawlerRecord->blocked = true;
  lander->publish();
  // 2.25 and the 0.75 above are exact ties in binary and round to the even digit, giving 2.2 and
  // 0.8. Rounding halves up would show 2.3 here.
  EXPECT_EQ(crawler.readoutLabel()->text(), QStringLiteral("2.2 m/s · 10.0 m"));
  EXPECT_EQ(crawler.titleLabel()->text(), QStringLiteral("Terrain edge or slope limit"));
  crawler.pauseButton()->click();
  EXPECT_EQ(crawler.titleLabel()->text(), QStringLiteral("Paused")) << "paused outranks blocked";
  EXPECT_EQ(crawler.pauseButton()->text(), QStringLiteral("Resume"));
  crawler.resetViewButton()->click();
  EXPECT_EQ(lander->resets, 1);
  crawler.stopButton()->click();
  EXPECT_FALSE(crawler.isActive());
  // Stopping on purpose also leaves the panel inactive, but must not look like a failed start.
  EXPECT_FALSE(crawler.failureLabel()->isVisibleTo(&crawler));
}

// The controls' texts are in the scaled font and follow a new text size in place.
TEST_F(CrawlerControlsTest, TheTextsFollowTheTextSize) {
  auto& crawler = make(library.add(3), 3);
  // Two sizes on one panel: fonts set only at construction could match at most one of them.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::standard}) {
    model().setAppFontSize(size);
    EXPECT_DOUBLE_EQ(crawler.titleLabel()->font().pointSizeF(), scaledFont(11, size, QFont::Normal).pointSizeF());
    EXPECT_DOUBLE_EQ(crawler.readoutLabel()->font().pointSizeF(), scaledFont(11, size, QFont::Normal).pointSizeF());
    EXPECT_DOUBLE_EQ(crawler.hintLabel()->font().pointSizeF(), scaledFont(10, size, QFont::Normal).pointSizeF());
  }
}

TEST_F(CrawlerControlsTest, NoSafeStartOrNoMatchingComponentShowsTheFailure) {
  const QUuid id = library.add(3);
  lander->safeStart = false;
  auto& crawler = make(id, 3);
  crawler.start();
  EXPECT_TRUE(crawler.launchFailed());
  EXPECT_TRUE(crawler.failureLabel()->isVisibleTo(&crawler));
  EXPECT_EQ(crawler.failureLabel()->text(), QStringLiteral("No safe starting position. Try gentler terrain."));
  lander->safeStart = true;
  // A safe start is available again, so this failure can only come from the mismatch between 2 and
  // 3.
  auto& stale = make(id, 2);  // the component's speed is 3
  stale.start();
  EXPECT_TRUE(stale.launchFailed());
  EXPECT_FALSE(lander->presented);
  crawler.start();
  // A later start that succeeds clears the failure left by the earlier one.
  EXPECT_FALSE(crawler.launchFailed());
}

TEST_F(CrawlerControlsTest, StartingASecondCrawlerReturnsTheFirstToItsStartButton) {
  auto& first = make(library.add(2), 2);
  auto& second = make(library.add(4), 4);
  first.start();
  // The double dismisses the first crawler before it presents the second, so the first panel sees
  // its own one end.
  second.start();
  EXPECT_TRUE(second.isActive());
  EXPECT_FALSE(first.isActive());
  EXPECT_TRUE(first.startButton()->isVisibleTo(&first));
  // Being replaced is not a failed start, so no failure text appears.
  EXPECT_FALSE(first.failureLabel()->isVisibleTo(&first));
}

TEST_F(CrawlerControlsTest, KeysReachTheSessionOnlyWhileActive) {
  const QUuid id = library.add(3);
  auto& crawler = make(id, 3);
  EXPECT_FALSE(key(crawler, Qt::Key_Up, true)) << "not active: the key goes on";
  EXPECT_TRUE(lander->keys.empty());
  crawler.start();
  // Blocked ground must not shut out the keys, since the driver needs them to back away or to
  // pause.
  lander->crawlerRecord->blocked = true;
  EXPECT_TRUE(key(crawler, Qt::Key_Space, true));
  EXPECT_TRUE(key(crawler, Qt::Key_Space, false));
  // The release reaches the session once no repeat's press followed it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return lander->keys.size() == 2; }, 5'000));
  // Q is not in the session's table, so the event stays unaccepted and can go on to others.
  EXPECT_FALSE(key(crawler, Qt::Key_Q, true));
  EXPECT_TRUE(key(crawler, Qt::Key_P, true));
  EXPECT_TRUE(lander->paused) << "P pauses even while blocked";
  // P was recorded after these two, so the press and release of Space keep places 0 and 1.
  EXPECT_EQ(lander->keys.front(), std::make_pair(std::string("space"), true));
  EXPECT_EQ(lander->keys[1], std::make_pair(std::string("space"), false));
}

// X11 repeats a held key as release and press pairs, which the toolkit does
// not always mark as repeats: the pairs never let the key go; a release that
// no press follows does, a moment later.
TEST_F(CrawlerControlsTest, AHeldKeysRepeatPairsNeverLetItGo) {
  auto& crawler = make(library.add(3), 3);
  crawler.start();
  // Sets the time stamp by hand and leaves the repeat flag off, so the panel cannot tell a repeat
  // by that flag.
  const auto send = [&](QEvent::Type type, Qt::Key code, ulong time) {
    QKeyEvent event(type, code, Qt::NoModifier);
    event.setTimestamp(time);
    event.ignore();
    QApplication::sendEvent(&crawler, &event);
    return event.isAccepted();
  };
  ASSERT_TRUE(send(QEvent::KeyPress, Qt::Key_Up, 100));
  // The first pair comes 660 ms after the press, then one every 40 ms up to 1160, eleven in all.
  // Both halves of a pair carry the same time.
  for (ulong time = 760; time < 1'200; time += 40) {
    EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Up, time));
    EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_Up, time));
  }
  // Past the release's grace: a quiet while in which no pair lets the key go.
  QTest::qWait(150);
  // Every entry so far has to be a press, however many of the repeats were passed on.
  for (const auto& [key, down] : lander->keys) EXPECT_TRUE(down) << key << " was let go between repeats";
  EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Up, 1'300));
  // The release is held back for a moment in case a press follows, so the test waits for it
  // instead of reading the list at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !lander->keys.back().second; }, 5'000)) << "the release never came";
  EXPECT_EQ(lander->keys.back(), std::make_pair(std::string("up"), false));
  // A key the session does not use is not held back.
  EXPECT_FALSE(send(QEvent::KeyRelease, Qt::Key_Q, 1'400));
}

TEST_F(CrawlerControlsTest, LeavingPausesAndLosingFocusLetsGo) {
  const QUuid id = library.add(3);
  auto& crawler = make(id, 3);
  QLineEdit elsewhere;
  elsewhere.show();
  crawler.start();
  crawler.activateWindow();
  crawler.setFocus();
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  // Sent directly, so the check does not depend on the window system really moving the focus.
  QApplication::sendEvent(&crawler, &out);
  EXPECT_EQ(lander->releases, 1);
  crawler.hide();
  // Hiding goes through pause() and not dismiss(), so the crawler keeps its place and its record.
  EXPECT_TRUE(lander->paused);
  EXPECT_TRUE(lander->crawlerRecord.has_value()) << "the crawler stays";
  crawler.show();
  // Showing the panel again must not resume the drive by itself.
  EXPECT_TRUE(lander->paused) << "paused until Resume or P";
}
