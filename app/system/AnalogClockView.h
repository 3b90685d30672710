#pragma once
// One analog clock: a dial in one of the ten face designs and the hands for
// the instant it is given, read in its time zone. It keeps no timer; the
// clock module passes a new instant as time passes. Drawn in code, scaled to
// the widget's size, in the palette's ink and accent.
// Owner: its parent widget. Thread: main thread only.
#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include "app/interfaces/system/ClockSettingsTypes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

// Centre, radius and stroke scale of a dial of w x h: r = max(min(w, h)/2 - 4,
// 12), s = r/65 kept within 0.52 ... 1.15.
struct AnalogClockGeometry {
  double cx = 0;
  double cy = 0;
  double r = 0;
  double s = 0;
};
AnalogClockGeometry analogClockGeometry(double width, double height);

// Angles in radians, 0 at 3 o'clock, growing clockwise on screen. The second
// hand moves in whole seconds, the others continuously.
struct AnalogClockHandAngles {
  double hour = 0;
  double minute = 0;
  double second = 0;
};
AnalogClockHandAngles analogClockHandAngles(const QDateTime& date, const QTimeZone& zone);

class AnalogClockView : public QWidget {
  Q_OBJECT
 public:
  explicit AnalogClockView(QWidget* parent = nullptr);

  void setDate(const QDateTime& date);
  void setTimeZone(const QTimeZone& zone);
  void setFace(DesktopAnalogClockFace face);
  void setNumeralFont(DesktopClockFontDesign design, DesktopClockFontWeight weight);
  void setDashboardPalette(const DesktopDashboardPalette& palette);
  void setAppFontScale(double scale);

  DesktopAnalogClockFace face() const { return face_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QDateTime date_;
  QTimeZone zone_;
  DesktopAnalogClockFace face_ = DesktopAnalogClockFace::classic;
  DesktopClockFontDesign fontDesign_ = DesktopClockFontDesign::rounded;
  DesktopClockFontWeight fontWeight_ = DesktopClockFontWeight::ultraLight;
  DesktopDashboardPalette palette_ = DesktopDashboardPalette::darkWallpaper();
  double appFontScale_ = 1.0;
};

}  // namespace Orvanta
