// Column height estimates from the model, and which modules a column lists.
#include <gtest/gtest.h>

#include "app/model/DesktopContentMetrics.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"

using namespace Orvanta;

namespace {

// Checks the heights the desktop columns get from model state alone, with no column view built.
// Each test puts modules on a side through the fixture, sets the model options that matter, then
// reads the result through the helpers here or the free functions directly. Expected values are
// written as sums, so the fixed 48 of an empty column, the module estimates and the gaps stay
// visible. The later tests cover which modules a column lists, when a column is needed at all, and
// the measured height of a note.
class ContentMetrics : public OrvantaTest::DesktopFixture {
 protected:
  DesktopDashboardContentMetrics metrics(DesktopSide side) {
    return desktopDashboardContentMetrics(model(), side, DesktopDisplayContext::primary, std::nullopt, std::nullopt);
  }
  // Unlike metrics(), this is the height after the two sides are matched, so an empty side can
  // give more than its own 48.
  double panelHeight(DesktopSide side) {
    return desktopPanelSize(model(), side, DesktopDisplayContext::primary, 2000.0, std::nullopt, std::nullopt).height();
  }
};

TEST_F(ContentMetrics, SumsScaledEstimatesWithPaddingAndSpacing) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::left}});
  // The clock's estimate depends on its style and zones, so these are pinned for the sum below to
  // hold.
  model().setClockStyle(DesktopClockStyle::digital);
  model().setClockTimeZoneIdentifiers({"Europe/Paris"});
  model().setShowsTimeZoneConverter(false);
  model().setAppFontSize(AppFontSize::standard);
  // 48 for the empty column, the two module estimates and one gap of 12 between them: 308.
  EXPECT_EQ(panelHeight(DesktopSide::left), 48 + 92 + 156 + 12);
  EXPECT_EQ(metrics(DesktopSide::right), (DesktopDashboardContentMetrics{48, 0}));
  // The empty right column takes the taller left column's height.
  EXPECT_EQ(panelHeight(DesktopSide::right), 308);
  model().setAppFontSize(AppFontSize::extraLarge);
  // Only the module estimates scale by 1.36; the 48 and the 12 stay fixed, giving 397.28. The
  // product is fractional, hence the tolerance.
  EXPECT_NEAR(panelHeight(DesktopSide::left), 48 + 92 * 1.36 + 156 * 1.36 + 12, 1e-9);
  // Small text never shrinks the estimates.
  model().setAppFontSize(AppFontSize::small);
  EXPECT_EQ(panelHeight(DesktopSide::left), 308);
}

TEST_F(ContentMetrics, ModuleEstimatesFollowTheirSettings) {
  const auto estimate = [&](DesktopModule module) { return desktopModuleEstimatedHeight(model(), module); };
  model().setEarthquakeDisplayCount(1);
  EXPECT_EQ(estimate(DesktopModule::earthquakes), 126);
  model().setEarthquakeDisplayCount(20);
  EXPECT_EQ(estimate(DesktopModule::earthquakes), 318);
  model().setTodoItems({});
  // An empty list is as tall as one with a single row: 66 + 28 = 94.
  EXPECT_EQ(estimate(DesktopModule::todoList), 94);
  model().setClockStyle(DesktopClockStyle::digital);
  model().setClockTimeZoneIdentifiers({"UTC", "Europe/Paris", "Asia/Tokyo", "America/New_York", "Europe/Oslo"});
  model().setShowsTimeZoneConverter(false);
  // Five zones are set but only four rows of 40 count: 160 + 20 = 180.
  EXPECT_EQ(estimate(DesktopModule::clock), 4 * 40 + 20);
  model().setClockStyle(DesktopClockStyle::analog);
  EXPECT_EQ(estimate(DesktopModule::clock), 88 + 20);
  // The recorder's own estimate, with nothing added, also before it is made.
  ASSERT_EQ(model().audioRecorder(), nullptr);
  EXPECT_EQ(estimate(DesktopModule::audioRecorder), 232);
  model().setAIChatIsDetached(true);
  // No value, rather than a height of 0, marks a module that takes no place in a column.
  EXPECT_FALSE(estimate(DesktopModule::aiChat).has_value());
  EXPECT_FALSE(estimate(DesktopModule::rorirEvizar).has_value());
}

TEST_F(ContentMetrics, TodoListGrowsUpToSixItems) {
  DesktopTodoItems items;
  for (int i = 0; i < 10; ++i) items.append(DesktopTodoItem{QUuid::createUuid(), QString::number(i), false, {}});
  model().setTodoItems(items);
  // Ten items count as six rows: 66 + 168 = 234.
  EXPECT_EQ(desktopModuleEstimatedHeight(model(), DesktopModule::todoList), 66 + 28 * 6);
}

TEST_F(ContentMetrics, DetachedChatAndRetiredModuleNeverCount) {
  showModules({{DesktopModule::aiChat, DesktopSide::left}, {DesktopModule::rorirEvizar, DesktopSide::left}});
  model().setAIChatIsDetached(true);
  EXPECT_EQ(metrics(DesktopSide::left), (DesktopDashboardContentMetrics{48, 0}));
  EXPECT_TRUE(desktopColumnModules(model(), DesktopSide::left, DesktopDisplayContext::primary).isEmpty());
}

TEST_F(ContentMetrics, UpdateNoticeGoesRightOnlyWhenEveryShownModuleIsRight) {
  DesktopColumnExtras update;
  update.updateAvailable = true;
  // metrics() passes no extras, so the notice needs its own call.
  const auto height = [&](DesktopSide side) {
    return desktopDashboardContentMetrics(model(), side, DesktopDisplayContext::primary, std::nullopt, std::nullopt,
                                          update)
        .height;
  };
  showModules({{DesktopModule::tides, DesktopSide::right}});
  EXPECT_TRUE(desktopModulesAllOnRight(model(), false, std::nullopt));
  // The notice adds 44 to the one module's column: 48 + 151 + 44 = 243.
  EXPECT_EQ(height(DesktopSide::right), 48 + 151 + 44);
  EXPECT_EQ(height(DesktopSide::left), 48);
  showModules({});
  // With no modules shown the answer is false, not vacuously true, so the notice falls to the left
  // column.
  EXPECT_FALSE(desktopModulesAllOnRight(model(), false, std::nullopt));
  EXPECT_EQ(height(DesktopSide::left), 48 + 44);
}

TEST_F(ContentMetrics, ColumnListsFollowTheStoredOrderAndTheRightColumnIsNeededOnlyWithContent) {
  showModules({{DesktopModule::weather, DesktopSide::left},
               {DesktopModule::clock, DesktopSide::right},
               {DesktopModule::calendar, DesktopSide::left}});
  EXPECT_EQ(desktopColumnModules(model(), DesktopSide::left, DesktopDisplayContext::primary),
            (DesktopModuleOrder{DesktopModule::weather, DesktopModule::calendar}));
  EXPECT_TRUE(desktopColumnIsNeeded(model(), DesktopSide::right, DesktopDisplayContext::primary));
  showModules({{DesktopModule::weather, DesktopSide::left}});
  EXPECT_TRUE(desktopColumnIsNeeded(model(), DesktopSide::left, DesktopDisplayContext::primary));
  EXPECT_FALSE(desktopColumnIsNeeded(model(), DesktopSide::right, DesktopDisplayContext::primary));
  model().setIsReorderingDesktopModules(true);
  // The right column is still empty; the rearranging mode alone makes it needed.
  EXPECT_TRUE(desktopColumnIsNeeded(model(), DesktopSide::right, DesktopDisplayContext::primary));
}

TEST_F(ContentMetrics, NoteEndingInALineFeedMeasuresALineTallerAndLongNotesStopAt15Lines) {
  const double one = desktopNoteTextHeight("line one and line two", 1.0);
  EXPECT_GT(desktopNoteTextHeight("line one and line two\n", 1.0), one);
  QString long_;
  for (int i = 0; i < 300; ++i) long_ += "line\n";
  model().setDesktopNote(long_);
  // 300 lines are stored, yet the view grows only to 15 lines plus a fixed 23.
  EXPECT_EQ(moduleViewHeight(model(), DesktopModule::notepad), 23 + desktopNoteLinesHeight(15, 1.0));
}

}  // namespace
