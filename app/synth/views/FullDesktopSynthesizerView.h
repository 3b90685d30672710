#pragma once
// The synthesizer across a whole screen in Rado Redozuz: over the screen's
// fill the moving backdrop, a header (the module's controls, the engine's
// name, the visualizer menu, the Tracks/Instrument switch, the octave
// stepper, the MIDI status) and a centred card holding the instrument
// (preset, description, control grid, instrument editor) or the studio,
// above the computer-keyboard hint and four octaves of keys. Shown, it
// turns the synthesizer on and registers the expanded surface
// "fullDesktop"; gone, it removes the surface and leaves the synthesizer on.
// Keys are played by the Rado Redozuz panel, not here.
//
// Owner: the Rado Redozuz root. Thread: main thread only.
#include <QWidget>

#include <utility>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace Orvanta {

class SynthTrackWorkspace;

class AppModel;
class HoverButton;
class SynthBackdropLayer;
class SynthCardFill;
class SynthComputerKeyboardHint;
class SynthControlGrid;
class SynthInstrumentEditor;
class SynthMiniKeyboard;
class SynthOctaveButton;
class SynthPresetButton;
class SynthVisualizerMenu;
class SynthesizerService;

// Four octaves from 12 × octave − 12, the octave held within 1...7.
std::pair<int, int> synthFullDesktopNoteRange(int keyboardOctave);
// "MIDI OMNI · READY" or the number of connected sources.
QString synthFullDesktopMIDIStatus(int sourceCount);

class FullDesktopSynthesizerView final : public QWidget {
  Q_OBJECT

 public:
  FullDesktopSynthesizerView(AppModel& model, SynthesizerService& synthesizer, QWidget* parent = nullptr);
  ~FullDesktopSynthesizerView() override;

  SynthBackdropLayer* backdrop() const { return backdrop_; }
  SynthVisualizerMenu* visualizerMenu() const { return visualizer_; }
  HoverButton* tracksButton() const { return tracks_; }
  QLabel* midiStatus() const { return midiText_; }
  SynthMiniKeyboard* keyboard() const { return keyboard_; }
  QScrollArea* instrumentArea() const { return scroll_; }
  // Where the studio workspace sits while the studio is shown.
  QWidget* studioSlot() const { return studio_; }
  // None until the Tracks page was first shown.
  SynthTrackWorkspace* trackWorkspace() const { return workspace_; }
  bool registersSurface() const { return registered_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshAppearance();
  void refreshSound();
  void refreshMIDI();
  void refreshPage();
  void refreshScrollLimit();
  void setSurfaceRegistered(bool registered);

  AppModel& model_;
  SynthesizerService& synthesizer_;
  SynthBackdropLayer* backdrop_;
  QWidget* header_;
  QLabel* symbol_;
  QLabel* title_;
  SynthVisualizerMenu* visualizer_;
  HoverButton* tracks_;
  SynthOctaveButton* octave_;
  QLabel* midiText_;
  QWidget* card_;
  SynthCardFill* cardFill_;
  QStackedWidget* pages_;
  QScrollArea* scroll_;
  SynthPresetButton* preset_;
  QLabel* summary_;
  SynthControlGrid* grid_;
  SynthInstrumentEditor* editor_;
  QWidget* studio_;
  SynthTrackWorkspace* workspace_ = nullptr;
  SynthComputerKeyboardHint* hint_;
  SynthMiniKeyboard* keyboard_;
  bool registered_ = false;
};

}  // namespace Orvanta
