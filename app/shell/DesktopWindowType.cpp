/*
 * Marks a window as a desktop window through its X11 window type property, for window managers
 * that follow the EWMH hints. Without an X11 connection it does nothing.
 */
#include "app/shell/DesktopWindowType.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace Orvanta {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  // The 0 asks the server to create the atom if it does not exist yet. Fetching the reply blocks
  // for a round trip.
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // The caller owns the reply, which xcb allocates with malloc.
  std::free(reply);
  return atom;
}

}  // namespace

void markAsDesktopWindow(QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t desktop = internAtom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
  if (type == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE) return;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), type,
                      XCB_ATOM_ATOM, 32, 1, &desktop);
  // xcb buffers requests, so the flush sends the change now instead of with some later request.
  xcb_flush(connection);
}

}  // namespace Orvanta
