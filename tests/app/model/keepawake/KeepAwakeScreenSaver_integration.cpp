// Keep-awake over the real power controller on a private bus: logind's
// stand-in for the locks and a screensaver that takes the display's
// inhibition, then never answers its release. Ending the session never holds
// the GUI thread, and the release that timed out still ends it.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/model/keepawake/KeepAwakeFixture.h"
#include "app/support/GUIStalls.h"
#include "app/support/PrivateBus.h"
#include "core/PowerController.h"

namespace OrvantaTest {
namespace {

const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// The process's buses are the private one while it lives.
class BusEnvironment {
 public:
  explicit BusEnvironment(const QString& address) {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"}) {
      const char* previous = std::getenv(name);
      previous_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
      ::setenv(name, address.toUtf8().constData(), 1);
    }
  }
  ~BusEnvironment() {
    for (const auto& [name, value] : previous_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> previous_;
};

class KeepAwakeScreenSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    const QString address = bus_.start();
    ASSERT_FALSE(address.isEmpty()) << bus_.failure();
    environment_.emplace(address);
    ASSERT_TRUE(bus_.startMock({QStringLiteral("--template"), QStringLiteral("logind")}));
    auto variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    screenSaver_.process.setProcessEnvironment(variables);
    screenSaver_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    screenSaver_.process.start(debianPython, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                                              screenSaver, screenSaverPath, screenSaver});
    ASSERT_TRUE(screenSaver_.process.waitForStarted(5000));
    connection_ = QDBusConnection::connectToBus(address, QStringLiteral("keep-awake-screensaver"));
    ASSERT_TRUE(connection_.isConnected());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return connection_.interface()->isServiceRegistered(screenSaver).value() &&
                 connection_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value();
        },
        10'000))
        << "the stand-ins did not appear on the bus";
    addMethod(QStringLiteral("Inhibit"), QStringLiteral("ss"), QStringLiteral("u"), QStringLiteral("ret = 7"));
    // Blocks the screensaver's only loop: the release is never answered in time.
    addMethod(QStringLiteral("UnInhibit"), QStringLiteral("u"), QString(),
              QStringLiteral("__import__('time').sleep(60)"));

    Orvanta::AppModelServices services;
    services.sensor = sensor_;
    services.powerController = std::make_shared<KestrelwoodCore::PowerController>();
    services.powerRestorationRetryInterval = TimeInterval(4.0);
    model_ = std::make_unique<Orvanta::AppModel>(*store_, std::move(services));
    model_->installClock(clock_);
    model_->setClosedLidByDefault(false);
    model_->setAllowsDisplaySleepByDefault(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model_->isPowerCallRunning(); }, 10'000));
  }

  void TearDown() override {
    model_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("keep-awake-screensaver"));
  }

  void addMethod(const QString& name, const QString& in, const QString& out, const QString& code) {
    auto message = QDBusMessage::createMethodCall(screenSaver, screenSaverPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                  QStringLiteral("AddMethod"));
    message.setArguments({QString(), name, in, out, code});
    const QDBusMessage reply = connection_.call(message);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> store_ =
      std::move(*Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path()));
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<SetSensor> sensor_ = std::make_shared<SetSensor>(clock_);
  PrivateBus bus_;
  std::optional<BusEnvironment> environment_;
  ChildProcess screenSaver_;
  QDBusConnection connection_{QString()};
  std::unique_ptr<Orvanta::AppModel> model_;
};

TEST_F(KeepAwakeScreenSaverTest, AReleaseTheScreensaverNeverAnswersEndsTheSessionOffTheGUIThread) {
  auto starting = model_->startKeepAwakeSession(30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return starting.isReady(); }, 10'000));
  ASSERT_TRUE(model_->hasActiveSession()) << model_->errorMessage().value_or(QString()).toStdString();

  const LongStallCheck stalls;
  // Ended from an event, as the menu's button ends it; the loop then turns
  // a few times more, so that a stall of the end is reported.
  std::optional<QCoro::Task<bool>> ending;
  int turnsSinceEnded = 0;
  QTimer turns;
  turns.setInterval(20);
  QObject::connect(&turns, &QTimer::timeout, model_.get(), [&] {
    if (!ending) {
      ending.emplace(model_->endKeepAwakeSession(std::nullopt));
      // The release waits for the screensaver on a worker; the session says so.
      EXPECT_TRUE(model_->isEndingKeepAwakeSession());
      EXPECT_EQ(model_->sessionStatusText(), QStringLiteral("Ending…"));
    } else if (ending->isReady()) {
      ++turnsSinceEnded;
    }
  });
  turns.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return turnsSinceEnded >= 5; }, 20'000)) << "the end never finished";
  // The screensaver's connection closed with the timed-out release, and
  // the cookie with it: the session is over, nothing is left to retry.
  EXPECT_TRUE(QCoro::waitFor(*ending));
  EXPECT_FALSE(model_->hasActiveSession());
  EXPECT_FALSE(model_->isEndingKeepAwakeSession());
  EXPECT_FALSE(model_->powerRestorationIsPending());
  EXPECT_FALSE(model_->errorMessage());
}

}  // namespace
}  // namespace OrvantaTest
