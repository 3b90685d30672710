// The fluid backdrop's field: ripples from new notes only, where a note
// puts its ripple, at most 32 of them, the instrument change that clears
// the field; and the backdrop that draws only for plain sounds and runs
// while shown.
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include "app/synth/views/SynthFluidBackdrop.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;

SynthVisualFrame notes(std::uint64_t firstID, int count, int note = 60, double velocity = 0.8) {
  SynthVisualFrame frame;
  for (int i = 0; i < count; ++i) frame.noteEvents.push_back({firstID + static_cast<std::uint64_t>(i), note, velocity});
  return frame;
}

TEST(FluidField, NotesHeldBeforeTheFieldMakeNoRipplesAndEachNewOneMakesOne) {
  SynthFluidField field;
  field.step(1, notes(1, 3), SynthInstrument::marimba);
  EXPECT_TRUE(field.rippleEvents.empty());
  EXPECT_EQ(field.lastNoteEventID, 3u);
  field.step(1.03, notes(1, 15), SynthInstrument::marimba);
  EXPECT_EQ(field.rippleEvents.size(), 12u);
  field.step(1.06, notes(16, 30), SynthInstrument::marimba);
  EXPECT_EQ(field.rippleEvents.size(), 32u);
  EXPECT_EQ(field.rippleEvents.front().eventID, 14u);
  // Another instrument: velocities and ripples gone at the next step.
  field.step(1.09, notes(16, 30), SynthInstrument::marimba);
  field.step(1.12, {}, SynthInstrument::tidalOrgan);
  EXPECT_TRUE(field.rippleEvents.empty());
}

TEST(FluidField, ANotePutsItsRippleByPitchAroundTheEmitter) {
  const auto& style = SynthFluidStyle::forInstrument(SynthInstrument::aetherGlass);
  const SynthFluidRipple jittered({7, 60, 0.1}, style, 0);  // id 7 moves it by (0 − 3) × 0.0035
  const SynthFluidRipple centred({3, 60, 0.1}, style, 0);
  EXPECT_DOUBLE_EQ(centred.centerX, style.anchorX);
  EXPECT_DOUBLE_EQ(centred.centerY, style.anchorY);
  EXPECT_DOUBLE_EQ(centred.strength, 0.28);
  const SynthFluidRipple high({3, 96, 1.0}, style, 0);
  EXPECT_DOUBLE_EQ(high.centerX, style.anchorX + 0.36);
  EXPECT_DOUBLE_EQ(high.centerY, style.anchorY - 0.03375);
  EXPECT_DOUBLE_EQ(jittered.centerX, style.anchorX - 3 * 0.0035);
  EXPECT_DOUBLE_EQ(jittered.centerY, style.anchorY + 3 * 0.0035);
}

TEST(FluidField, StepsAreClampedAndTheBorderStaysStill) {
  SynthFluidField field;
  SynthVisualFrame loud;
  loud.energy = 1;
  field.step(0, loud, SynthInstrument::deepOrbit);
  EXPECT_DOUBLE_EQ(field.time, 1.0 / 30);
  field.step(10, loud, SynthInstrument::deepOrbit);
  EXPECT_DOUBLE_EQ(field.time, 1.0 / 30 + 0.05);
  field.step(10, loud, SynthInstrument::deepOrbit);
  EXPECT_DOUBLE_EQ(field.time, 1.0 / 30 + 0.05);
  for (int column = 0; column < SynthFluidField::columns; ++column) {
    EXPECT_EQ(field.velocityX[static_cast<std::size_t>(column)], 0);
    EXPECT_EQ(field.velocityY[static_cast<std::size_t>((SynthFluidField::rows - 1) * SynthFluidField::columns + column)], 0);
  }
  double moving = 0;
  for (double value : field.velocityX) moving += std::abs(value);
  EXPECT_GT(moving, 0);
}

class FluidBackdropTest : public OrvantaTest::SynthServiceTest {};

TEST_F(FluidBackdropTest, ItDrawsOnlyForPlainSounds) {
  auto& synth = restart(false);
  SynthFluidBackdrop backdrop(synth, Qt::white, Qt::cyan, 0.46);
  EXPECT_TRUE(backdrop.drawsFluid());
  EXPECT_FALSE(backdrop.hasRunningTimer());  // unseen and silent
  SynthParameters parameters = synth.parameters();
  SynthSoundDesign design;
  design.version = 4;
  SynthProceduralSource source;
  source.partials = {{1, 0.5, 0, 0}, {2, 0.3, 0, 0}, {3, 0.2, 0, 0}};
  design.source = source;
  parameters.design = design;
  synth.apply(parameters);
  ASSERT_TRUE(synth.soundDesign());
  EXPECT_FALSE(backdrop.drawsFluid());
  parameters.design.reset();
  synth.apply(parameters);
  ASSERT_TRUE(backdrop.drawsFluid());
  EXPECT_FALSE(backdrop.field()->lastDate);  // a fresh field
}

// Shown with motion on, the backdrop steps and draws at 30 frames a second
// also while silent and without ripples; reduced motion stops it.
TEST_F(FluidBackdropTest, ItRunsWhileShownAlsoWhenSilent) {
  auto& synth = restart(false);
  SynthFluidBackdrop backdrop(synth, Qt::white, Qt::cyan, 0.46);
  backdrop.resize(200, 120);
  backdrop.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
  ASSERT_EQ(synth.visualFrame().energy, 0);
  ASSERT_TRUE(backdrop.field()->rippleEvents.empty());
  // The visibility probe answers from the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop.hasRunningTimer(); }, 5'000));
  auto& environment = SynthVisualizerEnvironment::shared();
  environment.setReducesMotion(true);
  const auto restore = qScopeGuard([&] { environment.setReducesMotion(false); });
  EXPECT_FALSE(backdrop.hasRunningTimer());
  environment.setReducesMotion(false);
  EXPECT_TRUE(backdrop.hasRunningTimer());
  backdrop.hide();
  EXPECT_FALSE(backdrop.hasRunningTimer());
}

}  // namespace
