// Orvanta: parses the arguments and starts the shell.
#include <QApplication>
#include <QCommandLineParser>

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

#include "app/chat/AIChatModuleViews.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/runtime/LoadRelocations.h"
#include "app/platform/threads/SeparateArenaWorker.h"
#include "app/platform/desktop/SingleInstance.h"
#include "app/platform/runtime/SoftwareRasteriser.h"
#include "app/platform/stall/EarlyPoolThreads.h"
#include "app/platform/media/BoundedPicture.h"
#include "app/platform/stall/StallMonitor.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/shell/lifecycle/OrvantaApp.h"
#include "app/system/SystemModuleViews.h"

namespace {

void describe(QCommandLineParser& parser) {
  QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("kestrelwood.com"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
  parser.setApplicationDescription(QStringLiteral("Modules on the desktop of every screen."));
  parser.addHelpOption();
  parser.addVersionOption();
}

bool hasArgument(int argc, char* argv[], std::string_view name) {
  for (int i = 1; i < argc; ++i) {
    if (name == argv[i]) return true;
  }
  return false;
}

// The desktop's windows are placed through X11 alone. Without a reachable
// X server Qt would abort in its platform plugin.
bool reachesXServer(int argc, char* argv[]) {
  if (hasArgument(argc, argv, "-platform") || hasArgument(argc, argv, "-display")) return true;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// Fontconfig's configuration and font caches and ICU's date data take
// milliseconds to load and are shared by every thread: they load here while
// Qt connects to the display, before the first column's text needs them.
void warmUpSharedCaches() {
  FcInit();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::getDefault();
  const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  const icu::SimpleDateFormat format(icu::UnicodeString(u"HH:mm"), locale, status);
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
}

// A point of the launch the warm-up waits for. A library's load holds the
// dynamic loader's lock, which every thread the GUI thread starts waits for
// (on the way to the first column it starts one every millisecond or two),
// and while it makes the other columns it takes the lock itself.
class LaunchGate {
 public:
  void open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // False when the program ends first.
  bool wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    return opened_.wait(lock, stop, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any opened_;
  bool open_ = false;
};

// Made while the services are, in the order they need them: the session
// bus's connection (the accessibility bridge's first use, in the first
// column) and GIO's settings backend (the delegate reads it). Once every
// column has its first frame: the network's TLS and proxy set-up, which a
// card needs as it is made (its first request) and whose libraries took the
// GUI thread's cores and the loader's lock while it made the other columns.
// ALSA's sequencer loads with the synthesizer's first show.
void warmUpAroundTheFirstColumn(std::stop_token stop, LaunchGate& columnsFramed) {
  Orvanta::preloadSessionBus();
  Orvanta::preloadDesktopInterfaceSettings();
  if (!columnsFramed.wait(stop)) return;
  Orvanta::preloadNetworkSetUp();
}

// The icon font's read and its glyphs' outlines, before the first column
// draws its header symbols; the font database's first fill comes with it.
void warmUpSymbolFonts() { Orvanta::loadSymbolFont(); }

}  // namespace

int main(int argc, char* argv[]) {
  // Before any thread reads the environment.
  Orvanta::capSoftwareRasteriserThreads();
  // glibc gives a thread that allocates while another holds an arena one of
  // its own, up to eight per core, and keeps the pages each once used: the
  // pool's, the services' and the wallpaper's threads kept 1.6 MiB of them
  // (4 MiB with the wallpaper running). Eight are shared; each thread's own
  // cache still takes its small allocations without a lock. The second goes
  // to the worker that decodes and encodes whole archives, and the threads
  // made next (the X connection's reader among them, which the GUI thread
  // waits on for every reply) take the others before any is shared: two
  // arenas put the reader beside that worker, whose allocations without
  // pause kept it from its lock for up to 0.8 s.
  mallopt(M_ARENA_MAX, 8);
  Orvanta::startSeparateArenaWorker();
  Orvanta::releaseLoadRelocations();
  // --version and --help need no display: answer them before the GUI starts.
  // Qt's own options (-platform, -display) are not known yet, so this pass
  // reports no errors; the second one, with the GUI's options taken out, does.
  {
    QCoreApplication arguments(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  }
  if (!reachesXServer(argc, argv)) {
    std::fputs("Orvanta: cannot open the X display: set DISPLAY to a running X server (or start Orvanta in a desktop "
               "session)\n",
               stderr);
    return 1;
  }
  Orvanta::setProcessPictureAllocationLimit();
  std::jthread warmUp(warmUpSharedCaches);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // Qt keeps compiled shaders in a disk cache whose every new entry it
  // writes and fsyncs on the GUI thread as a window first draws through
  // OpenGL (over half a second on a busy disk); the few shaders of the
  // windows' composition compile in milliseconds.
  QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
  // Menu bars are drawn in their windows. Without this, the first one made
  // asks the session bus, blocking, whether a global menu bar runs.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  Orvanta::StallWatchedApplication<QApplication> application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrelwood.Tessarine"));
  // Done by now as a rule; a wrong argument exits below, which must not
  // pull the libraries from under it.
  warmUp.join();
  Orvanta::makeAnimationTimersEarly();
  QCommandLineParser parser;
  describe(parser);
  parser.process(application);
  LaunchGate columnsFramed;
  const std::jthread fontsWarmUp(warmUpSymbolFonts);
  const std::jthread columnsWarmUp(warmUpAroundTheFirstColumn, std::ref(columnsFramed));
  const std::jthread poolThreads = Orvanta::startPoolThreadsEarly();
  Orvanta::installSystemModuleViews();
  Orvanta::installAIChatModuleViews();
  // Every build watches the GUI thread: a stall is logged with its event.
  const Orvanta::StallMonitor stalls;
  Orvanta::OrvantaApp app;
  app.columnsFramed = [&columnsFramed] { columnsFramed.open(); };
  return app.run();
}
