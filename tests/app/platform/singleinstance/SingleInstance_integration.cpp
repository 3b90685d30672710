// A second launch hands its request to the running copy over a private bus,
// also when it comes before the running copy's name is on the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/platform/desktop/SingleInstance.h"
#include "app/support/PrivateBus.h"

using namespace Orvanta;
using namespace std::chrono_literals;

namespace {

using Claim = std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceRefusal>;

// Two connections to a private bus: the running copy's and the later launch's.
class SingleInstanceOverTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
      if (std::getenv("CI")) FAIL() << "dbus-daemon is missing";
      GTEST_SKIP() << "dbus-daemon is not installed";
    }
    const QString address = bus_.start();
    ASSERT_FALSE(address.isEmpty()) << bus_.failure();
    firstBus = QDBusConnection::connectToBus(address, QStringLiteral("orvanta.test.first"));
    secondBus = QDBusConnection::connectToBus(address, QStringLiteral("orvanta.test.second"));
    ASSERT_TRUE(firstBus.isConnected());
    ASSERT_TRUE(secondBus.isConnected());
  }

  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("orvanta.test.first"));
    QDBusConnection::disconnectFromBus(QStringLiteral("orvanta.test.second"));
  }

  // Runs `claim` on its own thread while this thread's event loop serves the
  // running copy, calling `meanwhile` once after `afterMs`.
  static Claim claimWhileServing(const std::function<Claim()>& claim, int afterMs = 0,
                                 const std::function<void()>& meanwhile = [] {}) {
    std::atomic<bool> done = false;
    Claim result = std::unexpected(SingleInstanceRefusal{});
    std::thread launch([&] {
      result = claim();
      done = true;
    });
    QElapsedTimer clock;
    clock.start();
    bool called = false;
    while (!done) {
      if (!called && clock.elapsed() >= afterMs) {
        called = true;
        meanwhile();
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    launch.join();
    return result;
  }

  OrvantaTest::PrivateBus bus_;
  QDBusConnection firstBus{QString()};
  QDBusConnection secondBus{QString()};
  QTemporaryDir runtime;
};

TEST_F(SingleInstanceOverTheBus, ASecondLaunchActivatesTheFirstAndExitsCleanly) {
  auto first = claimSingleInstance({runtime.path(), firstBus, 0ms});
  ASSERT_TRUE(first);
  int activations = 0;
  {
    SingleInstanceService service(firstBus, [&] { ++activations; });
    ASSERT_TRUE(service.isRegistered());
    SingleInstanceService rival(secondBus, [] {});
    EXPECT_FALSE(rival.isRegistered()) << "the name stays with the first copy";

    const auto second = claimWhileServing([&] { return claimSingleInstance({runtime.path(), secondBus, 0ms}); });
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().exitStatus, 0);
    EXPECT_EQ(second.error().message, "Orvanta is already running; it was brought forward.");
    EXPECT_EQ(activations, 1);
  }
  // Without the service the request goes unanswered.
  EXPECT_FALSE(requestRunningInstanceActivation(secondBus));
}

// The first copy holds the lock a moment before its name answers: a later
// launch waits for the name while the holder lives, takes the lock when the
// holder ends first, and gives up only after its bounded wait.
TEST_F(SingleInstanceOverTheBus, ALaterLaunchWaitsForTheNameWhileTheHolderLives) {
  {
    SCOPED_TRACE("the name comes after the lock");
    auto first = SingleInstanceLock::tryAcquire(runtime.path());
    ASSERT_TRUE(first);
    int activations = 0;
    std::unique_ptr<SingleInstanceService> service;
    const auto second = claimWhileServing(
        [&] { return claimSingleInstance({runtime.path(), secondBus, 0ms, 5000ms}); }, 300,
        [&] { service = std::make_unique<SingleInstanceService>(firstBus, [&] { ++activations; }); });
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().exitStatus, 0) << second.error().message.toStdString();
    EXPECT_EQ(activations, 1);
  }
  {
    SCOPED_TRACE("the holder ends without a name");
    auto first = SingleInstanceLock::tryAcquire(runtime.path());
    ASSERT_TRUE(first);
    auto second = claimWhileServing([&] { return claimSingleInstance({runtime.path(), secondBus, 0ms, 5000ms}); },
                                    300, [&] { first->reset(); });
    EXPECT_TRUE(second) << "the lock went to the later launch";
  }
  {
    SCOPED_TRACE("the holder never answers");
    auto first = SingleInstanceLock::tryAcquire(runtime.path());
    ASSERT_TRUE(first);
    QElapsedTimer waited;
    waited.start();
    const auto second = claimSingleInstance({runtime.path(), secondBus, 0ms, 300ms});
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().exitStatus, 1);
    EXPECT_TRUE(second.error().message.contains("did not answer"));
    EXPECT_GE(waited.elapsed(), 300);
  }
}

}  // namespace
