// The desktop's picture kept by GSettings in a key file, read and written
// by the real `gsettings` program beside us: setting a gray fills both
// appearances' pictures and the screen, someone else's change is reported,
// and the picture shown follows the desktop's own dark preference.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Gives each test its own temporary configuration folder and lets two parties share the key file
// in it: the desktop pictures object under test and the command-line tool, run as a child process.
// A test changes a setting through one and checks it through the other, so both writing and change
// reports are exercised. SetUp has to find the tool and the schemas first, since the tests
// dereference the schema.
class KeyFileDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    schema = desktopPictureSchema("GNOME");
    // An empty path ends the condition early, so no process is started without a program. Listing
    // the keys succeeds only where the schema is installed.
    if (tool.isEmpty() || !gsettings({QStringLiteral("list-keys"), QStringLiteral("org.gnome.desktop.background")})) {
      if (runsInCI()) FAIL() << "gsettings and the GNOME desktop schemas are required under CI";
      GTEST_SKIP() << "gsettings or the GNOME desktop schemas are not installed";
    }
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("glib-2.0/settings"))));
    // The keyfile backend looks for this path below XDG_CONFIG_HOME, so it must match the folder
    // given to the child process or the two sides would use different files.
    keyfile = home.filePath(QStringLiteral("glib-2.0/settings/keyfile")).toStdString();
  }

  // Runs gsettings over the same key file; its output, or absent on failure.
  std::optional<QString> gsettings(const QStringList& arguments) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Only the child gets these variables; the test's own environment is left as it is.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    // A program that did not start or timed out fails the first check, a crash the second, an
    // error code the third. A successful `set` prints nothing and still gives a present, empty
    // string, which the assertions count as success.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return std::nullopt;
    }
    // The tool prints strings in GVariant notation, so the single quotes stay and expected values
    // carry them, as in 'zoom'.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }
  std::optional<QString> get(const QString& schemaName, const QString& key) {
    return gsettings({QStringLiteral("get"), schemaName, key});
  }

  QTemporaryDir home;
  QString tool;
  std::optional<DesktopPictureSchema> schema;
  std::filesystem::path keyfile;
  const QString background = QStringLiteral("org.gnome.desktop.background");
};

TEST_F(KeyFileDesktop, APictureSetHereShowsInBothAppearancesAndFillsTheScreen) {
  // Starting from another option shows that the later 'zoom' was written by setPicture.
  ASSERT_TRUE(gsettings({QStringLiteral("set"), background, QStringLiteral("picture-options"), QStringLiteral("centered")}));
  auto pictures = makeGSettingsDesktopPictures(*schema, keyfile);
  ASSERT_TRUE(pictures->isSupported());
  const std::filesystem::path gray = "/tmp/Wallpapers/Orvanta Dark Gray.png";
  ASSERT_TRUE(pictures->setPicture(gray));

  // The spaces are percent-encoded in the stored URI, while currentPicture must give back the
  // plain path.
  const QString uri = QStringLiteral("'file:///tmp/Wallpapers/Orvanta%20Dark%20Gray.png'");
  EXPECT_EQ(get(background, QStringLiteral("picture-uri")), uri);
  EXPECT_EQ(get(background, QStringLiteral("picture-uri-dark")), uri);
  EXPECT_EQ(get(background, QStringLiteral("picture-options")), QStringLiteral("'zoom'"));
  EXPECT_EQ(pictures->currentPicture(), gray);
}

TEST_F(KeyFileDesktop, SomeoneElsesChangeIsReportedAndReadBack) {
  auto pictures = makeGSettingsDesktopPictures(*schema, keyfile);
  // Fills the light and the dark picture alike. The change below touches picture-uri alone, so
  // picture-uri-dark keeps light.png for the last check.
  ASSERT_TRUE(pictures->setPicture("/tmp/light.png"));
  int changes = 0;
  pictures->setChangedHandler([&] { ++changes; });

  ASSERT_TRUE(gsettings({QStringLiteral("set"), background, QStringLiteral("picture-uri"),
                         QStringLiteral("file:///home/user/beach.jpg")}));
  // Waits for at least one report, since the number of notifications for one write is not fixed
  // here.
  ASSERT_TRUE(processEventsUntil([&] { return changes > 0; }, 5000)) << "the change was not reported";
  EXPECT_EQ(pictures->currentPicture(), std::filesystem::path("/home/user/beach.jpg"));

  // In the dark appearance the desktop shows its dark picture.
  changes = 0;
  ASSERT_TRUE(gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                         QStringLiteral("color-scheme"), QStringLiteral("prefer-dark")}));
  ASSERT_TRUE(processEventsUntil([&] { return changes > 0; }, 5000)) << "the appearance change was not reported";
  EXPECT_EQ(pictures->currentPicture(), std::filesystem::path("/tmp/light.png"));
}

}  // namespace
