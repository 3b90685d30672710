/*
 * Shows the selected track's effect chain as a column of cards and turns their controls into
 * requests to the service, which holds the chain. The service's change signals lead to refresh,
 * which makes the cards again if the ids or their order differ and otherwise updates them in
 * place. After that step cards_ and the chain match index for index, and the rest of refresh
 * relies on it. The handlers carry a unit's id instead of its position, so they still mean the
 * same unit after a move.
 */
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/views/SynthTrackEffectsPanel.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/synth/instrument-editor/SynthEffectReadoutWatch.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthTrackWorkspace.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"

namespace Orvanta {

namespace {

using Kind = SynthPedalKind;

// One titled group of the add menu. The title is kept untranslated, marked for the translation
// tools, and goes through tr when the menu is built.
struct KindSection {
  const char* title;
  std::vector<Kind> kinds;
};

// The order here is the menu's order, and a kind missing from these lists cannot be added from
// this panel.
const std::array<KindSection, 4>& kindSections() {
  static const std::array<KindSection, 4> sections{{
      {QT_TRANSLATE_NOOP("SynthTrackEffectsPanel", "Filters"),
       {Kind::lowpass, Kind::highpass, Kind::bandpass, Kind::combResonator}},
      {QT_TRANSLATE_NOOP("SynthTrackEffectsPanel", "Movement"),
       {Kind::classicPhaser, Kind::stagePhaser, Kind::ringModulator, Kind::tremolo, Kind::chorus, Kind::flanger,
        Kind::autoPan}},
      {QT_TRANSLATE_NOOP("SynthTrackEffectsPanel", "Tone and dynamics"),
       {Kind::distortion, Kind::wavefolder, Kind::sidechainCompressor, Kind::equalizer, Kind::bitcrusher}},
      {QT_TRANSLATE_NOOP("SynthTrackEffectsPanel", "Time and texture"),
       {Kind::analogDelay, Kind::tapeEcho, Kind::granulator, Kind::reverb}},
  }};
  return sections;
}

// Gives the stored chain itself, not a copy, so look it up again after an edit instead of keeping
// the reference. A negative track number becomes a huge index in the cast and, like one past the
// end, gets the empty chain, which is static so that the reference stays valid.
const std::vector<SynthPedalSettings>& selectedChain(const SynthesizerService& synthesizer) {
  static const std::vector<SynthPedalSettings> none;
  const auto& tracks = synthesizer.studioStatus().tracks;
  const auto index = static_cast<std::size_t>(synthesizer.selectedTrack());
  return index < tracks.size() ? tracks[index].pedals : none;
}

}  // namespace

SynthTrackEffectsPanel::SynthTrackEffectsPanel(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthTrackEffects"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  title_ = new QLabel(this);
  // The workspace's caption size, semibold.
  title_->setFont(synthWeightOnly(QFont::DemiBold));
  add_ = new QToolButton(this);
  add_->setText(tr("Add effect"));
  add_->setPopupMode(QToolButton::InstantPopup);
  menu_ = new QMenu(this);
  // A popup is a window of its own: it takes the panel's text size.
  menu_->setAttribute(Qt::WA_WindowPropagation);
  for (const KindSection& section : kindSections()) {
    menu_->addSection(tr(section.title));
    for (const Kind kind : section.kinds)
      menu_->addAction(literalMnemonicText(synthPedalTitle(kind)), this, [this, kind] { synthesizer_.addStudioPedal(kind); });
  }
  add_->setMenu(menu_);
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(add_);
  column->addLayout(header);
  dry_ = new QLabel(tr("Dry signal. Add up to four effects; sound passes through from top to bottom."), this);
  dry_->setWordWrap(true);
  dry_->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(dry_);
  // The cards have a layout of their own, so cards made later still land between the dry text and
  // the stretch.
  cardColumn_ = new QVBoxLayout;
  cardColumn_->setSpacing(8);
  column->addLayout(cardColumn_);
  // Room the cards do not need stays below them, not inside them.
  column->addStretch(1);
  for (auto signal : {&SynthesizerService::studioStatusChanged, &SynthesizerService::selectedTrackChanged,
                      &SynthesizerService::studioBusyChanged})
    connect(&synthesizer_, signal, this, &SynthTrackEffectsPanel::refresh);
  // Must exist before the first refresh, which ends by reading the watch in showReadouts.
  readoutWatch_ = new SynthEffectReadoutWatch(synthesizer_, *this, [this] { showReadouts(); });
  followSynthReducedMotion(*readoutWatch_, [watch = readoutWatch_](bool reduces) { watch->setReducesMotion(reduces); });
  refresh();
}

void SynthTrackEffectsPanel::setInk(const QColor& ink, bool dark) {
  const QPalette colours = synthControlsPalette(palette(), ink, dark);
  setPalette(colours);
  // The menu is a separate window, so the panel's new palette is handed to it as well.
  menu_->setPalette(colours);
  // toneCard reads the panel's palette, so it runs after setPalette.
  for (const Card& card : cards_) toneCard(card);
}

void SynthTrackEffectsPanel::toneCard(const Card& card) const {
  // Ink lighter than the middle means a dark ground; the symbol buttons are told so, since they
  // take a flag and not the palette.
  const bool lightInk = palette().color(QPalette::WindowText).lightnessF() > 0.5;
  for (HoverButton* button : {card.up, card.down, card.remove}) button->setLightInk(lightInk);
}

void SynthTrackEffectsPanel::showReadouts() {
  for (const Card& card : cards_)
    card.editor->showReadout(readoutWatch_->readout(card.id), readoutWatch_->reducesMotion());
}

void SynthTrackEffectsPanel::rebuildCards() {
  for (auto& card : cards_) {
    // Hidden at once because deleteLater waits for the event loop, and the old card would stand
    // beside the new ones until then. Deleting directly is no choice: a rebuild can begin inside a
    // click on one of the card's own buttons.
    card.card->hide();
    card.card->deleteLater();
  }
  cards_.clear();
  for (const SynthPedalSettings& unit : selectedChain(synthesizer_)) {
    auto* card = new SynthEffectCard(this, 0.035, 8);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(8, 8, 8, 8);
    cardColumn->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* toggle = new QCheckBox(literalMnemonicText(synthPedalTitle(unit.kind)), card);
    auto* up = synthSymbolButton(card, QStringLiteral("arrow.up"), tr("Move effect up"));
    auto* down = synthSymbolButton(card, QStringLiteral("arrow.down"), tr("Move effect down"));
    auto* remove = synthSymbolButton(card, QStringLiteral("xmark"), tr("Remove effect"));
    remove->setHoverColor(systemRed());
    // A copy for the handlers, which run long after the loop's reference is gone.
    const QUuid id = unit.id;
    // The box shows "on" while the unit stores "bypassed", hence the negation. The unit is looked
    // up at the click, so settings changed since the card was made are kept, and a unit that has
    // gone is left alone.
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) {
      const auto& chain = selectedChain(synthesizer_);
      const auto found = std::ranges::find(chain, id, &SynthPedalSettings::id);
      if (found == chain.end()) return;
      SynthPedalSettings changed = *found;
      changed.bypassed = !on;
      synthesizer_.updateStudioPedal(changed);
      // A change the busy studio refused springs back.
      refresh();
    });
    // Minus one is a step towards the top, so earlier in the signal's path.
    connect(up, &QAbstractButton::clicked, this, [this, id] { synthesizer_.moveStudioPedal(id, -1); });
    connect(down, &QAbstractButton::clicked, this, [this, id] { synthesizer_.moveStudioPedal(id, 1); });
    connect(remove, &QAbstractButton::clicked, this, [this, id] { synthesizer_.removeStudioPedal(id); });
    row->addWidget(toggle);
    row->addStretch(1);
    for (HoverButton* button : {up, down, remove}) row->addWidget(button);
    cardColumn->addLayout(row);
    auto* editor = new SynthEffectUnitEditor(synthesizer_, unit, card);
    cardColumn->addWidget(editor);
    cardColumn_->addWidget(card);
    // Three fields in a row share the type HoverButton*, so the compiler would not notice up, down
    // and remove in the wrong order.
    cards_.push_back({id, card, up, down, remove, editor});
    // New buttons do not know the panel's ink yet.
    toneCard(cards_.back());
  }
}

void SynthTrackEffectsPanel::refresh() {
  const auto& chain = selectedChain(synthesizer_);
  // Compares the ids in order, so a move or another track also rebuilds, while a changed knob or
  // bypass does not. Keeping the cards then matters: the control being dragged must survive its
  // own edit.
  if (!std::ranges::equal(chain, cards_, {}, &SynthPedalSettings::id, &Card::id)) rebuildCards();
  const bool guard = synthStudioRecordsOrWaits(synthesizer_.studioStatus());
  // Tracks count from 0 inside and from 1 on screen.
  title_->setText(tr("Track %1 effects").arg(QLocale().toString(synthesizer_.selectedTrack() + 1)));
  // Three units still leave room for a fourth; with four the button goes off.
  add_->setEnabled(chain.size() <= 3 && !guard);
  dry_->setVisible(chain.empty());
  for (std::size_t index = 0; index < cards_.size(); ++index) {
    const SynthPedalSettings& unit = chain[index];
    Card& card = cards_[index];
    // Searches the card's direct children, so a check box inside the unit's editor is not taken
    // for the toggle.
    if (auto* toggle = card.card->findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Without the blocker setChecked would run the toggle's handler, which sends an edit and
      // calls refresh again.
      const QSignalBlocker blocking(toggle);
      toggle->setChecked(!unit.bypassed);
    }
    card.up->setEnabled(!guard && index > 0);
    // With three cards the last has index 2, and 2 + 1 is not below 3, so it cannot move down.
    card.down->setEnabled(!guard && index + 1 < cards_.size());
    card.remove->setEnabled(!guard);
    // While a session saves or opens the studio keeps no edit: the knobs
    // hold still rather than move a control that nothing stores. The
    // toggle stays live; the refusal puts it back.
    card.editor->setEnabled(!synthesizer_.studioBusy());
    card.editor->refresh(unit, true);
  }
  // Cards made in this pass get their readouts now instead of waiting for the watch's next call.
  showReadouts();
}

}  // namespace Orvanta
