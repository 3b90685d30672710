#pragma once
// The detached DJ deck's content: a header with the module's options and the
// title under the record, the virtual record that turns with its track and
// scratches it while it holds the pointer, the crossfader, and the hints
// for the keys. The record drives Track 2 once Track 2 has a track, Track 1
// otherwise, decided anew at every use.
//
// The content exists only while the module's visual resources are active;
// without it the root is empty. Owner: the panel controller, for the life
// of the panel. Thread: main thread only. Nothing fails: a deck without a
// track ignores the scratch.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QSlider;

namespace Orvanta {

class AppModel;
class DJDeckControlling;
class DJTrackpadCaptureView;
class ModuleVisualResources;

// The crossfader's spoken value at `position` (0 is Track 1 only).
QString crossfaderAccessibilityValue(double position);

// The disc, turned by the deck's time at 200° a second (33⅓ rpm), each
// change eased linearly over a 30th of a second.
class DJVirtualRecordView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int side = 390;
  // Room around the disc for its shadow, which spreads 2 and falls 1.
  static constexpr int shadowMargin = 4;
  // The disc in the view.
  QRect discRect() const { return {shadowMargin, shadowMargin, side, side}; }
  // The content's shadow under the disc and its ring, painted with them:
  // no per-frame widget effect.
  void setContentShadow(std::optional<QColor> colour);
  const std::optional<QColor>& contentShadow() const { return shadow_; }
  explicit DJVirtualRecordView(QWidget* parent = nullptr);
  void setAngle(double degrees);
  double angle() const { return angle_; }
  // The angle drawn now, on its way to angle().
  double shownAngle() const { return shownAngle_; }
  static constexpr int easeMilliseconds = 33;
  void setLook(bool capturing, bool usesDarkAppearance, const QColor& theme, const QColor& ink);
  // The body's blackness: lighter on the dark desktop.
  double bodyOpacity() const { return usesDarkAppearance_ ? 0.42 : 0.78; }
  // The label's "ORVANTA" is 9 points times the text size.
  void setFontScale(double scale);
  QFont labelFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double angle_ = 0;
  double shownAngle_ = 0;
  QVariantAnimation* easing_ = nullptr;
  bool capturing_ = false;
  bool usesDarkAppearance_ = true;
  QColor theme_;
  QColor ink_;
  double fontScale_ = 1;
  std::optional<QColor> shadow_;

  void paintRecord(QPainter& painter) const;
};

class ExpandedDJDeckRoot : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize minimumContentSize{540, 590};

  explicit ExpandedDJDeckRoot(AppModel& model, QWidget* parent = nullptr);
  ~ExpandedDJDeckRoot() override;

  // Track 2 when it holds a track, else Track 1; null without decks.
  DJDeckControlling* recordDeck() const;
  // The stored crossfader position, applied again to both gains.
  void applyCrossfader();
  // Stops a running AI mix first, then sets the crossfader.
  void moveCrossfader(double position);
  bool isCapturingTrackpad() const { return isCapturingTrackpad_; }
  // The panel hides: a held pointer is let go.
  void releaseTrackpadCapture();

  // The content's parts; null while it is not made.
  QWidget* content() const;
  DJTrackpadCaptureView* captureView() const;
  DJVirtualRecordView* record() const;
  QSlider* crossfader() const;
  QLabel* titleLabel() const;
  QLabel* statusLabel() const;

  // At least the panel's 540 by 590, and wider where the content's texts at
  // the text size need it (the hints' row at the larger sizes).
  QSize minimumSizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class ExpandedDJDeckContent;
  void setCapturingTrackpad(bool capturing);
  // applyCrossfader() when a title or the roles changed.
  void followTracks();
  template <typename T>
  T* part(const char* name) const;

  AppModel& model_;
  ModuleVisualResources* resources_;
  QWidget* dragStrip_;
  bool isCapturingTrackpad_ = false;
  double accumulatedScratchPoints_ = 0;
  // The titles and roles the gains were last applied for.
  struct Followed {
    std::optional<QString> track1, track2;
    bool swapped = false;
    bool operator==(const Followed&) const = default;
  };
  std::optional<Followed> followed_;
  QPointer<QObject> observedDecks_[2];
};

}  // namespace Orvanta
