// The MIDI input's backend on the ALSA sequencer. One client, opened
// non-blocking, with one writable port; the port also listens to System
// Announce, whose client and port notices become the backend's notification.
// A reader thread polls the client's descriptors and a wake-up eventfd.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QLoggingCategory>

#include <cerrno>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/audio/AlsaSequencerEvents.h"
#include "app/platform/audio/AlsaSequencerLibrary.h"
#include "app/platform/audio/MIDISequencerBackend.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(alsaMIDILog, "orvanta.midi")

using audio::AlsaSequencerFunctions;

// Client in the upper 16 bits, port in the lower: 24:1 becomes 0x00180001. connectSource() and
// disconnectSource() split it the same way.
std::uint32_t alsaEndpoint(int client, int port) {
  return (static_cast<std::uint32_t>(client) << 16) | static_cast<std::uint32_t>(port);
}

// What a user sees of a port: its name where it already names its device
// ("Midi Through Port-0"), else the client's name before the port's.
std::optional<QString> alsaDisplayName(const char* clientName, const char* portName) {
  const QString client = QString::fromUtf8(clientName ? clientName : "").trimmed();
  const QString port = QString::fromUtf8(portName ? portName : "").trimmed();
  // A null or blank name counts as empty; with both empty there is no name at all.
  if (port.isEmpty()) return client.isEmpty() ? std::nullopt : std::optional<QString>(client);
  if (client.isEmpty() || port.startsWith(client)) return port;
  // Client "Synth" with port "MIDI 1" reads "Synth MIDI 1"; port "Synth MIDI 1" is returned
  // unchanged above.
  return client + QLatin1Char(' ') + port;
}

// createClient() has to succeed before any other call, since the rest use alsa_ and sequencer_
// unchecked. createInputPort() then starts the reader thread, and both callbacks run on that
// thread, not on the caller's.
class ALSASequencerBackend final : public MIDISequencerBackend {
 public:
  ALSASequencerBackend() = default;

  // The reader ends first because it uses the eventfd, the sequencer and the callbacks; only then
  // are they released. Destroying the backend from inside a callback would make the reader join
  // itself.
  ~ALSASequencerBackend() override {
    if (reader_.joinable()) {
      const std::uint64_t one = 1;
      // The reader never reads the eventfd, so it stays signalled and ends the loop even when this
      // write comes before the next poll.
      [[maybe_unused]] const ssize_t written = ::write(wakeUp_, &one, sizeof one);
      reader_.join();
    }
    if (wakeUp_ >= 0) ::close(wakeUp_);
    // Also covers a library that did not load, where alsa_ is null.
    if (!sequencer_) return;
    if (port_ >= 0) alsa_->snd_seq_delete_simple_port(sequencer_, port_);
    alsa_->snd_seq_close(sequencer_);
  }

  bool createClient(const QString& name, Notification notification) override {
    QString failure;
    alsa_ = audio::loadAlsaSequencer(&failure);
    if (!alsa_) {
      qCWarning(alsaMIDILog) << "The ALSA sequencer library is missing:" << failure;
      return false;
    }
    if (const int error = audio::openAlsaSequencer(*alsa_, &sequencer_);
        error < 0) {
      qCWarning(alsaMIDILog) << "The ALSA sequencer did not open:" << alsa_->snd_strerror(error);
      // Null keeps the destructor from closing a client that never opened.
      sequencer_ = nullptr;
      return false;
    }
    alsa_->snd_seq_set_client_name(sequencer_, name.toUtf8().constData());
    // Kept so that sources() can leave out this client's own port.
    ownClient_ = alsa_->snd_seq_client_id(sequencer_);
    notification_ = std::move(notification);
    return true;
  }

  bool createInputPort(const QString& name, Receive receive) override {
    // Other clients may write to the port and subscribe to it; without the subscription right,
    // connecting a source to it would be refused.
    port_ = alsa_->snd_seq_create_simple_port(
        sequencer_, name.toUtf8().constData(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port_ < 0) {
      qCWarning(alsaMIDILog) << "The MIDI input port was refused:" << alsa_->snd_strerror(port_);
      return false;
    }
    // Without the notices a device plugged in later would go unheard.
    if (const int error =
            alsa_->snd_seq_connect_from(sequencer_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        error < 0) {
      // Not fatal: sources that are connected explicitly are still heard.
      qCWarning(alsaMIDILog) << "System Announce did not connect:" << alsa_->snd_strerror(error);
    }
    wakeUp_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeUp_ < 0) return false;
    // Stored before the thread starts, as drain() calls it without a check. The port may already
    // have events waiting; they stay queued until the reader's first poll.
    receive_ = std::move(receive);
    reader_ = std::thread([this] { read(); });
    return true;
  }

  std::vector<MIDISourceEndpoint> sources() override {
    std::vector<MIDISourceEndpoint> found;
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    if (alsa_->snd_seq_client_info_malloc(&clientInfo) < 0) return found;
    if (alsa_->snd_seq_port_info_malloc(&portInfo) < 0) {
      alsa_->snd_seq_client_info_free(clientInfo);
      return found;
    }
    // Both bits are needed: the port can be read, and others may subscribe to it.
    constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    // The query moves to the next higher number, so -1 starts before client 0. The port query
    // below is set back to -1 for each client for the same reason.
    alsa_->snd_seq_client_info_set_client(clientInfo, -1);
    while (alsa_->snd_seq_query_next_client(sequencer_, clientInfo) >= 0) {
      const int client = alsa_->snd_seq_client_info_get_client(clientInfo);
      // The system's own timer and announce ports are no instruments.
      if (client == SND_SEQ_CLIENT_SYSTEM || client == ownClient_) continue;
      alsa_->snd_seq_port_info_set_client(portInfo, client);
      alsa_->snd_seq_port_info_set_port(portInfo, -1);
      while (alsa_->snd_seq_query_next_port(sequencer_, portInfo) >= 0) {
        const unsigned capability = alsa_->snd_seq_port_info_get_capability(portInfo);
        if ((capability & readable) != readable || (capability & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
        found.push_back({alsaEndpoint(client, alsa_->snd_seq_port_info_get_port(portInfo)),
                         alsaDisplayName(alsa_->snd_seq_client_info_get_name(clientInfo),
                                         alsa_->snd_seq_port_info_get_name(portInfo))});
      }
    }
    alsa_->snd_seq_port_info_free(portInfo);
    alsa_->snd_seq_client_info_free(clientInfo);
    return found;
  }

  bool connectSource(std::uint32_t endpoint) override {
    const int error = alsa_->snd_seq_connect_from(sequencer_, port_, static_cast<int>(endpoint >> 16),
                                                  static_cast<int>(endpoint & 0xFFFF));
    // Busy: the subscription is there already (made by hand with aconnect),
    // so the source is heard all the same.
    return error >= 0 || error == -EBUSY;
  }

  void disconnectSource(std::uint32_t endpoint) override {
    alsa_->snd_seq_disconnect_from(sequencer_, port_, static_cast<int>(endpoint >> 16),
                                   static_cast<int>(endpoint & 0xFFFF));
  }

 private:
  // Runs on the reader thread until the destructor's wake-up or a failure; after a failure no more
  // input or notices arrive, though the backend object lives on.
  void read() {
    const int count = alsa_->snd_seq_poll_descriptors_count(sequencer_, POLLIN);
    // Slot 0 is the wake-up, the sequencer's own descriptors follow from slot 1.
    std::vector<pollfd> descriptors(static_cast<std::size_t>(count) + 1);
    descriptors[0] = {wakeUp_, POLLIN, 0};
    alsa_->snd_seq_poll_descriptors(sequencer_, descriptors.data() + 1, static_cast<unsigned>(count), POLLIN);
    for (;;) {
      for (pollfd& descriptor : descriptors) descriptor.revents = 0;
      if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
        // A signal only interrupted the wait; nothing is lost by polling again.
        if (errno == EINTR) continue;
        qCWarning(alsaMIDILog) << "Polling the sequencer failed; MIDI input stops";
        return;
      }
      // Checked before draining, so that a shutdown does not first deliver the events still
      // waiting.
      if (descriptors[0].revents != 0) return;
      for (std::size_t index = 1; index < descriptors.size(); ++index) {
        // These conditions would persist, and poll() would return at once each time and spin the
        // thread.
        if (descriptors[index].revents & (POLLERR | POLLHUP | POLLNVAL)) {
          qCWarning(alsaMIDILog) << "The sequencer closed its descriptor; MIDI input stops";
          return;
        }
      }
      drain();
    }
  }

  // Every event waiting; the notices of one burst become one notification.
  void drain() {
    bool noticed = false;
    for (;;) {
      snd_seq_event_t* event = nullptr;
      // The client is non-blocking, so an empty queue returns a negative error and ends the loop
      // instead of stalling the thread here, where the wake-up would go unseen.
      const int result = alsa_->snd_seq_event_input(sequencer_, &event);
      if (result == -ENOSPC) {
        qCWarning(alsaMIDILog) << "The sequencer's input overran; events were lost";
        // The overrun is reported in place of an event; reading goes on with what is still queued.
        continue;
      }
      if (result < 0 || !event) break;
      if (audio::isAlsaSourceNotice(*event)) {
        noticed = true;
      } else if (const std::optional<MIDIChannelBytes> bytes = audio::alsaChannelBytes(*event)) {
        receive_(*bytes);
      }
    }
    // After the loop, so a device that announces one client and two ports causes one call, not
    // three.
    if (noticed) notification_();
  }

  const AlsaSequencerFunctions* alsa_ = nullptr;
  snd_seq_t* sequencer_ = nullptr;
  int ownClient_ = -1;
  int port_ = -1;
  // Values of -1 mean "not made yet"; the destructor tests for them, which lets it clean up after
  // a setup that stopped halfway.
  int wakeUp_ = -1;
  Notification notification_;
  Receive receive_;
  std::thread reader_;
};

}  // namespace

std::unique_ptr<MIDISequencerBackend> makeALSASequencerBackend() { return std::make_unique<ALSASequencerBackend>(); }

// Does nothing lasting when the library is missing or the open fails; createClient() meets the
// same failure later and logs it.
void preloadALSASequencer() {
  const auto* alsa = audio::loadAlsaSequencer();
  if (!alsa) return;
  // A client opened and closed at once: the real one finds the library's
  // state and its configuration made.
  snd_seq_t* sequencer = nullptr;
  if (audio::openAlsaSequencer(*alsa, &sequencer) == 0) {
    alsa->snd_seq_close(sequencer);
  }
}

}  // namespace Orvanta
