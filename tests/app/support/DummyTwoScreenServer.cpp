#include "app/support/DummyTwoScreenServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace OrvantaTest {

namespace {

using namespace std::chrono_literals;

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

}  // namespace

QString DummyTwoScreenServer::missingTool(std::initializer_list<const char*> tools) {
  for (const char* tool : {"Xorg", "xrandr"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return QString::fromLatin1(tool);
  }
  for (const char* tool : tools) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return QString::fromLatin1(tool);
  }
  return {};
}

namespace {

// The PID an X server wrote into its display's lock file, if any.
qint64 lockHolder(int number) {
  QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
  if (!lock.open(QIODevice::ReadOnly)) return 0;
  return lock.readAll().trimmed().toLongLong();
}

}  // namespace

bool DummyTwoScreenServer::start(int firstDisplay) {
  if (!folder_.isValid()) {
    ADD_FAILURE() << "no temporary folder for the X server";
    return false;
  }
  QFile config(folder_.filePath("xorg.conf"));
  if (!config.open(QIODevice::WriteOnly) || config.write(xorgConfig) < 0) {
    ADD_FAILURE() << "cannot write " << config.fileName().toStdString();
    return false;
  }
  config.close();
  // Suites start servers side by side: two may pick the same free number.
  // The display is ours only once its lock names our server; a server that
  // lost the race exits, and the next number is tried.
  for (int number = firstDisplay; number < firstDisplay + 100; ++number) {
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
    display_ = QStringLiteral(":%1").arg(number);
    xorg_.process.setProcessChannelMode(QProcess::MergedChannels);
    xorg_.process.start(QStandardPaths::findExecutable("Xorg"),
                        {display_, "-noreset", "-nolisten", "tcp", "-config", config.fileName(), "-logfile",
                         folder_.filePath("xorg.log")});
    if (!xorg_.process.waitForStarted(5000)) {
      ADD_FAILURE() << "Xorg did not start";
      return false;
    }
    const qint64 pid = xorg_.process.processId();
    const bool ours = waitFor(
        [&] {
          return xorg_.process.state() == QProcess::NotRunning || (lockHolder(number) == pid && QFile::exists(socket));
        },
        20s);
    if (ours && xorg_.process.state() != QProcess::NotRunning) {
      return tool("xrandr", {"--setmonitor", "LEFT", "1600/400x1000/250+0+0", "DUMMY0"}) &&
             tool("xrandr", {"--setmonitor", "RIGHT", "1280/300x800/200+1600+0", "none"});
    }
    // Not ours in time (a crowded number, a server stuck at start): give it
    // up and try the next number.
    if (xorg_.process.state() != QProcess::NotRunning) {
      xorg_.process.kill();
      xorg_.process.waitForFinished(3000);
    }
  }
  display_.clear();
  ADD_FAILURE() << "no X server came up on a free display number";
  return false;
}

std::optional<QString> DummyTwoScreenServer::tool(const QString& program, const QStringList& arguments,
                                                  bool reportsFailure) const {
  QProcess process;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display_);
  // The X tools convert window names to their locale's encoding: in the C
  // locale (a CI job, a unit with no LANG) xwininfo prints a failed
  // conversion for every name that is not ASCII ("Add Media…"). The program
  // needs no locale of its own for this, Qt reads and sets names in UTF-8.
  environment.insert("LC_ALL", "C.UTF-8");
  process.setProcessEnvironment(environment);
  process.start(QStandardPaths::findExecutable(program), arguments);
  if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (reportsFailure) {
      ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    }
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<XWindow> DummyTwoScreenServer::windows(const QString& titlePrefix) const {
  std::vector<XWindow> found;
  // xwininfo reads the tree and then each window's name, so a window closed
  // in between fails the whole listing: read it again.
  std::optional<QString> tree;
  for (int attempt = 0; attempt < 5 && !tree; ++attempt) tree = tool("xwininfo", {"-root", "-tree"}, attempt == 4);
  if (!tree) return found;
  const QRegularExpression line(
      QStringLiteral(R"re((0x[0-9a-f]+) "(%1[^"]*)")re").arg(QRegularExpression::escape(titlePrefix)));
  for (auto match = line.globalMatch(*tree); match.hasNext();) {
    const auto window = match.next();
    // A window may go between the tree and its query (a closed dialog).
    const auto info = tool("xwininfo", {"-id", window.captured(1)}, false);
    if (!info) continue;
    const auto number = [&](const char* label) {
      const QRegularExpression field(QString::fromLatin1(label) + R"(:\s+(-?\d+))");
      return field.match(*info).captured(1).toInt();
    };
    found.push_back({window.captured(1), window.captured(2), number("Absolute upper-left X"),
                     number("Absolute upper-left Y"), number("Width"), number("Height"),
                     info->contains("Map State: IsViewable")});
  }
  return found;
}

std::optional<QProcessEnvironment> DummyTwoScreenServer::applicationEnvironment() const {
  const QString config = configHome();
  const QString data = dataHome();
  const QString runtime = folder_.filePath("runtime");
  for (const auto& path : {config, data, runtime}) {
    if (!QDir().mkpath(path)) {
      ADD_FAILURE() << "cannot make " << path.toStdString();
      return std::nullopt;
    }
  }
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display_);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("XDG_CONFIG_HOME", config);
  environment.insert("XDG_DATA_HOME", data);
  environment.insert("XDG_RUNTIME_DIR", runtime);
  // The software GL rasteriser starts a thread per core in every program;
  // suites run side by side and share the cores.
  if (!environment.contains("LP_NUM_THREADS")) environment.insert("LP_NUM_THREADS", "2");
  PrivateBus::giveSessionBus(environment, sessionBus_);
  return environment;
}

std::optional<QString> DummyTwoScreenServer::runChildTests(const QString& childVariable, const QString& filter,
                                                           const QProcessEnvironment& extra, int timeoutMs) const {
  auto environment = applicationEnvironment();
  if (!environment) return std::nullopt;
  environment->insert(childVariable, "1");
  for (const auto& key : extra.keys()) environment->insert(key, extra.value(key));
  const QString asan = environment->value("ASAN_OPTIONS");
  environment->insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
  QProcess child;
  child.setProcessEnvironment(*environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
  if (!child.waitForStarted(10000)) {
    ADD_FAILURE() << "the child run did not start";
    return std::nullopt;
  }
  const bool finished = child.waitForFinished(timeoutMs);
  const QString output = QString::fromLocal8Bit(child.readAll());
  if (!finished) {
    child.kill();
    child.waitForFinished(5000);
    ADD_FAILURE() << "the child run did not finish:\n" << output.toStdString();
    return std::nullopt;
  }
  if (child.exitCode() != 0) {
    ADD_FAILURE() << "the child run failed:\n" << output.toStdString();
    return std::nullopt;
  }
  return output;
}

}  // namespace OrvantaTest
