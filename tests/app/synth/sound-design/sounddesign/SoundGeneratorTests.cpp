// Generated sounds against golden JSON (fixtures/generated/*.json, written
// through the core writer). A mismatch writes NAME.actual beside the golden;
// ORVANTA_WRITE_GOLDENS=1 rewrites them after an intended change of sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "TestPaths.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"
#include "core/JSONWriter.h"

namespace {

using namespace Orvanta;
namespace Generator = SynthSoundGenerator;

// Eight known family names and "elsewhere", which is no family and so covers the fallback for
// unknown names. "Unrestricted" and "Atmospheres" go to generators of their own, which is why the
// tests below treat them apart. The golden file names are built from these strings, so renaming an
// entry also needs a new golden.
const std::array<QString, 9> generatedFamilies{"Unrestricted", "Keys", "Plucks",      "Bass",       "Pads",
                                      "Poly & Leads", "Acoustic", "Atmospheres", "elsewhere"};

// Turns a sound into the exact text that is compared with the golden. ordered_json keeps the order
// of insertion, so the order of these assignments is part of the golden text, and moving a line
// changes the goldens though no sound changed. The design is dereferenced, so the sound must have
// one.
std::string generatedGoldenText(const SynthParameters& sound) {
  nlohmann::ordered_json value;
  value["instrument"] = std::string(rawValue(sound.instrument));
  value["tuningCents"] = sound.tuningCents;
  value["brightness"] = sound.brightness;
  value["texture"] = sound.texture;
  value["motion"] = sound.motion;
  value["space"] = sound.space;
  value["masterGain"] = sound.masterGain;
  value["design"] = encodeJSON(*sound.design);
  const auto text = KestrelwoodCore::writeJSON(value, {.layout = KestrelwoodCore::JSONLayout::prettyPrinted});
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function returns a
  // string. If writing fails, the text is a single newline.
  EXPECT_TRUE(text);
  return text.value_or("") + "\n";
}

// Compares byte for byte. ASSERT_TRUE leaves only this helper, so a missing golden does not keep
// the calling test from checking the next ones.
void expectGeneratedGolden(const std::string& name, const SynthParameters& sound) {
  const auto folder =
      std::filesystem::path(ORVANTA_SOURCE_DIR) / "tests/app/synth/sound-design/sounddesign/fixtures/generated";
  const auto golden = folder / (name + ".json");
  const std::string actual = generatedGoldenText(sound);
  // Only the presence of the variable counts: "0" or an empty value also rewrites. The file is
  // then read back below like any other golden, so the comparison still runs.
  if (std::getenv("ORVANTA_WRITE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(folder);
    std::ofstream(golden, std::ios::binary) << actual;
  }
  // Binary on both sides, so no platform translates line ends and makes equal texts differ.
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << golden << " is missing; ORVANTA_WRITE_GOLDENS=1 writes it";
  std::stringstream expected;
  expected << file.rdbuf();
  if (expected.str() != actual) {
    std::ofstream(folder / (name + ".json.actual"), std::ios::binary) << actual;
    ADD_FAILURE() << name << " differs from its golden; see " << name << ".json.actual";
  }
}

// Takes the family by value because replace changes the string in place. "Poly & Leads" becomes
// "Poly-Leads"; names without " & " stay as they are.
std::string generatedFileName(QString family) { return family.replace(QStringLiteral(" & "), QStringLiteral("-")).toStdString(); }

TEST(SynthSoundGenerator, EveryFamilyAndAtmosphereVariantMatchesItsGolden) {
  // Each golden except the pad's own input depends on this seed, so changing it means rewriting
  // them all. It is odd and above 2^53, so a detour through a double would alter it.
  constexpr std::uint64_t seed = 0x0123456789ABCDEFULL;
  for (const auto& family : generatedFamilies) {
    expectGeneratedGolden("family-" + generatedFileName(family), Generator::generate(family, seed, std::nullopt, 0.6, 0.7));
  }
  // 0 to 7 is the whole range of variants: numbers outside it are clamped to its ends, as
  // AtmosphereVariantsAndTheirFixedValues checks.
  for (int variant = 0; variant < 8; ++variant) {
    expectGeneratedGolden("atmosphere-" + std::to_string(variant),
                 Generator::atmosphere(seed, std::nullopt, variant, false, 0.6, 0.7));
  }
  // A variation of a pad in each generator: what carries over shows there.
  const auto pad = Generator::generate(QStringLiteral("Pads"), 7, std::nullopt, 0.4, 0.5);
  // The pad has another seed and other amounts than the variations, so a value taken from it can
  // be told from one freshly generated.
  for (const auto& family : {QStringLiteral("Keys"), QStringLiteral("Unrestricted"), QStringLiteral("Atmospheres")}) {
    expectGeneratedGolden("variation-" + generatedFileName(family), Generator::generate(family, seed, pad, 0.6, 0.7));
  }
}

// Valid every time, with a previous sound of each generator as well, and
// the shape each generator promises.
TEST(SynthSoundGenerator, AThousandSeedsPerFamilyGiveValidSounds) {
  for (const auto& family : generatedFamilies) {
    const bool atmospheric = family == QLatin1String("Atmospheres");
    for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
      // An unrestricted sound has three to six partials: the family
      // generator's averaging then covers only some of its six.
      const auto previous =
          Generator::generate(seed % 2 ? QStringLiteral("Unrestricted") : QStringLiteral("Pads"), seed * 31, {}, 0.5,
                              0.5);
      // Each seed runs twice, first without and then with the previous sound, which makes 2,000
      // sounds per family.
      for (const auto& before : {std::optional<SynthParameters>{}, std::optional<SynthParameters>{previous}}) {
        // Character runs from 0 to 1 in tenths and movement in sixths. As 11 and 7 share no
        // factor, the thousand seeds meet all 77 pairs. Seed 25, for example, gives 25 % 11 = 3
        // and 25 % 7 = 4, so 0.3 and about 0.67.
        const double character = static_cast<double>(seed % 11) / 10;
        const double movement = static_cast<double>(seed % 7) / 6;
        const auto sound = Generator::generate(family, seed, before, character, movement);
        // Must end the test on failure, since the lines below dereference the design.
        ASSERT_TRUE(sound.design);
        ASSERT_TRUE(isValid(*sound.design)) << family.toStdString() << " seed " << seed << " previous " << bool(before);
        EXPECT_EQ(sound.design->seed, seed);
        EXPECT_EQ(sound.instrument, SynthInstrument::velvetCurrent);
        const auto& effects = sound.design->effects;
        // An atmosphere made from a previous sound matches none of these branches: its chain comes
        // from that sound, so its length is not fixed here.
        if (atmospheric && !before) {
          // The size is asserted first because back() on an empty chain is undefined.
          ASSERT_EQ(effects.size(), 2u);
          EXPECT_EQ(effects.back().kind, SynthPedalKind::reverb);
        } else if (family == QLatin1String("Unrestricted")) {
          ASSERT_GE(effects.size(), 2u);
          ASSERT_LE(effects.size(), 3u);
          EXPECT_EQ(effects.back().kind, SynthPedalKind::reverb);
        } else if (!atmospheric) {
          // Each condition counts as 0 or 1. Movement 0 and 1/6 give no effect, 2/6 gives one, and
          // 3/6 upwards gives two, except for Bass, which stays at one.
          EXPECT_EQ(effects.size(), static_cast<std::size_t>(movement > 0.2) +
                                        static_cast<std::size_t>(movement > 0.4 && family != QLatin1String("Bass")));
          // Of the movements used here only 0 is below the threshold and leaves a single route;
          // 1/6 already gives three.
          EXPECT_EQ(sound.design->routes.size(), movement > 0.1 ? 3u : 1u);
        }
      }
    }
  }
}

TEST(SynthSoundGenerator, TheEntryPointSendsFamiliesToTheirGenerators) {
  const auto previous = Generator::generate(QStringLiteral("Keys"), 3, std::nullopt, 0.2, 0.9);
  for (const auto& before : {std::optional<SynthParameters>{}, std::optional<SynthParameters>{previous}}) {
    const auto atmosphere = Generator::atmosphere(99, before, 0, true, 0.3, 0.4);
    EXPECT_EQ(Generator::generate(QStringLiteral("Atmospheres"), 99, before, 0.3, 0.4), atmosphere);
    // "Soundscapes" is a second name for the atmosphere generator and must give the very same
    // sound.
    EXPECT_EQ(Generator::generate(QStringLiteral("Soundscapes"), 99, before, 0.3, 0.4), atmosphere);
    EXPECT_EQ(Generator::generate(QStringLiteral("Unrestricted"), 99, before, 0.3, 0.4),
              Generator::unrestricted(99, before, 0.3, 0.4));
  }
  // Letter case matters: "keys" is no family, so it gets all eleven
  // structures and the narrow spread.
  EXPECT_EQ(Generator::generate(QStringLiteral("keys"), 5, {}, 0.5, 0.5),
            Generator::generate(QStringLiteral("elsewhere"), 5, {}, 0.5, 0.5));
  // Counts the seeds whose two sounds differ, each comparison adding 0 or 1. More than half must
  // differ rather than all, so single seeds may coincide.
  int differing = 0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    differing += Generator::generate(QStringLiteral("keys"), seed, {}, 0.5, 0.5) !=
                 Generator::generate(QStringLiteral("Keys"), seed, {}, 0.5, 0.5);
  }
  EXPECT_GT(differing, 10);
}

TEST(SynthSoundGenerator, AmountsOutsideTheirRangeAreBroughtIn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* family;
    double character;
    double brightness;
  };
  // For the families, brightness is 0.3 at character 0 and 0.9 at character 1. NaN counts as 0 for
  // Keys and Unrestricted, and infinity as 1 for Keys. Atmospheres put both at 0.6, midway, while
  // a finite 7 is clamped to the top and gives 0.9.
  for (const auto& [family, character, brightness] : {Case{"Keys", nan, 0.3}, Case{"Unrestricted", nan, 0.3},
                                                      Case{"Atmospheres", nan, 0.6}, Case{"Keys", infinity, 0.9},
                                                      Case{"Atmospheres", infinity, 0.6}, Case{"Bass", -4, 0.3},
                                                      Case{"Atmospheres", 7, 0.9}}) {
    const auto sound = Generator::generate(QString::fromLatin1(family), 11, {}, character, 0.5);
    EXPECT_DOUBLE_EQ(sound.brightness, brightness) << family << " " << character;
  }
  // An infinite movement is full movement for the family generator and half
  // for the atmosphere generator.
  EXPECT_DOUBLE_EQ(Generator::generate(QStringLiteral("Keys"), 11, {}, 0.5, infinity).motion, 0.65);
  EXPECT_DOUBLE_EQ(Generator::generate(QStringLiteral("Atmospheres"), 11, {}, 0.5, infinity).motion, 0.55 * 0.5);
}

TEST(SynthSoundGenerator, NoMovementLeavesTheSoundStill) {
  for (const auto& family : generatedFamilies) {
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
      const auto sound = Generator::generate(family, seed, {}, 0.5, 0);
      const auto& source = *sound.design->source;
      EXPECT_EQ(source.articulation->drift, 0);
      // Not every source has a journey; where there is one, all its movement must be exactly zero.
      if (source.journey) {
        EXPECT_EQ(source.journey->orbitDepth, 0);
        EXPECT_EQ(source.journey->width, 0);
        EXPECT_EQ(source.journey->ripple, 0);
      }
      // Atmospheres keep two routes even without movement, the others only one.
      const std::size_t routes = family == QLatin1String("Atmospheres") ? 2 : 1;
      EXPECT_EQ(sound.design->routes.size(), routes) << family.toStdString();
    }
  }
}

TEST(SynthSoundGenerator, AtmosphereVariantsAndTheirFixedValues) {
  // Fixes the amounts at 0.5 and passes no previous sound, so only the variant and the seed can
  // make two results differ.
  const auto variant = [](int v, std::uint64_t seed = 8) {
    return Generator::atmosphere(seed, {}, v, false, 0.5, 0.5);
  };
  EXPECT_EQ(variant(-3), variant(0));
  EXPECT_EQ(variant(12), variant(7));
  EXPECT_EQ(variant(0).design->seed, 8u);
  // The amounts are collected over 400 sounds and the sets compared at the end, so a fifth value
  // fails as surely as one that never appears. Doubles in a set are compared exactly: a change in
  // the order of the arithmetic that moves the last bit fails too.
  const std::set<double> delayAmounts{0.178125, 0.25625, 0.4125, 0.56875};
  std::set<double> seen;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    for (const int v : {1, 4}) {
      const auto effect = variant(v, seed).design->effects.front();
      if (effect.kind == SynthPedalKind::tapeEcho || effect.kind == SynthPedalKind::analogDelay) seen.insert(effect.amount);
    }
    const auto four = variant(4, seed);
    // These three values belong to the variant and must not vary with the seed, hence the check
    // inside the loop.
    EXPECT_EQ(four.design->source->articulation->strikeRatio, 2.756);
    EXPECT_EQ(four.design->source->partials[2].decay, 0.12);
    EXPECT_EQ(variant(7, seed).design->source->articulation->body, 0.12);
  }
  EXPECT_EQ(seen, delayAmounts);

  // A previous design without a source: its synthesis and chain carry over,
  // the fresh source stays.
  auto previous = Generator::generate(QStringLiteral("Keys"), 2, {}, 0.5, 0.9);
  // The Keys sound above was made with movement 0.9, so it has two effects and the loop below has
  // something to compare.
  previous.design->source.reset();
  const auto varied = Generator::atmosphere(8, previous, 2, false, 0.5, 0.5);
  EXPECT_EQ(varied.design->synthesis, previous.design->synthesis);
  ASSERT_EQ(varied.design->effects.size(), previous.design->effects.size());
  for (std::size_t i = 0; i < varied.design->effects.size(); ++i) {
    EXPECT_EQ(varied.design->effects[i].kind, previous.design->effects[i].kind);
    // The pedals carry over by kind but get new identifiers, so the two sounds never share one.
    EXPECT_NE(varied.design->effects[i].id, previous.design->effects[i].id);
  }
  EXPECT_EQ(varied.design->source->structure, variant(2).design->source->structure);
  // An empty chain is carried over as empty; it is not taken as a missing one and filled with the
  // fresh effects.
  previous.design->effects.clear();
  EXPECT_TRUE(Generator::atmosphere(8, previous, 2, false, 0.5, 0.5).design->effects.empty());
}

TEST(SynthSoundGenerator, FamilyRulesHoldOverManySeeds) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    const auto pluck = Generator::generate(QStringLiteral("Plucks"), seed, {}, 1, 0.5);
    if (pluck.design->source->structure == SynthProceduralSource::Structure::modal) {
      // Written as a product and compared exactly, so the expected value is rounded as a product
      // too. Only seeds that draw the modal structure are held to it.
      EXPECT_EQ(pluck.design->synthesis.sustain, 0.05 * 0.15);
    }
    const auto bass = Generator::generate(QStringLiteral("Bass"), seed, {}, 1, 0.5);
    // 0.5525 is 0.65 times the 0.85 expected of Keys below at the same full character.
    EXPECT_DOUBLE_EQ(bass.design->synthesis.cutoff, 0.5525);
    EXPECT_EQ(bass.design->synthesis.release, 0.12);
    EXPECT_EQ(bass.space, 0);
    const auto keys = Generator::generate(QStringLiteral("Keys"), seed, {}, 1, 0.5);
    EXPECT_DOUBLE_EQ(keys.brightness, 0.9);
    EXPECT_DOUBLE_EQ(keys.design->synthesis.cutoff, 0.85);
  }
}

// 2^64 - 1 fits neither a signed 64-bit integer nor a double exactly, so any such step in
// generating, writing or parsing would show as a changed seed.
TEST(SynthSoundGenerator, TheLargestSeedIsKeptWhole) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  for (const auto& family : generatedFamilies) {
    const auto sound = Generator::generate(family, largest, {}, 0.5, 0.5);
    EXPECT_EQ(sound.design->seed, largest);
    EXPECT_TRUE(isValid(*sound.design));
    // The same arguments must give an equal sound again, so no state may be kept from one call to
    // the next.
    EXPECT_EQ(Generator::generate(family, largest, {}, 0.5, 0.5), sound);
    const auto parsed = KestrelwoodCore::parseJSON(KestrelwoodCore::writeJSON(encodeJSON(*sound.design)).value());
    ASSERT_TRUE(parsed);
    const auto decoded = decodeSynthSoundDesign(*parsed);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->seed, largest);
  }
}

}  // namespace
