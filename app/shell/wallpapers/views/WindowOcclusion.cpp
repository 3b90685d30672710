/*
 * Decides cover by subtracting window rectangles from an area, using a snapshot of the X server's
 * windows. The constructor asks for the root's event mask, `watchRoot` extends it and installs the
 * event filter, and X events then mark the snapshot stale. The next question starts a read on the
 * thread pool while the old snapshot answers; `adoptRead` takes the result and reports a
 * difference. `stale_` and `reading_` keep reads from overlapping, which matters because they
 * share one connection.
 */
#include "app/shell/wallpapers/views/WindowOcclusion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPromise>
#include <QRegion>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"

namespace Orvanta {

namespace {

// Null without a GUI application or on another platform than X11; callers take that as nothing
// being covered or watched.
xcb_connection_t* occlusionConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t occlusionRoot(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A 32-bit list property (windows, atoms, cardinals); empty when absent.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  std::vector<std::uint32_t> values;
  if (property == XCB_ATOM_NONE) return values;
  const auto cookie = xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  // Values of 8 or 16 bits cannot be read as 32-bit items, so they count as absent.
  if (!reply || reply->format != 32) return values;
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes, and xcb packs 32-bit items in four bytes each: 12 bytes give three
  // values.
  values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
  return values;
}

// The test for no atom keeps a name that could not be interned from matching a zero in the list.
bool holds(const std::vector<std::uint32_t>& values, xcb_atom_t atom) {
  return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

// `read` fills this by position, so the order here must match the order of its initialisers.
struct OcclusionAtoms {
  xcb_atom_t stacking, state, hidden, workArea, currentDesktop, windowDesktop, windowType, desktopType, check;
};

}  // namespace

bool windowsCover(const QRect& area, const std::vector<QRect>& windows) {
  // An empty area would leave an empty region and so pass as covered.
  if (area.isEmpty()) return false;
  QRegion uncovered(area);
  // Windows may cover jointly and overlap. For an area 100 wide, a window over x 0 to 59 leaves 60
  // to 99, and a second over 50 to 99 takes the rest, which gives true.
  for (const QRect& window : windows) uncovered -= QRegion(window);
  return uncovered.isEmpty();
}

// Shared between the owner and a running read, so the connection stays open until the last of them
// lets go.
struct WindowOcclusion::Reader {
  explicit Reader(QByteArray display) : display(std::move(display)) {}
  ~Reader() {
    // xcb hands out a connection object even when connecting failed, and that one has to be freed
    // too.
    if (connection != nullptr) xcb_disconnect(connection);
  }
  QByteArray display;
  xcb_connection_t* connection = nullptr;
};

WindowOcclusion::WindowOcclusion(std::function<void()> changed) : changed_(std::move(changed)) {
  xcb_connection_t* connection = occlusionConnection();
  // With no reader set, `current` never starts a read and the snapshot stays empty.
  if (connection == nullptr) return;
  reader_ = std::make_shared<Reader>(qgetenv("DISPLAY"));
  // Connected before the first future is set, so no finish is missed.
  QObject::connect(&watcher_, &QFutureWatcher<Snapshot>::finished, this, [this] { adoptRead(); });
  // The root's event mask is answered while the columns are made: a round
  // trip here held the first column behind a busy X server.
  rootAttributes_ = xcb_get_window_attributes(connection, occlusionRoot(connection)).sequence;
  // Sends the buffered request now, so the server can answer before `watchRoot` needs the reply.
  xcb_flush(connection);
  QTimer::singleShot(0, this, [this] { watchRoot(); });
}

void WindowOcclusion::watchRoot() {
  xcb_connection_t* connection = occlusionConnection();
  if (connection == nullptr || !rootAttributes_) return;
  // A reply can be fetched once. Emptying the member here also leaves the destructor nothing to
  // discard.
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(connection, {*std::exchange(rootAttributes_, std::nullopt)}, nullptr), &std::free);
  // Added to what Qt already asks of the root, never in its place.
  const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE |
                             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // The call replaces this client's whole mask on the root, which is why the old bits are merged
  // in above. Property changes bring the window lists and the workspace, substructure events the
  // moving, mapping and closing of the root's children.
  xcb_change_window_attributes(connection, occlusionRoot(connection), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
  QCoreApplication::instance()->installNativeEventFilter(this);
  // Read afresh: nothing reported the changes before the watch.
  stale_ = true;
}

WindowOcclusion::~WindowOcclusion() {
  if (rootAttributes_) {
    // Destroyed before `watchRoot` ran: xcb would otherwise keep the reply for a caller that never
    // comes.
    if (auto* connection = occlusionConnection()) xcb_discard_reply(connection, *rootAttributes_);
  }
  // The application object may already be gone at shutdown.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowOcclusion::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
  // The high bit marks events sent by another client; without it they match the same codes.
  switch (static_cast<xcb_generic_event_t*>(message)->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY:
      // The event's window is not looked at, so changes to the application's own windows count
      // too. Qt still gets the event, since false is returned below.
      markStale();
      break;
    case XCB_CLIENT_MESSAGE:
      // The root's structure events bring every request sent to the window
      // manager (ours among them); no Qt window is meant by them.
      return isWindowManagerRequest(static_cast<xcb_client_message_event_t*>(message)->type);
    default:
      break;
  }
  return false;
}

bool WindowOcclusion::isWindowManagerRequest(std::uint32_t type) {
  if (requestAtoms_.empty()) {
    xcb_connection_t* connection = occlusionConnection();
    if (connection == nullptr) return false;
    // Types outside this list, such as WM_PROTOCOLS, must go on to Qt, which handles them itself;
    // true from here stops an event.
    for (const char* name : {"_NET_RESTACK_WINDOW", "_NET_WM_DESKTOP", "_NET_MOVERESIZE_WINDOW", "_NET_CLOSE_WINDOW",
                             "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_MOVERESIZE", "WM_CHANGE_STATE",
                             "_KDE_WM_CHANGE_STATE"}) {
      requestAtoms_.push_back(internX11Atom(connection, name));
    }
  }
  return type != XCB_ATOM_NONE && std::find(requestAtoms_.begin(), requestAtoms_.end(), type) != requestAtoms_.end();
}

void WindowOcclusion::markStale() {
  // Starts no read: that waits until `current` is asked, so a burst of events costs little while
  // nobody asks.
  stale_ = true;
  notifyChange();
}

void WindowOcclusion::notifyChange() {
  if (changePending_) return;
  changePending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the callback, so a change that arises inside it is reported in a later turn.
    changePending_ = false;
    if (changed_) changed_();
  });
}

const WindowOcclusion::Snapshot& WindowOcclusion::current() {
  // While a read runs, `stale_` is left set and `adoptRead` starts the next one.
  if (stale_ && !reading_ && reader_) requestRead();
  return snapshot_;
}

void WindowOcclusion::requestRead() {
  // Both callers make sure that no read is running. The flag is cleared before the read begins, so
  // an event that comes meanwhile sets it again and is not lost.
  stale_ = false;
  reading_ = true;
  // The backdrop's own windows lie under the columns and cover nothing, nor
  // do the see-through panels over them.
  std::vector<std::uint32_t> backdrops;
  // Qt's windows belong to the GUI thread, so their ids are gathered here and handed over by
  // value. The handle is tested first because `winId` would create a native window for one that
  // has none.
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->handle() != nullptr && (window->title() == DesktopBackdropWindow::windowTitle ||
                                        window->property(seeThroughWindowProperty).toBool()))
      backdrops.push_back(static_cast<std::uint32_t>(window->winId()));
  auto promise = std::make_shared<QPromise<Snapshot>>();
  watcher_.setFuture(promise->future());
  // The closure holds the promise, the reader and the ids but not `this`, so the object may be
  // destroyed during the read.
  QThreadPool::globalInstance()->start([promise, reader = reader_, backdrops = std::move(backdrops)] {
    promise->start();
    promise->addResult(read(*reader, backdrops));
    promise->finish();
  });
}

void WindowOcclusion::adoptRead() {
  reading_ = false;
  // A future that ended without a result leaves the last snapshot in force.
  if (!watcher_.future().isValid() || watcher_.future().resultCount() == 0) return;
  Snapshot arrived = watcher_.result();
  // Compared before the move below. An equal snapshot reports nothing, so the owner is not asked
  // to look again for the same answer.
  const bool differs = arrived != snapshot_;
  snapshot_ = std::move(arrived);
  // A change during the read: its answer may be old already.
  if (stale_) requestRead();
  if (differs) notifyChange();
}

bool WindowOcclusion::isCovered(QWindow* window) {
  if (window == nullptr || window->handle() == nullptr || occlusionConnection() == nullptr) return false;
  const Snapshot& snapshot = current();
  const WId id = window->winId();
  const auto found = std::ranges::find_if(snapshot.stacking, [id](const auto& entry) { return entry.first == id; });
  if (found == snapshot.stacking.end()) return false;
  std::vector<QRect> above;
  // The list runs bottom to top, so what follows the entry lies above it. Entries without an
  // index, such as minimised windows, are passed over.
  for (auto entry = std::next(found); entry != snapshot.stacking.end(); ++entry)
    if (entry->second) above.push_back(snapshot.windows[*entry->second]);
  const QRect logical = window->geometry();
  const double ratio = window->devicePixelRatio();
  // Qt's geometry is scaled to the snapshot's device pixels: at ratio 2, a window of 960 by 540 at
  // (100, 50) becomes 1920 by 1080 at (200, 100).
  const QRect area(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                   QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
  return windowsCover(area, above);
}

bool WindowOcclusion::isCovered(QScreen* screen) {
  if (screen == nullptr || occlusionConnection() == nullptr) return false;
  const Snapshot& snapshot = current();
  const QRect logical = screen->geometry();
  const double ratio = screen->devicePixelRatio();
  QRect area(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
             QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
  // Panels outside the work area need no cover: on a 1920 by 1080 screen with a work area 1040
  // high, a window of 1920 by 1040 is enough. If the two do not meet, the area is empty and counts
  // as uncovered.
  if (snapshot.workArea) area &= *snapshot.workArea;
  return windowsCover(area, snapshot.windows);
}

WindowOcclusion::Snapshot WindowOcclusion::read(Reader& reader, const std::vector<std::uint32_t>& backdrops) {
  Snapshot snapshot;
  if (reader.connection == nullptr)
    reader.connection = xcb_connect(reader.display.isEmpty() ? nullptr : reader.display.constData(), nullptr);
  xcb_connection_t* connection = reader.connection;
  // The failed connection stays in the reader, so later reads end here as well, with an empty
  // snapshot under which nothing is covered.
  if (xcb_connection_has_error(connection) != 0) return snapshot;
  const xcb_window_t root = occlusionRoot(connection);
  const OcclusionAtoms atoms{internX11Atom(connection, "_NET_CLIENT_LIST_STACKING"),
                             internX11Atom(connection, "_NET_WM_STATE"),
                             internX11Atom(connection, "_NET_WM_STATE_HIDDEN"),
                             internX11Atom(connection, "_NET_WORKAREA"),
                             internX11Atom(connection, "_NET_CURRENT_DESKTOP"),
                             internX11Atom(connection, "_NET_WM_DESKTOP"),
                             internX11Atom(connection, "_NET_WM_WINDOW_TYPE"),
                             internX11Atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP"),
                             internX11Atom(connection, "_NET_SUPPORTING_WM_CHECK")};
  // A window manager that follows EWMH sets this property on the root; it decides where the
  // windows come from.
  const bool managed = !cardinals(connection, root, atoms.check).empty();
  std::vector<xcb_window_t> candidates;
  if (managed) {
    const auto stacking = cardinals(connection, root, atoms.stacking);
    candidates.assign(stacking.begin(), stacking.end());
    const auto current = cardinals(connection, root, atoms.currentDesktop);
    const auto area = cardinals(connection, root, atoms.workArea);
    const std::size_t desktop = current.empty() ? 0 : current.front();
    // The property holds four numbers per desktop. Desktop 1 needs at least eight values and uses
    // those at 4 to 7; a shorter list leaves the work area unset.
    if (area.size() >= 4 * (desktop + 1)) {
      const auto* a = &area[4 * desktop];
      snapshot.workArea = QRect(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                                static_cast<int>(a[3]));
    }
  } else {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      // X lists children bottom to top, the same order as the stacking list.
      candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
  }
  const auto current = cardinals(connection, root, atoms.currentDesktop);
  for (const xcb_window_t window : candidates) {
    // Entered before the tests below, so that a window which covers nothing, such as a backdrop,
    // can still be found by `isCovered`. The index is filled in at the end if it does cover.
    snapshot.stacking.emplace_back(static_cast<WId>(window), std::nullopt);
    if (std::ranges::find(backdrops, window) != backdrops.end()) continue;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    // The window may have closed since the list was read; then there is no reply and it is
    // skipped.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (holds(cardinals(connection, window, atoms.windowType), atoms.desktopType)) continue;
    if (holds(cardinals(connection, window, atoms.state), atoms.hidden)) continue;
    if (managed && !current.empty()) {
      const auto desktop = cardinals(connection, window, atoms.windowDesktop);
      // A window that names no desktop counts as being on the current one, as does one marked as
      // present on all of them.
      if (!desktop.empty() && desktop.front() != 0xffffffffu && desktop.front() != current.front()) continue;
    }
    // A managed window covers with its frame: the root's child that holds it.
    xcb_window_t outer = window;
    // Climbs until the parent is the root. The limit of eight steps bounds the round trips, and a
    // failed reply settles for the window reached so far.
    for (int depth = 0; managed && depth < 8; ++depth) {
      std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
          xcb_query_tree_reply(connection, xcb_query_tree(connection, outer), nullptr), &std::free);
      if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) break;
      outer = tree->parent;
    }
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, outer), nullptr), &std::free);
    if (!geometry) continue;
    // The geometry's position is relative to the parent, so the origin is translated to root
    // coordinates instead.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, outer, root, 0, 0),
                                        nullptr),
        &std::free);
    if (!origin) continue;
    // Taken before the rectangle is added, so the size is the index it will get: 0 for the first.
    snapshot.stacking.back().second = snapshot.windows.size();
    snapshot.windows.emplace_back(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
  }
  return snapshot;
}

}  // namespace Orvanta
