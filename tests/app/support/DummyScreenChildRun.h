#pragma once
// Runs this executable's tests matching `filter` a second time as a child on
// `server`, with `variable` set so that they know they are that run. Mesa's
// software driver leaves allocations of its own at exit, so the child's leak
// check is off (the unit suites check leaks). The child's skip (no OpenGL
// 3.3 core context) skips here too, except under CI.
#include <QString>

#include <gtest/gtest.h>

#include "app/support/DummyTwoScreenServer.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

inline void runChildOnDummyScreens(DummyTwoScreenServer& server, const char* variable, const QString& filter,
                                   int expectedTests, int timeoutMs = 90'000) {
  const auto run = server.runChildTests(variable, filter, {}, timeoutMs);
  ASSERT_TRUE(run);
  const QString& output = *run;
  if (output.contains("[  SKIPPED ]") && !runsInCI()) {
    GTEST_SKIP() << "the dummy server gave no OpenGL 3.3 core context:\n" << output.toStdString();
  }
  const QString passed = QStringLiteral("[  PASSED  ] %1 test%2.").arg(expectedTests).arg(expectedTests == 1 ? "" : "s");
  EXPECT_TRUE(output.contains(passed)) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
}

// The parent run's opening: the dummy server started from `firstDisplay`,
// or a skip (a failure under CI) where a tool is missing.
class DummyScreensParentRun : public ::testing::Test {
 protected:
  void start(const char* variable, std::initializer_list<const char*> tools, int firstDisplay) {
    if (!qEnvironmentVariableIsEmpty(variable)) GTEST_SKIP() << "the second run";
    const QString missing = DummyTwoScreenServer::missingTool(tools);
    if (!missing.isEmpty()) {
      if (runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    ASSERT_TRUE(server_.start(firstDisplay));
  }

  DummyTwoScreenServer server_;
};

}  // namespace OrvantaTest
