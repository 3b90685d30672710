/*
 * Checks the fixed texts and the arithmetic behind the memory and disk figures, on plain values
 * without files or threads. A pressure level and a working-set share give a score, `make` limits
 * that score while passing the other figures through, and `diskUse` turns a volume's capacity into
 * a used share. Three of the tests walk a table of inputs and expected results.
 */
#include <gtest/gtest.h>

#include "core/SystemMemoryPressure.h"
#include "core/SystemMetrics.h"

using namespace KestrelwoodCore;

TEST(SystemMemoryPressure, CasesAndTexts) {
  const struct {
    SystemMemoryPressure pressure;
    const char* raw;
    const char* display;
    double level;
  } cases[] = {
      {SystemMemoryPressure::normal, "normal", "Normal", 0.18},
      {SystemMemoryPressure::warning, "warning", "Warning", 0.62},
      {SystemMemoryPressure::critical, "critical", "Critical", 1.0},
  };
  // Fatal on a mismatch, since the loop indexes both arrays with one counter.
  ASSERT_EQ(allSystemMemoryPressures.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(allSystemMemoryPressures[i], c.pressure);
    EXPECT_EQ(rawValue(c.pressure), c.raw);
    EXPECT_EQ(displayName(c.pressure), c.display);
    EXPECT_EQ(relativeLevel(c.pressure), c.level);
    EXPECT_EQ(systemMemoryPressureFromRawValue(c.raw), c.pressure);
  }
  // The lookup is case-sensitive: the display text is not accepted as a raw value.
  EXPECT_EQ(systemMemoryPressureFromRawValue("Normal"), std::nullopt);
  EXPECT_EQ(systemMemoryPressureFromRawValue(""), std::nullopt);
}

TEST(SystemMemoryPressure, ScoreBandsByLevelPlacesByWorkingSet) {
  // Each level limits the share to its own band: 0 to 0.59, 0.6 to 0.84 and 0.85 to 1. A share of
  // 0.7 thus scores 0.59, 0.7 and 0.85, and a worse level always outranks a milder one.
  const struct {
    double fraction;
    double normal, warning, critical;
  } cases[] = {
      {0.95, 0.59, 0.84, 0.95},
      {0.1, 0.1, 0.6, 0.85},
      {0.7, 0.59, 0.7, 0.85},
      {-1, 0.0, 0.6, 0.85},
      {7, 0.59, 0.84, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(score(SystemMemoryPressure::normal, c.fraction), c.normal) << c.fraction;
    EXPECT_DOUBLE_EQ(score(SystemMemoryPressure::warning, c.fraction), c.warning) << c.fraction;
    EXPECT_DOUBLE_EQ(score(SystemMemoryPressure::critical, c.fraction), c.critical) << c.fraction;
  }
}

TEST(SystemMetrics, MakeClampsOnlyTheScore) {
  const auto high = SystemMetrics::make(0.25, SystemMemoryPressure::warning, 1.5, 0.5, 10, 20, 0.75, 1, 4);
  EXPECT_EQ(high.memoryPressureScore, 1.0);
  EXPECT_EQ(high.cpuUsage, 0.25);
  EXPECT_EQ(high.memoryPressure, SystemMemoryPressure::warning);
  EXPECT_EQ(high.memoryUsage, 0.5);
  EXPECT_EQ(high.usedMemoryBytes, 10u);
  EXPECT_EQ(high.totalMemoryBytes, 20u);
  EXPECT_EQ(high.diskUsage, 0.75);
  EXPECT_EQ(high.availableDiskBytes, 1u);
  EXPECT_EQ(high.totalDiskBytes, 4u);
  EXPECT_EQ(SystemMetrics::make(std::nullopt, SystemMemoryPressure::normal, -0.5, 0, 0, 0, 0, 0, 0).memoryPressureScore,
            0.0);
}

TEST(DiskUse, UsedShareOfTheVolume) {
  // A quarter free gives 1 - 100 / 400 = 0.75. More available than total stops at a share of 0 but
  // still reports the 500 bytes, while a zero total blanks the available bytes too.
  const struct {
    const char* name;
    std::optional<VolumeCapacity> capacity;
    DiskUse expected;
  } cases[] = {
      {"a quarter free", VolumeCapacity{.totalBytes = 400, .availableBytes = 100}, {0.75, 100, 400}},
      {"more available than total", VolumeCapacity{.totalBytes = 400, .availableBytes = 500}, {0.0, 500, 400}},
      {"empty volume", VolumeCapacity{.totalBytes = 0, .availableBytes = 10}, {0, 0, 0}},
      {"query failed", std::nullopt, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(diskUse(c.capacity), c.expected) << c.name;
}
