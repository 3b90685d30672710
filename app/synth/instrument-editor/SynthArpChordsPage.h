#pragma once
// The sound drawer's Arp & Chords page: the chord mode (kind, custom
// intervals with Apply, inversion, spread, strum), the scale (aware,
// minor, root) and the arpeggiator (pattern, tempo, rate, octaves, gate,
// swing, velocity variation, latch, retrigger, the step count and the grid
// of step accents). Sections show or hide with the design in place; the
// step grid is made again only when the number of steps changes. The
// custom intervals' text is the page's own and is never copied back from
// the design.
//
// Owner: the sound drawer. Thread: main thread.
#include <QWidget>

#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace Orvanta {

class SynthDesignToggle;
class SynthDesignValueRow;
class SynthInstrumentDesigner;
class SynthTitledStepper;

// The arpeggiator's step lengths in beats, in picker order.
inline const std::vector<double> synthArpRates{4, 2, 1, 0.75, 0.5, 1.0 / 3, 0.375, 0.25, 1.0 / 6, 0.1875, 0.125,
                                               1.0 / 12};

class SynthArpChordsPage : public QWidget {
  Q_OBJECT
 public:
  explicit SynthArpChordsPage(SynthInstrumentDesigner& designer, QWidget* parent = nullptr);

  void refresh();
  // Parses the intervals' text and hands what it reads to the designer.
  void applyCustomIntervals();

  SynthDesignToggle* toggle(const QString& title) const;
  SynthDesignValueRow* row(const QString& title) const;
  QWidget* chordSection() const { return chord_; }
  QWidget* arpSection() const { return arp_; }
  QComboBox* chordPicker() const { return chordKind_; }
  QWidget* intervalsRow() const { return intervalsRow_; }
  QLineEdit* intervalsField() const { return intervals_; }
  QPushButton* applyButton() const { return apply_; }
  SynthTitledStepper* inversion() const { return inversion_; }
  SynthTitledStepper* spread() const { return spread_; }
  SynthTitledStepper* scaleRoot() const { return root_; }
  SynthTitledStepper* octaves() const { return octaves_; }
  SynthTitledStepper* stepCount() const { return steps_; }
  QComboBox* patternPicker() const { return pattern_; }
  QComboBox* ratePicker() const { return rate_; }
  const std::vector<QPushButton*>& stepButtons() const { return stepButtons_; }
  QGridLayout* stepGrid() const { return grid_; }

 private:
  SynthDesignToggle* addToggle(const QString& title, bool& (*field)(SynthSoundDesign&), QWidget* parent);
  SynthDesignValueRow* addRow(const QString& title, double SynthNoteSettings::*field, double low, double high,
                              QWidget* parent);

  SynthInstrumentDesigner& designer_;
  std::vector<SynthDesignToggle*> toggles_;
  std::vector<SynthDesignValueRow*> rows_;
  QWidget* chord_;
  QComboBox* chordKind_;
  QWidget* intervalsRow_;
  QLineEdit* intervals_;
  QPushButton* apply_;
  SynthTitledStepper* inversion_;
  SynthTitledStepper* spread_;
  SynthTitledStepper* root_;
  QWidget* arp_;
  QComboBox* pattern_;
  QComboBox* rate_;
  SynthTitledStepper* octaves_;
  SynthTitledStepper* steps_;
  QGridLayout* grid_;
  std::vector<QPushButton*> stepButtons_;
};

}  // namespace Orvanta
