#include "app/kit/panels/SynthComputerKeyboardPlayer.h"

#include <QKeyEvent>

#include <algorithm>

#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

namespace {

// The key's identity across its press and release, whatever the layout
// makes of the characters.
int keyCode(const QKeyEvent& event) {
  return event.nativeScanCode() != 0 ? static_cast<int>(event.nativeScanCode()) : event.key();
}

void releaseNote(SynthesizerControlling& synth, int note) {
  synth.removePressedPreviewNote(note);
  synth.sendNoteOff(0, std::clamp(note, 0, 255), 0);
}

}  // namespace

bool isSynthShortcutKey(const QKeyEvent& event) {
  return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

bool SynthComputerKeyboardPlayer::handle(SynthesizerControlling& synth, const QKeyEvent& event, bool isKeyDown) {
  const bool modified = isSynthShortcutKey(event);
  const int code = keyCode(event);
  const QString characters = event.text();
  if (isKeyDown) {
    if (!modified) {
      if (const auto offset = synthComputerKeyboardOffset(characters.toLower())) {
        if (pressed_.contains(code)) return true;
        const int base = 12 + 12 * std::clamp(synth.keyboardOctave(), 1, 7);
        int note = base + *offset;
        if (synth.isDrumKitSelected()) note = synthDrumPadNotes[static_cast<std::size_t>((note - base) % 24)];
        pressed_[code] = note;
        synth.pressPreviewNote(note, previewVelocity);
        return true;
      }
    }
  } else if (const auto held = pressed_.find(code); held != pressed_.end()) {
    // X11 repeats a held key as release and press pairs: the note stays.
    if (event.isAutoRepeat()) return true;
    const int note = held->second;
    pressed_.erase(held);
    releaseNote(synth, note);
    return true;
  }
  if (modified || characters.isEmpty()) return false;
  // Printable keys that play nothing are swallowed, so that they do not
  // reach the module's controls as shortcuts.
  const auto scalars = characters.toUcs4();
  return scalars.size() == 1 && scalars.front() >= 33 && scalars.front() <= 126;
}

void SynthComputerKeyboardPlayer::releaseAll(SynthesizerControlling* synth) {
  const auto held = std::move(pressed_);
  pressed_.clear();
  if (!synth) return;
  for (const auto& [code, note] : held) releaseNote(*synth, note);
}

}  // namespace Orvanta
