#pragma once
// What the desktop host asks of the synthesizer service: the computer
// keyboard's octave and preview notes, the instrument, and stopping what
// plays; and its published state, which the assistant reads. The
// synthesizer service implements it; until it exists the application model
// holds none and the keyboard and menus leave it alone.
// Also the computer-keyboard map and the drum-pad notes the keyboard plays.
// Thread: main thread only (the service hands its renderer commands through
// the render thread's queues and reads meters, notes and performance state
// from the readout the renderer publishes per block). Nothing here fails.
#include <QChar>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "app/platform/settings/RawValueEnum.h"
#include "app/interfaces/synth/SynthPerformance.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

class SynthStudioControlling;

enum class SynthInstrument {
  aetherGlass, velvetCurrent, lunarChoir, rainAlloy, deepOrbit, auroraPluck, porcelainKeys, solarStrings,
  nebulaReed, tidalOrgan, cometDust, concertPiano, electricPiano, nylonGuitar, vibraphone, warmCello,
  brassEnsemble, concertHarp, breathFlute, chamberClarinet, uprightBass, marimba
};

template <>
struct RawValues<SynthInstrument> {
  static constexpr std::array<std::string_view, 22> values{
      "aetherGlass",  "velvetCurrent", "lunarChoir",    "rainAlloy",   "deepOrbit",   "auroraPluck",
      "porcelainKeys", "solarStrings", "nebulaReed",    "tidalOrgan",  "cometDust",   "concertPiano",
      "electricPiano", "nylonGuitar",  "vibraphone",    "warmCello",   "brassEnsemble", "concertHarp",
      "breathFlute",  "chamberClarinet", "uprightBass", "marimba"};
};

// The name an instrument is shown by: its words capitalised ("Aether Glass"),
// but the piano, whose raw value stays as stored, is the "Concert Grand".
inline QString displayName(SynthInstrument instrument) {
  if (instrument == SynthInstrument::concertPiano) return QStringLiteral("Concert Grand");
  const QString raw = rawValueString(instrument);
  QString name;
  for (qsizetype index = 0; index < raw.size(); ++index) {
    const QChar c = raw[index];
    if (index == 0) {
      name += c.toUpper();
    } else {
      if (c.isUpper()) name += u' ';
      name += c;
    }
  }
  return name;
}

// The 18 keys of the computer keyboard, semitone offsets 0 to 17 in order.
inline std::optional<int> synthComputerKeyboardOffset(const QString& key) {
  static constexpr std::array<char16_t, 18> keys{u'z', u's', u'x', u'd', u'c', u'v', u'g', u'b', u'h',
                                                 u'n', u'j', u'm', u',', u'l', u'.', u';', u'/', u'\''};
  if (key.size() != 1) return std::nullopt;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    if (key[0] == QChar(keys[index])) return static_cast<int>(index);
  }
  return std::nullopt;
}

// The drum kit's pads, played by offset modulo 24.
inline constexpr std::array<int, 24> synthDrumPadNotes{36, 38, 42, 46, 45, 50, 39, 37, 49, 51, 54, 56,
                                                       35, 40, 41, 43, 64, 62, 60, 70, 75, 73, 76, 78};

class SynthesizerControlling {
 public:
  virtual ~SynthesizerControlling() = default;

  // Kept within 1...7 by the service.
  virtual int keyboardOctave() const = 0;
  virtual void shiftKeyboardOctave(int delta) = 0;
  virtual SynthInstrument instrument() const = 0;
  // Applies the instrument.
  virtual void setInstrument(SynthInstrument instrument) = 0;
  virtual bool isDrumKitSelected() const = 0;
  // While the service is active: held among the preview notes, note-on sent.
  virtual void pressPreviewNote(int note, int velocity) = 0;
  virtual void removePressedPreviewNote(int note) = 0;
  virtual void clearPressedPreviewNotes() = 0;
  // A note-off to the renderer (note clamped to 0...255).
  virtual void sendNoteOff(int channel, int note, int velocity) = 0;
  // Stops the running performance and its queued events.
  virtual void stopPerformance() = 0;
  // Plays a rendered score and finishes once the renderer has played it to
  // its end; refused at once while another plays or the service is
  // inactive, and failed when stopped, stalled past its length + 15 s, or
  // given up. The failure is the text the assistant reads.
  virtual QCoro::Task<std::expected<void, QString>> perform(SynthPerformance performance) = 0;

  // The assistant's sound edits, each clamped, persisted and pushed as the
  // card's own.
  virtual void setTuningCents(double cents) = 0;
  virtual void setBrightness(double value) = 0;
  virtual void setTexture(double value) = 0;
  virtual void setMotion(double value) = 0;
  virtual void setSpace(double value) = 0;
  virtual void setMasterGain(double value) = 0;
  virtual void setKeyboardOctave(int octave) = 0;
  // The instrument, designed sound and levels together, as a score's sound.
  virtual void apply(const SynthParameters& parameters) = 0;
  // A score performance's sound: applied as the sound, except that while
  // the studio takes input the tracks keep theirs and the next performance's
  // end gives the live sound back to the selected track.
  virtual void applyPerformanceSound(const SynthParameters& parameters) { apply(parameters); }
  // The score the assistant composes and the last one that played to its
  // end; published in status().
  virtual void setAIScore(std::optional<AISynthScore> score) = 0;
  virtual void setLastPerformedScore(std::optional<AISynthScore> score) = 0;

  // The published state. refreshStatus() takes the studio status and the
  // microphone and effect readouts from the audio engine into it.
  virtual void refreshStatus() = 0;
  virtual SynthesizerStatus status() const = 0;
  virtual SynthParameters parameters() const = 0;
  // The factory presets, in their fixed order.
  virtual std::span<const SynthFactoryPreset> factoryPresets() const = 0;

  // The restart wait, termination and the update relaunch.
  // True while the multi-track studio works.
  virtual bool studioBusy() const = 0;
  // True while a studio track records or waits to: the take is the user's.
  virtual bool studioTakeRuns() const { return false; }
  virtual void setActive(bool active) = 0;
  // Writes the studio session as a package at `location`; the failure is
  // the error's localized text.
  virtual QCoro::Task<std::expected<void, QString>> saveSession(std::filesystem::path location) = 0;
  virtual QCoro::Task<std::expected<void, QString>> loadSession(std::filesystem::path location) = 0;

  // The four-track studio's operations for the assistant; none without a
  // studio.
  virtual SynthStudioControlling* studioControl() { return nullptr; }
};

}  // namespace Orvanta
