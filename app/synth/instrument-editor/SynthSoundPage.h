#pragma once
// The sound drawer's Sound page: "Edit synthesis", then while it is on the
// procedural source (structure, its sliders, articulation, "Soundscape
// motion"), the oscillator blend, envelope, filter, voice mode and glide;
// the "Modulation" group and "Reset synthesis". Rows show or hide with the
// design in place; every edit is one designer operation. While the
// designer is locked the rows, toggles and the Modulation group are off;
// the structure picker and the reset stay, and the designer ignores them.
//
// Owner: the sound drawer. Thread: main thread.
#include <QWidget>

#include <functional>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

class QComboBox;
class QPushButton;

namespace Orvanta {

class SynthCollapsibleGroup;
class SynthDesignToggle;
class SynthDesignValueRow;
class SynthInstrumentDesigner;
class SynthModulationSection;

class SynthSoundPage : public QWidget {
  Q_OBJECT
 public:
  explicit SynthSoundPage(SynthInstrumentDesigner& designer, QWidget* parent = nullptr);

  void refresh();

  // The row titled `title` (its label's text), or none.
  SynthDesignValueRow* row(const QString& title) const;
  SynthDesignToggle* toggle(const QString& title) const;
  QComboBox* structurePicker() const { return structure_; }
  SynthCollapsibleGroup* journeyGroup() const { return journey_; }
  SynthCollapsibleGroup* modulationGroup() const { return modulation_; }
  SynthModulationSection* modulation() const { return section_; }
  QPushButton* resetButton() const { return reset_; }

 private:
  using Condition = bool (*)(const SynthSoundDesign&);
  struct Row {
    SynthDesignValueRow* row;
    Condition shown;  // within an enabled synthesis
  };
  void addRow(SynthDesignValueRow* row, Condition shown);

  SynthInstrumentDesigner& designer_;
  SynthDesignToggle* enabled_;
  QWidget* body_;
  SynthDesignToggle* generic_;
  QWidget* structureRow_;
  QComboBox* structure_;
  std::vector<Row> rows_;
  std::vector<SynthDesignToggle*> toggles_;
  SynthDesignValueRow* blend_ = nullptr;
  SynthCollapsibleGroup* journey_;
  std::vector<SynthDesignValueRow*> journeyRows_;
  SynthCollapsibleGroup* modulation_;
  SynthModulationSection* section_;
  QPushButton* reset_;
};

}  // namespace Orvanta
