#pragma once
// Marks a top-level window as part of the desktop for the X11 window
// manager (_NET_WM_WINDOW_TYPE_DESKTOP), so that it stays below every
// normal window and out of window cycling. Qt 6 offers no public way to set
// this type. Main thread; does nothing off X11 (offscreen, Wayland without
// XWayland) or before the window exists.
#include <xcb/xcb.h>

class QWidget;

namespace Orvanta {

// Whether a window manager runs on the screen of `root`: it names its check
// window on the root (_NET_SUPPORTING_WM_CHECK).
bool hasWindowManager(xcb_connection_t* connection, xcb_window_t root);

void markAsDesktopWindow(QWidget& window);
// Asks the window manager to show the window on every workspace
// (_NET_WM_DESKTOP 0xFFFFFFFF). Showing the window resets it, so call it
// after each show.
void showOnAllDesktops(QWidget& window);
// Without a window manager nothing keeps a desktop window below the normal
// ones: one just mapped goes to the bottom of the stacking itself (the
// backdrop then goes below it). Nothing happens under a manager.
void lowerWithoutWindowManager(QWidget& window);

}  // namespace Orvanta
