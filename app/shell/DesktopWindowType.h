#pragma once
// Marks a top-level window as part of the desktop for the X11 window
// manager (_NET_WM_WINDOW_TYPE_DESKTOP), so that it stays below every
// normal window and out of window cycling. Qt 6 offers no public way to set
// this type. Main thread; does nothing off X11 (offscreen, Wayland without
// XWayland) or before the window exists.
class QWidget;

namespace Orvanta {

void markAsDesktopWindow(QWidget& window);

}  // namespace Orvanta
