// The model's live state: session, samples and trend, chip reading expiry,
// messages; and the folders of the services it owns.
#include <QSignalSpy>

#include "core/UUID.h"
#include "tests/app/model/aiselection/AISelectionFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using KestrelwoodCore::ChipTemperatureReading;
using KestrelwoodCore::Date;
using KestrelwoodCore::Session;
using KestrelwoodCore::TemperatureSample;
using KestrelwoodCore::TemperatureTrend;
using KestrelwoodCore::TimeInterval;

// Drives the model's live state through its setters and checks which changes have side effects: a
// desktop layout, a trend signal, an emptied chip reading or a usage entry. Most tests set an
// equal value twice, because a repeat must not trigger the effect again. Times are built as
// offsets in seconds from one fixed instant, so trend and expiry results do not depend on the
// clock.
Date at(double seconds) { return KestrelwoodCore::dateFromUnixSeconds(1'700'000'000 + seconds); }

TEST_F(AISelectionFixture, ConstructionStartsWithoutLiveState) {
  const Date before = KestrelwoodCore::dateNow();
  auto& model = makeModel();
  EXPECT_FALSE(model.session().has_value());
  EXPECT_GE(model.now(), before);
  EXPECT_EQ(model.temperatureTrend(), TemperatureTrend::unavailable);
  // These are optionals, so the test is for presence: a reading of 0 degrees would still count as
  // one.
  EXPECT_FALSE(model.latestChipTemperatures().cpuCelsius || model.latestChipTemperatures().gpuCelsius);
  EXPECT_FALSE(model.errorMessage() || model.safetyMessage() || model.systemMetrics());
}

TEST_F(AISelectionFixture, OnlyASessionStartOrEndLaysTheDesktopOut) {
  auto& model = makeModel();
  int configurations = 0;
  model.desktopMonitorConfigurationHandler = [&configurations] { ++configurations; };
  const Session first(at(0), Session::Duration::until(at(3600)), false, false);
  // Differs from the first session only in its end, 7200 instead of 3600 seconds, so setting it
  // changes a running session without starting one.
  const Session extended(at(0), Session::Duration::until(at(7200)), false, false);

  model.setSession(first);
  EXPECT_EQ(configurations, 1);
  model.setSession(extended);
  model.setSession(extended);
  EXPECT_EQ(configurations, 1);
  model.setSession(std::nullopt);
  // No session was running any more, so this second end adds nothing and the count stays at two.
  model.setSession(std::nullopt);
  EXPECT_EQ(configurations, 2);
}

TemperatureSample sample(double seconds, double battery) {
  return TemperatureSample::make(KestrelwoodCore::UUID::random(), at(seconds), battery,
                                 KestrelwoodCore::SystemThermalState::nominal, false, false);
}

TEST_F(AISelectionFixture, SamplesRecomputeTheTrendAndNotifyOnlyItsChanges) {
  auto& model = makeModel();
  QSignalSpy trendChanged(&model, &AppModel::temperatureTrendChanged);
  // A rise of 0.5 over 300 seconds counts as rising, while the 0.2 used further down is still
  // steady.
  const TemperatureSamples rising{sample(0, 30.0), sample(300, 30.5)};

  model.setSamples(rising);
  EXPECT_EQ(model.temperatureTrend(), TemperatureTrend::rising);
  model.setSamples(rising);
  // The one signal is the step from unavailable to rising. Setting the same samples again
  // recomputes the same trend.
  EXPECT_EQ(trendChanged.count(), 1);

  model.setSamples({sample(0, 30.0), sample(300, 30.2)});
  EXPECT_EQ(model.temperatureTrend(), TemperatureTrend::steady);
  EXPECT_EQ(trendChanged.count(), 2);
}

struct ExpiryCase {
  const char* name;
  // Negative for a reading from the future: an age of -1 gives a time one second after now.
  double ageSeconds;
  bool hasTemperatures;
  bool replaced;
};

class ChipExpiry : public AISelectionFixture, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(ChipExpiry, StaleReadingsBecomeEmpty) {
  const auto& c = GetParam();
  auto& model = makeModel();
  const Date now = at(1000);
  const ChipTemperatureReading reading{
      .recordedAt = now - TimeInterval(c.ageSeconds),
      .cpuCelsius = c.hasTemperatures ? std::optional<double>(71.5) : std::nullopt,
      .gpuCelsius = std::nullopt,
  };
  model.setLatestChipTemperatures(reading);

  model.expireStaleChipTemperatures(now);

  if (c.replaced) {
    // An expired reading loses its temperatures and takes the time of the check, not its old one.
    EXPECT_EQ(model.latestChipTemperatures(),
              (ChipTemperatureReading{.recordedAt = now, .cpuCelsius = std::nullopt, .gpuCelsius = std::nullopt}));
  } else {
    EXPECT_EQ(model.latestChipTemperatures(), reading);
  }
}

// The limit of 125 seconds is inclusive, so 126 is the first whole second that expires. A reading
// without temperatures has nothing to expire and keeps its old time, even at 500 seconds.
INSTANTIATE_TEST_SUITE_P(Expiry, ChipExpiry,
                         ::testing::Values(ExpiryCase{"tooOld", 126, true, true},
                                           ExpiryCase{"inTheFuture", -1, true, true},
                                           ExpiryCase{"atTheLimit", 125, true, false},
                                           ExpiryCase{"fresh", 10, true, false},
                                           ExpiryCase{"emptyStays", 500, false, false}),
                         caseName);

TEST_F(AISelectionFixture, EachNewErrorMessageIsCountedOnce) {
  auto& model = makeModel();
  log->clear();
  model.setErrorMessage(QStringLiteral("Disk full"));
  model.setErrorMessage(QStringLiteral("Disk full"));
  model.setErrorMessage(std::nullopt);
  model.setErrorMessage(QStringLiteral("Disk full"));
  model.setErrorMessage(QStringLiteral("Network down"));
  model.setSafetyMessage(QStringLiteral("Too hot"));
  // The first "Disk full" counts and its repeat does not. Clearing the message adds no entry but
  // makes the same text new again, which gives the second, and "Network down" is the third. The
  // safety message is not counted.
  EXPECT_EQ(*log, CallLog(3, "usage error.app"));
}

TEST_F(AISelectionFixture, OwnedFoldersFollowTheStorageRoot) {
  // Set before makeModel(), because the model takes its folders from the root it is built with.
  storageRoot = std::filesystem::path("/tmp/orvanta-root");
  auto& model = makeModel();
  EXPECT_EQ(model.aiWorkspaceRootURL(), "/tmp/orvanta-root/AI Workspace");
  EXPECT_EQ(model.moduleCreatorRoot(), "/tmp/orvanta-root/Module Creator Prototype");
  // Asked of the class and not of the model, so the root set above plays no part. Only the last
  // two folder names are compared, as the path before them depends on the machine.
  EXPECT_EQ(AppModel::documentArchiveRoot().filename(), "Documents");
  EXPECT_EQ(AppModel::documentArchiveRoot().parent_path().filename(), "com.kestrelwood.Tessarine");
}

}  // namespace
}  // namespace OrvantaTest
