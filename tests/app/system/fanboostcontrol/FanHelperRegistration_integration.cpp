// The helper's registration as systemd on a private bus reports it, its
// setup through a stand-in runner, and the installation checks.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "TestPaths.h"
#include "app/support/PrivateBus.h"
#include "app/support/TestProcesses.h"
#include "app/system/thermal/FanHelperRegistration.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Checks how the helper's registration state, its setup and its settings file are read. The
// fixture starts a private bus with a mocked systemd, and its methods script what that systemd
// answers before a registration is asked for its status. The setup test needs no bus: it passes a
// runner that records the argument and returns a chosen exit code, then points the installation
// check at files made for the purpose. The last test writes a settings file and reads it back key
// by key. These three names are the bus name, object path and unit that the mock calls use.
const QString systemd = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString unit = QStringLiteral("com.kestrelwood.Orvanta.FanHelper.service");

class FanHelperRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    const QString address = bus.start();
    ASSERT_FALSE(address.isEmpty()) << bus.failure();
    connection = QDBusConnection::connectToBus(address, QStringLiteral("fan-helper-registration"));
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(bus.startMock({QStringLiteral("--system"), QStringLiteral("--template"), QStringLiteral("systemd")}));
    // The mock claims its bus name some time after its process starts, and calls made before that
    // would have nobody to answer them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection.interface()->isServiceRegistered(systemd).value(); }, 10000));
  }
  // Qt keeps connections by name for the whole process, so without this the next test would get
  // the old connection, to a bus that has gone.
  void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("fan-helper-registration")); }

  // A failed assertion in here returns from this helper alone; the calling test goes on with the
  // failure recorded.
  void mock(const QString& method, const QVariantList& arguments, const QString& path = managerPath) {
    auto message = QDBusMessage::createMethodCall(systemd, path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection.call(message);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  // The mock runs the last argument as the method's body: for "disabled" it is ret = 'disabled'.
  // Calling this again with another state changes the answer, which the state test relies on.
  void unitFileState(const QString& state) {
    mock(QStringLiteral("AddMethod"), {QStringLiteral("org.freedesktop.systemd1.Manager"),
                                       QStringLiteral("GetUnitFileState"), QStringLiteral("s"), QStringLiteral("s"),
                                       QStringLiteral("ret = '%1'").arg(state)});
  }
  // The unit has to be added to the mock before StartUnit can name it.
  void running() {
    mock(QStringLiteral("AddMockUnit"), {unit});
    auto start = QDBusMessage::createMethodCall(systemd, managerPath, QStringLiteral("org.freedesktop.systemd1.Manager"),
                                                QStringLiteral("StartUnit"));
    start << unit << QStringLiteral("replace");
    ASSERT_EQ(connection.call(start).type(), QDBusMessage::ReplyMessage);
  }
  // The constructor takes a group name from the settings, so the test's group is set afterwards to
  // replace it.
  FanHelperRegistration registration(const QString& group) {
    FanHelperRegistration made(FanHelperPaths::installed(), {}, connection);
    made.groupName = group;
    return made;
  }
  // The group this process runs under, so the membership check can succeed whichever account runs
  // the tests.
  static QString ownGroup() { return QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name); }

  PrivateBus bus;
  QDBusConnection connection{QString()};
};

TEST_F(FanHelperRegistrationTest, TheStateFollowsSystemdAndTheGroup) {
  // Builds a new registration for each question, so no earlier answer can be carried over from one
  // step to the next. waitFor runs the event loop until the coroutine has its result.
  const auto status = [&](const QString& group) { return QCoro::waitFor(registration(group).status()); };
  EXPECT_EQ(status(ownGroup()), FanHelperServiceStatus::notFound) << "no unit";
  unitFileState(QStringLiteral("disabled"));
  EXPECT_EQ(status(ownGroup()), FanHelperServiceStatus::notRegistered);
  unitFileState(QStringLiteral("enabled"));
  EXPECT_EQ(status(ownGroup()), FanHelperServiceStatus::notRegistered) << "enabled, not running";
  running();
  EXPECT_EQ(status(ownGroup()), FanHelperServiceStatus::enabled);
  // systemd still answers as it did a line earlier; the group name alone turns enabled into
  // requiresApproval.
  EXPECT_EQ(status(QStringLiteral("orvanta-nobody-has-this")), FanHelperServiceStatus::requiresApproval)
      << "enabled while this login is not in the socket's group";
}

// systemd slow to answer: the main thread goes on answering while the
// state is asked, and the answer still comes once systemd gives it.
TEST_F(FanHelperRegistrationTest, ASlowSystemdNeverHoldsTheMainThread) {
  mock(QStringLiteral("AddMethod"), {QStringLiteral("org.freedesktop.systemd1.Manager"),
                                     QStringLiteral("GetUnitFileState"), QStringLiteral("s"), QStringLiteral("s"),
                                     QStringLiteral("import time; time.sleep(2); ret = 'disabled'")});
  // Kept in a variable so that the registration outlives the coroutine started from it, which is
  // still waiting when the timer is checked.
  const auto made = registration(ownGroup());
  QElapsedTimer asked;
  // Started before status() is called, so time spent blocking inside that call counts towards the
  // 100 ms limit as well.
  asked.start();
  auto status = made.status();
  bool answered = false;
  // A zero timer fires when the event loop next runs, so it shows that the loop is free during the
  // mock's two-second sleep.
  QTimer::singleShot(0, [&] { answered = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 1000));
  EXPECT_LT(asked.elapsed(), 100) << "the main thread waited for systemd";
  EXPECT_EQ(QCoro::waitFor(status), FanHelperServiceStatus::notRegistered);
}

TEST(FanHelperSetup, TheRunnersExitDecidesAndTheInstallationIsChecked) {
  QString ran;
  int exitCode = 0;
  // The runner calls finished before it returns, so the result is already set when registerHelper
  // comes back. It reads exitCode by reference, which lets the test change the code between calls.
  FanHelperRegistration registration(FanHelperPaths::installed(),
                                     [&](const std::filesystem::path&, const QString& argument,
                                         std::function<void(int)> finished) {
                                       ran = argument;
                                       finished(exitCode);
                                     });
  // Starts empty, so a callback that is not called cannot pass for either true or false.
  std::optional<bool> result;
  registration.registerHelper([&](bool ok) { result = ok; });
  EXPECT_EQ(ran, QStringLiteral("enable"));
  EXPECT_EQ(result, true);
  exitCode = 126;
  registration.unregisterHelper([&](bool ok) { result = ok; });
  EXPECT_EQ(ran, QStringLiteral("disable"));
  EXPECT_EQ(result, false) << "not authorised";

  // This test program is not the installed application.
  EXPECT_TRUE(registration.installationProblem());

  QTemporaryDir folder;
  const std::filesystem::path root(folder.path().toStdString());
  QFile configuration(folder.filePath(QStringLiteral("fan-helper.conf")));
  ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
  // Names this test binary as the application, which is what lets the installation check pass
  // further down although the binary is not the installed program.
  configuration.write("# the program the helper serves\napplication = " +
                      QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toLocal8Bit() + "\n");
  configuration.close();
  const FanHelperRegistration installed({"/nonexistent", "/usr/bin/env", "/usr/bin/true", root / "fan-helper.conf"});
  // In some containers the system's files do not appear to belong to root. The check is skipped
  // there unless the test itself runs as root.
  if (::getuid() == 0 || QFileInfo(QStringLiteral("/usr/bin/env")).ownerId() == 0) {
    EXPECT_FALSE(installed.installationProblem()) << "named in the settings, root-owned helper and setup";
  }
  ::chmod(folder.path().toLocal8Bit().constData(), 0777);
  QFile copy(folder.filePath(QStringLiteral("setup")));
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.close();
  // Differs from the passing case in the setup program alone, which now lies in a folder with mode
  // 0777.
  const FanHelperRegistration writable({"/nonexistent", "/usr/bin/env", root / "setup", root / "fan-helper.conf"});
  EXPECT_TRUE(writable.installationProblem()) << "a setup program in a folder others can write";
  EXPECT_FALSE(isRootOwnedAndProtected(root / "setup"));
  EXPECT_TRUE(isRootOwnedAndProtected("/usr/bin/true"));
}

}  // namespace
}  // namespace OrvantaTest

namespace OrvantaTest {
namespace {

// The application follows the helper's own settings: the same lines, the
// same comments, and nothing from a key it does not ask for.
TEST(FanHelperSettingsFile, ReadsTheKeysTheHelperReads) {
  QTemporaryDir folder;
  const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "fan-helper.conf";
  QFile configuration(QString::fromStdString(file.string()));
  ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
  // The lines cover spaces around a key and its value, a comment after a value, a line without
  // spaces, a key with no value, and a key that merely begins with the name of another.
  configuration.write(
      "# fans for the test rig\n  sysfs-root =  /tmp/fans  # the fake tree\ngroup=wheel\n"
      "socket =\napplication-name = other\n");
  configuration.close();
  // socket is present but has no value, so it reads as unset. application is asked for while the
  // file has application-name, so a match on the beginning of a key would wrongly return "other".
  const struct {
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"sysfs-root", "/tmp/fans"}, {"group", "wheel"}, {"socket", std::nullopt},
      {"application", std::nullopt}, {"journal-folder", std::nullopt},
  };
  for (const auto& expected : cases) {
    EXPECT_EQ(Orvanta::fanHelperSetting(file, expected.key), expected.value) << expected.key;
  }
  // A file that does not exist gives the same answer as a key that is absent.
  EXPECT_EQ(Orvanta::fanHelperSetting(file.parent_path() / "missing.conf", "group"), std::nullopt);
  const Orvanta::FanHelperRegistration registration({"/nonexistent", "/nonexistent", "/nonexistent", file});
  EXPECT_EQ(registration.groupName, QStringLiteral("wheel"));
  // Without a settings file the group falls back to "orvanta".
  const Orvanta::FanHelperRegistration unnamed({"/nonexistent", "/nonexistent", "/nonexistent", "/nonexistent"});
  EXPECT_EQ(unnamed.groupName, QStringLiteral("orvanta"));
}

}  // namespace
}  // namespace OrvantaTest
