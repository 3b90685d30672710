#pragma once
// The DJ Deck card: the MIDI menu and the button that opens the virtual
// record, the Track 1 and Track 2 panels, and the SNARE-SYNC AI MIX row. It
// owns the file picker and the load into a slot: the file decodes on a
// worker while the panel reads "Loading…", then the deck takes it, Track 2
// follows Track 1's tempo and the new deck gets its crossfader gain.
//
// Owner: its parent widget. Thread: main thread. Decks the model does not
// hold read as empty panels.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <array>
#include <expected>
#include <memory>
#include <optional>

#include "app/audio/dj-deck/views/DJDeckCardStyle.h"
#include "app/audio/dj-deck/views/DJDeckCardTexts.h"

class QLabel;

namespace Orvanta {

class AppModel;
class DJDeckControlling;
class DJDeckTrackPanel;
struct DJDeckPCM;
struct DJPreparedTrack;
class DesktopIconButton;
class HoverButton;

class DesktopDJDeckModule : public QWidget {
  Q_OBJECT

 public:
  static constexpr int cardTitleInset = 28;
  static constexpr int cardSideMargin = 14;

  explicit DesktopDJDeckModule(AppModel& model, QWidget* parent = nullptr);
  ~DesktopDJDeckModule() override;

  // The slot's deck through the model's roles.
  DJDeckControlling* deck(DJDeckSlot slot) const;
  // Decodes `url` off the main thread and loads it into the slot's deck;
  // false when the load cannot start (the file is not local, another load
  // of that slot runs). `source` is the log's word ("selected", "dropped").
  bool loadAudioFile(const QUrl& url, DJDeckSlot slot, const char* source);
  // Whether a load of the slot still decodes.
  bool isLoading(DJDeckSlot slot) const { return loading_[index(slot)]; }
  // The system's file picker for one audio file into the slot.
  QCoro::Task<> chooseAudioFile(DJDeckSlot slot);
  void refresh();

  DJDeckTrackPanel* panel(DJDeckSlot slot) const { return panels_[index(slot)]; }
  HoverButton* midiMenu() const { return midi_; }
  DesktopIconButton* expandButton() const { return expand_; }
  QLabel* mixSymbol() const { return mixSymbol_; }
  QLabel* mixLabel() const { return mixLabel_; }
  HoverButton* mixButton() const { return mixButton_; }

 signals:
  // A load into the slot ended; `ok` whether the deck took the file.
  void loadFinished(DJDeckSlot slot, bool ok);

 private:
  static std::size_t index(DJDeckSlot slot) { return slot == DJDeckSlot::primary ? 0 : 1; }
  void finishLoad(DJDeckSlot slot, const QUrl& url, std::expected<DJPreparedTrack, QString> prepared);
  void afterLoad(bool ok, const char* source);
  void pressMix();
  void observeDecks();

  AppModel& model_;
  std::array<DJDeckTrackPanel*, 2> panels_{};
  std::array<bool, 2> loading_{false, false};
  std::optional<DJDeckSlot> fileDropTarget_;
  bool track1IsDropTarget_ = false;
  HoverButton* midi_;
  DesktopIconButton* expand_;
  QLabel* mixSymbol_;
  DJDrawnSymbol mixSymbolDrawn_;
  QLabel* mixLabel_;
  HoverButton* mixButton_;
  std::array<QPointer<QObject>, 2> observedDecks_;
};

}  // namespace Orvanta
