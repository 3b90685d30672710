#pragma once
// The VCI-300 as a player of both decks: while switched on, one MIDI input
// ("Orvanta DJ VCI-300") on the first VCI-300 source; its actions reach the
// main thread through the inbox and are applied to the deck each controller
// deck stands for and to the mixer. Nothing is sent back to the controller.
//
// Owner: the model (made through AppModelServices::makeDJControllerMIDI).
// Thread: main thread; the input's reader thread only enqueues and posts.
// Failures: none shown; a sequencer that cannot be reached leaves the
// controller on with no source.
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include "app/interfaces/audio/DJControllerMIDIControlling.h"
#include "app/interfaces/audio/DJDeckControlling.h"
#include "app/audio/dj-deck/DJVCI300Mapping.h"
#include "app/platform/audio/MIDISequencerBackend.h"

namespace Orvanta {

class ModuleMIDIInput;

// What the controller drives, as the model answers at the moment of use.
struct DJControllerTarget {
  // Controller deck 0 is Track 1 and 1 is Track 2, through the roles.
  std::function<DJDeckControlling*(int deck)> deck;
  std::function<bool()> showsModule;
  std::function<void(int deck, double volume)> setChannelVolume;
  std::function<void(double position)> setCrossfader;
};

class DJControllerMIDI final : public QObject, public DJControllerMIDIControlling {
  Q_OBJECT

 public:
  // Null makes the system's sequencer.
  using BackendFactory = std::function<std::unique_ptr<MIDISequencerBackend>()>;
  // Seconds on the monotonic clock, for the scratches' time stamps.
  using Now = std::function<double()>;

  static constexpr const char* clientName = "Orvanta DJ VCI-300";

  explicit DJControllerMIDI(DJControllerTarget target, BackendFactory backend = {}, Now now = {},
                            QObject* parent = nullptr);
  ~DJControllerMIDI() override;

  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;
  // The connected controller, at most one.
  const QStringList& sourceNames() const { return sourceNames_; }

  void apply(const DJControllerAction& action);
  // Every scratching deck ends its scratch and pauses.
  void releaseScratches();

 signals:
  void changed();

 private:
  void drain(std::uint64_t generation, const std::shared_ptr<DJMIDIInbox>& inbox);
  void sourcesChanged(std::uint64_t generation, const std::shared_ptr<DJMIDIInbox>& inbox, const QStringList& names);

  DJControllerTarget target_;
  BackendFactory backend_;
  Now now_;
  bool enabled_ = false;
  QStringList sourceNames_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<DJMIDIInbox> inbox_;
  std::unique_ptr<ModuleMIDIInput> input_;
  std::map<int, DJDeckControlling*> scratchDecks_;
  std::map<int, double> translations_;
};

}  // namespace Orvanta
