#pragma once
// The desktop's backdrop: one frameless, click-through desktop window per
// screen, kept below every column, that holds the wallpapers' layers. X11
// has no window levels, so the live weather map, the tint and the animated
// wallpaper are child layers of it, stacked by their level. Without a
// compositor nothing behind a window shows through, so there the window
// paints the desktop's picture itself (the built-in gray when there is
// none) and the layers lie over it rather than over black. The picture is
// decoded on the thread pool, once per change (`reloadPicture()`: the
// picture settings' one changed handler belongs to the workspace events)
// or per new screen size, and handed to each window already filled to its
// size; until it arrives a window keeps what it showed.
//
// Owner: the application delegate (or onboarding for its preview), with
// the controllers that add layers. Thread: main thread only. Nothing fails:
// off X11 the windows are plain widgets; an unreadable picture paints the
// fallback.
#include <QColor>
#include <QImage>
#include <QString>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Orvanta {

class DesktopPictureSettings;

// Lowest first: the order of the layers inside a backdrop window.
enum class DesktopBackdropLevel { weather = -4, tint = -3, animated = -2 };

// One layer: fills its backdrop window; its owner paints it.
class DesktopBackdropLayer : public QWidget {
 public:
  DesktopBackdropLevel level() const { return level_; }
  // What lies under the layer changed (the window's picture or colour, a
  // layer below shown or hidden).
  virtual void backdropChanged() {}

 protected:
  explicit DesktopBackdropLayer(DesktopBackdropLevel level) : level_(level) {}

 private:
  DesktopBackdropLevel level_;
};

class DesktopBackdropWindow final : public QWidget {
 public:
  static inline const QString windowTitle = QStringLiteral("Orvanta Desktop Backdrop");

  DesktopBackdropWindow(QScreen& screen, bool composited);

  QScreen* screen() const { return screen_; }
  bool isComposited() const { return composited_; }
  // Takes the layer as a child, placed among the others by its level, and
  // shows the window.
  void addLayer(DesktopBackdropLayer& layer);
  std::vector<DesktopBackdropLayer*> layers() const;
  // The picture without a compositor, filled and cropped to the window's
  // device pixels where it can be (it is stretched otherwise); a null image
  // paints `fallback`.
  void setPicture(const QImage& picture, QColor fallback);
  const QImage& picture() const { return picture_; }
  QColor fallback() const { return fallback_; }
  // The one opaque colour every pixel under `layer` shows: the fallback,
  // without a compositor, a picture or a layer below it shown; none otherwise.
  std::optional<QColor> plainColorUnder(const DesktopBackdropLayer& layer) const;
  // The window's size in device pixels: the size its picture is made at.
  QSize pictureSize() const;
  // Lowest in the stack: the bottom of the window manager's desktop layer,
  // or of the whole stack without one.
  void restack();
  // Follows the screen's geometry.
  void fitScreen();
  // Takes clicks and keys (true) or lets every one through to the desktop
  // (the default); the native window keeps its place and stays mapped.
  void setTakesInput(bool takes);
  bool takesInput() const { return takesInput_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tells the layers above `level` (all for none) that what lies under them changed.
  void backdropChangedAbove(std::optional<DesktopBackdropLevel> level);
  // A manager that ignores restacking for desktop windows (xfwm4) puts a
  // window it manages anew at the top of that layer, over the columns, but
  // one mapped again at its bottom: read back where the window stands and,
  // above one of the program's own windows, map it once more.
  void checkStacking();

  QPointer<QScreen> screen_;
  bool composited_;
  QImage picture_;
  QColor fallback_;
  bool takesInput_ = false;
  // Put at the bottom since the window was last mapped: every later expose
  // (each one, without a compositor, as windows move over it) needs no
  // restack and no message to the window manager.
  bool stackedSinceMapped_ = false;
  // Mapped again for a manager that ignored the restack: once per mapping.
  bool remappedForManager_ = false;
};

class DesktopBackdrop final : public QObject {
 public:
  // `pictures` may be null (no desktop picture known); `fallback` gives the
  // appearance's built-in gray.
  DesktopBackdrop(std::shared_ptr<DesktopPictureSettings> pictures, std::function<QColor()> fallback,
                  QObject* parent = nullptr);
  ~DesktopBackdrop() override;

  // Whether new windows lie under a compositor (which shows the desktop's
  // own picture); the X server's answer unless replaced.
  std::function<bool()> isComposited;

  // The screen's window, made on first use; null for a null screen.
  DesktopBackdropWindow* window(QScreen* screen);
  // Hides windows without layers and restacks the others below everything.
  void restack();
  // Windows of screens that are gone are dropped, with their layers.
  void forgetRemovedScreens();
  std::vector<DesktopBackdropWindow*> windows() const;
  void setPictures(std::shared_ptr<DesktopPictureSettings> pictures);
  // Reads the picture setting again and decodes the picture on the thread
  // pool; the result of an older call that arrives later is dropped.
  void reloadPicture();
  // The appearance's built-in gray changed: every window takes the new one
  // (with the picture it has), and the layers over it follow.
  void appearanceChanged();
  // True from a reload until its windows have their picture.
  bool isLoadingPicture() const { return loading_ > 0; }

  // One decoded picture filled to each of the sizes asked for.
  struct FilledPictures {
    std::vector<QImage> images;  // in the order of the sizes; null where unreadable
  };
  // Decodes `path` once, at no more than the largest size needs, and fills
  // each size with it. Only a regular file is read: a FIFO, a device or a
  // missing file gives null images at once. Any thread.
  static FilledPictures decodeFilled(const QString& path, const std::vector<QSize>& sizes);
  // What a reload runs on its worker; `decodeFilled` unless replaced. The
  // worker belongs to a pool no quit waits for, so a read that hangs on a
  // share that stopped answering never holds the exit.
  std::function<FilledPictures(const QString&, const std::vector<QSize>&)> decode = decodeFilled;

 private:
  QCoro::Task<void> load(QString path, std::vector<QSize> sizes);
  // The decoded picture and the appearance's gray to every window.
  void giveWindowsPicture();

  std::shared_ptr<DesktopPictureSettings> pictures_;
  std::function<QColor()> fallback_;
  // The last decoded picture, by the size it was filled to.
  QString loadedPath_;
  std::vector<std::pair<QSize, QImage>> filled_;
  // The sizes the latest reload asked for, decoded or under way.
  bool requested_ = false;
  std::vector<QSize> requestedSizes_;
  std::uint64_t generation_ = 0;
  int loading_ = 0;
  std::map<QScreen*, std::unique_ptr<DesktopBackdropWindow>> windows_;
};

}  // namespace Orvanta
