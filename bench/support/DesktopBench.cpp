/*
 * Runs desktop programs in a private session and times how soon their windows appear. Starting
 * builds the session in layers: a dummy X server, then a session bus whose address joins the
 * shared environment, then a keyring and the stored settings, and last an X connection that
 * watches the root window. Each launch hands that environment to a child and reads map events from
 * the connection, so the session must have started first. Settings changes go through the same
 * store file, and the accessibility helpers find an element's place on screen over a bus of their
 * own. The file also holds the readers of a process's CPU time and memory, and the main that turns
 * a recorded failure into the exit status.
 */
#include "bench/support/DesktopBench.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QThread>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "app/platform/settings/UserDefaults.h"

namespace OrvantaBench {

namespace {

using Clock = std::chrono::steady_clock;

// Set by failBenchmark and read by main. It is not reset between benchmarks, so one failure early
// in a run still decides the exit status.
bool benchmarkFailed = false;

// An accessible object: its bus name and path.
struct AccessibleReference {
  QString service;
  QDBusObjectPath path;
};

// Lets a child entry be read straight from a GetChildren reply. The wire type is a structure of a
// string and an object path, so the two fields must be read in this order.
const QDBusArgument& operator>>(const QDBusArgument& argument, AccessibleReference& reference) {
  argument.beginStructure();
  argument >> reference.service >> reference.path;
  argument.endStructure();
  return argument;
}

// Blocks for up to two seconds. A failure or timeout comes back as an error message, so callers
// check the reply type or read the arguments with a fallback.
QDBusMessage accessibleCall(const QDBusConnection& bus, const AccessibleReference& object, const char* interface,
                            const char* method, const QVariantList& arguments = {}) {
  auto call = QDBusMessage::createMethodCall(object.service, object.path.path(), QString::fromUtf8(interface),
                                             QString::fromUtf8(method));
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, 2000);
}

// The caller of xcb owns each reply and frees it with free(). A null reply is fine here, as
// unique_ptr does not call its deleter on null.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

// The pointer is null only when start() was not called or returned before connecting. A connection
// that xcb reports as failed is not null and still has to be disconnected.
DesktopBench::~DesktopBench() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

// Returns nothing on success and otherwise the reason as text. The order matters: the bus address
// has to be in the environment before the keyring starts, or the daemon would not join this bus.
std::optional<QString> DesktopBench::start() {
  const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"gnome-keyring-daemon", "dbus-daemon"});
  if (!missing.isEmpty()) return missing + QStringLiteral(" is missing: scripts/setup installs it");
  // Runs beside other suites and benchmarks may be given a range of their own.
  bool moved = false;
  // An unset or non-numeric variable leaves moved false, and the search starts from the default
  // 150.
  const int movedDisplay = qEnvironmentVariableIntValue("ORVANTA_TEST_FIRST_DISPLAY", &moved);
  if (!server_.start(moved ? movedDisplay : 150)) return QStringLiteral("the dummy X server did not start");
  const auto environment = server_.applicationEnvironment();
  if (!environment) return QStringLiteral("no folders for the application");
  environment_ = *environment;
  const QString address = bus_.start();
  if (address.isEmpty()) return QString::fromUtf8(bus_.failure());
  environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  // The keyring keeps its files in the application's own data home.
  keyring_.process.setProcessEnvironment(environment_);
  keyring_.process.start(QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")),
                         {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                          QStringLiteral("--components=secrets")});
  if (!keyring_.process.waitForStarted(5000)) return QStringLiteral("gnome-keyring-daemon did not start");
  // With --unlock the daemon reads the password from its standard input, and closing the channel
  // marks the end of that input.
  keyring_.process.write("\n");
  keyring_.process.waitForBytesWritten(5000);
  keyring_.process.closeWriteChannel();

  auto defaults =
      Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, server_.configHome().toStdString());
  if (!defaults) return QStringLiteral("the settings could not be opened");
  (*defaults)->set("usesDarkDesktopAppearance", true);
  (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
  (*defaults)->set("tessarineHasShownWallpaperRecommendation", true);
  (*defaults)->set("desktopDisplayMode", QStringLiteral("mirror"));
  // The child reads the settings from the file in its own process, so they have to be written out
  // before the first launch.
  if (!(*defaults)->synchronize()) return QStringLiteral("the settings could not be written");

  connection_ = xcb_connect(server_.display().toUtf8().constData(), nullptr);
  // xcb_connect does not return null on failure, so the error has to be asked for.
  if (xcb_connection_has_error(connection_) != 0) return QStringLiteral("no connection to the X server");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  // Substructure events on the root report the mapping of its direct children, which is how
  // launch() sees top-level windows of another process.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
  const char name[] = "_NET_WM_NAME";
  // The length leaves out the terminating zero: 13 bytes minus 1 is 12. The 0 before it asks the
  // server to create the atom if no client has used the name yet.
  ReplyPointer<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr), &std::free);
  if (!atom) return QStringLiteral("the X server knows no _NET_WM_NAME");
  nameAtom_ = atom->atom;
  xcb_flush(connection_);
  return std::nullopt;
}

// Returns nothing on timeout or a lost X connection, and then leaves the child as it is for the
// caller to end. On success the child is still running.
std::optional<DesktopBench::Launch> DesktopBench::launch(const QString& program, OrvantaTest::ChildProcess& child,
                                                         std::chrono::milliseconds timeout, int columnWindows,
                                                         const QString& errorsFile) {
  // Events of an earlier run are stale.
  while (auto* stale = xcb_poll_for_event(connection_)) std::free(stale);
  // The environment is copied at each launch, so variables added later reach only the children
  // launched after that.
  child.process.setProcessEnvironment(environment_);
  child.process.setStandardOutputFile(QProcess::nullDevice());
  child.process.setStandardErrorFile(errorsFile.isEmpty() ? QProcess::nullDevice() : errorsFile);
  // Taken before start(), so creating the process and its exec count towards both times.
  const auto started = Clock::now();
  child.process.start(program, {});
  Launch launch;
  // A set, so a window that is unmapped and mapped again does not count as a second column.
  std::set<xcb_window_t> columns;
  const auto deadline = started + timeout;
  while (static_cast<int>(columns.size()) < columnWindows) {
    // The cast drops fractions, so with less than a millisecond left this is 0 and the launch
    // counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(left.count()));
    // The queue is emptied before the next poll(). The title request below can pull further events
    // from the socket into xcb's own queue, where poll() would not see them.
    while (auto* event = xcb_poll_for_event(connection_)) {
      // Read before the title's round trip, so that wait is not added to this window's time.
      const auto now = Clock::now();
      // The mask removes the top bit, which marks events sent by another client.
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        // The length is in units of four bytes, so up to 256 bytes of the title are read. The
        // window may already be gone, and then the reply is null and the title stays empty.
        ReplyPointer<xcb_get_property_reply_t> title(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, nameAtom_, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                   nullptr),
            &std::free);
        const QString text =
            title ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(title.get())),
                                      xcb_get_property_value_length(title.get()))
                  : QString();
        if (text.startsWith(columnTitlePrefix)) {
          if (columns.empty()) launch.firstColumn = now - started;
          columns.insert(window);
          launch.allColumns = now - started;
        }
      }
      std::free(event);
    }
    // A closed connection makes poll() return at once, so without this check the loop would spin
    // until the deadline.
    if (xcb_connection_has_error(connection_) != 0) return std::nullopt;
  }
  return launch;
}

// Opens the store anew, applies the change and writes it out. False means that either the opening
// or the writing failed.
bool DesktopBench::configure(const std::function<void(Orvanta::UserDefaults&)>& change) {
  auto defaults =
      Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, server_.configHome().toStdString());
  if (!defaults) return false;
  change(**defaults);
  return (*defaults)->synchronize().has_value();
}

// This and setAnimatedWallpaperScene write the same keys, so the later call decides.
bool DesktopBench::setAnimatedWallpaper(bool running) {
  return configure([running](Orvanta::UserDefaults& defaults) {
    // A configuration a run stored would decide instead.
    defaults.removeObject("desktopAnimatedWallpaper");
    defaults.set("automaticallyMatchesSystemWallpaperAppearance", running);
  });
}

// The animation name goes into the JSON unescaped, so it must hold no quotes or backslashes.
bool DesktopBench::setAnimatedWallpaperScene(const QString& animation) {
  // The assistant's scene needs one of its own: every shape, all moving.
  const auto layer = [](const char* shape, const char* motion, const char* color, int count, double y, double size) {
    // The three-argument arg() fills %1 to %3 in one pass, and each later call fills the lowest
    // number left: count into %4, y into %5, size into %6. The first layer below thus gets count
    // 6, y 0.4 and size 0.12.
    return QStringLiteral(R"({"shape":"%1","motion":"%2","color":"%3","count":%4,"x":0.5,"y":%5,"size":%6,)"
                          R"("spread":0.5,"speed":0.6,"opacity":0.8,"seed":1})")
        .arg(QLatin1String(shape), QLatin1String(motion), QLatin1String(color))
        .arg(count)
        .arg(y)
        .arg(size);
  };
  // The fragment begins with its own comma, so it can follow the animation value directly. For
  // other animations it is empty and the object closes right after the name.
  const QByteArray scene =
      animation == u"aiGenerated"
          ? QStringLiteral(R"(,"generatedScene":{"name":"Bench","background":"#101830","layers":[%1,%2,%3,%4]})")
                .arg(layer("circle", "drift", "#40A0FF", 6, 0.4, 0.12), layer("ring", "orbit", "#FFD060", 5, 0.5, 0.08),
                     layer("star", "pulse", "#FF6080", 4, 0.6, 0.06), layer("wave", "drift", "#80FFC0", 2, 0.7, 0.05))
                .toUtf8()
          : QByteArray();
  const QByteArray stored =
      QByteArrayLiteral(R"({"isEnabled":true,"animation":")") + animation.toUtf8() + '"' + scene + '}';
  return configure([&](Orvanta::UserDefaults& defaults) {
    defaults.set("automaticallyMatchesSystemWallpaperAppearance", true);
    defaults.set("desktopAnimatedWallpaper", stored);
  });
}

bool DesktopBench::quit(OrvantaTest::ChildProcess& child) {
  // This check must precede the kill: processId() is 0 for a process that is not running, and
  // kill() with 0 signals the caller's whole process group. False therefore also tells that the
  // program had ended before it was asked to.
  if (child.process.state() == QProcess::NotRunning) return false;
  ::kill(static_cast<pid_t>(child.process.processId()), SIGTERM);
  return child.process.waitForFinished(20000);
}

// Needs the bus address that start() stored, and has to run before the launch of a program whose
// elements are to be found.
std::optional<QString> DesktopBench::startAccessibilityBus() {
  const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
  if (!QFile::exists(launcher)) return QStringLiteral("at-spi-bus-launcher is missing: scripts/setup installs at-spi2-core");
  accessibility_.process.setProcessEnvironment(environment_);
  accessibility_.process.start(launcher, {QStringLiteral("--launch-immediately")});
  if (!accessibility_.process.waitForStarted(5000)) return QStringLiteral("at-spi-bus-launcher did not start");
  auto session = QDBusConnection::connectToBus(environment_.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                               QStringLiteral("orvanta-bench-session"));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // The launcher may not have claimed its bus name yet, so error replies are retried after 50 ms.
  // The last call may run up to a second past the deadline.
  while (accessibilityAddress_.isEmpty() && Clock::now() < deadline) {
    const auto reply = session.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")), QDBus::Block, 1000);
    if (reply.type() == QDBusMessage::ReplyMessage) accessibilityAddress_ = reply.arguments().value(0).toString();
    else QThread::msleep(50);
  }
  if (accessibilityAddress_.isEmpty()) return QStringLiteral("the accessibility bus gave no address");
  // Qt joins it only when told that assistive technology listens.
  environment_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  return std::nullopt;
}

// Walks the tree depth first from the registry's root, with the last child of each element visited
// first. If several elements share the name, the first one met is returned.
std::optional<QRect> DesktopBench::accessibleElement(const QString& name) const {
  if (accessibilityAddress_.isEmpty()) return std::nullopt;
  const auto bus = QDBusConnection::connectToBus(accessibilityAddress_, QStringLiteral("orvanta-bench-accessibility"));
  std::vector<AccessibleReference> pending{
      {QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))}};
  // A desktop of one card has a few hundred elements; the bound keeps a
  // cycle from holding the run.
  for (int visited = 0; !pending.empty() && visited < 20'000; ++visited) {
    // Copied, because pop_back() destroys the element and the pushes below may move the storage.
    const AccessibleReference object = pending.back();
    pending.pop_back();
    const auto title = accessibleCall(bus, object, "org.freedesktop.DBus.Properties", "Get",
                                      {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    // A failed call has no arguments and reads as an empty title, so an element that has vanished
    // does not match a non-empty name.
    if (title.arguments().value(0).value<QDBusVariant>().variant().toString() == name) {
      // Coordinate type 0 asks for positions relative to the screen, not to the window.
      const auto extents = accessibleCall(bus, object, "org.a11y.atspi.Component", "GetExtents", {0u});
      if (extents.type() != QDBusMessage::ReplyMessage) return std::nullopt;
      int x = 0, y = 0, width = 0, height = 0;
      const auto argument = extents.arguments().value(0).value<QDBusArgument>();
      argument.beginStructure();
      argument >> x >> y >> width >> height;
      argument.endStructure();
      return QRect(x, y, width, height);
    }
    const auto children = accessibleCall(bus, object, "org.a11y.atspi.Accessible", "GetChildren");
    if (children.type() != QDBusMessage::ReplyMessage) continue;
    const auto list = children.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      AccessibleReference child;
      list >> child;
      pending.push_back(child);
    }
    list.endArray();
  }
  return std::nullopt;
}

// Skipping does not leave the benchmark function, so the caller still has to return. Errors given
// to SkipWithError directly do not reach the exit status.
void failBenchmark(benchmark::State& state, const char* reason) {
  benchmarkFailed = true;
  state.SkipWithError(reason);
}

// User plus system time of all the process's threads so far. Callers take the difference of two
// readings to get the use over a span.
std::optional<double> processCPUSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray line = stat.readAll();
  // The command name may hold spaces; the fields count from after its ')'.
  const auto fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  // Field 0 here is the state, the third in the file, so 11 and 12 are the 14th and 15th: user and
  // system ticks. At 100 ticks a second, 250 and 50 make 3 seconds.
  if (fields.size() < 13) return std::nullopt;
  const double ticks = fields[11].toDouble() + fields[12].toDouble();
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The field is matched as a line prefix, so it should include the colon. A line "VmHWM: 204800 kB"
// gives 200. The process must still be running, since these lines are gone once it has exited.
std::optional<double> processStatusMiB(qint64 pid, const char* field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(field)) continue;
    bool ok = false;
    const double kib = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble(&ok);
    if (ok) return kib / 1024;
  }
  return std::nullopt;
}

std::optional<double> processPeakResidentMiB(qint64 pid) { return processStatusMiB(pid, "VmHWM:"); }

}  // namespace OrvantaBench

// The desktop benchmarks' main: the child processes need a Qt application.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The flag has internal linkage, so main has to stay in the same file.
  return OrvantaBench::benchmarkFailed ? 1 : 0;
}
