#pragma once
// Orvanta itself on the two-screen dummy X server with a private sound
// server whose sink's monitor is recorded, the synthesizer its only card:
// the start with the suite's own settings, xdotool and the windows, quit.
#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "TestPaths.h"
#include "app/support/AccessibleScreen.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/EventWait.h"
#include "app/support/ProgramQuit.h"
#include "app/support/TestProcesses.h"
#include "tests/app/synth/service/synthservice/SynthSoundFixture.h"

namespace OrvantaTest {

// The synthesizer card's own Rado Redozuz button, as assistive technology
// names it.
inline const QString synthFullDesktopButtonName = QStringLiteral("Open synthesizer in Rado Redozuz");

class SynthOnlyDesktopTest : public SynthServiceOnPrivateSoundServer {
 protected:
  // `tools` beside xwininfo and xdotool; `firstDisplay` unless the run moves it.
  void startScreens(std::initializer_list<const char*> tools, int firstDisplay) {
    startDummyScreens(screens_, tools, firstDisplay);
  }

  // With `settings` written first (none: the ones already there), dark,
  // every other module off.
  void launch(const std::function<void(Orvanta::UserDefaults&)>& settings) {
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    environment->insert("PULSE_SERVER", "unix:" + socketPath_);
    // Its controls are found where it shows them, as a screen reader finds them.
    ASSERT_TRUE(serveAccessibility(*environment));
    sessionBus_ = environment->value("DBUS_SESSION_BUS_ADDRESS");
    if (settings) {
      writeDesktopSettings(screens_, [&settings](Orvanta::UserDefaults& d) {
        showOnlyModule(d, "showsSynthesizerModule");
        settings(d);
      });
      if (HasFatalFailure()) return;
    }
    // Errors kept for quit's report.
    startApplication(app_, *environment, true);
  }

  std::optional<QString> tool(const QStringList& arguments) { return screens_.tool("xdotool", arguments); }
  // Where the program shows the object named `name` (in the window titled
  // `window`, of `role`, when given), in root coordinates, once it does.
  // The place once it has held still for a second: a column lays its
  // cards out again (a name's line, the option buttons' own) a while after
  // it shows, later on a loaded machine.
  std::optional<QRect> shown(const QString& name, const QString& window = {}, const QString& role = {}) {
    AccessibleScreen screen(sessionBus_);
    std::optional<QRect> place;
    (void)waitFor([&] { return (place = screen.find(name, window, role)).has_value(); }, std::chrono::seconds(30));
    if (place) (void)waitUntilSteady([&] { return place = screen.find(name, window, role); }, std::chrono::seconds(1),
                                     std::chrono::seconds(20));
    return place;
  }
  // Whether the program's settings file comes to hold `key` (at `value`, when
  // given): it writes a change a moment after it was made. Events run while
  // it waits, so the monitor's recording goes on.
  bool storedSoon(const char* key, const std::optional<nlohmann::json>& value = std::nullopt) {
    const auto file = std::filesystem::path(screens_.configHome().toStdString()) /
                      (Orvanta::UserDefaults::standardSuiteName.toStdString() + ".json");
    return QTest::qWaitFor(
        [&] {
          std::ifstream in(file);
          const auto stored = nlohmann::json::parse(in, nullptr, false);
          return stored.is_object() && stored.contains(key) && (!value || stored[key] == *value);
        },
        20'000);
  }
  std::vector<XWindow> viewable(const QString& title) { return viewableWindows(screens_, title); }
  // Root coordinates.
  void click(int x, int y) {
    ASSERT_TRUE(tool({"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(tool({"click", "1"}));
  }

  void quit() {
    ASSERT_TRUE(quitsOnSIGTERM(app_.process, [this] { return programErrors(); }));
  }

  // What the program wrote to its standard error; a suite that sends it to a
  // file gives that file's text.
  virtual QString programErrors() { return QString::fromLocal8Bit(app_.process.readAllStandardError()); }

  DummyTwoScreenServer screens_;
  QString sessionBus_;
  ChildProcess app_;
};

}  // namespace OrvantaTest
