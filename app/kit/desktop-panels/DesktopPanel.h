#pragma once
// The desktop's borderless windows: frameless, kept below normal windows
// (the desktop window type and the stays-on-bottom hint), out of the task
// bar, with their frame read and set in desktop points (ScreenProvider.h).
// Escape runs escapeKeyAction when one is set, before the focused control
// sees the key; a frame moved by the user is kept inside its screen's
// visible area. A panel that lies on the desktop itself (a column, the
// drag grid) paints, where no compositor shows the desktop through it, the
// part of the backdrop it covers under its content (DesktopUnderlay.h).
//
// Owner: the controller that made the panel. Thread: main thread only.
#include <QImage>
#include <QWidget>

#include <functional>

#include "app/kit/geometry/ScreenProvider.h"

namespace Orvanta {

class TopEdgeMovableDesktopPanel : public QWidget {
  Q_OBJECT
 public:
  enum class Input { receivesMouse, ignoresMouse };
  TopEdgeMovableDesktopPanel(const ScreenProvider& screens, Input input, QWidget* parent = nullptr);

  std::function<void()> escapeKeyAction;

  QRectF frame() const;
  void setFrame(const QRectF& frame);
  void setFrameOrigin(QPointF origin);
  // The screen holding most of the panel; none when it lies off every screen.
  std::optional<DesktopScreen> desktopScreen() const;
  // A move the user asked for: clamped into the panel's screen.
  void moveByUser(QPointF desktopOrigin);
  // Orders the panel in above the other panels of its level.
  void orderFront();
  // Paints the backdrop under its content without a compositor; off at first.
  void setPaintsUnderlay(bool paints);
  // What the panel paints under its content: null under a compositor.
  const QImage& underlay() const { return underlay_; }

 signals:
  // Every change of position, the user's and the program's.
  void didMove();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Takes Escape from the native window before it reaches the focused widget.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads what lies under the panel again on the next turn.
  void scheduleUnderlay();
  void refreshUnderlay();
  // Takes again the part of a painted underlay that moved (global area).
  void refreshUnderlayIn(const QRegion& globalArea);

  const ScreenProvider& screens_;
  QImage underlay_;
  bool paintsUnderlay_ = false;
  bool underlayScheduled_ = false;
};

}  // namespace Orvanta
