#pragma once
// One deck's panel in the DJ deck card: title, track and tempo, LOAD or
// REPLACE, the HP and LP chips, play or pause, the waveform and the times.
// It takes audio files dropped on it; the Track 2 panel carries the handle
// whose drag onto Track 1 promotes Track 2.
//
// Owner: the card, which resolves the panel's deck and decides what a load
// or a drop does. Thread: main thread.
#include <QFrame>
#include <QPixmap>

#include <functional>
#include <optional>

#include "app/audio/dj-deck/views/DJDeckCardStyle.h"
#include "app/audio/dj-deck/views/DJDeckCardTexts.h"

class QLabel;

namespace Orvanta {

class DJDeckControlling;
class DJDeckWaveformView;
class HoverButton;

class DJDeckTrackPanel : public QFrame {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(DJDeckSlot)> load;
    std::function<bool(DJDeckSlot, const QUrl&)> loadDropped;
    std::function<bool()> promoteTrack2;
    // A file or Track 2 drag over a panel, or none.
    std::function<void(std::optional<DJDeckSlot> files, bool track2OverTrack1)> highlight;
  };

  DJDeckTrackPanel(QString title, DJDeckSlot slot, Actions actions, QWidget* parent = nullptr);

  DJDeckSlot slot() const { return slot_; }
  // Shows `deck` (null reads as empty); `otherDetected` whether the other
  // deck has a tempo; `loading` while its file decodes.
  // Drawn as the target of the drag over it (a file, or Track 2 on Track 1).
  bool isDropTarget() const { return dropTarget_; }
  void refresh(DJDeckControlling* deck, bool otherDetected, bool loading, bool dropTarget, const QColor& tint,
               const QColor& ink, double fontScale);

  QLabel* trackTitle() const { return trackTitle_; }
  QLabel* bpm() const { return bpm_; }
  QLabel* time() const { return time_; }
  HoverButton* loadButton() const { return load_; }
  HoverButton* highPassChip() const { return highPass_; }
  HoverButton* lowPassChip() const { return lowPass_; }
  HoverButton* playButton() const { return play_; }
  QLabel* dragHandle() const { return handle_; }
  DJDeckWaveformView* waveform() const { return waveform_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static bool isTextDrag(const QDropEvent& event);
  // What the Track 2 handle's drag shows under the pointer.
  QPixmap track2DragPreview() const;

  DJDeckSlot slot_;
  Actions actions_;
  DJDeckControlling* deck_ = nullptr;
  bool dropTarget_ = false;
  QColor tint_;
  QColor ink_;
  double fontScale_ = 1;
  QLabel* title_;
  QLabel* trackTitle_;
  QLabel* bpm_;
  HoverButton* load_;
  HoverButton* highPass_;
  HoverButton* lowPass_;
  HoverButton* play_;
  QLabel* handle_;
  DJDrawnSymbol handleSymbol_;
  DJDeckWaveformView* waveform_;
  QLabel* time_;
};

}  // namespace Orvanta
