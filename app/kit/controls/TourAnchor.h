#pragma once
// An invisible child that marks the control it lies behind as what one step
// of the guided tour points at. It takes no input, so clicks reach the
// control. When it is on a window, and after each move or resize of the
// control or its window, it tells the sink the onboarding installs; without
// a sink nothing is told.
//
// Owner: the control (its parent). Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <functional>

namespace Orvanta {

// The raw value is the position in the tour.
enum class DesktopTourStep { welcome, layout, presets, wallpaper, animation, expand, search, fullDesktop, voice };

struct TourAnchorSink {
  // An anchor entered a window (or was shown again) for `step`.
  std::function<void(QWidget& anchor, DesktopTourStep step)> registered;
  // An anchor's control or window moved or changed size.
  std::function<void()> laidOut;
};

// Replaces the sink; an empty one stops the telling.
void installTourAnchorSink(TourAnchorSink sink);
// Every anchor on a shown window, oldest first: for a sink that comes later
// than the anchors.
void forEachShownTourAnchor(const std::function<void(QWidget& anchor, DesktopTourStep step)>& visit);

class TourAnchor final : public QWidget {
  Q_OBJECT
 public:
  // Parented to `control`, covering it and lying under its other children.
  TourAnchor(DesktopTourStep step, QWidget& control);

  DesktopTourStep step() const { return step_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchWindow();

  DesktopTourStep step_;
  QPointer<QWidget> window_;
};

}  // namespace Orvanta
