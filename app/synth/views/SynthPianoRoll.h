#pragma once
// The note editor of the selected studio track: the page, zoom and pitch
// rows, the bar ruler, the painted grid of notes (or the overview of a full
// window) with the playhead, the drag that adds, moves and resizes notes,
// and the note inspector. It holds no notes: it draws the service's editor
// window and sends every edit back to the service.
//
// Owner: the studio workspace's Notes panel. Thread: main thread.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/synth/views/SynthPianoRollLayout.h"

class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace Orvanta {

class SynthesizerService;

class SynthPianoRoll : public QWidget {
  Q_OBJECT
 public:
  explicit SynthPianoRoll(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  ~SynthPianoRoll() override;

  // The grid's mapping at its present size.
  SynthRollWindow window() const;
  bool usesFittedPitchRange() const;
  bool showsOverview() const;
  bool editingDisabled() const;
  int lowestVisiblePitch() const;
  std::optional<std::uint32_t> selectedID() const { return selectedID_; }
  void setSelectedID(std::optional<std::uint32_t> id);
  // What a drag ending on the grid does (grid coordinates).
  void handleDragEnd(QPointF start, QPointF end);
  void shiftTimeline(int bars);
  void fitPitchRange();

  QWidget* grid() const;
  QLabel* pitchLabel() const { return pitch_; }
  QLabel* hintLabel() const { return hint_; }
  QPushButton* addNoteButton() const { return addNote_; }
  QPushButton* deleteNoteButton() const { return deleteNote_; }
  QComboBox* notePicker() const { return picker_; }
  QSpinBox* pitchField() const { return notePitch_; }
  QSpinBox* velocityField() const { return velocity_; }
  QLineEdit* beatField() const { return beat_; }
  QLineEdit* durationField() const { return duration_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Grid;
  class Ruler;
  const SynthTrackNote* selectedNote() const;
  void commitSelected(const std::function<void(SynthTrackNote&)>& change);
  void editorChanged();
  void studioChanged();
  void trackChanged();
  void refreshControls();
  // The steppers are named as they read, "Note 60"; their value stays the number.
  void nameSteppers();

  SynthesizerService& synthesizer_;
  std::optional<std::uint32_t> selectedID_;
  int lowestPitch_ = 48;
  int fittedLowestPitch_ = 48;
  int fittedPitchCount_ = 24;
  // What the last change handlers saw.
  std::uint64_t seenRevision_ = 0;
  int seenVisibleBars_ = 4;
  bool seenFitsSong_ = false;
  double seenBeat_ = 0;
  bool seenPlaying_ = false;
  double seenLength_ = 0;
  std::optional<std::uint64_t> pickerRevision_;

  QToolButton* previous_;
  QSpinBox* startBar_;
  QToolButton* next_;
  QPushButton* startHere_;
  QPushButton* follow_;
  QToolButton* zoomOut_;
  QToolButton* zoomIn_;
  QLabel* bars_;
  QLabel* pitch_;
  QToolButton* pitchDown_;
  QToolButton* pitchUp_;
  QLabel* hint_;
  Ruler* ruler_;
  Grid* grid_;
  QWidget* editRow_;
  QPushButton* addNote_;
  QSpinBox* notePitch_;
  QSpinBox* velocity_;
  QPushButton* deleteNote_;
  QWidget* timingRow_;
  QLineEdit* beat_;
  QLineEdit* duration_;
  QWidget* pickerRow_;
  QComboBox* picker_;
};

}  // namespace Orvanta
