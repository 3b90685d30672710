/*
 * Drives the world view without a race of its own: a fixture builds one two-vehicle session on a
 * clock that stands still, and the tests here lay a view over it. Input goes in through buttons,
 * sliders, key events and the fake scene environment; results are read back from the session, the
 * canvas and the widgets. View and session are separate objects, so a test can change the session
 * directly and check that the view follows. Anything that depends on exposure or focus first waits
 * for the window to be exposed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include "app/created-modules/programs/programviews/SceneTestDoubles.h"
#include "app/created-modules/worlds/views/ModuleWorldCanvas.h"
#include "app/created-modules/worlds/views/ModuleWorldView.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/support/WheelOverControl.h"

using namespace Orvanta;
using OrvantaTest::FakeSceneEnvironment;
using OrvantaTest::FrozenClock;

namespace {

// Two vehicles that differ only in id, name, keys and start side (-5 and 5). The setup test reads
// the run 1, 3, 2 back as ride height, wheelbase and track width, so new numbers here need new
// expectations there.
ModuleWorld rivals() {
  ModuleWorld w;
  w.terrain = {0, 60, 4, 0.75};
  w.vehicles = {{"player_one", "Player 1", "arrows", -5, 32, 8, 1, 3, 2, 90, 16},
                {"player_two", "Player 2", "wasd", 5, 32, 8, 1, 3, 2, 90, 16}};
  w.scenery = {{"tree", "rabbit"}, 15, true};
  w.objective = {"leadGap", 65, true};
  return w;
}

// Gives a test a fresh session and environment. Members are built in the order they are declared,
// so the clock has to stand above the session that takes it.
struct WorldFixture : ::testing::Test {
  std::shared_ptr<FakeSceneEnvironment> environment = std::make_shared<FakeSceneEnvironment>();
  std::shared_ptr<const Clock> frozen = std::make_shared<FrozenClock>();
  ModuleWorldSession session{rivals(), 7319, frozen};
  std::optional<ModuleWorld> saved;

  ModuleWorldViewOptions options(bool enabled = true) {
    ModuleWorldViewOptions o;
    o.enabled = enabled;
    o.accent = QColor(200, 40, 40);
    // The same object the test holds, so changeKey, changeThermal and suspend on it reach the
    // view.
    o.environment = environment;
    o.clock = frozen;
    // Captures the fixture, which outlives the views the tests build. An empty `saved` means that
    // Save has not been called.
    o.save = [this](const ModuleWorld& world) { saved = world; };
    return o;
  }
};

// sendEvent delivers before it returns, so the canvas's keys can be checked on the next line
// without running the event loop.
void press(QWidget* target, Qt::Key key, bool down, bool repeat = false) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
  QApplication::sendEvent(target, &event);
}

}  // namespace

// Takes away the conditions for running one after another, pressing Play in between because a
// stopped world stays stopped.
TEST_F(WorldFixture, SceneRunsOnlyWhileItCanBeSeenAndUsed) {
  ModuleWorldView view(&session, options());
  view.resize(640, 900);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(view.canvas()->width(), 640);
  EXPECT_EQ(view.canvas()->height(), 400) << "1.6 : 1";
  view.togglePlay();
  EXPECT_TRUE(view.canvas()->isTicking());
  // Ticks arrive through the event loop, which qWaitFor keeps turning for up to two seconds. They
  // come although the session's clock never moves.
  EXPECT_TRUE(QTest::qWaitFor([&] { return session.ticks() >= 3; }, 2000));
  EXPECT_EQ(view.playButton()->text(), QStringLiteral("Pause"));

  environment->changeKey(false);
  EXPECT_FALSE(session.running());
  EXPECT_FALSE(view.canvas()->isTicking());
  environment->changeKey(true);
  EXPECT_FALSE(session.running()) << "Play is pressed again";

  // Every change of the thermal state stops a running world, a cooler one too.
  for (const auto state : {KestrelwoodCore::SystemThermalState::fair, KestrelwoodCore::SystemThermalState::nominal}) {
    // The loop goes to fair first, so that nominal is then a real change, to a cooler state.
    view.togglePlay();
    ASSERT_TRUE(session.running());
    environment->changeThermal(state);
    EXPECT_FALSE(session.running());
    EXPECT_FALSE(view.canvas()->isTicking());
  }

  view.togglePlay();
  environment->suspend();
  EXPECT_FALSE(session.running());

  view.togglePlay();
  environment->changeThermal(KestrelwoodCore::SystemThermalState::critical);
  EXPECT_FALSE(session.running());
  view.togglePlay();
  EXPECT_FALSE(session.running()) << "a hot machine silently refuses Play";
  // Cooled down before the last Play: while critical, Play is refused, and the check on hiding
  // would pass with a session that never ran.
  environment->changeThermal(KestrelwoodCore::SystemThermalState::nominal);

  view.togglePlay();
  view.hide();
  EXPECT_FALSE(session.running());
}

// Follows the set of held keys through press, auto-repeat, a foreign key, release and a stop.
TEST_F(WorldFixture, KeysAreTheScenesOnlyWhileHeld) {
  ModuleWorldView view(&session, options());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto* canvas = view.canvas();
  press(canvas, Qt::Key_A, true);
  press(canvas, Qt::Key_Left, true);
  // An auto-repeat of a key already held adds no second entry: the keys stay "a" and "left".
  press(canvas, Qt::Key_Left, true, true);
  EXPECT_EQ(canvas->keys(), (ModuleWorldKeys{"a", "left"}));
  // Tab is not one of the scene's keys, so the count stays at two.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(canvas, &tab);
  EXPECT_EQ(canvas->keys().size(), 2u);
  press(canvas, Qt::Key_A, false);
  EXPECT_EQ(canvas->keys(), (ModuleWorldKeys{"left"}));
  // Started first, so that the next line is a real stop. Left is still held and gets no release
  // event, hence only the stop can have cleared it.
  view.togglePlay();
  session.setRunning(false);
  EXPECT_TRUE(canvas->keys().empty()) << "stopping lets go of every key";
}

TEST_F(WorldFixture, SetupOnlyBeforeTheRunAndSavedAsTuned) {
  ModuleWorldView view(&session, options());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.setupToggle()->click();
  auto* ride = view.slider(0, ModuleWorldView::Quantity::rideHeight);
  // Each slider reads out the number it stands for, not its position.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The readouts follow the default locale, so it is fixed before the first one is read; "1.05"
  // below needs the English decimal point.
  EXPECT_EQ(accessibleValue(*ride), QStringLiteral("1"));
  EXPECT_EQ(accessibleValue(*view.slider(0, ModuleWorldView::Quantity::wheelbase)), QStringLiteral("3"));
  EXPECT_EQ(accessibleValue(*view.slider(1, ModuleWorldView::Quantity::trackWidth)), QStringLiteral("2"));
  ride->setValue(ride->maximum());
  EXPECT_EQ(session.engine().definition.vehicles[0].rideHeight, 3.0);
  EXPECT_EQ(accessibleValue(*ride), QStringLiteral("3"));
  ride->setValue(250);
  EXPECT_EQ(accessibleValue(*ride), QStringLiteral("1.05"));
  // Back to the maximum, so that Save has to deliver 3 and not the 1.05 of the step before.
  ride->setValue(ride->maximum());
  view.saveButton()->click();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->vehicles[0].rideHeight, 3.0);
  // The second vehicle keeps its 1.0: a slider tunes the vehicle of its index alone.
  EXPECT_EQ(saved->vehicles[1].rideHeight, 1.0);

  session.setRunning(true);
  // A single tick is enough to count as a started run. Pausing afterwards does not open the setup
  // again, only Reset does.
  session.tick({});
  session.setRunning(false);
  EXPECT_FALSE(view.setupGroup()->isEnabled());
  // Calls tune directly, past the disabled sliders, to show that the started run itself refuses
  // the change and the wheelbase stays 3.
  view.tune(0, ModuleWorldView::Quantity::wheelbase, 5);
  EXPECT_EQ(session.engine().definition.vehicles[0].wheelbase, 3);
  view.resetButton()->click();
  EXPECT_TRUE(view.setupGroup()->isEnabled());
  view.tune(0, ModuleWorldView::Quantity::wheelbase, 5);
  EXPECT_EQ(session.engine().definition.vehicles[0].wheelbase, 5);
  // The change came through tune, not through the slider, which must still show it.
  EXPECT_EQ(accessibleValue(*view.slider(0, ModuleWorldView::Quantity::wheelbase)), QStringLiteral("5"));
}

// The texts stand in the palette's ink; a change of appearance recolours
// them in place, as a view built in that appearance, and the scene takes
// the palette's blend.
TEST_F(WorldFixture, TextsAndSceneFollowThePaletteInPlace) {
  // Builds a view over the same session with the given ink from the start, as the measure for one
  // recoloured later.
  const auto build = [&](const QColor& ink, bool darkWallpaper) {
    auto o = options();
    o.paletteInk = ink;
    o.isForDarkWallpaper = darkWallpaper;
    auto view = std::make_unique<ModuleWorldView>(&session, o);
    view->setupToggle()->setChecked(true);
    return view;
  };
  const auto colours = [](const ModuleWorldView& view) {
    std::vector<QColor> found{view.setupToggle()->palette().color(QPalette::ButtonText)};
    // Reads the role each label draws its text with, since a label need not use the default one.
    for (const auto* label : view.findChildren<QLabel*>()) found.push_back(label->palette().color(label->foregroundRole()));
    return found;
  };
  const QColor lightInk(29, 29, 31);
  auto live = build(lightInk, false);
  const auto lightCanvas = live->canvas()->ink();
  live->setColours(options().accent, Qt::white, true);
  const auto fresh = build(Qt::white, true);
  const auto drawn = colours(*live);
  EXPECT_EQ(drawn, colours(*fresh));
  // Equality with the fresh view would also hold if both were wrong alike, so every colour found
  // must be white as well.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), QColor(Qt::white)), std::ptrdiff_t(drawn.size()))
      << "lines, disclosure, names, labels, help and notice";
  EXPECT_EQ(live->canvas()->ink(), fresh->canvas()->ink());
  EXPECT_EQ(live->canvas()->ink(), options().accent) << "no blend on a dark wallpaper";
  EXPECT_NE(lightCanvas, options().accent) << "the light wallpaper blends it";
  live->setColours(options().accent, lightInk, false);
  // Going back to light gives exactly the first blend: it is computed from the accent again, not
  // from the ink last shown.
  EXPECT_EQ(live->canvas()->ink(), lightCanvas);
}

// "Vehicle setup" is a disclosure title: the kit's chevron for its state, in
// the palette's ink and at the title's size, and no panel of the style's
// under it while open.
TEST_F(WorldFixture, TheSetupDisclosureShowsTheKitsChevronWithoutAPanel) {
  auto o = options();
  o.paletteInk = Qt::white;
  ModuleWorldView view(&session, o);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QToolButton* toggle = view.setupToggle();
  const auto chevron = [&] { return toggle->property("symbolName").toString(); };
  // Takes the icon's most opaque pixel, because smoothed edges carry the ink only in part. An icon
  // with nothing drawn would give black, which matches neither ink expected below.
  const auto chevronInk = [&] {
    const QImage icon = toggle->icon().pixmap(toggle->iconSize()).toImage();
    QColor strongest(Qt::transparent);
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x)
        if (icon.pixelColor(x, y).alpha() > strongest.alpha()) strongest = icon.pixelColor(x, y);
    return strongest.rgb();
  };
  EXPECT_EQ(chevron(), disclosureSymbol(false));
  toggle->click();
  ASSERT_TRUE(view.setupGroup()->isVisible());
  EXPECT_EQ(chevron(), disclosureSymbol(true));
  EXPECT_EQ(toggle->arrowType(), Qt::NoArrow);
  EXPECT_EQ(chevronInk(), QColor(Qt::white).rgb());

  // Rendered without the window background onto a transparent image, so any pixel with alpha was
  // painted by the button itself.
  QImage drawn(toggle->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  toggle->render(&drawn, {}, {}, QWidget::DrawChildren);
  int painted = 0;
  // Samples two rows near the top edge, two pixels in from either side, where a panel would show
  // but the title's text and chevron do not reach.
  for (int y : {1, 2})
    for (int x = 2; x < drawn.width() - 2; ++x) painted += qAlpha(drawn.pixel(x, y)) > 0;
  EXPECT_EQ(painted, 0) << "the open title stands on a panel";

  view.setColours(o.accent, QColor(29, 29, 31), false);
  EXPECT_EQ(chevronInk(), QColor(29, 29, 31).rgb());
  view.setFontSize(AppFontSize::extraLarge);
  EXPECT_EQ(toggle->iconSize().height(), QFontInfo(toggle->font()).pixelSize());
  // Neither the new colours nor the new size may put the chevron back to its closed form.
  EXPECT_EQ(chevron(), disclosureSymbol(true));
}

// The workspace window scrolls: a wheel passing over a setup slider no click
// chose scrolls on and leaves the vehicle as tuned.
TEST_F(WorldFixture, TheWheelOverAnUnclickedSetupSliderTunesNothing) {
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  // The scroll area takes ownership in setWidget. It is local to the test, so the view goes before
  // the fixture's session.
  auto* view = new ModuleWorldView(&session, options());
  scroll.setWidget(view);
  scroll.resize(480, 300);
  scroll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
  view->setupToggle()->click();
  for (const auto quantity : {ModuleWorldView::Quantity::rideHeight, ModuleWorldView::Quantity::wheelbase}) {
    auto* slider = view->slider(1, quantity);
    const int before = slider->value();
    OrvantaTest::turnWheelOver(slider);
    EXPECT_EQ(slider->value(), before);
  }
  // The unmoved sliders are only half of it; the session's definition must be untouched too.
  EXPECT_EQ(session.engine().definition.vehicles[1].rideHeight, 1.0);
  EXPECT_EQ(session.engine().definition.vehicles[1].wheelbase, 3.0);
}

// The workspace window can replace its view while the race's scene holds
// the focus: the focus change that the scene's going causes must not reach
// the scene any more.
TEST_F(WorldFixture, AViewGoingWhileItsSceneHasTheFocusLeavesNothingBehind) {
  auto focusFollowing = options();
  focusFollowing.environment = nullptr;  // the application's, which follows the focus
  QWidget window;
  auto* view = new ModuleWorldView(&session, std::move(focusFollowing), &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A widget gets the keyboard focus only in the active window, so the window is activated before
  // setFocus.
  QApplication::setActiveWindow(&window);
  view->canvas()->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(view->canvas()->hasFocus());
  // Deleting the view takes the focus from its canvas in the middle of destruction, and the
  // application's focus change goes out then. The delete also removes the view from its parent, so
  // the window does not delete it again.
  delete view;
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(WorldFixture, LinesFollowTheLocaleAndFinishedRunsWaitForReset) {
  // A default-constructed QLocale is the current default, kept here so that it can be put back for
  // later tests.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ModuleWorldView view(&session, options());
  EXPECT_EQ(view.vehicleLine(1)->text(), QStringLiteral("Player 2 · wasd · 0,0 m/s · 0 m"));
  QLocale::setDefault(previous);

  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Sets up the end of a race by hand: the first vehicle is out and far below, and the single tick
  // that follows declares the other one the winner.
  session.engine().bodies[0].alive = false;
  session.engine().bodies[0].y = -200;
  session.setRunning(true);
  session.tick({});
  EXPECT_EQ(session.notice(), QStringLiteral("Player 2 wins"));
  // isVisibleTo asks whether the label would show within the view, whatever the state of the
  // window.
  EXPECT_TRUE(view.noticeLabel()->isVisibleTo(&view));
  EXPECT_FALSE(view.playButton()->isEnabled());
  view.resetButton()->click();
  EXPECT_TRUE(view.playButton()->isEnabled());
}

TEST_F(WorldFixture, ADisabledViewDisablesEveryControl) {
  ModuleWorldView view(&session, options(false));
  EXPECT_FALSE(view.playButton()->isEnabled());
  EXPECT_FALSE(view.resetButton()->isEnabled());
  EXPECT_FALSE(view.setupGroup()->isEnabled());
  // Disabling leaves the scene's ink at the plain accent; below, a light wallpaper does change it.
  EXPECT_EQ(view.canvas()->ink(), QColor(200, 40, 40));
  auto light = options(false);
  light.isForDarkWallpaper = false;
  light.paletteInk = Qt::black;
  EXPECT_NE(moduleWorldInk(light), QColor(200, 40, 40));
}
