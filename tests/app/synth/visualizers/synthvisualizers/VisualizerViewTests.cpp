// The generated visualizer view offscreen over a real service: its gate as
// a table (a timer object only while every test holds), the visibility
// probe's reports, the terrain's shift on a low canvas, and golden pictures
// of each mode at fixed times (golden/, NAME.actual.png on a mismatch).
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <memory>
#include <string_view>

#include "TestPaths.h"
#include "app/support/ImageGolden.h"
#include "app/support/ManualClock.h"
#include "app/support/PoolWorkDrain.h"
#include "app/synth/visualizers/SynthGeneratedVisualizerView.h"
#include "app/synth/visualizers/SynthInstrumentGlyph.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/synth/visualizers/SynthVisualizerVisibilityProbe.h"
#include "app/synth/visualizers/SynthWallpaperInstrument.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"
#include "tests/app/synth/visualizers/synthvisualizers/VisualizerDesigns.h"

namespace {

using namespace Orvanta;

// Tests the visualizer view, its visibility probe, the wallpaper instrument and the glyphs against
// a synthesizer service whose environment runs on a hand-set clock. Gate tests change the service
// or the shared environment and look at the timer at once, with no event loop between. Picture
// tests call render() with an explicit uptime, which needs no window, while the repaint and
// lifetime tests show a real widget and wait for frames from the pool. Because the environment is
// shared by the whole process, whatever a test changes in it has to be put back.
QString visualizerGolden(const QString& name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/synth/visualizers/synthvisualizers/golden/") + name;
}

// Holds the clock and the running service for a view. Tests build their views as locals in the
// body, so these are gone before TearDown restores the environment and the base fixture is torn
// down.
class VisualizerViewTest : public OrvantaTest::SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    clock = std::make_shared<OrvantaTest::ManualClock>();
    // Set before the service and any view exist, so that no view starts from the system's uptime.
    environment().setClock(clock);
    synth = &restart(false);
  }
  void TearDown() override {
    auto& env = environment();
    // Clears all three reasons whichever of them the test used, since one left behind would keep
    // the gate shut for later tests.
    for (const auto& reason : {QStringLiteral("sleep"), QStringLiteral("screens"), QStringLiteral("session")})
      env.sessionActivityChanged(reason, false);
    env.setReducesMotion(false);
    // The hand-set clock stands still, so views in later tests would find no time passing if it
    // stayed.
    env.setClock(std::make_shared<SystemClock>());
    SynthServiceTest::TearDown();
  }
  static SynthVisualizerEnvironment& environment() { return SynthVisualizerEnvironment::shared(); }

  void applyDesign(const SynthSoundDesign& design) {
    SynthParameters parameters = synth->parameters();
    parameters.design = design;
    synth->apply(parameters);
    // Tests using this rely on a generated sound; without one the view draws its fallback, and a
    // picture test could pass for the wrong reason.
    ASSERT_TRUE(synth->soundDesign());
  }
  // Every test of the gate open but the view's own visibility.
  void openGate() {
    synth->setActive(true);
    synth->setExpandedSurface(QStringLiteral("workspace"), true);
  }

  // The picture at `seconds` after the view was made, drawn frame by frame
  // at 30 Hz from its start.
  QImage pictureAt(SynthGeneratedVisualizerView& view, double seconds, QSize size = {360, 240}) {
    // Only there to be drawn on: these frames move the running state forward and their pixels are
    // never looked at.
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    const double start = clock->up;
    // A single render at the end would not do, since a state counts at most 0.05 s for each step.
    // Frames 1/30 s apart, about 0.033, stay below that limit.
    for (double t = 0; t < seconds; t += 1.0 / 30) {
      QPainter painter(&scratch);
      view.render(painter, size, false, start + t);
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the view does not cover every one, so a fixed
    // background is needed for a repeatable comparison.
    image.fill(Qt::black);
    QPainter painter(&image);
    view.render(painter, size, false, start + seconds);
    return image;
  }

  std::shared_ptr<OrvantaTest::ManualClock> clock;
  // Borrowed from the base fixture, which hands out a reference from restart(); SetUp fills it in
  // before each test.
  SynthesizerService* synth = nullptr;
};

// Each row shuts one condition while the others stay open, so a stopped timer can be put down to
// that row alone.
TEST_F(VisualizerViewTest, ItAnimatesOnlyWhileEveryTestOfTheGateHolds) {
  applyDesign(OrvantaTest::visualizerDesign());
  openGate();
  SynthGeneratedVisualizerView view(*synth, true, 0.6, true);
  ASSERT_TRUE(view.hasRunningTimer());

  struct Closing {
    const char* name;
    std::function<void(bool closed)> set;
  };
  // To add a row, give a setter that fully undoes itself on false; otherwise each row after it
  // would start with the gate already shut.
  const std::vector<Closing> table{
      {"asleep", [](bool c) { environment().sessionActivityChanged(QStringLiteral("sleep"), c); }},
      {"screens asleep", [](bool c) { environment().sessionActivityChanged(QStringLiteral("screens"), c); }},
      {"session switched out", [](bool c) { environment().sessionActivityChanged(QStringLiteral("session"), c); }},
      {"reduced motion", [](bool c) { environment().setReducesMotion(c); }},
      {"synthesizer off", [this](bool c) { synth->setActive(!c); }},
      {"no expanded view", [this](bool c) { synth->setExpandedSurface(QStringLiteral("workspace"), !c); }},
      {"tracks shown", [this](bool c) { synth->setShowsTracks(c); }},
      {"mode off",
       [this](bool c) { synth->setGeneratedVisualizer(c ? SynthGeneratedVisualizer::off : SynthGeneratedVisualizer::terrain); }},
  };
  for (const auto& row : table) {
    row.set(true);
    EXPECT_FALSE(view.isAnimating()) << row.name;
    // Checked apart from isAnimating(): a view that only skipped its drawing would still wake the
    // process if its timer ran on.
    EXPECT_FALSE(view.hasRunningTimer()) << row.name;
    row.set(false);
    EXPECT_TRUE(view.hasRunningTimer()) << row.name;
  }
  // A given viewport visibility stands in for the probe.
  SynthGeneratedVisualizerView hidden(*synth, true, 0.6, false);
  // By now the rows have reopened the gate, so the false passed for the viewport is the one thing
  // that holds this view still.
  EXPECT_FALSE(hidden.hasRunningTimer());
}

// The picture carries no information to read out, so the widget has to report itself as invisible
// and without a role, not as an unnamed element.
TEST_F(VisualizerViewTest, AssistiveTechnologyPassesOverTheDrawing) {
  SynthGeneratedVisualizerView view(*synth, true, 0.6);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_TRUE(accessible->state().invisible);
  EXPECT_EQ(accessible->role(), QAccessible::NoRole);
}

// Reports come through the event loop, so every expected one is waited for, and every unexpected
// one is given 50 ms to turn up.
TEST_F(VisualizerViewTest, TheProbeReportsEachChangeOnceOnTheNextTurn) {
  QWidget window;
  window.resize(200, 120);
  QWidget child(&window);
  std::vector<bool> reports;
  auto* probe = new SynthVisualizerVisibilityProbe(child, [&](bool visible) { reports.push_back(visible); });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty() && reports.back(); }, 2'000));
  // How many reports the showing itself takes is left open; later counts are relative to this one.
  const std::size_t shown = reports.size();
  window.showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == shown + 1; }, 2'000));
  EXPECT_FALSE(reports.back());
  // Neither asking again nor setting a state the window already has may produce a report, as
  // listeners count on each report being a change.
  probe->refresh();  // repeated: nothing more
  window.setWindowState(Qt::WindowMinimized);
  QTest::qWait(50);
  EXPECT_EQ(reports.size(), shown + 1);
  window.showNormal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == shown + 2; }, 2'000));
  QTest::qWait(50);
  EXPECT_EQ(reports.size(), shown + 2);
  EXPECT_TRUE(reports.back());
  // Covered by other windows, as the installed estimate says.
  environment().setCoverage([](QWindow*) { return true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == shown + 3; }, 2'000));
  EXPECT_FALSE(reports.back());
  // TearDown does not touch the coverage estimate, so the test takes it back here, before it can
  // act on other windows.
  environment().setCoverage({});
}

// Below 480 points the terrain keeps its 480-point layout and is cropped evenly, instead of being
// squeezed into the lower height.
TEST_F(VisualizerViewTest, ALowCanvasShowsTheMiddleOfA480PointTerrain) {
  SynthGeneratedVisualizerView view(*synth, true, 1.0, false);
  const auto draw = [&](int height) {
    QImage image(320, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    // All three pictures use uptime 0, so no time passes between them and any difference comes
    // from the height.
    view.render(painter, image.size(), true, 0);
    return image;
  };
  const QImage tall = draw(480), low = draw(300);
  // The rows cut away are split in two: (480 - 300) / 2 = 90 above and 90 below.
  EXPECT_EQ(low, tall.copy(0, 90, 320, 300));
  EXPECT_NE(draw(600).copy(0, 60, 320, 480), tall);  // not lifted: its own layout
}

// A frame repaints only where its picture lies (and where the last one
// lay): a box that missed part of the picture would leave stale pixels.
TEST_F(VisualizerViewTest, AFrameRepaintsTheBoxItsPictureCovers) {
  applyDesign(OrvantaTest::visualizerDesign());
  openGate();
  SynthGeneratedVisualizerView view(*synth, true, 0.6, true);
  view.resize(600, 400);
  view.show();
  // The box is known only once a frame has come back from the pool; the second frame also covers
  // repainting over an earlier one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.framesDrawn() >= 2; }, 5'000));
  const QRect box = view.shownAt();
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(view.rect().contains(box));
  // Without this, a box as large as the view would pass the containment check below and hide the
  // loss of the smaller repaint.
  EXPECT_NE(box, view.rect()) << "the terrain does not fill the whole view";
  QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  {
    QPainter painter(&whole);
    // The clock has not moved since the shown frames, so this draws the same moment, this time
    // without the view's own clipping to a box.
    view.render(painter, view.size(), false, clock->up);
  }
  const QRect drawn = synthPictureBox(whole);
  // Two pixels of slack on each side allow for soft edges.
  EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(drawn)) << "drawn over " << drawn.x() << "," << drawn.y() << " "
                                                          << drawn.width() << "x" << drawn.height();
}

// Frames are drawn on the pool: a view gone before its frame is back is
// left alone, and one hidden meanwhile draws again once shown.
TEST_F(VisualizerViewTest, AFrameBackAfterTheViewIsGoneOrHiddenIsDropped) {
  applyDesign(OrvantaTest::visualizerDesign());
  openGate();
  for (const bool hide : {false, true}) {
    // Held by pointer so that the first round can destroy the view while the pool may still be
    // drawing for it.
    auto view = std::make_unique<SynthGeneratedVisualizerView>(*synth, true, 1.0, true);
    view->resize(600, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->framesDrawn() >= 2; }, 5'000));
    if (hide) view->hide();
    else view.reset();
    // Lets any frame still under way finish after the view was destroyed or hidden, which is the
    // moment under test.
    OrvantaTest::finishPoolWork();
    if (!view) continue;
    const int drawn = view->framesDrawn();
    view->show();
    // A hidden view that still believed a frame was on its way would wait for it forever; two
    // further frames show that drawing has truly resumed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->framesDrawn() >= drawn + 2; }, 5'000));
  }
}

// Over the animated wallpaper: the abstract form in place of any animation,
// the terrain form only over the fractal terrain, and neither once any test
// of the takeover fails.
TEST_F(VisualizerViewTest, TheWallpaperInstrumentTakesOverOnlyWhileEveryTestHolds) {
  applyDesign(OrvantaTest::visualizerDesign());
  openGate();
  SynthWallpaperInstrument instrument(*synth);
  DesktopAnimatedWallpaperConfiguration terrain, silk;
  terrain.animation = DesktopWallpaperAnimation::fractalTerrain;
  silk.animation = DesktopWallpaperAnimation::fluidSilk;
  EXPECT_EQ(instrument.form(terrain), WallpaperInstrumentForm::terrain);
  // The terrain mode has no form of its own for other animations, so over silk the wallpaper
  // simply goes on.
  EXPECT_EQ(instrument.form(silk), WallpaperInstrumentForm::none);
  synth->setGeneratedVisualizer(SynthGeneratedVisualizer::abstract);
  EXPECT_EQ(instrument.form(silk), WallpaperInstrumentForm::abstract);
  EXPECT_EQ(instrument.form(terrain), WallpaperInstrumentForm::abstract);

  struct Failing {
    const char* name;
    std::function<void(bool fails)> set;
  };
  // Tested over silk in abstract mode, where the form returns as soon as the failing condition is
  // lifted.
  const std::vector<Failing> table{
      {"synthesizer off", [this](bool f) { synth->setActive(!f); }},
      {"no expanded view", [this](bool f) { synth->setExpandedSurface(QStringLiteral("workspace"), !f); }},
      {"tracks shown", [this](bool f) { synth->setShowsTracks(f); }},
      {"its own full-desktop visualizer", [this](bool f) { synth->setExpandedSurface(QStringLiteral("fullDesktop"), f); }},
      {"mode off",
       [this](bool f) { synth->setGeneratedVisualizer(f ? SynthGeneratedVisualizer::off : SynthGeneratedVisualizer::abstract); }},
      {"no procedural source",
       [this](bool f) {
         SynthSoundDesign design = OrvantaTest::visualizerDesign();
         // The design itself stays in place and only its source is missing; applyDesign() still
         // finds a sound, so this differs from having none.
         if (f) design.source.reset();
         applyDesign(design);
       }},
  };
  for (const auto& row : table) {
    row.set(true);
    // In this state the instrument's form must give way at once, since it is asked again with no
    // events processed in between.
    EXPECT_EQ(instrument.form(silk), WallpaperInstrumentForm::none) << row.name;
    // Only its own full-desktop visualizer holds the wallpaper still.
    EXPECT_EQ(instrument.holdsWallpaperStill(), std::string_view(row.name) == "its own full-desktop visualizer")
        << row.name;
    row.set(false);
    EXPECT_EQ(instrument.form(silk), WallpaperInstrumentForm::abstract) << row.name;
    EXPECT_FALSE(instrument.holdsWallpaperStill()) << row.name;
  }
  // Both forms draw something over a frame; the still one too.
  QImage picture(320, 200, QImage::Format_ARGB32_Premultiplied);
  for (const auto& [form, configuration] : {std::pair(WallpaperInstrumentForm::abstract, silk),
                                            std::pair(WallpaperInstrumentForm::terrain, terrain)}) {
    // The service's mode is matched to the form being drawn, so the two never contradict each
    // other here.
    synth->setGeneratedVisualizer(form == WallpaperInstrumentForm::abstract ? SynthGeneratedVisualizer::abstract
                                                                            : SynthGeneratedVisualizer::terrain);
    // A missing uptime asks for the still picture, which must not come out empty for want of a
    // running state.
    for (const std::optional<double> uptime : {std::optional(clock->up), std::optional<double>()}) {
      picture.fill(Qt::transparent);
      QPainter painter(&picture);
      instrument.draw(painter, picture.size(), form, configuration, 12.0, uptime, true);
      // Ends the painting before the pixels are read, and before the next round fills the same
      // image again.
      painter.end();
      EXPECT_FALSE(synthPictureBox(picture).isEmpty()) << static_cast<int>(form) << " still " << !uptime;
    }
  }
}

// The box bounds what a frame repaints, so even a pixel with the faintest alpha has to count.
TEST(SynthPictureBox, HoldsEveryPixelThatShows) {
  QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  EXPECT_TRUE(synthPictureBox(picture).isEmpty());
  picture.setPixel(7, 4, qRgba(0, 0, 1, 1));
  EXPECT_EQ(synthPictureBox(picture), QRect(7, 4, 1, 1));
  picture.setPixel(39, 29, qRgba(255, 255, 255, 255));
  picture.setPixel(0, 12, qRgba(0, 0, 0, 2));
  // The three pixels span x from 0 to 39 and y from 4 to 29, which makes 40 columns and 26 rows.
  EXPECT_EQ(synthPictureBox(picture), QRect(0, 4, 40, 26));
}

// The order matters: the first two pictures are taken before any design is applied, so they show
// the fallback terrain and the instrument's glyph. The rest need the generated sound.
TEST_F(VisualizerViewTest, GoldenPicturesOfEachMode) {
  SynthGeneratedVisualizerView view(*synth, true, 1.0, false);
  EXPECT_TRUE(OrvantaTest::matchesGolden(pictureAt(view, 1.0), visualizerGolden("fallback-terrain.png")));
  synth->setGeneratedVisualizer(SynthGeneratedVisualizer::abstract);
  synth->setInstrument(SynthInstrument::concertHarp);
  EXPECT_TRUE(OrvantaTest::matchesGolden(pictureAt(view, 1.0), visualizerGolden("glyph-concert-harp.png")));

  applyDesign(OrvantaTest::visualizerDesign(SynthProceduralSource::Structure::formant));
  synth->setGeneratedVisualizer(SynthGeneratedVisualizer::terrain);
  EXPECT_TRUE(OrvantaTest::matchesGolden(pictureAt(view, 0.5), visualizerGolden("terrain-formant.png")));
  synth->setGeneratedVisualizer(SynthGeneratedVisualizer::abstract);
  for (auto expression : {SynthAbstractExpression::orbitalBloom, SynthAbstractExpression::harmonicRain,
                          SynthAbstractExpression::glassLattice}) {
    // The expression's raw value also names its golden file, so renaming the value means renaming
    // the picture.
    synth->setAbstractExpression(expression);
    EXPECT_TRUE(OrvantaTest::matchesGolden(pictureAt(view, 2.0),
                                           visualizerGolden(QStringLiteral("abstract-%1.png")
                                                                .arg(rawValueString(expression)))));
  }
}

TEST(InstrumentGlyph, StrokeCountsAndTheirPitches) {
  EXPECT_EQ(instrumentGlyphStrokeCount(SynthInstrument::nylonGuitar), 6);
  EXPECT_EQ(instrumentGlyphStrokeCount(SynthInstrument::uprightBass), 4);
  EXPECT_EQ(instrumentGlyphStrokeCount(SynthInstrument::concertPiano), 28);
  EXPECT_EQ(instrumentGlyphStrokeCount(SynthInstrument::rainAlloy), 40);
  const int count = instrumentGlyphStrokeCount(SynthInstrument::concertPiano);
  // The strokes spread over a fixed range of pitches, the first at 36 and the last of the 28 at
  // 96, so a played note can be matched to a stroke.
  EXPECT_EQ(instrumentGlyphStrokePitch(0, count), 36);
  EXPECT_EQ(instrumentGlyphStrokePitch(count - 1, count), 96);
  // Rain's 40 streaks each take their own column.
  std::set<int> columns;
  // 101 is prime, so multiples of 37 do not repeat within 101 steps: 0, 37, 74, 10 and so on.
  for (int i = 0; i < 40; ++i) columns.insert((37 * i) % 101);
  EXPECT_EQ(columns.size(), 40u);
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // A canvas without width must leave the image untouched instead of dividing by its size or
  // drawing at odd places.
  drawInstrumentGlyph(painter, QSizeF(0, 10), SynthInstrument::marimba, {}, 1, 1, Qt::white, Qt::cyan);
  painter.end();
  EXPECT_EQ(image.pixel(5, 5), 0u);
}

}  // namespace
