// The rally's computed sounds: lengths, edges, levels, variants, the
// plucked tone's pitch, the loops, and every buffer to the bit against its
// golden digest.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <sstream>
#include <string>

#include "TestPaths.h"
#include "app/games/sound/RallySoundSynthesis.h"
#include "app/support/DominantFrequency.h"

namespace {

using namespace Orvanta;

// Computes each rally sound by name and variant and checks first its general shape, then its exact
// samples. The effect names drive the level, variant and digest tests, and their order is also the
// order of lines in the golden file, so adding or moving a name changes the expected text. The two
// loops have functions of their own and are appended after the effects. Lengths and pitches are
// read at 24,000 samples a second.
const std::vector<std::string> effectNames{
    "horn",   "recover",   "light",       "bump",      "rustle",    "rabbit",   "tumble",      "countdown",
    "go",     "win",       "fall",        "salvage",   "boost",     "splash",   "bump-gravel", "bump-rock",
    "bump-metal", "bump-wood", "bump-ice", "boostRelease", "reverse", "skid", "skid-ice"};

float peak(const std::vector<float>& samples) {
  float largest = 0;
  for (float sample : samples) largest = std::max(largest, std::fabs(sample));
  return largest;
}

// FNV-1a over the samples' bits.
std::uint64_t digest(const std::vector<float>& samples) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (float sample : samples) {
    // The hash takes the float's bits and not its value, so even a rounding difference in the last
    // place, or -0 in place of 0, changes the digest.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    // Shifting takes the lowest byte first whatever the machine's byte order: 1.0f, bits 3f800000,
    // is fed as 00, 00, 80, 3f.
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (bits >> (8 * byte)) & 0xff;
      hash *= 1099511628211ULL;
    }
  }
  return hash;
}

TEST(RallySoundSynthesis, LengthsFollowTheDurationTable) {
  // At 24 kHz, 24,000 frames are one second and 2,400 a tenth. A name outside the table gets the
  // default of 6,720 frames, or 0.28 s.
  const std::vector<std::pair<std::string, std::size_t>> lengths{
      {"fall", 24'000}, {"light", 2'400},   {"countdown", 3'840}, {"reverse", 4'320}, {"win", 19'200},
      {"bump-metal", 6'720}, {"horn", 10'080}, {"boost", 11'520}, {"splash", 5'760}, {"skid", 7'200},
      {"anything", 6'720}};
  for (const auto& [name, frames] : lengths) EXPECT_EQ(rallyEffectBuffer(name, false).size(), frames) << name;
  EXPECT_EQ(rallyMotorBuffer().size(), 4'800u);
  EXPECT_EQ(rallyBoostBuffer().size(), 7'200u);
}

TEST(RallySoundSynthesis, EveryEffectStartsSilentFadesOutAndPeaksAtMostAQuarter) {
  for (const auto& name : effectNames) {
    for (bool variant : {false, true}) {
      const auto samples = rallyEffectBuffer(name, variant);
      // Stops here on an empty buffer, since front() and back() on an empty vector are undefined.
      ASSERT_FALSE(samples.empty()) << name;
      EXPECT_EQ(samples.front(), 0.0f) << name;
      EXPECT_LT(std::fabs(samples.back()), 0.01f) << name;
      // Louder ones are scaled to exactly 0.25; the rest keep their level.
      EXPECT_LE(peak(samples), 0.25f) << name;
      EXPECT_GT(peak(samples), 0.001f) << name;
    }
  }
  // The bumps are loud enough to be scaled; the countdown beep is not.
  EXPECT_FLOAT_EQ(peak(rallyEffectBuffer("bump-rock", false)), 0.25f);
  EXPECT_LT(peak(rallyEffectBuffer("countdown", false)), 0.1f);
}

TEST(RallySoundSynthesis, VariantsDifferAndOneNameAlwaysGivesTheSameSamples) {
  for (const auto& name : effectNames) {
    // The jingle holds no noise and keeps its pitch: its variants are one sound.
    if (name == "win") continue;
    EXPECT_NE(rallyEffectBuffer(name, false), rallyEffectBuffer(name, true)) << name;
    // Any noise in a sound must therefore restart from the same state on each call, which the
    // golden digests also depend on.
    EXPECT_EQ(rallyEffectBuffer(name, true), rallyEffectBuffer(name, true)) << name;
  }
  EXPECT_EQ(rallyEffectBuffer("win", false), rallyEffectBuffer("win", true));
  EXPECT_EQ(rallyEffectBuffer("bump", false), rallyEffectBuffer("bump-gravel", false));
  // Names are matched with their case, so "Horn" is an unlisted name and gives the plucked tone.
  EXPECT_NE(rallyEffectBuffer("Horn", false), rallyEffectBuffer("horn", false));
}

TEST(RallySoundSynthesis, AnUnlistedNameIsAPluckedToneAtTheNumberAfterItsSixthCharacter) {
  // The beep raised by the variant sits 3.7 % higher; the tone's pitch is 55 + 11 q.
  const auto pitch = [](const std::string& name) {
    auto samples = rallyEffectBuffer(name, false);
    // Analyses just the first 4,096 of the tone's 6,720 frames.
    samples.resize(4'096);
    return OrvantaTest::dominantFrequency(samples, 24'000);
  };
  // Too short to hold a number, so q is 0 and the pitch stays at 55.
  EXPECT_NEAR(pitch("pluck"), 55, 6);
  // The 2 after the underscore gives 55 + 11 x 2 = 77; the x below is no number and counts as 0.
  EXPECT_NEAR(pitch("pluck_2"), 77, 6);
  EXPECT_NEAR(pitch("pluck_x"), 55, 6);
  const auto beep = [](bool variant) {
    auto samples = rallyEffectBuffer("countdown", variant);
    samples.resize(2'048);
    return OrvantaTest::dominantFrequency(samples, 24'000);
  };
  // The raised beep is at about 912.6 Hz, 32.6 above the plain one, so the tolerances of 10 cannot
  // overlap.
  EXPECT_NEAR(beep(false), 880, 10);
  EXPECT_NEAR(beep(true), 880 * 1.037, 10);
}

TEST(RallySoundSynthesis, TheLoopsAreCentredAndTheBoostLimited) {
  const auto motor = rallyMotorBuffer();
  // The 0.0 makes the sum run in double, which keeps rounding from hiding an offset. A sum within
  // 1e-3 over 4,800 samples means an average below about 2.1e-7.
  EXPECT_NEAR(std::accumulate(motor.begin(), motor.end(), 0.0), 0.0, 1e-3);
  const auto boost = rallyBoostBuffer();
  EXPECT_NEAR(std::accumulate(boost.begin(), boost.end(), 0.0), 0.0, 1e-3);
  EXPECT_LE(peak(boost), 0.25f);
  // Every periodic part completes whole cycles, so the loop's ends meet.
  EXPECT_LT(std::fabs(motor.front() - motor.back()), 0.05f);
}

TEST(RallySoundSynthesis, EveryBufferMatchesItsGoldenDigest) {
  std::ostringstream actual;
  for (const auto& name : effectNames) {
    for (bool variant : {false, true}) {
      const auto samples = rallyEffectBuffer(name, variant);
      // A line holds name, variant, frame count and digest, starting with "horn 0 10080". The
      // stream stays in hex once set, so it goes back to decimal before the next frame count.
      actual << name << ' ' << variant << ' ' << samples.size() << ' ' << std::hex << digest(samples) << std::dec
             << '\n';
    }
  }
  // The frame counts of the loops are fixed text here; their real lengths are checked in the
  // duration test.
  actual << "motor 0 4800 " << std::hex << digest(rallyMotorBuffer()) << std::dec << '\n';
  actual << "boost 0 7200 " << std::hex << digest(rallyBoostBuffer()) << std::dec << '\n';
  const QString goldenPath = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/games/sound/gamesound/fixtures/rally-sounds.txt");
  QFile golden(goldenPath);
  // A golden file that cannot be opened reads as empty, so the comparison fails instead of being
  // skipped.
  const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
  const QByteArray made = QByteArray::fromStdString(actual.str());
  // Writes the new text only on a mismatch and under another name, so a run never replaces the
  // golden file itself.
  if (made != expected) {
    QFile written(goldenPath + QStringLiteral(".actual"));
    if (written.open(QIODevice::WriteOnly)) written.write(made);
  }
  EXPECT_EQ(made.toStdString(), expected.toStdString()) << "written beside the golden as rally-sounds.txt.actual";
}

}  // namespace
