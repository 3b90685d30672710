// A second launch hands its request to the running copy over a private bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/platform/SingleInstance.h"
#include "app/support/PrivateBus.h"

using namespace Orvanta;
using namespace std::chrono_literals;

namespace {

TEST(SingleInstanceOverTheBus, ASecondLaunchActivatesTheFirstAndExitsCleanly) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
    if (std::getenv("CI")) FAIL() << "dbus-daemon is missing";
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  OrvantaTest::PrivateBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << bus.failure();
  auto firstBus = QDBusConnection::connectToBus(address, QStringLiteral("orvanta.test.first"));
  auto secondBus = QDBusConnection::connectToBus(address, QStringLiteral("orvanta.test.second"));
  ASSERT_TRUE(firstBus.isConnected());
  ASSERT_TRUE(secondBus.isConnected());

  QTemporaryDir runtime;
  auto first = claimSingleInstance({runtime.path(), firstBus, 0ms});
  ASSERT_TRUE(first);
  int activations = 0;
  {
    SingleInstanceService service(firstBus, [&] { ++activations; });
    ASSERT_TRUE(service.isRegistered());
    SingleInstanceService rival(secondBus, [] {});
    EXPECT_FALSE(rival.isRegistered()) << "the name stays with the first copy";

    std::atomic<bool> done = false;
    std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceRefusal> second =
        std::unexpected(SingleInstanceRefusal{});
    // The first copy answers on this thread's event loop.
    std::thread launch([&] {
      second = claimSingleInstance({runtime.path(), secondBus, 0ms});
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    launch.join();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().exitStatus, 0);
    EXPECT_EQ(second.error().message, "Orvanta is already running; it was brought forward.");
    EXPECT_EQ(activations, 1);
  }
  // Without the service the request goes unanswered.
  EXPECT_FALSE(requestRunningInstanceActivation(secondBus));
  QDBusConnection::disconnectFromBus(QStringLiteral("orvanta.test.first"));
  QDBusConnection::disconnectFromBus(QStringLiteral("orvanta.test.second"));
}

}  // namespace
