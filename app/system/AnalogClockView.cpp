/*
 * Draws an analog clock in one of several faces. The widget stores date, zone, face, font, palette
 * and scale, and its setters ask for a repaint; no method here advances the time, so the owner
 * must keep calling setDate. Painting derives a radius r and a stroke scale s from the widget's
 * size, draws the dial for the face, then lays the hands and centre cap over it. Angles are in
 * radians with 0 pointing right, and grow clockwise because y runs downward.
 */
#include "app/system/AnalogClockView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/system/ClockTexts.h"
#include "app/kit/text/UtilityModuleStyle.h"

namespace Orvanta {

namespace {

constexpr double pi = std::numbers::pi;

// Angle of step k of n, counted clockwise from the top: k = 3 of 12 gives 0, which is 3 o'clock.
double positionAngle(int k, int n) { return 2 * pi * k / n - pi / 2; }

// Lengths are fractions of the dial radius; widths are pen widths to be multiplied by the scale s.
struct HandSizes {
  double hourLength, hourWidth, minuteLength, minuteWidth, secondLength, secondWidth;
};

HandSizes handSizes(DesktopAnalogClockFace face) {
  using enum DesktopAnalogClockFace;
  switch (face) {
    case minimal: return {0.48, 2.4, 0.74, 1.35, 0.8, 0.65};
    case classic:
    case roman:
    case sector: return {0.48, 3.2, 0.7, 2.0, 0.76, 0.8};
    case railway: return {0.45, 3.6, 0.68, 2.6, 0.79, 0.8};
    case bauhaus: return {0.43, 4.8, 0.72, 2.8, 0.78, 1.0};
    case pilot: return {0.46, 5.2, 0.7, 3.2, 0.78, 0.9};
    case california: return {0.46, 3.8, 0.68, 2.3, 0.77, 0.8};
    case eclipse: return {0.44, 3.4, 0.72, 1.8, 0.8, 0.75};
    // No second hand here: paintEvent draws a travelling dot for this face instead.
    case orbit: return {0.42, 3.0, 0.68, 1.6, 0, 0};
  }
  // Reached only by a value outside the listed faces.
  return {0.48, 3.2, 0.7, 2.0, 0.76, 0.8};
}

// Draws one dial and its hands on a painter; lengths follow the geometry.
class DialPainter {
 public:
  DialPainter(QPainter& painter, const AnalogClockGeometry& g, const DesktopDashboardPalette& palette)
      : p_(painter), g_(g), ink_(palette.ink), accent_(palette.precipitationAccent) {}

  // A negative radius gives the point on the opposite side of the centre, which the hands use for
  // their tails.
  QPointF point(double angle, double radius) const {
    return {g_.cx + radius * std::cos(angle), g_.cy + radius * std::sin(angle)};
  }
  QColor ink(double opacity) const { return withOpacity(ink_, opacity); }
  QColor accent(double opacity) const { return withOpacity(accent_, opacity); }

  // The radius is in pixels, already scaled by the caller, while the width is multiplied by s
  // here. The other helpers treat pen widths the same way.
  void circle(double radius, const QColor& color, double width) {
    p_.setPen(QPen(color, width * g_.s, Qt::SolidLine, Qt::FlatCap));
    p_.setBrush(Qt::NoBrush);
    p_.drawEllipse(QPointF(g_.cx, g_.cy), radius, radius);
  }

  void disc(double radius, const QColor& color) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(color);
    p_.drawEllipse(QPointF(g_.cx, g_.cy), radius, radius);
  }

  // The size is a radius, not a diameter, and is scaled by s.
  void dot(const QPointF& at, double size, const QColor& color) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(color);
    p_.drawEllipse(at, size * g_.s, size * g_.s);
  }

  void line(const QPointF& from, const QPointF& to, const QColor& color, double width, bool roundCap) {
    QPen pen(color, width * g_.s, Qt::SolidLine, roundCap ? Qt::RoundCap : Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p_.setPen(pen);
    p_.drawLine(from, to);
  }

  // A tick ending at `outer`, `length` long.
  void tick(double angle, double outer, double length, const QColor& color, double width) {
    line(point(angle, outer - length), point(angle, outer), color, width, false);
  }

  void arc(QPointF centre, double radius, double from, double to, const QColor& color, double width,
           Qt::PenCapStyle cap = Qt::RoundCap) {
    QPainterPath path;
    // Straight pieces of about 2 pixels stand in for the curve: a quarter turn at radius 40 is
    // 62.8 pixels long and gets 32 steps. Short arcs still get 8. The count assumes that to is
    // larger than from.
    const int steps = std::max(8, static_cast<int>(std::ceil((to - from) * radius / 2)));
    for (int i = 0; i <= steps; ++i) {
      const double angle = from + (to - from) * i / steps;
      const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
      if (i == 0) {
        path.moveTo(at);
      } else {
        path.lineTo(at);
      }
    }
    QPen pen(color, width * g_.s, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
  }

  // Points outward at 12 o'clock, its base 10 units wide and 8 units below the apex.
  void triangle(double apexDistance, const QColor& color) {
    const QPointF apex(g_.cx, g_.cy - apexDistance);
    QPolygonF shape;
    shape << apex << QPointF(apex.x() - 5 * g_.s, apex.y() + 8 * g_.s) << QPointF(apex.x() + 5 * g_.s, apex.y() + 8 * g_.s);
    p_.setPen(Qt::NoPen);
    p_.setBrush(color);
    p_.drawPolygon(shape);
  }

  void numeral(const QString& text, const QPointF& at, const QFont& font) {
    p_.setFont(font);
    p_.setPen(ink(0.7));
    const QRectF bounds = QFontMetricsF(font).boundingRect(text);
    // The box is centred on the given point, with 2 pixels to spare on either side of the measured
    // text.
    p_.drawText(QRectF(at.x() - bounds.width() / 2 - 2, at.y() - bounds.height() / 2, bounds.width() + 4,
                       bounds.height()),
                Qt::AlignCenter, text);
  }

  // Twelve numerals at `radius`; a small ring keeps only 12, 3, 6 and 9.
  void twelveNumerals(const std::array<const char*, 12>& texts, double radius, const QFont& font) {
    for (int k = 0; k < 12; ++k) {
      // At r = 30 the scale is 0.52, so a ring at r - 18 * s has radius 20.6 and keeps four
      // numerals; at r = 40 it is about 28.9 and keeps twelve. Index 0 of the texts is the one at
      // the top.
      if (radius < 24 && k % 3 != 0) continue;
      numeral(QString::fromUtf8(texts[static_cast<std::size_t>(k)]), point(positionAngle(k, 12), radius), font);
    }
  }

  void quarterNumerals(double radius, const QFont& font) {
    static constexpr std::array<const char*, 4> texts{"12", "3", "6", "9"};
    for (int q = 0; q < 4; ++q) {
      // Every third of twelve positions, so q = 1 lands on 3 o'clock.
      numeral(QString::fromLatin1(texts[static_cast<std::size_t>(q)]), point(positionAngle(q * 3, 12), radius), font);
    }
  }

  void twelveDots(double radius, double largeSize, double smallSize) {
    for (int k = 0; k < 12; ++k) {
      const bool quarter = k % 3 == 0;
      dot(point(positionAngle(k, 12), radius), quarter ? largeSize : smallSize, ink(quarter ? 0.62 : 0.3));
    }
  }

 private:
  QPainter& p_;
  AnalogClockGeometry g_;
  QColor ink_;
  QColor accent_;
};

}  // namespace

AnalogClockGeometry analogClockGeometry(double width, double height) {
  // Leaves a 4 pixel margin around the dial; the floor of 12 takes over when the shorter side is
  // under 32 pixels.
  const double r = std::max(std::min(width, height) / 2 - 4, 12.0);
  // A radius of 65 is the design size with scale 1. Strokes stop shrinking below a radius of about
  // 34 and stop growing above about 75, so small dials stay legible and large ones do not turn
  // heavy.
  return {width / 2, height / 2, r, std::min(std::max(r / 65, 0.52), 1.15)};
}

AnalogClockHandAngles analogClockHandAngles(const QDateTime& date, const QTimeZone& zone) {
  // With an invalid zone the time is read as the date itself expresses it.
  const QTime time = zone.isValid() ? date.toTimeZone(zone).time() : date.time();
  const double sec = time.second();
  const double min = time.minute() + sec / 60;
  // Minutes carry their seconds and hours their minutes, so those hands creep rather than jump. At
  // 15:30:00 hr is 3.5 and the hour angle is pi / 12, halfway between 3 and 4; the minute angle is
  // pi / 2, straight down. Milliseconds are left out, so the second hand moves in whole steps.
  const double hr = (time.hour() % 12) + min / 60;
  return {2 * pi * hr / 12 - pi / 2, 2 * pi * min / 60 - pi / 2, 2 * pi * sec / 60 - pi / 2};
}

AnalogClockView::AnalogClockView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  date_ = QDateTime::currentDateTimeUtc();
  zone_ = QTimeZone::systemTimeZone();
}

void AnalogClockView::setDate(const QDateTime& date) {
  // Setting the same moment again costs no repaint.
  if (date == date_) return;
  date_ = date;
  update();
}

void AnalogClockView::setTimeZone(const QTimeZone& zone) {
  zone_ = zone;
  // The accessible name carries the zone's id, so it has to be renewed together with the zone.
  setAccessibleName(tr("Analog clock for %1").arg(QString::fromUtf8(zone.id())));
  update();
}

void AnalogClockView::setFace(DesktopAnalogClockFace face) {
  face_ = face;
  update();
}

void AnalogClockView::setNumeralFont(DesktopClockFontDesign design, DesktopClockFontWeight weight) {
  fontDesign_ = design;
  fontWeight_ = weight;
  update();
}

void AnalogClockView::setDashboardPalette(const DesktopDashboardPalette& palette) {
  palette_ = palette;
  update();
}

void AnalogClockView::setAppFontScale(double scale) {
  appFontScale_ = scale;
  update();
}

void AnalogClockView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const auto g = analogClockGeometry(width(), height());
  DialPainter dial(painter, g, palette_);
  const double r = g.r;
  const double s = g.s;
  // The floor of 6 applies before the app's font scale: at s = 0.52 the size 5.72 becomes 6, and a
  // scale of 1.5 then makes it 9.
  QFont numerals = clockFont(fontDesign_, std::max(11 * s, 6.0) * appFontScale_, fontWeight_);
  // This face overrides the chosen weight, so it must follow clockFont.
  if (face_ == DesktopAnalogClockFace::pilot) numerals.setWeight(QFont::Bold);
  const auto every = [](int k, int n) { return k % n == 0; };

  using enum DesktopAnalogClockFace;
  switch (face_) {
    case minimal:
      dial.twelveDots(r - 4 * s, 1.75, 1.05);
      // Drawn after the twelve dots and larger than the quarter dots, so it covers the one at 12.
      dial.dot(dial.point(positionAngle(0, 12), r - 4 * s), 2.4, dial.accent(0.84));
      break;
    case classic:
      dial.circle(r, dial.ink(0.46), 1);
      for (int k = 0; k < 60; ++k) {
        const bool major = every(k, 5);
        // Ticks grow inward from a common outer end: with r = 65 and s = 1 a major one runs from
        // 62 to 53, clear of the numerals centred at 44.
        dial.tick(positionAngle(k, 60), r - 3 * s, (major ? 9 : 5) * s, dial.ink(major ? 0.62 : 0.24), major ? 1.3 : 0.6);
      }
      dial.quarterNumerals(r - 21 * s, numerals);
      break;
    case roman: {
      dial.circle(r, dial.ink(0.58), 1.4);
      dial.circle(r - 4 * s, dial.ink(0.24), 0.7);
      for (int k = 0; k < 12; ++k) {
        dial.line(dial.point(positionAngle(k, 12), r - 12 * s), dial.point(positionAngle(k, 12), r - 7 * s),
                  dial.ink(0.62), 1.4, false);
      }
      static constexpr std::array<const char*, 12> texts{"XII", "I",   "II",   "III", "IV", "V",
                                                         "VI",  "VII", "VIII", "IX",  "X",  "XI"};
      dial.twelveNumerals(texts, r - 18 * s, numerals);
      break;
    }
    case railway:
      dial.circle(r, dial.ink(0.64), 2.2);
      dial.circle(r - 10 * s, dial.ink(0.56), 1.2);
      for (int k = 0; k < 60; ++k) {
        const bool major = every(k, 5);
        // The major ticks cross the inner ring at r - 10 * s and end at r - 12.5 * s; the minor
        // ones stop just short of it, at r - 9.5 * s.
        dial.tick(positionAngle(k, 60), r - 2.5 * s, (major ? 10 : 7) * s, dial.ink(major ? 0.62 : 0.24),
                  major ? 2.1 : 0.75);
      }
      break;
    case bauhaus:
      dial.circle(r, dial.ink(0.3), 1);
      for (int q = 0; q < 4; ++q) {
        // Each arc gives up 0.08 radians at either end, leaving gaps at the quarters. The first
        // runs from 12 to 3 o'clock in the accent colour; the others darken clockwise with
        // opacities 0.28, 0.38 and 0.48.
        const double from = q * pi / 2 - pi / 2 + 0.08;
        const double to = q * pi / 2 - 0.08;
        dial.arc({g.cx, g.cy}, r - 5 * s, from, to, q == 0 ? dial.accent(0.76) : dial.ink(0.18 + 0.1 * q), 4.4);
      }
      dial.twelveDots(r - 12 * s, 4.1, 1.3);
      break;
    case pilot:
      dial.circle(r, dial.ink(0.66), 2);
      for (int k = 0; k < 12; ++k) {
        dial.line(dial.point(positionAngle(k, 12), r - 13 * s), dial.point(positionAngle(k, 12), r - 4 * s),
                  dial.ink(0.62), 2.6, false);
      }
      dial.triangle(r - 3 * s, dial.ink(0.7));
      dial.quarterNumerals(r - 21 * s, numerals);
      break;
    case california: {
      dial.circle(r, dial.ink(0.58), 1.5);
      for (int k = 0; k < 60; ++k) {
        const bool major = every(k, 5);
        dial.tick(positionAngle(k, 60), r - 3 * s, (major ? 6 : 3) * s, dial.ink(major ? 0.62 : 0.24),
                  major ? 1.3 : 0.45);
      }
      // Roman from 10 round to 2, Arabic from 3 to 9.
      static constexpr std::array<const char*, 12> texts{"XII", "I", "II", "3", "4", "5",
                                                         "6",   "7", "8",  "9", "X", "XI"};
      dial.twelveNumerals(texts, r - 18 * s, numerals);
      dial.triangle(r - 2.5 * s, dial.ink(0.7));
      break;
    }
    case sector: {
      dial.circle(r, dial.ink(0.52), 1.2);
      dial.circle(0.72 * r, dial.ink(0.42), 1);
      dial.circle(0.29 * r, dial.ink(0.26), 0.8);
      for (int k = 0; k < 12; ++k) {
        dial.line(dial.point(positionAngle(k, 12), 0.29 * r), dial.point(positionAngle(k, 12), 0.72 * r),
                  dial.ink(0.18), 0.65, false);
      }
      static constexpr std::array<const char*, 12> texts{"12", "1", "2", "3", "4", "5",
                                                         "6",  "7", "8", "9", "10", "11"};
      // The numerals sit in the band between the 0.72 ring and the rim.
      dial.twelveNumerals(texts, 0.84 * r, numerals);
      break;
    }
    case eclipse:
      dial.disc(r, dial.ink(0.07));
      dial.circle(r, dial.ink(0.34), 1);
      // Spans 72 degrees on either side of 3 o'clock, so the dial opens to the left.
      dial.arc({g.cx, g.cy}, 0.72 * r, -2 * pi / 5, 2 * pi / 5, dial.accent(0.72), 3);
      // The inner crescent ends square; only the accent arc is round-capped.
      dial.arc({g.cx + 0.12 * r, g.cy}, 0.5 * r, -7 * pi / 18, 7 * pi / 18, dial.ink(0.2), 1, Qt::FlatCap);
      dial.twelveDots(r - 6 * s, 1.8, 0.8);
      break;
    case orbit:
      dial.circle(r, dial.ink(0.32), 0.8);
      dial.circle(0.72 * r, dial.ink(0.2), 0.7);
      dial.circle(0.42 * r, dial.ink(0.14), 0.6);
      dial.twelveDots(r - 4 * s, 2.3, 0.65);
      break;
  }

  // Hands: a short tail behind the centre, round caps.
  const auto angles = analogClockHandAngles(date_, zone_);
  const auto sizes = handSizes(face_);
  const auto hand = [&](double angle, double length, double width, const QColor& color) {
    const double l = length * r;
    // The tail is 12% of the hand's own length: with r = 65 an hour hand of 0.48 reaches 31.2
    // pixels out and 3.7 back.
    dial.line(dial.point(angle, -0.12 * l), dial.point(angle, l), color, width, true);
  };
  // Hour, minute, second is also the stacking order, with the cap last to hide the crossing.
  hand(angles.hour, sizes.hourLength, sizes.hourWidth, dial.ink(0.88));
  hand(angles.minute, sizes.minuteLength, sizes.minuteWidth, dial.ink(0.8));
  if (face_ == orbit) {
    dial.dot(dial.point(angles.second, 0.82 * r), 2.6, dial.accent(0.9));
  } else {
    hand(angles.second, sizes.secondLength, sizes.secondWidth, dial.accent(0.78));
  }
  const double capSize = (face_ == bauhaus || face_ == pilot) ? 3.4 : 2.5;
  dial.dot({g.cx, g.cy}, capSize, dial.ink(0.9));
  // Painted directly rather than through dot because the floor is in pixels: at s = 0.52 a cap of
  // 2.5 would give a pin of 0.44, too small to see clearly, so 0.8 is used.
  const double pin = std::max(0.34 * capSize * s, 0.8);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dial.accent(0.94));
  painter.drawEllipse(QPointF(g.cx, g.cy), pin, pin);
}

}  // namespace Orvanta
