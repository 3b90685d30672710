#include "app/kit/desktop-panels/X11Atoms.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Orvanta {

xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name) {
  // An atom stays the same for the connection's life: each name is asked
  // once, not in a round trip at every window made or occlusion read.
  static std::mutex mutex;
  static std::map<std::pair<xcb_connection_t*, std::string>, xcb_atom_t> known;
  auto key = std::pair{connection, std::string(name)};
  {
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(key); found != known.end()) return found->second;
  }
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  const std::lock_guard lock(mutex);
  known.emplace(std::move(key), atom);
  return atom;
}

bool desktopIsComposited() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return true;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t manager = internX11Atom(connection, "_NET_WM_CM_S0");
  if (manager == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, manager), nullptr);
  const bool composited = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return composited;
}

bool compositorAnswer(const std::function<bool()>& given) { return given ? given() : desktopIsComposited(); }

QRegion roundedWindowShape(const QRectF& rect, double radius) {
  // The pixels whose centres lie in the shape, each at least half covered
  // by the antialiased fill: a polygon's region (the pixels whose top-left
  // corner it holds) left a dark fringe along the lower and right curves.
  // Elliptical past half a side, as the path draws it.
  const QRect whole = rect.toAlignedRect();
  if (whole.isEmpty()) return {};
  const double rx = std::clamp(radius, 0.0, whole.width() / 2.0);
  const double ry = std::clamp(radius, 0.0, whole.height() / 2.0);
  const int rows = static_cast<int>(std::ceil(ry));
  QRegion shape(whole.adjusted(0, rows, 0, -rows));
  for (int row = 0; row < rows; ++row) {
    const double dy = (ry - (row + 0.5)) / ry;
    const double dx = rx - rx * std::sqrt(std::max(1 - dy * dy, 0.0));
    const int inset = std::max(static_cast<int>(std::ceil(dx - 0.5)), 0);
    if (whole.width() <= 2 * inset) continue;
    shape += QRect(whole.left() + inset, whole.top() + row, whole.width() - 2 * inset, 1);
    shape += QRect(whole.left() + inset, whole.bottom() - row, whole.width() - 2 * inset, 1);
  }
  return shape;
}

}  // namespace Orvanta
