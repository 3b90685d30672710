/*
 * Computes geometry, materials and one mask image from formulas alone; nothing is loaded or kept
 * between calls. Each geometry maker fills positions first, then index elements that refer to them
 * by vertex number, then materials. The rock is lit, so it carries one normal per face, while
 * ridges and stars use constant lighting and carry none. The scatter comes from sines and
 * remainders of the loop index, so changing one factor rearranges the whole shape.
 */
#include "app/games/arena-scene/DivaderaStageArt.h"

#include <array>
#include <cmath>
#include <numbers>

#include "app/games/arena-scene/DivaderaSceneParts.h"

namespace Orvanta::Arena {

namespace {

std::shared_ptr<SceneMaterial> artMaterial(std::uint32_t rgb, SceneLightingModel model, double specular) {
  auto material = std::make_shared<SceneMaterial>();
  material->diffuse = arenaColor(rgb);
  material->lightingModel = model;
  const auto level = static_cast<float>(specular);
  material->specular = QColor::fromRgbF(level, level, level);
  material->shininess = 0.2;
  return material;
}

// Splits 0xRRGGBB into floats from 0 to 1: 0xFF0000 becomes (1, 0, 0, 1).
QVector4D vertexColor(std::uint32_t rgb) {
  const QColor c = arenaColor(rgb);
  return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()), 1.0f};
}

}  // namespace

// Lays three rings of 12 points from top to bottom, then closes them wedge by wedge. A wedge is
// two quads, one top triangle and one tip triangle: 6 triangles, 18 vertices, and 12 wedges make
// the 216. The height must exceed about 1.02, or the middle ring at -0.44 · height would rise
// above the top ring at -0.45.
std::shared_ptr<SceneGeometry> makeRockGeometry(std::uint32_t rgb, int seed, double width, double depth,
                                                double height) {
  constexpr int segments = 12;
  constexpr std::array<double, 3> ringScale{1.0, 0.88, 0.34};
  std::array<QVector3D, 3 * segments> ring;
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; i < segments; ++i) {
      const double theta = 2 * std::numbers::pi * i / segments;
      // Depends on the column i but not on the ring, so the three points of a column move in or
      // out together. It stays within 0.87 to 1.13, which puts the top ring's radius along x at
      // 0.46 to 0.60 of the width.
      const double jitter = 1 + 0.13 * std::sin(13.0 * seed + 7.0 * i);
      const double scale = jitter * 0.53 * ringScale[r];
      // The lowest ring lies between 0.72 and 1.0 of the height, so it can reach the tip's level
      // but not pass it.
      const double y = r == 0 ? -0.45 : r == 1 ? -0.44 * height : -height * (0.86 + 0.14 * std::sin(seed + 3.0 * i));
      ring[segments * r + i] = QVector3D(static_cast<float>(scale * width * std::cos(theta)), static_cast<float>(y),
                                         static_cast<float>(scale * depth * std::sin(theta)));
    }
  }
  const QVector3D top(0, -0.45f, 0);
  const QVector3D tip(0, static_cast<float>(-height), 0);
  auto geometry = SceneGeometry::make();
  geometry->positions.reserve(216);
  geometry->normals.reserve(216);
  // Copies its corners instead of sharing them, since each face needs its own normal for a hard
  // edge. The normal follows the corner order: swapping two corners would turn the face inward.
  const auto triangle = [&](QVector3D a, QVector3D b, QVector3D c) {
    const QVector3D normal = QVector3D::crossProduct(b - a, c - a).normalized();
    for (const QVector3D& p : {a, b, c}) {
      geometry->positions.push_back(p);
      geometry->normals.push_back(normal);
    }
  };
  for (int i = 0; i < segments; ++i) {
    // Wraps to 0 at i = 11, so the last wedge joins the first.
    const int n = (i + 1) % segments;
    const auto p = [&](int r, int k) { return ring[segments * r + k]; };
    const auto first = static_cast<std::uint32_t>(geometry->positions.size());
    triangle(p(0, i), p(0, n), p(1, i));
    triangle(p(0, n), p(1, n), p(1, i));
    triangle(p(1, i), p(1, n), p(2, i));
    triangle(p(1, n), p(2, n), p(2, i));
    triangle(p(0, i), top, p(0, n));
    triangle(p(2, i), p(2, n), tip);
    std::vector<std::uint32_t> indices(18);
    for (std::uint32_t k = 0; k < 18; ++k) indices[k] = first + k;
    geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
  }
  // The wedges take these in turn: dark, middle, bright.
  for (int k = 0; k < 3; ++k) {
    auto material = artMaterial(rgb, SceneLightingModel::blinn, 0.08);
    // Gives 0.7, 0.88 and 1.06.
    material->diffuseIntensity = 0.7 + 0.18 * k;
    geometry->materials.push_back(std::move(material));
  }
  return geometry;
}

std::shared_ptr<SceneGeometry> makeRidgeGeometry(std::uint32_t top, std::uint32_t base, int layer) {
  const double z = -65.0 - 20.0 * layer;
  auto geometry = SceneGeometry::make();
  std::vector<std::uint32_t> indices;
  for (int k = 0; k <= 32; ++k) {
    const double x = 6.0 * (k - 16);
    // Stays between -15 and -5, well above the foot at -140.
    const double crest = 3 * std::sin(1.7 * k + layer) + 2 * std::cos(0.7 * k) - 10;
    geometry->positions.emplace_back(static_cast<float>(x), static_cast<float>(crest), static_cast<float>(z));
    geometry->positions.emplace_back(static_cast<float>(x), -140.0f, static_cast<float>(z));
    geometry->colors.push_back(vertexColor(top));
    geometry->colors.push_back(vertexColor(base));
    // Column k owns vertices 2k (crest) and 2k + 1 (foot), and its quad borrows the next column's
    // two. The 33rd column therefore adds vertices but must not start a quad.
    if (k == 32) break;
    const auto v = static_cast<std::uint32_t>(2 * k);
    indices.insert(indices.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
  }
  geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
  auto material = artMaterial(0xFFFFFF, SceneLightingModel::constant, 0.15);
  material->doubleSided = true;
  geometry->materials.push_back(std::move(material));
  return geometry;
}

std::shared_ptr<SceneGeometry> makeStarFieldGeometry(std::uint32_t rgb) {
  auto geometry = SceneGeometry::make();
  std::vector<std::uint32_t> indices;
  for (int k = 0; k < 90; ++k) {
    const auto x = static_cast<float>(74 * std::sin(127.1 * k));
    const auto y = static_cast<float>(9 + 2.4 * (k % 19));
    const auto z = static_cast<float>(-72 - 4 * (k % 5));
    // Every eleventh star, nine of the 90, is the larger size.
    const float h = k % 11 == 0 ? 0.14f : 0.055f;
    const auto v = static_cast<std::uint32_t>(geometry->positions.size());
    geometry->positions.insert(geometry->positions.end(), {{x - h, y, z}, {x, y + h, z}, {x + h, y, z}, {x, y - h, z}});
    // The corners are left, top, right, bottom; both triangles run counter-clockwise seen from +z.
    indices.insert(indices.end(), {v, v + 2, v + 1, v, v + 3, v + 2});
  }
  geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
  auto material = artMaterial(rgb, SceneLightingModel::constant, 0.15);
  material->doubleSided = true;
  geometry->materials.push_back(std::move(material));
  return geometry;
}

QImage makeGlowImage() {
  QImage image(64, 64, QImage::Format_RGBA8888_Premultiplied);
  for (int r = 0; r < 64; ++r) {
    auto* row = image.scanLine(r);
    for (int c = 0; c < 64; ++c) {
      const double u = (c - 31.5) / 31.5;
      const double v = (r - 31.5) / 31.5;
      const double d = u * u + v * v;
      // Without the max, corners, where d reaches 2, would give a negative value that cannot be
      // cast to uchar. Halfway to an edge d is 0.25, so a is about 51; from d = 1 outward it is 0.
      const double a = std::pow(std::max(0.0, 1 - d), 3) * std::exp(-3 * d) * 255;
      const auto value = static_cast<uchar>(std::round(a));
      // Premultiplied white holds its opacity in all four channels.
      for (int k = 0; k < 4; ++k) row[4 * c + k] = value;
    }
  }
  return image;
}

}  // namespace Orvanta::Arena
