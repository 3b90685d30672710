// The popover's pure rules: row reordering and the menu order, the height
// rules, the keep-awake lengths, the thermal rows, the status text and
// where the popover opens.
#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

#include "app/model/ModuleMenu.h"
#include "app/shell/status-item/MenuBarRules.h"
#include "app/shell/status-item/MenuPopover.h"
#include "app/shell/status-item/StatusItemIcon.h"

namespace {

using namespace Orvanta;
using KestrelwoodCore::SystemThermalState;
using KestrelwoodCore::TemperatureSample;

// Checks the popover's pure functions, mostly through tables that pair inputs with the expected
// result, so no model or widget is needed. Each failing table case names itself by its own text.
// The default QLocale is state shared by the whole process: the session test sets it to US
// English, and the thermal test switches it to German and back. The list below is the starting
// order for the reordering table.
const QStringList abc{"A", "B", "C"};

TEST(MenuBarRules, ReorderMovesWithinTheOrderOrRefuses) {
  struct Case {
    QString source, target;
    bool below;
    std::optional<QStringList> expected;
  };
  // The source leaves the list before it is put back beside the target: C dropped below A leaves
  // A, B and then gives A, C, B. An empty expectation means the move is refused, which covers a
  // drop that would leave the order as it was.
  const Case cases[] = {
      {"C", "A", true, QStringList{"A", "C", "B"}},
      {"C", "A", false, QStringList{"C", "A", "B"}},
      {"A", "C", true, QStringList{"B", "C", "A"}},
      {"B", "A", true, std::nullopt},   // no change
      {"A", "A", false, std::nullopt},  // onto itself
      {"X", "A", false, std::nullopt},  // unknown source
      {"A", "X", false, std::nullopt},  // unknown target
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reorderedMenuModuleIDs(c.source, c.target, c.below, abc), c.expected)
        << c.source.toStdString() << " onto " << c.target.toStdString();
  }
  // Every occurrence of the source moves.
  EXPECT_EQ(reorderedMenuModuleIDs("A", "C", true, {"A", "B", "A", "C"}), (QStringList{"B", "C", "A"}));
}

TEST(MenuBarRules, MenuOrderKeepsKnownIDsOnceThenAppendsTheRest) {
  // The first list is the wanted order, the second the known identifiers. Here "x" is unknown and
  // dropped, the second "b" is ignored, and "c", which the wanted order lacks, goes to the end.
  EXPECT_EQ(orderedMenuIdentifiers({"b", "x", "b", "a"}, {"a", "b", "c"}), (QStringList{"b", "a", "c"}));
  EXPECT_EQ(orderedMenuIdentifiers({}, {"a", "b"}), (QStringList{"a", "b"}));
}

TEST(MenuBarRules, DropBelowFromHalfTheRowHeight) {
  // Exactly half counts as below: 15 of 30 does, 14.9 does not.
  EXPECT_TRUE(menuDropIsBelow(15, 30));
  EXPECT_FALSE(menuDropIsBelow(14.9, 30));
}

TEST(MenuBarRules, HeightRules) {
  struct Case {
    const char* name;
    double actual, expected;
  };
  // The scroll area's figures fit the screen height less 180 times the text scale: 900 - 180 =
  // 720. Without a screen 800 is used, so Small gives 800 - 180 * 0.88 = 641.6. A 400 screen at
  // Extra Large would leave 155.2, so the floor of 240 applies. In the search results only the
  // row's 34 grows with the text, not the other 44.
  const Case cases[] = {
      {"tall content, 900 screen", menuScrollAreaHeight(900, AppFontSize::standard, 1000), 720},
      {"short content", menuScrollAreaHeight(900, AppFontSize::standard, 300), 300},
      {"240 floor", menuScrollAreaHeight(400, AppFontSize::extraLarge, 1000), 240},
      {"no screen", menuScrollAreaHeight(std::nullopt, AppFontSize::standard, 1000), 620},
      {"no screen, small", menuScrollAreaHeight(std::nullopt, AppFontSize::small, 1000), 800 - 158.4},
      {"3 favourites 2 recents", favoritesListHeight(5, 2, AppFontSize::standard), 150},
      {"one favourite", favoritesListHeight(1, 1, AppFontSize::standard), 56},
      {"ten in a section", launcherSectionHeight(10, AppFontSize::standard), 210},
      {"empty section", launcherSectionHeight(0, AppFontSize::standard), 0},
      {"one result", searchResultsHeight(1, AppFontSize::standard), 78},
      {"twenty results", searchResultsHeight(20, AppFontSize::standard), 240},
      {"one result, extra large", searchResultsHeight(1, AppFontSize::extraLarge), 34 * 1.36 + 44},
  };
  // Some heights are products such as 34 * 1.36, so the comparison allows for the last bits of a
  // double.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.actual, c.expected) << c.name;
}

TEST(MenuBarRules, SessionLengthsAndSummaries) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  constexpr auto most = std::numeric_limits<std::int64_t>::max();
  struct Case {
    SessionLengthChoice choice;
    std::int64_t custom;
    CustomUnit unit;
    std::optional<std::int64_t> minutes;
    QString summary;
  };
  // A custom length below 1 counts as 1 of its unit, so -4 hours gives 60 minutes. Half the
  // largest 64-bit value, taken as hours, would overflow when multiplied by 60, so the minutes
  // stop at the largest value while the summary keeps the typed number.
  const Case cases[] = {
      {SessionLengthChoice::oneHour, 30, CustomUnit::minutes, 60, "1 hour"},
      {SessionLengthChoice::twoHours, 30, CustomUnit::minutes, 120, "2 hours"},
      {SessionLengthChoice::fourHours, 30, CustomUnit::minutes, 240, "4 hours"},
      {SessionLengthChoice::indefinitely, 30, CustomUnit::minutes, std::nullopt, "No limit"},
      {SessionLengthChoice::custom, 90, CustomUnit::minutes, 90, "90 minutes"},
      {SessionLengthChoice::custom, 0, CustomUnit::minutes, 1, "1 minutes"},
      {SessionLengthChoice::custom, -4, CustomUnit::hours, 60, "1 hours"},
      {SessionLengthChoice::custom, 9000, CustomUnit::hours, 540000, "9,000 hours"},
      {SessionLengthChoice::custom, most / 2, CustomUnit::hours, most, "4,611,686,018,427,387,903 hours"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sessionStartMinutes(c.choice, c.custom, c.unit), c.minutes) << c.summary.toStdString();
    EXPECT_EQ(lengthSummary(c.choice, c.custom, c.unit), c.summary);
  }
  EXPECT_EQ(segmentLabel(SessionLengthChoice::indefinitely), QStringLiteral("\u221E"));
  // Raw values are matched by case, so the lower-case spelling gives no unit.
  EXPECT_EQ(fromRawValue<CustomUnit>("Hours"), CustomUnit::hours);
  EXPECT_EQ(fromRawValue<CustomUnit>("hours"), std::nullopt);
}

TEST(MenuBarRules, ThermalRowsFollowTheThresholdAndTheState) {
  auto sample = [](std::optional<double> battery, SystemThermalState state = SystemThermalState::nominal) {
    TemperatureSample s;
    s.batteryCelsius = battery;
    s.thermalState = state;
    return std::optional<TemperatureSample>(s);
  };
  EXPECT_EQ(batteryRowText(std::nullopt, 45), (ThermalRowText{QStringLiteral("\u2014"), ThermalTone::secondary}));
  EXPECT_EQ(batteryRowText(sample(std::nullopt), 45).tone, ThermalTone::secondary);
  EXPECT_EQ(batteryRowText(sample(45.0), 45), (ThermalRowText{QStringLiteral("45.0 \u00B0C"), ThermalTone::red}));
  // Orange starts 5 degrees under the threshold: with 45, a reading of 40.0 is orange and 39.99 is
  // still primary.
  EXPECT_EQ(batteryRowText(sample(40.0), 45).tone, ThermalTone::orange);
  EXPECT_EQ(batteryRowText(sample(39.99), 45).tone, ThermalTone::primary);
  EXPECT_EQ(batteryRowText(sample(38.46), 45).text, QStringLiteral("38.5 \u00B0C"));
  // The decimal separator ignores the locale.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(batteryRowText(sample(38.46), 45).text, QStringLiteral("38.5 \u00B0C"));
  // Put back so that later tests in this process do not format numbers the German way.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  EXPECT_EQ(thermalStateRowText(std::nullopt), (ThermalRowText{QStringLiteral("Loading\u2026"), ThermalTone::secondary}));
  EXPECT_EQ(thermalStateRowText(sample(30, SystemThermalState::fair)),
            (ThermalRowText{"Fair", ThermalTone::secondary}));
  EXPECT_EQ(thermalStateRowText(sample(30, SystemThermalState::serious)).tone, ThermalTone::orange);
  EXPECT_EQ(thermalStateRowText(sample(30, SystemThermalState::critical)),
            (ThermalRowText{"Critical", ThermalTone::red}));
}

TEST(MenuBarRules, StatusTextAndBadge) {
  EXPECT_EQ(statusItemText(false, false), "Orvanta, No keep-awake session active");
  EXPECT_EQ(statusItemText(true, false), "Orvanta, Keep-awake session active");
  EXPECT_EQ(statusItemText(true, true), "Orvanta, Keep-awake session active, Recording audio");
  EXPECT_EQ(statusItemText(false, true), "Orvanta, No keep-awake session active, Recording audio");
  EXPECT_EQ(statusIconBadge(false, false), StatusIconBadge::none);
  EXPECT_EQ(statusIconBadge(true, false), StatusIconBadge::session);
  // Recording wins over a running session when both hold.
  EXPECT_EQ(statusIconBadge(true, true), StatusIconBadge::recording);
  EXPECT_EQ(statusIconBadge(false, true), StatusIconBadge::recording);
}

TEST(MenuBarRules, PopoverOpensAtTheIconOrThePointerInsideTheScreen) {
  // The screen starts at x 1600, so a result that forgets the screen's own offset fails. Its right
  // edge is 1600 + 1280 = 2880. Centred under the icon at 2850, the popover would reach past that,
  // so it starts at 2880 - 390 = 2490.
  const QRect screen(1600, 0, 1280, 800);
  const QSize size(390, 600);
  // A top panel's icon: under it, kept inside the right edge.
  EXPECT_EQ(menuPopoverOrigin(size, screen, QRect(2850, 2, 22, 22), {}), QPoint(2880 - 390, 24));
  // A bottom panel's icon: over it.
  EXPECT_EQ(menuPopoverOrigin(size, screen, QRect(2000, 776, 22, 22), {}), QPoint(2010 - 195, 176));
  // No icon place: at the pointer, inside the screen.
  EXPECT_EQ(menuPopoverOrigin(size, screen, std::nullopt, QPoint(2000, 700)), QPoint(2000, 200));
  // Both ways of placing it are clamped: from x 2879 the popover is pushed back to 2490, as from y
  // 700 above it is pushed up to 800 - 600 = 200.
  EXPECT_EQ(menuPopoverOrigin(size, screen, std::nullopt, QPoint(2879, 0)), QPoint(2490, 0));
}

}  // namespace
