// Launch at login through the autostart entry under a temporary config home.
#include <QFile>

#include "app/shell/model/keepawake/KeepAwakeFixture.h"
#include "app/platform/LaunchAtLogin.h"

namespace OrvantaTest {
namespace {

// One entry is followed through its life: absent, written, switched off from outside, removed, and
// removed once more.
TEST_F(KeepAwakeTest, LaunchAtLoginWritesReadsBackAndRemovesTheEntry) {
  const auto entry = Orvanta::LaunchAtLogin::entryPath();
  // The entry sits exactly two levels below the config home, in one folder, so the test writes
  // under the temporary home.
  EXPECT_EQ(entry.parent_path().parent_path().string(), std::getenv("XDG_CONFIG_HOME"));
  EXPECT_FALSE(model().isLaunchAtLoginEnabled());

  // The space in this path makes the quotes in the Exec line necessary; without them the path
  // would be split into two arguments.
  model().launchAtLoginExecutable = QStringLiteral("/opt/Orvanta Apps/bin/Orvanta");
  model().setLaunchAtLogin(true);
  EXPECT_TRUE(model().isLaunchAtLoginEnabled());
  EXPECT_FALSE(model().errorMessage());
  QFile file(QString::fromStdString(entry.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray contents = file.readAll();
  EXPECT_TRUE(contents.startsWith("[Desktop Entry]\n"));
  // The line breaks on both sides make this match a whole line rather than part of one.
  EXPECT_TRUE(contents.contains("\nExec=\"/opt/Orvanta Apps/bin/Orvanta\"\n"));
  file.close();

  // The status comes from the file, not from what was asked.
  ASSERT_TRUE(file.open(QIODevice::Append));
  // In a desktop entry Hidden=true means the same as a deleted one, so the status turns off
  // although the file is still there.
  file.write("Hidden=true\n");
  file.close();
  EXPECT_FALSE(Orvanta::LaunchAtLogin::isEnabled());

  model().setLaunchAtLogin(false);
  EXPECT_FALSE(model().isLaunchAtLoginEnabled());
  EXPECT_FALSE(QFile::exists(file.fileName()));
  // With no file left to remove, turning it off again must not report an error.
  model().setLaunchAtLogin(false);
  EXPECT_FALSE(model().errorMessage());
}

// A relative path and one with a line break are both refused before anything is written: the error
// is shown, the status stays off and no file appears.
TEST_F(KeepAwakeTest, LaunchAtLoginRefusesAnUnusableLocation) {
  for (const auto& executable : {QStringLiteral("relative/Orvanta"), QStringLiteral("/bin/Or\nvanta")}) {
    // Clears the message of the round before, so the one checked below comes from this executable.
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
