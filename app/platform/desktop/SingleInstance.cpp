/*
 * Decides whether this process may run, by a file lock that admits one holder, and lets a later
 * launch wake the holder over D-Bus. claimSingleInstance() either returns the lock, which the
 * caller must keep for as long as it counts as the running instance, or a refusal with exit status
 * and text. An ordinary launch alternates between trying the lock and calling Activate; a
 * relaunched one only waits for the lock. SingleInstanceService is the answering side, and
 * startRelaunchedInstance() marks the new process through an environment variable that the claim
 * reads and clears.
 */
#include "app/platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "app/platform/runtime/SoftwareRasteriser.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(instanceLog, "orvanta.instance")

constexpr auto acquireRetryInterval = std::chrono::milliseconds(50);
constexpr int activationTimeoutMs = 5000;

// Only notServedYet is worth another try; the other two end the wait in claimSingleInstance().
enum class ActivationAnswer { answered, notServedYet, failed };

ActivationAnswer askRunningInstance(QDBusConnection bus) {
  if (!bus.isConnected()) return ActivationAnswer::failed;
  auto call = QDBusMessage::createMethodCall(QString::fromLatin1(singleInstanceServiceName),
                                             QString::fromLatin1(singleInstanceObjectPath),
                                             QString::fromLatin1(singleInstanceInterface), QStringLiteral("Activate"));
  // A name without an owner must not start anything on the bus's behalf.
  call.setAutoStartService(false);
  // Blocks for up to five seconds, and the caller looks at its own deadline only afterwards. With
  // the default ten seconds of handoverWait, a call begun at 9.9 seconds can stretch the wait to
  // nearly 15.
  const auto reply = bus.call(call, QDBus::Block, activationTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return ActivationAnswer::answered;
  // No owner yet, or the name taken a moment before its object is exported.
  if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return ActivationAnswer::notServedYet;
  }
  switch (QDBusError(reply).type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod: return ActivationAnswer::notServedYet;
    default: return ActivationAnswer::failed;
  }
}

}  // namespace

// Closing the descriptor releases the lock. The file stays in the folder, and its presence alone
// does not mean that an instance runs.
SingleInstanceLock::~SingleInstanceLock() { ::close(fd_); }

QString SingleInstanceLock::defaultFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : runtime;
}

QString SingleInstanceLock::fileName() { return QStringLiteral("com.kestrelwood.Orvanta.lock"); }

std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceLock::Failure> SingleInstanceLock::tryAcquire(
    const QString& folder) {
  if (folder.isEmpty()) return std::unexpected(Failure::unusable);
  const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName()));
  // O_NOFOLLOW makes a symbolic link fail here. O_CLOEXEC keeps programs started later from
  // inheriting the descriptor and so holding the lock after this process ends. O_NONBLOCK keeps
  // the open from waiting on a special file before its type is checked below.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return std::unexpected(Failure::unusable);
  struct stat status {};
  // Checked on the open descriptor, not on the path, so the file examined is the one that gets
  // locked. It must be a regular file that belongs to this user.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
    ::close(fd);
    return std::unexpected(Failure::unusable);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close() may overwrite errno. EWOULDBLOCK is the one error that means
    // another holder.
    const int error = errno;
    ::close(fd);
    return std::unexpected(error == EWOULDBLOCK ? Failure::held : Failure::unusable);
  }
  // The holder's id, for whoever looks at the file. Written over the last
  // holder's and cut to its length: emptying the file first frees its block,
  // which a disk mounted with discard trims before the call returns.
  const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
  // Writing 12345 and a newline over 123456 and a newline leaves one byte too many, which the cut
  // to six bytes removes.
  const bool written = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) == pid.size();
  // A failed or short write empties the file instead, so no wrong id remains. Neither result
  // matters to the lock, which is already held.
  [[maybe_unused]] const int cut = ::ftruncate(fd, written ? pid.size() : 0);
  return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceLock::Failure> SingleInstanceLock::acquire(
    const QString& folder, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto lock = tryAcquire(folder);
    // The deadline is tested after the attempt, so a zero timeout still tries once. An unusable
    // file is returned at once, as waiting would not mend it.
    if (lock || lock.error() != Failure::held || std::chrono::steady_clock::now() >= deadline) return lock;
    std::this_thread::sleep_for(acquireRetryInterval);
  }
}

SingleInstanceService::SingleInstanceService(QDBusConnection bus, std::function<void()> activate, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), activate_(std::move(activate)) {
  if (!bus_.isConnected()) return;
  // No queueing: a name held elsewhere stays there.
  if (!bus_.registerService(QString::fromLatin1(singleInstanceServiceName))) {
    qCInfo(instanceLog) << "the bus name is taken:" << bus_.lastError().message();
    return;
  }
  registered_ = bus_.registerObject(QString::fromLatin1(singleInstanceObjectPath), this,
                                    QDBusConnection::ExportScriptableSlots);
  // The name is given back when the object cannot be exported, so registered_ stands for both and
  // the destructor can undo both together.
  if (!registered_) bus_.unregisterService(QString::fromLatin1(singleInstanceServiceName));
}

SingleInstanceService::~SingleInstanceService() {
  if (!registered_) return;
  bus_.unregisterObject(QString::fromLatin1(singleInstanceObjectPath));
  bus_.unregisterService(QString::fromLatin1(singleInstanceServiceName));
}

void SingleInstanceService::Activate() {
  if (activate_) activate_();
}

bool startRelaunchedInstance(const QString& executable, const QStringList& arguments) {
  QProcess process;
  process.setProgram(executable);
  process.setArguments(arguments);
  auto environment = childProcessEnvironment();
  // claimSingleInstance() looks only at whether the variable is set, not at the id in it.
  environment.insert(QString::fromLatin1(relaunchedFromVariable), QString::number(QCoreApplication::applicationPid()));
  process.setProcessEnvironment(environment);
  // The detached child does not depend on the QProcess, which is destroyed on return.
  return process.startDetached();
}

bool requestRunningInstanceActivation(QDBusConnection bus) {
  return askRunningInstance(std::move(bus)) == ActivationAnswer::answered;
}

void preloadSessionBus() { (void)QDBusConnection::sessionBus().isConnected(); }

std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceRefusal> claimSingleInstance(
    const SingleInstanceOptions& options) {
  // Must be read before the variable is cleared below.
  const bool relaunched = qEnvironmentVariableIsSet(relaunchedFromVariable);
  // Children of this process are not relaunches.
  qunsetenv(relaunchedFromVariable);
  const QString path = QDir(options.lockFolder).filePath(SingleInstanceLock::fileName());
  const auto unusable = [&path] {
    return std::unexpected(SingleInstanceRefusal{
        1, QStringLiteral("Orvanta could not check for another running copy: the lock file %1 cannot be used.")
               .arg(path)});
  };
  if (relaunched) {
    // The previous copy is expected to end, so it is not asked to come forward: a success there
    // would make this launch exit and leave nothing running.
    auto lock = SingleInstanceLock::acquire(options.lockFolder, options.relaunchWait);
    if (lock) return std::move(*lock);
    if (lock.error() == SingleInstanceLock::Failure::unusable) return unusable();
    return std::unexpected(SingleInstanceRefusal{
        1, QStringLiteral("Orvanta could not start after the update: the previous copy is still running.")});
  }
  const auto deadline = std::chrono::steady_clock::now() + options.handoverWait;
  while (true) {
    // Asked again each round: a holder that ended leaves the lock to this launch.
    auto lock = SingleInstanceLock::tryAcquire(options.lockFolder);
    if (lock) return std::move(*lock);
    if (lock.error() == SingleInstanceLock::Failure::unusable) return unusable();
    // Reached only while the lock is held elsewhere, so a first launch does not touch the bus
    // here.
    const auto answer = askRunningInstance(options.bus ? *options.bus : QDBusConnection::sessionBus());
    if (answer == ActivationAnswer::answered) {
      // Status 0, because the user's request was met by the other copy.
      return std::unexpected(
          SingleInstanceRefusal{0, QStringLiteral("Orvanta is already running; it was brought forward.")});
    }
    // A bus that is missing or a call that failed outright ends the wait early; only notServedYet
    // uses the time up to the deadline.
    if (answer == ActivationAnswer::failed || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(acquireRetryInterval);
  }
  return std::unexpected(SingleInstanceRefusal{
      1, QStringLiteral("Orvanta is already running in this session and did not answer; quit it before starting "
                        "another copy.")});
}

}  // namespace Orvanta
