#pragma once
// The rally's colours and small drawings: each landscape's palette, the car
// paints, the sky, cliff, glow and contact-shadow textures and the distant
// skyline. Images are drawn with the origin at the bottom left, so what is
// "up" in a drawing is up on screen. Main thread only (the skyline is a
// scene node).
#include <QColor>
#include <QImage>
#include <QVector3D>

#include <array>
#include <memory>

#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta {
class SceneNode;
}

namespace Orvanta::Rally::RallyArt {

struct Palette {
  explicit Palette(RallyStage stage);

  QColor earth;     // the course's ground
  QColor shoulder;  // its edges
  QColor foliage;
  QColor rock;
  QColor horizon;
  QColor zenith;
  QColor haze;
};

// The six car paints, racer i taking entry i mod 6.
const std::array<QColor, 6>& paintColors();

// The few system colours the rally draws with, as fixed sRGB values.
enum class SystemColor { red, orange, gray, brown, cyan, mint, teal };
QColor systemColor(SystemColor color);

// (1 - f) first + f second, per sRGB component.
QColor blend(const QColor& first, const QColor& second, double f);
QVector3D rgb(const QColor& color);

QImage skyImage(RallyStage stage);    // 512 x 256, the scene's background
QImage cliffImage(RallyStage stage);  // 32 x 64, the canyon walls' rock
// 64 x 64: racer index's paint with its number ("%02d" of index + 1).
QImage paintImage(int index);
QImage glowImage();     // 32 x 32 soft white disc
QImage contactImage();  // 32 x 32 soft shadow under a car

// Two mountain rings around the origin, drawn before the rest of the scene;
// the scene keeps it at the eye. The outer ring's foot, always behind the
// inner ring seen from the centre, is clipped away.
std::shared_ptr<SceneNode> skyline(RallyStage stage);
inline constexpr double skylineRadii[2] = {90, 85};  // the outer and the inner ring
// Where the sky can show past the skyline seen from its centre: above the
// inner ring's top and below its foot (the scene's `backgroundShape`, kept
// with the skyline at the eye).
std::shared_ptr<SceneNode> skyShape(RallyStage stage);

}  // namespace Orvanta::Rally::RallyArt
