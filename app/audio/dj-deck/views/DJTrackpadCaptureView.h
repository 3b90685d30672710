#pragma once
// The grab surface over the virtual record. A click captures the pointer:
// the cursor is hidden and held at the record's centre, and vertical motion
// becomes scratch steps; a second click, Escape or releaseTrackpadCapture()
// lets go. Finger touches (a scratch, or the crossfader for a finger that
// lands on the left edge) come from a touch source through the touches*()
// calls; X11 and Wayland hand no resting trackpad fingers to applications,
// so on Linux only tests drive that path.
//
// The view knows nothing of decks: it reports through the callbacks of its
// surface. Owner: its parent widget. Thread: main thread only. Nothing fails.
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Orvanta {

// The callbacks the owner gives the capture view. Unset ones are skipped.
struct DJTrackpadCaptureSurface {
  std::function<void(bool)> onCaptureChanged;
  std::function<void()> onScratchBegan;
  // Scratch points.
  std::function<void(double)> onScratchDelta;
  std::function<void()> onScratchEnded;
  // Crossfader units (0...1 is the whole travel).
  std::function<void(double)> onFaderDelta;
};

// One finger as a touch source reports it: position normalized to 0...1 with
// y growing towards the top of the pad.
struct DJCaptureTouch {
  std::uint64_t identity = 0;
  QPointF normalizedPosition;
  bool touching = true;
};

class DJTrackpadCaptureView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double faderZoneWidth = 0.32;
  static constexpr double touchScratchGain = 100;
  static constexpr double touchDeadZone = 0.0015;
  static constexpr double touchFaderGain = -1.35;
  static constexpr double mouseThreshold = 0.15;
  static constexpr double touchPrecedenceSeconds = 0.06;
  static constexpr int mouseScratchEndMs = 85;

  explicit DJTrackpadCaptureView(QWidget* parent = nullptr);
  // Gone while capturing: the pointer comes back, without a report.
  ~DJTrackpadCaptureView() override;

  void configure(const DJTrackpadCaptureSurface& surface) { surface_ = surface; }
  // Nothing happens for the current value; `notify` reports the change.
  void setCapturing(bool capturing, bool notify);
  bool isCapturing() const { return isCapturing_; }
  bool scratchIsActive() const { return scratchIsActive_; }

  // Ends a capture with a report; nothing while released.
  void releaseTrackpadCapture();

  // The touch source's events.
  void touchesBegan(const std::vector<DJCaptureTouch>& touches);
  void touchesMoved(const std::vector<DJCaptureTouch>& touches);
  void touchesEnded();
  // One pointer movement, in the window system's vertical delta (points,
  // down positive).
  void handlePointerMotion(double verticalDelta);

  // Seconds on a monotonic clock; tests replace it.
  std::function<double()> uptime;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void endCapture();
  void beginScratchIfNeeded();
  void endScratchIfActive();
  QPoint holdPoint() const;

  DJTrackpadCaptureSurface surface_;
  bool isCapturing_ = false;
  std::optional<QPointF> lastTouchPosition_;
  double lastIndirectTouchTime_ = 0;
  bool scratchIsActive_ = false;
  bool activeTouchUsesFader_ = false;
  QTimer mouseScratchEnd_;
  // Where the cursor was when the capture began; it comes back there.
  std::optional<QPoint> cursorBeforeCapture_;
};

}  // namespace Orvanta
