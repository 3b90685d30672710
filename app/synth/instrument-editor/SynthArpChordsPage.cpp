/*
 * Lays out chord, scale and arpeggiator controls and keeps them matched to the design held by a
 * shared designer. The constructor builds the fixed widgets once and ends with refresh(), which
 * copies the current design into them and adds or removes step buttons to fit. User edits travel
 * the other way, through callbacks into designer_. Those callbacks do not call refresh()
 * themselves, so section visibility and the number of step buttons change only when refresh() next
 * runs.
 */
#include "app/synth/instrument-editor/SynthArpChordsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// Step buttons wrap after this many, so the stepper's maximum of 16 steps fills two rows.
constexpr int gridColumns = 8;

// The trailing stretch takes up the spare width, which keeps both widgets together at the start of
// the row. The row has no parent yet, so the caller must add it to a layout.
QHBoxLayout* pair(QWidget* first, QWidget* second) {
  auto* row = new QHBoxLayout;
  row->addWidget(first);
  row->addWidget(second);
  row->addStretch(1);
  return row;
}

// Constructing the layout with the widget installs it there, so call this once per widget. Zero
// margins keep nested sections aligned with the page edge.
QVBoxLayout* section(QWidget* widget) {
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  return column;
}

}  // namespace

SynthArpChordsPage::SynthArpChordsPage(SynthInstrumentDesigner& designer, QWidget* parent)
    : QWidget(parent), designer_(designer) {
  setObjectName(QStringLiteral("synthArpChordsPage"));
  auto* column = section(this);
  column->addLayout(
      pair(addToggle(tr("Chords"), [](SynthSoundDesign& d) -> bool& { return d.performance.chordEnabled; }, this),
           addToggle(tr("Arpeggiator"), [](SynthSoundDesign& d) -> bool& { return d.performance.arpEnabled; }, this)));

  // All chord controls sit in one container so that refresh() can hide them together. The toggle
  // that enables them belongs to the page instead, so it stays reachable while they are hidden.
  chord_ = new QWidget(this);
  auto* chord = section(chord_);
  chordKind_ = new QComboBox(chord_);
  keepWheelForScrolling(chordKind_);
  chordKind_->setAccessibleName(tr("Chord"));
  fillRawValuePicker<SynthChordKind>(chordKind_);
  // QComboBox::activated fires for user choices but not for programmatic selection, so refresh()
  // can move the picker without writing back to the designer. The enum value comes from the item
  // data, not from the item's position.
  connect(chordKind_, &QComboBox::activated, this, [this](int index) {
    designer_.setChord(static_cast<SynthChordKind>(chordKind_->itemData(index).toInt()));
  });
  chord->addLayout(pair(plainLabel(chord_, tr("Chord")), chordKind_));
  intervalsRow_ = new QWidget(chord_);
  auto* intervalsLine = new QHBoxLayout(intervalsRow_);
  intervalsLine->setContentsMargins(0, 0, 0, 0);
  // refresh() leaves this text alone, so a half-typed list survives other design changes. It
  // reaches the designer only through the Apply button.
  intervals_ = new QLineEdit(QStringLiteral("0, 4, 7"), intervalsRow_);
  intervals_->setPlaceholderText(tr("Intervals in semitones"));
  intervals_->setAccessibleName(tr("Intervals in semitones"));
  apply_ = new QPushButton(tr("Apply"), intervalsRow_);
  connect(apply_, &QPushButton::clicked, this, &SynthArpChordsPage::applyCustomIntervals);
  intervalsLine->addWidget(intervals_, 1);
  intervalsLine->addWidget(apply_);
  chord->addWidget(intervalsRow_);
  inversion_ = new SynthTitledStepper(tr("Inversion %1"), 0, 7, [this](int v) { designer_.setChordInversion(v); },
                                      chord_);
  spread_ = new SynthTitledStepper(tr("Spread %1 octaves"), 0, 2, [this](int v) { designer_.setChordSpread(v); },
                                   chord_);
  chord->addWidget(inversion_);
  chord->addWidget(spread_);
  chord->addWidget(addRow(tr("Strum"), &SynthNoteSettings::strum, -0.1, 0.1, chord_));
  column->addWidget(chord_);

  column->addLayout(
      pair(addToggle(tr("Scale aware"), [](SynthSoundDesign& d) -> bool& { return d.performance.scaleAware; }, this),
           addToggle(tr("Minor scale"), [](SynthSoundDesign& d) -> bool& { return d.performance.minorScale; }, this)));
  root_ = new SynthTitledStepper(tr("Scale root %1"), 0, 11, [this](int v) { designer_.setScaleRoot(v); }, this);
  column->addWidget(root_);

  arp_ = new QWidget(this);
  auto* arp = section(arp_);
  pattern_ = new QComboBox(arp_);
  keepWheelForScrolling(pattern_);
  pattern_->setAccessibleName(tr("Pattern"));
  fillRawValuePicker<SynthArpPattern>(pattern_);
  connect(pattern_, &QComboBox::activated, this, [this](int index) {
    designer_.setArpPattern(static_cast<SynthArpPattern>(pattern_->itemData(index).toInt()));
  });
  arp->addLayout(pair(plainLabel(arp_, tr("Pattern")), pattern_));
  arp->addWidget(addRow(tr("Tempo"), &SynthNoteSettings::bpm, 30, 300, arp_));
  rate_ = new QComboBox(arp_);
  keepWheelForScrolling(rate_);
  rate_->setAccessibleName(tr("Rate"));
  // The beat length is stored as item data, so the handler reads the number itself and never has
  // to parse the displayed text.
  for (const double beats : synthArpRates) rate_->addItem(synthBeatsItem(beats, 3), beats);
  connect(rate_, &QComboBox::activated, this,
          [this](int index) { designer_.setArpBeats(rate_->itemData(index).toDouble()); });
  arp->addLayout(pair(plainLabel(arp_, tr("Rate")), rate_));
  octaves_ = new SynthTitledStepper(tr("%1 octaves"), 1, 4, [this](int v) { designer_.setArpOctaves(v); }, arp_);
  arp->addWidget(octaves_);
  arp->addWidget(addRow(tr("Gate"), &SynthNoteSettings::gate, 0.05, 1, arp_));
  arp->addWidget(addRow(tr("Swing"), &SynthNoteSettings::swing, 0, 0.5, arp_));
  arp->addWidget(addRow(tr("Velocity variation"), &SynthNoteSettings::variation, 0, 0.5, arp_));
  arp->addLayout(
      pair(addToggle(tr("Latch"), [](SynthSoundDesign& d) -> bool& { return d.performance.latch; }, arp_),
           addToggle(tr("Retrigger"), [](SynthSoundDesign& d) -> bool& { return d.performance.retrigger; }, arp_)));
  steps_ = new SynthTitledStepper(tr("%1 steps"), 1, 16, [this](int v) { designer_.setArpStepCount(v); }, arp_);
  arp->addWidget(steps_);
  // The grid starts empty, and refresh() fills it. Equal stretch on all the columns reserves their
  // width even without buttons, so three steps do not spread across the whole row.
  grid_ = new QGridLayout;
  for (int c = 0; c < gridColumns; ++c) {
    grid_->setColumnMinimumWidth(c, 10);
    grid_->setColumnStretch(c, 1);
  }
  arp->addLayout(grid_);
  auto* note = plainLabel(arp_, tr("Click steps to cycle full, soft and rest. Transport tempo takes priority during "
                                   "playback."));
  note->setWordWrap(true);
  note->setForegroundRole(QPalette::PlaceholderText);
  arp->addWidget(note);
  column->addWidget(arp_);
  // Must come last, because refresh() uses the controls created above.
  refresh();
}

// The accessor returns a reference, so one function can serve both reading and writing the flag.
// It is a plain function pointer, so lambdas passed here cannot capture anything. Registering the
// toggle lets refresh() update it, but the caller still has to place it in a layout.
SynthDesignToggle* SynthArpChordsPage::addToggle(const QString& title, bool& (*field)(SynthSoundDesign&),
                                                 QWidget* parent) {
  auto* toggle = new SynthDesignToggle(designer_, title, field, parent);
  toggles_.push_back(toggle);
  return toggle;
}

// One member pointer drives both directions: passing &SynthNoteSettings::gate makes the row read
// and edit performance.gate, here between 0.05 and 1. The lambdas capture the pointer by value
// because they run after this call has returned.
SynthDesignValueRow* SynthArpChordsPage::addRow(const QString& title, double SynthNoteSettings::*field, double low,
                                                double high, QWidget* parent) {
  auto* row = new SynthDesignValueRow(
      designer_, title, low, high,
      [field](const SynthSoundDesign& d) { return std::optional(d.performance.*field); },
      [this, field](double value) {
        designer_.editDesign([field](SynthSoundDesign& d) -> double& { return d.performance.*field; }, value);
      },
      SynthDesignValueRow::Field::numberField, parent);
  rows_.push_back(row);
  return row;
}

SynthDesignToggle* SynthArpChordsPage::toggle(const QString& title) const { return findTitled(toggles_, title); }

SynthDesignValueRow* SynthArpChordsPage::row(const QString& title) const { return findTitled(rows_, title); }

// The parsed result goes straight on, so the handling of malformed or empty text rests with the
// parser and the designer.
void SynthArpChordsPage::applyCustomIntervals() { designer_.editChordIntervals(synthParseIntervals(intervals_->text())); }

void SynthArpChordsPage::refresh() {
  // Holding the design in a local keeps the reference below valid and makes every control show the
  // same state.
  const SynthSoundDesign design = designer_.currentDesign();
  const SynthNoteSettings& performance = design.performance;
  const bool locked = designer_.isLocked();
  for (auto* toggle : toggles_) {
    toggle->refresh(design);
    toggle->setEnabled(!locked);
  }
  for (auto* row : rows_) {
    row->refresh(design);
    row->setEnabled(!locked);
  }
  // Hidden sections still receive their values below, so they are already current when shown
  // again.
  chord_->setVisible(performance.chordEnabled);
  selectPickerData(chordKind_, int(performance.chord));
  intervalsRow_->setVisible(performance.chord == SynthChordKind::custom);
  inversion_->setValue(int(performance.inversion));
  spread_->setValue(int(performance.spread));
  root_->setValue(int(performance.root));
  arp_->setVisible(performance.arpEnabled);
  selectPickerData(pattern_, int(performance.pattern));
  // A length from elsewhere that the list lacks selects nothing.
  selectPickerData(rate_, performance.beats);
  octaves_->setValue(int(performance.octaves));
  steps_->setValue(int(performance.steps.size()));

  const std::size_t count = performance.steps.size();
  // Removing from the back keeps the remaining buttons in line with the indexes their handlers
  // captured. Deletion is deferred because a refresh may be running inside a button's own click,
  // and hiding first takes the button off screen at once.
  while (stepButtons_.size() > count) {
    stepButtons_.back()->hide();
    stepButtons_.back()->deleteLater();
    stepButtons_.pop_back();
  }
  while (stepButtons_.size() < count) {
    // The new button's index is the current list size, counted from zero, while its accessible
    // name counts from one. Index 10 is announced as step 11 and lands in row 1, column 2.
    const std::size_t index = stepButtons_.size();
    auto* button = new QPushButton(arp_);
    button->setAccessibleName(tr("Step %1 accent").arg(QLocale().toString(qlonglong(index + 1))));
    connect(button, &QPushButton::clicked, this, [this, index] { designer_.cycleArpStep(std::int64_t(index)); });
    grid_->addWidget(button, int(index) / gridColumns, int(index) % gridColumns);
    stepButtons_.push_back(button);
  }
  // Every label is rewritten, since an accent can change while the step count stays the same. The
  // loops above have made the button count equal to the step count, so both lookups stay in range.
  for (std::size_t index = 0; index < count; ++index) {
    stepButtons_[index]->setText(synthStepAccentText(index, performance.steps[index]));
  }
}

}  // namespace Orvanta
