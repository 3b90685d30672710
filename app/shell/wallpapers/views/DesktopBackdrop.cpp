#include "app/shell/wallpapers/views/DesktopBackdrop.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "app/platform/DesktopPictureSettings.h"
#include "app/shell/desktop/DesktopWindowType.h"
#include "app/shell/desktop/X11Atoms.h"

namespace Orvanta {

namespace {

xcb_connection_t* backdropConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

bool hasWindowManager(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_atom_t check = internX11Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  auto* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool present = reply && xcb_get_property_value_length(reply) >= 4;
  std::free(reply);
  return present;
}

// Filled, centred and cropped: the way the desktop shows its picture.
QRect coverRect(QSize picture, QSize area) {
  const QSize scaled = picture.scaled(area, Qt::KeepAspectRatioByExpanding);
  return QRect(QPoint((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled);
}

}  // namespace

DesktopBackdropWindow::DesktopBackdropWindow(QScreen& screen, bool composited)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      screen_(&screen),
      composited_(composited) {
  setWindowTitle(windowTitle);
  if (composited_) setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // The native window gets the desktop type before it is mapped.
  winId();
  if (auto* native = windowHandle()) {
    native->setScreen(&screen);
    native->installEventFilter(this);
  }
  markAsDesktopWindow(*this);
  fitScreen();
}

void DesktopBackdropWindow::fitScreen() {
  if (!screen_) return;
  const QRect frame = screen_->geometry();
  setFixedSize(frame.size());
  if (geometry() != frame) setGeometry(frame);
}

void DesktopBackdropWindow::addLayer(DesktopBackdropLayer& layer) {
  layer.setParent(this);
  layer.setAttribute(Qt::WA_TransparentForMouseEvents);
  layer.setGeometry(rect());
  // Children paint in creation order: put the layer just below the first
  // one of a higher level.
  for (auto* other : layers()) {
    if (other != &layer && other->level() > layer.level()) {
      layer.stackUnder(other);
      break;
    }
  }
  layer.show();
  if (!isVisible()) {
    show();
    showOnAllDesktops(*this);
  }
  restack();
}

std::vector<DesktopBackdropLayer*> DesktopBackdropWindow::layers() const {
  std::vector<DesktopBackdropLayer*> found;
  for (auto* child : children()) {
    if (auto* layer = dynamic_cast<DesktopBackdropLayer*>(child)) found.push_back(layer);
  }
  return found;
}

void DesktopBackdropWindow::setPicture(const QImage& picture, QColor fallback) {
  picture_ = picture;
  fallback_ = fallback;
  if (!composited_) update();
}

void DesktopBackdropWindow::restack() {
  xcb_connection_t* connection = backdropConnection();
  const QWindow* handle = windowHandle();
  if (!connection || !handle || !isVisible()) return;
  const auto id = static_cast<xcb_window_t>(handle->winId());
  // Without a window manager this is the stacking itself; a manager gets it
  // as a request and, below, the restack message the desktop layer obeys.
  const uint32_t below = XCB_STACK_MODE_BELOW;
  xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
  const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (root && hasWindowManager(connection, root->root)) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = internX11Atom(connection, "_NET_RESTACK_WINDOW");
    message.data.data32[0] = 2;  // a pager asks: managers honour it
    message.data.data32[1] = XCB_WINDOW_NONE;
    message.data.data32[2] = XCB_STACK_MODE_BELOW;
    xcb_send_event(connection, 0, root->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_flush(connection);
}

bool DesktopBackdropWindow::event(QEvent* event) {
  // The first OpenGL layer makes Qt create the native window afresh, with
  // the type its flags give: without the desktop type again a window
  // manager would keep it above the columns.
  if (event->type() == QEvent::WinIdChange) markAsDesktopWindow(*this);
  return QWidget::event(event);
}

void DesktopBackdropWindow::paintEvent(QPaintEvent*) {
  if (composited_) return;
  QPainter painter(this);
  if (picture_.isNull()) {
    painter.fillRect(rect(), fallback_.isValid() ? fallback_ : QColor(Qt::gray));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(coverRect(picture_.size(), size()), picture_);
}

void DesktopBackdropWindow::resizeEvent(QResizeEvent* event) {
  for (auto* layer : layers()) layer->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void DesktopBackdropWindow::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // The last layer gone: nothing of the backdrop shows.
  if (event->removed() && isVisible() && layers().empty()) hide();
}

bool DesktopBackdropWindow::eventFilter(QObject* watched, QEvent* event) {
  // A window manager maps the window on top of its layer, later than show()
  // returns: once it is on screen it goes back to the bottom.
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) restack();
  return QWidget::eventFilter(watched, event);
}

DesktopBackdrop::DesktopBackdrop(std::shared_ptr<DesktopPictureSettings> pictures, std::function<QColor()> fallback,
                                 QObject* parent)
    : QObject(parent), pictures_(std::move(pictures)), fallback_(std::move(fallback)) {}

DesktopBackdrop::~DesktopBackdrop() = default;

DesktopBackdropWindow* DesktopBackdrop::window(QScreen* screen) {
  if (!screen) return nullptr;
  auto& window = windows_[screen];
  if (!window) {
    window = std::make_unique<DesktopBackdropWindow>(*screen, desktopIsComposited());
    connect(screen, &QScreen::geometryChanged, window.get(), [raw = window.get()] { raw->fitScreen(); });
  }
  if (!window->isVisible()) {
    reloadPicture();
    window->fitScreen();
  }
  return window.get();
}

void DesktopBackdrop::restack() {
  for (auto& [screen, window] : windows_) {
    if (window->layers().empty()) {
      window->hide();
    } else {
      window->restack();
    }
  }
}

void DesktopBackdrop::forgetRemovedScreens() {
  const auto screens = QGuiApplication::screens();
  std::erase_if(windows_, [&screens](const auto& entry) { return !screens.contains(entry.first); });
}

std::vector<DesktopBackdropWindow*> DesktopBackdrop::windows() const {
  std::vector<DesktopBackdropWindow*> found;
  for (const auto& [screen, window] : windows_) found.push_back(window.get());
  return found;
}

void DesktopBackdrop::setPictures(std::shared_ptr<DesktopPictureSettings> pictures) {
  pictures_ = std::move(pictures);
  reloadPicture();
}

void DesktopBackdrop::reloadPicture() {
  const auto path = pictures_ ? pictures_->currentPicture() : std::nullopt;
  picture_ = path ? QImage(QString::fromStdString(path->string())) : QImage();
  const QColor fallback = fallback_ ? fallback_() : QColor();
  for (auto& [screen, window] : windows_) window->setPicture(picture_, fallback);
}

}  // namespace Orvanta
