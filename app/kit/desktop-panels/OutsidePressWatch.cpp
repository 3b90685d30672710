#include "app/kit/desktop-panels/OutsidePressWatch.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace Orvanta {

namespace {

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return screens.rem > 0 ? screens.data->root : XCB_WINDOW_NONE;
}

// The XInput extension's opcode when the server speaks version 2. The
// toolkit has asked for 2.2 on this connection already; a client may not
// ask for an older one after that.
int xinputOpcode(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
  if (!extension || !extension->present) return -1;
  xcb_input_xi_query_version_reply_t* version =
      xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
  const bool two = version && version->major_version >= 2;
  std::free(version);
  return two ? extension->major_opcode : -1;
}

bool overApplicationWindow(const QPoint& position) {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && window->frameGeometry().contains(position)) return true;
  }
  return false;
}

}  // namespace

OutsidePressWatch::OutsidePressWatch(std::function<void()> pressed, QObject* parent)
    : QObject(parent), pressed_(std::move(pressed)) {}

OutsidePressWatch::~OutsidePressWatch() { setActive(false); }

void OutsidePressWatch::setActive(bool active) {
  if (active == active_) return;
  xcb_connection_t* connection = x11Connection();
  if (!connection) return;
  if (active && opcode_ < 0) opcode_ = xinputOpcode(connection);
  if (opcode_ < 0) return;
  active_ = active;
  if (active) {
    qGuiApp->installNativeEventFilter(this);
  } else {
    qGuiApp->removeNativeEventFilter(this);
  }
  select(active);
}

void OutsidePressWatch::select(bool rawPresses) {
  xcb_connection_t* connection = x11Connection();
  const xcb_window_t root = connection ? rootWindow(connection) : XCB_WINDOW_NONE;
  if (root == XCB_WINDOW_NONE) return;
  // Masks are kept per device entry: the toolkit's own selection on the root
  // (all devices) stays as it is.
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, rawPresses ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
  xcb_input_xi_select_events(connection, root, 1, &selection.head);
  xcb_flush(connection);
}

bool OutsidePressWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (!active_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return false;
  const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
  if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) return false;
  // Presses over the application's own windows reach its event filter.
  if (overApplicationWindow(QCursor::pos())) return false;
  // After the event: the handler may end the watch, and with it this filter.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<OutsidePressWatch>(this)] {
        if (self && self->active_ && self->pressed_) self->pressed_();
      },
      Qt::QueuedConnection);
  return false;
}

}  // namespace Orvanta
