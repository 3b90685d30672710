#pragma once
// The still map both weather maps draw on: the ink tint, a picture scaled to
// fill and clipped to rounded corners (square on the wallpaper), the 0.5
// point outline, and along the bottom the map data's attribution and the
// three-step zoom control (−2, 0, 2; 2 is the closest view). Layers the
// owner adds (particles, covers) are children laid over the whole map.
//
// Owner: a map view. Thread: main thread.
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include "app/kit/hover/ControlHover.h"
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class UserDefaults;

// A filled capsule: the legends' swatches and the timeline's bars.
class WeatherCapsule final : public QWidget {
 public:
  WeatherCapsule(QColor colour, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

// A legend swatch, 18 × 3 points.
WeatherCapsule* weatherLegendSwatch(QColor colour, double scale, QWidget* parent);

// A map's top row: the layer buttons under `precipitationTitle`, space, then
// `trailing` (taken into the row).
QWidget* weatherMapHeader(UserDefaults& defaults, const QString& precipitationTitle,
                          const DesktopDashboardPalette& palette, double scale, QWidget* trailing,
                          QWidget* parent);

// A map header's badge: its text, which names it, or the "wifi.slash" of a
// failed fetch, named `meaning` for assistive technology.
void setWeatherBadgeText(QLabel& badge, const QString& text);
void setWeatherBadgeOffline(QLabel& badge, const QColor& ink, double scale, const QString& meaning);

class WeatherMapCanvas final : public QWidget {
  Q_OBJECT

 public:
  WeatherMapCanvas(const DesktopDashboardPalette& palette, double scale, QString zoomOutHelp, QString zoomInHelp,
                   bool showsZoom, bool squareCorners, QWidget* parent = nullptr);

  void setPalette(const DesktopDashboardPalette& palette);
  // A fading picture comes in over the one it replaces in 0.24 s.
  void setPicture(const QImage& picture, bool fades = false);
  // The picture comes in over whatever is shown, nothing included, in a
  // 0.24 s ease-in-out.
  void fadeInPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }
  bool isFading() const { return fade_ != nullptr; }
  void setAttribution(const QString& text);
  // Dims the button at its end of the range; both off, and the control
  // outlined, while a render runs.
  void setZoom(int zoomStep, bool enabled);
  // Added over the map, filling it.
  void addLayer(QWidget* layer);

  std::function<void()> onZoomOut;
  std::function<void()> onZoomIn;

  HoverButton* zoomOutButton() const { return zoomOut_; }
  HoverButton* zoomInButton() const { return zoomIn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeChildren();
  void showPicture(const QImage& picture, bool fades);

  DesktopDashboardPalette palette_;
  double scale_;
  bool squareCorners_;
  QImage picture_;
  QImage previous_;  // under the picture while it fades in
  QVariantAnimation* fade_ = nullptr;
  QLabel* attribution_;
  QWidget* zoom_ = nullptr;
  HoverButton* zoomOut_ = nullptr;
  HoverButton* zoomIn_ = nullptr;
  std::vector<QWidget*> layers_;
};

}  // namespace Orvanta
