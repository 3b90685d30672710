// The assistant operates the desktop on an X server with two monitors: a
// scripted loopback provider answers three chat turns with control calls
// that hide the notepad, expand the clock and hide the desktop's modules, a
// fourth with a refused setting and a fifth that generates a wallpaper scene
// (which Settings then offers and the wallpaper scope reads back); after
// each turn the windows show the change (or, after the refusal, that nothing
// changed), and the provider
// receives the reply or the refusal's text as the tool result. A screenshot
// of the expanded clock is kept under test-artifacts/.
//
// The chat module's views, which send messages in the program, are not
// built yet: the test process itself runs the application's model, desktop
// and chat session on the dummy server (a second run of this executable,
// on the xcb platform), wired as the application wires them, and reports
// each step to the first run, which reads the windows from the X server.
#include "TestPaths.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "AssistantDrivenModel.h"
#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIModuleControlTextSources.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/common/DesktopModule.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/shell/settings/AnimatedWallpaperSettings.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/EventWait.h"
#include "app/support/GUIStalls.h"
#include "app/support/TestProcesses.h"
#include "app/support/RecordedReplyServer.h"

namespace {

using namespace std::chrono_literals;
using namespace Orvanta;
using OrvantaTest::waitFor;

constexpr const char* childVariable = "ORVANTA_MODULE_CONTROL_DESKTOP";
const QString columnTitle = QStringLiteral("Orvanta Desktop Dashboard");
const QString expandedTitle = QStringLiteral("Expanded Orvanta module");

// One turn of the script: the user's words and the control call the
// provider answers them with.
struct ScriptedTurn {
  const char* step;
  const char* text;
  const char* module;
  const char* command;
  const char* arguments;
  const char* toolResult;  // what the provider must receive back
};

const ScriptedTurn script[] = {
    {"hide", "hide the notepad", "notepad", "hide", "{}", "Notepad: hidden, right, compact."},
    {"expand", "open the clock big", "clock", "expand", "{}", "Clock: visible, left, expanded."},
    {"setting", "hide my desktop modules", "app", "configure", R"({"desktop_visible":false})",
     "desktop_visible=false, dark_appearance=true"},
    {"refused", "show them again, fully tinted", "app", "configure", R"({"desktop_visible":true,"tint_opacity":2})",
     "Invalid app action: tint_opacity must be 0.05...0.8"},
    {"wallpaper", "make me a calm starfield wallpaper", "wallpaper", "generate",
     R"({"name":"Calm starfield","background":"#050a1e","layers":[)"
     R"({"shape":"star","color":"#ffffff","count":40,"size":0.01,"motion":"still"},)"
     R"({"shape":"circle","color":"#3355aa","count":3,"size":0.2,"motion":"pulse"}]})",
     "Wallpaper saved locally. Animated wallpaper enabled: true; animation: aiGenerated; speed: 0.45; opacity: 0.65."},
};

// Every built-in module hidden but the clock (left) and the notepad (right).
void onlyClockAndNotepad(UserDefaults& defaults) {
  for (const auto& keys : Settings::moduleSettingKeys()) {
    const DesktopModule module = keys.module;
    defaults.set(keys.visibilityKey, module == DesktopModule::clock || module == DesktopModule::notepad);
  }
  defaults.set("clockSide", QStringLiteral("left"));
  defaults.set("notepadSide", QStringLiteral("right"));
  defaults.set("desktopDisplayMode", QStringLiteral("mirror"));
  defaults.set("usesDarkDesktopAppearance", true);
  defaults.set("tessarineHasShownShowDesktopShortcutRecommendation", true);
}

// The second run: the application's pieces on the dummy server.
TEST(ModuleControlDesktop, RunsTheScriptedTurns) {
  if (qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "started by ModuleControlOnTwoScreens";
  OrvantaTest::RecordedReplyServer provider;
  ASSERT_TRUE(provider.start());
  overrideProviderBaseURLForTesting(provider.baseURL());
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, qEnvironmentVariable("XDG_CONFIG_HOME").toStdString());
  ASSERT_TRUE(defaults.has_value());
  QTemporaryDir workspace;

  // As the application makes them, with the desktop.
  OrvantaTest::AssistantDrivenModel application(**defaults, workspace.path().toStdString());
  QtScreenProvider screens;
  AppDelegate delegate(**defaults, screens);
  delegate.connect(*application.model);
  // From the first column on, a stall of the GUI thread over half a second fails the run.
  ASSERT_TRUE(OrvantaTest::firstColumnShown());
  const OrvantaTest::LongStallCheck stalls;

  for (const auto& turn : script) {
    provider.requests.clear();
    provider.responses = {
        {200, "application/json", OrvantaTest::moduleControlCallReply(turn.module, turn.command, turn.arguments)},
        {200, "application/json", OrvantaTest::doneReply}};
    ASSERT_TRUE(application.sendTurn(QString::fromUtf8(turn.text), 30000)) << turn.step;
    ASSERT_EQ(provider.requests.size(), 2) << turn.step;
    EXPECT_TRUE(provider.requests[1].body.contains(turn.toolResult))
        << turn.step << ": " << provider.requests[1].body.toStdString();
    if (QByteArray(turn.step) == "wallpaper") {
      // The settings' section offers the new scene by its name, and the
      // wallpaper scope reads the status back.
      AppModel& model = *application.model;
      std::unique_ptr<QWidget> section(animatedWallpaperSection(model, nullptr));
      const auto* picker = section->findChild<QComboBox*>("animationPicker");
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->currentText(), QStringLiteral("AI Generated"));
      const auto* name = section->findChild<QLabel*>("generatedSceneName");
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->text(), QStringLiteral("Calm starfield"));
      const AIModuleControlTextSources texts(&model);
      const auto snapshot = captureAIAppDataSnapshot(model, QDateTime::currentDateTime(),
                                                     AIAppDataScopeSet{AIAppDataScope::wallpaper},
                                                     QTimeZone::systemTimeZone(), &texts);
      ASSERT_TRUE(snapshot.sections.contains(AIAppDataScope::wallpaper));
      EXPECT_TRUE(snapshot.sections.at(AIAppDataScope::wallpaper).startsWith(animatedWallpaperStatusText(model)));
    }
    // Let the desktop lay itself out, then hand over to the first run.
    QTest::qWait(1500);
    std::printf("STEP %s\n", turn.step);
    std::fflush(stdout);
    ASSERT_TRUE(OrvantaTest::waitUntil([] { return OrvantaTest::lineOnStandardInput(0); }, std::chrono::minutes(3)))
        << "the first run did not say to go on";
  }
  overrideProviderBaseURLForTesting({});
}

std::vector<OrvantaTest::XWindow> viewable(const OrvantaTest::DummyTwoScreenServer& server, const QString& title) {
  std::vector<OrvantaTest::XWindow> shown;
  for (const auto& window : server.windows(title)) {
    if (window.viewable) shown.push_back(window);
  }
  return shown;
}

class ModuleControlOnTwoScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"xwininfo", "import"});
    if (!missing.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    if (!qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "the second run";
    ASSERT_TRUE(server_.start(121));
  }

  // Waits for the second run's next "STEP name" line.
  bool reached(const char* step) {
    const QByteArray expected = QByteArray("STEP ") + step;
    return waitFor(
        [&] {
          desktop_.waitForReadyRead(100);
          while (desktop_.canReadLine()) {
            const QByteArray line = desktop_.readLine().trimmed();
            if (line == expected) return true;
          }
          return desktop_.state() == QProcess::NotRunning && !desktop_.canReadLine() ? (failed_ = true) : false;
        },
        60s) && !failed_;
  }
  void next() { desktop_.write("next\n"); }

  OrvantaTest::DummyTwoScreenServer server_;
  QProcess desktop_;
  bool failed_ = false;
};

TEST_F(ModuleControlOnTwoScreens, TheAssistantHidesExpandsAndConfiguresAndARefusalChangesNothing) {
  auto environment = server_.applicationEnvironment();
  ASSERT_TRUE(environment);
  {
    auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, server_.configHome().toStdString());
    ASSERT_TRUE(defaults.has_value());
    onlyClockAndNotepad(**defaults);
    ASSERT_TRUE((*defaults)->synchronize().has_value());
  }
  environment->insert(childVariable, "1");
  // The generated wallpaper draws through OpenGL, and Mesa's software driver
  // leaves allocations of its own at exit: the child's leak check is off
  // (the unit suites check leaks).
  const QString asan = environment->value("ASAN_OPTIONS");
  environment->insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
  desktop_.setProcessEnvironment(*environment);
  desktop_.setProcessChannelMode(QProcess::SeparateChannels);
  desktop_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ModuleControlDesktop.*"});
  ASSERT_TRUE(desktop_.waitForStarted(10000));

  // Both screens show a left (clock) and a right (notepad) column.
  std::vector<OrvantaTest::XWindow> columns;
  ASSERT_TRUE(waitFor([&] { return (columns = viewable(server_, columnTitle)).size() == 4; }, 30s))
      << "four column windows did not appear";

  ASSERT_TRUE(reached("hide")) << desktop_.readAllStandardError().toStdString();
  EXPECT_TRUE(waitFor([&] { return viewable(server_, columnTitle + " Right").empty(); }, 10s))
      << "the notepad's column stayed";
  EXPECT_EQ(viewable(server_, columnTitle + " Left").size(), 2u);
  next();

  ASSERT_TRUE(reached("expand"));
  std::vector<OrvantaTest::XWindow> expanded;
  EXPECT_TRUE(waitFor([&] { return (expanded = viewable(server_, expandedTitle)).size() == 1; }, 10s))
      << "the clock did not expand";
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(server_.tool("import", {"-window", "root",
                                      QString::fromStdString((artifacts / "module-control-expanded.png").string())}));
  next();

  ASSERT_TRUE(reached("setting"));
  EXPECT_TRUE(waitFor([&] { return viewable(server_, columnTitle).empty(); }, 10s)) << "the columns stayed";
  next();

  ASSERT_TRUE(reached("refused"));
  QThread::msleep(500);
  EXPECT_TRUE(viewable(server_, columnTitle).empty()) << "a refused configure showed the columns";
  next();

  ASSERT_TRUE(reached("wallpaper"));
  next();

  ASSERT_TRUE(desktop_.waitForFinished(30000));
  const QString output = QString::fromLocal8Bit(desktop_.readAllStandardOutput() + desktop_.readAllStandardError());
  EXPECT_EQ(desktop_.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
