/*
 * Builds the synthesis controls from tables and shows those that apply to the current design. A
 * table entry joins a title, a pointer to a member and a range; the constructor turns it into a
 * row that reads through the pointer and writes through the designer. Most rows are stored with a
 * condition that refresh evaluates against the design, while the journey rows appear or vanish
 * with their group. The same design copy is then handed on to the modulation section, so the whole
 * page shows one state.
 */
#include "app/synth/instrument-editor/SynthSoundPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/instrument-editor/SynthModulationSection.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

using Structure = SynthProceduralSource::Structure;
using Articulation = SynthProceduralSource::Articulation;
using Journey = SynthProceduralSource::Journey;

// False when the design has no source. A caller that negates the result therefore has to test for
// the source itself, or the negation would be true without one.
bool structureIn(const SynthSoundDesign& design, std::initializer_list<Structure> structures) {
  return design.source && std::ranges::find(structures, design.source->structure) != structures.end();
}

// One row on a value held directly by the source. The condition is called for designs without a
// source too, so it must cope with that case.
struct SourceSlider {
  // An untranslated key: the tables exist before any page does, so the constructor passes the text
  // through tr when it makes the row.
  const char* title;
  double SynthProceduralSource::*field;
  double low;
  double high;
  bool (*shown)(const SynthSoundDesign&);
};
// The conditions follow the structure. An analog source shows only "Source depth" of these three,
// while a spectrum source shows the other two.
const std::array<SourceSlider, 3> sourceSliders{{
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Modulator ratio"), &SynthProceduralSource::modulatorRatio, 0.25, 8,
     [](const SynthSoundDesign& d) { return structureIn(d, {Structure::spectrum, Structure::frequencyModulation,
                                                            Structure::ring}); }},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Source depth"), &SynthProceduralSource::depth, 0, 1,
     [](const SynthSoundDesign& d) { return d.source && !structureIn(d, {Structure::modal, Structure::spectrum}); }},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Evolution"), &SynthProceduralSource::evolution, 0.05, 8,
     [](const SynthSoundDesign& d) { return d.source && !structureIn(d, {Structure::analog}); }},
}};

// A slider on one value of a part of the source.
template <typename Part>
struct PartSlider {
  const char* title;
  // Because the pointer is typed by Part, a table cannot mix values of the articulation with
  // values of the journey.
  double Part::*field;
  double low;
  double high;
};
constexpr std::array<PartSlider<Articulation>, 5> articulationSliders{{
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Strike layer"), &Articulation::strike, 0, 1},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Strike ratio"), &Articulation::strikeRatio, 0.5, 8},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Strike decay"), &Articulation::strikeDecay, 0.01, 4},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Sub body"), &Articulation::body, 0, 1},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Spectral drift"), &Articulation::drift, 0, 1},
}};

// These entries carry no condition; the group that holds them is shown or hidden as a whole.
constexpr std::array<PartSlider<Journey>, 7> journeySliders{{
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Spectral bloom"), &Journey::bloom, 0, 1},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Bloom time"), &Journey::bloomTime, 0.1, 16},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Orbit rate"), &Journey::orbitRate, 0.01, 2},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Orbit depth"), &Journey::orbitDepth, 0, 1},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Harmonic ripple"), &Journey::ripple, 0, 1},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Ripple rate"), &Journey::rippleRate, 0.02, 8},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Stereo wander"), &Journey::width, 0, 1},
}};

// The generic flag matters only without a source. Once there is a source, its toggle is hidden and
// this is true whatever the flag says.
bool blendShown(const SynthSoundDesign& d) { return d.synthesis.generic || d.source.has_value(); }

struct SynthesisRow {
  const char* title;
  double SynthSynthesisSettings::*field;
  double low;
  double high;
  // Null means the row has no condition of its own; the constructor replaces it with a function
  // that returns true.
  bool (*shown)(const SynthSoundDesign&);
};
// The blend row's title follows the source: "Sine / Saw" without one.
const std::array<SynthesisRow, 4> blendRows{{
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Sine / Saw"), &SynthSynthesisSettings::sourceBlend, 0, 1, blendShown},
    // Only the structures its algorithm names use it.
    {QT_TRANSLATE_NOOP("SynthSoundPage", "FM amount"), &SynthSynthesisSettings::fm, 0, 1,
     [](const SynthSoundDesign& d) {
       // Without a source the first test decides alone. With one, the structure must be among the
       // four listed, so an analog source hides this row although the other blend rows stay.
       return blendShown(d) && (!d.source || structureIn(d, {Structure::spectrum, Structure::frequencyModulation,
                                                             Structure::ring, Structure::phaseWarp}));
     }},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Noise"), &SynthSynthesisSettings::noise, 0, 1, blendShown},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Detune layer"), &SynthSynthesisSettings::detune, 0, 1, blendShown},
}};
// With null conditions these rows are visible whenever the body is. "Filter envelope" is the one
// with a signed range, so it can be negative as well as positive.
constexpr std::array<SynthesisRow, 7> envelopeRows{{
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Attack"), &SynthSynthesisSettings::attack, 0.001, 8, nullptr},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Decay"), &SynthSynthesisSettings::decay, 0.001, 8, nullptr},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Sustain"), &SynthSynthesisSettings::sustain, 0, 1, nullptr},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Release"), &SynthSynthesisSettings::release, 0.001, 8, nullptr},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Cutoff"), &SynthSynthesisSettings::cutoff, 0, 1, nullptr},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Resonance"), &SynthSynthesisSettings::resonance, 0, 1, nullptr},
    {QT_TRANSLATE_NOOP("SynthSoundPage", "Filter envelope"), &SynthSynthesisSettings::filterEnvelope, -1, 1, nullptr},
}};
// Kept apart from the envelope table because it is placed below the "Mono" and "Legato" toggles.
constexpr SynthesisRow glideRow{QT_TRANSLATE_NOOP("SynthSoundPage", "Glide"), &SynthSynthesisSettings::glide, 0, 1,
                                nullptr};

// Takes the place of a null condition, so refresh can call each stored condition without testing
// it.
bool always(const SynthSoundDesign&) { return true; }

}  // namespace

// The order in which widgets are added is their order on screen. The closing refresh needs the
// widgets and row lists to be complete, so new controls belong before it.
SynthSoundPage::SynthSoundPage(SynthInstrumentDesigner& designer, QWidget* parent)
    : QWidget(parent), designer_(designer) {
  setObjectName(QStringLiteral("synthSoundPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // Registers each toggle so that refresh updates and locks it. The parent passed in decides
  // whether the toggle disappears together with the body.
  const auto flag = [&](const QString& title, bool& (*field)(SynthSoundDesign&), QWidget* parent) {
    auto* toggle = new SynthDesignToggle(designer_, title, field, parent);
    toggles_.push_back(toggle);
    return toggle;
  };
  // Its parent is the page and not body_, because refresh hides body_ when synthesis is off and
  // the switch must remain reachable to turn it on again.
  enabled_ = flag(tr("Edit synthesis"), [](SynthSoundDesign& d) -> bool& { return d.synthesis.enabled; }, this);
  column->addWidget(enabled_);

  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  column->addWidget(body_);
  generic_ =
      flag(tr("Procedural oscillator blend"), [](SynthSoundDesign& d) -> bool& { return d.synthesis.generic; }, body_);
  body->addWidget(generic_);

  structureRow_ = new QWidget(body_);
  auto* structureLine = new QHBoxLayout(structureRow_);
  structureLine->setContentsMargins(0, 0, 0, 0);
  auto* structureLabel = plainLabel(structureRow_, tr("Source structure"));
  structureLabel->setFixedWidth(105);
  structure_ = new QComboBox(structureRow_);
  keepWheelForScrolling(structure_);
  structure_->setAccessibleName(tr("Source structure"));
  // The loop index is cast to the enum and also stored as the item's data, so the structure values
  // have to run from 0 without gaps. refresh selects the item by that same number.
  for (std::size_t index = 0; index < RawValues<Structure>::values.size(); ++index) {
    structure_->addItem(synthStructureTitle(static_cast<Structure>(index)), int(index));
  }
  connect(structure_, &QComboBox::activated, this, [this](int index) {
    designer_.setSourceStructure(static_cast<Structure>(structure_->itemData(index).toInt()));
  });
  structureLine->addWidget(structureLabel);
  structureLine->addWidget(structure_);
  structureLine->addStretch(1);
  body->addWidget(structureRow_);

  // Shared by the source, articulation and journey rows. The read callback returns a pointer to
  // the part, or null when the design lacks it, which becomes an empty optional; write names the
  // designer method that takes the member pointer and the new value.
  const auto sliderRow = [this](const auto& slider, auto read, auto write, QWidget* parent) {
    return new SynthDesignValueRow(
        designer_, tr(slider.title), slider.low, slider.high,
        [read, field = slider.field](const SynthSoundDesign& d) -> std::optional<double> {
          const auto* part = read(d);
          return part ? std::optional(part->*field) : std::nullopt;
        },
        [this, write, field = slider.field](double value) { (designer_.*write)(field, value); },
        SynthDesignValueRow::Field::sliderOnly, parent);
  };
  // The pointer returned by this reader points into the design passed in, and the row's callback
  // uses it before that call ends.
  for (const auto& slider : sourceSliders) {
    auto* row = sliderRow(
        slider, [](const SynthSoundDesign& d) { return d.source ? &*d.source : nullptr; },
        &SynthInstrumentDesigner::editSource, body_);
    body->addWidget(row);
    addRow(row, slider.shown);
  }
  // The articulation is optional inside an optional source, so the source is tested first in both
  // the reader and the conditions.
  for (const auto& slider : articulationSliders) {
    auto* row = sliderRow(
        slider,
        [](const SynthSoundDesign& d) { return d.source && d.source->articulation ? &*d.source->articulation : nullptr; },
        &SynthInstrumentDesigner::editArticulation, body_);
    body->addWidget(row);
    // Drift is recognised by its member pointer, not by its title, so translation does not affect
    // the choice.
    const bool drift = slider.field == &Articulation::drift;
    // The two lambdas have different types, so both are converted to Condition to give the
    // conditional expression one type. A ring source with an articulation shows the other four
    // rows but not drift.
    addRow(row, drift ? Condition([](const SynthSoundDesign& d) {
      return d.source && d.source->articulation &&
             structureIn(d, {Structure::analog, Structure::formant, Structure::spectralMorph, Structure::spectralCloud,
                             Structure::harmonicCascade, Structure::resonantSwarm});
    })
                      : Condition([](const SynthSoundDesign& d) { return d.source && d.source->articulation; }));
  }
  // The journey rows go into their own list and not into rows_, so the loop over conditions in
  // refresh does not touch them.
  journey_ = new SynthCollapsibleGroup(tr("Soundscape motion"), body_);
  for (const auto& slider : journeySliders) {
    auto* row = sliderRow(
        slider, [](const SynthSoundDesign& d) { return d.source && d.source->journey ? &*d.source->journey : nullptr; },
        &SynthInstrumentDesigner::editJourney, journey_);
    journey_->content()->addWidget(row);
    journeyRows_.push_back(row);
  }
  body->addWidget(journey_);

  // The synthesis settings are a plain member of the design, so these reads always yield a value,
  // unlike those of the source rows. The callbacks copy the member pointer and do not hold on to
  // the table entry.
  const auto synthesisRow = [&](const SynthesisRow& spec) {
    auto* row = new SynthDesignValueRow(
        designer_, tr(spec.title), spec.low, spec.high,
        [field = spec.field](const SynthSoundDesign& d) { return std::optional(d.synthesis.*field); },
        [this, field = spec.field](double value) {
          designer_.editDesign([field](SynthSoundDesign& d) -> double& { return d.synthesis.*field; }, value);
        },
        SynthDesignValueRow::Field::numberField, body_);
    body->addWidget(row);
    addRow(row, spec.shown ? spec.shown : always);
    return row;
  };
  for (const auto& spec : blendRows) {
    auto* row = synthesisRow(spec);
    // Keeps the first blend row, whose title refresh changes. This relies on blend_ starting as
    // null and on "Sine / Saw" staying first in the table.
    if (!blend_) blend_ = row;
  }
  for (const auto& spec : envelopeRows) synthesisRow(spec);
  auto* voice = new QHBoxLayout;
  voice->addWidget(flag(tr("Mono"), [](SynthSoundDesign& d) -> bool& { return d.synthesis.mono; }, body_));
  voice->addWidget(flag(tr("Legato"), [](SynthSoundDesign& d) -> bool& { return d.synthesis.legato; }, body_));
  voice->addStretch(1);
  body->addLayout(voice);
  synthesisRow(glideRow);

  // The group is a child of the page and not of body_, so modulation stays visible when synthesis
  // editing is off.
  modulation_ = new SynthCollapsibleGroup(tr("Modulation"), this);
  section_ = new SynthModulationSection(designer_, modulation_);
  modulation_->content()->addWidget(section_);
  column->addWidget(modulation_);
  reset_ = new QPushButton(tr("Reset synthesis"), this);
  connect(reset_, &QPushButton::clicked, this, [this] { designer_.resetSynthesis(); });
  auto* resetRow = new QHBoxLayout;
  resetRow->addWidget(reset_);
  resetRow->addStretch(1);
  column->addLayout(resetRow);
  refresh();
}

void SynthSoundPage::addRow(SynthDesignValueRow* row, Condition shown) { rows_.push_back({row, shown}); }

// Compares current titles, and refresh renames the blend row: with a source it is found as
// "Spectral balance", without one as "Sine / Saw". The journey rows are searched last.
SynthDesignValueRow* SynthSoundPage::row(const QString& title) const {
  for (const auto& entry : rows_) {
    if (entry.row->title() == title) return entry.row;
  }
  return findTitled(journeyRows_, title);
}

SynthDesignToggle* SynthSoundPage::toggle(const QString& title) const { return findTitled(toggles_, title); }

// Works from one copy of the design, so the conditions, titles and values all describe the same
// state.
void SynthSoundPage::refresh() {
  const SynthSoundDesign design = designer_.currentDesign();
  const bool locked = designer_.isLocked();
  for (auto* toggle : toggles_) {
    toggle->refresh(design);
    toggle->setEnabled(!locked);
  }
  const bool enabled = design.synthesis.enabled;
  // Hiding the body does not disturb the visibility set on its children below, so the right rows
  // reappear when it is shown again.
  body_->setVisible(enabled);
  // The blend toggle and the structure picker exclude each other: a design with a source shows the
  // picker, one without shows the toggle.
  generic_->setVisible(!design.source);
  structureRow_->setVisible(design.source.has_value());
  if (design.source) selectPickerData(structure_, int(design.source->structure));
  blend_->setTitle(design.source ? tr("Spectral balance") : tr("Sine / Saw"));
  // Hidden rows are refreshed as well, so their read callbacks must accept a design that lacks the
  // part they edit.
  for (const auto& entry : rows_) {
    entry.row->setVisible(entry.shown(design));
    entry.row->setEnabled(!locked);
    entry.row->refresh(design);
  }
  journey_->present(design.source && design.source->journey);
  for (auto* row : journeyRows_) {
    row->setEnabled(!locked);
    row->refresh(design);
  }
  // Disabling the group also covers the route rows and the add button, which the section does not
  // lock by itself.
  modulation_->setEnabled(!locked);
  section_->refresh(design, locked);
}

}  // namespace Orvanta
