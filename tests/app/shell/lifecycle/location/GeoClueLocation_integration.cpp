// The provider over the GeoClue client on a private system bus: with no
// GeoClue service the request ends as unavailable at once; with a mock
// GeoClue the fix arrives as a weather location whether it comes after
// Start's answer or inside Start (a cached location), the client is set up
// and let go; a refusal by its agent reads as access that is off and the
// next request asks again; a client that never reports ends in time.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/location/GeoClueLocationManager.h"
#include "app/shell/lifecycle/LocationProvider.h"
#include "app/support/EventWait.h"
#include "app/support/MockGeoClue.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

// The probe and the mock run under this one path, so a different python3 found earlier in PATH
// cannot pass the probe and then fail to start the mock.
const QString python = QStringLiteral("/usr/bin/python3");


// Tries the import in a real interpreter, because Python can be there without the module. A probe
// that does not start, takes more than 10 seconds, crashes or exits with a non-zero code counts as
// not installed.
bool dbusmockIsInstalled() {
  if (!QFile::exists(python)) return false;
  QProcess probe;
  probe.start(python, {"-c", "import dbusmock"});
  return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Qt keeps one system-bus connection per process, so the suite shares one
// private bus.
class GeoClueLocationTest : public ::testing::Test {
 protected:
  // Each early return leaves address_ empty, and SetUp reads that as "no bus". address_ is
  // therefore filled in only at the end, once the daemon's socket exists.
  static void SetUpTestSuite() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty() || !dbusmockIsInstalled()) return;
    folder_ = std::make_unique<QTemporaryDir>();
    const QString socket = folder_->filePath("system_bus");
    QFile config(folder_->filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(OrvantaTest::privateSessionBusConfig(socket));
    // Closing writes out what QFile still buffers; the daemon is another process and reads the
    // file from disk.
    config.close();
    QFile mockTemplate(folder_->filePath("geoclue_mock.py"));
    if (!mockTemplate.open(QIODevice::WriteOnly)) return;
    mockTemplate.write(OrvantaTest::geoClueMockTemplate);
    mockTemplate.close();
    bus_ = std::make_unique<OrvantaTest::ChildProcess>();
    // With --nofork the daemon remains the process that bus_ started, not a detached child that
    // bus_ would know nothing about.
    bus_->process.start(daemon, {"--config-file=" + config.fileName(), "--nofork"});
    if (!bus_->process.waitForStarted(5000)) return;
    (void)OrvantaTest::waitUntil([&] { return QFile::exists(socket); });
    // The wait's own result is dropped above because this check decides: a started process is not
    // yet one that has made its socket.
    if (!QFile::exists(socket)) return;
    // Copied into a string because the setenv below may invalidate the pointer getenv gave. A
    // variable that was not set leaves the optional empty, which is different from one set to an
    // empty text.
    if (const char* value = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) previousAddress_ = value;
    // The address has to be in the environment before anything in this process first calls
    // QDBusConnection::systemBus(), because that connection is then kept.
    address_ = "unix:path=" + socket;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toLocal8Bit().constData(), 1);
  }

  // Puts the environment back as it was: the old value if there was one, otherwise no variable. If
  // both are empty the setup never got as far as changing it, so nothing is touched.
  static void TearDownTestSuite() {
    if (previousAddress_) {
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_->c_str(), 1);
    } else if (!address_.isEmpty()) {
      ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    // The bus goes before the folder, since its socket and configuration lie in there.
    bus_.reset();
    folder_.reset();
  }

  // Runs before each test. Without a bus the tests are skipped on a developer's machine but fail
  // under CI, where a silent skip would hide that nothing was tested.
  void SetUp() override {
    if (address_.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "dbus-daemon and python3-dbusmock are needed under CI";
      GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
    }
  }

  // Asks the bus daemon who is registered, so the question never reaches GeoClue itself and adds
  // nothing to the mock's call log.
  static bool geoClueIsOnTheBus() {
    return QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.GeoClue2").value();
  }

  // Starts the mock GeoClue with `parameters` (JSON) and waits until it owns
  // its name; one that runs already is stopped first.
  void startGeoClue(const char* parameters) {
    // A new process reads the new parameters and begins with an empty call log, so the counts from
    // clientCalls cover only what happened since this start.
    stopGeoClue();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The --system option below makes dbusmock join the system bus; this variable makes that the
    // private one.
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
    geoClue_.process.setProcessEnvironment(environment);
    geoClue_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    geoClue_.process.start(python, {"-m", "dbusmock", "--system", "--template", folder_->filePath("geoclue_mock.py"),
                                    "--parameters", parameters});
    ASSERT_TRUE(geoClue_.process.waitForStarted(5000));
    // A started process has yet to import its modules and claim the name. A request sent before
    // that would find no service, so the name is polled every 50 ms for up to 10 seconds.
    const QDeadlineTimer deadline(10000);
    while (!geoClueIsOnTheBus()) {
      ASSERT_FALSE(deadline.hasExpired()) << "the mock GeoClue did not take its name";
      QThread::msleep(50);
    }
  }

  void stopGeoClue() {
    // Also covers the first start in a test, when there is no mock to stop.
    if (geoClue_.process.state() == QProcess::NotRunning) return;
    geoClue_.process.terminate();
    ASSERT_TRUE(geoClue_.process.waitForFinished(5000));
    // The bus may notice the closed connection a little after the process has ended. Without this
    // wait, the next startGeoClue could take the old owner's name for the new mock's.
    const QDeadlineTimer deadline(10000);
    while (geoClueIsOnTheBus()) {
      ASSERT_FALSE(deadline.hasExpired()) << "the mock GeoClue kept its name";
      QThread::msleep(50);
    }
  }

  // Blocks for up to 5 seconds without needing an event loop. An error or time-out comes back as a
  // message that is not a ReplyMessage, which the callers check before they read its arguments.
  static QDBusMessage callMockClient(const QString& interface, const QString& method, const QVariantList& arguments) {
    auto call = QDBusMessage::createMethodCall("org.freedesktop.GeoClue2", "/org/freedesktop/GeoClue2/Client/1",
                                               interface, method);
    call.setArguments(arguments);
    return QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
  }

  // Get wraps its answer in a D-Bus variant, which is unwrapped here. A failed call gives an
  // invalid QVariant, which reads as 0 or an empty string and so fails the comparison in the test.
  static QVariant clientProperty(const QString& name) {
    const auto reply =
        callMockClient("org.freedesktop.DBus.Properties", "Get", {"org.freedesktop.GeoClue2.Client", name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
  }

  // How often the mock's client had `method` called.
  static int clientCalls(const QString& method) {
    const auto reply = callMockClient("org.freedesktop.DBus.Mock", "GetMethodCalls", {method});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    // The reply is an array of time and arguments, one entry per call. Each entry has to be read
    // although only the count matters, because reading is what moves the argument on towards
    // atEnd. A failed call returned -1 above, which matches no expected count.
    const auto calls = reply.arguments().front().value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    while (!calls.atEnd()) {
      quint64 time = 0;
      QVariantList arguments;
      calls.beginStructure();
      calls >> time >> arguments;
      calls.endStructure();
      ++count;
    }
    calls.endArray();
    return count;
  }

  // The provider is gone when this returns, so the client's Stop may still be on its way; a test
  // that expects it has to poll.
  static LocationRequestOutcome requestOnce() {
    OneShotLocationProvider provider;
    return requestWith(provider);
  }

  // waitFor runs an event loop, so D-Bus replies and signals arrive while the request is pending.
  // Every request made here is also checked to leave the provider free for the next one.
  static LocationRequestOutcome requestWith(OneShotLocationProvider& provider) {
    auto outcome = QCoro::waitFor(provider.requestLocation(std::stop_token{}));
    EXPECT_FALSE(provider.isRequestInFlight());
    return outcome;
  }

  // ASSERT_TRUE returns from this function on a failed outcome, so the lines after it never read a
  // location that is not there.
  static void expectOslo(const LocationRequestOutcome& outcome) {
    ASSERT_TRUE(outcome.has_value()) << localizedDescription(outcome.error()).toStdString();
    EXPECT_EQ(outcome->name, "Current Location");
    EXPECT_DOUBLE_EQ(outcome->latitude, 59.9139);
    EXPECT_DOUBLE_EQ(outcome->longitude, 10.7522);
    EXPECT_TRUE(outcome->timeZoneIdentifier.has_value());
  }

  // Belongs to one test, as GoogleTest builds a new fixture object for each; the static members
  // below last for the whole suite.
  OrvantaTest::ChildProcess geoClue_;

  static inline std::unique_ptr<QTemporaryDir> folder_;
  static inline std::unique_ptr<OrvantaTest::ChildProcess> bus_;
  static inline QString address_;
  static inline std::optional<std::string> previousAddress_;
};

TEST_F(GeoClueLocationTest, WithoutAGeoClueServiceTheRequestIsUnavailableAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = requestOnce();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), LocationRequestFailure(LocationRequestError::unavailable))
      << localizedDescription(outcome.error()).toStdString();
  // The time is part of the result: a request that merely waited out a long time-out could end
  // with the same error.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(GeoClueLocationTest, GeoCluesFixBecomesTheCurrentLocationAndTheClientIsLetGo) {
  startGeoClue("{}");
  expectOslo(requestOnce());
  // GeoClue knows who asks and how closely: a kilometre is the street level.
  EXPECT_EQ(clientProperty("DesktopId").toString(), "com.kestrelwood.Tessarine");
  EXPECT_EQ(clientProperty("RequestedAccuracyLevel").toUInt(), 6u);
  EXPECT_EQ(clientProperty("DistanceThreshold").toUInt(), 1000u);
  EXPECT_EQ(clientCalls("Start"), 1);
  // Letting go of the client is not part of the awaited outcome, so the count is polled while
  // events keep running.
  EXPECT_TRUE(QTest::qWaitFor([] { return clientCalls("Stop") == 1; }, 10000)) << "the client was not stopped";
}

// The manager alone: the location object's values as one fix, GeoClue's
// "unknown" ones absent.
TEST_F(GeoClueLocationTest, TheLocationObjectBecomesOneFix) {
  startGeoClue("{}");
  // Keeps the fixes apart from the other two callbacks, which are only counted. A failure then
  // ends the wait below at once instead of using up its 20 seconds.
  struct Recorder final : LocationRequestDelegate {
    std::vector<LocationFix> fixes;
    int other = 0;
    void locationManagerDidChangeAuthorization(LocationRequestManaging&) override { ++other; }
    void locationManagerDidUpdateLocations(LocationRequestManaging&, const std::vector<LocationFix>& got) override {
      fixes.insert(fixes.end(), got.begin(), got.end());
    }
    void locationManagerDidFailWithError(LocationRequestManaging&, const LocationManagerFailure&) override { ++other; }
  } recorder;
  GeoClueLocationManager manager;
  manager.setDelegate(&recorder);
  manager.setDesiredAccuracy(locationAccuracyKilometerMetres);
  manager.requestLocation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.fixes.empty() || recorder.other > 0; }, 20000));
  ASSERT_EQ(recorder.fixes.size(), 1u);
  EXPECT_EQ(recorder.other, 0);
  const LocationFix& fix = recorder.fixes.front();
  EXPECT_EQ(fix.latitude, 59.9139);
  EXPECT_EQ(fix.horizontalAccuracyMetres, 500.0);
  EXPECT_FALSE(fix.altitudeMetres || fix.speedMetresPerSecond || fix.courseDegrees);
  ASSERT_TRUE(fix.timestamp.has_value());
  EXPECT_EQ(fix.timestamp->toSecsSinceEpoch(), 1700000000);
  // Detached first, so that nothing is reported to the recorder while the two locals are
  // destroyed.
  manager.setDelegate(nullptr);
}

// A real GeoClue with a cached location may send it before Start's answer;
// the late answer then meets a request that has ended.
TEST_F(GeoClueLocationTest, ALocationSentBeforeStartAnswersIsTaken) {
  startGeoClue(R"({"early": true})");
  OneShotLocationProvider provider;
  // One provider serves all five rounds, so an answer left over from one round can meet the next,
  // which must still get its own fix.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    expectOslo(requestWith(provider));
  }
  EXPECT_TRUE(QTest::qWaitFor([] { return clientCalls("Stop") == 5; }, 10000)) << "the clients were not stopped";
}

TEST_F(GeoClueLocationTest, ARefusalIsAccessThatIsOffAndTheNextRequestAsksAgain) {
  startGeoClue(R"({"deny": true})");
  OneShotLocationProvider provider;
  const auto refused = requestWith(provider);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), LocationRequestFailure(LocationRequestError::permissionDenied))
      << localizedDescription(refused.error()).toStdString();
  // The user allows it now (in GeoClue's agent): the same provider asks again.
  startGeoClue("{}");
  // A refusal must not stick to the provider: the second request goes through the same object, and
  // only the mock was replaced.
  expectOslo(requestWith(provider));
}

TEST_F(GeoClueLocationTest, AClientThatNeverReportsEndsAtTheFixTimeout) {
  startGeoClue(R"({"silent": true})");
  using namespace std::chrono_literals;
  // The 500 ms are the manager's own limit, not the provider's. The message expected below shows
  // which one ended the request, since the provider's time-out gives "unavailable" instead.
  OneShotLocationProvider provider(std::make_unique<GeoClueLocationManager>(500ms),
                                   [](LocationFix fix) { return OneShotLocationProvider::weatherLocation(fix, {}); });
  const auto outcome = requestWith(provider);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), LocationRequestFailure(LocationManagerFailure{"No position fix arrived in time."}))
      << localizedDescription(outcome.error()).toStdString();
  EXPECT_TRUE(QTest::qWaitFor([] { return clientCalls("Stop") == 1; }, 10000)) << "the client was not stopped";
}

}  // namespace
