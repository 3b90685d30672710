#pragma once
// The X11 atom of a name, asked of the server once per connection (and
// created there when it has none yet). XCB_ATOM_NONE when the server did not
// answer (asked again next time).
// Also the question the desktop's see-through windows ask of the server,
// and the shape they take without a compositor.
#include <QRectF>
#include <QRegion>
#include <xcb/xcb.h>

#include <functional>

namespace Orvanta {

xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name);

// Whether a compositing manager owns the screen's _NET_WM_CM selection, so
// that a transparent window shows what lies behind it. Platforms other than
// X11 (offscreen) count as composited.
bool desktopIsComposited();
// The compositor answer: `given`'s when set (tests give one), else the X
// server's.
bool compositorAnswer(const std::function<bool()>& given);

// `rect` with corners of `radius` as a window mask: without a compositor a
// window's see-through corners show black, and its mask cuts them away.
QRegion roundedWindowShape(const QRectF& rect, double radius);

}  // namespace Orvanta
