// The visualizer's gate against logind on a private bus (dbusmock): the
// machine going to sleep stops its timer, waking restarts it with its
// clocks reset.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include "app/platform/desktop/SessionActivityEvents.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/PrivateBus.h"
#include "app/synth/visualizers/SynthGeneratedVisualizerView.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"
#include "tests/app/synth/visualizers/synthvisualizers/VisualizerDesigns.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Runs the visualizer's sleep gate end to end: a mocked login service emits a signal on a private
// bus, SessionActivityEvents turns it into a reason and a flag, and the shared environment passes
// these on to the view. The fixture's set-up must have the bus, the connection and the mock ready,
// in that order, before a signal can be asked for. Delivery needs the event loop, so the test
// waits on the view's timer after each signal. The environment is shared state, and tear-down
// clears the sleep reason from it.
const QString sleepLogin = QStringLiteral("org.freedesktop.login1");
const QString sleepManagerPath = QStringLiteral("/org/freedesktop/login1");

class VisualizerSleep : public SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    const QString address = bus.start();
    ASSERT_FALSE(address.isEmpty()) << "the private bus did not start";
    connection = QDBusConnection::connectToBus(address, connectionName);
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(bus.startMock({QStringLiteral("--template"), QStringLiteral("logind")}));
    // A started mock process may not own its bus name yet; a call sent before that would find no
    // service to answer it.
    ASSERT_TRUE(
        processEventsUntil([&] { return connection.interface()->isServiceRegistered(sleepLogin).value(); }, 10000));
  }
  void TearDown() override {
    // The environment outlives the test. If an assertion ends the body between sleeping and
    // waking, this keeps later tests from starting asleep.
    SynthVisualizerEnvironment::shared().sessionActivityChanged(SessionActivityEvents::sleepReason, false);
    QDBusConnection::disconnectFromBus(connectionName);
    SynthServiceTest::TearDown();
  }

  void prepareForSleep(bool sleeping) {
    auto message = QDBusMessage::createMethodCall(sleepLogin, sleepManagerPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                  QStringLiteral("EmitSignal"));
    message.setArguments({QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                          QStringLiteral("b"),
                          QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(sleeping))})});
    // The call blocks for the mock's reply, which covers only the request to emit. The signal
    // itself is handled later, so callers must still process events.
    const QDBusMessage reply = connection.call(message);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  PrivateBus bus;
  const QString connectionName = QStringLiteral("visualizer-sleep");
  // QDBusConnection has no default constructor, so a name has to be given here; SetUp assigns the
  // real connection.
  QDBusConnection connection{QString()};
};

TEST_F(VisualizerSleep, SleepStopsTheTimerAndWakingRestartsItWithResetClocks) {
  auto& synth = restart(false);
  SynthParameters parameters = synth.parameters();
  parameters.design = visualizerDesign();
  synth.apply(parameters);
  synth.setActive(true);
  synth.setExpandedSurface(QStringLiteral("workspace"), true);
  SynthGeneratedVisualizerView view(synth, true, 0.6, true);
  view.resize(320, 240);
  view.show();
  // The timer has to run before the signal, or its absence afterwards would prove nothing.
  ASSERT_TRUE(view.hasRunningTimer());
  // A few frames run, so the terrain's clock has a date.
  ASSERT_TRUE(processEventsUntil([&] { return view.terrainState().lastDate.has_value(); }, 5000));

  SessionActivityEvents events(connection, connection, [](const QString& reason, bool suspended) {
    SynthVisualizerEnvironment::shared().sessionActivityChanged(reason, suspended);
  });
  prepareForSleep(true);
  ASSERT_TRUE(processEventsUntil([&] { return !view.hasRunningTimer(); }, 5000));
  // Without a last date, the first frame after waking only records its time, so the hours slept
  // never become a time step.
  EXPECT_FALSE(view.terrainState().lastDate);
  EXPECT_FALSE(view.terrainState().transitionFrom);
  prepareForSleep(false);
  ASSERT_TRUE(processEventsUntil([&] { return view.hasRunningTimer(); }, 5000));
}

}  // namespace
