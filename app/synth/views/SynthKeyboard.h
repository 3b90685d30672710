#pragma once
// The on-screen keyboard and the drum pads. Keys and pads press, hold and
// release a preview note at velocity 104 on channel 0; a key lights while
// its note is held as a preview note or the renderer reports it as
// sounding, whoever plays it. With the drum kit on the selected track the
// pads take the keys' place.
//
// Owner: the embedding view. Thread: main thread. Nothing fails: a press
// while the synthesizer is off still holds the key, and a release always
// sends its note-off.
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace Orvanta {

class SynthesizerService;

inline constexpr int synthPreviewVelocity = 104;

bool synthNoteIsBlack(int note);

struct SynthKeyFrame {
  int note = 0;
  bool isBlack = false;
  QRectF rect;
};

// The white keys of [lower, upper) side by side over `width` (each at least
// 4 wide), then the black keys hanging from the top, each centred on the
// boundary after the white key below it; a black key without a white key
// below it in the range is left out.
std::vector<SynthKeyFrame> synthKeyboardLayout(int lower, int upper, double width, double height);

// The 24 pads' notes and labels in display order.
struct SynthDrumPadEntry {
  int note;
  const char* label;
};
extern const std::array<SynthDrumPadEntry, 24> synthDrumPadEntries;

class SynthDrumPad : public QWidget {
  Q_OBJECT
 public:
  SynthDrumPad(SynthesizerService& synthesizer, int pitch, QString title, QWidget* parent = nullptr);
  int pitch() const { return pitch_; }
  bool isHeld() const { return held_; }
  // One press and release at once, as assistive tools play the pad.
  void tap();
  void setInk(const QColor& ink);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void release();

  SynthesizerService& synthesizer_;
  int pitch_;
  QString title_;
  QColor ink_ = Qt::white;
  bool held_ = false;
};

// Eight columns of three rows from 72 points of height; below that one
// scrolling row of 62-point pads as tall as the whole height, under a thin
// scroll indicator in the ink.
class SynthDrumPads : public QWidget {
  Q_OBJECT
 public:
  static constexpr double gridMinimumHeight = 72;
  static constexpr int indicatorThickness = 5;

  explicit SynthDrumPads(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  bool showsGrid() const { return showsGrid_; }
  const std::vector<SynthDrumPad*>& pads() const { return pads_; }
  QScrollBar* scrollIndicator() const { return indicator_; }
  void setInk(const QColor& ink);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void layoutPads();
  void placeIndicator();

  QScrollArea* scroll_;
  QWidget* content_;
  QScrollBar* indicator_;
  std::vector<SynthDrumPad*> pads_;
  bool showsGrid_ = false;
};

class SynthMiniKeyboard : public QWidget {
  Q_OBJECT
 public:
  SynthMiniKeyboard(SynthesizerService& synthesizer, int lower, int upper, QWidget* parent = nullptr);

  // The keys' and the drum pads' ink.
  void setInk(const QColor& ink);
  // A held key whose note leaves the range is released.
  void setNoteRange(int lower, int upper);
  int lower() const { return lower_; }
  int upper() const { return upper_; }
  std::optional<int> pressedNote() const { return pressed_; }
  bool isLit(int note) const;
  std::vector<SynthKeyFrame> keys() const;
  // Null until the drum kit is first selected.
  SynthDrumPads* drumPads() const { return pads_; }
  bool showsDrumPads() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void release();
  void followSound();
  void followFrame();

  SynthesizerService& synthesizer_;
  int lower_;
  int upper_;
  std::optional<int> pressed_;
  std::vector<int> lit_;
  SynthDrumPads* pads_ = nullptr;
  // The keys as last drawn, and what they were drawn from.
  QImage face_;
  std::vector<std::pair<SynthKeyFrame, bool>> faceKeys_;
  QRgb faceAccent_ = 0;
};

}  // namespace Orvanta
