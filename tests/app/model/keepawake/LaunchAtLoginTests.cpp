// Launch at login through the autostart entry under a temporary config home.
#include "TestPaths.h"
#include <QFile>

#include <map>

#include "app/model/keepawake/KeepAwakeFixture.h"
#include "app/platform/desktop/LaunchAtLogin.h"

namespace OrvantaTest {
namespace {

// Turns launch at login on and off through the model and checks the desktop entry file that
// results. The tests read the file itself, since its contents decide whether the feature counts as
// enabled. They cover the write and removal, agreement with the installed launcher entry, and
// executable paths that must be refused without leaving a file.
TEST_F(KeepAwakeTest, LaunchAtLoginWritesReadsBackAndRemovesTheEntry) {
  const auto entry = Orvanta::LaunchAtLogin::entryPath();
  // The entry lies two levels below the config home, in a folder of its own.
  EXPECT_EQ(entry.parent_path().parent_path().string(), std::getenv("XDG_CONFIG_HOME"));
  EXPECT_FALSE(model().isLaunchAtLoginEnabled());

  // The space in the path makes the quotes in Exec necessary; unquoted, the command would be split
  // at it.
  model().launchAtLoginExecutable = QStringLiteral("/opt/Orvanta Apps/bin/Orvanta");
  model().setLaunchAtLogin(true);
  EXPECT_TRUE(model().isLaunchAtLoginEnabled());
  EXPECT_FALSE(model().errorMessage());
  QFile file(QString::fromStdString(entry.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray contents = file.readAll();
  EXPECT_TRUE(contents.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(contents.contains("\nExec=\"/opt/Orvanta Apps/bin/Orvanta\"\n"));
  file.close();

  // The status comes from the file, not from what was asked.
  ASSERT_TRUE(file.open(QIODevice::Append));
  // Hidden=true marks a desktop entry as deleted, so the status must read as off although the file
  // is still there.
  file.write("Hidden=true\n");
  file.close();
  EXPECT_FALSE(Orvanta::LaunchAtLogin::isEnabled());

  model().setLaunchAtLogin(false);
  EXPECT_FALSE(model().isLaunchAtLoginEnabled());
  EXPECT_FALSE(QFile::exists(file.fileName()));
  // Removing an entry that no longer exists is not an error.
  model().setLaunchAtLogin(false);
  EXPECT_FALSE(model().errorMessage());
}

// The session lists the autostart entry with the launcher's name, comment
// and icon; only the command differs (the autostart one names the binary).
TEST_F(KeepAwakeTest, LaunchAtLoginEntryAgreesWithTheInstalledLauncherEntry) {
  const auto keys = [](const QByteArray& contents) {
    std::map<QByteArray, QByteArray> found;
    for (const auto& line : contents.split('\n')) {
      const auto equals = line.indexOf('=');
      // Splits at the first equals sign, so a value may contain more of them. Group headers and
      // blank lines have none (indexOf gives -1) and are skipped.
      if (equals > 0) found[line.left(equals)] = line.mid(equals + 1);
    }
    return found;
  };
  QFile installed(QStringLiteral(ORVANTA_SOURCE_DIR "/app/desktop-entry/com.kestrelwood.Tessarine.desktop"));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
  const auto launcher = keys(installed.readAll());
  model().launchAtLoginExecutable = QStringLiteral("/usr/bin/Orvanta");
  model().setLaunchAtLogin(true);
  QFile written(QString::fromStdString(Orvanta::LaunchAtLogin::entryPath().string()));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const auto autostart = keys(written.readAll());
  // Without this check, an icon missing from both files would compare as equal below.
  ASSERT_TRUE(launcher.contains("Icon"));
  for (const QByteArray key : {"Type", "Name", "Comment", "Icon", "Terminal"}) {
    EXPECT_EQ(autostart.contains(key) ? autostart.at(key) : QByteArray("(missing)"),
              launcher.contains(key) ? launcher.at(key) : QByteArray("(missing)"))
        << key.constData();
  }
}

TEST_F(KeepAwakeTest, LaunchAtLoginRefusesAnUnusableLocation) {
  // A relative path depends on the working directory, and a newline would break the Exec line in
  // two.
  for (const auto& executable : {QStringLiteral("relative/Orvanta"), QStringLiteral("/bin/Or\nvanta")}) {
    // Cleared on each pass, so the second path's error cannot be the first one's left over.
    model().setErrorMessage(std::nullopt);
    model().launchAtLoginExecutable = executable;
    model().setLaunchAtLogin(true);
    EXPECT_EQ(model().errorMessage(),
              QStringLiteral("Could not update Launch at Login: The application's location cannot be used to "
                             "start it."));
    EXPECT_FALSE(model().isLaunchAtLoginEnabled());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Orvanta::LaunchAtLogin::entryPath().string())));
  }
}

}  // namespace
}  // namespace OrvantaTest
