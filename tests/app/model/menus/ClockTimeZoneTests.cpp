// The world-clock list: one to four zones, suggestions that start with the
// user's own zone, and the converter switched off when one zone is left.
#include <QSignalSpy>
#include <QTimeZone>

#include <optional>
#include <string>

#include "app/model/menus/MenuFixture.h"
#include "app/support/SystemZone.h"

namespace {

using namespace Orvanta;
using Calls = std::vector<std::string>;

class ClockTimeZoneTest : public ::testing::Test, protected OrvantaTest::MenuFixture {
 protected:
  void SetUp() override {
    // Member initializers run before SetUp, so zone already exists here. If the system zone
    // differs, the fatal assertion keeps the test body from running.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    model = &makeMenuModel();
    logHandlers(*model);
  }

  // Setting the list can itself be logged, so the log is emptied afterwards and later checks on
  // calls count just the step under test.
  void useZones(const QStringList& zones) {
    model->setClockTimeZoneIdentifiers(zones);
    calls.clear();
  }

  OrvantaTest::SystemZone zone{"Europe/Berlin"};
  AppModel* model = nullptr;
};

TEST(NextSuggestedIdentifier, StartsWithTheOwnZoneThenTheCities) {
  OrvantaTest::SystemZone zone{"Europe/Berlin"};
  using DesktopClockTimeZones::nextSuggestedIdentifier;
  const QStringList everything = QStringList{"Europe/Berlin"} + DesktopClockTimeZones::suggestedIdentifiers();
  // Exclusion compares exact text, so europe/berlin does not rule out Europe/Berlin. mid(0, 6)
  // rules out the own zone and the first five suggestions, which leaves Sydney. With everything
  // excluded the answer falls back to the own zone, so a suggestion can repeat a zone already
  // listed.
  const struct {
    QStringList excluding;
    QString expected;
  } cases[] = {
      {{}, "Europe/Berlin"},
      {{"Europe/Berlin"}, "America/Los_Angeles"},
      {{"Europe/Berlin", "America/Los_Angeles", "America/New_York"}, "Europe/London"},
      {{"europe/berlin"}, "Europe/Berlin"},
      {everything.mid(0, 6), "Australia/Sydney"},
      {everything, "Europe/Berlin"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(nextSuggestedIdentifier(test.excluding), test.expected) << test.excluding.join(',').toStdString();
  }
}

TEST(SanitizedIdentifiers, KeepOneToFourKnownZones) {
  using DesktopClockTimeZones::sanitizedIdentifiers;
  // Blank and unknown names are dropped while repeats stay, five known zones are cut to the first
  // four, and the fallback passed as second argument is used when nothing is left, as for a list
  // holding one empty string.
  const struct {
    QStringList stored;
    QStringList expected;
  } cases[] = {
      {{"", "Asia/Tokyo"}, {"Asia/Tokyo"}},
      {{"Europe/London", "Not/A_Zone", "Asia/Tokyo", "Asia/Tokyo"}, {"Europe/London", "Asia/Tokyo", "Asia/Tokyo"}},
      {{"UTC", "Asia/Tokyo", "Europe/London", "America/New_York", "Asia/Singapore"},
       {"UTC", "Asia/Tokyo", "Europe/London", "America/New_York"}},
      {{""}, {"Europe/Paris"}},
      {{}, {"Europe/Paris"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(sanitizedIdentifiers(test.stored, "Europe/Paris"), test.expected) << test.stored.join(',').toStdString();
  }
}

TEST_F(ClockTimeZoneTest, AddingAppendsTheNextSuggestionUpToFourZones) {
  useZones({"Europe/Berlin", "America/Los_Angeles"});
  model->addClockTimeZone();
  EXPECT_EQ(model->clockTimeZoneIdentifiers(), (QStringList{"Europe/Berlin", "America/Los_Angeles", "America/New_York"}));
  EXPECT_EQ(store().stringArray("clockTimeZoneIdentifiers"), model->clockTimeZoneIdentifiers());
  EXPECT_EQ(calls, Calls{"configuration"});

  model->addClockTimeZone();
  // Created once the list has reached four zones, so the spy and the cleared log see only the
  // refused fifth addition.
  QSignalSpy changed(model, &AppModel::clockTimeZoneIdentifiersChanged);
  calls.clear();
  model->addClockTimeZone();
  EXPECT_EQ(model->clockTimeZoneIdentifiers().size(), 4);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ClockTimeZoneTest, RemovingIgnoresTheLastZoneAndIndexesOutOfRange) {
  useZones({"Asia/Tokyo"});
  // Index 0 is valid here, so it is the one-zone minimum that refuses.
  model->removeClockTimeZone(0);
  EXPECT_EQ(model->clockTimeZoneIdentifiers(), QStringList{"Asia/Tokyo"});

  useZones({"Asia/Tokyo", "Europe/London", "UTC"});
  // Three zones have places 0 to 2: 3 is the first index past the end and -1 lies before the
  // start.
  for (int index : {5, 3, -1}) model->removeClockTimeZone(index);
  EXPECT_EQ(model->clockTimeZoneIdentifiers().size(), 3);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ClockTimeZoneTest, RemovingDownToOneZoneSwitchesTheConverterOff) {
  const auto anchor = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // Gives the converter an offset, an anchor and its active flag, so that a reset of one of them
  // shows up, then empties the log.
  auto runConverter = [&] {
    model->setTimeZoneConverterOffsetMinutes(90);
    model->setTimeZoneConverterAnchorDate(anchor);
    model->setIsTimeZoneConverterActive(true);
    calls.clear();
  };

  useZones({"Asia/Tokyo", "Europe/London", "UTC"});
  runConverter();
  // Three zones less one leaves two, so the converter keeps its state.
  model->removeClockTimeZone(1);
  EXPECT_EQ(model->clockTimeZoneIdentifiers(), (QStringList{"Asia/Tokyo", "UTC"}));
  EXPECT_TRUE(model->isTimeZoneConverterActive());
  EXPECT_EQ(model->timeZoneConverterOffsetMinutes(), 90);
  EXPECT_EQ(model->timeZoneConverterAnchorDate(), anchor);

  calls.clear();
  model->removeClockTimeZone(0);
  EXPECT_EQ(model->clockTimeZoneIdentifiers(), QStringList{"UTC"});
  EXPECT_FALSE(model->isTimeZoneConverterActive());
  EXPECT_EQ(model->timeZoneConverterOffsetMinutes(), 0);
  EXPECT_FALSE(model->timeZoneConverterAnchorDate().has_value());
  // The list's change step, then the converter's flag.
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));
  EXPECT_EQ(store().stringArray("clockTimeZoneIdentifiers"), QStringList{"UTC"});
}

TEST_F(ClockTimeZoneTest, ReplacingTakesOnlyKnownZonesAtExistingPlaces) {
  useZones({"Europe/Berlin", "America/Los_Angeles"});
  // Place 0 exists, so these are refused for their names, the lower-case one included. The two
  // calls after the loop use a known zone and are refused for their places, 2 being one past the
  // end.
  for (const char* unknown : {"Not/A_Zone", "", "asia/tokyo", "../../etc/passwd"}) model->setClockTimeZone(unknown, 0);
  model->setClockTimeZone("Asia/Tokyo", 2);
  model->setClockTimeZone("Asia/Tokyo", -1);
  EXPECT_EQ(model->clockTimeZoneIdentifiers(), (QStringList{"Europe/Berlin", "America/Los_Angeles"}));
  EXPECT_TRUE(calls.empty());

  model->setClockTimeZone("Asia/Tokyo", 0);
  // The same zone may stand in two places; replacing does not refuse duplicates.
  model->setClockTimeZone("Asia/Tokyo", 1);
  EXPECT_EQ(model->clockTimeZoneIdentifiers(), (QStringList{"Asia/Tokyo", "Asia/Tokyo"}));
  EXPECT_EQ(store().stringArray("clockTimeZoneIdentifiers"), model->clockTimeZoneIdentifiers());
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
