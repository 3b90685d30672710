// The system scene environment's reduce motion follows the desktop's
// "enable-animations", read at start and watched after. The key lives in
// a key file of the test's own, so a child run gets it from its first read
// of the one process-wide environment.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"

using namespace Orvanta;

namespace {

// Carries the key file's path to the child and also tells the two roles apart: the child test
// skips when it is empty, the parent test when it is set.
const char* const reduceMotionVariable = "ORVANTA_REDUCE_MOTION_KEYFILE";

// Rewrites the whole file. Leaving the function closes it, so the text is flushed before a caller
// starts the child or waits for the change.
bool writeAnimationsKey(const QString& keyfile, bool enabled) {
  QFile file(keyfile);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(QByteArray("[org/gnome/desktop/interface]\nenable-animations=") + (enabled ? "true" : "false") + "\n");
  return true;
}

}  // namespace

TEST(SceneReduceMotion, Child) {
  const QString keyfile = qEnvironmentVariable(reduceMotionVariable);
  if (keyfile.isEmpty()) GTEST_SKIP() << "runs only as the child of FollowsTheDesktopsAnimationSetting";
  const auto environment = systemSceneEnvironment();
  ASSERT_TRUE(environment->reducesMotion());
  // The spy is attached before the file changes, so the signal cannot slip past it.
  QSignalSpy changed(environment.get(), &ModuleSceneEnvironment::reducesMotionChanged);
  ASSERT_TRUE(writeAnimationsKey(keyfile, true));
  // Keeps the event loop running while it waits, which delivery of the change depends on.
  QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 20000);
  EXPECT_FALSE(environment->reducesMotion());
}

TEST(SceneReduceMotion, FollowsTheDesktopsAnimationSetting) {
  if (!qEnvironmentVariable(reduceMotionVariable).isEmpty()) GTEST_SKIP();
  if (!QFile::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml")))
    GTEST_SKIP() << "no GNOME interface schema";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString folder = home.path() + "/glib-2.0/settings";
  ASSERT_TRUE(QDir().mkpath(folder));
  // Animations start switched off, so the child's first read must already report reduced motion.
  ASSERT_TRUE(writeAnimationsKey(folder + "/keyfile", false));

  QProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  // GSettings' keyfile backend reads glib-2.0/settings/keyfile below XDG_CONFIG_HOME, hence the
  // folder layout above. The user's real settings stay untouched.
  environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
  environment.insert(QString::fromLatin1(reduceMotionVariable), folder + "/keyfile");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SceneReduceMotion.Child")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A skipped child also exits with 0, so the exit code alone would not prove that the test ran.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
