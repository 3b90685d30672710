/*
 * Lets a test play the helper's side of a conversation with the real controller. SetUp stores the
 * socket path in the defaults, make builds a controller from them, and listen opens the server on
 * that same path, which must happen before a request can arrive. Request lines collect in one list
 * that tests wait on, and answers go back over the latest connection. Timers move only when the
 * test advances the shared clock, while socket traffic needs the event loop, which the waiting
 * helpers run for up to five real seconds.
 */
#pragma once
// A fan boost controller on a manual clock, over a stand-in helper on a
// local socket that records each request line and answers when told, and a
// registration whose state and setup the test decides.
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "app/support/TemporaryConfigHome.h"
#include "app/system/thermal/FanBoostController.h"
#include "core/FanBoostHelperProtocol.h"

namespace OrvantaTest {

class FakeRegistration final : public Orvanta::FanHelperRegistering {
 public:
  QCoro::Task<Orvanta::FanHelperServiceStatus> status() const override { co_return state; }
  std::optional<QString> installationProblem() const override { return problem; }
  // Refused attempts are counted too. The state changes before the callback runs, so a status read
  // from inside it already sees the new value.
  void registerHelper(std::function<void(bool)> done) override {
    ++registrations;
    if (registers) state = afterRegistering;
    done(registers);
  }
  void unregisterHelper(std::function<void(bool)> done) override {
    if (unregisters) state = Orvanta::FanHelperServiceStatus::notRegistered;
    done(unregisters);
  }

  Orvanta::FanHelperServiceStatus state = Orvanta::FanHelperServiceStatus::enabled;
  Orvanta::FanHelperServiceStatus afterRegistering = Orvanta::FanHelperServiceStatus::enabled;
  std::optional<QString> problem;
  bool registers = true;
  bool unregisters = true;
  int registrations = 0;
};

inline KestrelwoodCore::FanSpeed automaticFan(std::int64_t id) {
  return {id, 2000, 1200, 6000, 2000, false};
}

class FanBoostControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home.path());
    ASSERT_TRUE(suite);
    defaults = std::move(*suite);
    socketPath = folder.filePath(QStringLiteral("helper.sock"));
    defaults->set(Orvanta::fanBoostHelperSocketKey, socketPath);
  }
  void TearDown() override {
    // The controller goes first, while the defaults and server it works with still exist.
    controller.reset();
    QCoreApplication::processEvents();
  }

  Orvanta::FanBoostController& make() {
    Orvanta::FanBoostController::Platform platform;
    // Reads the member on each call, so a test may change the fans later. The registration pointer
    // is copied instead, so replacing that member takes another make.
    platform.readFans = [this] { return fans; };
    platform.registration = registration;
    platform.clock = clock;
    platform.helperUID = ::getuid();
    controller = std::make_unique<Orvanta::FanBoostController>(*defaults, std::move(platform));
    return *controller;
  }
  // The stand-in helper listens from here on.
  void listen() {
    QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
      while (QLocalSocket* socket = server.nextPendingConnection()) {
        // Only the newest connection is answered; the pointer clears itself once that socket is
        // deleted.
        peer = socket;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
          while (socket->canReadLine()) received << QString::fromUtf8(socket->readLine()).trimmed();
        });
      }
    });
    ASSERT_TRUE(server.listen(socketPath));
  }
  bool receivedCount(qsizetype count) {
    // Waits for at least the count, then demands exactly it, so a surplus request already received
    // fails.
    return QTest::qWaitFor([&] { return received.size() >= count; }, 5000) && received.size() == count;
  }
  void answer(const QByteArray& line) {
    ASSERT_TRUE(peer);
    peer->write(line + '\n');
    peer->flush();
  }
  static QByteArray statusLine(bool enabled, bool boosting = false, bool restoring = false) {
    KestrelwoodCore::FanBoostStatus status;
    status.enabled = enabled;
    status.boosting = boosting;
    status.restorationPending = restoring;
    if (enabled) status.fans = {automaticFan(0), automaticFan(1)};
    return QByteArray::fromStdString(KestrelwoodCore::encodeStatusReply(status));
  }
  bool settled(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }
  // Begins a boost the stand-in answers as enabled and boosting.
  void begin() {
    listen();
    make().enableFanBoost();
    ASSERT_TRUE(receivedCount(1));
    ASSERT_TRUE(received[0].startsWith(QStringLiteral("begin {")));
    answer(statusLine(true, true));
    // The reply takes effect only once the event loop has delivered it.
    ASSERT_TRUE(settled([&] { return controller->status().enabled; }));
  }

  TemporaryConfigHome home;
  QTemporaryDir folder;
  QString socketPath;
  std::unique_ptr<Orvanta::UserDefaults> defaults;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<FakeRegistration> registration = std::make_shared<FakeRegistration>();
  std::optional<std::vector<KestrelwoodCore::FanSpeed>> fans =
      std::vector<KestrelwoodCore::FanSpeed>{automaticFan(0), automaticFan(1)};
  std::unique_ptr<Orvanta::FanBoostController> controller;
  QLocalServer server;
  QPointer<QLocalSocket> peer;
  QStringList received;
};

}  // namespace OrvantaTest
