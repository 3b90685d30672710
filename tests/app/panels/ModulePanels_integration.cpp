// Orvanta on an X server with two monitors side by side, driven with the
// pointer and the keyboard: a card expands into its own window and Escape
// collapses it; Rado Redozuz fills the screen under the pointer, the columns
// step aside, and Escape brings them back where they stood. A screenshot of
// Rado Redozuz is kept under test-artifacts/.
//
// The server is a private Xorg with the dummy driver: one 2880x1000 output
// split into the monitors LEFT (1600x1000+0+0) and RIGHT (1280x800+1600+0).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/platform/UserDefaults.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace std::chrono_literals;

// The mode has to lie within the monitor's ranges. A 240 MHz clock over 3000 total columns gives
// 80 kHz horizontally, and over 1030 total lines about 78 Hz vertically, inside 5-1000 kHz and
// 5-200 Hz.
constexpr const char* xorgConfig = R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "2880x1000" 240.0 2880 2900 2920 3000 1000 1010 1020 1030
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "2880x1000"
  EndSubSection
EndSection
)";

// Where the first card's title and its Rado Redozuz button sit in a column.
constexpr int cardTitleX = 49, cardTitleY = 60;
// These offsets count from the column window's top left corner and are added to its position
// before a click, so they must follow any change to the card's layout.
constexpr int radoRedozuzButtonX = 330, radoRedozuzButtonY = 64;

// A window as xwininfo and xprop report it, in root coordinates. Equality looks at the frame
// alone: a column that returns under another id still equals the earlier one if it stands in the
// same place at the same size.
struct Window {
  QString id;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  QString type;
  friend bool operator==(const Window& a, const Window& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
};

// Gives each test its own X server and drives it through command line tools, each started as a
// separate process on display_.
class ModulePanelsOnTwoScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing tool fails the test in CI, where it is expected to be installed, and skips it
    // elsewhere.
    for (const char* tool : {"Xorg", "xrandr", "xwininfo", "xprop", "xdotool", "import"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        if (OrvantaTest::runsInCI()) FAIL() << tool << " is missing: scripts/setup installs it";
        GTEST_SKIP() << tool << " is missing; this test needs an Xorg dummy server and xdotool";
      }
    }
    ASSERT_TRUE(folder_.isValid());
    // Takes the lowest number from 104 to 203 with neither a socket nor a lock file, which keeps
    // clear of servers already running.
    for (int number = 104; number < 204; ++number) {
      if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
          !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
        display_ = QStringLiteral(":%1").arg(number);
        socket_ = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        break;
      }
    }
    ASSERT_FALSE(display_.isEmpty()) << "no free display number";
    QFile config(folder_.filePath("xorg.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(xorgConfig);
    config.close();
    xorg_.process.setProcessChannelMode(QProcess::MergedChannels);
    // Without -noreset the server would reset when its last client disconnects. Each xrandr call
    // below is such a client, so the monitors it defines could be lost before the application
    // starts.
    xorg_.process.start(QStandardPaths::findExecutable("Xorg"),
                        {display_, "-noreset", "-nolisten", "tcp", "-config", config.fileName(), "-logfile",
                         folder_.filePath("xorg.log")});
    ASSERT_TRUE(xorg_.process.waitForStarted(5000));
    // A started process is not yet a server that accepts clients; the socket's appearance is the
    // sign that the tools can connect.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socket_); }, 15s)) << "the X server did not come up";
    // The geometry is width/mm x height/mm + x + y. The single output goes to LEFT, so RIGHT is
    // defined with "none"; together they span 1600 + 1280 = 2880 pixels.
    ASSERT_TRUE(tool("xrandr", {"--setmonitor", "LEFT", "1600/400x1000/250+0+0", "DUMMY0"}));
    ASSERT_TRUE(tool("xrandr", {"--setmonitor", "RIGHT", "1280/300x800/200+1600+0", "none"}));
  }

  // Polls every 100 ms and checks once more after the deadline, so a change during the last sleep
  // still counts. A slow condition can overrun the timeout, since it is never interrupted. Callers
  // also use the condition to store the last result they saw.
  template <typename Condition>
  static bool waitFor(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      QThread::msleep(100);
    }
    return condition();
  }

  // Runs a program on the test's display and returns its output. A timeout of 20 seconds, a crash
  // or a nonzero exit records a test failure and yields nullopt, even if the caller carries on.
  // Empty output is still a success, so ASSERT_TRUE on the result checks the run and not the text.
  std::optional<QString> tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    process.setProcessEnvironment(environment);
    process.start(QStandardPaths::findExecutable(program), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
      return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
  }

  // The application's windows whose title starts with `title`.
  std::vector<Window> windows(const QString& title) {
    std::vector<Window> found;
    const auto tree = tool("xwininfo", {"-root", "-tree"});
    if (!tree) return found;
    // The title is escaped to match literally, and any further text up to the closing quote is
    // allowed. The capture is the window's hexadecimal id.
    const QRegularExpression line(QStringLiteral(R"re((0x[0-9a-f]+) "%1[^"]*")re")
                                      .arg(QRegularExpression::escape(title)));
    for (auto match = line.globalMatch(*tree); match.hasNext();) {
      const QString id = match.next().captured(1);
      const auto info = tool("xwininfo", {"-id", id});
      if (!info) continue;
      // Reads the signed number after a label; an absent label gives 0. Matching is case
      // sensitive, so "Width" does not pick up the "Border width" line.
      const auto number = [&](const char* label) {
        const QRegularExpression field(QString::fromLatin1(label) + R"(:\s+(-?\d+))");
        return field.match(*info).captured(1).toInt();
      };
      found.push_back({id, number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                       number("Height"), info->contains("Map State: IsViewable"),
                       tool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).value_or("")});
    }
    return found;
  }

  // Keeps the windows on screen and orders them from left to right, because the tree's own order
  // is not by position and the test picks columns by index.
  std::vector<Window> viewable(const QString& title) {
    std::vector<Window> shown;
    for (const auto& window : windows(title)) {
      if (window.viewable) shown.push_back(window);
    }
    std::ranges::sort(shown, [](const Window& a, const Window& b) { return a.x < b.x; });
    return shown;
  }

  // Coordinates are those of the root window. A failed assertion here leaves only this helper, not
  // the test that called it.
  void click(int x, int y) {
    ASSERT_TRUE(tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(tool("xdotool", {"click", "1"}));
  }

  // Members are destroyed in reverse order: the application first, then the server it is connected
  // to, and last the folder holding their files.
  QTemporaryDir folder_;
  QString display_;
  QString socket_;
  OrvantaTest::ChildProcess xorg_;
  OrvantaTest::ChildProcess app_;
};

TEST_F(ModulePanelsOnTwoScreens, ExpandCollapseAndRadoRedozuzOnTheScreenUnderThePointer) {
  const QString config = folder_.filePath("config");
  const QString data = folder_.filePath("data");
  const QString runtime = folder_.filePath("runtime");
  for (const auto& path : {config, data, runtime}) ASSERT_TRUE(QDir().mkpath(path));
  // The XDG specification requires the runtime directory to be accessible by its owner alone.
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  {
    // The settings must be on disk before the application starts, so they are synchronized here
    // and the handle is released at the end of this block.
    auto defaults = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, config.toStdString());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set("desktopDisplayMode", QStringLiteral("mirror"));
    (*defaults)->set("usesDarkDesktopAppearance", true);
    ASSERT_TRUE((*defaults)->synchronize().has_value());
  }
  // The XDG paths keep the run away from the user's own settings and data, and xcb makes Qt use
  // the test's X server even within a Wayland session.
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display_);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("XDG_CONFIG_HOME", config);
  environment.insert("XDG_DATA_HOME", data);
  environment.insert("XDG_RUNTIME_DIR", runtime);
  app_.process.setProcessEnvironment(environment);
  app_.process.start(ORVANTA_APP_PATH, {});
  ASSERT_TRUE(app_.process.waitForStarted(10000));

  const QString columnTitle = QStringLiteral("Orvanta Desktop Dashboard");
  std::vector<Window> columns;
  // Each poll replaces the list, so afterwards it holds the very windows that met the condition.
  // They also serve as the reference for the comparison after Escape.
  ASSERT_TRUE(waitFor([&] { return (columns = viewable(columnTitle)).size() == 4; }, 30s))
      << "four column windows did not appear";
  // Sorted by x: the right column of the left screen is the second.
  const Window leftScreenRight = columns[1];
  // The last of the four is the rightmost column on the right screen. The two assertions below
  // confirm the split at x = 1600 before anything is clicked.
  const Window rightScreenRight = columns[3];
  ASSERT_LT(leftScreenRight.x, 1600);
  ASSERT_GE(rightScreenRight.x, 1600);

  // The first card's title expands it into its own window, centred on the
  // main screen, among the normal windows.
  const QString expandedTitle = QStringLiteral("Expanded Orvanta module");
  click(leftScreenRight.x + cardTitleX, leftScreenRight.y + cardTitleY);
  std::vector<Window> expanded;
  ASSERT_TRUE(waitFor([&] { return (expanded = viewable(expandedTitle)).size() == 1; }, 10s))
      << "the expanded window did not appear";
  // Centred on the 1600x1000 screen, a 720x520 window stands at (440, 240).
  EXPECT_EQ(expanded[0].x, (1600 - 720) / 2);
  EXPECT_EQ(expanded[0].y, (1000 - 520) / 2);
  EXPECT_EQ(expanded[0].width, 720);
  EXPECT_FALSE(expanded[0].type.contains("_NET_WM_WINDOW_TYPE_DESKTOP")) << expanded[0].type.toStdString();

  // Escape in it collapses the module.
  click(expanded[0].x + 360, expanded[0].y + 260);
  // xdotool sends the key to the window with the focus, hence the click in the middle of the panel
  // first.
  ASSERT_TRUE(tool("xdotool", {"key", "Escape"}));
  EXPECT_TRUE(waitFor([&] { return viewable(expandedTitle).empty(); }, 10s)) << "Escape did not collapse";

  // Rado Redozuz from a card on the right screen fills that screen.
  const QString fullTitle = QStringLiteral("Orvanta full desktop module");
  click(rightScreenRight.x + radoRedozuzButtonX, rightScreenRight.y + radoRedozuzButtonY);
  std::vector<Window> full;
  ASSERT_TRUE(waitFor([&] { return (full = viewable(fullTitle)).size() == 1; }, 10s))
      << "the Rado Redozuz panel did not appear";
  // The panel must match the RIGHT monitor exactly, 1280x800+1600+0, and not the whole 2880-pixel
  // root.
  EXPECT_EQ(full[0].x, 1600);
  EXPECT_EQ(full[0].y, 0);
  EXPECT_EQ(full[0].width, 1280);
  EXPECT_EQ(full[0].height, 800);
  EXPECT_TRUE(full[0].type.contains("_NET_WM_WINDOW_TYPE_DESKTOP")) << full[0].type.toStdString();
  // This asks only that no column is viewable; the windows may still exist unmapped.
  EXPECT_TRUE(waitFor([&] { return viewable(columnTitle).empty(); }, 10s)) << "the columns stayed on screen";

  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  // Gives the panel half a second to draw before the root window, with both monitors, is captured.
  QThread::msleep(500);
  EXPECT_TRUE(tool("import", {"-window", "root", QString::fromStdString((artifacts / "rado-redozuz.png").string())}));

  // Escape ends it, and the columns come back where they stood.
  click(full[0].x + 640, full[0].y + 400);
  ASSERT_TRUE(tool("xdotool", {"key", "Escape"}));
  EXPECT_TRUE(waitFor([&] { return viewable(fullTitle).empty(); }, 10s)) << "Escape did not end Rado Redozuz";
  std::vector<Window> after;
  // A failure here does not end the test, so the shutdown checks below still run.
  EXPECT_TRUE(waitFor([&] { return (after = viewable(columnTitle)).size() == 4; }, 10s));
  EXPECT_EQ(after, columns);

  ::kill(static_cast<pid_t>(app_.process.processId()), SIGTERM);
  // SIGTERM has to lead to an ordinary exit with code 0, not to death by the signal.
  ASSERT_TRUE(app_.process.waitForFinished(20000)) << "Orvanta did not quit on SIGTERM";
  EXPECT_EQ(app_.process.exitCode(), 0);
  // Sanitizer reports go to standard error. In a build without sanitizers these two checks have
  // nothing of theirs to find.
  const QString errors = QString::fromLocal8Bit(app_.process.readAllStandardError());
  EXPECT_FALSE(errors.contains("AddressSanitizer")) << errors.toStdString();
  EXPECT_FALSE(errors.contains("runtime error")) << errors.toStdString();

  // The expanded window's frame was kept, in desktop points (y up).
  auto stored = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, config.toStdString());
  ASSERT_TRUE(stored.has_value());
  // With y pointing up, the lower edge is 1000 - 240 - 520 = 240, the same number as the top
  // offset because the window is centred.
  EXPECT_EQ((*stored)->string("desktopExpandedModulePanelFrame"), QStringLiteral("{{440, 240}, {720, 520}}"));
}

}  // namespace
