/*
 * Checks the visualizer's canvas as a widget on its own, without a sound capture: when it ticks,
 * how it turns levels into smoothed values and beats, and what it paints. Levels go in through
 * setLevels, which reads its time from the replaceable now, while paint is handed its time as an
 * argument, so the pictures do not depend on the real clock. Preset, colours and levels are set
 * before the painting they should affect. The painted results are read from images in memory, and
 * are compared with a kept picture, compared with each other or searched for drawn pixels.
 */
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"
#include "app/support/ImageGolden.h"
#include "TestPaths.h"

using namespace Orvanta;

namespace {

// The sine keeps the 28 levels between 0.05 and 0.95, so none is clamped, and neighbouring bands
// differ. The same values come out on each call, which the kept pictures rely on.
std::vector<double> rampLevels() {
  std::vector<double> levels;
  for (int i = 0; i < 28; ++i) levels.push_back(0.5 + 0.45 * std::sin(i * 0.7));
  return levels;
}

// A timer may run while the canvas is visible and its preset moves by itself. The test changes one
// condition at a time, visibility, preset, capture and loudness, and asks after each step.
TEST(AudioVisualizerCanvas, HoldsATimerWhileAnAnimatedPresetIsShown) {
  AudioVisualizerCanvas canvas;
  canvas.resize(300, 54);
  canvas.setPreset(AudioVisualizerPreset::fractalTerrain);
  canvas.setLevels(rampLevels());
  canvas.show();
  // Idle or failed capture leaves the picture moving.
  EXPECT_TRUE(canvas.hasRunningTimer()) << "not capturing";
  canvas.setLive(true);
  EXPECT_TRUE(canvas.hasRunningTimer());
  canvas.hide();
  EXPECT_FALSE(canvas.hasRunningTimer()) << "hidden";
  canvas.show();
  EXPECT_TRUE(canvas.hasRunningTimer());
  canvas.setPreset(AudioVisualizerPreset::columns);
  EXPECT_FALSE(canvas.hasRunningTimer()) << "a level preset repaints on its levels";
  // A silent halo stands still and sound moves it again, captured or not;
  // the other animated presets move on in silence.
  for (const bool live : {true, false}) {
    canvas.setLive(live);
    for (const auto preset : {AudioVisualizerPreset::halo, AudioVisualizerPreset::fractalTerrain,
                              AudioVisualizerPreset::starfield}) {
      // Gives each pair its own number in a failure: halved it is the preset, and the remainder is
      // 1 when live.
      SCOPED_TRACE(static_cast<int>(preset) * 2 + live);
      const bool pauses = preset == AudioVisualizerPreset::halo;
      canvas.setPreset(preset);
      canvas.setLevels(std::vector<double>(28, 0.2));
      EXPECT_TRUE(canvas.hasRunningTimer());
      // One quiet call must stop the halo at once, although the levels before it were 0.2. With
      // 0.005 still and 0.006 moving, the limit is held between these two values.
      canvas.setLevels(std::vector<double>(28, 0.005));
      EXPECT_EQ(canvas.hasRunningTimer(), !pauses);
      canvas.setLevels(std::vector<double>(28, 0.006));
      EXPECT_TRUE(canvas.hasRunningTimer());
    }
  }
  canvas.hide();
  EXPECT_FALSE(canvas.hasRunningTimer());
  EXPECT_EQ(canvas.findChildren<QTimer*>().size(), 0) << "no timer object is kept either";
}

TEST(AudioVisualizerCanvas, IsHiddenFromAssistiveTechnology) {
  // A screen reader has nothing to announce in a moving picture, so both the invisible state and
  // the missing role are checked.
  AudioVisualizerCanvas canvas;
  canvas.show();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&canvas);
  ASSERT_NE(accessible, nullptr);
  EXPECT_TRUE(accessible->state().invisible);
  EXPECT_EQ(accessible->role(), QAccessible::NoRole);
}

TEST(AudioVisualizerCanvas, SmoothsLevelsAndTracksBeats) {
  AudioVisualizerCanvas canvas;
  double now = 100;
  // The clock is replaced before the first levels arrive, as each setLevels may stamp a beat with
  // it.
  canvas.now = [&] { return now; };
  canvas.setLevels(std::vector<double>(28, 0.0));
  EXPECT_EQ(canvas.stabilizedLevels(), std::vector<double>(28, 0.0));
  canvas.setLevels(std::vector<double>(28, 0.1));
  now = 100.5;
  canvas.setLevels(std::vector<double>(28, 1.0));
  // Each step goes 0.18 of the way to the new level: from 0 towards 0.1 gives 0.018, then towards
  // 1.0 adds 0.18 * 0.982, about 0.195 in all.
  EXPECT_NEAR(canvas.stabilizedLevels()[0], 0.018 + 0.18 * (1 - 0.018), 1e-12);
  // The step from 0 to 0.1 was no beat, the jump to 1.0 was one, stamped with the clock's time at
  // that call.
  EXPECT_EQ(canvas.beatTracker().sequence, 1);
  EXPECT_DOUBLE_EQ(canvas.beatTracker().mostRecentBeatTime, 100.5);
  // Another band count starts the smoothing over from the new levels.
  canvas.setLevels(std::vector<double>{0.3, 2.0});
  // The 0.3 is taken as it is, with no step towards it, and 2.0 is limited to 1.0.
  EXPECT_EQ(canvas.stabilizedLevels(), (std::vector<double>{0.3, 1.0}));
}

// The first show takes one smoothing and beat step with the levels it has;
// showing it again, with no new levels, takes none.
TEST(AudioVisualizerCanvas, StepsItsStateOnTheFirstShowOnly) {
  AudioVisualizerCanvas canvas;
  double now = 100;
  canvas.now = [&] { return now; };
  canvas.setLevels(std::vector<double>(28, 0.1));
  now = 100.1;
  canvas.setLevels(std::vector<double>(28, 0.9));
  // After one step towards 0.9 the smoothed levels are still well short of it, so a further step
  // has to change them and the comparison after the show means something.
  const auto smoothed = canvas.stabilizedLevels();
  const auto tracker = canvas.beatTracker();
  now = 101;
  canvas.show();
  EXPECT_NE(canvas.stabilizedLevels(), smoothed);
  EXPECT_NE(canvas.beatTracker(), tracker);
  const auto shown = canvas.stabilizedLevels();
  const auto shownTracker = canvas.beatTracker();
  for (int again = 0; again < 2; ++again) {
    canvas.hide();
    // Time moves on between the shows, so a step that depended on elapsed time alone would be
    // noticed.
    now += 1;
    canvas.show();
  }
  EXPECT_EQ(canvas.stabilizedLevels(), shown);
  EXPECT_EQ(canvas.beatTracker(), shownTracker);
}

TEST(AudioVisualizerCanvas, PaletteColours) {
  AudioVisualizerCanvas canvas;
  canvas.setColor(QColor(255, 255, 255, 128));
  canvas.setThemeColor(QColor(10, 200, 30));
  // The opacity asked for multiplies the colour's own alpha: 128 / 255 * 0.5 is about 0.25.
  EXPECT_NEAR(canvas.paletteColor(0.7, 0.5).alphaF(), 128 / 255.0 * 0.5, 0.01);
  canvas.setColorMode(AudioVisualizerColorMode::monochrome);
  EXPECT_EQ(canvas.paletteColor(0.2, 1).rgb(), QColor(10, 200, 30).rgb());
  canvas.setColorMode(AudioVisualizerColorMode::colors);
  // Positions are limited to 0 to 1 and the hue runs as 0.02 + 0.72 * position: -3 counts as 0 and
  // gives 0.02, 0.5 gives 0.38, and 9 counts as 1 and gives 0.74.
  EXPECT_NEAR(canvas.paletteColor(-3, 1).hsvHueF(), 0.02, 0.003);
  EXPECT_NEAR(canvas.paletteColor(0.5, 1).hsvHueF(), 0.38, 0.003);
  EXPECT_NEAR(canvas.paletteColor(9, 0.4).hsvHueF(), 0.74, 0.003);
  EXPECT_NEAR(canvas.paletteColor(9, 0.4).alphaF(), 0.4, 0.01);
}

// The name serves twice, as the kept picture's file name and as the test's suffix, so it must be
// unique and made of letters, digits and underscores.
struct GoldenCase {
  const char* name;
  AudioVisualizerPreset preset;
  AudioVisualizerColorMode mode;
  QSize size;
  double time;
};

class AudioVisualizerCanvasGolden : public ::testing::TestWithParam<GoldenCase> {};

// A few presets per colour mode at fixed times, against pictures kept in
// golden/; a mismatch writes NAME.actual.png beside the golden.
TEST_P(AudioVisualizerCanvasGolden, MatchesItsPicture) {
  const auto& c = GetParam();
  AudioVisualizerCanvas canvas;
  // Fixed before setLevels, so that the beat state behind the picture is the same on every run.
  canvas.now = [] { return 1000.0; };
  canvas.setColor(QColor(255, 255, 255, 178));
  canvas.setThemeColor(QColor(61, 185, 220));
  canvas.setColorMode(c.mode);
  canvas.setPreset(c.preset);
  canvas.setLevels(rampLevels());
  QImage picture(c.size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(24, 26, 30));
  {
    // The painter has to end before the picture is compared, hence the inner block.
    QPainter painter(&picture);
    canvas.paint(painter, QSizeF(c.size), c.time);
  }
  EXPECT_TRUE(OrvantaTest::matchesGolden(
      picture, QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/audio/visualizer/views/visualizerviews/golden/%1.png")
                   .arg(QString::fromLatin1(c.name))));
}

using Preset = AudioVisualizerPreset;
using Mode = AudioVisualizerColorMode;
// The last number of a case is the time given to paint. The starfield's 1000.4 lies 0.4 s after
// the clock at which the levels were set; the other times lie before it.
INSTANTIATE_TEST_SUITE_P(
    Presets, AudioVisualizerCanvasGolden,
    ::testing::Values(GoldenCase{"columns_grayscale", Preset::columns, Mode::grayscale, {300, 54}, 0},
                      GoldenCase{"vumeters_colors", Preset::vuMeters, Mode::colors, {300, 54}, 0},
                      GoldenCase{"radial_monochrome", Preset::radialSpectrum, Mode::monochrome, {200, 120}, 0},
                      GoldenCase{"terrain_grayscale", Preset::fractalTerrain, Mode::grayscale, {320, 160}, 12.5},
                      GoldenCase{"terrain_colors", Preset::fractalTerrain, Mode::colors, {320, 160}, 12.5},
                      GoldenCase{"halo_monochrome", Preset::halo, Mode::monochrome, {240, 160}, 31.25},
                      GoldenCase{"julia_colors", Preset::julia, Mode::colors, {320, 160}, 4},
                      GoldenCase{"crystal_grayscale", Preset::crystal, Mode::grayscale, {240, 160}, 5},
                      GoldenCase{"starfield_colors", Preset::starfield, Mode::colors, {320, 160}, 1000.4}),
    [](const auto& info) { return std::string(info.param.name); });

// Every preset draws something on the card's canvas and on a tiny one, and
// empty or out-of-range levels draw without fault.
TEST(AudioVisualizerCanvas, EveryPresetDrawsAtAnySize) {
  // The index is cast straight to the preset, which needs the enum to count up from 0 without
  // gaps.
  for (std::size_t index = 0; index < RawValues<AudioVisualizerPreset>::values.size(); ++index) {
    for (const auto& levels : {rampLevels(), std::vector<double>{}, std::vector<double>{-2, 7, 0.5}}) {
      // A new canvas for each set of levels keeps smoothed values of one set out of the next.
      AudioVisualizerCanvas canvas;
      canvas.setPreset(static_cast<AudioVisualizerPreset>(index));
      canvas.setLevels(levels);
      for (const QSize size : {QSize(300, 54), QSize(3, 2)}) {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
          QPainter painter(&picture);
          canvas.paint(painter, QSizeF(size), 20);
        }
        // A 3 by 2 picture or a canvas without levels may stay blank; there it is enough that
        // painting came through.
        if (size.width() < 10 || levels.empty()) continue;
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; ++y) {
          for (int x = 0; x < picture.width() && !drawn; ++x) drawn = qAlpha(picture.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(drawn) << rawValue(static_cast<AudioVisualizerPreset>(index));
      }
    }
  }
}

// With a content shadow the canvas paints the shadow's colour around what it
// draws, in its own pass, and leaves what it draws unchanged.
TEST(AudioVisualizerCanvas, PaintsItsContentShadowUnderWhatItDraws) {
  const auto rendered = [](std::optional<QColor> shadow) {
    AudioVisualizerCanvas canvas;
    canvas.resize(120, 54);
    canvas.setColor(Qt::white);
    canvas.setPreset(AudioVisualizerPreset::columns);
    canvas.setLevels(rampLevels());
    canvas.setContentShadow(shadow);
    QImage picture(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps untouched pixels transparent, which the comparison
    // below uses to tell ink from empty canvas.
    canvas.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
  };
  const QImage plain = rendered(std::nullopt);
  const QImage shadowed = rendered(QColor(0, 0, 0, 200));
  int shadowPixels = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QColor before = plain.pixelColor(x, y);
      const QColor after = shadowed.pixelColor(x, y);
      // Only fully opaque pixels must stay equal, as a shadow shows through translucent ones such
      // as smoothed edges.
      if (before.alpha() == 255) EXPECT_EQ(after, before) << x << "," << y;
      if (before.alpha() == 0 && after.alpha() > 0) {
        ++shadowPixels;
        // The bars are white with red at 255 and the shadow is black, so a red of 0 tells the two
        // apart.
        EXPECT_EQ(after.red(), 0) << x << "," << y << " is not the shadow's colour";
      }
    }
  }
  EXPECT_GT(shadowPixels, 0) << "no shadow was painted";
}

}  // namespace
