// The provider over Qt Positioning's GeoClue backend on a private system
// bus: with no GeoClue service the request ends as unavailable at once (not
// as refused access, which is how Qt reads a missing service); with a mock
// GeoClue the fix arrives as a weather location, and a refusal by its agent
// reads as access that is off.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/lifecycle/LocationProvider.h"
#include "app/support/MockGeoClue.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

const QString python = QStringLiteral("/usr/bin/python3");


bool dbusmockIsInstalled() {
  if (!QFile::exists(python)) return false;
  QProcess probe;
  probe.start(python, {"-c", "import dbusmock"});
  return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Qt keeps one system-bus connection per process, so the suite shares one
// private bus.
class QtPositioningTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty() || !dbusmockIsInstalled()) return;
    folder_ = std::make_unique<QTemporaryDir>();
    const QString socket = folder_->filePath("system_bus");
    QFile config(folder_->filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(OrvantaTest::privateSessionBusConfig(socket));
    config.close();
    QFile mockTemplate(folder_->filePath("geoclue_mock.py"));
    if (!mockTemplate.open(QIODevice::WriteOnly)) return;
    mockTemplate.write(OrvantaTest::geoClueMockTemplate);
    mockTemplate.close();
    bus_ = std::make_unique<OrvantaTest::ChildProcess>();
    bus_->process.start(daemon, {"--config-file=" + config.fileName(), "--nofork"});
    if (!bus_->process.waitForStarted(5000)) return;
    for (int attempt = 0; attempt < 100 && !QFile::exists(socket); ++attempt) QThread::msleep(50);
    if (!QFile::exists(socket)) return;
    if (const char* value = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) previousAddress_ = value;
    address_ = "unix:path=" + socket;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toLocal8Bit().constData(), 1);
  }

  static void TearDownTestSuite() {
    if (previousAddress_) {
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_->c_str(), 1);
    } else if (!address_.isEmpty()) {
      ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    bus_.reset();
    folder_.reset();
  }

  void SetUp() override {
    if (address_.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "dbus-daemon and python3-dbusmock are needed under CI";
      GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
    }
  }

  // Starts the mock GeoClue and waits until it owns its name.
  void startGeoClue(bool deny) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
    geoClue_.process.setProcessEnvironment(environment);
    geoClue_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    geoClue_.process.start(python, {"-m", "dbusmock", "--system", "--template", folder_->filePath("geoclue_mock.py"),
                                    "--parameters", deny ? R"({"deny": true})" : "{}"});
    ASSERT_TRUE(geoClue_.process.waitForStarted(5000));
    const QDeadlineTimer deadline(10000);
    while (!QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.GeoClue2").value()) {
      ASSERT_FALSE(deadline.hasExpired()) << "the mock GeoClue did not take its name";
      QThread::msleep(50);
    }
  }

  static LocationRequestOutcome requestOnce() {
    OneShotLocationProvider provider;
    auto outcome = QCoro::waitFor(provider.requestLocation(std::stop_token{}));
    EXPECT_FALSE(provider.isRequestInFlight());
    return outcome;
  }

  OrvantaTest::ChildProcess geoClue_;

  static inline std::unique_ptr<QTemporaryDir> folder_;
  static inline std::unique_ptr<OrvantaTest::ChildProcess> bus_;
  static inline QString address_;
  static inline std::optional<std::string> previousAddress_;
};

TEST_F(QtPositioningTest, WithoutAGeoClueServiceTheRequestIsUnavailableAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = requestOnce();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), LocationRequestFailure(LocationRequestError::unavailable))
      << localizedDescription(outcome.error()).toStdString();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(QtPositioningTest, GeoCluesFixBecomesTheCurrentLocation) {
  startGeoClue(false);
  const auto outcome = requestOnce();
  ASSERT_TRUE(outcome.has_value()) << localizedDescription(outcome.error()).toStdString();
  EXPECT_EQ(outcome->name, "Current Location");
  EXPECT_DOUBLE_EQ(outcome->latitude, 59.9139);
  EXPECT_DOUBLE_EQ(outcome->longitude, 10.7522);
  EXPECT_TRUE(outcome->timeZoneIdentifier.has_value());
}

TEST_F(QtPositioningTest, ARefusalByGeoCluesAgentIsAccessThatIsOff) {
  startGeoClue(true);
  const auto outcome = requestOnce();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), LocationRequestFailure(LocationRequestError::permissionDenied))
      << localizedDescription(outcome.error()).toStdString();
}

}  // namespace
