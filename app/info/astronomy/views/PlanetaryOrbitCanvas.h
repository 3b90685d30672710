#pragma once
// The solar system of the atlas as a small 3D scene: a fixed starfield, the
// eight orbits as inclined circles, the Sun, the planets in their true
// heliocentric directions on orbits of fixed display radii (so Mercury and
// Neptune fit one screen), the selection, labels and the Moon beside the
// Earth. A pure function of its inputs. Main thread.
#include <QColor>
#include <QPainter>
#include <QSizeF>

#include <vector>

#include "core/PlanetaryEphemeris.h"

namespace Orvanta {

struct PlanetaryOrbitScene {
  std::vector<KestrelwoodCore::PlanetaryPosition> positions;
  double lunarPhaseFraction = 0;
  KestrelwoodCore::SolarSystemBody selectedBody = KestrelwoodCore::SolarSystemBody::earth;
  QColor ink = Qt::white;
  double zoomScale = 1;
  double yawDegrees = -18;
  double tiltDegrees = 42;
};

QColor planetColor(KestrelwoodCore::SolarSystemBody body);
// The Sun's point in a canvas of `size`: the rotation centre of the drags.
QPointF orbitSunCentre(QSizeF size);
// Where a planet lands on screen (for hit tests and tests).
QPointF orbitScreenPoint(const PlanetaryOrbitScene& scene, QSizeF size, const KestrelwoodCore::PlanetaryPosition& p);
void paintPlanetaryOrbit(QPainter& painter, QSizeF size, const PlanetaryOrbitScene& scene);

}  // namespace Orvanta
