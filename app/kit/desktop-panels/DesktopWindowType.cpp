/*
 * Sets window type, workspace and stacking directly on the X server, over the connection Qt
 * already holds. The three functions that take a widget return early without such a connection,
 * and flush at the end because xcb otherwise keeps requests in its buffer. The type is meant to be
 * set before the window is mapped, the workspace and the lowering after it.
 */
#include "app/kit/desktop-panels/DesktopWindowType.h"

#include <QGuiApplication>
#include <QWindow>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

bool hasWindowManager(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_atom_t check = internX11Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  // Waits for the server's answer. On an error the reply is null, which counts as no window
  // manager.
  auto* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  // The length is in bytes, and one window id takes 4. A property that is absent or of another
  // type gives 0.
  const bool present = reply && xcb_get_property_value_length(reply) >= 4;
  std::free(reply);
  return present;
}

void markAsDesktopWindow(QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t type = internX11Atom(connection, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t desktop = internX11Atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
  if (type == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE) return;
  // Replaces the whole list of types, so the desktop type stands alone in it. winId() creates the
  // native window if there is none yet.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), type,
                      XCB_ATOM_ATOM, 32, 1, &desktop);
  xcb_flush(connection);
}

void showOnAllDesktops(QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t desktop = internX11Atom(connection, "_NET_WM_DESKTOP");
  if (desktop == XCB_ATOM_NONE) return;
  // The window that is mapped: the widget's own id may still name the one
  // it was made with.
  const QWindow* handle = window.windowHandle();
  const auto id = static_cast<xcb_window_t>(handle ? handle->winId() : window.winId());
  const uint32_t allDesktops = 0xFFFFFFFF;
  // Qt sets its own workspace when it maps the window; after that a window
  // manager takes the change only as a request to the root window, and
  // without one the property itself is what counts.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
  if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = desktop;
    message.data.data32[0] = allDesktops;
    message.data.data32[1] = 1;  // a normal application asks
    // The mask picks who receives the event: a window manager selects substructure redirection on
    // the root window, so the request reaches it.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_flush(connection);
}

void lowerWithoutWindowManager(QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  const QWindow* handle = window.windowHandle();
  // A widget without a window handle is left alone; asking it for winId() would create a native
  // window.
  if (!x11 || !x11->connection() || !handle) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen || hasWindowManager(connection, screen->root)) return;
  const uint32_t below = XCB_STACK_MODE_BELOW;
  // No sibling is named, so the window goes below all its siblings, not just below one of them.
  xcb_configure_window(connection, static_cast<xcb_window_t>(handle->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &below);
  xcb_flush(connection);
}

}  // namespace Orvanta
