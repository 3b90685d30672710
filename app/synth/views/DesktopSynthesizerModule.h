#pragma once
// The Synthesizer card: in the card's title row the octave stepper, the
// Tracks button, expand and Rado Redozuz; below it the preset button and the
// MIDI status; the signal line;
// the TONE, TEXTURE and SPACE sliders; one octave of keys (the drum pads
// for the drum kit). It plays nothing itself:
// everything goes through the synthesizer service and the model. Shown, it
// switches the synthesizer on; hidden, it leaves it as it is.
//
// Owner: its parent widget. Thread: main thread.
#include <QWidget>

#include <utility>

class QLabel;

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class HoverButton;
class SynthCompactParameter;
class SynthMiniKeyboard;
class SynthOctaveButton;
class SynthPresetButton;
class SynthSignalLine;
class SynthesizerService;

// The keys the card shows: one octave from 12 × octave + 12, the octave
// held within 1...7.
std::pair<int, int> synthCardNoteRange(int keyboardOctave);

class DesktopSynthesizerModule : public QWidget {
  Q_OBJECT
 public:
  DesktopSynthesizerModule(AppModel& model, SynthesizerService& synthesizer, QWidget* parent = nullptr);

  SynthPresetButton* presetButton() const { return preset_; }
  QLabel* midiStatus() const { return midiText_; }
  QWidget* midiDot() const { return midiDot_; }
  SynthSignalLine* signalLine() const { return signal_; }
  SynthCompactParameter* parameter(int index) const { return parameters_[index]; }
  SynthMiniKeyboard* keyboard() const { return keyboard_; }
  SynthOctaveButton* octaveButton() const { return octave_; }
  HoverButton* tracksButton() const { return tracks_; }
  DesktopIconButton* expandButton() const { return expand_; }
  DesktopIconButton* fullDesktopButton() const { return fullDesktop_; }
  QColor midiDotColor() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refreshAppearance();
  void refreshHeader();
  void refreshSound();
  void refreshMIDI();
  void refreshOctave();

  AppModel& model_;
  SynthesizerService& synthesizer_;
  SynthOctaveButton* octave_;
  HoverButton* tracks_;
  DesktopIconButton* expand_;
  DesktopIconButton* fullDesktop_;
  SynthPresetButton* preset_;
  QWidget* midiDot_;
  QLabel* midiText_;
  SynthSignalLine* signal_;
  SynthCompactParameter* parameters_[3];
  SynthMiniKeyboard* keyboard_;
};

void installSynthesizerViews();

}  // namespace Orvanta
