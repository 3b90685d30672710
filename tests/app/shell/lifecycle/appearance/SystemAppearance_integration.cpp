// Mock services on a private bus: the settings portal's colour scheme and
// contrast (the first read, a change, and a change of another setting left
// alone), and
// logind's wake-up reaching the workspace events.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include "app/platform/desktop/DesktopContrast.h"
#include "app/platform/desktop/SystemAppearance.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/shell/lifecycle/DesktopWallpaperWorkspaceEvents.h"
#include "app/support/PrivateBus.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Starts python-dbusmock services on a private bus and checks how the platform classes turn D-Bus
// traffic into colour scheme, contrast and wake-up events. The fixture opens a named connection to
// that bus, and the objects under test share it with the calls that steer the mock. Each test
// starts a mock, waits for its bus name, builds the object under test, then has the mock emit
// signals and counts the handler's calls while events are processed.
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Wraps a value so that it travels as D-Bus type v instead of its own type.
QVariant variant(const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); }

class MockServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    address = bus.start();
    ASSERT_FALSE(address.isEmpty()) << "the private bus did not start";
    // Qt keeps connections by name, so TearDown must release this one; otherwise the next test
    // would get the old connection, to a bus that is gone.
    connection = QDBusConnection::connectToBus(address, connectionName);
    ASSERT_TRUE(connection.isConnected());
  }
  void TearDown() override { QDBusConnection::disconnectFromBus(connectionName); }

  bool waitForName(const QString& name) {
    // The mock is a separate process that takes its name some time after starting, so the name is
    // polled while events are processed. A failed query reads as false and is tried again.
    return processEventsUntil([&] { return connection.interface()->isServiceRegistered(name).value(); }, 10000);
  }
  QDBusMessage callMock(const QString& service, const QString& path, const QString& method,
                        const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(service, path, mockInterface, method);
    message.setArguments(arguments);
    // Blocks until the reply. An error also comes back as a message, so callers check its type.
    return connection.call(message);
  }

  // Declared before the connection, so it is destroyed after it.
  PrivateBus bus;
  QString address;
  const QString connectionName = QStringLiteral("appearance-integration");
  // A placeholder that is not connected; SetUp assigns the real connection.
  QDBusConnection connection{QString()};
};

TEST_F(MockServices, ThePortalsSchemeIsReadAndFollowed) {
  const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
  const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
  const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
  ASSERT_TRUE(bus.startMock({portal, path, settings}));
  ASSERT_TRUE(waitForName(portal)) << "the mock portal did not take its name";
  // The arguments are interface, method name, input signature, output signature and the Python
  // body. Both keys answer 1, which the portal defines as prefer dark for the scheme and as higher
  // contrast for the contrast. Another key gets a string.
  const QDBusMessage added = callMock(
      portal, path, QStringLiteral("AddMethod"),
      {settings, QStringLiteral("Read"), QStringLiteral("ss"), QStringLiteral("v"),
       QStringLiteral("ret = dbus.UInt32(1) if args[0] == 'org.freedesktop.appearance' and "
                      "args[1] in ('color-scheme', 'contrast') else dbus.String('other')")});
  ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();

  PortalSystemAppearance appearance(connection);
  int changes = 0;
  appearance.setChangedHandler([&] { ++changes; });
  PortalDesktopContrast contrast(connection);
  int contrastChanges = 0;
  QObject::connect(&contrast, &DesktopContrast::contrastChanged, [&] { ++contrastChanges; });
  // The handlers are attached after construction, yet the first read must still reach them, once
  // each.
  ASSERT_TRUE(processEventsUntil([&] { return changes == 1 && contrastChanges == 1; }, 5000))
      << "the first read was not reported";
  EXPECT_EQ(appearance.colorScheme(), SystemColorScheme::dark);
  EXPECT_EQ(contrast.contrast(), ColorSchemeContrast::increased);

  const auto emitSetting = [&](const QString& nameSpace, const QString& key, unsigned value) {
    // The value is wrapped twice: the outer layer makes it an element of the variant list
    // EmitSignal takes, the inner one is the v in the signal's own signature ssv.
    const QVariantList arguments{variant(nameSpace), variant(key), variant(variant(value))};
    const QDBusMessage emitted = callMock(portal, path, QStringLiteral("EmitSignal"),
                                          {settings, QStringLiteral("SettingChanged"), QStringLiteral("ssv"),
                                           QVariant::fromValue(arguments)});
    EXPECT_EQ(emitted.type(), QDBusMessage::ReplyMessage) << emitted.errorMessage().toStdString();
  };
  // Sent first and with the same value as the scheme's change, so a listener that ignored the key
  // would count it as a further change and miss the total of 2.
  emitSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
  emitSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
  ASSERT_TRUE(processEventsUntil([&] { return changes == 2; }, 5000)) << "the change was not reported";
  EXPECT_EQ(appearance.colorScheme(), SystemColorScheme::light);
  EXPECT_EQ(contrastChanges, 1) << "the colour scheme's change moved the contrast";
  emitSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 0);
  ASSERT_TRUE(processEventsUntil([&] { return contrastChanges == 2; }, 5000)) << "the contrast's change was lost";
  EXPECT_EQ(contrast.contrast(), ColorSchemeContrast::standard);
  // The waits above stop as soon as the count is reached, so this pause gives a surplus
  // notification time to show up.
  processEventsFor(200);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(contrastChanges, 2);
}

TEST_F(MockServices, OnlyWakingFromSleepIsAWorkspaceEvent) {
  const QString login = QStringLiteral("org.freedesktop.login1");
  const QString path = QStringLiteral("/org/freedesktop/login1");
  ASSERT_TRUE(bus.startMock({QStringLiteral("--template"), QStringLiteral("logind")}));
  ASSERT_TRUE(waitForName(login)) << "the mock logind did not take its name";

  SystemDesktopWorkspaceEvents events(nullptr, connection);
  int occurred = 0;
  events.setHandler([&] { ++occurred; });
  // logind sends true before sleeping and false after waking. Both go out before the wait, so a
  // handler that reacted to either would end at 2 instead of 1.
  for (const bool goingToSleep : {true, false}) {
    const QDBusMessage emitted =
        callMock(login, path, QStringLiteral("EmitSignal"),
                 {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                  QStringLiteral("b"), QVariant::fromValue(QVariantList{variant(goingToSleep)})});
    ASSERT_EQ(emitted.type(), QDBusMessage::ReplyMessage) << emitted.errorMessage().toStdString();
  }
  ASSERT_TRUE(processEventsUntil([&] { return occurred > 0; }, 5000)) << "the wake-up was not reported";
  // Leaves time for a second event that should not come.
  processEventsFor(200);
  EXPECT_EQ(occurred, 1);
}

}  // namespace
