// "Use Current Location" from the assistant, end to end: a mock GeoClue on a
// private system bus puts the computer in Oslo, the scripted loopback
// provider answers a chat turn with weather's use_current_location, the
// provider over the GeoClue client takes the fix and the placemark lookup the
// application installs names it from the gazetteer. The tool result reads
// "Weather configured for Oslo, Norway, …" and the settings saved on disk
// hold Oslo's zone.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "AssistantDrivenModel.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/platform/location/Gazetteer.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/shell/lifecycle/LocationProvider.h"
#include "app/model/AppModel.h"
#include "app/support/MockGeoClue.h"
#include "app/support/PrivateBus.h"
#include "app/support/QtPrinters.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TemporaryConfigHome.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

// Points the process's system bus at the private one while it lives. Qt
// connects to the system bus once per process, so this comes first.
class SystemBusAddress {
 public:
  explicit SystemBusAddress(const QString& address) {
    if (const char* value = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) previous_ = value;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8().constData(), 1);
  }
  ~SystemBusAddress() {
    if (previous_) {
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previous_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
  }
  SystemBusAddress(const SystemBusAddress&) = delete;
  SystemBusAddress& operator=(const SystemBusAddress&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(CurrentLocationFromTheAssistant, NamesOsloFromTheGazetteerAndSavesItsZone) {
  if (!OrvantaTest::privateBusToolsInstalled()) {
    if (OrvantaTest::runsInCI()) FAIL() << "dbus-daemon and python3-dbusmock are needed under CI";
    GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
  }
  if (!Gazetteer::placesNow(QStringLiteral("Oslo"))) {
    if (OrvantaTest::runsInCI()) FAIL() << "libgeonames0 is missing: scripts/setup installs libgeonames-dev";
    GTEST_SKIP() << "libgeonames0 is not installed";
  }
  OrvantaTest::TemporaryConfigHome configHome;
  OrvantaTest::PrivateBus bus;
  ASSERT_FALSE(bus.start().isEmpty()) << bus.failure();
  QTemporaryDir folder;
  QFile mockTemplate(folder.filePath("geoclue_mock.py"));
  ASSERT_TRUE(mockTemplate.open(QIODevice::WriteOnly));
  mockTemplate.write(OrvantaTest::geoClueMockTemplate);
  mockTemplate.close();
  ASSERT_TRUE(bus.startMock({"--system", "--template", mockTemplate.fileName()}));
  const SystemBusAddress systemBus(bus.address());
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.GeoClue2").value(); },
      10000))
      << "the mock GeoClue did not take its name";

  OrvantaTest::RecordedReplyServer provider;
  ASSERT_TRUE(provider.start());
  overrideProviderBaseURLForTesting(provider.baseURL());
  provider.responses = {
      {200, "application/json", OrvantaTest::moduleControlCallReply("weather", "use_current_location", "{}")},
      {200, "application/json", OrvantaTest::doneReply}};

  // As the application wires them: the lifecycle's placemark lookup, the
  // provider over the GeoClue client, the model with its chat session.
  OneShotLocationProvider::installPlacemarkLookup(gazetteerPlacemarkLookup());
  {
    auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, configHome.path());
    ASSERT_TRUE(defaults.has_value());
    QTemporaryDir workspace;
    OrvantaTest::AssistantDrivenModel application(**defaults, workspace.path().toStdString());
    AppModel& model = *application.model;
    OneShotLocationProvider location;
    model.locationProvider = &location;

    ASSERT_TRUE(application.sendTurn(QStringLiteral("use my current location for the weather")));
    ASSERT_EQ(provider.requests.size(), 2);
    EXPECT_TRUE(provider.requests[1].body.contains("Weather configured for Oslo, Norway, "))
        << provider.requests[1].body.toStdString();
    EXPECT_EQ(model.weatherLocationName(), "Oslo, Norway");
    model.locationProvider = nullptr;
  }
  OneShotLocationProvider::installPlacemarkLookup({});
  overrideProviderBaseURLForTesting({});

  // What a later start reads.
  auto saved = UserDefaults::open(UserDefaults::standardSuiteName, configHome.path());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)->string("weatherTimeZoneIdentifier"), "Europe/Oslo");
  EXPECT_EQ((*saved)->string("weatherLocationName"), "Oslo, Norway");
  EXPECT_EQ((*saved)->string("weatherCountryCode"), "NO");
  EXPECT_NEAR((*saved)->doubleValue("weatherLatitude"), 59.9139, 1e-9);
}

}  // namespace
