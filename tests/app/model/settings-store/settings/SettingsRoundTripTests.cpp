// Settings changed in one launch are found again in the next, read back from
// the files alone.
#include "app/model/settings-store/settings/SettingsFixture.h"

namespace {

using namespace Orvanta;

// The protected base lends the tests makeModel(), relaunch() and store() without making them part
// of the class's public face.
class SettingsRoundTripTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {};

TEST_F(SettingsRoundTripTest, ChangedSettingsSurviveARelaunch) {
  // The 250 milliseconds matter: a stored form cut to whole seconds would come back as a different
  // QDateTime and fail both the to-do and the calendar comparison.
  const QDateTime reminder = QDateTime::fromString("2025-03-09T14:05:30.250Z", Qt::ISODateWithMs);
  // One item carries a reminder and the other std::nullopt, so an absent reminder has to come back
  // absent rather than as an empty date.
  const DesktopTodoItems todo{{QUuid::createUuid(), "Pack the telescope", false, reminder},
                              {QUuid::createUuid(), "Done", true, std::nullopt}};
  const CalendarEntries calendar{{"2025-03-09", {"Launch / day", QStringLiteral("event-7"), reminder}}};
  // 0.1, 0.2 and 0.3 have no exact binary form, so storage that rounds them could fail the
  // comparison after the relaunch.
  const TessarineThemeColor color{0.1, 0.2, 0.3};
  const DesktopModuleOrder order{DesktopModule::weather, DesktopModule::clock};
  {
    // This reference ends with its block, so nothing after relaunch() can read the first model by
    // mistake.
    auto& model = makeModel();
    model.setAppFontSize(AppFontSize::large);
    model.setClockSide(DesktopSide::left);
    model.setShowsPodcastsModule(true);
    model.setAutomaticallyMatchesSystemWallpaperAppearance(false);
    model.setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::dark);
    model.setDesktopWallpaperTintOpacity(0.5);
    model.setTessarineThemeColor(color);
    model.setHighTemperatureThreshold(40.5);
    model.setRetentionDays(7);
    model.setDesktopNote(QStringLiteral("Notes: a/b — 東京\nsecond line"));
    model.setTodoItems(todo);
    model.setCalendarEntries(calendar);
    model.setDesktopModuleOrder(order);
    model.setModuleDiscovery({{"clock", "created:ABC"}, {"weather"}});
    model.setClockTimeZoneIdentifiers({"Europe/London", "Asia/Tokyo"});
    model.setFlightTrackerRefreshInterval(FlightTrackerRefreshInterval::sixtyMinutes);
    model.setAIRealtimeVoiceSelection(AIRealtimeVoiceSelection::xAI);
    model.setAnthropicReasoningLevel(AIReasoningLevel::xhigh);
  }
  relaunch();

  const auto& model = makeModel();
  EXPECT_EQ(model.appFontSize(), AppFontSize::large);
  EXPECT_EQ(model.clockSide(), DesktopSide::left);
  EXPECT_TRUE(model.showsPodcastsModule());
  EXPECT_EQ(model.desktopWallpaperTintStyle(), DesktopWallpaperTintStyle::dark);
  EXPECT_TRUE(model.usesDarkDesktopAppearance());
  EXPECT_EQ(model.desktopWallpaperTintOpacity(), 0.5);
  EXPECT_EQ(model.tessarineThemeColor(), color);
  EXPECT_EQ(model.highTemperatureThreshold(), 40.5);
  EXPECT_EQ(model.retentionDays(), 7);
  EXPECT_EQ(model.desktopNote(), QStringLiteral("Notes: a/b — 東京\nsecond line"));
  EXPECT_EQ(model.todoItems(), todo);
  EXPECT_EQ(model.calendarEntries(), calendar);
  // Two modules were set, yet the third place holds temperature: the model completes a partial
  // order with modules that were left out. The comparison stops at three and leaves the rest of
  // the order open.
  EXPECT_EQ(model.desktopModuleOrder().mid(0, 3),
            (DesktopModuleOrder{DesktopModule::weather, DesktopModule::clock, DesktopModule::temperature}));
  EXPECT_EQ(model.moduleDiscovery(), (ModuleDiscoveryPreferences{{"clock", "created:ABC"}, {"weather"}}));
  EXPECT_EQ(model.clockTimeZoneIdentifiers(), (QStringList{"Europe/London", "Asia/Tokyo"}));
  EXPECT_EQ(model.flightTrackerRefreshInterval(), FlightTrackerRefreshInterval::sixtyMinutes);
  EXPECT_EQ(model.aiRealtimeVoiceSelection(), AIRealtimeVoiceSelection::xAI);
  EXPECT_EQ(model.anthropicReasoningLevel(), AIReasoningLevel::xhigh);
  // Untouched settings still follow their registered defaults.
  EXPECT_FALSE(store().hasStoredValue("showsWeatherModule"));
  // With no stored value, the true read here can't come from anything the first launch wrote.
  EXPECT_TRUE(model.showsWeatherModule());
}

}  // namespace
