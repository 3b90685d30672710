/*
 * Runs small programs through a runtime and looks at the canvas and view widgets built over it.
 * The canvas tests share a fixture: a fake environment raises key window, thermal and suspend
 * changes on demand, and the canvas answers by stopping the runtime, so the tests read the
 * runtime's state and notice after each change. The view tests build their own runtime and
 * options, click the real buttons, and compare labels and colours. A runtime is handed over as a
 * bare pointer throughout, so it is declared before the widget that uses it and outlives it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/views/ModuleProgramCanvas.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "SceneTestDoubles.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"

using namespace Orvanta;

namespace {

using Operand = ModuleProgram::Operand;
// Leaves the operand's first member empty and fills in the number, which makes it a constant.
Operand lit(double v) { return {{}, v}; }

using OrvantaTest::FakeSceneEnvironment;
using OrvantaTest::FrozenClock;

// The search result is dereferenced unchecked, so the recipe has to contain an interactive
// program.
ModuleProgram programOf(const ModuleRecipe& recipe) { return *firstInteractiveProgram(recipe); }

// A game whose only entity is a rectangle of 100 x 100 at the scene's origin.
ModuleProgram squareGame(double x = 0) {
  ModuleProgram p;
  p.mode = "game";
  p.variables = {{"t", "", 0, 0, 1'000'000, false}};
  p.entities = {{"box", "Box", "rectangle", lit(x), lit(0), 100, 100, lit(1), {}, {}, {}}};
  // Adds 1 to t on every tick without a condition, so the game has work to do while it plays and
  // never faults by itself.
  p.rules = {{"tick", lit(0), "always", lit(0), "t", "add", lit(1)}};
  return p;
}

// Member order matters here. The window owns the canvas as its child and is declared after the
// runtime, so it is destroyed first and the canvas goes while its runtime still exists. The canvas
// must not be deleted separately.
struct CanvasFixture : ::testing::Test {
  std::shared_ptr<FakeSceneEnvironment> environment = std::make_shared<FakeSceneEnvironment>();
  std::shared_ptr<const Clock> frozen = std::make_shared<FrozenClock>();
  ModuleProgramRuntime runtime{squareGame(), std::nullopt, frozen};
  QWidget window;
  ModuleProgramCanvas* canvas = new ModuleProgramCanvas(&runtime, &window, environment, frozen);

  void SetUp() override {
    window.resize(400, 200);
    canvas->setGeometry(0, 0, 400, 200);
    canvas->configure(Qt::black, true);
    window.show();
    // Play depends on the canvas being visible, so no test body starts before the window is really
    // on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

}  // namespace

// Breaks one condition at a time. Before each new break the previous condition is restored and
// play is started again, so a stop can have one cause only.
TEST_F(CanvasFixture, PlaysOnlyWhileEveryConditionHolds) {
  runtime.setRunning(true);
  EXPECT_TRUE(canvas->isTicking());
  // qWaitFor runs the event loop, without which the canvas's timer could not fire; three ticks
  // have 2 seconds to arrive.
  EXPECT_TRUE(QTest::qWaitFor([&] { return runtime.tickCount() >= 3; }, 2000));

  environment->changeKey(false);
  EXPECT_FALSE(runtime.running()) << "a window that is not key stops play";
  EXPECT_FALSE(canvas->isTicking());
  // Getting the key window back must not resume play by itself: a stop caused by the environment
  // lasts until setRunning(true) is called again.
  environment->changeKey(true);
  EXPECT_FALSE(runtime.running()) << "the user presses Play again";

  runtime.setRunning(true);
  canvas->configure(Qt::black, false);
  EXPECT_FALSE(runtime.running());

  canvas->configure(Qt::black, true);
  runtime.setRunning(true);
  canvas->hide();
  EXPECT_FALSE(runtime.running());
  canvas->show();

  runtime.setRunning(true);
  environment->suspend();
  EXPECT_FALSE(runtime.running());
  // A suspend stops play silently, whereas thermal pressure below also leaves a notice for the
  // user.
  EXPECT_TRUE(runtime.notice().isEmpty());

  runtime.setRunning(true);
  environment->changeThermal(KestrelwoodCore::SystemThermalState::serious);
  EXPECT_FALSE(runtime.running());
  EXPECT_EQ(runtime.notice(), thermalPlayNotice);
  // The thermal state is still serious, so this start is turned down at the gate instead of being
  // started and then stopped.
  runtime.setRunning(true);
  EXPECT_FALSE(runtime.running()) << "the gate refuses under pressure";
}

TEST_F(CanvasFixture, AnAppNeverTicks) {
  ModuleProgramRuntime app(programOf(interactiveSample(InteractiveSample::priceCalculator)), std::nullopt);
  ModuleProgramCanvas appCanvas(&app, &window, environment, frozen);
  app.setRunning(true);
  // Asks for the timer decision directly, so the result does not depend on a signal having reached
  // the canvas first.
  appCanvas.updateTimer();
  EXPECT_FALSE(appCanvas.isTicking());
}

TEST_F(CanvasFixture, HeldKeysAndFocus) {
  canvas->setFocus();
  QTest::keyPress(canvas, Qt::Key_Space);
  // A second press without a release between must not add the key twice: the held set stays at one
  // space, and releasing Left later leaves just that.
  QTest::keyPress(canvas, Qt::Key_Space);
  QTest::keyPress(canvas, Qt::Key_Left);
  EXPECT_EQ(canvas->keys(), (ModuleProgramKeys{"left", "space"}));
  QTest::keyRelease(canvas, Qt::Key_Left);
  EXPECT_EQ(canvas->keys(), (ModuleProgramKeys{"space"}));

  // The event is built by hand because its accepted flag has to be read after delivery, which
  // QTest::keyPress does not offer.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(canvas, &other);
  EXPECT_FALSE(other.isAccepted()) << "an unmapped key is passed on";

  // Space is still held at this point. Its release would go to another widget once focus is lost,
  // so the canvas has to forget held keys itself or the key would stick.
  canvas->clearFocus();
  EXPECT_TRUE(canvas->keys().empty());
}

TEST_F(CanvasFixture, TheSceneSquareIsCentredAndClipped) {
  // Draws a program into an image without showing a window. The scene is configured off, and its
  // shapes are still expected in the picture.
  const auto shade = [&](ModuleProgram program) {
    ModuleProgramRuntime r(std::move(program), std::nullopt, frozen);
    ModuleProgramCanvas c(&r, nullptr, environment, frozen);
    c.resize(400, 200);
    c.configure(Qt::black, false);
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled first. With black ink, a red value below
    // 100 then means the box and one above 200 means bare ground.
    image.fill(Qt::white);
    c.render(&image);
    return image;
  };
  // 400 x 200: the square is 200 x 200 from x = 100; the box covers 20 x 20.
  const QImage inside = shade(squareGame(0));
  // The scale is 20 / 100 = 0.2, so the box spans x from 100 to 120: pixel 110 is inside it, 130
  // is past its right edge and 90 is in the margin left of the square.
  EXPECT_LT(qRed(inside.pixel(110, 10)), 100);
  EXPECT_GT(qRed(inside.pixel(130, 10)), 200);
  EXPECT_GT(qRed(inside.pixel(90, 10)), 200);
  // Outside the square (x = 1500 lies to the right of it) nothing is drawn.
  const QImage outside = shade(squareGame(1500));
  EXPECT_GT(qRed(outside.pixel(310, 10)), 200);
  auto hidden = squareGame(0);
  // Visibility is an operand like position, and a constant 0 hides the entity.
  hidden.entities[0].visible = lit(0);
  EXPECT_GT(qRed(shade(hidden).pixel(110, 10)), 200);
}

TEST(ProgramView, CalculatorWithoutCanvasOrPlay) {
  // Readouts are formatted by locale, and "2,640" needs the comma as group separator. The default
  // is process-wide, so it is set before the view is built.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ModuleProgramRuntime runtime(programOf(interactiveSample(InteractiveSample::priceCalculator)), std::nullopt);
  std::vector<double> saved;
  ModuleProgramViewOptions options;
  options.save = [&](const std::vector<double>& values) { saved = values; };
  ModuleProgramView view(runtime.machine().program, &runtime, options);
  // Both accessors return null for a program of this kind, so callers must test them before use.
  EXPECT_EQ(view.canvas(), nullptr);
  EXPECT_EQ(view.playButton(), nullptr);
  ASSERT_EQ(view.programButtons().size(), 1);
  view.programButtons()[0]->click();
  EXPECT_EQ(view.readout(QStringLiteral("total"))->text(), QStringLiteral("2,640"));

  auto* quantity = view.inputField(QStringLiteral("quantity"));
  ASSERT_TRUE(quantity);
  quantity->setText(QStringLiteral("3"));
  // QLineEdit::setText does not emit editingFinished, so the signal is raised by hand to commit
  // the 3 to the machine.
  Q_EMIT quantity->editingFinished();
  EXPECT_EQ(*runtime.machine().value("quantity"), 3);
  view.saveButton()->click();
  EXPECT_EQ(saved, runtime.machine().values);
  view.resetButton()->click();
  EXPECT_EQ(*runtime.machine().value("quantity"), 2);
}

TEST(ProgramView, ReadoutsAndInk) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(moduleProgramReadout(2.5), QStringLiteral("2.5"));
  // Fractions are cut to three decimals, and trailing zeros are dropped: 2.5 stays "2.5" and 7 has
  // no decimal point.
  EXPECT_EQ(moduleProgramReadout(1.0 / 3), QStringLiteral("0.333"));
  EXPECT_EQ(moduleProgramReadout(7), QStringLiteral("7"));

  ModuleProgramViewOptions options;
  // With a black accent and a white palette ink, the red channel reads directly as the share of
  // palette ink in the blend: 0.45 means 45 percent.
  options.accent = QColor(0, 0, 0);
  options.paletteInk = QColor(255, 255, 255);
  const auto flat = programOf(interactiveSample(InteractiveSample::orbitalPatrol));
  const auto solid = programOf(orbitalSurveySample());
  options.contrast = ColorSchemeContrast::increased;
  EXPECT_EQ(moduleProgramInk(flat, options), options.accent) << "2D ink is the accent";
  EXPECT_NEAR(moduleProgramInk(solid, options).redF(), 0.45, 0.01);
  options.contrast = ColorSchemeContrast::standard;
  EXPECT_NEAR(moduleProgramInk(solid, options).redF(), 0.0, 0.01);
  // Contrast is back at standard here, so the rise from 0.0 to 0.4 comes from the light wallpaper
  // alone.
  options.isForDarkWallpaper = false;
  EXPECT_NEAR(moduleProgramInk(solid, options).redF(), 0.4, 0.01);
}

TEST(ProgramView, PlayPauseFaultsAndBudget) {
  auto environment = std::make_shared<FakeSceneEnvironment>();
  ModuleProgramRuntime runtime(programOf(orbitalSurveySample()), std::nullopt);
  ModuleProgramViewOptions options;
  options.environment = environment;
  bool resetCalled = false;
  options.resetAction = [&] { resetCalled = true; };
  ModuleProgramView view(runtime.machine().program, &runtime, options);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(view.playButton());
  EXPECT_EQ(view.playButton()->text(), QStringLiteral("Play"));
  view.togglePlay();
  EXPECT_TRUE(runtime.running());
  EXPECT_EQ(view.playButton()->text(), QStringLiteral("Pause"));
  view.togglePlay();
  EXPECT_FALSE(runtime.running());

  // Set directly, without the change signal, so the refusal has to come from reading the thermal
  // state at the moment Play is pressed.
  environment->thermal = KestrelwoodCore::SystemThermalState::critical;
  view.togglePlay();
  EXPECT_FALSE(runtime.running());
  EXPECT_EQ(runtime.notice(), thermalPlayNotice);
  EXPECT_FALSE(view.noticeLabel()->isHidden());

  environment->thermal = KestrelwoodCore::SystemThermalState::fair;
  runtime.setRunning(true);
  ASSERT_TRUE(runtime.running());
  // Three frame costs of 0.5 recorded by hand are enough to trip the budget, so the test needs no
  // slow drawing. Play then stays disabled while the pause lasts.
  for (int i = 0; i < 3; ++i) runtime.recordFrame(0.5);
  EXPECT_FALSE(view.budgetLabel()->isHidden());
  EXPECT_FALSE(view.playButton()->isEnabled());

  // A view given a resetAction calls that instead of resetting the runtime, so whoever supplies
  // the action must also clear the pause.
  view.resetButton()->click();
  EXPECT_TRUE(resetCalled);
  EXPECT_TRUE(runtime.performancePaused()) << "the reset action replaces the runtime's reset";
}

TEST(ProgramView, PreviewAndDescription) {
  auto environment = std::make_shared<FakeSceneEnvironment>();
  ModuleProgramPreview preview(programOf(orbitalSurveySample()), {.accent = Qt::blue, .environment = environment});
  ASSERT_TRUE(preview.view().canvas());
  EXPECT_FALSE(preview.view().canvas()->sceneEnabled());
  EXPECT_FALSE(preview.view().playButton()->isEnabled());
  for (auto* button : preview.view().programButtons()) EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(preview.view().saveButton()->isEnabled());
  // The canvas has no child widgets for its shapes, so assistive technology gets the entity names
  // joined by commas.
  EXPECT_EQ(preview.view().canvas()->accessibleName(),
            QStringLiteral("Moon, Orbiting survey probe, Survey target, Target orbit"));

  // Without a runtime the view shrinks to a description of two labels, a hint and the counts; the
  // size assertion guards the indexing below.
  ModuleProgramView description(programOf(orbitalSurveySample()), nullptr, {});
  const auto labels = description.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->text(), QStringLiteral("Custom game · install and expand to play"));
  EXPECT_EQ(labels[1]->text(), QStringLiteral("4 shapes · 1 actions"));
}

TEST(ProgramView, AFaultIsShownInRedAndStopsPlay) {
  auto program = squareGame();
  program.buttons = {{"boom", "Boom"}};
  // The trigger is "button:" followed by the button's id, which ties this rule to "boom". It
  // divides t by 0 whenever the button is clicked.
  program.rules.push_back({"button:boom", lit(0), "always", lit(0), "t", "divide", lit(0)});
  ModuleProgramRuntime runtime(program, std::nullopt);
  ModuleProgramViewOptions options;
  options.environment = std::make_shared<FakeSceneEnvironment>();
  ModuleProgramView view(program, &runtime, options);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  runtime.setRunning(true);
  // Play has to be running before the click; otherwise the later check that it stopped would pass
  // for the wrong reason.
  ASSERT_TRUE(runtime.running());
  view.programButtons()[0]->click();
  EXPECT_FALSE(runtime.running());
  EXPECT_EQ(view.faultLabel()->text(), QStringLiteral("Division by zero. Reset to continue."));
  EXPECT_FALSE(view.faultLabel()->isHidden());
  EXPECT_FALSE(view.playButton()->isEnabled());
}

namespace {

// Each label's drawn colour, in the order the view made them.
std::vector<QColor> labelColours(const QWidget& view) {
  std::vector<QColor> colours;
  // Asks the label for its own foreground role, so a label drawn in a role other than the default
  // is still read as it appears.
  for (const auto* label : view.findChildren<QLabel*>()) colours.push_back(label->palette().color(label->foregroundRole()));
  return colours;
}

}  // namespace

// The texts stand in the palette's ink (hints in its secondary form, a fault
// in red); a change of appearance recolours them in place, as a view built
// in that appearance, and a 3D scene takes the palette's blend.
TEST(ProgramView, TextsAndSceneFollowThePaletteInPlace) {
  const QColor lightInk(29, 29, 31), darkInk(Qt::white);
  const auto environment = std::make_shared<FakeSceneEnvironment>();
  // The two programs cover both branches below: the calculator has no canvas and the survey has a
  // 3D one.
  for (const auto& program : {programOf(interactiveSample(InteractiveSample::priceCalculator)),
                              programOf(orbitalSurveySample())}) {
    ModuleProgramRuntime runtime(program, std::nullopt);
    const auto build = [&](const QColor& ink, bool darkWallpaper, ModuleProgramRuntime* over) {
      ModuleProgramViewOptions options;
      options.accent = QColor(10, 132, 255);
      options.paletteInk = ink;
      options.isForDarkWallpaper = darkWallpaper;
      options.environment = environment;
      auto view = std::make_unique<ModuleProgramView>(program, over, options);
      // Width and height are fixed the same way for every view, because the image comparison
      // further down needs equal sizes.
      view->resize(360, view->sizeHint().height());
      return view;
    };
    // The second round passes null and so exercises the description, whose labels must follow the
    // palette too.
    for (ModuleProgramRuntime* over : {&runtime, static_cast<ModuleProgramRuntime*>(nullptr)}) {
      SCOPED_TRACE(over ? "with a runtime" : "the description");
      auto live = build(lightInk, false, over);
      const auto before = labelColours(*live);
      ASSERT_FALSE(before.empty());
      EXPECT_EQ(before.front(), lightInk);
      live->setColours(QColor(10, 132, 255), darkInk, true);
      const auto fresh = build(darkInk, true, over);
      // Compares position by position, which works because both views create their labels in the
      // same order.
      EXPECT_EQ(labelColours(*live), labelColours(*fresh));
      std::size_t inked = 0, secondary = 0;
      for (const QColor& colour : labelColours(*live)) {
        inked += colour == darkInk;
        secondary += colour == withAlpha(darkInk, moduleSecondaryInkOpacity);
      }
      EXPECT_GE(inked, 1u);
      EXPECT_EQ(secondary, 1u) << "the hint or the counts";
      if (over) EXPECT_EQ(live->faultLabel()->palette().color(QPalette::WindowText), systemRed());
      // Pixels are compared just for the view without a canvas; where there is one, its ink is
      // compared instead.
      if (over && !live->canvas()) EXPECT_EQ(live->grab().toImage(), fresh->grab().toImage());
      if (live->canvas()) {
        EXPECT_EQ(live->canvas()->ink(), fresh->canvas()->ink());
        // Going back to light must give what a view built light has, so no trace of the dark
        // colours may survive the round trip.
        live->setColours(QColor(10, 132, 255), lightInk, false);
        EXPECT_EQ(live->canvas()->ink(), build(lightInk, false, over)->canvas()->ink());
        EXPECT_NE(live->canvas()->ink(), fresh->canvas()->ink()) << "the light wallpaper blends the accent";
      }
    }
  }
}
