// The clock handler: a configure is applied whole or not at all, and every
// answer is the clocks text read back from the model.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// Sends clock commands as JSON through the fixture's control and reply helpers, then checks both
// the answer text and the model behind it. Each test starts with two zones, New York and Paris,
// and with app data capturing built on the fixture's model, which TearDown takes out again. Within
// a test the requests share that model, so a later configure works on what the earlier ones left
// and their order matters.
class ClockControl : public OrvantaTest::ControlFixture {
 protected:
  void SetUp() override {
    // Two zones let a test tell a request that replaces the first entry from one that replaces the
    // whole list.
    model().setClockTimeZoneIdentifiers({"America/New_York", "Europe/Paris"});
    installAIAppDataCapturing(std::make_shared<AppModelAppDataCapturing>(model()));
  }
  void TearDown() override { installAIAppDataCapturing(nullptr); }
  // Joined into one string, so a single comparison covers the zones, their number and their order.
  QString zones() { return model().clockTimeZoneIdentifiers().join(','); }
};

// Several rows pair a valid field with a bad one, such as style analog with Mars/Olympus: writing
// the style before checking the zone would leave the request half applied.
TEST_F(ClockControl, RefusalsLeaveEverySettingAsItWas) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* error;
  };
  // Rows with two faults fix which one is reported. The list with UTC, 9 and three more has five
  // entries, yet the bad identifier is named, not the count. Entries are counted as written: four
  // times UTC plus Asia/Tokyo is five, though only two differ. An offset sent with enabled true
  // and visible false gets the offset message, not the visibility one.
  const Case cases[] = {
      {"configure", "{}", "Invalid app action: configure requires settings; use status to read the current state"},
      {"reset", "{}", "Invalid app action: Unsupported clock command. Use help."},
      {"configure", R"({"style":"analog","colour":"red"})", "Invalid app action: Unknown fields: colour"},
      {"configure", R"({"style":"Analog"})", "Invalid app action: Invalid style: Analog"},
      {"configure", R"({"style":"analog","timezone":"Mars/Olympus"})", "Invalid app action: Unknown IANA time zone"},
      {"configure", R"({"timezones":[" Asia/Tokyo"]})", "Invalid app action: timezones requires valid IANA identifiers"},
      {"configure", R"({"timezones":["UTC",9,"Asia/Tokyo","UTC","UTC"]})",
       "Invalid app action: timezones requires valid IANA identifiers"},
      {"configure", R"({"timezones":[]})", "Invalid app action: timezones requires 1...4 entries"},
      {"configure", R"({"timezones":["UTC","UTC","UTC","UTC","Asia/Tokyo"]})",
       "Invalid app action: timezones requires 1...4 entries"},
      {"configure", R"({"format":"twelveHour","converter_offset_minutes":60})",
       "Invalid app action: Enable the converter before setting its offset"},
      {"configure", R"({"converter_enabled":true,"converter_offset_minutes":10081})",
       "Invalid app action: converter_offset_minutes must be -10080.0...10080.0"},
      {"configure", R"({"converter_visible":false,"converter_enabled":true})",
       "Invalid app action: An active converter must be visible"},
      {"configure", R"({"converter_visible":false,"converter_enabled":true,"converter_offset_minutes":5})",
       "Invalid app action: Enable the converter before setting its offset"},
  };
  // Taken before the first row, as the state that the whole table must leave alone.
  const QString before = reply("clock", "status");
  for (const auto& test : cases) {
    EXPECT_EQ(control("clock", test.command, test.arguments), QString("error: ") + test.error)
        << test.arguments;
  }
  // One comparison after the loop covers all rows, since none may change anything. If it fails, it
  // does not tell which row was at fault.
  EXPECT_EQ(reply("clock", "status"), before);
  // The model is also asked directly, so the check does not rest on the status text alone.
  EXPECT_EQ(zones(), "America/New_York,Europe/Paris");
  EXPECT_FALSE(model().isTimeZoneConverterActive());
}

TEST_F(ClockControl, ZoneListsAndAppearanceAreAssigned) {
  auto& m = model();
  // The single timezone is trimmed, while the same leading space inside timezones is refused
  // above. It replaces only the first entry: New York becomes Tokyo and Paris stays.
  reply("clock", "configure", R"({"timezone":" Asia/Tokyo ","style":"analog","analog_face":"railway"})");
  EXPECT_EQ(zones(), "Asia/Tokyo,Europe/Paris");
  EXPECT_EQ(m.clockStyle(), DesktopClockStyle::analog);
  EXPECT_EQ(m.analogClockFace(), DesktopAnalogClockFace::railway);
  // When both fields are sent the list wins: the result is UTC alone, without Tokyo in front.
  reply("clock", "configure", R"({"timezone":"Asia/Tokyo","timezones":["UTC"]})");
  EXPECT_EQ(zones(), "UTC");
  // With no first entry to replace, the single timezone becomes the whole list.
  m.setClockTimeZoneIdentifiers({});
  reply("clock", "configure", R"({"timezone":"Asia/Tokyo"})");
  EXPECT_EQ(zones(), "Asia/Tokyo");
  const QString text = reply("clock", "configure",
                             R"({"format":"twelveHour","font_design":"didot","font_weight":"semibold"})");
  // Analog and railway come from the first request, so fields that are not sent keep their values.
  // The match stops before the visibility value, which this test does not set.
  EXPECT_TRUE(text.contains("\nStyle: analog; format: twelveHour; analog_face: railway; font_design: didot; "
                              "font_weight: semibold\nConverter visible: "))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\nDisplayed clocks:\n- Tokyo: ")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(" [Asia/Tokyo]")) << text.toStdString();
  // The answer to a configure is the same text that a following status gives.
  EXPECT_EQ(reply("clock", "status"), text);
}

TEST_F(ClockControl, TheConverterIsEnabledBeforeItsOffsetAndHidingStopsIt) {
  auto& m = model();
  // Hidden first, so that the visibility check below proves that enabling also shows the
  // converter.
  m.setShowsTimeZoneConverter(false);
  // The offset is accepted because the same request enables the converter; on its own, with the
  // converter off, it is refused.
  const QString text = reply("clock", "configure", R"({"converter_enabled":true,"converter_offset_minutes":60})");
  EXPECT_TRUE(m.showsTimeZoneConverter());
  EXPECT_TRUE(m.isTimeZoneConverterActive());
  EXPECT_EQ(m.timeZoneConverterOffsetMinutes(), 60);
  EXPECT_TRUE(text.contains("\nConverter visible: true; offset_minutes: 60.0\nTime-zone converter active: yes\n"))
      << text.toStdString();
  // The clocks show the anchor plus the offset, not now.
  const QDateTime shown = m.timeZoneConverterAnchorDate()->addSecs(3600);
  // An offset of 60 minutes is 3600 seconds, so an anchor of 12:00 must be shown as 13:00, written
  // in New York time.
  EXPECT_TRUE(text.contains("- New York: " + AIAppData::timestampText(shown, QTimeZone("America/New_York"))))
      << text.toStdString();

  const auto anchor = m.timeZoneConverterAnchorDate();
  // Enabling a converter that already runs must not start it afresh: a new anchor would make the
  // shown times jump, and a reset would lose the 60 minutes.
  reply("clock", "configure", R"({"converter_enabled":true})");
  EXPECT_EQ(m.timeZoneConverterAnchorDate(), anchor);
  EXPECT_EQ(m.timeZoneConverterOffsetMinutes(), 60);

  // Hiding alone is allowed while the converter runs: it stops the converter and returns the
  // offset to 0. Only hiding and enabling in one request is a contradiction.
  reply("clock", "configure", R"({"converter_visible":false})");
  EXPECT_FALSE(m.showsTimeZoneConverter());
  EXPECT_FALSE(m.isTimeZoneConverterActive());
  EXPECT_EQ(m.timeZoneConverterOffsetMinutes(), 0);
}

// The default list holds one clock, the current zone's: the converter is
// switched on with its offset in the same request.
TEST_F(ClockControl, TheConverterRunsOnASingleClock) {
  auto& m = model();
  m.setClockTimeZoneIdentifiers({"Asia/Tokyo"});
  const QString text = reply("clock", "configure", R"({"converter_enabled":true,"converter_offset_minutes":60})");
  EXPECT_TRUE(m.isTimeZoneConverterActive());
  EXPECT_EQ(m.timeZoneConverterOffsetMinutes(), 60);
  EXPECT_TRUE(text.contains("\nConverter visible: true; offset_minutes: 60.0\nTime-zone converter active: yes\n"))
      << text.toStdString();
  // No converter_enabled is sent: the converter already runs, so the offset is accepted. Because
  // the request carries an offset, the converter stays on with one clock, unlike the last test,
  // where a list of one zone comes alone.
  reply("clock", "configure", R"({"timezones":["UTC"],"converter_offset_minutes":-30})");
  EXPECT_EQ(zones(), "UTC");
  EXPECT_TRUE(m.isTimeZoneConverterActive());
  EXPECT_EQ(m.timeZoneConverterOffsetMinutes(), -30);
}

// Zones the database knows outside its list of available IDs (a link, an Etc
// zone) read in their own time, as the module shows them.
TEST_F(ClockControl, EveryAcceptedZoneIsReadInItsOwnTime) {
  const QString text = reply("clock", "configure", R"({"timezones":["EST","Etc/GMT-14"]})");
  // The class that excludes line breaks keeps the match on the EST line, so the offset of another
  // clock cannot satisfy it.
  EXPECT_TRUE(text.contains(QRegularExpression("\n- EST: [^\n]* -05:00 \\[EST\\]\n"))) << text.toStdString();
  // Etc names carry the opposite sign to the offset they stand for, so GMT-14 reads as +14:00.
  EXPECT_TRUE(text.endsWith(" +14:00 [Etc/GMT-14]")) << text.toStdString();
}

// A list of one clock while the converter runs: it goes off as when the user
// removes a clock, so the single clock follows the time again.
TEST_F(ClockControl, OneClockLeftSwitchesTheConverterOff) {
  auto& m = model();
  reply("clock", "configure", R"({"converter_enabled":true,"converter_offset_minutes":90})");
  // Without this the checks for a stopped converter could pass though it had never started.
  ASSERT_TRUE(m.isTimeZoneConverterActive());
  const QString text = reply("clock", "configure", R"({"timezones":["Asia/Tokyo"]})");
  EXPECT_FALSE(m.isTimeZoneConverterActive());
  // With no anchor left, nothing holds the remaining clock at a fixed time.
  EXPECT_FALSE(m.timeZoneConverterAnchorDate());
  EXPECT_EQ(m.timeZoneConverterOffsetMinutes(), 0);
  EXPECT_TRUE(text.contains("\nTime-zone converter active: no\n")) << text.toStdString();
}

}  // namespace
