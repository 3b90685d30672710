/*
 * Builds the page's controls once in the constructor and keeps them in step with the designer
 * afterwards. An edit travels from a control into one of the designer's values, and `refresh()`
 * carries the designer's values back with the controls' signals blocked, so showing a value is
 * never taken for an edit. Two tables pair sliders and locks with the designer members they edit,
 * and the widget arrays share the tables' index order. The visualizer row stands apart: it follows
 * the synthesizer service's own signals, and `refresh()` does not touch it.
 */
#include "app/synth/instrument-editor/SynthGeneratePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/instrument-editor/SynthVisualizerMenu.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// One slider as data. The texts stay untranslated here, because the table is built at compile
// time; tr() runs on them when the page is made. The member pointer lets one loop bind each slider
// to a different designer value.
struct CharacterSlider {
  const char* rangeLabel;
  const char* accessibleName;
  SynthDesignerValue<double> SynthInstrumentDesigner::*value;
};
// The order is the order on screen and also the index `slider()` takes. The length must match
// `sliders_` in the class, since the loops run over this table while indexing that array.
constexpr std::array<CharacterSlider, 4> characterSliders{{
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Warm → Bright"), QT_TRANSLATE_NOOP("SynthGeneratePage", "Character"),
     &SynthInstrumentDesigner::character},
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Soft → Sharp"), QT_TRANSLATE_NOOP("SynthGeneratePage", "Attack character"),
     &SynthInstrumentDesigner::attackCharacter},
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Clean → Rough"), QT_TRANSLATE_NOOP("SynthGeneratePage", "Roughness"),
     &SynthInstrumentDesigner::roughness},
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Still → Moving"), QT_TRANSLATE_NOOP("SynthGeneratePage", "Movement"),
     &SynthInstrumentDesigner::movement},
}};

// The same pairing for a lock: a title for tr() and the designer's switch behind it.
struct Lock {
  const char* title;
  SynthDesignerValue<bool> SynthInstrumentDesigner::*value;
};
// The index here is the one `lock()` takes, and the length must match `locks_`.
constexpr std::array<Lock, 4> lockToggles{{
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Lock sound"), &SynthInstrumentDesigner::lockSound},
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Lock effects"), &SynthInstrumentDesigner::lockEffects},
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Lock performance"), &SynthInstrumentDesigner::lockPerformance},
    {QT_TRANSLATE_NOOP("SynthGeneratePage", "Lock sample blend"), &SynthInstrumentDesigner::lockSample},
}};

}  // namespace

SynthGeneratePage::SynthGeneratePage(SynthInstrumentDesigner& designer, SynthesizerService& synthesizer,
                                     QWidget* parent)
    : QWidget(parent), designer_(designer), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthGeneratePage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* visualizerRow = new QHBoxLayout;
  visualizerRow->addWidget(plainLabel(this, tr("Visualizer")));
  visualizer_ = new SynthVisualizerMenu(synthesizer_, this);
  visualizerRow->addWidget(visualizer_);
  expression_ = plainLabel(this);
  expression_->setForegroundRole(QPalette::PlaceholderText);
  visualizerRow->addWidget(expression_);
  visualizerRow->addStretch(1);
  column->addLayout(visualizerRow);
  // Both signals lead to the same slot, because the label depends on the chosen visualizer as well
  // as on the expression's own name.
  connect(&synthesizer_, &SynthesizerService::generatedVisualizerChanged, this, &SynthGeneratePage::refreshVisualizer);
  connect(&synthesizer_, &SynthesizerService::abstractExpressionChanged, this, &SynthGeneratePage::refreshVisualizer);
  refreshVisualizer();

  auto* familyRow = new QHBoxLayout;
  familyRow->addWidget(plainLabel(this, tr("Family")));
  family_ = new QComboBox(this);
  keepWheelForScrolling(family_);
  family_->setAccessibleName(tr("Family"));
  // The shown text is translated, but the item's data keeps the untranslated name. The designer
  // stores that name and `refresh()` searches by it, so the stored family does not depend on the
  // interface language.
  for (const char* name : synthGenerationFamilies) family_->addItem(tr(name), QString::fromUtf8(name));
  // `activated` reports only the user's choices; a selection set in code does not reach the
  // designer through it.
  connect(family_, &QComboBox::activated, this,
          [this](int index) { designer_.family = family_->itemData(index).toString(); });
  familyRow->addWidget(family_);
  familyRow->addStretch(1);
  column->addLayout(familyRow);

  randomizeEffects_ = new QCheckBox(tr("Procedural effects"), this);
  randomizeEffects_->setToolTip(tr("Randomize effect types and their settings with each generated instrument. "
                                   "Lock effects to keep the current rack."));
  // Through the designer's choices, which remember the switch for the next launch.
  connect(randomizeEffects_, &QCheckBox::toggled, this, [this](bool on) {
    // The choices are read whole, changed in one field and handed back, so the others keep their
    // values.
    SynthGenerationChoices choices = designer_.generationChoices();
    choices.randomizeEffects = on;
    designer_.setGenerationChoices(choices);
  });
  column->addWidget(randomizeEffects_);

  for (std::size_t index = 0; index < characterSliders.size(); ++index) {
    const auto& spec = characterSliders[index];
    auto* row = new QHBoxLayout;
    auto* label = plainLabel(this, tr(spec.rangeLabel));
    label->setMinimumWidth(105);
    row->addWidget(label);
    // The slider counts whole steps while the designer holds a share from 0 to 1: step 250 of 1000
    // is 0.25. The cast to double matters, as integer division would give 0 for each step below
    // 1000.
    auto* slider = new SynthValueSlider([](int step) { return synthShareText(double(step) / sliderSteps); }, this);
    keepWheelForScrolling(slider);
    slider->setRange(0, sliderSteps);
    slider->setAccessibleName(tr(spec.accessibleName));
    // Stored only: the sound changes with the next generation.
    connect(slider, &QSlider::valueChanged, this,
            [this, field = spec.value](int value) { designer_.*field = double(value) / sliderSteps; });
    row->addWidget(slider, 1);
    sliders_[index] = slider;
    column->addLayout(row);
  }

  auto* buttons = new QHBoxLayout;
  // Made without a text: `refresh()` sets it, as the wording depends on the design.
  generate_ = new QPushButton(this);
  variation_ = new QPushButton(tr("Variation"), this);
  connect(generate_, &QPushButton::clicked, this, [this] { designer_.generate(false); });
  connect(variation_, &QPushButton::clicked, this, [this] { designer_.generate(true); });
  buttons->addWidget(generate_);
  buttons->addWidget(variation_);
  buttons->addStretch(1);
  column->addLayout(buttons);

  auto* locks = new QHBoxLayout;
  for (std::size_t index = 0; index < lockToggles.size(); ++index) {
    auto* toggle = new QCheckBox(tr(lockToggles[index].title), this);
    connect(toggle, &QCheckBox::toggled, this,
            [this, field = lockToggles[index].value](bool on) { designer_.*field = on; });
    locks->addWidget(toggle);
    locks_[index] = toggle;
  }
  locks->addStretch(1);
  column->addLayout(locks);

  headline_ = plainLabel(this);
  ratios_ = plainLabel(this);
  ratios_->setFont(synthMonospacedOnly());
  ratios_->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(headline_);
  column->addWidget(ratios_);
  auto* together = plainLabel(this, tr("Generate creates a sound and its visual expression together."));
  auto* keeps = plainLabel(this, tr("Generation keeps your audio clip. Save a sound to keep its exact recipe and sample."));
  for (auto* note : {together, keeps}) {
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);
  }
  // Comes last, because it writes to the pickers, sliders, locks, button and recipe labels made
  // above.
  refresh();
}

// The expression's title belongs to the abstract visualizer alone; with another one chosen the
// label is hidden and emptied.
void SynthGeneratePage::refreshVisualizer() {
  const bool abstract = synthesizer_.generatedVisualizer() == SynthGeneratedVisualizer::abstract;
  expression_->setVisible(abstract);
  expression_->setText(abstract ? synthExpressionTitle(synthesizer_.abstractExpression()) : QString());
}

void SynthGeneratePage::refresh() {
  // findData() gives -1 for a family the picker does not list. The first entry is shown then, and
  // the designer's own value stays as it was.
  const int familyIndex = family_->findData(designer_.family.value());
  {
    const QSignalBlocker blocker(family_);
    family_->setCurrentIndex(familyIndex < 0 ? 0 : familyIndex);
  }
  {
    const QSignalBlocker blocker(randomizeEffects_);
    randomizeEffects_->setChecked(designer_.randomizeEffects);
  }
  for (std::size_t index = 0; index < characterSliders.size(); ++index) {
    const QSignalBlocker blocker(sliders_[index]);
    // Rounds to the nearest step, so the slider may show slightly less than the designer holds:
    // 0.12345 becomes step 123. Without the blocker, the valueChanged handler would write 0.123
    // back and a mere refresh would alter the value.
    sliders_[index]->setValue(static_cast<int>(std::lround((designer_.*characterSliders[index].value).value() * sliderSteps)));
  }
  for (std::size_t index = 0; index < lockToggles.size(); ++index) {
    const QSignalBlocker blocker(locks_[index]);
    locks_[index]->setChecked(designer_.*lockToggles[index].value);
  }
  const SynthSoundDesign design = designer_.currentDesign();
  generate_->setText(design.sample.assetID ? tr("Generate Hybrid") : tr("Generate"));
  // The recipe is optional, and `*design.source` may be read only when it is there. Without one
  // both labels are hidden and keep their old text.
  const bool hasRecipe = design.source.has_value();
  headline_->setVisible(hasRecipe);
  ratios_->setVisible(hasRecipe);
  if (hasRecipe) {
    headline_->setText(synthRecipeHeadline(*design.source, design.seed));
    ratios_->setText(synthRecipeRatios(*design.source));
  }
}

}  // namespace Orvanta
