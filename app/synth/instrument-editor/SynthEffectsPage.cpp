/*
 * Builds the effect chain's cards and the controls inside an open unit, and turns what the user
 * does there into changes of stored settings. Data runs one way round: a control's signal submits
 * a change for the unit's id, and a later refresh() writes the stored values back into the
 * controls with their signals blocked. The same unit editor serves two owners: with a studio
 * pointer it sends a whole changed unit to the selected track, without one it edits the designer's
 * chain in place. The page compares ids to decide between updating its cards and building them
 * again, and this has to happen before cards and chain are walked by a common index.
 */
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/hover/ControlHover.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthEffectVisualization.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/instrument-editor/SynthModulationSection.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// refresh() compares the chain's length with this only to switch the add button; a longer chain
// would still get a card for each unit.
constexpr int maximumUnits = 4;

// A unit's card: its row and, when open, its editor on a faint rounded fill.
QSlider* unitSlider(QWidget* parent, const QString& accessibleName) {
  // The slider counts whole steps while its text is made from the share they stand for, so step
  // 250 of 1000 is shown as the text for 0.25.
  auto* slider = new SynthValueSlider(
      [](int step) { return synthShareText(double(step) / SynthEffectUnitEditor::sliderSteps); }, parent);
  slider->setRange(0, SynthEffectUnitEditor::sliderSteps);
  slider->setAccessibleName(accessibleName);
  // The chain scrolls under the pointer: only a clicked slider takes the wheel.
  keepWheelForScrolling(slider);
  return slider;
}

// Shows a stored value without reporting it as a user's change. Unblocked, the slider would send
// back its rounded step, turning a stored 0.12345 into 0.123 by merely displaying it. Values
// outside 0 to 1 are shown at the nearer end, and the stored value stays as it is.
void showSliderValue(QSlider* slider, double value) {
  const QSignalBlocker blocker(slider);
  slider->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * SynthEffectUnitEditor::sliderSteps)));
}

// The inverse of showSliderValue() up to rounding: step 123 gives 0.123, and 1000 gives exactly 1.
double sliderValue(int step) { return double(step) / SynthEffectUnitEditor::sliderSteps; }

}  // namespace

// The fill is the palette's text colour at low opacity, so the card darkens a light ground and
// lightens a dark one without colours of its own.
void SynthEffectCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(palette().color(QPalette::WindowText), fillOpacity_));
  painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
}

// Works on its own copy of the palette and returns it, leaving the caller's unchanged. Roles that
// aren't set here keep the values they came with.
QPalette synthControlsPalette(QPalette palette, const QColor& ink, bool dark) {
  // A disabled control draws in the secondary ink, so that what cannot be
  // pressed shows it.
  const QColor secondary = withAlpha(ink, 0.5);
  // Active and Inactive get the same ink so that the texts don't change when the window loses
  // focus; only Disabled differs.
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Active, role, ink);
    palette.setColor(QPalette::Inactive, role, ink);
    palette.setColor(QPalette::Disabled, role, secondary);
  }
  palette.setColor(QPalette::PlaceholderText, secondary);
  // Without a colour group, setColor() covers active, inactive and disabled alike, so these
  // grounds stay the same when a control is disabled.
  palette.setColor(QPalette::Button, dark ? QColor(44, 44, 49) : QColor(228, 228, 232));
  palette.setColor(QPalette::Base, dark ? QColor(30, 30, 34) : QColor(246, 246, 248));
  palette.setColor(QPalette::Window, dark ? QColor(30, 30, 34) : QColor(246, 246, 248));
  return palette;
}

HoverButton* synthSymbolButton(QWidget* parent, const QString& symbol, const QString& accessibleName) {
  auto* button = new HoverButton(QString(), parent);
  button->setLeadingSymbol(symbol);
  button->setAccessibleName(accessibleName);
  button->setToolTip(accessibleName);
  // The ink is chosen once, from the parent's palette at this moment. A button that outlives a
  // palette change has to be given its ink again, as SynthEffectsPage::changeEvent() does.
  button->setLightInk(parent->palette().color(QPalette::WindowText).lightnessF() > 0.5);
  return button;
}

// The unit is looked up inside the design handed to the callback rather than in an earlier copy,
// so its position in the chain may have changed since the control was made. For an unknown id the
// callback leaves the design as it was.
void editSynthEffect(SynthInstrumentDesigner& designer, const QUuid& id,
                     const std::function<void(SynthPedalSettings&)>& change) {
  designer.applyDesign([&](SynthSoundDesign& design) {
    const auto found = std::ranges::find(design.effects, id, &SynthPedalSettings::id);
    if (found != design.effects.end()) change(*found);
  });
}

SynthEffectUnitEditor::SynthEffectUnitEditor(SynthInstrumentDesigner& designer, const SynthPedalSettings& unit,
                                             QWidget* parent)
    : QWidget(parent), designer_(designer), id_(unit.id) {
  build(unit);
}

// Setting studio_ before build() matters: build() reads it to choose the track layout, and edit()
// later reads it to choose where changes go.
SynthEffectUnitEditor::SynthEffectUnitEditor(SynthesizerService& studio, const SynthPedalSettings& unit, QWidget* parent)
    : QWidget(parent), designer_(studio.soundDesigner()), studio_(&studio), id_(unit.id) {
  build(unit);
}

// Creates the controls once for the unit's kind. Titles, the number of sliders and the presence of
// a drawing are fixed here, and refresh() updates only values and visibility, so a unit of another
// kind needs a new editor.
void SynthEffectUnitEditor::build(const SynthPedalSettings& unit) {
  const bool track = studio_ != nullptr;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(track ? 4 : 6);
  // A track's card draws above its knobs; the instrument's unit under its
  // lines, above the modulation.
  if (synthEffectHasDrawing(unit.kind)) drawing_ = new SynthEffectVisualization(this);
  if (drawing_ && track) column->addWidget(drawing_);
  const std::array<QString, 4> titles{tr("Mix"), amountLabel(unit.kind), characterLabel(unit.kind), tr("High gain")};
  const std::array<double SynthPedalSettings::*, 3> fields{&SynthPedalSettings::mix, &SynthPedalSettings::amount,
                                                           &SynthPedalSettings::character};
  // The high gain belongs to the equalizer alone; on a track's card it
  // comes first, above the three knobs standing side by side.
  const std::size_t lines = unit.kind == SynthPedalKind::equalizer ? 4 : 3;
  auto* stacks = track ? new QHBoxLayout : nullptr;
  if (stacks) stacks->setSpacing(12);
  // Kinds other than the equalizer leave the fourth entry of knobs_ and labels_ null, which
  // refresh() and callers of knob(highGainKnob) have to expect.
  for (std::size_t index = 0; index < lines; ++index) {
    const bool knob = index < 3;
    labels_[index] = plainLabel(this, titles[index]);
    // A track's card names each knob with its effect, as three sit side by side.
    knobs_[index] = unitSlider(this, track && knob ? synthPedalTitle(unit.kind) + u' ' + titles[index] : titles[index]);
    if (knob) {
      // The member pointer is copied into the handler because the array it comes from is local to
      // build() and gone when the slider moves.
      connect(knobs_[index], &QSlider::valueChanged, this, [this, field = fields[index]](int step) {
        edit([&](SynthPedalSettings& u) { u.*field = sliderValue(step); });
      });
    } else {
      // The high gain is optional in the settings, so it has no entry among the plain fields. The
      // first move of this slider gives it a stored value.
      connect(knobs_[index], &QSlider::valueChanged, this,
              [this](int step) { edit([&](SynthPedalSettings& u) { u.extra = sliderValue(step); }); });
    }
    if (track && knob) {
      auto* stack = new QVBoxLayout;
      stack->setSpacing(0);
      followSecondaryText(*labels_[index]);
      // Kept at its text's height: a taller card must not lift it off its slider.
      labels_[index]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
      stack->addWidget(labels_[index]);
      stack->addWidget(knobs_[index]);
      stacks->addLayout(stack, 1);
      // The stack is complete here. Skipping the rest leaves the line layout below to the
      // instrument's sliders and to the high gain, which enters the column before the stacks do
      // and so stands above them.
      continue;
    }
    auto* line = new QHBoxLayout;
    if (knob) labels_[index]->setFixedWidth(100);
    line->addWidget(labels_[index]);
    line->addWidget(knobs_[index], 1);
    column->addLayout(line);
  }
  if (stacks) column->addLayout(stacks);
  if (drawing_ && !track) column->addWidget(drawing_);
  // A track's modulation and sidechain controls stand in a column of their own.
  QVBoxLayout* controls = column;
  if (track) {
    controls = new QVBoxLayout;
    controls->setSpacing(6);
    column->addLayout(controls);
  }

  modulation_ = new QCheckBox(track ? tr("Modulate %1").arg(amountLabel(unit.kind)) : tr("Modulation"), this);
  // Switching on stores a fresh sine at fixed starting values and a free rate. Switching off drops
  // the whole modulation, so the earlier shape, depth, rate and beats don't come back with the
  // next switch on.
  connect(modulation_, &QCheckBox::toggled, this, [this](bool on) {
    edit([on](SynthPedalSettings& u) {
      u.modulation = on ? std::optional(SynthEffectModulation{SynthModulationShape::sine, 0.4, 0.3, std::nullopt})
                        : std::nullopt;
    });
  });
  modulationBody_ = new QWidget(this);
  auto* body = new QVBoxLayout(modulationBody_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(6);
  shape_ = new QComboBox(modulationBody_);
  keepWheelForScrolling(shape_);
  shape_->setAccessibleName(tr("Shape"));
  fillRawValuePicker<SynthModulationShape>(shape_);
  // activated is sent for a user's choice only, not when refresh() selects an entry from code, so
  // the pickers need no signal blocker there. The item's data, not its row, carries the shape.
  connect(shape_, &QComboBox::activated, this, [this](int index) {
    const auto shape = static_cast<SynthModulationShape>(shape_->itemData(index).toInt());
    editModulation([shape](SynthEffectModulation& m) { m.shape = shape; });
  });
  depth_ = unitSlider(modulationBody_, tr("Modulation depth"));
  rate_ = unitSlider(modulationBody_, tr("LFO rate"));
  connect(depth_, &QSlider::valueChanged, this,
          [this](int step) { editModulation([step](SynthEffectModulation& m) { m.depth = sliderValue(step); }); });
  connect(rate_, &QSlider::valueChanged, this,
          [this](int step) { editModulation([step](SynthEffectModulation& m) { m.rate = sliderValue(step); }); });
  sync_ = new QComboBox(modulationBody_);
  keepWheelForScrolling(sync_);
  sync_->setAccessibleName(track ? tr("LFO timing") : tr("Sync"));
  // Zero stands for "no beats" in the list only. The handler turns it into an empty optional, and
  // refresh() turns an empty optional back into zero to find this entry.
  sync_->addItem(tr("Free rate"), 0.0);
  for (const double beats : synthSyncBeats) sync_->addItem(synthBeatsItem(beats, 6), beats);
  connect(sync_, &QComboBox::activated, this, [this](int index) {
    const double beats = sync_->itemData(index).toDouble();
    editModulation([beats](SynthEffectModulation& m) { m.beats = beats == 0 ? std::nullopt : std::optional(beats); });
  });
  if (track) {
    // The toggle, the shape and the depth share one line; the timing line
    // below it holds the sync choice and, at a free rate, the rate in hertz.
    auto* line = new QHBoxLayout;
    line->addWidget(modulation_);
    // The shape and depth get a container apart from modulationBody_, because refresh() hides the
    // body for an envelope. If the shape picker sat in the body, choosing the envelope would hide
    // the control needed to leave it.
    auto* depthLine = new QWidget(this);
    auto* depthRow = new QHBoxLayout(depthLine);
    depthRow->setContentsMargins(0, 0, 0, 0);
    shape_->setParent(depthLine);
    shape_->setFixedWidth(100);
    depth_->setParent(depthLine);
    depthRow->addWidget(shape_);
    depthRow->addWidget(plainLabel(depthLine, tr("Depth")));
    depthRow->addWidget(depth_, 1);
    line->addWidget(depthLine, 1);
    modulationLine_ = depthLine;
    line->addStretch(0);
    controls->addLayout(line);
    sync_->setMaximumWidth(200);
    auto* timing = new QHBoxLayout;
    timing->addWidget(plainLabel(modulationBody_, tr("LFO timing")));
    timing->addWidget(sync_);
    // Created only for a track's card, as is modulationLine_; both stay null in the instrument's
    // editor, so refresh() touches them only when studio_ is set.
    rateText_ = plainLabel(modulationBody_);
    rateText_->setFont(synthMonospacedOnly());
    timing->addWidget(rate_, 1);
    timing->addWidget(rateText_);
    body->addLayout(timing);
  } else {
    column->addWidget(modulation_);
    auto* shapeLine = new QHBoxLayout;
    shapeLine->addWidget(plainLabel(modulationBody_, tr("Shape")));
    shapeLine->addWidget(shape_);
    shapeLine->addStretch(1);
    body->addLayout(shapeLine);
    for (auto [title, slider] : {std::pair{tr("Depth"), depth_}, std::pair{tr("Rate"), rate_}}) {
      auto* line = new QHBoxLayout;
      line->addWidget(plainLabel(modulationBody_, title));
      line->addWidget(slider, 1);
      body->addLayout(line);
    }
    auto* syncLine = new QHBoxLayout;
    syncLine->addWidget(plainLabel(modulationBody_, tr("Sync")));
    syncLine->addWidget(sync_);
    syncLine->addStretch(1);
    body->addLayout(syncLine);
  }
  // On a track the body holds just the timing line; for the instrument it also holds shape, depth
  // and rate.
  controls->addWidget(modulationBody_);

  sidechainRow_ = new QWidget(this);
  auto* sidechainLine = new QHBoxLayout(sidechainRow_);
  sidechainLine->setContentsMargins(0, 0, 0, 0);
  sidechain_ = new QComboBox(sidechainRow_);
  keepWheelForScrolling(sidechain_);
  sidechain_->setAccessibleName(tr("Sidechain source"));
  // The first entry carries -1 because track numbers start at 0. The handler stores a negative
  // number as no sidechain track at all.
  sidechain_->addItem(tr("This effect's input"), -1);
  connect(sidechain_, &QComboBox::activated, this, [this](int index) {
    const int track = sidechain_->itemData(index).toInt();
    edit([track](SynthPedalSettings& u) {
      u.sidechainTrack = track < 0 ? std::nullopt : std::optional<std::int64_t>(track);
    });
  });
  sidechainLine->addWidget(plainLabel(sidechainRow_, tr("Sidechain source")));
  sidechainLine->addWidget(sidechain_);
  sidechainLine->addStretch(1);
  controls->addWidget(sidechainRow_);
  // Comes last because refresh() writes to the controls made above. It also fills in the sidechain
  // tracks, which a track's card offers from the start; in the instrument's editor they wait until
  // the page's refresh() allows them.
  refresh(unit, track);
}

// Single way out for the controls' changes. On a track it copies the unit found by id in the
// selected track, applies the change to the copy and submits it. If the selection has moved to a
// track without this unit, the change is dropped rather than applied to another unit.
void SynthEffectUnitEditor::edit(const std::function<void(SynthPedalSettings&)>& change) {
  if (!studio_) {
    editSynthEffect(designer_, id_, change);
    return;
  }
  // A track's unit goes to the studio as a whole, which a take records.
  const auto& tracks = studio_->studioStatus().tracks;
  // A negative selection becomes a very large unsigned number here, so the one bound check below
  // turns away both ends.
  const auto index = static_cast<std::size_t>(studio_->selectedTrack());
  if (index >= tracks.size()) return;
  const auto found = std::ranges::find(tracks[index].pedals, id_, &SynthPedalSettings::id);
  if (found == tracks[index].pedals.end()) return;
  SynthPedalSettings changed = *found;
  change(changed);
  studio_->updateStudioPedal(changed);
}

// With the modulation off there is nothing to change, but the unit still goes through edit() with
// its values as they were.
void SynthEffectUnitEditor::editModulation(const std::function<void(SynthEffectModulation&)>& change) {
  edit([&](SynthPedalSettings& u) {
    if (u.modulation) change(*u.modulation);
  });
}

// Writes the unit's stored values into the controls and shows those that apply to it. It can be
// called repeatedly: sliders and the toggle are blocked while they are set, so no edit follows
// from it.
void SynthEffectUnitEditor::refresh(const SynthPedalSettings& unit, bool tracksOffered) {
  if (drawing_) drawing_->setEffect(unit, drawing_->readout());
  showSliderValue(knobs_[mixKnob], unit.mix);
  showSliderValue(knobs_[amountKnob], unit.amount);
  showSliderValue(knobs_[characterKnob], unit.character);
  // An equalizer without a stored high gain shows the middle of the slider, step 500. Being
  // blocked, this display doesn't store 0.5.
  if (knobs_[highGainKnob]) showSliderValue(knobs_[highGainKnob], unit.extra.value_or(0.5));
  {
    // Unblocked, checking the box for a unit that already has a modulation would run the toggle's
    // handler and replace the stored modulation with the starting values.
    const QSignalBlocker blocker(modulation_);
    modulation_->setChecked(unit.modulation.has_value());
  }
  if (unit.modulation) {
    selectPickerData(shape_, int(unit.modulation->shape));
    showSliderValue(depth_, unit.modulation->depth);
    showSliderValue(rate_, unit.modulation->rate);
    selectPickerData(sync_, unit.modulation->beats.value_or(0.0));
  }
  if (studio_) {
    // Hidden controls keep their values: an envelope keeps its rate and beats.
    modulationLine_->setVisible(unit.modulation.has_value());
    // A free sine shows the timing line with rate and hertz; a sine with beats shows the timing
    // line without them; an envelope hides the line, though shape and depth stay.
    const bool timed = unit.modulation && unit.modulation->shape != SynthModulationShape::envelope;
    modulationBody_->setVisible(timed);
    const bool free = timed && !unit.modulation->beats;
    rate_->setVisible(free);
    rateText_->setVisible(free);
    // The rate runs from 0.05 Hz at 0 to 12 Hz at 1 in equal ratios rather than equal steps.
    // Halfway, 0.05 times the root of 240 gives 0.77 Hz.
    if (free) rateText_->setText(QString::asprintf("%.2f", 0.05 * std::pow(240.0, unit.modulation->rate)) + tr(" Hz"));
  } else {
    modulationBody_->setVisible(unit.modulation.has_value());
  }
  // A source matters to the sidechain compressor and to an envelope on any kind of unit. For the
  // rest the row is hidden and the stored source is left alone.
  const bool listens = unit.kind == SynthPedalKind::sidechainCompressor ||
                       (unit.modulation && unit.modulation->shape == SynthModulationShape::envelope);
  sidechainRow_->setVisible(listens);
  // The entry count tells whether the list already matches: 1 without tracks, 5 with them. Only a
  // difference rebuilds it, and the first entry survives that.
  if (sidechain_->count() != 1 + (tracksOffered ? 4 : 0)) {
    const QSignalBlocker blocker(sidechain_);
    while (sidechain_->count() > 1) sidechain_->removeItem(1);
    if (tracksOffered) {
      // Labels count from 1 and data from 0, so "Track 1" stores 0.
      for (int track = 0; track < 4; ++track) {
        const QString number = QLocale().toString(track + 1);
        sidechain_->addItem(studio_ ? tr("Track %1 · before effects and volume").arg(number) : tr("Track %1").arg(number),
                            track);
      }
    }
  }
  // A stored track the list lacks marks no option and stays stored.
  selectPickerData(sidechain_, unit.sidechainTrack ? int(*unit.sidechainTrack) : -1);
}

// The motion setting is passed on before the readout, so a new readout is never drawn under the
// old setting.
void SynthEffectUnitEditor::showReadout(const std::optional<SynthEffectReadout>& readout, bool reducesMotion) {
  if (!drawing_) return;
  drawing_->setReducesMotion(reducesMotion);
  drawing_->setReadout(readout);
}

SynthEffectsPage::SynthEffectsPage(SynthInstrumentDesigner& designer, SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), designer_(designer), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthEffectsPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  add_ = new QToolButton(this);
  add_->setText(tr("Add effect"));
  add_->setPopupMode(QToolButton::InstantPopup);
  auto* kinds = new QMenu(this);
  // A popup is a window of its own: it takes the page's text size.
  kinds->setAttribute(Qt::WA_WindowPropagation);
  // The index itself is cast to a kind, which relies on the kinds' raw values running from 0
  // without gaps.
  for (std::size_t index = 0; index < RawValues<SynthPedalKind>::values.size(); ++index) {
    const auto kind = static_cast<SynthPedalKind>(index);
    kinds->addAction(literalMnemonicText(synthPedalTitle(kind)), this, [this, kind] { designer_.addEffect(kind); });
  }
  add_->setMenu(kinds);
  bypass_ = new QToolButton(this);
  bypass_->setText(tr("Bypass chain"));
  enable_ = new QToolButton(this);
  enable_->setText(tr("Enable chain"));
  connect(bypass_, &QToolButton::clicked, this, [this] { designer_.setChainBypassed(true); });
  connect(enable_, &QToolButton::clicked, this, [this] { designer_.setChainBypassed(false); });
  header->addWidget(add_);
  header->addWidget(bypass_);
  header->addWidget(enable_);
  header->addStretch(1);
  column->addLayout(header);
  // Cards have a layout of their own below the header, so a rebuild can append them without
  // disturbing the buttons. It must exist before the refresh() that ends the constructor, which
  // may already add cards.
  cardColumn_ = new QVBoxLayout;
  cardColumn_->setSpacing(8);
  column->addLayout(cardColumn_);
  refresh();
}

void SynthEffectsPage::setReducesMotion(bool reduces) {
  reducesMotion_ = reduces;
  showReadouts();
}

void SynthEffectsPage::showReadouts() {
  // The live readouts are the track effects panel's; the instrument's
  // drawings follow the settings.
  for (const Card& card : cards_)
    if (card.editor) card.editor->showReadout(std::nullopt, reducesMotion_);
}

// Replaces the cards with one for each unit in chain order. It leaves toggles, move buttons and
// values unset; refresh() calls it and then fills them in.
void SynthEffectsPage::rebuildCards(const std::vector<SynthPedalSettings>& chain) {
  // The click that leads here may come from a button on one of these cards, so deleting it at once
  // would destroy the sender inside its own signal. deleteLater() waits for the event loop, and
  // hiding keeps the old card from showing beside its successor until then.
  for (auto& card : cards_) {
    card.card->hide();
    card.card->deleteLater();
  }
  cards_.clear();
  for (const auto& unit : chain) {
    auto* card = new SynthEffectCard(this);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(8, 8, 8, 8);
    cardColumn->setSpacing(6);
    auto* row = new QHBoxLayout;
    auto* toggle = new QCheckBox(literalMnemonicText(synthPedalTitle(unit.kind)), card);
    auto* edit = synthSymbolButton(card, QStringLiteral("slider.horizontal.3"), tr("Edit effect"));
    auto* up = synthSymbolButton(card, QStringLiteral("arrow.up"), tr("Move effect up"));
    auto* down = synthSymbolButton(card, QStringLiteral("arrow.down"), tr("Move effect down"));
    auto* remove = synthSymbolButton(card, QStringLiteral("xmark"), tr("Remove effect"));
    const QUuid id = unit.id;
    // The checkbox says "on" while the settings store "bypassed", hence the negation here and
    // again in refresh().
    connect(toggle, &QCheckBox::toggled, this,
            [this, id](bool on) { editSynthEffect(designer_, id, [on](SynthPedalSettings& u) { u.bypassed = !on; }); });
    // Clicking the open unit closes it; clicking another opens that one instead, so at most one id
    // is open. This changes the page and not the design, so the handler calls refresh() itself.
    connect(edit, &QToolButton::clicked, this, [this, id] {
      effectID_ = effectID_ == id ? std::nullopt : std::optional(id);
      refresh();
    });
    // Position and neighbour are worked out from the design at the time of the click. In A, B, C,
    // moving B by 1 gives A, C, B. Moving A by -1 asks for index -1 and moving C by 1 asks for
    // index 3; both leave the order alone, even if the button was still enabled.
    const auto move = [this, id](int step) {
      designer_.applyDesign([&](SynthSoundDesign& design) {
        auto& effects = design.effects;
        const auto found = std::ranges::find(effects, id, &SynthPedalSettings::id);
        if (found == effects.end()) return;
        const auto index = found - effects.begin();
        const auto other = index + step;
        if (other >= 0 && other < std::ssize(effects)) std::swap(effects[index], effects[other]);
      });
    };
    connect(up, &QToolButton::clicked, this, [move] { move(-1); });
    connect(down, &QToolButton::clicked, this, [move] { move(1); });
    connect(remove, &QToolButton::clicked, this, [this, id] {
      designer_.applyDesign([id](SynthSoundDesign& design) {
        // effectID_ isn't cleared when the open unit goes. An id that no unit carries just opens
        // no card.
        std::erase_if(design.effects, [&](const SynthPedalSettings& u) { return u.id == id; });
      });
    });
    row->addWidget(toggle);
    row->addStretch(1);
    for (auto* button : {edit, up, down, remove}) row->addWidget(button);
    cardColumn->addLayout(row);
    SynthEffectUnitEditor* editor = nullptr;
    // Only this card gets an editor; the others keep a null pointer, which showReadouts() and
    // refresh() test for.
    if (effectID_ == id) {
      editor = new SynthEffectUnitEditor(designer_, unit, card);
      edit->setLeadingSymbol(QStringLiteral("chevron.up"));
      cardColumn->addWidget(editor);
    }
    cardColumn_->addWidget(card);
    cards_.push_back({id, card, toggle, edit, up, down, remove, editor});
  }
  // Records which unit these cards were built for, so refresh() can tell when a click has since
  // opened or closed one.
  builtOpen_ = effectID_;
}

void SynthEffectsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The row buttons' plain look draws in the light or the dark ink.
  if (event->type() != QEvent::PaletteChange) return;
  // Uses the same threshold as synthSymbolButton(), so existing buttons and those of a later
  // rebuild agree on the ink.
  const bool lightInk = palette().color(QPalette::WindowText).lightnessF() > 0.5;
  for (const Card& card : cards_)
    for (HoverButton* button : {card.edit, card.up, card.down, card.remove}) button->setLightInk(lightInk);
}

// Brings the page in line with the designer's chain. Keeping the cards when ids and open unit are
// unchanged lets a slider survive the refresh that may follow its own edit.
void SynthEffectsPage::refresh() {
  const auto chain = designer_.liveEffects();
  // The ids are compared in order, so a swap of two units rebuilds the cards just as adding or
  // removing one does. From here on, card and unit at the same index belong together, which the
  // loop below depends on.
  const bool sameIds = std::ranges::equal(chain, cards_, {}, &SynthPedalSettings::id, &Card::id);
  // Only the open card holds an editor: a change of it rebuilds.
  if (!sameIds || builtOpen_ != effectID_) rebuildCards(chain);
  const auto status = synthesizer_.status();
  // One track with audio is enough to offer the tracks as sidechain sources, even while the tracks
  // themselves aren't shown.
  const bool tracksOffered =
      synthesizer_.showsTracks() || std::ranges::any_of(status.studioStatus.tracks, &SynthTrackInfo::hasAudio);
  for (std::size_t index = 0; index < cards_.size(); ++index) {
    const auto& unit = chain[index];
    auto& card = cards_[index];
    {
      // Without the blocker, showing a changed bypass state would send it back to the designer as
      // a new edit.
      const QSignalBlocker blocker(card.toggle);
      card.toggle->setChecked(!unit.bypassed);
    }
    card.up->setEnabled(index > 0);
    // Adding 1 to the index rather than subtracting from the size avoids unsigned wraparound. With
    // a single card, both move buttons are disabled.
    card.down->setEnabled(index + 1 < cards_.size());
    if (card.editor) card.editor->refresh(unit, tracksOffered);
  }
  showReadouts();
  add_->setEnabled(chain.size() < maximumUnits && !designer_.isLocked());
}

}  // namespace Orvanta
