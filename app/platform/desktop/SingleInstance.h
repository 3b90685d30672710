#pragma once
// One running Orvanta per user session. The first launch holds an exclusive
// lock on a file in $XDG_RUNTIME_DIR for the life of the process (the kernel
// drops it when the process ends, after its last write) and offers an
// "Activate" call on the session bus. A later launch hands its request to
// the first through that call, or, when it cannot, exits with a message.
// The first takes the lock well before its name is on the bus, so a later
// launch that finds the lock held waits for the name while the holder lives
// (up to a few seconds); should the holder end meanwhile, the later launch
// takes the lock and runs itself.
// A launch made by an update relaunch waits for the lock instead, so the new
// process reads the settings only after the old one has written them.
//
// Owner: the application, for the life of the process.
// Thread: main thread; claimSingleInstance() may block while it waits for a
// previous instance or its name, before the event loop runs.
// Failures: claimSingleInstance() returns a SingleInstanceRefusal with the
// text to print.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace Orvanta {

// The bus name and object of the running instance.
inline constexpr auto singleInstanceServiceName = "com.kestrelwood.Orvanta";
inline constexpr auto singleInstanceObjectPath = "/com/kestrelwood/Orvanta";
inline constexpr auto singleInstanceInterface = "com.kestrelwood.Orvanta.Application";
// Set by an update relaunch on the new process: the id of the process it
// replaces, whose lock it waits for.
inline constexpr auto relaunchedFromVariable = "ORVANTA_RELAUNCHED_FROM";

// The held lock; releasing it (destruction) lets the next instance start.
class SingleInstanceLock {
 public:
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // $XDG_RUNTIME_DIR, else Qt's runtime folder; the lock file's name in it.
  static QString defaultFolder();
  static QString fileName();

  enum class Failure { held, unusable };
  // Takes the lock at once, or fails: `held` while another process holds it,
  // `unusable` for a folder or file that cannot carry it (a symbolic link or
  // a non-regular file is refused).
  static std::expected<std::unique_ptr<SingleInstanceLock>, Failure> tryAcquire(const QString& folder);
  // Retries until `timeout` has passed.
  static std::expected<std::unique_ptr<SingleInstanceLock>, Failure> acquire(const QString& folder,
                                                                            std::chrono::milliseconds timeout);

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

// The first instance's end of the bus: registers the name and object and
// calls the handler for each activation request.
class SingleInstanceService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kestrelwood.Orvanta.Application")
 public:
  SingleInstanceService(QDBusConnection bus, std::function<void()> activate, QObject* parent = nullptr);
  ~SingleInstanceService() override;
  // False when the bus is missing or the name belongs to another process.
  bool isRegistered() const { return registered_; }

 public slots:
  Q_SCRIPTABLE void Activate();

 private:
  QDBusConnection bus_;
  std::function<void()> activate_;
  bool registered_ = false;
};

// Starts `executable` as the replacement of this process: it waits for this
// process's lock, so it begins only once this one has ended.
bool startRelaunchedInstance(const QString& executable, const QStringList& arguments = {});

// A later launch's request to the running instance; true when it answered.
bool requestRunningInstanceActivation(QDBusConnection bus);

struct SingleInstanceRefusal {
  // 0 when the request was handed over, 1 otherwise.
  int exitStatus;
  QString message;
};

struct SingleInstanceOptions {
  QString lockFolder = SingleInstanceLock::defaultFolder();
  // The session bus when none: asked for only while another process holds
  // the lock.
  std::optional<QDBusConnection> bus;
  // How long a relaunched process waits for the previous one to end.
  std::chrono::milliseconds relaunchWait{60'000};
  // How long a later launch waits for the lock holder's name to answer.
  std::chrono::milliseconds handoverWait{10'000};
};

// Connects to the session bus, for the launch's warm-up thread: the GUI
// thread's first use then finds the connection made.
void preloadSessionBus();

// The lock for this process, or why it must not run. Reads (and clears) the
// relaunch variable.
std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceRefusal> claimSingleInstance(
    const SingleInstanceOptions& options = {});

}  // namespace Orvanta
