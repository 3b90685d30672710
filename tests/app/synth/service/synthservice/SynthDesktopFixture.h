#pragma once
// Orvanta itself on the two-screen dummy X server with a private sound
// server whose sink's monitor is recorded, the synthesizer its only card:
// the start with the suite's own settings, xdotool and the windows, quit.
#include <gtest/gtest.h>

#include <QThread>
#include <csignal>
#include <functional>

#include "TestPaths.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/TestProcesses.h"
#include "tests/app/synth/service/synthservice/SynthSoundFixture.h"

namespace OrvantaTest {

class SynthOnlyDesktopTest : public SynthServiceOnPrivateSoundServer {
 protected:
  // `tools` beside xwininfo and xdotool; `firstDisplay` unless the run moves it.
  void startScreens(std::initializer_list<const char*> tools, int firstDisplay) {
    const QString missing = DummyTwoScreenServer::missingTool(tools);
    if (!missing.isEmpty()) {
      if (runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    bool moved = false;
    const int movedDisplay = qEnvironmentVariableIntValue("ORVANTA_TEST_FIRST_DISPLAY", &moved);
    ASSERT_TRUE(screens_.start(moved ? movedDisplay : firstDisplay));
  }

  // With `settings` written first (none: the ones already there), dark,
  // every other module off.
  void launch(const std::function<void(Orvanta::UserDefaults&)>& settings) {
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    environment->insert("PULSE_SERVER", "unix:" + socketPath_);
    if (settings) {
      auto defaults =
          Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, screens_.configHome().toStdString());
      ASSERT_TRUE(defaults.has_value());
      auto& d = **defaults;
      d.set("usesDarkDesktopAppearance", true);
      d.set("tessarineHasShownShowDesktopShortcutRecommendation", true);
      for (const char* key : {"showsClockModule",           "showsTemperatureModule",     "showsSystemMetricsModule",
                              "showsCalculatorModule",      "showsAudioVisualizerModule", "showsAudioRecorderModule",
                              "showsDJDeckModule",          "showsVideoEditorModule",     "showsImageEditorModule",
                              "showsRorirEvizarModule",     "showsDivaderaArenaModule",   "showsRadaRozevModule",
                              "showsMoonLanderModule",      "showsWeatherModule",         "showsMoonModule",
                              "showsTidesModule",           "showsEarthquakesModule",     "showsFlightTrackerModule",
                              "showsXFeedModule",           "showsPodcastsModule",        "showsCalendarModule",
                              "showsNotepadModule",         "showsTodoListModule",        "showsAIChatModule",
                              "showsVocabularyStudyModule", "showsDocumentsModule",       "showsModelViewerModule"}) {
        d.set(QString::fromLatin1(key), false);
      }
      d.set("showsSynthesizerModule", true);
      settings(d);
      ASSERT_TRUE(d.synchronize().has_value());
    }
    app_.process.setProcessEnvironment(*environment);
    app_.process.start(applicationPath(), {});
    ASSERT_TRUE(app_.process.waitForStarted(10'000));
  }

  static QString applicationPath() {
    const QString chosen = qEnvironmentVariable("ORVANTA_TEST_APP_PATH");
    return chosen.isEmpty() ? QStringLiteral(ORVANTA_APP_PATH) : chosen;
  }

  std::optional<QString> tool(const QStringList& arguments) { return screens_.tool("xdotool", arguments); }
  std::vector<XWindow> viewable(const QString& title) {
    std::vector<XWindow> shown;
    for (const auto& window : screens_.windows(title)) {
      if (window.viewable) shown.push_back(window);
    }
    return shown;
  }
  // Root coordinates.
  void click(int x, int y) {
    ASSERT_TRUE(tool({"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(tool({"click", "1"}));
  }

  void quit() {
    ::kill(static_cast<pid_t>(app_.process.processId()), SIGTERM);
    ASSERT_TRUE(app_.process.waitForFinished(20'000)) << "Orvanta did not quit on SIGTERM";
    EXPECT_EQ(app_.process.exitCode(), 0) << app_.process.readAllStandardError().toStdString();
  }

  DummyTwoScreenServer screens_;
  ChildProcess app_;
};

}  // namespace OrvantaTest
