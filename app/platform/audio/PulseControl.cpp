#include "app/platform/audio/PulseControl.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/platform/audio/PulseLibrary.h"

#include <pulse/proplist.h>

namespace Orvanta::audio {

namespace {

constexpr auto defaultSinkName = "@DEFAULT_SINK@";

std::string controlServerAddress() {
  const char* address = std::getenv("PULSE_SERVER");
  return address != nullptr ? address : "";
}

PulseSourceRecord sourceRecord(const pa_source_info& info) {
  const auto property = [&](const char* key) {
    const char* value = info.proplist != nullptr ? pulse().pa_proplist_gets(info.proplist, key) : nullptr;
    return QString::fromUtf8(value != nullptr ? value : "");
  };
  return {QString::fromUtf8(info.name != nullptr ? info.name : ""),
          info.index,
          QString::fromUtf8(info.description != nullptr ? info.description : ""),
          static_cast<int>(info.sample_spec.rate),
          info.sample_spec.channels,
          info.monitor_of_sink != PA_INVALID_INDEX,
          property(PA_PROP_DEVICE_FORM_FACTOR),
          property(PA_PROP_DEVICE_BUS)};
}

// A connection the server refused or ended, in the words the system-audio
// capture uses for the same failure.
QString connectionFailureText(int error) {
  return QCoreApplication::translate("Orvanta", "Orvanta could not connect to the sound server (sound server error: %1).")
      .arg(pulseErrorText(error));
}

}  // namespace

QString soundServerNotAvailableText() {
  return QCoreApplication::translate("Orvanta", "The sound server is not available.");
}

// Every pa_* call on the loop's objects, except its start and stop, runs
// under the loop's lock, on a thread of its own (boundedQuery); the cached
// volume has a lock of its own, so a read never waits for the loop.
struct PulseControl::Connection {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  bool loopRunning = false;
  std::string server = controlServerAddress();
  mutable std::mutex volumeLock;
  std::optional<PulseOutputVolume> volume;
  // A query ran past its deadline: the server is stopped or hung, and the
  // next shared() tries a fresh connection.
  std::atomic<bool> stalled{false};
  // The server ended the context (it went away or restarted).
  std::atomic<bool> ended{false};

  ~Connection() { endPulseConnection(loop, loopRunning, context); }

  void signal() const { pulse().pa_threaded_mainloop_signal(loop, 0); }

  // Under the loop's lock: waits until the operation is over, `within` at
  // most; false when it was given up.
  bool finish(pa_operation* operation, std::chrono::milliseconds within) {
    PulseWaitDeadline deadline(loop, within);
    if (deadline.finish(operation)) return true;
    stalled.store(true);
    return false;
  }

  static void contextChanged(pa_context* context, void* self) {
    auto* connection = static_cast<Connection*>(self);
    if (!PA_CONTEXT_IS_GOOD(pulse().pa_context_get_state(context))) connection->ended.store(true);
    connection->signal();
  }

  static void sinkHeard(pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto* connection = static_cast<Connection*>(self);
    if (eol < 0) {
      const std::lock_guard lock(connection->volumeLock);
      connection->volume.reset();
    } else if (eol == 0 && info != nullptr) {
      PulseOutputVolume heard;
      heard.channels.assign(info->volume.values, info->volume.values + info->volume.channels);
      heard.sinkName = QString::fromUtf8(info->name != nullptr ? info->name : "");
      const std::lock_guard lock(connection->volumeLock);
      connection->volume = std::move(heard);
    }
    connection->signal();
  }

  // Under the loop's lock; the answer lands in the cache.
  pa_operation* askForVolume() {
    return pulse().pa_context_get_sink_info_by_name(context, defaultSinkName, sinkHeard, this);
  }

  // A change of any sink or of the server's defaults may change the
  // default sink's volume.
  static void serverChanged(pa_context*, pa_subscription_event_type_t event, uint32_t, void* self) {
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SERVER) return;
    if (pa_operation* asking = static_cast<Connection*>(self)->askForVolume()) pulse().pa_operation_unref(asking);
  }

  // Under the loop's lock: the sources the operation `ask` starts (given
  // the callback and its data) tells of; nothing when it was given up.
  template <typename Ask>
  std::optional<std::vector<PulseSourceRecord>> heardSources(Ask ask, std::chrono::milliseconds within) {
    struct Listing {
      Connection* connection;
      std::vector<PulseSourceRecord> sources;
    } listing{this, {}};
    const auto heard = [](pa_context*, const pa_source_info* info, int eol, void* self) {
      auto* listing = static_cast<Listing*>(self);
      if (eol == 0 && info != nullptr) listing->sources.push_back(sourceRecord(*info));
      listing->connection->signal();
    };
    if (!finish(ask(heard, &listing), within)) return std::nullopt;
    return std::move(listing.sources);
  }

  static void succeeded(pa_context*, int success, void* result) {
    auto* answer = static_cast<std::pair<Connection*, bool>*>(result);
    answer->second = success != 0;
    answer->first->signal();
  }
};

namespace {

// Takes the loop's lock for one scope.
class ControlLoopLock {
 public:
  explicit ControlLoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pulse().pa_threaded_mainloop_lock(loop_); }
  ~ControlLoopLock() { pulse().pa_threaded_mainloop_unlock(loop_); }
  ControlLoopLock(const ControlLoopLock&) = delete;
  ControlLoopLock& operator=(const ControlLoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// Runs `ask` under the loop's lock on a thread of its own and waits for it
// by the steady clock, as a connection is made: the loop's own deadline is a
// timer that cannot fire while its thread is held. Nothing when it did not
// answer in time; the connection then reads as stalled.
template <typename Connection, typename Ask>
auto boundedQuery(const std::shared_ptr<Connection>& connection, Ask ask) {
  const auto within = boundedCallDeadline();
  using Result = decltype(ask(*connection, within));
  auto answer = callOnConnectionThread<Result>(
      [connection, ask = std::move(ask), within] {
        const ControlLoopLock lock(connection->loop);
        return ask(*connection, within);
      },
      within + callAnswerGrace);
  if (!answer) connection->stalled.store(true);
  return answer;
}

std::mutex sharedControlLock;
std::shared_ptr<PulseControl> sharedControl;

}  // namespace

std::optional<QString> PulseControl::connect(Connection& connection) {
  connection.loop = pulse().pa_threaded_mainloop_new();
  if (connection.loop == nullptr) return QStringLiteral("The sound server loop could not start.");
  connection.context =
      pulse().pa_context_new_with_proplist(pulse().pa_threaded_mainloop_get_api(connection.loop), pulseApplicationName, nullptr);
  if (connection.context == nullptr) return QStringLiteral("No sound server connection.");
  pulse().pa_context_set_state_callback(connection.context, Connection::contextChanged, &connection);
  if (pulse().pa_context_connect(connection.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return connectionFailureText(pulse().pa_context_errno(connection.context));
  }
  if (pulse().pa_threaded_mainloop_start(connection.loop) < 0) {
    return QStringLiteral("The sound server loop could not start.");
  }
  connection.loopRunning = true;
  {
    const ControlLoopLock locked(connection.loop);
    {
      PulseWaitDeadline deadline(connection.loop, callDeadline());
      for (;;) {
        const auto state = pulse().pa_context_get_state(connection.context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
          return connectionFailureText(pulse().pa_context_errno(connection.context));
        }
        if (!deadline.wait()) return soundServerNotAvailableText();
      }
    }
    pulse().pa_context_set_subscribe_callback(connection.context, Connection::serverChanged, &connection);
    const auto within = boundedCallDeadline();
    const bool subscribed = connection.finish(
        pulse().pa_context_subscribe(
            connection.context,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
            [](pa_context*, int, void* self) { static_cast<Connection*>(self)->signal(); }, &connection),
        within);
    // The first value is there before anyone reads it.
    if (!subscribed || !connection.finish(connection.askForVolume(), within)) {
      return soundServerNotAvailableText();
    }
  }
  return std::nullopt;
}

PulseControl::PulseControl(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

// A loop held inside libpulse holds neither the caller nor a quit.
PulseControl::~PulseControl() { end(std::move(connection_)); }

void PulseControl::end(std::shared_ptr<Connection> connection) {
  (void)runOnConnectionThread([connection = std::move(connection)]() mutable { connection.reset(); },
                              guiThreadCallDeadline);
}

// Read from what the loop's callbacks and the queries left, never under
// the loop's lock: a held loop holds no one here.
bool PulseControl::isUsable() const {
  return connection_->server == controlServerAddress() && !connection_->stalled.load() &&
         !connection_->ended.load();
}

std::expected<std::shared_ptr<PulseControl>, QString> PulseControl::shared() {
  const std::lock_guard lock(sharedControlLock);
  if (sharedControl && sharedControl->isUsable()) return sharedControl;
  sharedControl.reset();
  QString missing;
  if (!loadPulse(&missing))
    return std::unexpected(QStringLiteral("The sound server's library could not be loaded: ") + missing);
  // Made on a thread of its own and waited for by the steady clock: the
  // connection's own deadline is a timer of its loop, which cannot fire
  // while the loop's thread is held.
  auto connection = std::make_shared<Connection>();
  auto failure = std::make_shared<std::optional<QString>>();
  const auto within = boundedCallDeadline();
  const bool answered = runOnConnectionThread(
      [connection, failure] {
        const BoundedSoundServerCalls bounded;
        *failure = connect(*connection);
      },
      within + callAnswerGrace);
  if (!answered || *failure) {
    end(std::move(connection));
    return std::unexpected(answered ? **failure : soundServerNotAvailableText());
  }
  sharedControl.reset(new PulseControl(std::move(connection)));
  return sharedControl;
}

std::expected<std::vector<PulseSourceRecord>, QString> PulseControl::sources() {
  auto answer = boundedQuery(connection_, [](Connection& connection, std::chrono::milliseconds within) {
    return connection.heardSources(
        [&](pa_source_info_cb_t heard, void* listing) {
          return pulse().pa_context_get_source_info_list(connection.context, heard, listing);
        },
        within);
  });
  if (!answer || !*answer) return std::unexpected(soundServerNotAvailableText());
  return std::move(**answer);
}

std::expected<std::optional<PulseSourceRecord>, QString> PulseControl::source(const QString& name) {
  auto answer = boundedQuery(connection_, [wanted = name.toUtf8()](Connection& connection,
                                                                   std::chrono::milliseconds within) {
    return connection.heardSources(
        [&](pa_source_info_cb_t heard, void* listing) {
          return pulse().pa_context_get_source_info_by_name(connection.context, wanted.constData(), heard, listing);
        },
        within);
  });
  if (!answer || !*answer) return std::unexpected(soundServerNotAvailableText());
  if ((*answer)->empty()) return std::optional<PulseSourceRecord>();
  return std::optional((*answer)->front());
}

std::optional<PulseOutputVolume> PulseControl::outputVolume() const {
  const std::lock_guard lock(connection_->volumeLock);
  return connection_->volume;
}

bool PulseControl::setOutputVolume(const std::vector<std::uint32_t>& channels) {
  if (channels.empty() || channels.size() > PA_CHANNELS_MAX) return false;
  pa_cvolume volume{};
  volume.channels = static_cast<std::uint8_t>(channels.size());
  for (std::size_t channel = 0; channel < channels.size(); ++channel) volume.values[channel] = channels[channel];
  const auto taken = boundedQuery(connection_, [volume](Connection& connection, std::chrono::milliseconds within) {
    std::pair<Connection*, bool> answer{&connection, false};
    connection.finish(pulse().pa_context_set_sink_volume_by_name(connection.context, defaultSinkName, &volume,
                                                                 Connection::succeeded, &answer),
                      within);
    // Readers see the written value without waiting for the server's event.
    if (answer.second) connection.finish(connection.askForVolume(), within);
    return answer.second;
  });
  return taken.value_or(false);
}

}  // namespace Orvanta::audio
