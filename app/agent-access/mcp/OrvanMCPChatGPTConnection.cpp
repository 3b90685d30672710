/*
 * Runs the tunnel client as a child process and keeps its runtime key in the keyring. start()
 * checks its inputs, makes a folder for the run, launches the child and awaits waitUntilReady(),
 * which polls for the health address and probes it. stop() only requests the end;
 * handleTermination(), queued when the process finishes, clears the run. The run ID ties delayed
 * callbacks to their own child, so a late one leaves a newer run alone. The object may be
 * destroyed while start() or waitUntilReady() is suspended, so they test a guarded pointer before
 * using members again.
 */
#include "app/agent-access/mcp/OrvanMCPChatGPTConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <coroutine>

#include "app/agent-access/mcp/OrvanMCPConnectionTexts.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/model/settings-store/ReminderTiming.h"

namespace Orvanta {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A probe is aborted when no bytes move for this long, so a silent endpoint cannot hold up the
// readiness loop.
constexpr int probeTimeoutMs = 2000;
// The file need only hold one short URL; a larger one is passed over as if no address were there
// yet.
constexpr qint64 healthFileByteLimit = 512;
constexpr auto passInterval = std::chrono::milliseconds(250);
// The time a child has to act on terminate() before it is killed.
constexpr auto killDelay = std::chrono::milliseconds(3000);

std::unexpected<OrvanMCPTunnelFailure> fails(OrvanMCPTunnelError error) {
  return std::unexpected<OrvanMCPTunnelFailure>(error);
}

// An executable whose links end at a regular file; the links themselves are fine.
bool isExecutableFile(const fs::path& path) {
  const QFileInfo info(QString::fromStdString(path.string()));
  if (!path.is_absolute() || !info.isExecutable()) return false;
  std::error_code error;
  // canonical() follows the links to their end. If it cannot, it sets the error and returns an
  // empty path, which is no regular file, so the answer is false.
  return fs::is_regular_file(fs::canonical(path, error)) && !error;
}

// The same conditions as preparePrivateFolder(), but nothing is created: the folder must already
// exist.
bool isPrivateFolder(const fs::path& folder) {
  struct stat status {};
  return PrivateEndpointFiles::isCleanOfSymbolicLinks(folder) && ::lstat(folder.c_str(), &status) == 0 &&
         S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 07777) == 0700;
}

// Resumes the awaiting coroutine when the reply has finished.
struct ReplyFinished {
  QNetworkReply* reply;
  // A finished reply does not emit its signal again, so suspending on one would leave the
  // coroutine waiting for good.
  bool await_ready() const { return reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> waiting) const {
    // The coroutine resumes inside the reply's own signal, so the code after the await must not
    // delete the reply directly.
    QObject::connect(reply, &QNetworkReply::finished, reply, [waiting] { waiting.resume(); }, Qt::SingleShotConnection);
  }
  void await_resume() const {}
};

}  // namespace

QString message(OrvanMCPTunnelError error) {
  switch (error) {
    case OrvanMCPTunnelError::invalidTunnel: return QStringLiteral("Enter the tunnel ID from OpenAI Platform tunnel settings.");
    case OrvanMCPTunnelError::invalidKey: return QStringLiteral("Enter the runtime API key for your OpenAI tunnel.");
    case OrvanMCPTunnelError::missingClient:
      return QStringLiteral(
          "Install OpenAI's tunnel client and check the selected executable. Reinstall Orvanta if its MCP helper is "
          "missing.");
    case OrvanMCPTunnelError::alreadyRunning:
      return QStringLiteral("A ChatGPT tunnel is already starting or stopping. Wait before reconnecting.");
    case OrvanMCPTunnelError::failed:
      return QStringLiteral(
          "The ChatGPT tunnel could not start. Check the client installation, tunnel ID and runtime key.");
    case OrvanMCPTunnelError::notReady:
      return QStringLiteral(
          "The ChatGPT tunnel did not become ready. Check your network, tunnel permissions and workspace association.");
    case OrvanMCPTunnelError::keychain:
      return QStringLiteral("The ChatGPT tunnel credential could not be accessed in the keyring.");
  }
  // Reached only by a value outside the enumeration. Leaving out a default lets the compiler warn
  // when a new error has no text.
  return {};
}

// A system error shows its own description; what is neither of the two tested kinds is a
// cancellation.
QString message(const OrvanMCPTunnelFailure& failure) {
  if (const auto* error = std::get_if<OrvanMCPTunnelError>(&failure)) return message(*error);
  if (const auto* system = std::get_if<OrvanSystemError>(&failure)) return qtext(system->description);
  return QStringLiteral("The operation was cancelled.");
}

OrvanMCPChatGPTConnection::OrvanMCPChatGPTConnection(std::shared_ptr<KeychainStore> keychain)
    : keychain_(std::move(keychain)) {
  // Probes go to the loopback address, which a proxy could not reach on this machine's behalf.
  network_.setProxy(QNetworkProxy::NoProxy);
  // A redirect is not followed, so its 3xx status counts as not ready instead of leading the probe
  // to another address.
  network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

OrvanMCPChatGPTConnection::~OrvanMCPChatGPTConnection() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    // Cut before the kill, so that this child's end is not reported to an object under
    // destruction.
    process_->disconnect(this);
    // Killed and reaped once it reports its end, never waited for here
    // (this goes at quit, on the GUI thread); the application takes what is
    // left of it when it goes.
    process_->setParent(QCoreApplication::instance());
    connect(process_, &QProcess::finished, process_, &QObject::deleteLater);
    process_->kill();
  }
  // With the connection cut, handleTermination() will not run for this child, so its folder is
  // removed here.
  if (folder_) {
    std::error_code ignored;
    fs::remove_all(*folder_, ignored);
  }
}

// Like the two setters below, it stores before it emits and stays silent when nothing changed, so
// a slot reads the new value and repeated calls cause no extra signals.
void OrvanMCPChatGPTConnection::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged();
}

void OrvanMCPChatGPTConnection::setErrorMessage(std::optional<QString> text) {
  if (errorMessage_ == text) return;
  errorMessage_ = std::move(text);
  emit errorMessageChanged();
}

void OrvanMCPChatGPTConnection::setHealthURL(std::optional<QUrl> url) {
  if (healthURL_ == url) return;
  healthURL_ = std::move(url);
  emit healthURLChanged();
}

// A valid ID is 39 characters: "tunnel_" and 32 lowercase hex digits, so an uppercase A is
// refused. For text shorter than the prefix mid() returns an empty string, for which all_of is
// true; the length test is what rejects it.
std::optional<OrvanMCPTunnelError> OrvanMCPChatGPTConnection::validate(const QString& tunnelID,
                                                                       const QString& runtimeKey) {
  const QString prefix = QStringLiteral("tunnel_");
  const QString rest = tunnelID.mid(prefix.size());
  const bool hex = std::ranges::all_of(rest, [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
  if (!tunnelID.startsWith(prefix) || rest.size() != 32 || !hex) return OrvanMCPTunnelError::invalidTunnel;
  const QByteArray key = runtimeKey.toUtf8();
  // Allows printable ASCII without the space. This rules out line breaks, and the bytes of any
  // non-ASCII character fall outside the range too. An empty key would pass all_of, hence the
  // separate test.
  const bool visible = std::ranges::all_of(key, [](char c) { return c >= 0x21 && c <= 0x7e; });
  if (key.isEmpty() || key.size() > 8192 || !visible) return OrvanMCPTunnelError::invalidKey;
  return std::nullopt;
}

// The order is the preference: a client in /usr/local/bin wins over one in /usr/bin.
std::optional<fs::path> OrvanMCPChatGPTConnection::defaultClientURL() {
  for (const char* candidate : {"/usr/local/bin/tunnel-client", "/usr/bin/tunnel-client"}) {
    const QFileInfo info(QString::fromLatin1(candidate));
    if (info.isFile() && info.isExecutable()) return fs::path(candidate);
  }
  return std::nullopt;
}

std::optional<QUrl> OrvanMCPChatGPTConnection::parseHealthURL(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != QLatin1String("127.0.0.1") ||
      url.port() < 1 || url.port() > 65535 || !url.userName().isEmpty() || !url.password().isEmpty() ||
      url.hasQuery() || url.hasFragment() || !(url.path().isEmpty() || url.path() == QLatin1String("/"))) {
    return std::nullopt;
  }
  return url;
}

OrvanMCPTunnelResult<QStringList> OrvanMCPChatGPTConnection::clientArguments(const QString& tunnelID,
                                                                            const fs::path& bridge,
                                                                            const fs::path& grantFile,
                                                                            const fs::path& healthFile) {
  // A relative path would depend on the child's working directory, and a control character could
  // upset the command string, so either one refuses the launch. The limit counts bytes, not
  // characters.
  for (const auto* path : {&bridge, &grantFile, &healthFile}) {
    const QString text = QString::fromStdString(path->string());
    if (!path->is_absolute() || path->string().size() > 4096 || containsControlCharacter(text)) {
      return fails(OrvanMCPTunnelError::missingClient);
    }
  }
  // The helper and its option form a single string, so each path is quoted: a folder named "My
  // Files" stays part of one word.
  const QString command = shellQuoted(QString::fromStdString(bridge.string())) + QStringLiteral(" --grant ") +
                          shellQuoted(QString::fromStdString(grantFile.string()));
  // The key itself is not among the arguments, which other processes can list; the client is
  // pointed to the environment variable that start() sets. Port 0 lets the system choose a free
  // port, so the real address is known only from the health file.
  return QStringList{QStringLiteral("run"),
                     QStringLiteral("--control-plane.tunnel-id"),
                     tunnelID,
                     QStringLiteral("--control-plane.api-key"),
                     QStringLiteral("env:CONTROL_PLANE_API_KEY"),
                     QStringLiteral("--mcp.command"),
                     command,
                     QStringLiteral("--control-plane.max-inflight"),
                     QStringLiteral("4"),
                     QStringLiteral("--mcp.max-concurrent-requests"),
                     QStringLiteral("1"),
                     QStringLiteral("--health.listen-addr"),
                     QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--health.url-file"),
                     QString::fromStdString(healthFile.string()),
                     QStringLiteral("--log.level"),
                     QStringLiteral("warn")};
}

namespace {

// The state a starting child leaves Starting for, or none after 5 s; resumed from the event loop, never
// inside the process's own signal.
QCoro::Task<std::optional<QProcess::ProcessState>> launchOutcome(QProcess* process) {
  auto promise = std::make_shared<QPromise<std::optional<QProcess::ProcessState>>>();
  QFuture<std::optional<QProcess::ProcessState>> outcome = promise->future();
  promise->start();
  // The first outcome wins. The state change, the timer and the destruction can each call this,
  // and a child that ran will change state again when it ends; later calls find the future
  // finished and do nothing.
  const auto settle = [promise](std::optional<QProcess::ProcessState> state) {
    if (promise->future().isFinished()) return;
    promise->addResult(state);
    promise->finish();
  };
  QObject::connect(process, &QProcess::stateChanged, process, [settle](QProcess::ProcessState state) {
    if (state != QProcess::Starting) settle(state);
  });
  QTimer::singleShot(5000, process, [settle] { settle(std::nullopt); });
  // The process may go first (its owner with it): the launch then counts as failed.
  QObject::connect(process, &QObject::destroyed, [settle] { settle(QProcess::NotRunning); });
  co_return co_await outcome;
}

}  // namespace

// Succeeds only once the tunnel answers as ready. The checks come before anything is created.
// After mkdir, a failed argument list or launch has to remove the folder; once the run is
// recorded, that falls to handleTermination() or the destructor.
QCoro::Task<OrvanMCPTunnelResult<void>> OrvanMCPChatGPTConnection::start(fs::path client, QString tunnelID,
                                                                        QString runtimeKey, fs::path bridge,
                                                                        fs::path grantFile, double timeoutSeconds,
                                                                        std::stop_token stop) {
  if (stop.stop_requested()) co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
  // The pointer stays set until the child's end has been handled, so this also refuses a start
  // while an earlier tunnel is still stopping.
  if (process_) co_return fails(OrvanMCPTunnelError::alreadyRunning);
  if (const auto refused = validate(tunnelID, runtimeKey)) co_return fails(*refused);
  if (!isExecutableFile(client) || !isExecutableFile(bridge)) co_return fails(OrvanMCPTunnelError::missingClient);
  const fs::path grantFolder = grantFile.parent_path();
  // The run's folder goes inside this one, so the parent must already be private.
  if (!isPrivateFolder(grantFolder)) co_return fails(OrvanMCPTunnelError::failed);

  const QUuid run = QUuid::createUuid();
  // A new name for each run means that a health file left by an earlier one cannot be mistaken for
  // this child's address.
  const fs::path folder = grantFolder / (".chatgpt-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
  if (::mkdir(folder.c_str(), 0700) != 0) {
    co_return std::unexpected<OrvanMCPTunnelFailure>(PrivateEndpointFiles::errnoError(errno, folder));
  }
  const fs::path healthFile = folder / "health-url";
  const auto removeFolder = [&folder] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  };
  auto arguments = clientArguments(tunnelID, bridge, grantFile, healthFile);
  if (!arguments) {
    removeFolder();
    co_return std::unexpected(arguments.error());
  }
  auto* process = new QProcess(this);
  process->setProgram(QString::fromStdString(client.string()));
  process->setArguments(*arguments);
  // Starts empty, so the child receives just the variables inserted here and inherits none of the
  // application's others.
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
  environment.insert(QStringLiteral("HOME"), QDir::homePath());
  environment.insert(QStringLiteral("TMPDIR"), QDir::tempPath());
  environment.insert(QStringLiteral("CONTROL_PLANE_API_KEY"), runtimeKey);
  process->setProcessEnvironment(environment);
  // With the null device on all three streams, the child gets no input, and its output needs no
  // reading and does not pile up in memory.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QPointer<OrvanMCPChatGPTConnection> self(this);
  // The run ID travels with the callback, so handleTermination() can tell whether this child is
  // still the current one.
  connect(process, &QProcess::finished, this, [self, run] {
    // After the signal's emission is over: the handling deletes the process.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, run] { if (self) self->handleTermination(run); }, Qt::QueuedConnection);
  });
  // Held while it launches, so that a second start is refused meanwhile.
  process_ = process;
  process->start();
  // The exec is awaited, never waited for: the child leaves Starting for Running, or for NotRunning when it
  // could not be launched (a failure start() may already have reported).
  std::optional<QProcess::ProcessState> launched = process->state();
  if (launched == QProcess::Starting) {
    auto launching = launchOutcome(process);
    launched = co_await std::move(launching);
    if (!self) co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
  }
  // A stop asked for meanwhile is the readiness wait's to answer, with the child stopped as usual.
  if (launched != QProcess::Running) {
    // An empty outcome means that the 5 s ran out. QProcess has no error of its own for that, so
    // the text is given here.
    const QString reason = launched ? process->errorString() : QStringLiteral("Process operation timed out");
    // Cleared so that another start is accepted. The direct delete relies on launchOutcome()
    // resuming from the event loop and not from one of the process's signals.
    process_ = nullptr;
    delete process;
    removeFolder();
    co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanSystemError{utf8(reason)});
  }
  runID_ = run;
  folder_ = folder;
  setState(State::starting);
  setErrorMessage(std::nullopt);

  // Time counts from the running child, not from the call, and fractions are kept: 1.5 gives 1500
  // ms.
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(timeoutSeconds));
  auto waiting = waitUntilReady(run, healthFile, deadline, stop);
  auto failure = co_await waiting;
  if (!self) co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
  if (failure) {
    // If the child has already ended, its run ID is gone and stop() must not be called: it would
    // clear the error message just set, or end a newer run. Otherwise the child may still be
    // ending when the failure is returned, so an immediate restart can be refused as
    // alreadyRunning.
    if (runID_ == run) this->stop();
    co_return std::unexpected(*failure);
  }
  setState(State::running);
  co_return OrvanMCPTunnelResult<void>{};
}

// An empty result means ready. It polls instead of watching the file, since an address in the file
// does not yet mean that the tunnel answers.
QCoro::Task<std::optional<OrvanMCPTunnelFailure>> OrvanMCPChatGPTConnection::waitUntilReady(
    QUuid run, fs::path healthFile, SteadyClock::time_point deadline, std::stop_token stop) {
  QPointer<OrvanMCPChatGPTConnection> self(this);
  // Tells whether this run is still worth waiting for. The guarded pointer is tested first,
  // because the second condition reads members. A cleared run ID also differs from run, so a child
  // that ended counts as failed.
  const auto current = [&]() -> std::optional<OrvanMCPTunnelFailure> {
    if (!self || stop.stop_requested()) return OrvanCancellation{};
    if (runID_ != run || state_ != State::starting || !process_ || process_->state() != QProcess::Running) {
      return OrvanMCPTunnelError::failed;
    }
    return std::nullopt;
  };
  for (;;) {
    // Looked at once per pass, so a zero timeout answers notReady without reading the file, and a
    // probe already under way is allowed to finish.
    if (SteadyClock::now() >= deadline) co_return OrvanMCPTunnelError::notReady;
    if (auto ended = current()) co_return ended;
    QFile file(QString::fromStdString(healthFile.string()));
    std::optional<QUrl> base;
    // The child may not have written the file yet. It is read afresh on each pass, so an address
    // caught half written costs one failed attempt and no more.
    if (file.exists() && file.size() <= healthFileByteLimit && file.open(QIODevice::ReadOnly)) {
      base = parseHealthURL(QString::fromUtf8(file.read(healthFileByteLimit)));
    }
    if (base) {
      // Only the copy gets the probe path; the address published on success stays as the child
      // wrote it.
      QUrl ready = *base;
      ready.setPath(QStringLiteral("/readyz"));
      QNetworkRequest request(ready);
      request.setTransferTimeout(probeTimeoutMs);
      request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
      QNetworkReply* reply = network_.get(request);
      co_await ReplyFinished{reply};
      // The reply belongs to the network manager and goes with it, so it must not be touched once
      // this object is gone.
      if (!self) co_return OrvanCancellation{};
      // Without an HTTP answer the attribute is missing and becomes 0, which fails the test for
      // 200.
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
      // Deferred because this code may be running inside the reply's finished signal.
      reply->deleteLater();
      if (ok) {
        // stop() may have been called or the child may have ended during the probe; without this
        // second look a late 200 would turn a stopping tunnel into a running one.
        if (auto ended = current()) co_return ended;
        setHealthURL(*base);
        co_return std::nullopt;
      }
    }
    co_await MainThreadDelay{std::chrono::duration_cast<std::chrono::milliseconds>(passInterval)};
    if (!self) co_return OrvanCancellation{};
    if (stop.stop_requested()) co_return OrvanCancellation{};
  }
}

// Returns without waiting for the child. The state stays at stopping until handleTermination()
// reports the end.
void OrvanMCPChatGPTConnection::stop() {
  setHealthURL(std::nullopt);
  setErrorMessage(std::nullopt);
  if (!process_ || !runID_) {
    setState(State::stopped);
    return;
  }
  // Set before the request, so that handleTermination() recognises an intended end and shows no
  // error.
  setState(State::stopping);
  if (process_->state() != QProcess::NotRunning) process_->terminate();
  // A child that ignores the request is killed; never a later run's.
  QTimer::singleShot(killDelay, this, [this, run = *runID_, process = QPointer<QProcess>(process_)] {
    if (runID_ == run && process && process->state() != QProcess::NotRunning) ::kill(process->processId(), SIGKILL);
  });
}

// Ignores the end of any child but the current one, which also makes a second call for the same
// run harmless.
void OrvanMCPChatGPTConnection::handleTermination(const QUuid& run) {
  if (!runID_ || *runID_ != run) return;
  // An end while starting or running was not asked for. If start() is still waiting, it then finds
  // the run ID cleared and leaves this message in place.
  if (state_ != State::stopping) {
    setErrorMessage(QStringLiteral("The ChatGPT tunnel stopped. Check your connection settings and reconnect."));
  }
  if (folder_) {
    std::error_code ignored;
    fs::remove_all(*folder_, ignored);
  }
  // The process, run ID and folder are cleared before the final signals, so a slot that reacts to
  // the stopped state can call start() at once.
  process_->deleteLater();
  process_ = nullptr;
  runID_.reset();
  folder_.reset();
  setHealthURL(std::nullopt);
  setState(State::stopped);
}

// The tunnel ID serves as the account name, so each tunnel has its own key. A keyring that cannot
// be read is a failure, while the optional leaves room for a read that finds no key.
QCoro::Task<OrvanMCPTunnelResult<std::optional<QString>>> OrvanMCPChatGPTConnection::loadRuntimeKey(QString tunnelID) {
  if (!keychain_) co_return fails(OrvanMCPTunnelError::keychain);
  auto reading = keychain_->readSecretAsync({keychainService, tunnelID});
  auto read = co_await reading;
  if (!read) co_return fails(OrvanMCPTunnelError::keychain);
  co_return *read;
}

QCoro::Task<OrvanMCPTunnelResult<void>> OrvanMCPChatGPTConnection::saveRuntimeKey(QString runtimeKey, QString tunnelID) {
  if (!keychain_) co_return fails(OrvanMCPTunnelError::keychain);
  // An empty key means removal. This comes before validate(), which would refuse it as invalid.
  if (runtimeKey.isEmpty()) {
    auto deleting = keychain_->deleteSecretAsync({keychainService, tunnelID});
    auto deleted = co_await deleting;
    if (!deleted) co_return fails(OrvanMCPTunnelError::keychain);
    co_return OrvanMCPTunnelResult<void>{};
  }
  // The same check as in start(), so a key that would be refused at launch is not stored.
  if (const auto refused = validate(tunnelID, runtimeKey)) co_return fails(*refused);
  auto saving = keychain_->saveSecretAsync({keychainService, tunnelID}, runtimeKey);
  auto saved = co_await saving;
  if (!saved) co_return fails(OrvanMCPTunnelError::keychain);
  co_return OrvanMCPTunnelResult<void>{};
}

}  // namespace Orvanta
