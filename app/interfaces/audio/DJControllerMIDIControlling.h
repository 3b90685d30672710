#pragma once
// The DJ controller's MIDI input as the application model switches it: the
// model creates it the first time it is needed and keeps it. The DJ deck
// implements it; without its factory the model holds none.
//
// Owner: the application model.
// Thread: main thread only. No call fails.

namespace Orvanta {

class DJControllerMIDIControlling {
 public:
  virtual ~DJControllerMIDIControlling() = default;
  virtual bool enabled() const = 0;
  // False stops listening to the controller.
  virtual void setEnabled(bool enabled) = 0;
};

}  // namespace Orvanta
