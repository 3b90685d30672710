/*
 * Keeps one sequencer client's subscriptions in step with the sources on offer and turns incoming
 * channel bytes into synthesizer messages. Construction makes the client, then its port, then runs
 * a first pass over the sources; later passes come from the backend's notices. A pass and the
 * port's creation share one lock, while incoming messages take none and go straight through the
 * decoder to the owner's handler.
 */
#include "app/platform/audio/ModuleMIDIInput.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace Orvanta {

ModuleMIDIInput::ModuleMIDIInput(QString clientName, MIDISourceLimit limit, AcceptsSource acceptsSource,
                                 Receive receive, SourcesChanged sourcesChanged)
    : ModuleMIDIInput(std::move(clientName), limit, std::move(acceptsSource), std::move(receive),
                      std::move(sourcesChanged), makeALSASequencerBackend()) {}

ModuleMIDIInput::ModuleMIDIInput(QString clientName, MIDISourceLimit limit, AcceptsSource acceptsSource,
                                 Receive receive, SourcesChanged sourcesChanged,
                                 std::unique_ptr<MIDISequencerBackend> backend)
    : clientName_(std::move(clientName)),
      limit_(limit),
      acceptsSource_(std::move(acceptsSource)),
      receive_(std::move(receive)),
      sourcesChanged_(std::move(sourcesChanged)),
      backend_(std::move(backend)) {
  // Runs in the constructor's body, once every member is initialised, because the backend's
  // callbacks may use them before this returns.
  start();
}

// The backend goes first: its callbacks reach this object's members.
ModuleMIDIInput::~ModuleMIDIInput() { backend_.reset(); }

void ModuleMIDIInput::start() {
  if (!backend_->createClient(clientName_, [this] { refreshSources(); })) {
    sourcesChanged_({});
    return;
  }
  {
    // The reader may deliver a notice as soon as the port exists; that pass
    // must see the port.
    std::lock_guard guard(lock_);
    portExists_ = backend_->createInputPort(clientName_ + QStringLiteral(" Input"),
                                            [this](const MIDIChannelBytes& message) { handle(message); });
  }
  if (!portExists_) {
    sourcesChanged_({});
    return;
  }
  refreshSources();
}

void ModuleMIDIInput::refreshSources() {
  QStringList names;
  {
    std::lock_guard guard(lock_);
    // A notice that comes between the client's creation and the port's ends here, without a
    // report.
    if (!portExists_) return;
    std::set<std::uint32_t> kept;
    for (const MIDISourceEndpoint& source : backend_->sources()) {
      const QString name = source.displayName && !source.displayName->isEmpty()
                               ? *source.displayName
                               : QCoreApplication::translate("Orvanta", "MIDI source");
      // The filter runs with the lock held, so it must not call refreshSources.
      if (!acceptsSource_(name)) continue;
      // Counts connected sources, not tried ones: if the first accepted source refuses the
      // connection, the next one gets its turn.
      if (limit_ == MIDISourceLimit::firstSourceOnly && !kept.empty()) continue;
      // A source already subscribed is kept without a second connect; one that fails stays out of
      // the set and is tried again on the next pass.
      if (!connectedSources_.contains(source.endpoint) && !backend_->connectSource(source.endpoint)) continue;
      kept.insert(source.endpoint);
      names.append(name);
    }
    // What remains from the last pass but was not kept now has vanished, is no longer accepted, or
    // lost its place as the single source.
    for (std::uint32_t endpoint : connectedSources_) {
      if (!kept.contains(endpoint)) backend_->disconnectSource(endpoint);
    }
    connectedSources_ = std::move(kept);
  }
  std::sort(names.begin(), names.end());
  sourcesChanged_(names);
}

void ModuleMIDIInput::handle(const MIDIChannelBytes& message) const {
  if (const std::optional<SynthMIDIMessage> decoded = decodeMIDIChannelMessage(message)) receive_(*decoded);
}

std::optional<SynthMIDIMessage> decodeMIDIChannelMessage(const MIDIChannelBytes& message) {
  const std::uint8_t channel = message.status & 0x0F;
  const std::uint8_t first = message.first & 0x7F;
  const std::uint8_t second = message.second & 0x7F;
  switch (message.status >> 4) {
    case 0x8:
      return SynthMIDIMessage::noteOff(channel, first, second);
    case 0x9:
      return second == 0 ? SynthMIDIMessage::noteOff(channel, first, 0)
                         : SynthMIDIMessage::noteOn(channel, first, second);
    case 0xB:
      return SynthMIDIMessage::controlChange(channel, first, second);
    case 0xD:
      return SynthMIDIMessage::channelPressure(channel, first);
    case 0xE:
      // Two 7-bit halves, low one first, centred on zero: bytes 0 and 64 give 0 + 8192 - 8192 = 0,
      // and the range is -8192 to 8191.
      return SynthMIDIMessage::pitchBend(channel, (first + 128 * second) - 8192);
    default:
      // Polyphonic pressure, program change, system messages and stray data.
      return std::nullopt;
  }
}

bool isVCI300SourceName(const QString& name) {
  QString folded;
  // "VCI-300 MIDI 1" folds to "vci300midi1", which matches.
  for (const QChar character : name.toLower()) {
    if (character.isLetterOrNumber()) folded.append(character);
  }
  return folded.contains(QLatin1String("vci300"));
}

}  // namespace Orvanta
