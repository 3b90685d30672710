/*
 * Pins the factory preset list and the rule that tells which preset a sound belongs to. The first
 * test fixes the order, identifiers, categories and seeds at chosen positions, so moving or
 * inserting a preset means changing the positions here too. The second alters copies of listed
 * sounds and counts the presets that still match.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthFactoryPresets.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"

namespace {

using namespace Orvanta;

TEST(SynthFactoryPresets, FortyFourPresetsInTheirOrderWithUniqueIdsAndValidDesigns) {
  const auto presets = synthFactoryPresets();
  // The positions read below go up to 43, so a shorter list has to end the test here.
  ASSERT_EQ(presets.size(), 44u);
  std::set<QString> ids;
  QStringList categories;
  for (const auto& preset : presets) {
    ids.insert(preset.id);
    // A category is added only when it differs from the last one, so a preset placed outside its
    // group would list its category twice and fail the comparison below.
    if (categories.isEmpty() || categories.back() != preset.category) categories.append(preset.category);
    EXPECT_EQ(preset.sound.tuningCents, 0);
    if (preset.sound.design) EXPECT_TRUE(isValid(*preset.sound.design)) << preset.id.toStdString();
  }
  EXPECT_EQ(ids.size(), 44u);
  EXPECT_EQ(categories, (QStringList{"Pads", "Bass", "Plucks", "Keys", "Poly & Leads", "Acoustic", "Atmospheres"}));
  EXPECT_EQ(presets[15].id, "grand");
  EXPECT_EQ(presets[15].sound.instrument, SynthInstrument::concertPiano);
  EXPECT_FALSE(presets[29].sound.design);
  EXPECT_EQ(presets[30].id, "aurora-veil");
  EXPECT_EQ(presets[30].sound.design->seed, 41'072u);
  EXPECT_EQ(presets[43].id, "tectonic-breath");
  // The seeded atmospheres are exactly the generator's sound; the list is
  // built once, so its identifiers stay.
  EXPECT_EQ(presets[40].sound, SynthSoundGenerator::atmosphere(49'412, std::nullopt, 4, false, 0.75, 0.75));
  EXPECT_EQ(synthFactoryPresets()[30].sound, presets[30].sound);
}

TEST(SynthFactoryPresets, MatchingIgnoresTuningOnlyAndNeedsTheSameDesign) {
  const auto presets = synthFactoryPresets();
  const auto countMatches = [&](const SynthParameters& sound) {
    return std::count_if(presets.begin(), presets.end(), [&](const auto& preset) { return matches(preset, sound); });
  };
  auto grand = presets[15].sound;
  grand.tuningCents = 30;
  EXPECT_TRUE(matches(presets[15], grand));
  // A step of 0.01 in one parameter is enough to lose the match; only tuning is left out of it.
  grand.brightness += 0.01;
  EXPECT_EQ(countMatches(grand), 0);
  auto designed = presets[15].sound;
  // Even a default design sets the piano apart from its preset.
  designed.design = SynthSoundDesign{};
  EXPECT_EQ(countMatches(designed), 0);
  EXPECT_EQ(countMatches(presets[35].sound), 1);

  // Two builds of a scene differ only in their identifiers.
  auto first = synthFactorySoundscape(4);
  auto second = synthFactorySoundscape(4);
  EXPECT_NE(first, second);
  for (auto* sound : {&first, &second}) {
    // Null identifiers on both sides leave only the audible settings to compare, which shows that
    // nothing else varies between builds.
    for (auto& effect : sound->design->effects) effect.id = QUuid();
    for (auto& route : sound->design->routes) route.id = QUuid();
  }
  EXPECT_EQ(first, second);
}

}  // namespace
