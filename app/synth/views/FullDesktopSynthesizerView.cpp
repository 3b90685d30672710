/*
 * Lays out the full desktop synthesizer: a header row above a centred card that stacks the
 * instrument page and the studio page over a keyboard hint and four octaves of keys. The widgets
 * hold little state of their own; the service and the model emit signals, and the refresh methods
 * read the current values again and push them into the widgets. These methods chain:
 * refreshAppearance runs refreshSound and refreshMIDI, and refreshSound runs refreshPage. Showing
 * and hiding the view switches its surface on the service on and off. The view keeps references to
 * the model and the service, so both must outlive it.
 */
#include "app/synth/views/FullDesktopSynthesizerView.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/views/SynthTrackWorkspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/instrument-editor/SynthVisualizerMenu.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/ExpandedSynthesizerRoot.h"
#include "app/synth/views/SynthBackdropLayer.h"
#include "app/synth/views/SynthControls.h"
#include "app/synth/views/SynthKeyboard.h"
#include "app/synth/views/SynthPresetButton.h"
#include "app/synth/views/SynthTrackEffectsPanel.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/synth/views/SynthViewStyle.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// The key this view passes to setExpandedSurface both when it appears and when it leaves; the two
// calls must use the same string.
const QString fullDesktopSurface = QStringLiteral("fullDesktop");

// The palette by the appearance setting, as the dashboard's.
const DesktopDashboardPalette& fullDesktopPalette(const AppModel& model) {
  return DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
}

// `widget` as wide as the row allows up to `maximumWidth`, centred.
QHBoxLayout* centredRow(QWidget* widget, int maximumWidth) {
  // The widget has the only non-zero stretch, so it takes the whole row until it reaches its
  // maximum; only then do the two spacers share the rest. With a maximum of 800 in a row 1000
  // wide, 100 stays free on each side. The row has no parent yet, so the caller must add it to a
  // layout, which then owns it.
  widget->setMaximumWidth(maximumWidth);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(0);
  row->addWidget(widget, 1);
  row->addStretch(0);
  return row;
}

// The instrument page's scroller, whose size hint (the stack's height)
// follows its content's: Qt's keeps the content hint it first read, so a
// page switched to another text size would keep the old one.
class InstrumentScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // Reads the content's hint afresh on each call instead of keeping it. With a line height of 16
  // the result is held to 576 × 384, however tall the content grows.
  QSize sizeHint() const override {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    QSize size = content->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
    // A bar that is always on takes its width from the viewport, so the hint adds it; otherwise
    // the content would get less width than it asked for.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) size.rwidth() += verticalScrollBar()->sizeHint().width();
    // Bounded as Qt bounds a scroll area's hint, by its font's line height.
    const int line = fontMetrics().height();
    return size.boundedTo(QSize(36 * line, 24 * line));
  }

 protected:
  // QScrollArea installs itself as an event filter on the widget given to setWidget, so the
  // content's layout requests arrive here. updateGeometry makes the surrounding layout ask for
  // sizeHint again; without it the fresh hint would go unread. The event still goes on to the base
  // class, which resizes the content.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

// Starts one octave below 12 × octave and ends three above it. Octave 4 gives 36 to 84; the clamp
// keeps the extremes at 0 to 48 and 72 to 120, within MIDI's 0 to 127, so an octave of 0 or 9 is
// treated as 1 or 7.
std::pair<int, int> synthFullDesktopNoteRange(int keyboardOctave) {
  const int octave = std::clamp(keyboardOctave, 1, 7);
  return {12 * octave - 12, 12 * octave + 36};
}

// Zero sources reads as ready rather than as a count; other counts are written with the default
// locale's digits and grouping.
QString synthFullDesktopMIDIStatus(int sourceCount) {
  if (sourceCount == 0) return QObject::tr("MIDI OMNI · READY");
  return QObject::tr("MIDI OMNI · %1 CONNECTED").arg(QLocale().toString(sourceCount));
}

FullDesktopSynthesizerView::FullDesktopSynthesizerView(AppModel& model, SynthesizerService& synthesizer,
                                                       QWidget* parent)
    : QWidget(parent), model_(model), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("fullDesktopSynthesizer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QWidget(this);
  auto* header = new QHBoxLayout(header_);
  header->setContentsMargins(34, 24, 34, 0);
  header->addWidget(new ModulePresentationControls(model_, DesktopModule::synthesizer, false, header_));
  symbol_ = plainLabel(header_);
  hideFromAccessibility(*symbol_);
  title_ = plainLabel(header_, tr("CINDRAL SYNTH ENGINE · RADO REDOZUZ"));
  auto* label = new QHBoxLayout;
  label->setSpacing(5);
  label->addWidget(symbol_);
  label->addWidget(title_);
  header->addLayout(label);
  header->addStretch(1);
  visualizer_ = new SynthVisualizerMenu(synthesizer_, header_);
  header->addWidget(visualizer_);
  tracks_ = new HoverButton(QString(), header_);
  tracks_->setObjectName(QStringLiteral("synthFullDesktopTracksButton"));
  connect(tracks_, &QAbstractButton::clicked, this, [this] {
    // Only the service's flag is flipped here; the page follows through showsTracksChanged. The
    // flag is then read back, so the parameters are pushed when the tracks open and not when they
    // close.
    synthesizer_.setShowsTracks(!synthesizer_.showsTracks());
    if (synthesizer_.showsTracks()) synthesizer_.pushParametersToRenderer();
  });
  header->addWidget(tracks_);
  octave_ = new SynthOctaveButton(synthesizer_, header_);
  header->addWidget(octave_);
  midiText_ = plainLabel(header_);
  midiText_->setObjectName(QStringLiteral("synthFullDesktopMIDIStatus"));
  header->addWidget(midiText_);
  column->addWidget(header_);
  // This stretch and the equal one after the card share the spare height, which keeps the card
  // midway between the header and the bottom edge.
  column->addStretch(1);

  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("synthFullDesktopCard"));
  // Made before the card's other children, so it is stacked beneath them: Qt draws later siblings
  // on top.
  cardFill_ = new SynthCardFill(card_);
  auto* cardColumn = new QVBoxLayout(card_);
  cardColumn->setContentsMargins(28, 28, 28, 28);
  cardColumn->setSpacing(22);
  pages_ = new QStackedWidget(card_);
  scroll_ = new InstrumentScrollArea(pages_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* instrument = new QWidget(scroll_);
  instrument->setObjectName(QStringLiteral("synthFullDesktopInstrumentPage"));
  auto* page = new QVBoxLayout(instrument);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(14);
  auto* presetColumn = new QVBoxLayout;
  presetColumn->setSpacing(5);
  preset_ = new SynthPresetButton(synthesizer_, instrument);
  preset_->setObjectName(QStringLiteral("synthFullDesktopPresetButton"));
  summary_ = plainLabel(instrument);
  summary_->setAlignment(Qt::AlignCenter);
  presetColumn->addWidget(preset_, 0, Qt::AlignHCenter);
  presetColumn->addWidget(summary_, 0, Qt::AlignHCenter);
  page->addLayout(presetColumn);
  grid_ = new SynthControlGrid(synthesizer_, instrument);
  page->addLayout(centredRow(grid_, 620));
  editor_ = new SynthInstrumentEditor(synthesizer_, instrument);
  followSynthReducedMotion(*editor_, [editor = editor_](bool reduces) { editor->setReducesMotion(reduces); });
  page->addLayout(centredRow(editor_, 800));
  page->addStretch(1);
  scroll_->setWidget(instrument);
  // The scroll area fills its page; the backdrop shows through.
  instrument->setAutoFillBackground(false);
  // The order of the two addWidget calls matters: refreshPage selects the instrument page as index
  // 0 and the studio page as index 1.
  pages_->addWidget(scroll_);
  // The studio's page (at most 800 points wide, exactly 360 tall); its
  // workspace is made the first time the page shows.
  // Centred in the card: the stack would hold a narrower page at its left.
  auto* studioPage = new QWidget(pages_);
  studio_ = new QWidget(studioPage);
  studio_->setObjectName(QStringLiteral("synthFullDesktopStudioSlot"));
  studio_->setFixedHeight(360);
  auto* studioColumn = new QVBoxLayout(studioPage);
  studioColumn->setContentsMargins(0, 0, 0, 0);
  studioColumn->addLayout(centredRow(studio_, 800));
  pages_->addWidget(studioPage);
  cardColumn->addWidget(pages_);
  hint_ = new SynthComputerKeyboardHint(synthesizer_, true, card_);
  cardColumn->addWidget(hint_);
  const auto [lower, upper] = synthFullDesktopNoteRange(synthesizer_.keyboardOctave());
  keyboard_ = new SynthMiniKeyboard(synthesizer_, lower, upper, card_);
  keyboard_->setFixedHeight(132);
  cardColumn->addLayout(centredRow(keyboard_, 980));
  auto* cardRow = new QHBoxLayout;
  cardRow->setContentsMargins(36, 0, 36, 0);
  cardRow->addWidget(card_);
  column->addLayout(cardRow);
  column->addStretch(1);

  // Behind everything but the screen's fill.
  backdrop_ = new SynthBackdropLayer(model_, synthesizer_, SynthBackdropLayer::Host::fullDesktop, this);
  backdrop_->lower();

  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &FullDesktopSynthesizerView::refreshSound);
  connect(&synthesizer_, &SynthesizerService::midiSourceNamesChanged, this, &FullDesktopSynthesizerView::refreshMIDI);
  connect(&synthesizer_, &SynthesizerService::showsTracksChanged, this, &FullDesktopSynthesizerView::refreshPage);
  connect(&synthesizer_, &SynthesizerService::keyboardOctaveChanged, this, [this] {
    const auto [low, high] = synthFullDesktopNoteRange(synthesizer_.keyboardOctave());
    keyboard_->setNoteRange(low, high);
  });
  connect(editor_, &SynthInstrumentEditor::expansionChanged, this, &FullDesktopSynthesizerView::refreshScrollLimit);
  // One loop can connect all three because the signals have the same member function type, which
  // the braced list requires.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged,
                      &AppModel::tessarineThemeColorChanged}) {
    connect(&model_, signal, this, &FullDesktopSynthesizerView::refreshAppearance);
  }
  // The signals report only later changes, so the starting state is filled in here. It has to come
  // last, since these methods use nearly every widget made above.
  refreshAppearance();
  refreshPage();
  refreshScrollLimit();
}

// By the time the base destructor runs, this class's hideEvent can no longer be reached, so a view
// destroyed while visible has to give up its surface here. After an ordinary hide this does
// nothing.
FullDesktopSynthesizerView::~FullDesktopSynthesizerView() { setSurfaceRegistered(false); }

void FullDesktopSynthesizerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setSurfaceRegistered(true);
}

void FullDesktopSynthesizerView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  setSurfaceRegistered(false);
}

void FullDesktopSynthesizerView::setSurfaceRegistered(bool registered) {
  // Repeated show or hide events stop here, so the service hears of each change once. The flag is
  // stored before the service is called, so a nested call with the same value also returns at
  // once.
  if (registered == registered_) return;
  registered_ = registered;
  // Leaving keeps the synthesizer on; only the surface goes.
  if (registered) synthesizer_.setActive(true);
  synthesizer_.setExpandedSurface(fullDesktopSurface, registered);
}

void FullDesktopSynthesizerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The palette is looked up at each paint, so a change of appearance needs no more than an
  // update().
  painter.fillRect(rect(), withAlpha(fullDesktopPalette(model_).surface, 0.92));
}

void FullDesktopSynthesizerView::refreshAppearance() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor ink = fullDesktopPalette(model_).ink;
  // The qualified name is needed: the local variable hides the function of the same name, even
  // within its own initializer.
  const double scale = Orvanta::scale(model_.appFontSize());
  // Starts from the current palette so that the roles not set below keep their colours.
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, withAlpha(ink, 0.82));
  // The theme colour tints the controls inside.
  colours.setColor(QPalette::Highlight, tintColor(model_.tessarineThemeColor()));
  setPalette(colours);
  title_->setFont(withTracking(fixedFont(9 * scale, QFont::Bold), 1.5));
  const QColor headerInk = withAlpha(ink, 0.62);
  setSynthTextColour(title_, headerInk);
  // Pixmaps need whole pixels: at a scale of 1.25 the size is 13.75 and becomes 14.
  const int symbolSize = static_cast<int>(std::round(11 * scale));
  symbol_->setPixmap(symbolIcon(QStringLiteral("waveform.path"), headerInk, symbolSize).pixmap(symbolSize, symbolSize));
  setSynthTextColour(visualizer_, headerInk);
  tracks_->setLightInk(dark);
  setSynthTextColour(tracks_, headerInk);
  octave_->setInk(ink, dark, scale);
  midiText_->setFont(withTracking(fixedFont(8 * scale, QFont::Bold), 0.8));
  setSynthTextColour(midiText_, withAlpha(ink, 0.46));
  summary_->setFont(fixedFont(11 * scale, QFont::Medium));
  setSynthTextColour(summary_, withAlpha(ink, 0.48));
  hint_->setInk(ink, scale);
  grid_->setInk(ink, scale);
  // The drawer's text rests at the view's default foreground.
  editor_->setInk(withAlpha(ink, 0.82), dark);
  // The instrument's scroll bar on the view's ground, as the editor's controls.
  QScrollBar* bar = scroll_->verticalScrollBar();
  bar->setPalette(synthControlsPalette(bar->palette(), ink, dark));
  keyboard_->setInk(ink);
  // The preset button's look, the workspace's ink and the card's fill also depend on the palette;
  // they are brought up to date through refreshSound and the refreshPage it calls.
  refreshSound();
  refreshMIDI();
  update();
}

void FullDesktopSynthesizerView::refreshSound() {
  SynthPresetButton::Appearance look;
  look.title = synthPresetTitle(synthesizer_);
  // The button rests at 82 % of the ink and shows it whole under the pointer.
  look.ink = fullDesktopPalette(model_).ink;
  look.dark = model_.usesDarkDesktopAppearance();
  // The menu has the large control size here.
  look.fontSize = 15 * scale(model_.appFontSize());
  look.enabled = isEnabled();
  preset_->updateAppearance(look);
  summary_->setText(synthInstrumentSummary(synthesizer_.instrument()));
  // The card's fill depends on the sound design, so a change of sound has to refresh the page too,
  // even when the same page stays up.
  refreshPage();
}

void FullDesktopSynthesizerView::refreshMIDI() {
  midiText_->setText(synthFullDesktopMIDIStatus(static_cast<int>(synthesizer_.midiSourceNames().size())));
}

void FullDesktopSynthesizerView::refreshPage() {
  const bool tracks = synthesizer_.showsTracks();
  // The button names the page a click leads to, not the one on show.
  tracks_->setText(tracks ? tr("Instrument") : tr("Tracks"));
  // Runs at most once: the workspace is then kept while the pages switch, and the slot gets its
  // single layout here.
  if (tracks && !workspace_) {
    // The page stays 360 tall; the workspace with its editors is taller and
    // scrolls its own column under its header rather than being squeezed.
    workspace_ = new SynthTrackWorkspace(synthesizer_, studio_);
    workspace_->setAutoFillBackground(false);
    auto* holder = new QVBoxLayout(studio_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(workspace_);
  }
  // Set on every pass, so a workspace just made gets its colour at once and an existing one
  // follows the appearance.
  if (workspace_) workspace_->setInk(withAlpha(fullDesktopPalette(model_).ink, 0.58));
  pages_->setCurrentIndex(tracks ? 1 : 0);
  visualizer_->setVisible(!tracks);
  const auto& palette = fullDesktopPalette(model_);
  const auto& design = synthesizer_.soundDesign();
  // The faint ink is the default. The tracks page takes precedence with the surface at 0.80,
  // whatever the sound; on the instrument page a design with a source gets 0.72. The design may be
  // empty, so it is tested before its source is read.
  QColor fill = withAlpha(palette.ink, 0.035);
  if (tracks) fill = withAlpha(palette.surface, 0.80);
  else if (design && design->source) fill = withAlpha(palette.surface, 0.72);
  cardFill_->setFill(fill, withAlpha(palette.ink, 0.09));
}

void FullDesktopSynthesizerView::refreshScrollLimit() {
  // Gives the instrument page more height while the sound designer is expanded; content beyond the
  // limit scrolls. It runs once at construction and then on each expansionChanged from the editor.
  scroll_->setMaximumHeight(synthesizer_.soundDesigner().expanded ? 440 : 190);
}

}  // namespace Orvanta
