#pragma once
// The computer keyboard as a piano, for the synthesizer's windows: the two
// letter rows of synthComputerKeyboardOffset from the service's octave (the
// drum pads while the drum kit is selected), at velocity 104. Each key is
// known by its native scan code, so its release ends the note it started
// whatever the octave, Shift or the layout did meanwhile; a repeat plays
// nothing. Other printable keys are swallowed so that they reach no
// control as shortcuts; keys with Control, Alt or Meta, space and the
// editing keys are passed on.
//
// Owner: the window controller that routes keys into it. Thread: main
// thread only. Nothing fails.
#include <map>

class QKeyEvent;

namespace Orvanta {

class SynthesizerControlling;

class SynthComputerKeyboardPlayer {
 public:
  static constexpr int previewVelocity = 104;

  // True consumes the event. The caller leaves keys to a focused text field.
  bool handle(SynthesizerControlling& synth, const QKeyEvent& event, bool isKeyDown);
  // Ends every held note; without a service the notes are only forgotten.
  void releaseAll(SynthesizerControlling* synth);

  // Scan code → the note it started.
  const std::map<int, int>& pressedNotes() const { return pressed_; }

 private:
  std::map<int, int> pressed_;
};

// Control, Alt or Meta: the key is a shortcut.
bool isSynthShortcutKey(const QKeyEvent& event);

}  // namespace Orvanta
