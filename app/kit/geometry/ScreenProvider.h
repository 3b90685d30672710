#pragma once
// The screens the desktop columns stand on, behind an interface so that the
// column controller can be driven with screens of any shape.
//
// Geometry is in desktop points with y growing upwards: the origin is the
// bottom-left corner of the window system's primary screen, so "top" and
// "bottom" read as they do on the desktop. windowRect()/desktopFrame()
// convert to and from the window system's y-down coordinates.
//
// Owner: the application delegate (one provider for the process).
// Thread: main thread only. Never fails: no screens is an empty list.
#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

namespace Orvanta {

struct DesktopScreen {
  // The screen key: "display-" and a stable identity (see desktopScreenKey).
  QString id;
  QRectF frame;
  // The frame without panels and docks.
  QRectF visibleFrame;
  bool isBuiltIn = false;

  friend bool operator==(const DesktopScreen&, const DesktopScreen&) = default;
};

class ScreenProvider {
 public:
  virtual ~ScreenProvider() = default;
  // In the window system's order.
  virtual QList<DesktopScreen> screens() const = 0;
  // The screen with the keyboard focus, else the first; none without screens.
  virtual std::optional<DesktopScreen> mainScreen() const = 0;
  // The y-down height at which desktop y = 0 lies (the primary screen's bottom).
  virtual double flipBase() const = 0;

  QRect windowRect(const QRectF& desktopFrame) const;
  QRectF desktopFrame(const QRect& windowRect) const;
  // The screen that holds most of `frame`; none when it touches no screen.
  std::optional<DesktopScreen> screen(const QRectF& frame) const;
  std::optional<DesktopScreen> screen(const QString& id) const;
};

// The screens of the running QGuiApplication. screensChanged follows screens
// that come and go and every change of their geometry.
class QtScreenProvider : public QObject, public ScreenProvider {
  Q_OBJECT
 public:
  explicit QtScreenProvider(QObject* parent = nullptr);
  QList<DesktopScreen> screens() const override;
  std::optional<DesktopScreen> mainScreen() const override;
  double flipBase() const override;

 signals:
  void screensChanged();

 private:
  void watch(QScreen* screen);
  DesktopScreen describe(const QScreen& screen) const;
};

// "display-" and a UUID derived from the monitor's EDID identity
// (manufacturer, model, serial number) when the monitor reports one, so that
// a monitor keeps its key on another connector; otherwise "display-" and the
// output's name.
QString desktopScreenKey(const QScreen& screen);
QString desktopScreenKey(const QString& manufacturer, const QString& model, const QString& serialNumber,
                         const QString& name);

}  // namespace Orvanta
