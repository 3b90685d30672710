/*
 * Paints the rally's textures and builds its distant scenery from the colours of a stage's
 * `Palette`. The image functions paint through `Drawing`, which flips the y axis, and hand back
 * the result of its `finish`. `skyline` and `skyShape` both take their vertices from `ringTop` and
 * the same 64 angular steps, so a change to the ring's shape or step count must reach both.
 * Nothing here keeps state between calls apart from the constant paint table.
 */
#include "app/games/rally-scene/RallyArt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/games/rally-engine/RallyMath.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Rally::RallyArt {

namespace {

QColor srgb(int r, int g, int b) { return QColor(r, g, b); }

// A transparent image with a painter whose origin is the bottom left.
struct Drawing {
  // Declared before the painter so that it is destroyed after it; a painter must not outlive the
  // image it paints on.
  QImage image;
  QPainter painter;
  Drawing(int width, int height) : image(width, height, QImage::Format_ARGB32_Premultiplied) {
    image.fill(Qt::transparent);
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Together these map y to height - y, so in a 256-pixel image y = 0 is the bottom edge and y =
    // 256 the top. Gradients and paths follow the flip, but text would come out mirrored.
    painter.translate(0, height);
    painter.scale(1, -1);
  }
  QImage finish() {
    // Painting ends before the image is handed out, so a `Drawing` can't be drawn on after this
    // call.
    painter.end();
    return image;
  }
};

double ridgeAmplitude(RallyStage stage) {
  return stage == RallyStage::alpine ? 21 : stage == RallyStage::canyon ? 13 : 8;
}

double skylineAmplitude(RallyStage stage) {
  return stage == RallyStage::alpine ? 38 : stage == RallyStage::canyon ? 24 : 17;
}

}  // namespace

Palette::Palette(RallyStage stage) {
  // earth, shoulder, foliage, rock, horizon, zenith, haze
  using Row = std::array<std::array<int, 3>, 7>;
  static constexpr std::array<Row, 5> table{{
      {{{221, 180, 134}, {184, 121, 80}, {84, 137, 117}, {172, 105, 77}, {244, 216, 178}, {121, 181, 197},
        {156, 121, 113}}},
      {{{217, 163, 118}, {168, 98, 73}, {100, 134, 111}, {185, 118, 89}, {239, 208, 174}, {131, 186, 197},
        {164, 119, 105}}},
      {{{173, 173, 135}, {99, 131, 106}, {66, 118, 104}, {100, 123, 115}, {207, 223, 207}, {119, 159, 171},
        {101, 127, 121}}},
      {{{236, 242, 239}, {169, 195, 203}, {66, 109, 114}, {113, 141, 158}, {225, 235, 234}, {115, 155, 190},
        {132, 155, 181}}},
      {{{219, 190, 123}, {178, 151, 88}, {125, 140, 75}, {162, 124, 80}, {242, 216, 160}, {164, 189, 177},
        {161, 140, 112}}},
  }};
  // The stage's numeric value picks the row, so the rows must stay in the order of the enum and a
  // new stage needs a row of its own.
  const Row& row = table[std::size_t(stage)];
  // Same order as the columns of the table; moving one without the other swaps colours silently.
  QColor* fields[] = {&earth, &shoulder, &foliage, &rock, &horizon, &zenith, &haze};
  for (std::size_t i = 0; i < row.size(); ++i) *fields[i] = srgb(row[i][0], row[i][1], row[i][2]);
}

const std::array<QColor, 6>& paintColors() {
  static const std::array<QColor, 6> colors{srgb(36, 142, 152), srgb(222, 113, 67),  srgb(115, 158, 121),
                                            srgb(181, 75, 89),  srgb(218, 182, 83), srgb(80, 108, 168)};
  return colors;
}

QColor systemColor(SystemColor color) {
  switch (color) {
    case SystemColor::red: return srgb(255, 59, 48);
    case SystemColor::orange: return srgb(255, 149, 0);
    case SystemColor::gray: return srgb(142, 142, 147);
    case SystemColor::brown: return srgb(162, 132, 94);
    case SystemColor::cyan: return srgb(50, 173, 230);
    case SystemColor::mint: return srgb(0, 199, 190);
    case SystemColor::teal: return srgb(48, 176, 199);
  }
  // Reached only by a value outside the enum, as each named colour returns above.
  return srgb(0, 0, 0);
}

// The result is opaque whatever alpha the inputs have. `f` isn't clamped, so callers keep it
// within 0 ... 1; a red of 100 and one of 200 at 0.25 give about 125.
QColor blend(const QColor& first, const QColor& second, double f) {
  return QColor::fromRgbF(float((1 - f) * first.redF() + f * second.redF()),
                          float((1 - f) * first.greenF() + f * second.greenF()),
                          float((1 - f) * first.blueF() + f * second.blueF()));
}

QVector3D rgb(const QColor& color) { return {color.redF(), color.greenF(), color.blueF()}; }

QImage skyImage(RallyStage stage) {
  const Palette palette(stage);
  const QColor horizonTone = blend(palette.horizon, srgb(244, 166, 105), 0.38);
  const QColor zenithTone = blend(palette.zenith, srgb(36, 54, 83), 0.66);
  Drawing drawing(512, 256);
  QPainter& p = drawing.painter;
  // Runs upward from the bottom edge: haze at the foot, the horizon tone at 30% and the flat
  // zenith tone from 65% up.
  QLinearGradient gradient(0, 0, 0, 256);
  gradient.setColorAt(0, palette.haze);
  gradient.setColorAt(0.3, horizonTone);
  gradient.setColorAt(0.65, zenithTone);
  gradient.setColorAt(1.0, zenithTone);
  p.fillRect(QRectF(0, 0, 512, 256), gradient);

  p.setPen(Qt::NoPen);
  QColor cloud = srgb(255, 247, 228);
  cloud.setAlphaF(0.12f);
  p.setBrush(cloud);
  // Thin streaks starting at x = -50, 104, 258 and 412; the first and last run over the sides and
  // are cut off there.
  for (int i = 0; i < 4; ++i) p.drawEllipse(QRectF(-50 + 154 * i, 185 + 25 * std::sin(2.0 * i), 180, 5));

  const double amplitude = ridgeAmplitude(stage);
  // Painted back to front: each ridge sits 17 pixels lower than the one before and covers its
  // foot, and its tint moves from haze toward rock by 0.15, 0.27 and then 0.39.
  for (int j = 0; j < 3; ++j) {
    QPainterPath ridge({0, 0});
    for (int k = 0; k <= 64; ++k)
      ridge.lineTo(8 * k, 79 - 17 * j + 16 * std::sin(2 * j + 0.31 * k) + amplitude * std::cos(1.2 * k));
    ridge.lineTo(512, 0);
    ridge.closeSubpath();
    p.fillPath(ridge, blend(palette.haze, palette.rock, std::min(0.15 + 0.12 * j, 1.0)));
  }
  return drawing.finish();
}

QImage cliffImage(RallyStage stage) {
  const Palette palette(stage);
  Drawing drawing(32, 64);
  QPainter& p = drawing.painter;
  p.fillRect(QRectF(0, 0, 32, 64), palette.rock);
  for (int i = 0; i < 9; ++i) {
    const QColor band = blend(palette.rock, i % 3 == 0 ? palette.earth : palette.shoulder, 0.3);
    QPainterPath path({0, 7.0 * i});
    // The wave swings by 1.6 pixels at most, less than the band's 3, so this lower edge never
    // crosses the straight upper one. Over the full width it turns 0.78 * 8 = 6.24 radians, nearly
    // a whole period, so the left and right edges almost meet when the texture repeats.
    for (int k = 0; k <= 8; ++k) path.lineTo(4 * k, 7 * i + 1.6 * std::sin(i + 0.78 * k));
    path.lineTo(32, 7 * i + 3);
    path.lineTo(0, 7 * i + 3);
    path.closeSubpath();
    p.fillPath(path, band);
  }
  return drawing.finish();
}

QImage paintImage(int index) {
  const QColor cream = srgb(246, 233, 205);
  QColor dark = srgb(25, 49, 58);
  dark.setAlphaF(0.32f);
  Drawing drawing(64, 64);
  QPainter& p = drawing.painter;
  // Hard-edged fills, as the paint is a texture of flat areas.
  p.setRenderHint(QPainter::Antialiasing, false);
  // C++ keeps the sign of the dividend in `%`, so the second step brings negative indices back
  // into range: -1 becomes 5, and 6 becomes 0.
  p.fillRect(QRectF(0, 0, 64, 64), paintColors()[std::size_t(((index % 6) + 6) % 6)]);
  p.fillRect(QRectF(15, 0, 10, 64), cream);
  p.fillRect(QRectF(28, 0, 2, 64), cream);
  // Translucent, so it must come after the paint and the cream stripes, which it darkens rather
  // than replaces.
  for (const QRectF& r : {QRectF(0, 0, 64, 3), QRectF(0, 61, 64, 3), QRectF(40, 12, 14, 2), QRectF(40, 16, 14, 2),
                          QRectF(40, 20, 14, 2), QRectF(40, 24, 14, 2)})
    p.fillRect(r, dark);

  char number[16];
  // Index 0 gives "01" and index 9 gives "10". The buffer has room for any `int`.
  std::snprintf(number, sizeof number, "%02d", index + 1);
  // Text runs top-down, so it is set without the flip: its box's bottom
  // edge sits at y = 36 from the bottom.
  p.resetTransform();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Pixels of the texture, which the scene scales; not layout points.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  font.setWeight(QFont::ExtraBold);
  p.setFont(font);
  p.setPen(cream);
  const QFontMetricsF metrics(font);
  // `drawText` takes the baseline, not the box's bottom. That bottom is 64 - 36 = 28 pixels from
  // the top, so with a descent of 3 the baseline lands at 25.
  p.drawText(QPointF(38, 64 - 36 - metrics.descent()), QString::fromLatin1(number));
  return drawing.finish();
}

QImage glowImage() {
  Drawing drawing(32, 32);
  QRadialGradient gradient(QPointF(16, 16), 16);
  gradient.setColorAt(0, QColor(255, 255, 255, 255));
  // Alpha reaches zero at radius 16, exactly where the ellipse ends, so the disc shows no rim.
  gradient.setColorAt(1, QColor(255, 255, 255, 0));
  drawing.painter.setPen(Qt::NoPen);
  drawing.painter.setBrush(gradient);
  drawing.painter.drawEllipse(QRectF(0, 0, 32, 32));
  return drawing.finish();
}

QImage contactImage() {
  Drawing drawing(32, 32);
  drawing.painter.setPen(Qt::NoPen);
  // Stacked squares grow from 10 to 32 pixels a side. The centre lies under all twelve and gathers
  // an opacity of about 0.37, while the outermost border gets a single layer of about 0.05, which
  // makes the soft edge.
  for (int i = 1; i <= 12; ++i) {
    QColor shade(0, 0, 0);
    shade.setAlphaF(float(0.025 + 0.002 * i));
    drawing.painter.setBrush(shade);
    drawing.painter.drawRoundedRect(QRectF(12 - i, 12 - i, 8 + 2 * i, 8 + 2 * i), 6, 6);
  }
  return drawing.finish();
}

namespace {

double ringRadius(int r) { return skylineRadii[r]; }

// Ring r's top at vertex k (of 0 ... 64).
double ringTop(RallyStage stage, int r, int k) {
  // Angles enter as whole multiples, 7a and 13a, so vertex 64 repeats the height of vertex 0 and
  // the ring closes without a step. Example: the canyon's outer ring at k = 0 is (14 + 0.4 * 24) *
  // 0.25 = 5.9 high.
  const double amplitude = skylineAmplitude(stage);
  const double a = k * pi / 32;
  return (14 - 15 * r + amplitude * std::sin(7 * a + r) + 0.4 * amplitude * std::cos(13 * a)) * 0.25;
}

constexpr double ringFoot = -180;
// How far the cuts reach into what covers them, so no seam opens.
constexpr double cutOverlap = 1;

}  // namespace

std::shared_ptr<SceneNode> skyline(RallyStage stage) {
  const Palette palette(stage);
  auto container = SceneNode::make();
  // Both rings share their vertices' directions from the centre, so the
  // inner one hides the outer one below the inner top scaled out to the
  // outer radius.
  double innerLowest = ringTop(stage, 1, 0);
  for (int k = 1; k <= 64; ++k) innerLowest = std::min(innerLowest, ringTop(stage, 1, k));
  for (int r = 0; r < 2; ++r) {
    const double radius = ringRadius(r);
    // The outer ring takes less rock and more haze than the inner one, so it reads as farther
    // away.
    const QVector3D top = rgb(blend(palette.haze, palette.rock, r == 0 ? 0.35 : 0.55));
    const QVector3D bottom = rgb(palette.haze);
    auto geometry = SceneGeometry::make();
    // Each direction adds a top and then a foot vertex, at indices 2k and 2k + 1. Direction 64
    // repeats direction 0, so the triangles below need no wrap-around.
    for (int k = 0; k <= 64; ++k) {
      const double a = k * pi / 32;
      const double h = ringTop(stage, r, k);
      geometry->positions.emplace_back(float(radius * std::sin(a)), float(h), float(radius * std::cos(a)));
      geometry->positions.emplace_back(float(radius * std::sin(a)), float(ringFoot), float(radius * std::cos(a)));
      geometry->colors.emplace_back(top, 1.0f);
      geometry->colors.emplace_back(bottom, 1.0f);
    }
    std::vector<std::uint32_t> indices;
    for (std::uint32_t k = 0; k < 64; ++k)
      indices.insert(indices.end(), {2 * k, 2 * k + 1, 2 * k + 2, 2 * k + 1, 2 * k + 3, 2 * k + 2});
    geometry->elements.push_back({ScenePrimitiveType::triangles, std::move(indices)});
    auto material = std::make_shared<SceneMaterial>();
    material->lightingModel = SceneLightingModel::constant;
    material->doubleSided = true;
    // The rings are only 85 and 90 units from the eye; depth written here would hide anything
    // drawn later that lies beyond them.
    material->writesToDepthBuffer = false;
    geometry->materials.push_back(material);
    auto ring = SceneNode::make(geometry);
    // With no depth written between the rings, the order alone puts the inner one (-19) over the
    // outer one (-20).
    ring->renderingOrder = -20 + r;
    // Scales a height along the line of sight from one ring to the other: an inner low point of 2
    // meets the outer ring at 2 * 90 / 85 = 2.12, and the overlap lowers the cut to 1.12.
    if (r == 0) ring->hiddenBelow = float(innerLowest * ringRadius(0) / ringRadius(1) - cutOverlap);
    container->addChild(ring);
  }
  return container;
}

std::shared_ptr<SceneNode> skyShape(RallyStage stage) {
  // A wall on the inner ring's chords from just below its top up to a roof
  // cone, and a cone under its foot; every direction above the top or below
  // the foot meets one of them, well inside the far plane.
  const double radius = ringRadius(1);
  constexpr float wallTop = 480, roof = 600, floor = -300;
  auto geometry = SceneGeometry::make();
  for (int k = 0; k <= 64; ++k) {
    const double a = k * pi / 32;
    const float x = float(radius * std::sin(a)), z = float(radius * std::cos(a));
    // Three vertices for each direction, at 3k, 3k + 1 and 3k + 2: the wall's lower edge, the
    // wall's top and the rim of the floor cone. The overlap pushes the first down and the last up,
    // both into the inner ring.
    geometry->positions.emplace_back(x, float(ringTop(stage, 1, k) - cutOverlap), z);
    geometry->positions.emplace_back(x, wallTop, z);
    geometry->positions.emplace_back(x, float(ringFoot + cutOverlap), z);
  }
  // Read before the apexes are added, so it is the roof's index, 65 * 3 = 195, and the floor's
  // apex follows at 196.
  const auto roofApex = std::uint32_t(geometry->positions.size());
  geometry->positions.emplace_back(0.0f, roof, 0.0f);
  geometry->positions.emplace_back(0.0f, floor, 0.0f);
  std::vector<std::uint32_t> indices;
  for (std::uint32_t k = 0; k < 64; ++k) {
    const std::uint32_t v = 3 * k, w = 3 * (k + 1);
    // Two triangles for the wall, one up to the roof's apex and one down to the floor's.
    indices.insert(indices.end(), {v, v + 1, w, v + 1, w + 1, w, v + 1, roofApex, w + 1, v + 2, w + 2, roofApex + 1});
  }
  geometry->elements.push_back({ScenePrimitiveType::triangles, std::move(indices)});
  return SceneNode::make(geometry);
}

}  // namespace Orvanta::Rally::RallyArt
