/*
 * Builds the DJ deck card and keeps it in step with the model, which holds the decks, roles, mix
 * state and theme. Panels and buttons change nothing on screen themselves: they call the model or
 * a load, and refresh() then redraws the whole card from current state. A local file for a
 * DJDeckPlayer is decoded on a pool thread and comes back to the main thread through finishLoad(),
 * then afterLoad(). Panels are known by slot, and deck() turns a slot into a deck at the moment of
 * use, since the roles can swap at any time, even during a decode.
 */
#include "app/audio/dj-deck/views/DesktopDJDeckModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

#include "app/audio/dj-deck/DJControllerMIDI.h"
#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/audio/dj-deck/DJDeckTrackDecoding.h"
#include "app/audio/dj-deck/views/DJDeckCardStyle.h"
#include "app/audio/dj-deck/views/DJDeckTrackPanel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/platform/text/LiteralMnemonicText.h"

Q_LOGGING_CATEGORY(djDeckLog, "orvanta.DJDeck")

namespace Orvanta {

namespace {

// The components go to fromRgbF() as fractions of 0 to 1; the colour is always opaque, and users
// thin it themselves.
QColor deckThemeColour(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                          static_cast<float>(theme.blue), 1.0F);
}

// Looks the palette up at each call, so a change between light and dark shows at the next
// refresh().
QColor cardInk(const AppModel& model, double opacity) {
  return djInk(DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink, opacity);
}

// A line of the MIDI menu that only reads.
void addMenuText(QMenu* menu, const QString& text) {
  auto* action = menu->addAction(literalMnemonicText(text));
  action->setEnabled(false);
}

}  // namespace

// Every widget that refresh() touches must exist before the closing call to it, so new ones belong
// above that call.
DesktopDJDeckModule::DesktopDJDeckModule(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("djDeckModule"));
  setAccessibleName(tr("DJ Deck"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(cardSideMargin, cardTitleInset, cardSideMargin, 0);
  column->setSpacing(7);
  column->setAlignment(Qt::AlignTop);

  // The MIDI menu and the expand button sit in the card's title row.
  auto* accessory = new QWidget(this);
  accessory->setObjectName(QStringLiteral("djTitleAccessory"));
  auto* header = new QHBoxLayout(accessory);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(7);
  // A desktop button (its label brightens under the pointer) that opens
  // the menu below itself.
  midi_ = new HoverButton(QStringLiteral("MIDI"), accessory);
  midi_->setObjectName(QStringLiteral("djMIDIMenu"));
  midi_->setToolTip(tr("DJ MIDI controller"));
  midi_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* menu = new QMenu(midi_);
  // The menu is filled anew each time it opens, so the controller, its source name and the fader
  // state are current. clear() deletes the old actions, and their connections go with them.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    auto* controller = model_.djControllerMIDI();
    auto* toggle = menu->addAction(tr("Vestax VCI-300 / MkII"));
    toggle->setCheckable(true);
    // Set before toggled is connected below; the other way round, showing the current state would
    // itself call setEnabled() on the controller.
    toggle->setChecked(controller && controller->enabled());
    toggle->setEnabled(controller != nullptr);
    connect(toggle, &QAction::toggled, this, [this](bool on) {
      if (auto* midi = model_.djControllerMIDI()) midi->setEnabled(on);
    });
    // The cast gives null for a missing controller as well as for another implementation, so both
    // read as not connected.
    const auto* vci = dynamic_cast<DJControllerMIDI*>(controller);
    addMenuText(menu, vci && !vci->sourceNames().isEmpty() ? vci->sourceNames().front() : tr("No VCI-300 connected"));
    addMenuText(menu, tr("Play, cue to start, faders, tempo and jog wheels"));
    addMenuText(menu, tr("LED feedback, EQ, loops and headphone cue are not mapped"));
    menu->addSeparator();
    auto* reset = menu->addAction(tr("Reset channel faders"));
    // Offered only while at least one channel is away from full volume.
    reset->setEnabled(model_.djChannelVolumes() != DJChannelVolumes{1.0, 1.0});
    connect(reset, &QAction::triggered, this, [this] {
      model_.setDJChannelVolume(0, 1.0);
      model_.setDJChannelVolume(1, 1.0);
    });
  });
  connect(midi_, &QAbstractButton::clicked, this, [this, menu] {
    menu->popup(midi_->mapToGlobal(QPoint(0, midi_->height())));
  });
  header->addWidget(midi_);
  expand_ = new DesktopIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Open the virtual record"),
                                  Qt::white, true,
                                  [this] {
                                    // Asks the model at the time of the click, so one button
                                    // serves both ways and keeps no state of its own.
                                    if (model_.djDeckIsExpanded()) {
                                      model_.collapseModule(DesktopModule::djDeck);
                                    } else {
                                      model_.expandModule(DesktopModule::djDeck, false);
                                    }
                                  },
                                  accessory);
  expand_->setObjectName(QStringLiteral("djExpandButton"));
  expand_->setAccessibleName(tr("Open the virtual record"));
  expand_->setFixedSize(18, 18);
  header->addWidget(expand_);
  setModuleTitleAccessory(this, accessory);
  // At a large text size the name stays whole and the MIDI menu and the
  // expand button take the line below.
  setModuleTitleWholeBeforeAccessory(this);

  DJDeckTrackPanel::Actions actions;
  // The returned task is dropped; the coroutine runs on without it and checks for itself whether
  // the card still lives.
  actions.load = [this](DJDeckSlot slot) { chooseAudioFile(slot); };
  actions.loadDropped = [this](DJDeckSlot slot, const QUrl& url) { return loadAudioFile(url, slot, "dropped"); };
  actions.promoteTrack2 = [this] { return model_.promoteDJTrack2(); };
  // Both marks are replaced together, so a drag that moves on or leaves clears the earlier one: no
  // slot and false means no panel is lit.
  actions.highlight = [this](std::optional<DJDeckSlot> files, bool track2OverTrack1) {
    fileDropTarget_ = files;
    track1IsDropTarget_ = track2OverTrack1;
    refresh();
  };
  panels_[0] = new DJDeckTrackPanel(tr("TRACK 1"), DJDeckSlot::primary, actions, this);
  panels_[1] = new DJDeckTrackPanel(tr("TRACK 2"), DJDeckSlot::scratch, actions, this);
  for (auto* panel : panels_) column->addWidget(panel);

  auto* mixRow = new QHBoxLayout;
  mixRow->setSpacing(6);
  mixSymbol_ = new QLabel(this);
  mixLabel_ = new QLabel(this);
  mixLabel_->setObjectName(QStringLiteral("djMixLabel"));
  mixButton_ = new HoverButton(QString(), this);
  mixButton_->setObjectName(QStringLiteral("djMixButton"));
  mixButton_->setToolTip(tr("BPM-match, align snares, filter, and crossfade"));
  connect(mixButton_, &QAbstractButton::clicked, this, &DesktopDJDeckModule::pressMix);
  mixRow->addWidget(mixSymbol_);
  mixRow->addWidget(mixLabel_);
  mixRow->addStretch(1);
  mixRow->addWidget(mixButton_);
  column->addLayout(mixRow);

  // All of these lead to the one full refresh, so none needs to know which part of the card it
  // affects.
  for (auto signal : {&AppModel::djDeckRoleAssignmentChanged, &AppModel::djAIMixStateChanged,
                      &AppModel::djDeckIsExpandedChanged, &AppModel::tessarineThemeColorChanged,
                      &AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &DesktopDJDeckModule::refresh);
  }
  observeDecks();
  refresh();
}

DesktopDJDeckModule::~DesktopDJDeckModule() = default;

// Connects each player's changes to refresh(). The remembered pointer stops a second connection to
// the same player, which would run refresh() twice per change. Entries go by the model's deck, not
// by panel, so a role swap needs no new connection. A deck that is no DJDeckPlayer is passed over.
void DesktopDJDeckModule::observeDecks() {
  for (std::size_t i = 0; i < 2; ++i) {
    auto* player = dynamic_cast<DJDeckPlayer*>(i == 0 ? model_.djDeck() : model_.djScratchDeck());
    if (!player || observedDecks_[i] == player) continue;
    observedDecks_[i] = player;
    connect(player, &DJDeckPlayer::changed, this, &DesktopDJDeckModule::refresh);
  }
}

DJDeckControlling* DesktopDJDeckModule::deck(DJDeckSlot slot) const {
  const bool swapped = model_.djDeckRoleAssignment() == DJDeckRoleAssignment::swapped;
  // The test is true for Track 1 with normal roles and for Track 2 with swapped ones; both give
  // djDeck(), the other two cases djScratchDeck(). The result can be null, so callers check it.
  return (slot == DJDeckSlot::primary) != swapped ? model_.djDeck() : model_.djScratchDeck();
}

QCoro::Task<> DesktopDJDeckModule::chooseAudioFile(DJDeckSlot slot) {
  // The card can be destroyed while the dialog is open, so this is tested after the co_await
  // before any member is used. An empty list means no file was chosen.
  QPointer<DesktopDJDeckModule> self(this);
  FileDialogRequest request{
      .title = tr("Choose an audio file"),
      .nameFilter = tr("Audio files (*.mp3 *.wav *.flac *.ogg *.oga *.opus *.m4a *.aac *.aif *.aiff);;All files (*)")};
  auto choosing = openFileDialog(this, std::move(request));
  const QStringList chosen = co_await choosing;
  if (!self || chosen.isEmpty()) co_return;
  loadAudioFile(QUrl::fromLocalFile(chosen.front()), slot, "selected");
}

// True from the decoding path means only that the load began; loadFinished brings its outcome. The
// direct path finishes before returning, and there the result is the outcome itself.
bool DesktopDJDeckModule::loadAudioFile(const QUrl& url, DJDeckSlot slot, const char* source) {
  // One load at a time for each slot: a second is refused until finishLoad() clears the flag,
  // while the other slot may still load.
  if (loading_[index(slot)]) return false;
  // Comes before the deck is looked up, so the target follows the roles as they stand after the
  // cancel.
  model_.cancelDJAIMix(true);
  DJDeckControlling* target = deck(slot);
  if (!target) return false;
  auto* player = dynamic_cast<DJDeckPlayer*>(target);
  // Only a DJDeckPlayer can install a prepared track, and the decoder takes a file path; anything
  // else loads through the interface, on this thread.
  if (!player || !url.isLocalFile()) {
    const auto loaded = target->load(url);
    if (!loaded) qCWarning(djDeckLog, "Audio file load failed: %s", qPrintable(loaded.error()));
    afterLoad(loaded.has_value(), source);
    emit loadFinished(slot, loaded.has_value());
    return loaded.has_value();
  }
  loading_[index(slot)] = true;
  refresh();
  QPointer<DesktopDJDeckModule> self(this);
  const QString path = url.toLocalFile();
  // A copy of the text, because the work outlives this call and must not lean on the caller's
  // pointer.
  const QByteArray word(source);
  // Decoding and the tempo and snare analysis both run on the worker.
  QThreadPool::globalInstance()->start([self, slot, url, path, word] {
    auto prepared = prepareDJTrack(path);
    // Queued to the application object, which lives on the main thread, and not to the card, which
    // may be gone by now. The worker only carries `self` along; it is tested and used on the main
    // thread, where widgets are destroyed. If the card has gone, the prepared track is dropped.
    QMetaObject::invokeMethod(
        qApp,
        [self, slot, url, word, prepared = std::move(prepared)]() mutable {
          if (!self) return;
          self->finishLoad(slot, url, std::move(prepared));
          // Finds the deck afresh and goes by whether it now holds a track.
          self->afterLoad(self->deck(slot) && self->deck(slot)->hasTrack(), word.constData());
        },
        Qt::QueuedConnection);
  });
  return true;
}

void DesktopDJDeckModule::finishLoad(DJDeckSlot slot, const QUrl& url,
                                     std::expected<DJPreparedTrack, QString> prepared) {
  // Cleared first, so that the refresh below no longer shows loading and a listener to
  // loadFinished can start another load in this slot.
  loading_[index(slot)] = false;
  // The roles may have changed while the file decoded: the panel's deck now.
  auto* player = dynamic_cast<DJDeckPlayer*>(deck(slot));
  // Stays false unless the install succeeds; a failed decode, or a slot whose deck is no
  // DJDeckPlayer, is reported as failed.
  bool ok = false;
  if (player && prepared) {
    ok = player->install(url, std::move(*prepared)).has_value();
  } else if (player) {
    // A failed decode also empties the deck, so the track it held before does not stay on.
    player->unload();
    // The deck keeps why; the card only logs it, its panel stays empty.
    player->failLoad(prepared.error());
    qCWarning(djDeckLog, "Audio file load failed: %s", qPrintable(prepared.error()));
  }
  refresh();
  emit loadFinished(slot, ok);
}

void DesktopDJDeckModule::afterLoad(bool ok, const char* source) {
  if (!ok) return;
  model_.matchDJTempo();
  // Not a move of the fader: the current position is put through the setter again now that a deck
  // has a new track.
  model_.setDJCrossfader(model_.djCrossfaderPosition());
  qCInfo(djDeckLog, "Loaded %s audio file", source);
}

void DesktopDJDeckModule::pressMix() {
  // The one button starts or cancels, by the model's state at the press, in step with the label
  // that refresh() gives it.
  if (isDJMixRunning(model_.djAIMixState())) {
    model_.cancelDJAIMix(true);
    return;
  }
  // A refusal (no tempo, no snare) leaves the row as it was.
  [[maybe_unused]] const auto started = model_.startDJAIMix(16, false);
}

// Safe to repeat, as it only reads the model and sets the widgets. Either deck may be null or
// empty.
void DesktopDJDeckModule::refresh() {
  // Decks can appear or be replaced after the card is built; looking at each refresh picks them
  // up.
  observeDecks();
  const double fontScale = scale(model_.appFontSize());
  // A fixed height: a second tempo line must not move the cards below. It
  // follows the text size, Small's smaller text too.
  constexpr double cardHeight = 196;
  // Rounded up so that the scaled content never loses a fraction of a pixel: a scale of 1.1 gives
  // 215.6, so 216.
  setFixedHeight(static_cast<int>(std::ceil(cardHeight * fontScale)));
  const QColor tint = deckThemeColour(model_);
  const QColor ink = cardInk(model_, 1.0);
  DJDeckControlling* track1 = deck(DJDeckSlot::primary);
  DJDeckControlling* track2 = deck(DJDeckSlot::scratch);
  const bool loaded1 = track1 && track1->hasTrack();
  const bool loaded2 = track2 && track2->hasTrack();
  // The loaded test comes first and guards against a null deck.
  const bool detected1 = loaded1 && track1->detectedBPM();
  const bool detected2 = loaded2 && track2->detectedBPM();
  // Each panel is told of the other deck's tempo, hence detected2 here and detected1 below. Track
  // 1 alone lights for two drags, a file or Track 2.
  panels_[0]->refresh(track1, detected2, loading_[0], fileDropTarget_ == DJDeckSlot::primary || track1IsDropTarget_,
                      tint, ink, fontScale);
  panels_[1]->refresh(track2, detected1, loading_[1], fileDropTarget_ == DJDeckSlot::scratch, tint, ink, fontScale);

  const bool expanded = model_.djDeckIsExpanded();
  expand_->update(expanded ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                           : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                  tr("Open the virtual record"), ink, model_.usesDarkDesktopAppearance());
  // One loaded track is enough for the record, whereas starting a mix below takes two.
  expand_->setEnabled(loaded1 || loaded2);
  setDJFont(midi_, 8, QFont::DemiBold, fontScale);
  setDJTextColour(midi_, cardInk(model_, 0.58));

  const DJAIMixState& mix = model_.djAIMixState();
  const bool running = isDJMixRunning(mix);
  const QString mixSymbol = running ? QStringLiteral("waveform.path.ecg") : QStringLiteral("sparkles");
  // At the row's 7-point bold.
  if (setDJSymbol(mixSymbol_, mixSymbolDrawn_, mixSymbol, cardInk(model_, 0.4), scaledSymbolSide(7, fontScale),
                  QFont::Bold))
    mixSymbol_->setAccessibleName(mixSymbol);
  mixLabel_->setText(running ? tr(qPrintable(mixPhaseText(mix).toUpper())) : tr("SNARE-SYNC AI MIX"));
  mixButton_->setText(running ? tr("CANCEL") : tr("AI MIX"));
  // A running mix can be cancelled even if a deck has lost its track meanwhile.
  mixButton_->setEnabled(running || (loaded1 && loaded2));
  for (QWidget* widget : {static_cast<QWidget*>(mixLabel_), static_cast<QWidget*>(mixButton_)}) {
    setDJFont(widget, 7, QFont::Bold, fontScale, 0.45);
    setDJTextColour(widget, cardInk(model_, 0.4));
  }
}

}  // namespace Orvanta
