#pragma once
// The system's MIDI sequencer as a MIDI input sees it: one client with one
// input port, the sources it lists, and the subscriptions from them to the
// port. ModuleMIDIInput drives it; the default is the ALSA sequencer, and
// tests hand in a fake.
//
// Owner: the MIDI input that was given it. Destroying it stops both
// callbacks (waiting for one that runs) and closes the client, which ends
// every subscription.
// Thread: the calls from whichever thread the input uses, serialised by the
// input; the callbacks on the backend's own reader thread.
// Failures: creation and connection answer false; everything else is
// best effort.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Orvanta {

// One MIDI 1.0 channel message as it came off the wire: the status byte
// (kind in the high nibble, channel in the low), then its data bytes (0 where
// the kind has fewer).
struct MIDIChannelBytes {
  std::uint8_t status = 0;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};

// A source port the sequencer offers. `endpoint` stays the same while the
// port exists; `displayName` is absent when the sequencer gives no name.
struct MIDISourceEndpoint {
  std::uint32_t endpoint = 0;
  std::optional<QString> displayName;
};

class MIDISequencerBackend {
 public:
  using Notification = std::function<void()>;
  using Receive = std::function<void(const MIDIChannelBytes& message)>;

  virtual ~MIDISequencerBackend() = default;

  // The client named `name`; `notification` runs after sources or their
  // names change (not after subscriptions change).
  virtual bool createClient(const QString& name, Notification notification) = 0;
  // The client's one input port; `receive` runs for every channel message
  // that reaches it, in arrival order.
  virtual bool createInputPort(const QString& name, Receive receive) = 0;
  // The current sources, in the sequencer's own order; the client's own
  // port is never among them.
  virtual std::vector<MIDISourceEndpoint> sources() = 0;
  virtual bool connectSource(std::uint32_t endpoint) = 0;
  virtual void disconnectSource(std::uint32_t endpoint) = 0;
};

// The ALSA sequencer (libasound opened on first use); a backend whose
// creation fails where the library or /dev/snd/seq is missing.
std::unique_ptr<MIDISequencerBackend> makeALSASequencerBackend();

// Loads the sequencer's library and makes the clients' configuration, which
// the first client otherwise does on its owner's thread; from any thread,
// once is enough.
void preloadALSASequencer();

}  // namespace Orvanta
