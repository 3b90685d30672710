#pragma once
// The MIDI input of the synthesizer and of the DJ deck: one sequencer client
// with one port "<clientName> Input", subscribed to every source its owner
// accepts (or only the first of them), kept current as devices come and go.
// Every channel message becomes a SynthMIDIMessage handed to `receive`.
//
// Owner: its one owner; it is live from construction, and destroying it
// closes the client (no final sourcesChanged). Never destroy it from inside
// one of its callbacks.
// Thread: `receive` and, after the first pass, `sourcesChanged` run on the
// sequencer's reader thread: `receive` must not block for long, and owners
// hop to the main thread themselves. No lock is held while either runs.
// Failures: a client or port that cannot be made leaves the input inert; it
// reports one empty source list and nothing else.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "app/platform/audio/MIDISequencerBackend.h"
#include "app/platform/audio/SynthMIDIMessage.h"

namespace Orvanta {

enum class MIDISourceLimit { everyAcceptedSource, firstSourceOnly };

class ModuleMIDIInput {
 public:
  using Receive = std::function<void(const SynthMIDIMessage& message)>;
  // The display names of the connected sources, ascending, after every pass.
  using SourcesChanged = std::function<void(const QStringList& names)>;
  using AcceptsSource = std::function<bool(const QString& displayName)>;

  // On the ALSA sequencer.
  ModuleMIDIInput(QString clientName, MIDISourceLimit limit, AcceptsSource acceptsSource, Receive receive,
                  SourcesChanged sourcesChanged);
  ModuleMIDIInput(QString clientName, MIDISourceLimit limit, AcceptsSource acceptsSource, Receive receive,
                  SourcesChanged sourcesChanged, std::unique_ptr<MIDISequencerBackend> backend);
  ~ModuleMIDIInput();
  ModuleMIDIInput(const ModuleMIDIInput&) = delete;
  ModuleMIDIInput& operator=(const ModuleMIDIInput&) = delete;

  // Reconciles the subscriptions with the sequencer's current sources and
  // reports the result; runs on creation and on every sequencer notice.
  void refreshSources();

  const QString& clientName() const { return clientName_; }
  bool isLive() const { return portExists_; }

 private:
  void start();
  void handle(const MIDIChannelBytes& message) const;

  const QString clientName_;
  const MIDISourceLimit limit_;
  const AcceptsSource acceptsSource_;
  const Receive receive_;
  const SourcesChanged sourcesChanged_;
  std::unique_ptr<MIDISequencerBackend> backend_;
  bool portExists_ = false;
  // Serialises the passes; guards connectedSources_.
  std::mutex lock_;
  std::set<std::uint32_t> connectedSources_;
};

// The message a MIDI 1.0 channel message stands for; none for polyphonic
// pressure, program change and anything that is not a channel message. A
// note-on with velocity 0 is a note-off.
std::optional<SynthMIDIMessage> decodeMIDIChannelMessage(const MIDIChannelBytes& message);

// A DJ controller's source: the name, lowercased and stripped of everything
// but letters and digits, contains "vci300". The synthesizer accepts exactly
// the other sources, so one controller is never played by both.
bool isVCI300SourceName(const QString& name);

}  // namespace Orvanta
