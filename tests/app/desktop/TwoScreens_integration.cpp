// Orvanta on an X server with two monitors side by side: both screens get
// their columns at the right places, below other windows, a screenshot is
// kept under test-artifacts/, and SIGTERM quits the application cleanly.
//
// The server is a private Xorg with the dummy driver: one 2880x1000 output
// split into the monitors LEFT (1600x1000+0+0) and RIGHT (1280x800+1600+0),
// which Qt reports as two screens (Xvfb and Xinerama do not).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "app/platform/UserDefaults.h"

namespace {

using namespace std::chrono_literals;

// The one mode is as wide as both monitors together (1600 + 1280 = 2880) and as high as the taller
// one. Its timings must fit the ranges above it: 240 MHz / 3000 is 80 kHz, and 80 kHz / 1030 is
// about 78 Hz.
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

// Only the exact value "true" counts; an unset variable or any other text means a developer's
// machine.
bool underCI() {
  const char* ci = std::getenv("CI");
  return ci && QString::fromLocal8Bit(ci) == "true";
}

// Filled by position in columnWindows, so the order of the fields matters.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  // The window-manager hints that keep it below normal windows.
  QString hints;
};

// Owns a private X server for each test and, once the test starts it, the application on that
// server. A skip or fatal failure in SetUp keeps the test body from running, but TearDown still
// runs.
class TwoScreenDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xorg", "xrandr", "xwininfo", "xprop", "import"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        // On CI a missing tool is a failure, so that the test cannot drop out unnoticed; elsewhere
        // it is only skipped.
        if (underCI()) FAIL() << tool << " is missing: scripts/setup installs it";
        GTEST_SKIP() << tool << " is missing; the two-screen test needs an Xorg dummy server";
      }
    }
    ASSERT_TRUE(folder_.isValid());
    for (int number = 90; number < 190; ++number) {
      // A display is taken as free only if neither its socket nor its lock file exists.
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
    xorg_.setProcessChannelMode(QProcess::MergedChannels);
    // Without -noreset the server would reset whenever its last client leaves, and the xrandr
    // calls below come and go before the application connects.
    xorg_.start(QStandardPaths::findExecutable("Xorg"),
                {display_, "-noreset", "-nolisten", "tcp", "-config", config.fileName(), "-logfile",
                 folder_.filePath("xorg.log")});
    ASSERT_TRUE(xorg_.waitForStarted(5000));
    // A started process does not accept clients yet; the socket shows that the server is
    // listening.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socket_); }, 15s)) << "the X server did not come up";
    // The geometry is pixels/millimetres for width and height, then the offset. LEFT takes the
    // only output, so RIGHT is defined with none.
    ASSERT_TRUE(tool("xrandr", {"--setmonitor", "LEFT", "1600/400x1000/250+0+0", "DUMMY0"}));
    ASSERT_TRUE(tool("xrandr", {"--setmonitor", "RIGHT", "1280/300x800/200+1600+0", "none"}));
  }

  // The application goes first, as a client of the server. The server is asked to end before it is
  // killed, which lets it remove the socket and lock file that SetUp looks at when choosing a
  // number.
  void TearDown() override {
    if (app_.state() != QProcess::NotRunning) {
      app_.kill();
      app_.waitForFinished(5000);
    }
    if (xorg_.state() != QProcess::NotRunning) {
      xorg_.terminate();
      if (!xorg_.waitForFinished(10000)) {
        xorg_.kill();
        xorg_.waitForFinished(5000);
      }
    }
  }

  // Asks every 100 ms and once more after the deadline. The deadline is not checked while a
  // condition is running, so a slow one can make the wait longer than the timeout.
  template <typename Condition>
  static bool waitFor(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      QThread::msleep(100);
    }
    return condition();
  }

  // Runs a command on the private display and returns its output. A failed start, a timeout of 20
  // seconds, a crash or a nonzero exit code gives nullopt and is recorded at once, so the test
  // fails even if the caller carries on.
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

  // The application's column windows by title, from xwininfo.
  std::map<QString, std::vector<WindowPlacement>> columnWindows() {
    std::map<QString, std::vector<WindowPlacement>> windows;
    const auto tree = tool("xwininfo", {"-root", "-tree"});
    if (!tree) return windows;
    // Captures the window's id and its title. The title does not name the screen, so the columns
    // of both screens gather under the same key.
    static const QRegularExpression line(R"re((0x[0-9a-f]+) "(Orvanta Desktop Dashboard (?:Left|Right))")re");
    for (auto match = line.globalMatch(*tree); match.hasNext();) {
      const auto found = match.next();
      const auto info = tool("xwininfo", {"-id", found.captured(1)});
      if (!info) continue;
      const auto number = [&](const char* label) {
        // The minus sign is optional because a window can stand left of or above the origin. A
        // label that is not found reads as 0.
        const QRegularExpression field(QString::fromLatin1(label) + R"(:\s+(-?\d+))");
        return field.match(*info).captured(1).toInt();
      };
      const auto hints = tool("xprop", {"-id", found.captured(1), "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"});
      windows[found.captured(2)].push_back({number("Absolute upper-left X"), number("Absolute upper-left Y"),
                                            number("Width"), number("Height"),
                                            info->contains("Map State: IsViewable"), hints.value_or("")});
    }
    return windows;
  }

  QTemporaryDir folder_;
  QString display_;
  QString socket_;
  QProcess xorg_;
  QProcess app_;
};

TEST_F(TwoScreenDesktop, ColumnsStandOnBothScreensAndTheApplicationQuitsCleanly) {
  const QString config = folder_.filePath("config");
  const QString data = folder_.filePath("data");
  const QString runtime = folder_.filePath("runtime");
  // Fresh folders keep the application away from the settings and data of whoever runs the test.
  for (const auto& path : {config, data, runtime}) ASSERT_TRUE(QDir().mkpath(path));
  // The XDG runtime directory must be accessible to its owner alone.
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  {
    // Both screens carry the desktop; white ink reads on the bare X background.
    auto defaults = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, config.toStdString());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set("desktopDisplayMode", QStringLiteral("mirror"));
    (*defaults)->set("usesDarkDesktopAppearance", true);
    // Written to disk before the application starts, as another process can read the settings only
    // from there.
    ASSERT_TRUE((*defaults)->synchronize().has_value());
  }

  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display_);
  // Set explicitly, so that a platform chosen in the surrounding environment does not apply.
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("XDG_CONFIG_HOME", config);
  environment.insert("XDG_DATA_HOME", data);
  environment.insert("XDG_RUNTIME_DIR", runtime);
  app_.setProcessEnvironment(environment);
  app_.start(ORVANTA_APP_PATH, {});
  ASSERT_TRUE(app_.waitForStarted(10000));

  std::map<QString, std::vector<WindowPlacement>> windows;
  const auto viewableColumns = [&] {
    // Kept outside the lambda: the checks below use the windows of the last poll.
    windows = columnWindows();
    int viewable = 0;
    for (const auto& [title, list] : windows) {
      for (const auto& window : list) viewable += window.viewable ? 1 : 0;
    }
    // Two columns on each of two screens. A fifth viewable window would fail as well.
    return viewable == 4;
  };
  ASSERT_TRUE(waitFor(viewableColumns, 30s)) << "four column windows did not appear";

  std::vector<int> leftXs, rightXs;
  for (const auto& window : windows["Orvanta Desktop Dashboard Left"]) leftXs.push_back(window.x);
  for (const auto& window : windows["Orvanta Desktop Dashboard Right"]) rightXs.push_back(window.x);
  // Sorted because xwininfo lists windows by stacking, not by position.
  std::ranges::sort(leftXs);
  std::ranges::sort(rightXs);
  // 24 points in from each screen's edges; the right corner by default.
  EXPECT_EQ(leftXs, (std::vector<int>{24, 1600 + 24}));
  // A column is 358 wide and ends 24 before its screen's right edge: 1600 - 358 - 24 = 1218 and
  // 2880 - 358 - 24 = 2498.
  EXPECT_EQ(rightXs, (std::vector<int>{1600 - 358 - 24, 1600 + 1280 - 358 - 24}));
  for (const auto& [title, list] : windows) {
    for (const auto& window : list) {
      EXPECT_EQ(window.width, 358) << title.toStdString();
      EXPECT_TRUE(window.hints.contains("_NET_WM_WINDOW_TYPE_DESKTOP")) << window.hints.toStdString();
      EXPECT_TRUE(window.hints.contains("_NET_WM_STATE_BELOW")) << window.hints.toStdString();
      EXPECT_EQ(window.y, 24) << title.toStdString();
      // An x below 1600 lies on LEFT. On RIGHT, with its 800 rows, a column starting at 24 can be
      // at most 776 high.
      const int screenHeight = window.x < 1600 ? 1000 : 800;
      EXPECT_LE(window.y + window.height, screenHeight) << title.toStdString();
    }
  }

  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  const auto screenshot = artifacts / "desktop-two-screens.png";
  // A picture left by an earlier run must not pass for this one's.
  std::filesystem::remove(screenshot);
  // Mapped is not yet painted: shoot until both right columns show their cards.
  const auto cardsDrawn = [&] {
    if (!tool("import", {"-window", "root", QString::fromStdString(screenshot.string())})) return false;
    const QImage image(QString::fromStdString(screenshot.string()));
    if (image.isNull()) return false;
    for (const auto& window : windows["Orvanta Desktop Dashboard Right"]) {
      // Samples every fourth pixel both ways, so a column 358 wide gives 90 samples a row and 200
      // lit ones need more than two full rows. The loops also stop at the image's edge, which
      // keeps pixel() within range.
      int lit = 0;
      for (int y = window.y; y < window.y + window.height && y < image.height(); y += 4) {
        for (int x = window.x; x < window.x + window.width && x < image.width(); x += 4) {
          if (qGray(image.pixel(x, y)) > 24) ++lit;
        }
      }
      if (lit < 200) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(cardsDrawn, 20s)) << "the right columns show no cards";
  EXPECT_GT(std::filesystem::file_size(screenshot), 0u);

  ::kill(static_cast<pid_t>(app_.processId()), SIGTERM);
  ASSERT_TRUE(app_.waitForFinished(20000)) << "Orvanta did not quit on SIGTERM";
  // A process that SIGTERM simply ended would be reported as CrashExit, so this holds only if the
  // application handled the signal and left by itself.
  EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app_.exitCode(), 0) << app_.readAllStandardError().toStdString();
  // The message of the check above is evaluated only when that check fails, so otherwise the
  // output is still unread here.
  const QString errors = QString::fromLocal8Bit(app_.readAllStandardError());
  EXPECT_FALSE(errors.contains("AddressSanitizer")) << errors.toStdString();
  // The undefined-behaviour sanitizer by default prints its report and lets the program go on, so
  // the exit code alone would not show it.
  EXPECT_FALSE(errors.contains("runtime error")) << errors.toStdString();
}

}  // namespace
