// Orvanta on the two-screen dummy X server with the real fan helper over a
// fake hwmon tree whose CPU runs hot, systemd's mock reporting the helper's
// unit enabled and running, and a stored temperature history: Settings →
// General → Thermal boosts the fans and hands them back, and the status
// item's "Temperature History" opens the window, which draws the samples and
// exports them as CSV. Root only, as the helper is. Screenshots are kept
// under test-artifacts/.
#include "TestPaths.h"
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/support/PrivateBus.h"
#include "app/support/TwoScreenApplicationTest.h"
#include "core/TemperatureHistoryStore.h"
#include "core/UUID.h"
#include "core/platform/ApplicationSupport.h"
#include "core/fanboost/FakeFanTree.h"
#include "core/fanhelper/FanHelperProcess.h"

namespace {

using OrvantaTest::waitFor;

const QString systemd = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString helperUnit = QStringLiteral("com.kestrelwood.Orvanta.FanHelper.service");

// Where the controls sit in their windows, which open at the screen's top
// left (no window manager here).
constexpr int generalTabX = 55, tabsY = 56;
constexpr int thermalButtonX = 408, sectionsY = 90;
constexpr int fanBoostActionX = 78, fanBoostActionY = 294;
// Below the two fan rows that a boost adds.
constexpr int returnActionY = 334;
// Below the module groups, whose rows are padded by their inset on every edge.
constexpr int historyRowX = 120, historyRowY = 608;
constexpr int exportButtonX = 911, exportButtonY = 644;
constexpr int historySamples = 180;

class FanBoostEndToEnd : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      if (OrvantaTest::runsInCI()) FAIL() << "the fan helper's tests run as root in CI";
      GTEST_SKIP() << "the fan helper runs only as root";
    }
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    startServer({"xwininfo", "xdotool", "import"}, 210);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_FALSE(bus_.start().isEmpty()) << bus_.failure();
    ASSERT_TRUE(bus_.startMock({QStringLiteral("--system"), QStringLiteral("--template"), QStringLiteral("systemd")}));
    connection_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("fan-boost-e2e"));
    ASSERT_TRUE(connection_.isConnected());
    ASSERT_TRUE(waitFor([&] { return connection_.interface()->isServiceRegistered(systemd).value(); }, 10s));
    call(managerPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"),
         {QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("GetUnitFileState"), QStringLiteral("s"),
          QStringLiteral("s"), QStringLiteral("ret = 'enabled'")});
    call(managerPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMockUnit"), {helperUnit});
    call(managerPath, QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("StartUnit"),
         {helperUnit, QStringLiteral("replace")});
    // The application reaches systemd through the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().toUtf8());

    tree_.setChips(99, 50);
    configuration_ = tree_.root() / "fan-helper.conf";
    socket_ = tree_.root() / "helper.sock";
    tree_.write("fan-helper.conf", "application = " + applicationPath().toStdString() + "\ngroup = root\nsocket = " +
                                       socket_.string() + "\njournal-folder = " + (tree_.root() / "journal").string() +
                                       "\nsysfs-root = " + tree_.root().string() + "\n");
    ::chmod(configuration_.c_str(), 0600);
    helper_ = std::make_unique<HelperProcess>(std::vector<std::string>{"--config", configuration_.string()});
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket_); }, 5s)) << "the helper did not listen";
  }

  void TearDown() override {
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QDBusConnection::disconnectFromBus(QStringLiteral("fan-boost-e2e"));
  }

  void call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(systemd, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection_.call(message);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  // The last three hours, one sample a minute, as the application records them.
  void storeHistory() const {
    KestrelwoodCore::TemperatureHistoryStore store(std::filesystem::path(server_.dataHome().toStdString()) /
                                                   KestrelwoodCore::applicationFolderName / "temperature-history.json");
    const auto now = std::chrono::time_point_cast<KestrelwoodCore::TimeInterval>(std::chrono::system_clock::now());
    for (int minute = historySamples; minute > 0; --minute) {
      const double wave = (minute % 30) / 3.0;
      const auto sample = KestrelwoodCore::TemperatureSample::make(
          KestrelwoodCore::UUID::random(), now - std::chrono::minutes(minute), 31 + wave,
          KestrelwoodCore::SystemThermalState::nominal, false, false, 55 + wave, 48);
      ASSERT_TRUE(store.append(sample, 30, now).has_value());
    }
  }

  std::optional<OrvantaTest::XWindow> shown(const QString& title) {
    for (const auto& window : server_.windows(title)) {
      if (window.viewable && window.title == title) return window;
    }
    return std::nullopt;
  }

  void click(int x, int y) {
    ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(300);
    ASSERT_TRUE(server_.tool("xdotool", {"click", "1"}));
  }

  QString screenshot(const char* name) {
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    const QString path = QString::fromStdString((artifacts / name).string());
    EXPECT_TRUE(server_.tool("import", {"-window", "root", path}));
    return path;
  }

  bool fansForced() const { return tree_.attribute("pwm1_enable") == 1 && tree_.attribute("pwm2_enable") == 1; }
  bool fansAutomatic() const { return tree_.attribute("pwm1_enable") == 5 && tree_.attribute("pwm2_enable") == 2; }

  OrvantaTest::PrivateBus bus_;
  QDBusConnection connection_{QString()};
  FakeFanTree tree_;
  std::filesystem::path configuration_;
  std::filesystem::path socket_;
  std::unique_ptr<HelperProcess> helper_;
};

TEST_F(FanBoostEndToEnd, SettingsBoostsTheFansAndTheHistoryWindowDrawsAndExports) {
  storeHistory();
  if (HasFatalFailure()) return;
  launch([&](Orvanta::UserDefaults& defaults) {
    defaults.set("fanBoostHelperConfiguration", QString::fromStdString(configuration_.string()));
  });
  if (HasFatalFailure()) return;
  std::optional<OrvantaTest::XWindow> column;
  ASSERT_TRUE(waitFor([&] { return (column = shown(QStringLiteral("Orvanta Desktop Dashboard Right"))).has_value(); },
                      30s));

  // A card's settings button, then General → Thermal and the section's
  // button. A click the busy window has not taken yet is made again: the
  // fans themselves say when it was.
  click(column->x + 228, column->y + 64);
  std::optional<OrvantaTest::XWindow> settings;
  ASSERT_TRUE(waitFor([&] { return (settings = shown(QStringLiteral("Settings"))).has_value(); }, 15s));
  const auto pressUntil = [&](int y, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      click(settings->x + generalTabX, settings->y + tabsY);
      click(settings->x + thermalButtonX, settings->y + sectionsY);
      QThread::msleep(500);
      click(settings->x + fanBoostActionX, settings->y + y);
      if (eventually(done, 8s)) return true;
    }
    return false;
  };
  EXPECT_TRUE(fansAutomatic());
  ASSERT_TRUE(pressUntil(fanBoostActionY, [&] { return fansForced(); })) << "Enable Fan Boost did not force the fans";
  QThread::msleep(800);
  screenshot("fan-boost-enabled.png");
  // The same button, now Return to Automatic under the fan rows.
  EXPECT_TRUE(pressUntil(returnActionY, [&] { return fansAutomatic(); })) << "Return to Automatic left the fans forced";
  ASSERT_TRUE(server_.tool("xdotool", {"windowfocus", "--sync", settings->id}));
  ASSERT_TRUE(server_.tool("xdotool", {"key", "Escape"}));
  ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("Settings")); }, 10s));

  // Ctrl+K over a column opens the status item's popover: a window titled
  // "Orvanta" beside the main window, which has that title too.
  QStringList mainWindows;
  for (const auto& window : server_.windows(QStringLiteral("Orvanta")))
    if (window.viewable && window.title == QStringLiteral("Orvanta")) mainWindows.append(window.id);
  const auto newPopover = [&]() -> std::optional<OrvantaTest::XWindow> {
    for (const auto& window : server_.windows(QStringLiteral("Orvanta")))
      if (window.viewable && window.title == QStringLiteral("Orvanta") && !mainWindows.contains(window.id)) return window;
    return std::nullopt;
  };
  click(column->x + column->width / 2, column->y + 40);
  std::optional<OrvantaTest::XWindow> popover;
  ASSERT_TRUE(waitFor([&] {
    server_.tool("xdotool", {"key", "--clearmodifiers", "ctrl+k"}, false);
    return waitFor([&] { return (popover = newPopover()).has_value(); }, 2s);
  }, 20s)) << "Ctrl+K did not open the popover";
  std::optional<OrvantaTest::XWindow> history;
  ASSERT_TRUE(waitFor([&] {
    click(popover->x + historyRowX, popover->y + historyRowY);
    return waitFor([&] { return (history = shown(QStringLiteral("Temperature History"))).has_value(); }, 5s);
  }, 20s)) << "the Temperature History row opened no window";
  // The battery line crosses the chart's left part, where the empty state
  // draws nothing: pixels there darker than the faint grid are the line's
  // (the secondary ink at 0.7 over the light ground). The window draws its
  // chart once the history has loaded.
  const QRect plotLeft(history->x + 85, history->y + 345, 145, 210);
  int dark = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        const QImage shot(screenshot("temperature-history.png"));
        dark = 0;
        for (int y = plotLeft.top(); !shot.isNull() && y <= plotLeft.bottom(); ++y) {
          for (int x = plotLeft.left(); x <= plotLeft.right(); ++x) {
            if (shot.pixelColor(x, y).value() < 170) ++dark;
          }
        }
        return dark > 150;
      },
      20s))
      << "no line drawn in the chart: " << dark << " dark pixels";

  const auto exported = std::filesystem::path(server_.dataHome().toStdString()) / "history.csv";
  click(history->x + exportButtonX, history->y + exportButtonY);
  std::optional<OrvantaTest::XWindow> dialog;
  ASSERT_TRUE(waitFor([&] { return (dialog = shown(QStringLiteral("Save As"))).has_value(); }, 15s))
      << "Export CSV… opened no save dialog";
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(server_, QStringLiteral("Save As"), QString::fromStdString(exported.string())))
      << "the save dialog did not take the name";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(exported); }, 15s)) << "Export CSV… wrote nothing";
  QFile csv(QString::fromStdString(exported.string()));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
  // A header and a row a sample, with the one the application took at start.
  EXPECT_GE(lines.size(), historySamples + 1);
  EXPECT_LE(lines.size(), historySamples + 3);
  quitCleanly();
}

}  // namespace
