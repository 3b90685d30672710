// The system metrics module's texts and alert rules.
#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

#include "app/system/SystemMetricsContent.h"

namespace {

using KestrelwoodCore::SystemMemoryPressure;
using KestrelwoodCore::SystemMetrics;
using Metric = Orvanta::DesktopSystemMetricsLayout::Metric;

// Only the values the tests vary are parameters; the rest are fixed. The 16ULL << 30 matters
// beyond this helper: it is the memory total behind the 1/32 share expected in
// SharesNeedTheirTotals.
SystemMetrics metrics(std::optional<double> cpu, SystemMemoryPressure level, double score, std::uint64_t freeBytes,
                      std::uint64_t totalDisk) {
  return SystemMetrics::make(cpu, level, score, 0.5, 8ULL << 30, 16ULL << 30, 0.4, freeBytes, totalDisk);
}

TEST(SystemMetricsLayout, TilesComeInTheirFixedOrder) {
  // Comparing the whole array means that adding, removing or moving a tile fails here.
  EXPECT_EQ(Orvanta::DesktopSystemMetricsLayout::allCases,
            (std::array<Metric, 3>{Metric::memoryPressure, Metric::cpu, Metric::disk}));
}

TEST(SystemMetricsTexts, PercentRoundsHalvesAwayFromZero) {
  // 0.125 is exact in binary, so it gives a true half: 12.5 becomes 13, where rounding halves to
  // even would give 12. Likewise 0.005 becomes 1%, while 0.004 stays at 0%. A missing fraction
  // shows a dash, not 0%.
  const std::vector<std::pair<std::optional<double>, QString>> cases{
      {std::nullopt, QStringLiteral("\u2014")}, {0.42, "42%"}, {0.125, "13%"}, {0.004, "0%"}, {1.0, "100%"},
      {0.005, "1%"}};
  for (const auto& [fraction, text] : cases) EXPECT_EQ(Orvanta::percentText(fraction), text) << text.toStdString();
}

TEST(SystemMetricsTexts, ByteCountsUseMultiplesOf1024AndClampToInt64) {
  // The expected texts use a point as decimal separator, so the default locale is pinned to C. The
  // setting is process-wide and stays in force after this test.
  QLocale::setDefault(QLocale::c());
  // The fraction comes from 1024-based units: 768 MB is 768/1024 = 0.75 of a GB, hence 16.75. Zero
  // has its own wording. The largest unsigned value must read the same as the largest signed one,
  // which shows the clamp without spelling out the text.
  const std::vector<std::pair<std::uint64_t, QString>> cases{
      {0, "Zero KB"},           {512, "512 bytes"},         {1024, "1 KB"},
      {1536 * 1024, "1.5 MB"},  {16ULL << 30, "16 GB"},     {(16ULL << 30) + (768ULL << 20), "16.75 GB"},
      {std::numeric_limits<std::uint64_t>::max(), Orvanta::memoryByteCountText(std::numeric_limits<std::int64_t>::max())},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Orvanta::memoryByteCountText(bytes), text) << bytes;
}

TEST(SystemMetricsTiles, AlertsAreStrictAndFollowOnlyTheScoreUsageAndFreeBytes) {
  struct Case {
    const char* name;
    std::optional<SystemMetrics> reading;
    Metric metric;
    bool alert;
  };
  // Each limit is tested on both sides. A score or CPU usage of exactly 0.9 stays quiet, and the
  // critical level does not change that, while 0.95 at the normal level alerts. The disk limit is
  // a decimal 10,000,000,000 bytes, unlike the 1024-based byte texts, and one byte less alerts.
  // With a total of 0 the disk is unknown, so even 1 free byte raises no alert.
  const std::vector<Case> cases{
      {"no reading", std::nullopt, Metric::memoryPressure, false},
      {"score 0.95 at normal", metrics(0.2, SystemMemoryPressure::normal, 0.95, 50'000'000'000ULL, 100'000'000'000ULL), Metric::memoryPressure,
       true},
      {"critical at 0.9", metrics(0.2, SystemMemoryPressure::critical, 0.9, 50'000'000'000ULL, 100'000'000'000ULL), Metric::memoryPressure,
       false},
      {"cpu 0.91", metrics(0.91, SystemMemoryPressure::normal, 0.1, 50'000'000'000ULL, 100'000'000'000ULL), Metric::cpu, true},
      {"cpu 0.9", metrics(0.9, SystemMemoryPressure::normal, 0.1, 50'000'000'000ULL, 100'000'000'000ULL), Metric::cpu, false},
      {"cpu absent", metrics(std::nullopt, SystemMemoryPressure::normal, 0.1, 50'000'000'000ULL, 100'000'000'000ULL), Metric::cpu, false},
      {"9,999,999,999 free", metrics(0.2, SystemMemoryPressure::normal, 0.1, 9'999'999'999ULL, 100'000'000'000ULL), Metric::disk,
       true},
      {"10,000,000,000 free", metrics(0.2, SystemMemoryPressure::normal, 0.1, 10'000'000'000ULL, 100'000'000'000ULL),
       Metric::disk, false},
      {"unknown total", metrics(0.2, SystemMemoryPressure::normal, 0.1, 1, 0), Metric::disk, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Orvanta::metricTileContent(c.metric, c.reading).isAlert, c.alert) << c.name;
}

TEST(SystemMetricsTiles, BeforeTheFirstReadingEverythingIsMissing) {
  const auto memory = Orvanta::metricTileContent(Metric::memoryPressure, std::nullopt);
  EXPECT_FALSE(memory.fraction);
  EXPECT_EQ(memory.caption, QStringLiteral("reading\u2026"));
  // The CPU caption does not depend on a reading, unlike the captions of the other two tiles.
  EXPECT_EQ(Orvanta::metricTileContent(Metric::cpu, std::nullopt).caption, QStringLiteral("usage"));
  EXPECT_EQ(Orvanta::metricTileContent(Metric::disk, std::nullopt).caption, QStringLiteral("reading\u2026"));
  EXPECT_EQ(Orvanta::memoryPressureAccessibilityValue(std::nullopt), QStringLiteral("\u2014"));
  // The spoken value joins the score as a percentage with the name of the pressure level.
  EXPECT_EQ(Orvanta::memoryPressureAccessibilityValue(metrics(0, SystemMemoryPressure::normal, 0.42, 1, 1)),
            QStringLiteral("42%, Normal"));
}

TEST(SystemMetricsUsageRows, SharesNeedTheirTotals) {
  // CPU fraction, memory bytes and storage bytes, in that order. The sizes are powers of two, so
  // the shares below come out exact.
  const Orvanta::TessarineResourceUsage usage{0.0053, 512LL << 20, 2LL << 30};
  const auto reading = metrics(0.2, SystemMemoryPressure::normal, 0.1, 1, 4ULL << 30);
  // The CPU share is already a fraction and needs no reading. It is shown with two decimals, so
  // 0.0053 gives 0.53%; with no byte count, the percentage stands alone.
  EXPECT_EQ(Orvanta::resourceUsageText(std::nullopt, Orvanta::resourceUsageShare(Orvanta::ResourceUsageKind::cpu,
                                                                                 usage, std::nullopt)),
            QStringLiteral("0.53%"));
  // Without a reading there is no total to divide by, so the share is absent rather than zero.
  EXPECT_EQ(Orvanta::resourceUsageShare(Orvanta::ResourceUsageKind::memory, usage, std::nullopt), std::nullopt);
  // 512 MB of the helper's fixed 16 GB is 1/32.
  EXPECT_DOUBLE_EQ(*Orvanta::resourceUsageShare(Orvanta::ResourceUsageKind::memory, usage, reading), 1.0 / 32);
  // 2 GB of the 4 GB disk total passed to the helper is 0.5.
  EXPECT_DOUBLE_EQ(*Orvanta::resourceUsageShare(Orvanta::ResourceUsageKind::storage, usage, reading), 0.5);
  // Set again so that this test does not depend on an earlier one having run.
  QLocale::setDefault(QLocale::c());
  // A known byte count keeps its place and the dash stands for the missing share; when both are
  // missing, they collapse into one dash.
  EXPECT_EQ(Orvanta::resourceUsageText(512LL << 20, std::nullopt), QStringLiteral("512 MB \u00B7 \u2014"));
  EXPECT_EQ(Orvanta::resourceUsageText(std::nullopt, std::nullopt), QStringLiteral("\u2014"));
}

}  // namespace
