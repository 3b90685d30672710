/*
 * Paints the solar system as a flat picture: stars, orbits, the Sun, then the planets with their
 * labels. One camera, built from the scene's yaw, tilt and zoom, projects both the orbit lines and
 * the planets, and one table supplies the drawn radius for both, which keeps them together. The
 * screen point of a planet is also available on its own and matches what is painted for the same
 * scene and size.
 */
#include "app/info/astronomy/views/PlanetaryOrbitCanvas.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::SolarSystemBody;

// The radius is a share of the camera's scale, compressed so that inner and outer planets fit one
// picture. Inclination and node are in degrees. The disc is a diameter in points, which zooming
// leaves alone.
struct OrbitBody {
  double radius, inclination, node, disc;
  std::array<float, 3> colour;
  const char* name;
};

constexpr double toRadians = std::numbers::pi / 180;

// The order must match the values of SolarSystemBody: lookups index by the enum, and the orbit
// loop casts the index back to find the selected body.
constexpr std::array<OrbitBody, 8> orbitBodies{{
    {0.105, 7.005, 48.33, 7, {0.66f, 0.64f, 0.61f}, "MERCURY"},
    {0.16, 3.395, 76.68, 10, {0.88f, 0.69f, 0.42f}, "VENUS"},
    {0.22, 0, 0, 11, {0.28f, 0.60f, 0.88f}, "EARTH"},
    {0.29, 1.85, 49.56, 8, {0.83f, 0.38f, 0.24f}, "MARS"},
    {0.43, 1.304, 100.47, 20, {0.79f, 0.62f, 0.47f}, "JUPITER"},
    {0.57, 2.486, 113.66, 17, {0.86f, 0.74f, 0.49f}, "SATURN"},
    {0.72, 0.773, 74.02, 13, {0.45f, 0.80f, 0.82f}, "URANUS"},
    {0.88, 1.77, 131.78, 13, {0.31f, 0.46f, 0.88f}, "NEPTUNE"},
}};

const OrbitBody& bodyOf(SolarSystemBody body) { return orbitBodies[static_cast<std::size_t>(body)]; }

double fract(double v) { return v - std::floor(v); }
// A repeatable scatter in 0 up to 1: the same number gives the same result, so the stars stay put
// between repaints. Taking the floor keeps negative sines in range, as -0.25 becomes 0.75.
double starHash(double n) { return fract(std::sin(n * 12.9898) * 43758.5453); }

// A parallel projection without perspective. A 400 by 300 view at zoom 1 has a scale of min(177,
// 184) = 177, so Neptune's radius of 0.88 is drawn about 156 points long.
struct Camera {
  QPointF centre;
  double scale, cosYaw, sinYaw, cosTilt, sinTilt;

  Camera(QSizeF size, const PlanetaryOrbitScene& scene)
      : centre(orbitSunCentre(size)),
        scale(std::min(size.height() * 0.59, size.width() * 0.46) * scene.zoomScale),
        cosYaw(std::cos(scene.yawDegrees * toRadians)),
        sinYaw(std::sin(scene.yawDegrees * toRadians)),
        cosTilt(std::cos(scene.tiltDegrees * toRadians)),
        sinTilt(std::sin(scene.tiltDegrees * toRadians)) {}

  QPointF project(double x, double y, double z) const {
    // Yaw turns the scene about its z axis first, then tilt leans it about the screen's
    // horizontal. At tilt 0 z drops out and the orbits are seen from above; at 90 y drops out and
    // positive z points up the screen.
    const double xr = x * cosYaw - y * sinYaw;
    const double yr = x * sinYaw + y * cosYaw;
    return {centre.x() + scale * xr, centre.y() + scale * (yr * cosTilt - z * sinTilt)};
  }
};

QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

// A soft glow standing in for a shadow filter: rings of falling opacity.
void paintGlow(QPainter& painter, QPointF centre, double discRadius, double blur, const QColor& colour) {
  QRadialGradient glow(centre, discRadius + blur);
  // Up to the disc's edge the colour is constant; from there it fades. A radius of 12 with a blur
  // of 18 puts this stop at 0.4.
  glow.setColorAt(discRadius / (discRadius + blur), colour);
  glow.setColorAt(1, alpha(colour, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(centre, discRadius + blur, discRadius + blur);
}

void drawLabel(QPainter& painter, const QString& text, QPointF topCentre, double size, double spacing, const QColor& c) {
  QFont font = painter.font();
  font.setPixelSize(static_cast<int>(size));
  font.setBold(true);
  font = withTracking(font, spacing);
  painter.setFont(font);
  painter.setPen(c);
  const QFontMetricsF metrics(font);
  const double width = metrics.horizontalAdvance(text);
  // Text is drawn from its baseline, so the ascent is added to make the given point the top of the
  // label.
  painter.drawText(QPointF(topCentre.x() - width / 2, topCentre.y() + metrics.ascent()), text);
}

}  // namespace

QColor planetColor(SolarSystemBody body) {
  const auto& c = bodyOf(body).colour;
  return QColor::fromRgbF(c[0], c[1], c[2]);
}

QPointF orbitSunCentre(QSizeF size) { return {size.width() * 0.5, size.height() * 0.48}; }

QPointF orbitScreenPoint(const PlanetaryOrbitScene& scene, QSizeF size, const KestrelwoodCore::PlanetaryPosition& p) {
  const Camera camera(size, scene);
  const auto& h = p.position;
  // The floor avoids dividing by zero; a position at the origin lands on the Sun.
  const double r = std::max(std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z), 0.0001);
  // Keeps the planet's direction but replaces its distance by the drawn radius. An Earth position
  // of (0.6, 0.8, 0) has length 1 and becomes (0.132, 0.176, 0).
  const double k = bodyOf(p.body).radius / r;
  return camera.project(h.x * k, h.y * k, h.z * k);
}

void paintPlanetaryOrbit(QPainter& painter, QSizeF size, const PlanetaryOrbitScene& scene) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const Camera camera(size, scene);
  const double w = size.width();
  const double h = size.height();

  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 96; ++i) {
    // Different multipliers draw size, opacity, x and y from separate parts of the hash. Places
    // are shares of the view, so stars follow a resize but not yaw, tilt or zoom.
    const double d = starHash(59.0 * i + 3) * 1.15 + 0.55;
    painter.setBrush(alpha(scene.ink, starHash(i) * 0.1 + 0.08));
    painter.drawEllipse(QRectF(w * starHash(31.0 * i + 7), h * starHash(47.0 * i + 13), d, d));
  }

  painter.setBrush(Qt::NoBrush);
  for (std::size_t index = 0; index < orbitBodies.size(); ++index) {
    const OrbitBody& body = orbitBodies[index];
    const double inc = body.inclination * toRadians;
    const double node = body.node * toRadians;
    QPainterPath path;
    // The last step repeats the first point and closes the ring. Each point of a flat circle is
    // leaned by the inclination, then turned by the node, before the camera sees it.
    for (int k = 0; k <= 128; ++k) {
      const double t = 2 * std::numbers::pi * k / 128;
      const double x = body.radius * std::cos(t);
      const double y = body.radius * std::sin(t);
      const QPointF p = camera.project(x * std::cos(node) - y * std::cos(inc) * std::sin(node),
                                       x * std::sin(node) + y * std::cos(inc) * std::cos(node), y * std::sin(inc));
      if (k == 0) {
        path.moveTo(p);
      } else {
        path.lineTo(p);
      }
    }
    const bool selected = static_cast<SolarSystemBody>(index) == scene.selectedBody;
    QPen pen(alpha(scene.ink, selected ? 0.19 : 0.075), selected ? 1.1 : 0.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, so dividing by 0.6 gives 2 points of line and 3 of gap. A
    // new pen width needs the same divisor.
    if (!selected) pen.setDashPattern({2 / 0.6, 3 / 0.6});
    painter.setPen(pen);
    painter.drawPath(path);
  }

  const QPointF c = camera.centre;
  paintGlow(painter, c, 12, 18, QColor::fromRgbF(1, 0.58f, 0, 0.55f));
  QRadialGradient sun(QPointF(c.x() - 4, c.y() - 5), 18);
  sun.setColorAt(1.0 / 18, Qt::white);
  sun.setColorAt(0.5, QColor(255, 214, 10));
  sun.setColorAt(1, QColor(255, 149, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sun);
  painter.drawEllipse(QRectF(c.x() - 12, c.y() - 12, 24, 24));
  drawLabel(painter, astronomyText("SUN"), QPointF(c.x(), c.y() + 23), 7, 0.8, alpha(scene.ink, 0.35));

  struct Projected {
    const KestrelwoodCore::PlanetaryPosition* position;
    QPointF point;
  };
  std::vector<Projected> planets;
  // Holds pointers into the scene's positions, which must stay unchanged until the planets are
  // painted.
  for (const auto& p : scene.positions) planets.push_back({&p, orbitScreenPoint(scene, size, p)});
  // Height on the screen stands for depth: a lower planet is painted later and covers a higher
  // one. The stable sort keeps the scene's order at equal height.
  std::stable_sort(planets.begin(), planets.end(),
                   [](const Projected& a, const Projected& b) { return a.point.y() < b.point.y(); });
  for (const Projected& planet : planets) {
    const SolarSystemBody kind = planet.position->body;
    const OrbitBody& body = bodyOf(kind);
    const QColor colour = planetColor(kind);
    const double x = planet.point.x();
    const double y = planet.point.y();
    const double d = body.disc;
    const bool selected = kind == scene.selectedBody;
    painter.setBrush(Qt::NoBrush);
    if (kind == SolarSystemBody::saturn) {
      painter.setPen(QPen(alpha(colour, 0.62), 1.2));
      // The ring's size is 1.64 by 0.56 times Saturn's 17-point disc, written out, so it must
      // change with the table. The disc painted over it is translucent and lets it show through.
      painter.drawEllipse(QRectF(x - 13.94, y - 4.76, 27.88, 9.52));
    }
    if (selected) {
      painter.setPen(QPen(alpha(scene.ink, 0.34), 0.8));
      painter.drawEllipse(QRectF(x - 0.95 * d, y - 0.95 * d, 1.9 * d, 1.9 * d));
    }
    paintGlow(painter, planet.point, d / 2, selected ? 9 : 4, alpha(colour, 0.38));
    QRadialGradient disc(QPointF(x - 0.18 * d, y - 0.2 * d), 0.72 * d);
    disc.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.48f));
    disc.setColorAt(0.5, alpha(colour, 0.24));
    disc.setColorAt(1, alpha(colour, 0.08));
    const QRectF rect(x - d / 2, y - d / 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(rect);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(alpha(colour, 0.7), 0.7));
    painter.drawEllipse(rect);
    painter.setPen(QPen(alpha(colour, 0.25), 0.45));
    // Two upright ellipses of full height suggest a globe: on a 20-point disc, 0.36 gives one 7.2
    // points wide.
    for (double f : {0.36, 0.72}) painter.drawEllipse(rect.adjusted(d * (1 - f) / 2, 0, -d * (1 - f) / 2, 0));
    drawLabel(painter, QString::fromLatin1(body.name), QPointF(x, y + d / 2 + 7), selected ? 8 : 7, 0.65,
              alpha(scene.ink, selected ? 0.7 : 0.42));
    if (kind == SolarSystemBody::earth) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(alpha(scene.ink, 0.12), 0.55));
      painter.drawEllipse(QRectF(x - 20, y - 11.6, 40, 23.2));
      // Fraction 0 puts the Moon left of Earth, 0.25 above it and 0.5 to the right. This small
      // orbit is fixed to the screen and ignores yaw and tilt; the factor 0.58 matches the
      // ellipse's half-height of 11.6.
      const double a = 2 * std::numbers::pi * scene.lunarPhaseFraction + std::numbers::pi;
      const QPointF moon(x + 20 * std::cos(a), y + 20 * 0.58 * std::sin(a));
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.84f));
      painter.drawEllipse(moon, 2.6, 2.6);
    }
  }
  painter.restore();
}

}  // namespace Orvanta
