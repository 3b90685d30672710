#pragma once
// The desktop's backdrop: one frameless, click-through desktop window per
// screen, kept below every column, that holds the wallpapers' layers. X11
// has no window levels, so the live weather map, the tint and the animated
// wallpaper are child layers of it, stacked by their level. Without a
// compositor nothing behind a window shows through, so there the window
// paints the desktop's picture itself (the built-in gray when there is
// none) and the layers lie over it rather than over black. The picture is
// read again whenever a window is shown and on `reloadPicture()`: the
// picture settings' one changed handler belongs to the workspace events.
//
// Owner: the application delegate (or onboarding for its preview), with
// the controllers that add layers. Thread: main thread only. Nothing fails:
// off X11 the windows are plain widgets.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Orvanta {

class DesktopPictureSettings;

// Lowest first: the order of the layers inside a backdrop window.
enum class DesktopBackdropLevel { weather = -4, tint = -3, animated = -2 };

// One layer: fills its backdrop window; its owner paints it.
class DesktopBackdropLayer : public QWidget {
 public:
  DesktopBackdropLevel level() const { return level_; }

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
  // The picture without a compositor; a null image paints `fallback`.
  void setPicture(const QImage& picture, QColor fallback);
  const QImage& picture() const { return picture_; }
  QColor fallback() const { return fallback_; }
  // Lowest in the stack: the bottom of the window manager's desktop layer,
  // or of the whole stack without one.
  void restack();
  // Follows the screen's geometry.
  void fitScreen();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QScreen> screen_;
  bool composited_;
  QImage picture_;
  QColor fallback_;
};

class DesktopBackdrop final : public QObject {
 public:
  // `pictures` may be null (no desktop picture known); `fallback` gives the
  // appearance's built-in gray.
  DesktopBackdrop(std::shared_ptr<DesktopPictureSettings> pictures, std::function<QColor()> fallback,
                  QObject* parent = nullptr);
  ~DesktopBackdrop() override;

  // The screen's window, made on first use; null for a null screen.
  DesktopBackdropWindow* window(QScreen* screen);
  // Hides windows without layers and restacks the others below everything.
  void restack();
  // Windows of screens that are gone are dropped, with their layers.
  void forgetRemovedScreens();
  std::vector<DesktopBackdropWindow*> windows() const;
  void setPictures(std::shared_ptr<DesktopPictureSettings> pictures);
  void reloadPicture();

 private:
  std::shared_ptr<DesktopPictureSettings> pictures_;
  std::function<QColor()> fallback_;
  QImage picture_;
  std::map<QScreen*, std::unique_ptr<DesktopBackdropWindow>> windows_;
};

}  // namespace Orvanta
