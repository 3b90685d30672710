#pragma once
// EditorMenuTest with the application's sound on a private null sink, and
// parec to record its monitor; the application stops before the server.
#include <QStandardPaths>

#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace OrvantaTest {

class EditorSoundTest : public EditorMenuTest {
 protected:
  // The private sound server as a part of this fixture rather than its base.
  struct SoundServer : PrivateSoundServerTest {
    void start() { SetUp(); }
    void stop() { TearDown(); }
    void TestBody() override {}
    using PrivateSoundServerTest::recordTheSinkMonitor;
  };

  // From SetUp, with the suite's first display.
  void startServerAndSound(int firstDisplay) {
    startServer({"xwininfo", "xdotool", "import"}, firstDisplay);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    sound_.start();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
  }
  void stopApplication() { endApplication(); }
  void TearDown() override {
    stopApplication();
    recorder_.process.kill();
    recorder_.process.waitForFinished(5000);
    sound_.stop();
  }

  SoundServer sound_;
  // In this order: the recorder stops before what it writes into goes.
  QByteArray recorded_;
  ChildProcess recorder_;
};

}  // namespace OrvantaTest
