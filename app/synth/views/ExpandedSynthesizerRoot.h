#pragma once
// The expanded synthesizer, the root of its own panel: a header (title, the
// visualizer menu, the Tracks/Instrument switch, the octave stepper), the
// instrument page (preset menu, the instrument's description, signal line,
// MIDI status, the control grid and the instrument editor) or the studio page, the
// computer-keyboard hint and two octaves of keys from 12 × octave. While it is on screen with the synthesizer expanded and not
// in Rado Redozuz it keeps the service's expanded features on.
//
// Owner: the synthesizer panel. Thread: main thread.
#include <QWidget>

#include <utility>

#include "app/interfaces/synth/SynthesizerControlling.h"

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace Orvanta {

class AppModel;
class HoverButton;
class ModulePresentationControls;
class WindowDragArea;
class SynthControlGrid;
class SynthInstrumentEditor;
class SynthBackdropLayer;
class SynthCardFill;
class SynthVisualizerMenu;
class SynthMiniKeyboard;
class SynthOctaveButton;
class SynthPresetButton;
class SynthSignalLine;
class SynthTrackWorkspace;
class SynthesizerService;

// The keys the expanded view shows: two octaves from 12 × octave, the octave
// held within 1...7.
std::pair<int, int> synthExpandedNoteRange(int keyboardOctave);
// "OMNI MIDI · LISTENING FOR DEVICES" or the number of sources.
QString synthExpandedMIDIStatus(int sourceCount);
// The instrument's one-line description.
QString synthInstrumentSummary(SynthInstrument instrument);

// The hint line under the card: the two rows the computer keyboard plays
// and the octave.
class SynthComputerKeyboardHint : public QWidget {
  Q_OBJECT
 public:
  SynthComputerKeyboardHint(SynthesizerService& synthesizer, bool showsOctaveShortcuts, QWidget* parent = nullptr);
  void setInk(const QColor& ink, double fontScale);
  QLabel* octaveLabel() const { return octave_; }

 private:
  void refresh();

  SynthesizerService& synthesizer_;
  const bool showsOctaveShortcuts_;
  QLabel* symbol_;
  QLabel* keys_;
  QLabel* octave_;
};

class ExpandedSynthesizerRoot : public QWidget {
  Q_OBJECT
 public:
  ExpandedSynthesizerRoot(AppModel& model, SynthesizerService& synthesizer, QWidget* parent = nullptr);
  ~ExpandedSynthesizerRoot() override;

  HoverButton* tracksButton() const { return tracks_; }
  SynthVisualizerMenu* visualizerMenu() const { return visualizer_; }
  SynthPresetButton* presetButton() const { return preset_; }
  QLabel* summary() const { return summary_; }
  QLabel* midiStatus() const { return midiText_; }
  SynthMiniKeyboard* keyboard() const { return keyboard_; }
  SynthComputerKeyboardHint* hint() const { return hint_; }
  SynthInstrumentEditor* instrumentEditor() const { return editor_; }
  // None until the Tracks page was first shown.
  SynthTrackWorkspace* trackWorkspace() const { return workspace_; }
  SynthControlGrid* controlGrid() const { return grid_; }
  SynthBackdropLayer* backdrop() const { return backdrop_; }
  // Whether it holds the service's expanded features on.
  bool registersSurface() const { return registered_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr int dragStripHeight = 26;
  void refreshAppearance();
  void refreshSound();
  void refreshMIDI();
  void refreshPage();
  void refreshSurface();
  void refreshCardFill();
  // The panel's page scrolls to the open drawer's page selector.
  void bringDrawerIntoView();

  AppModel& model_;
  SynthesizerService& synthesizer_;
  // Asked of the X server when shown, not at every frame's paint.
  bool composited_ = true;
  WindowDragArea* dragStrip_;
  WindowDragArea* header_;
  ModulePresentationControls* presentation_;
  QLabel* glyph_;
  QLabel* title_;
  SynthVisualizerMenu* visualizer_;
  HoverButton* tracks_;
  SynthOctaveButton* octave_;
  QStackedWidget* pages_;
  QScrollArea* instrumentScroll_;
  SynthPresetButton* preset_;
  QLabel* summary_;
  SynthSignalLine* signal_;
  QLabel* midiText_;
  SynthControlGrid* grid_;
  SynthInstrumentEditor* editor_;
  SynthComputerKeyboardHint* hint_;
  SynthMiniKeyboard* keyboard_;
  SynthBackdropLayer* backdrop_;
  SynthCardFill* cardFill_;
  QWidget* studio_;
  SynthTrackWorkspace* workspace_ = nullptr;
  bool registered_ = false;
};

}  // namespace Orvanta
