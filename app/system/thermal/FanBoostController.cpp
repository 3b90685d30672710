/*
 * Carries a fan boost from the user's request to the helper's replies and back to Automatic.
 * Enabling checks the fans on a pool thread, asks systemd about the helper, runs its setup if
 * needed and then sends a begin request; replies update the shown status and decide whether the
 * heartbeat goes on. Requests, time-outs and failures carry a generation token, so replacing the
 * token cuts off whatever came before. `busy_` marks an operation the user waits for, `inFlight_`
 * a request on the socket. Asynchronous work holds a copy of `alive_` and tests it before touching
 * members.
 */
#include "app/system/thermal/FanBoostController.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <cmath>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/settings/UserDefaults.h"
#include "core/FanBoostHelperProtocol.h"
#include "core/platform/HwmonFanHardware.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::FanBoostStatus;

// Accepts a number stored as real or integer. A value outside 65 to 95 is replaced, not clamped: a
// stored 60 for the GPU gives its fallback 90, not 65.
double storedThreshold(const UserDefaults& defaults, const QString& key, double fallback) {
  const DefaultsValue* stored = defaults.storedObject(key);
  if (stored == nullptr) return fallback;
  double value = fallback;
  if (const double* real = stored->asDouble()) {
    value = *real;
  } else if (const std::int64_t* whole = stored->asInteger()) {
    value = static_cast<double>(*whole);
  } else {
    return fallback;
  }
  return std::isfinite(value) && value >= 65 && value <= 95 ? value : fallback;
}

QString freshToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString fromUTF8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Fan boost checks the machine's two fans under automatic control.
bool fansAllowBoost(const std::optional<std::vector<KestrelwoodCore::FanSpeed>>& fans) {
  if (!fans || fans->size() != 2) return false;
  for (const auto& fan : *fans) {
    if (!fan.isValid() || fan.manual) return false;
  }
  return true;
}

}  // namespace

FanBoostController::Platform FanBoostController::Platform::system(const std::filesystem::path& configuration) {
  Platform platform;
  const std::filesystem::path fanTree = fanHelperSetting(configuration, "sysfs-root").value_or("/sys");
  // The path is captured by value because this runs on a pool thread and may outlast the
  // controller.
  platform.readFans = [fanTree]() -> std::optional<std::vector<KestrelwoodCore::FanSpeed>> {
    KestrelwoodCore::HwmonFanHardware hardware(fanTree, "/nonexistent");
    auto fans = hardware.readFans();
    if (!fans) return std::nullopt;
    return std::move(*fans);
  };
  platform.registration = std::make_shared<FanHelperRegistration>(FanHelperPaths::installed(configuration));
  platform.clock = std::make_shared<SystemClock>();
  platform.helperSocket = QString::fromStdString(fanHelperSetting(configuration, "socket").value_or(""));
  return platform;
}

FanBoostController& FanBoostController::shared(UserDefaults& defaults) {
  // Built once: the `defaults` of the first call stay in use, and later calls get the same
  // controller whatever they pass.
  static FanBoostController* controller = [&defaults] {
    std::filesystem::path configuration = FanHelperPaths::installed().configuration;
    if (auto chosen = defaults.string(fanBoostHelperConfigurationKey); chosen && !chosen->isEmpty()) {
      configuration = chosen->toStdString();
    }
    return new FanBoostController(defaults, Platform::system(configuration));
  }();
  return *controller;
}

FanBoostController::FanBoostController(UserDefaults& defaults, Platform platform, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      platform_(std::move(platform)),
      cpuThreshold_(storedThreshold(defaults, fanBoostCPUThresholdKey, 95)),
      gpuThreshold_(storedThreshold(defaults, fanBoostGPUThresholdKey, 90)),
      generation_(freshToken()) {
  refreshServiceStatus();
}

// The flag goes down first, since pending callbacks and coroutines share it and may resume after
// the members are gone.
FanBoostController::~FanBoostController() {
  *alive_ = false;
  dropConnection();
}

// Thresholds travel only with a begin request, so a new value takes effect at the next boost.
void FanBoostController::setCPUThreshold(double celsius) {
  cpuThreshold_ = celsius;
  defaults_.set(fanBoostCPUThresholdKey, celsius);
  emit changed();
}

void FanBoostController::setGPUThreshold(double celsius) {
  gpuThreshold_ = celsius;
  defaults_.set(fanBoostGPUThresholdKey, celsius);
  emit changed();
}

// The user's setting wins over the helper's settings file, which wins over the built-in path. An
// empty string counts as unset.
QString FanBoostController::socketPath() const {
  if (auto chosen = defaults_.string(fanBoostHelperSocketKey); chosen && !chosen->isEmpty()) return *chosen;
  if (!platform_.helperSocket.isEmpty()) return platform_.helperSocket;
  return fromUTF8(KestrelwoodCore::FanBoostService::socketPath);
}

void FanBoostController::refreshServiceStatus() { [[maybe_unused]] auto updating = updateServiceStatus(); }

QCoro::Task<void> FanBoostController::updateServiceStatus() {
  if (!platform_.registration) co_return;
  // Kept while systemd answers, whatever happens to this controller.
  const auto registration = platform_.registration;
  const auto alive = alive_;
  // Numbers the question so that answers may arrive out of order: if request 2 is answered before
  // request 1, `statusAnswered_` is 2 and the late answer to 1 is dropped.
  const std::uint64_t asked = ++statusRequests_;
  const auto now = co_await registration->status();
  // An answer older than one already shown changes nothing.
  if (!*alive || asked < statusAnswered_) co_return;
  statusAnswered_ = asked;
  if (now == serviceStatus_) co_return;
  serviceStatus_ = now;
  emit changed();
}

void FanBoostController::enableFanBoost() {
  if (busy_) return;
  busy_ = true;
  error_.reset();
  emit changed();
  // The coroutine takes `self` and `alive` as parameters because they are copied into its frame;
  // captures would die with the temporary lambda at the first suspension.
  [[maybe_unused]] auto probing = [](FanBoostController* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
    // Copied so that the pool thread never reaches into the controller.
    auto read = self->platform_.readFans;
    ThreadPoolWork<std::optional<std::vector<KestrelwoodCore::FanSpeed>>> probe{
        [read] { return read ? read() : std::nullopt; }};
    const auto fans = co_await probe;
    if (!*alive) co_return;
    if (fansAllowBoost(fans)) {
      // Still busy while systemd tells the helper's state.
      co_await self->updateServiceStatus();
      if (!*alive) co_return;
      // Cleared before going on, because `prepareAndBegin` can return early with only an error,
      // and the user must then be able to try again.
      self->busy_ = false;
      self->prepareAndBegin();
    } else {
      self->busy_ = false;
      self->error_ = fromUTF8(KestrelwoodCore::FanBoostMessage::unavailable);
    }
    emit self->changed();
  }(this, alive_);
}

void FanBoostController::prepareAndBegin() {
  error_.reset();
  switch (serviceStatus_) {
    case FanHelperServiceStatus::requiresApproval:
      error_ = FanBoostText::logInAgain;
      emit changed();
      return;
    case FanHelperServiceStatus::enabled:
      beginWithThresholds();
      return;
    // A systemd that gave no answer is handled like a helper not set up: both go on to the
    // installation check and setup.
    case FanHelperServiceStatus::notRegistered:
    case FanHelperServiceStatus::notFound:
      break;
  }
  if (const auto problem = platform_.registration->installationProblem()) {
    error_ = *problem;
    emit changed();
    return;
  }
  busy_ = true;
  emit changed();
  platform_.registration->registerHelper([this, alive = alive_](bool registered) {
    if (!*alive) return;
    if (!registered) {
      busy_ = false;
      error_ = FanBoostText::setupFailed;
      emit changed();
      return;
    }
    [[maybe_unused]] auto checking = [](FanBoostController* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
      // Asks again because a successful setup does not prove that this process may use the socket.
      co_await self->updateServiceStatus();
      if (!*alive) co_return;
      self->busy_ = false;
      if (self->serviceStatus_ == FanHelperServiceStatus::enabled) {
        self->beginWithThresholds();
      } else {
        // Set up, but this login is not yet in the socket's group.
        self->error_ = FanBoostText::logInAgain;
        emit self->changed();
      }
    }(this, alive);
  });
}

void FanBoostController::beginWithThresholds() {
  const KestrelwoodCore::FanBoostConfiguration configuration{cpuThreshold_, gpuThreshold_};
  if (!configuration.isValid()) return;
  busy_ = true;
  emit changed();
  send(Call::begin);
}

void FanBoostController::send(Call call) {
  // A request made while another is outstanding is dropped, not queued. `returnToAutomatic` clears
  // the flag first so that its stop gets through.
  if (inFlight_) return;
  const QString token = generation_;
  inFlight_ = true;
  if (!connection_) {
    connection_ = new FanHelperConnection(socketPath(), platform_.helperUID, this);
    // The helper answers in order: each line belongs to the oldest request
    // still unanswered, and carries that request's generation.
    connect(connection_, &FanHelperConnection::replied, this, [this](const QByteArray& line) {
      if (awaiting_.empty()) return;
      const QString sentUnder = awaiting_.front();
      awaiting_.pop_front();
      handleReply(line, sentUnder);
    });
    connect(connection_, &FanHelperConnection::failed, this, [this] {
      // The newest token is the one that can still be current. With a begin under A and a stop
      // under B unanswered, reporting A would be ignored as outdated and the loss would go unseen.
      const QString newest = awaiting_.empty() ? QString() : awaiting_.back();
      // Broken between requests: the next request opens a new connection.
      if (newest.isEmpty()) {
        dropConnection();
        return;
      }
      connectionFailed(newest);
    });
  }
  awaiting_.push_back(token);
  // The token is captured, not read when the timer fires, so a time-out set before a stop cannot
  // fail the stop.
  timeout_ = platform_.clock->startTimer(timeoutSeconds, [this, token, alive = alive_] {
    if (*alive) connectionFailed(token);
  });
  switch (call) {
    case Call::begin:
      connection_->send(KestrelwoodCore::formatRequestLine(
          KestrelwoodCore::FanBoostHelperCall::begin,
          KestrelwoodCore::encodeBeginPayload({cpuThreshold_, gpuThreshold_})));
      break;
    case Call::heartbeat:
      connection_->send(KestrelwoodCore::formatRequestLine(KestrelwoodCore::FanBoostHelperCall::heartbeat));
      break;
    case Call::stop:
      connection_->send(KestrelwoodCore::formatRequestLine(KestrelwoodCore::FanBoostHelperCall::stop));
      break;
  }
}

// After a stop overtakes a begin, the begin's late reply ends here; its token has already left the
// queue, so the next line is matched to the stop.
void FanBoostController::handleReply(const QByteArray& line, const QString& token) {
  if (token != generation_) return;
  timeout_.reset();
  inFlight_ = false;
  busy_ = false;
  const auto decoded = KestrelwoodCore::decodeStatusReply(std::string_view(line.constData(), line.size()));
  if (!decoded) {
    // An unreadable reply counts as a lost connection. The token is still current here, so the
    // failure takes effect.
    connectionFailed(token);
    return;
  }
  status_ = *decoded;
  error_ = status_.error ? std::optional<QString>(fromUTF8(*status_.error)) : std::nullopt;
  // Restoration needs the heartbeat too: its replies tell when the fans are back, and the first
  // one with both flags false ends it.
  if (status_.enabled || status_.restorationPending) {
    startHeartbeat();
  } else {
    heartbeat_.reset();
  }
  emit changed();
}

void FanBoostController::startHeartbeat() {
  // A running timer is left alone, so replies do not push the next tick back.
  if (heartbeat_) return;
  heartbeat_ = platform_.clock->startTimer(heartbeatSeconds, [this, alive = alive_] {
    if (!*alive) return;
    // Cleared before rearming, or the check at the top of `startHeartbeat` would end the heartbeat
    // after one tick.
    heartbeat_.reset();
    // A tick that finds a request in flight sends nothing; the next one tries.
    send(Call::heartbeat);
    startHeartbeat();
  });
}

// May interrupt a request in progress. The new generation and the cleared `inFlight_` must precede
// `send`; `awaiting_` stays, because the helper still owes the older reply on the same connection.
void FanBoostController::returnToAutomatic() {
  busy_ = true;
  error_.reset();
  heartbeat_.reset();
  generation_ = freshToken();
  inFlight_ = false;
  timeout_.reset();
  emit changed();
  send(Call::stop);
}

void FanBoostController::connectionFailed(const QString& token) {
  if (token != generation_) return;
  // Replaced at once so that a second report of the same loss, such as a time-out after a socket
  // error, does nothing.
  generation_ = freshToken();
  timeout_.reset();
  heartbeat_.reset();
  inFlight_ = false;
  busy_ = false;
  dropConnection();
  // Every failure alike, a helper that is not listening included: the helper
  // restores Automatic when the connection closes or its lease runs out.
  status_.enabled = false;
  // Nothing has confirmed Automatic yet, so this stays set until a later reply. Meanwhile the user
  // can ask for a stop, which opens a new connection.
  status_.restorationPending = true;
  status_.fans.clear();
  status_.error.reset();
  error_ = FanBoostText::lostConnection;
  emit changed();
}

// The queue goes with the connection, since a new one owes no replies. Signals are cut before
// deletion, and deletion is deferred because this can run inside one of the connection's own
// signals.
void FanBoostController::dropConnection() {
  awaiting_.clear();
  if (!connection_) return;
  connection_->disconnect(this);
  connection_->deleteLater();
  connection_ = nullptr;
}

void FanBoostController::removeHelper() {
  // Refused while a boost or restoration may still depend on the helper.
  if (status_.enabled || status_.restorationPending || busy_ || !platform_.registration) return;
  dropConnection();
  busy_ = true;
  emit changed();
  platform_.registration->unregisterHelper([this, alive = alive_](bool removed) {
    if (!*alive) return;
    busy_ = false;
    if (removed) {
      refreshServiceStatus();
    } else {
      error_ = FanBoostText::removeFailed;
    }
    emit changed();
  });
}

}  // namespace Orvanta
