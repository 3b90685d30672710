/*
 * Finds out whether the fan helper is installed, running and usable by this process, and runs its
 * setup program with administrator rights. The status comes from a chain of systemd calls over
 * D-Bus followed by a group check, and the first step that fails decides the answer. Setup and
 * removal share one runner that reports an exit code, of which only 0 means success. Paths and
 * names come from the helper's settings file where it gives them.
 */
#include "app/system/thermal/FanHelperRegistration.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QProcess>

#include <qcoro/qcorodbuspendingcall.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/FanBoostRecords.h"

namespace Orvanta {

namespace {

const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString systemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString systemdManager = QStringLiteral("org.freedesktop.systemd1.Manager");
// Applies to each call separately, so the three calls of `status` can take up to 9 seconds
// together.
constexpr int busTimeoutMilliseconds = 3000;

QString unitName() {
  return QString::fromUtf8(KestrelwoodCore::FanBoostService::unitName.data(),
                           static_cast<qsizetype>(KestrelwoodCore::FanBoostService::unitName.size()));
}

// Looks at the groups this process runs with, not at the group's member list. A user added after
// login is therefore not found until a new login.
bool processIsInGroup(const QString& name) {
  const group* found = ::getgrnam(name.toLocal8Bit().constData());
  if (found == nullptr) return false;
  if (::getegid() == found->gr_gid) return true;
  // With size 0 the call only returns the count, which sizes the buffer for the second call.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int read = ::getgroups(count, groups.data());
  for (int at = 0; at < read; ++at) {
    if (groups[static_cast<std::size_t>(at)] == found->gr_gid) return true;
  }
  return false;
}

// The application the helper's settings name, else the installed one.
std::filesystem::path configuredApplication(const FanHelperPaths& paths) {
  if (auto named = fanHelperSetting(paths.configuration, "application")) return *named;
  return paths.application;
}

// Compares device and inode after following links, so two different paths to one file match. A
// path that cannot be read matches nothing.
bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  struct stat a {}, b {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

void runThroughPkexec(const std::filesystem::path& program, const QString& argument,
                      std::function<void(int)> finished) {
  // The process has no parent, so whichever handler reports the result also deletes it.
  auto* process = new QProcess;
  QObject::connect(process, &QProcess::finished, process, [process, finished](int code, QProcess::ExitStatus status) {
    // A crash becomes -1, so its exit code cannot pass for success.
    finished(status == QProcess::NormalExit ? code : -1);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, finished](QProcess::ProcessError error) {
    // Other errors are left to `finished`, which follows once a started process ends. Only a
    // failed start gets no such signal, so `finished` is called once in either case.
    if (error != QProcess::FailedToStart) return;
    finished(-1);
    process->deleteLater();
  });
  process->start(QStringLiteral("pkexec"), {QString::fromStdString(program.string()), argument});
}

}  // namespace

FanHelperPaths FanHelperPaths::installed(std::filesystem::path configuration) {
  return {ORVANTA_INSTALLED_APPLICATION, ORVANTA_INSTALLED_FAN_HELPER, ORVANTA_INSTALLED_FAN_HELPER_SETUP,
          std::move(configuration)};
}

// Reads `key = value` lines, cutting each at the first `#`. For key `group`, the line `group =
// fans # local` gives `fans`. The first line with the key decides, so an empty value there gives
// none even if a later line has one. Only the first 64 KiB are read.
std::optional<std::string> fanHelperSetting(const std::filesystem::path& configuration, std::string_view key) {
  QFile file(QString::fromStdString(configuration.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& raw : file.read(64 * 1024).split('\n')) {
    const qsizetype comment = raw.indexOf('#');
    const QByteArray line = (comment < 0 ? raw : raw.left(comment)).trimmed();
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || line.left(equals).trimmed() != QByteArrayView(key.data(), static_cast<qsizetype>(key.size()))) {
      continue;
    }
    const QByteArray value = line.mid(equals + 1).trimmed();
    if (value.isEmpty()) return std::nullopt;
    return value.toStdString();
  }
  return std::nullopt;
}

// Checks the file and then every folder above it, since a writable parent would let the file be
// replaced: `/usr/lib/x` is followed by `/usr/lib`, `/usr` and `/`. `lstat` does not follow links,
// and a symbolic link fails because Linux gives it write permission for others. Group write is
// accepted for group 0 only.
bool isRootOwnedAndProtected(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  while (true) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || status.st_uid != 0) return false;
    if ((status.st_mode & S_IWOTH) != 0) return false;
    if ((status.st_mode & S_IWGRP) != 0 && status.st_gid != 0) return false;
    if (!current.has_relative_path()) return true;
    current = current.parent_path();
  }
}

FanHelperRegistration::FanHelperRegistration(FanHelperPaths paths, SetupRunner run, QDBusConnection bus)
    : groupName(QString::fromStdString(fanHelperSetting(paths.configuration, "group").value_or("orvanta"))),
      paths_(std::move(paths)),
      run_(run ? std::move(run) : SetupRunner(runThroughPkexec)),
      bus_(std::move(bus)) {}

QCoro::Task<FanHelperServiceStatus> FanHelperRegistration::status() const {
  // Copied before the first suspension; the rest uses only locals, so the coroutine does not need
  // this object after that.
  QDBusConnection bus = bus_;
  const QString group = groupName;
  if (!bus.isConnected()) co_return FanHelperServiceStatus::notFound;
  QDBusMessage fileState =
      QDBusMessage::createMethodCall(systemdService, systemdPath, systemdManager, QStringLiteral("GetUnitFileState"));
  fileState << unitName();
  QDBusPendingCall stateCall = bus.asyncCall(fileState, busTimeoutMilliseconds);
  const QDBusReply<QString> state = co_await stateCall;
  if (!state.isValid()) co_return FanHelperServiceStatus::notFound;
  // Requires the exact word, so a unit enabled only until reboot, `enabled-runtime`, counts as not
  // registered.
  if (state.value() != QLatin1String("enabled")) co_return FanHelperServiceStatus::notRegistered;
  // A unit that runs is loaded; one that is not gives no unit here.
  QDBusMessage load = QDBusMessage::createMethodCall(systemdService, systemdPath, systemdManager, QStringLiteral("GetUnit"));
  load << unitName();
  QDBusPendingCall unitCall = bus.asyncCall(load, busTimeoutMilliseconds);
  const QDBusReply<QDBusObjectPath> unit = co_await unitCall;
  if (!unit.isValid()) co_return FanHelperServiceStatus::notRegistered;
  QDBusMessage get = QDBusMessage::createMethodCall(systemdService, unit.value().path(),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.systemd1.Unit") << QStringLiteral("ActiveState");
  QDBusPendingCall activeCall = bus.asyncCall(get, busTimeoutMilliseconds);
  const QDBusReply<QVariant> active = co_await activeCall;
  if (!active.isValid() || active.value().toString() != QLatin1String("active")) {
    co_return FanHelperServiceStatus::notRegistered;
  }
  // Group membership comes last: a helper that runs but is closed to this login needs a new login,
  // not another setup.
  co_return processIsInGroup(group) ? FanHelperServiceStatus::enabled : FanHelperServiceStatus::requiresApproval;
}

std::optional<QString> FanHelperRegistration::installationProblem() const {
  const QString problem = QStringLiteral("Fan Boost requires the installed Orvanta app with its fan helper.");
  // Compares the running executable itself, so a copy started from elsewhere is turned away before
  // administrator rights are asked for.
  if (!sameFile("/proc/self/exe", configuredApplication(paths_))) return problem;
  for (const auto& path : {paths_.helper, paths_.setupProgram}) {
    if (!isRootOwnedAndProtected(path)) return problem;
  }
  return std::nullopt;
}

// `done` gets true only for exit code 0; a dismissed prompt, a failed start and a failed setup all
// arrive as false.
void FanHelperRegistration::registerHelper(std::function<void(bool)> done) {
  run_(paths_.setupProgram, QStringLiteral("enable"), [done = std::move(done)](int code) { done(code == 0); });
}

void FanHelperRegistration::unregisterHelper(std::function<void(bool)> done) {
  run_(paths_.setupProgram, QStringLiteral("disable"), [done = std::move(done)](int code) { done(code == 0); });
}

}  // namespace Orvanta
