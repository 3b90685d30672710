#include "app/shell/wallpapers/views/DesktopBackdrop.h"

#include <QChildEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/kit/desktop-panels/DesktopUnderlay.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/shell/wallpapers/views/WallpaperPictures.h"

namespace Orvanta {

namespace {

// Reads of the desktop's picture: a file outside the program, which may lie
// on a share that stopped answering. The pool is never destroyed, so neither
// the quit's drain nor the application's end waits for a read that hangs.
QThreadPool* outsideFileReads() {
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(2);
    return made;
  }();
  return pool;
}

xcb_connection_t* backdropConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The manager's stacking of the windows it manages, bottom first.
std::vector<xcb_window_t> managedStacking(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_atom_t stacking = internX11Atom(connection, "_NET_CLIENT_LIST_STACKING");
  if (stacking == XCB_ATOM_NONE) return {};
  auto* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr);
  std::vector<xcb_window_t> windows;
  if (reply && reply->format == 32) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    windows.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return windows;
}

// What a window without a picture shows.
QColor shownFallback(QColor fallback) { return fallback.isValid() ? fallback : QColor(Qt::gray); }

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
  // Its paint covers every pixel (the fallback or an opaque picture): the
  // window's own background under it was a second fill of every frame's box.
  else setAttribute(Qt::WA_OpaquePaintEvent);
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
  // Without a compositor the columns paint what it shows under them.
  DesktopUnderlay::shared().add(*this);
}

void DesktopBackdropWindow::fitScreen() {
  if (!screen_) return;
  const QRect frame = screen_->geometry();
  setFixedSize(frame.size());
  if (geometry() != frame) setGeometry(frame);
}

void DesktopBackdropWindow::setTakesInput(bool takes) {
  if (takes == takesInput_) return;
  takesInput_ = takes;
  setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
  setFocusPolicy(takes ? Qt::ClickFocus : Qt::NoFocus);
  // The native window's flags alone: a widget's own flag change would hide
  // and remap it (and lose the desktop type).
  if (QWindow* native = windowHandle()) {
    Qt::WindowFlags flags = native->flags();
    flags.setFlag(Qt::WindowTransparentForInput, !takes);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    native->setFlags(flags);
  }
}

void DesktopBackdropWindow::addLayer(DesktopBackdropLayer& layer) {
  layer.setParent(this);
  // Its showing and hiding changes what the layers above it lie on.
  layer.installEventFilter(this);
  // A layer that takes input (the lander's field) says so itself.
  if (layer.focusPolicy() == Qt::NoFocus) layer.setAttribute(Qt::WA_TransparentForMouseEvents);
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
  if (picture_.cacheKey() == picture.cacheKey() && fallback_ == fallback) return;
  picture_ = picture;
  fallback_ = fallback;
  if (composited_) return;
  update();
  backdropChangedAbove(std::nullopt);
  DesktopUnderlay::shared().announceChange();
}

void DesktopBackdropWindow::backdropChangedAbove(std::optional<DesktopBackdropLevel> level) {
  for (auto* layer : layers()) {
    if (!level || layer->level() > *level) layer->backdropChanged();
  }
}

std::optional<QColor> DesktopBackdropWindow::plainColorUnder(const DesktopBackdropLayer& layer) const {
  if (composited_ || !picture_.isNull()) return std::nullopt;
  for (const auto* other : layers()) {
    if (other != &layer && other->level() < layer.level() && !other->isHidden()) return std::nullopt;
  }
  const QColor color = shownFallback(fallback_);
  return color.alpha() == 255 ? std::optional(color) : std::nullopt;
}

QSize DesktopBackdropWindow::pictureSize() const {
  const double ratio = devicePixelRatioF();
  return QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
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
    // Once the manager has had the request.
    if (!remappedForManager_) QTimer::singleShot(250, this, &DesktopBackdropWindow::checkStacking);
  }
  xcb_flush(connection);
}

void DesktopBackdropWindow::checkStacking() {
  xcb_connection_t* connection = backdropConnection();
  const QWindow* handle = windowHandle();
  if (!connection || !handle || !isVisible() || remappedForManager_) return;
  const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!root) return;
  const auto stacking = managedStacking(connection, root->root);
  const auto id = static_cast<xcb_window_t>(handle->winId());
  const auto self = std::ranges::find(stacking, id);
  if (self == stacking.end()) return;
  // The program's other shown windows, backdrops aside.
  const auto ownBelow = std::any_of(stacking.begin(), self, [](xcb_window_t below) {
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
      if (window->isVisible() && window->winId() == below) {
        const auto* widget = QWidget::find(window->winId());
        return widget == nullptr || dynamic_cast<const DesktopBackdropWindow*>(widget->window()) == nullptr;
      }
    }
    return false;
  });
  if (!ownBelow) return;
  remappedForManager_ = true;
  xcb_unmap_window(connection, id);
  xcb_map_window(connection, id);
  xcb_flush(connection);
  // The manager forgot the workspaces with the withdrawn window.
  showOnAllDesktops(*this);
}

bool DesktopBackdropWindow::event(QEvent* event) {
  // The first OpenGL layer makes Qt create the native window afresh, with
  // the type its flags give: without the desktop type again a window
  // manager would keep it above the columns.
  if (event->type() == QEvent::WinIdChange) markAsDesktopWindow(*this);
  if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Hide) {
    stackedSinceMapped_ = false;
    remappedForManager_ = false;
  }
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize)
    DesktopUnderlay::shared().announceChange();
  return QWidget::event(event);
}

void DesktopBackdropWindow::paintEvent(QPaintEvent*) {
  if (composited_) return;
  QPainter painter(this);
  if (picture_.isNull()) {
    painter.fillRect(rect(), shownFallback(fallback_));
    return;
  }
  if (picture_.size() == pictureSize()) {
    drawImageOnThisThread(painter, rect(), picture_);
    return;
  }
  // A picture made for the window's earlier size, until the new one comes.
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
  if (const auto* layer = dynamic_cast<DesktopBackdropLayer*>(watched);
      layer && layer->parent() == this && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    backdropChangedAbove(layer->level());
    DesktopUnderlay::shared().announceChange();
  }
  // A window manager maps the window on top of its layer, later than show()
  // returns: once it is on screen it goes back to the bottom.
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() &&
      !stackedSinceMapped_) {
    restack();
    stackedSinceMapped_ = true;
  }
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
    window = std::make_unique<DesktopBackdropWindow>(*screen, compositorAnswer(isComposited));
    connect(screen, &QScreen::geometryChanged, window.get(), [raw = window.get()] { raw->fitScreen(); });
  }
  if (!window->isVisible()) {
    window->fitScreen();
    // A window of a size not asked for yet asks for it; the others take
    // what was decoded (or wait for the decode under way).
    if (!requested_ || (!window->isComposited() &&
                        std::ranges::find(requestedSizes_, window->pictureSize()) == requestedSizes_.end())) {
      reloadPicture();
    } else {
      giveWindowsPicture();
    }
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
  const QString file = path ? QString::fromStdString(path->string()) : QString();
  ++generation_;
  requested_ = true;
  requestedSizes_.clear();
  // A compositor shows the desktop's own picture: nothing to decode there.
  for (const auto& [screen, window] : windows_) {
    const QSize size = window->pictureSize();
    if (!window->isComposited() && !size.isEmpty() &&
        std::ranges::find(requestedSizes_, size) == requestedSizes_.end())
      requestedSizes_.push_back(size);
  }
  if (file.isEmpty() || requestedSizes_.empty()) {
    loadedPath_.clear();
    filled_.clear();
    giveWindowsPicture();
    return;
  }
  // The same picture is decoded again: the file may have been rewritten.
  load(file, requestedSizes_);
}

QCoro::Task<void> DesktopBackdrop::load(QString path, std::vector<QSize> sizes) {
  const std::uint64_t generation = generation_;
  QPointer<DesktopBackdrop> self(this);
  ++loading_;
  ThreadPoolWork<FilledPictures> work{[decode = decode, path, sizes] { return decode(path, sizes); }};
  work.pool = outsideFileReads();
  FilledPictures decoded = co_await work;
  if (!self) co_return;
  --loading_;
  if (generation != generation_) co_return;
  loadedPath_ = path;
  filled_.clear();
  for (std::size_t i = 0; i < sizes.size() && i < decoded.images.size(); ++i)
    filled_.emplace_back(sizes[i], std::move(decoded.images[i]));
  giveWindowsPicture();
}

void DesktopBackdrop::appearanceChanged() { giveWindowsPicture(); }

void DesktopBackdrop::giveWindowsPicture() {
  const QColor fallback = fallback_ ? fallback_() : QColor();
  for (auto& [screen, window] : windows_) {
    const QSize size = window->pictureSize();
    const auto entry = std::ranges::find_if(filled_, [&](const auto& candidate) { return candidate.first == size; });
    if (entry != filled_.end()) {
      window->setPicture(entry->second, fallback);
    } else if (loadedPath_.isEmpty() || filled_.empty()) {
      window->setPicture(QImage(), fallback);
    } else {
      // Another size's picture stretched, until this size's comes.
      window->setPicture(filled_.front().second, fallback);
    }
  }
}

DesktopBackdrop::FilledPictures DesktopBackdrop::decodeFilled(const QString& path, const std::vector<QSize>& sizes) {
  FilledPictures result;
  result.images.resize(sizes.size());
  if (sizes.empty()) return result;
  // Opened without blocking, so that a FIFO nobody writes answers at once,
  // and read only when it is a regular file.
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return result;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return result;
  }
  QFile file;
  if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(descriptor);
    return result;
  }
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  QSize original = reader.size();
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) original.transpose();
  // Decoders that can scale while decoding (JPEG) do so down to the largest
  // filled size, which keeps an 8K picture's decode short and small.
  QSize largest;
  for (const QSize& size : sizes) {
    const QSize scaled = original.isValid() ? original.scaled(size, Qt::KeepAspectRatioByExpanding) : size;
    if (scaled.width() > largest.width()) largest = scaled;
  }
  if (original.isValid() && largest.width() < original.width() &&
      reader.supportsOption(QImageIOHandler::ScaledSize) &&
      !(reader.transformation() & QImageIOHandler::TransformationRotate90))
    reader.setScaledSize(largest);
  const QImage decoded = reader.read();
  if (decoded.isNull()) return result;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const QSize size = sizes[i];
    const QImage scaled =
        decoded.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    result.images[i] = scaled.copy(QRect(QPoint((scaled.width() - size.width()) / 2,
                                                (scaled.height() - size.height()) / 2),
                                         size));
  }
  return result;
}

}  // namespace Orvanta
