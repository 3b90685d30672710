// The effect drawings' curves and captions at their defining points, and
// the drawing's modulation strip following the unit.
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "TestPaths.h"

#include "app/synth/instrument-editor/SynthEffectVisualization.h"

namespace {

using namespace Orvanta;
using Kind = SynthPedalKind;

// Builds effect settings from a few knobs and compares numbers, strings and rendered pixels
// against worked expectations. Curves are sampled as plain values through a helper that needs no
// widget, and captions come straight from settings plus an optional live readout. The widget tests
// pass the same two inputs to setEffect, then look at the child strip: one asks only whether it
// would be visible, the other shows the window and counts coloured pixels. Settings default to
// full mix and not bypassed, so a test names these only when they matter.
SynthPedalSettings unit(Kind kind, double amount, double character, double mix = 1, bool bypassed = false) {
  SynthPedalSettings settings;
  settings.kind = kind;
  settings.amount = amount;
  settings.character = character;
  settings.mix = mix;
  settings.bypassed = bypassed;
  return settings;
}

// The filter coefficients are built from the same knobs the curve will use: the readout's when
// there is one, otherwise the stored ones. Mixing the two sources would sample a filter that
// matches neither.
double valueAt(const SynthPedalSettings& settings, double x, std::optional<SynthEffectReadout> readout = {}) {
  const auto coefficients = SynthFilterCoefficients::make(settings.kind, readout ? readout->amount : settings.amount,
                                                          readout ? readout->character : settings.character);
  return synthEffectResponseValue(settings, readout, x, coefficients);
}

TEST(SynthEffectDrawingTests, CurvesAtTheirNamedPoints) {
  // A bypassed filter is flat at 0 dB; a bypassed tremolo keeps its cycle.
  for (const double x : {0.0, 0.3, 1.0}) EXPECT_NEAR(valueAt(unit(Kind::lowpass, 0.5, 0.7, 1, true), x), 0.7, 1e-9);
  // A quarter of the way along, the dip is character times mix: 1 - 0.8 * 0.5 = 0.6, even though
  // the unit is bypassed.
  EXPECT_NEAR(valueAt(unit(Kind::tremolo, 0.2, 0.8, 0.5, true), 0.25), 1 - 0.8 * 0.5, 1e-9);
  // The analog delay at amount 1 shows two repeats inside its two seconds.
  const auto delay = unit(Kind::analogDelay, 1, 1);
  // Positions are fractions of the two seconds, so 0.4225 is 0.845 s. The second repeat lies at
  // twice that, 1.69 s, and a third at 2.535 s would be off the drawing.
  EXPECT_NEAR(valueAt(delay, 0.4225), 1, 1e-9);
  EXPECT_NEAR(valueAt(delay, 0.845), 0.82, 1e-9);
  // Between repeats the value is exactly zero, hence no tolerance.
  EXPECT_EQ(valueAt(delay, 0.6), 0);
  EXPECT_NEAR(valueAt(unit(Kind::distortion, 0.7, 0.5), 0.5), 0.5, 1e-12);
  EXPECT_NEAR(valueAt(unit(Kind::granulator, 0, 0), 0.5), 1, 1e-12);
  // 4:1 above the threshold: at amount 1 the threshold is 0 dB, so the curve is the diagonal.
  EXPECT_NEAR(valueAt(unit(Kind::sidechainCompressor, 1, 0), 0.5), 0.5, 1e-12);
  // A low-pass passes low and cuts high.
  const auto lowpass = unit(Kind::lowpass, 0.3, 0.1);
  EXPECT_GT(valueAt(lowpass, 0.05), valueAt(lowpass, 0.95));
  // The readout's knobs and phase win over the stored ones.
  SynthEffectReadout live;
  live.amount = 0;
  live.character = 1;
  // Amount 0 moves the first repeat to 0.0225 * 2 = 0.045 s. The stored amount of 1 would put it
  // at 0.4225, so a peak here shows that the live amount was used.
  EXPECT_NEAR(valueAt(delay, 0.0225, live), 1, 1e-9);
}

TEST(SynthEffectDrawingTests, CaptionsAndTheModulationStrip) {
  EXPECT_TRUE(synthEffectCaption(unit(Kind::lowpass, 0, 0), {}).startsWith(QStringLiteral("30 Hz · Q 0.5")));
  EXPECT_TRUE(synthEffectCaption(unit(Kind::lowpass, 1, 1), {}).startsWith(QStringLiteral("18000 Hz · Q 12.0")));
  EXPECT_TRUE(synthEffectCaption(unit(Kind::tremolo, 0, 0), {}).startsWith(QStringLiteral("0.05 Hz · ")));
  EXPECT_EQ(synthEffectCaption(unit(Kind::sidechainCompressor, 0.5, 0), {}), QStringLiteral("-24 dB · 0.0 dB GR · 4:1"));
  SynthEffectReadout live;
  // Equal to the stored amount, so the threshold reads -24 dB whichever of the two the caption
  // takes.
  live.amount = 0.5;
  // A linear gain of 0.5 is 20 * log10(0.5), about -6.02 dB, and the caption shows it as 6.0 dB of
  // reduction without the sign.
  live.gain = 0.5;
  EXPECT_EQ(synthEffectCaption(unit(Kind::sidechainCompressor, 0.5, 0), live),
            QStringLiteral("-24 dB · 6.0 dB GR · 4:1"));
  EXPECT_EQ(synthEffectCaption(unit(Kind::chorus, 0, 0), {}),
            QStringLiteral("Nominal repeats · before damping · 0…2 seconds"));
  for (const Kind kind : {Kind::equalizer, Kind::chorus, Kind::flanger, Kind::autoPan, Kind::bitcrusher, Kind::reverb})
    EXPECT_FALSE(synthEffectHasDrawing(kind));
  EXPECT_TRUE(synthEffectHasDrawing(Kind::tapeEcho));

  SynthEffectVisualization drawing;
  auto settings = unit(Kind::wavefolder, 0.4, 0.4);
  drawing.setEffect(settings, {});
  // The drawing is never shown in this test, so isVisible would be false either way; isVisibleTo
  // asks whether the strip would appear along with its parent.
  EXPECT_FALSE(drawing.modulation()->isVisibleTo(&drawing));
  EXPECT_EQ(drawing.caption()->text(), QStringLiteral("Transfer curve · input → output, before DC removal"));
  settings.modulation = SynthEffectModulation{SynthModulationShape::triangle, 0.4, 0.3, std::nullopt};
  drawing.setEffect(settings, {});
  EXPECT_TRUE(drawing.modulation()->isVisibleTo(&drawing));
  EXPECT_EQ(drawing.modulation()->accessibleName(), QStringLiteral("Modulation source: Triangle"));
  const auto pictures = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  // Saving an image does not create missing folders, so the folder has to exist first.
  std::filesystem::create_directories(pictures);
  drawing.resize(320, 100);
  EXPECT_TRUE(drawing.grab().save(QString::fromStdString((pictures / "synth-effect-drawing.png").string())));
}

// The phase marker follows the desktop's reduced motion; the modulation
// cycle stays drawn either way.
TEST(SynthEffectDrawingTests, ReducedMotionHidesOnlyThePhaseMarker) {
  SynthEffectVisualization drawing;
  QPalette palette = drawing.palette();
  // Pure red and pure blue let the pixel count tell the marker from the cycle by colour alone.
  palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
  palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 255));
  drawing.setPalette(palette);
  auto settings = unit(Kind::wavefolder, 0.4, 0.4);
  settings.modulation = SynthEffectModulation{SynthModulationShape::sine, 0.4, 0.3, std::nullopt};
  SynthEffectReadout live;
  live.phase = 0.25;
  drawing.setEffect(settings, live);
  drawing.resize(320, 100);
  drawing.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&drawing));
  const auto inked = [&](bool reduces) {
    drawing.setReducesMotion(reduces);
    const QImage strip = drawing.modulation()->grab().toImage();
    int marker = 0;
    int cycle = 0;
    for (int y = 0; y < strip.height(); ++y) {
      for (int x = 0; x < strip.width(); ++x) {
        const QColor colour = strip.pixelColor(x, y);
        // Lines fall between pixels: half-covered ones count too.
        if (colour.red() > colour.blue() + 80 && colour.red() > colour.green() + 80) ++marker;
        // Greys have equal channels and count as neither. A half-covered red line over white is
        // about (255, 128, 128), a lead of 127, which still passes the margin of 80.
        if (colour.blue() > colour.red() + 80 && colour.blue() > colour.green() + 80) ++cycle;
      }
    }
    return std::pair{marker, cycle};
  };
  const auto [moving, movingCycle] = inked(false);
  EXPECT_GE(moving, drawing.modulation()->height() / 2) << "a full-height line at the phase";
  EXPECT_GT(movingCycle, 0);
  const auto [still, stillCycle] = inked(true);
  // The same drawing and readout as before, with only the motion setting changed, so the red must
  // vanish entirely while blue remains.
  EXPECT_EQ(still, 0);
  EXPECT_GT(stillCycle, 0);
  EXPECT_EQ(drawing.readout(), live) << "the curves keep the live values";
}

}  // namespace
