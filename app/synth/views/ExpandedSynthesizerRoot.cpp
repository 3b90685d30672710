/*
 * Builds the expanded synthesizer: a header, a stack with the instrument page and the tracks page,
 * and the playable keys below both. The constructor wires the service and the model to refresh
 * methods, which overlap on purpose: appearance leads to sound, sound to page, and page to the
 * card's fill. Visibility, expansion and full-desktop mode together decide whether the view is
 * registered with the service as a shown surface. The tracks workspace is made on first use and
 * then kept. Free functions supply the note range and the texts.
 */
#include "app/synth/views/ExpandedSynthesizerRoot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/instrument-editor/SynthVisualizerMenu.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthBackdropLayer.h"
#include "app/synth/views/SynthControls.h"
#include "app/synth/views/SynthKeyboard.h"
#include "app/synth/views/SynthPresetButton.h"
#include "app/synth/views/SynthTrackEffectsPanel.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/synth/views/SynthTrackWorkspace.h"
#include "app/synth/views/SynthViewStyle.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

// Two octaves that end on the same note as the card's single one: octave 4 gives 48...72 here and
// 60...72 on the card. With the clamp the range stays within 12...108.
std::pair<int, int> synthExpandedNoteRange(int keyboardOctave) {
  const int octave = std::clamp(keyboardOctave, 1, 7);
  return {12 * octave, 12 * octave + 24};
}

// A free function has no class context for translation, hence QObject::tr. The count is formatted
// by locale, and one source reads "1 SOURCE(S)".
QString synthExpandedMIDIStatus(int sourceCount) {
  if (sourceCount == 0) return QObject::tr("OMNI MIDI · LISTENING FOR DEVICES");
  return QObject::tr("OMNI MIDI · %1 SOURCE(S)").arg(QLocale().toString(sourceCount));
}

QString synthInstrumentSummary(SynthInstrument instrument) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out
  // an instrument added later.
  switch (instrument) {
    case SynthInstrument::aetherGlass: return QObject::tr("Luminous FM bells with a long, weightless tail");
    case SynthInstrument::velvetCurrent: return QObject::tr("Warm moving analog layers with softened edges");
    case SynthInstrument::lunarChoir: return QObject::tr("Breathing formant tones spread across the stereo field");
    case SynthInstrument::rainAlloy: return QObject::tr("Inharmonic droplets and brushed metallic texture");
    case SynthInstrument::deepOrbit:
      return QObject::tr("A centered fundamental with a firm attack and adjustable harmonic bite");
    case SynthInstrument::auroraPluck: return QObject::tr("A soft, articulate pluck with a short, clean release");
    case SynthInstrument::porcelainKeys: return QObject::tr("Delicate struck ceramic tones with an electric glow");
    case SynthInstrument::solarStrings: return QObject::tr("Closely detuned bowed harmonics in a warm ensemble");
    case SynthInstrument::nebulaReed: return QObject::tr("An intimate breath-driven reed suspended in soft noise");
    case SynthInstrument::tidalOrgan: return QObject::tr("Slow additive currents with deep, singing fundamentals");
    case SynthInstrument::cometDust: return QObject::tr("Airborne particles and inharmonic sparks with a silver tail");
    case SynthInstrument::concertPiano:
      return QObject::tr("Velocity-shaped hammers, triple strings, and a resonant wooden body");
    case SynthInstrument::electricPiano: return QObject::tr("Warm struck tines with a softly trembling electric bloom");
    case SynthInstrument::nylonGuitar: return QObject::tr("Intimate finger-picked strings with a mellow wooden decay");
    case SynthInstrument::vibraphone:
      return QObject::tr("Singing metal bars, motor tremolo, and a lingering mallet glow");
    case SynthInstrument::warmCello: return QObject::tr("A close, expressive bowed voice with gentle natural vibrato");
    case SynthInstrument::brassEnsemble:
      return QObject::tr("A burnished section that opens from warm breath to bright power");
    case SynthInstrument::concertHarp:
      return QObject::tr("Silken plucked strings with a bright attack and long resonant decay");
    case SynthInstrument::breathFlute: return QObject::tr("Airy woodwind with a pure core and gently emerging vibrato");
    case SynthInstrument::chamberClarinet: return QObject::tr("Woody odd harmonics with a rounded reed attack");
    case SynthInstrument::uprightBass: return QObject::tr("Deep pizzicato strings with a woody finger transient");
    case SynthInstrument::marimba: return QObject::tr("Warm wooden bars with softly decaying tuned overtones");
  }
  // Reached by a value with no case above; the summary line is then blank.
  return {};
}

// The flag is fixed for the hint's lifetime. It selects the accessible name here and the visible
// octave text in refresh(), so the two agree on whether the arrow keys are mentioned.
SynthComputerKeyboardHint::SynthComputerKeyboardHint(SynthesizerService& synthesizer, bool showsOctaveShortcuts,
                                                     QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer), showsOctaveShortcuts_(showsOctaveShortcuts) {
  setObjectName(QStringLiteral("synthComputerKeyboardHint"));
  setAccessibleName(showsOctaveShortcuts
                        ? tr("Use the two bottom letter rows to play and the up and down arrows to change octave")
                        : tr("Use the two bottom letter rows of the computer keyboard to play"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(7);
  row->setAlignment(Qt::AlignCenter);
  symbol_ = plainLabel(this);
  // The hint's name says it all; its symbol is decoration.
  hideFromAccessibility(*symbol_);
  keys_ = plainLabel(this, tr("PLAY · Z X C V B N M · S D G H J · , L . ; / '"));
  octave_ = plainLabel(this);
  for (auto* label : {symbol_, keys_, octave_}) row->addWidget(label);
  connect(&synthesizer_, &SynthesizerService::keyboardOctaveChanged, this, &SynthComputerKeyboardHint::refresh);
  refresh();
}

// Has to be called again for a new ink: the symbol is a pixmap painted in that colour, and a
// label's text colour does not reach it.
void SynthComputerKeyboardHint::setInk(const QColor& ink, double fontScale) {
  const QFont font = withTracking(fixedFont(7 * fontScale, QFont::Bold), 0.55);
  const QColor colour = withAlpha(ink, 0.38);
  for (auto* label : {symbol_, keys_, octave_}) {
    label->setFont(font);
    setSynthTextColour(label, colour);
  }
  // Cut to whole pixels, not rounded: a scale of 1.25 gives 12.5 and so 12.
  const int size = static_cast<int>(10 * fontScale);
  symbol_->setPixmap(symbolIcon(QStringLiteral("keyboard"), colour, size).pixmap(size, size));
}

void SynthComputerKeyboardHint::refresh() {
  const QString octave = QLocale().toString(synthesizer_.keyboardOctave());
  octave_->setText(showsOctaveShortcuts_ ? tr("↑ ↓ · OCT %1").arg(octave) : tr("OCT %1").arg(octave));
}

// Child order matters here as well as layout: the strip, the fill and the backdrop are placed by
// lower(), outside the layouts, and the refreshes at the end need the widgets made before them.
ExpandedSynthesizerRoot::ExpandedSynthesizerRoot(AppModel& model, SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), model_(model), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("expandedSynthesizerRoot"));
  auto* card = new QVBoxLayout(this);
  card->setContentsMargins(26, 26, 26, 26);
  card->setSpacing(18);

  // The borderless panel moves by its top edge and by its header.
  dragStrip_ = new WindowDragArea(this);
  dragStrip_->setObjectName(QStringLiteral("windowDragStrip"));
  hideFromAccessibility(*dragStrip_);
  // The strip is in no layout, so its place is set by hand here and again in resizeEvent().
  // Lowered, it leaves presses to the controls that lie over it.
  dragStrip_->setGeometry(0, 0, width(), dragStripHeight);
  dragStrip_->lower();
  header_ = new WindowDragArea(this);
  header_->setObjectName(QStringLiteral("synthExpandedHeader"));
  header_->setMinimumHeight(28);
  auto* header = new QHBoxLayout(header_);
  header->setContentsMargins(0, 0, 0, 0);
  presentation_ = new ModulePresentationControls(model_, DesktopModule::synthesizer, false, header_);
  header->addWidget(presentation_);
  glyph_ = new QLabel(header_);
  // Presses pass through the glyph, and through the title below, to the header, so the window can
  // be dragged by them too.
  glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
  hideFromAccessibility(*glyph_);
  header->addWidget(glyph_);
  title_ = plainLabel(header_, tr("CINDRAL SYNTH ENGINE"));
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  tracks_ = new HoverButton(QString(), this);
  tracks_->setObjectName(QStringLiteral("synthExpandedTracksButton"));
  connect(tracks_, &QAbstractButton::clicked, this, [this] {
    // The flag is read back after the toggle, so the parameters are pushed on the way into the
    // tracks page and not on the way back to the instrument.
    synthesizer_.setShowsTracks(!synthesizer_.showsTracks());
    if (synthesizer_.showsTracks()) synthesizer_.pushParametersToRenderer();
  });
  octave_ = new SynthOctaveButton(synthesizer_, this);
  header->addWidget(title_);
  header->addStretch(1);
  visualizer_ = new SynthVisualizerMenu(synthesizer_, this);
  header->addWidget(visualizer_);
  header->addWidget(tracks_);
  header->addWidget(octave_);
  card->addWidget(header_);

  pages_ = new QStackedWidget(this);
  auto* scroll = new QScrollArea(pages_);
  instrumentScroll_ = scroll;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Permanently shown, so the page keeps its width when the drawer opens and the content grows
  // taller than the window.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* instrument = new QWidget(scroll);
  instrument->setObjectName(QStringLiteral("synthInstrumentPage"));
  auto* page = new QVBoxLayout(instrument);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(14);
  auto* top = new QHBoxLayout;
  top->setSpacing(24);
  auto* left = new QVBoxLayout;
  left->setSpacing(8);
  preset_ = new SynthPresetButton(synthesizer_, instrument);
  preset_->setObjectName(QStringLiteral("synthExpandedPresetButton"));
  summary_ = plainLabel(instrument);
  summary_->setWordWrap(true);
  signal_ = new SynthSignalLine(instrument);
  signal_->setFixedHeight(58);
  midiText_ = plainLabel(instrument);
  // The cap holds this column to 260 pixels, while the control grid beside it has the stretch and
  // takes the width that remains.
  for (QWidget* item : std::initializer_list<QWidget*>{preset_, summary_, signal_, midiText_}) {
    item->setMaximumWidth(260);
    left->addWidget(item);
  }
  top->addLayout(left);
  grid_ = new SynthControlGrid(synthesizer_, instrument);
  top->addWidget(grid_, 1, Qt::AlignTop);
  page->addLayout(top);
  editor_ = new SynthInstrumentEditor(synthesizer_, instrument);
  followSynthReducedMotion(*editor_, [editor = editor_](bool reduces) { editor->setReducesMotion(reduces); });
  // Opening the drawer and choosing a page in it both change what lies below the fold, so both
  // scroll to the page selector.
  connect(editor_, &SynthInstrumentEditor::expansionChanged, this, [this] { bringDrawerIntoView(); });
  connect(editor_, &SynthInstrumentEditor::pageChosen, this, [this] { bringDrawerIntoView(); });
  page->addWidget(editor_);
  page->addStretch(1);
  scroll->setWidget(instrument);
  // The scroll area fills its page; the backdrop shows through.
  instrument->setAutoFillBackground(false);
  // Added first, the instrument is page 0 and the studio page 1; refreshPage() selects them by
  // these numbers.
  pages_->addWidget(scroll);
  // The studio's page; its workspace is made when the page is first shown.
  // The workspace scrolls its own column under its fixed header.
  studio_ = new QWidget(pages_);
  studio_->setObjectName(QStringLiteral("synthStudioPage"));
  auto* studioColumn = new QVBoxLayout(studio_);
  studioColumn->setContentsMargins(0, 0, 0, 0);
  pages_->addWidget(studio_);
  card->addWidget(pages_, 1);

  hint_ = new SynthComputerKeyboardHint(synthesizer_, false, this);
  card->addWidget(hint_);
  const auto [lower, upper] = synthExpandedNoteRange(synthesizer_.keyboardOctave());
  keyboard_ = new SynthMiniKeyboard(synthesizer_, lower, upper, this);
  card->addWidget(keyboard_);

  // Behind the card: the moving backdrop, then the card's fill.
  cardFill_ = new SynthCardFill(this);
  // Each lower() goes beneath what was lowered before. From the bottom up the order ends as
  // backdrop, fill, drag strip, then the controls; swapping these two blocks would put the fill
  // under the backdrop.
  cardFill_->lower();
  backdrop_ = new SynthBackdropLayer(model_, synthesizer_, SynthBackdropLayer::Host::expanded, this);
  backdrop_->lower();
  // Only the fill depends on the chosen visualizer here, so the other refreshes are spared.
  connect(&synthesizer_, &SynthesizerService::generatedVisualizerChanged, this,
          &ExpandedSynthesizerRoot::refreshCardFill);
  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &ExpandedSynthesizerRoot::refreshSound);
  connect(&synthesizer_, &SynthesizerService::midiSourceNamesChanged, this, &ExpandedSynthesizerRoot::refreshMIDI);
  connect(&synthesizer_, &SynthesizerService::showsTracksChanged, this, &ExpandedSynthesizerRoot::refreshPage);
  connect(&synthesizer_, &SynthesizerService::keyboardOctaveChanged, this, [this] {
    const auto [low, high] = synthExpandedNoteRange(synthesizer_.keyboardOctave());
    keyboard_->setNoteRange(low, high);
  });
  connect(&synthesizer_, &SynthesizerService::visualFrameChanged, this,
          [this] { signal_->setFrame(synthesizer_.visualFrame()); });
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged,
                      &AppModel::tessarineThemeColorChanged}) {
    connect(&model_, signal, this, &ExpandedSynthesizerRoot::refreshAppearance);
  }
  // Either fact can change while the view itself gets no show or hide event, so the registration
  // is checked on these signals too.
  for (auto signal : {&AppModel::synthesizerIsExpandedChanged, &AppModel::fullDesktopModuleChanged}) {
    connect(&model_, signal, this, &ExpandedSynthesizerRoot::refreshSurface);
  }
  // A panel of its own, no scene's window: it takes the text size itself.
  followingAppFontSize(*this, model_);
  refreshAppearance();
  refreshPage();
}

ExpandedSynthesizerRoot::~ExpandedSynthesizerRoot() {
  // Without this the service would go on counting a surface that no longer exists. The base class
  // cannot do it by hiding the widget, since hideEvent() of this class is no longer reached from
  // there.
  if (registered_) synthesizer_.setExpandedSurface(QStringLiteral("workspace"), false);
}

void ExpandedSynthesizerRoot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Asked at each show, as a compositor can start or stop in between; paintEvent() uses the stored
  // answer and does not ask per paint.
  composited_ = desktopIsComposited();
  refreshSurface();
}

void ExpandedSynthesizerRoot::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Qt sends this event after the widget is hidden, so isVisible() is already false in the check
  // and the surface is withdrawn.
  refreshSurface();
}

// Called from show, hide and two model signals, in no fixed order. registered_ remembers what the
// service was last told, so just the changes go through: shown while not yet expanded does
// nothing, and the later expansion registers once.
void ExpandedSynthesizerRoot::refreshSurface() {
  const bool wanted = isVisible() && model_.synthesizerIsExpanded() && !model_.fullDesktopModule();
  if (wanted == registered_) return;
  // Stored before the service is called, so a signal that leads back here during the call finds
  // nothing to change.
  registered_ = wanted;
  synthesizer_.setExpandedSurface(QStringLiteral("workspace"), wanted);
  // Shown, the panel plays: the service starts as the card does.
  if (wanted) synthesizer_.setActive(true);
}

void ExpandedSynthesizerRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  dragStrip_->setGeometry(0, 0, width(), dragStripHeight);
}

void ExpandedSynthesizerRoot::bringDrawerIntoView() {
  // After the layouts have placed the drawer's parts.
  QTimer::singleShot(0, this, [this] {
    // Closing the drawer also ends up here, and then the scroll position is left alone.
    if (!synthesizer_.soundDesigner().expanded) return;
    QWidget* page = instrumentScroll_->widget();
    // The selector's top in the page's coordinates is the scroll value that brings it to the upper
    // edge: 420 pixels down means 420. The bar holds the value to its maximum, so a page too short
    // for that stops at its end.
    instrumentScroll_->verticalScrollBar()->setValue(editor_->pageSelector()->mapTo(page, QPoint(0, 0)).y());
  });
}

// Restyles everything from the model's ink, darkness and font scale, then runs the sound, MIDI and
// fill refreshes because their colours come from the same palette.
void ExpandedSynthesizerRoot::refreshAppearance() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor ink = modulePalette(model_).ink;
  const double scale = Orvanta::scale(model_.appFontSize());
  // A panel of its own: the scene windows' tint does not reach it, so it
  // passes the theme colour on to the controls inside itself.
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, withAlpha(ink, 0.82));
  colours.setColor(QPalette::Highlight, tintColor(model_.tessarineThemeColor()));
  setPalette(colours);
  title_->setFont(withTracking(fixedFont(10 * scale, QFont::Bold), 1.3));
  setSynthTextColour(title_, withAlpha(ink, 0.58));
  // The icon is requested at twice the side it is shown at: a scale of 1.25 gives 15 pixels, taken
  // from an icon of 30.
  const int glyphSize = static_cast<int>(std::round(12 * scale));
  glyph_->setPixmap(symbolIcon(QStringLiteral("pianokeys"), withAlpha(ink, 0.58), glyphSize * 2)
                        .pixmap(glyphSize, glyphSize));
  tracks_->setLightInk(dark);
  setSynthTextColour(tracks_, withAlpha(ink, 0.58));
  setSynthTextColour(visualizer_, withAlpha(ink, 0.58));
  octave_->setInk(ink, dark, scale);
  summary_->setFont(fixedFont(11 * scale, QFont::Medium));
  setSynthTextColour(summary_, withAlpha(ink, 0.48));
  midiText_->setFont(withTracking(fixedFont(8 * scale, QFont::Bold), 0.6));
  setSynthTextColour(midiText_, withAlpha(ink, 0.40));
  signal_->setColor(ink);
  hint_->setInk(ink, scale);
  grid_->setInk(ink, scale);
  // The drawer's text rests at the view's default foreground.
  editor_->setInk(withAlpha(ink, 0.82), dark);
  // The instrument's scroll bar on the panel's ground, as the editor's controls.
  QScrollBar* bar = instrumentScroll_->verticalScrollBar();
  bar->setPalette(synthControlsPalette(bar->palette(), ink, dark));
  keyboard_->setInk(ink);
  // Null until the tracks page is first opened; refreshPage() gives the new workspace the same
  // ink, so the two places have to match.
  if (workspace_) workspace_->setInk(withAlpha(ink, 0.58));
  refreshSound();
  refreshMIDI();
  refreshCardFill();
}

void ExpandedSynthesizerRoot::refreshSound() {
  SynthPresetButton::Appearance look;
  look.title = synthPresetTitle(synthesizer_);
  // The button rests at 82 % of the ink and shows it whole under the pointer.
  look.ink = modulePalette(model_).ink;
  look.dark = model_.usesDarkDesktopAppearance();
  // The menu has the large control size here.
  look.fontSize = 15 * scale(model_.appFontSize());
  look.enabled = isEnabled();
  preset_->updateAppearance(look);
  summary_->setText(synthInstrumentSummary(synthesizer_.instrument()));
  keyboard_->setInk(modulePalette(model_).ink);
  // A new sound can select or leave the drum kit, and that changes the height of the keys on the
  // tracks page.
  refreshPage();
}

// Without a compositor the window's see-through parts show black, and the
// card's ink is made for the desktop's light or dark surface: the surface is
// laid under the backdrop then.
void ExpandedSynthesizerRoot::paintEvent(QPaintEvent*) {
  if (composited_) return;
  // Square: the rounded corners would show black there too.
  QPainter painter(this);
  painter.fillRect(rect(), modulePalette(model_).surface);
}

// The tracks page takes precedence: its 80 % surface applies whichever visualizer is chosen. On
// the instrument page the abstract visualizer gets 68 %, and the others pass no fill, leaving the
// backdrop uncovered.
void ExpandedSynthesizerRoot::refreshCardFill() {
  const QColor surface = modulePalette(model_).surface;
  std::optional<QColor> fill;
  if (synthesizer_.showsTracks()) fill = withAlpha(surface, 0.80);
  else if (synthesizer_.generatedVisualizer() == SynthGeneratedVisualizer::abstract) fill = withAlpha(surface, 0.68);
  cardFill_->setFill(fill, std::nullopt);
}

void ExpandedSynthesizerRoot::refreshMIDI() {
  midiText_->setText(synthExpandedMIDIStatus(static_cast<int>(synthesizer_.midiSourceNames().size())));
}

// Brings the view in line with the service's flag, and can run at any time with the same result.
// It is reached by the flag's own signal and by sound changes.
void ExpandedSynthesizerRoot::refreshPage() {
  const bool tracks = synthesizer_.showsTracks();
  // The button names the page it leads to, not the one in view.
  tracks_->setText(tracks ? tr("Instrument") : tr("Tracks"));
  // Made once and kept, so going back and forth does not rebuild the tracks.
  if (tracks && !workspace_) {
    workspace_ = new SynthTrackWorkspace(synthesizer_, studio_);
    workspace_->setAutoFillBackground(false);
    // Set at once, because refreshAppearance() passed over the workspace while it did not exist.
    workspace_->setInk(withAlpha(modulePalette(model_).ink, 0.58));
    studio_->layout()->addWidget(workspace_);
  }
  pages_->setCurrentIndex(tracks ? 1 : 0);
  visualizer_->setVisible(!tracks);
  refreshCardFill();
  // Full height on the instrument page, and for the drum kit on either page. Only a melodic sound
  // on the tracks page gets the low 62 pixels, which leaves the tracks more room.
  const bool tall = synthesizer_.isDrumKitSelected() || !tracks;
  keyboard_->setFixedHeight(tall ? 96 : 62);
}

}  // namespace Orvanta
