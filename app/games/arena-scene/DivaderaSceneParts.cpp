/*
 * Makes the basic pieces of the arena's look: colours, the octahedron, two kinds of material and
 * the sky image. The shapes, materials and images are new on each call, so a caller may change its
 * own without altering another's.
 */
#include "app/games/arena-scene/DivaderaSceneParts.h"

namespace Orvanta::Arena {

// Takes one byte per channel, so 0xFFAD54 becomes 255, 173, 84. Bits above the lowest 24 are
// ignored and the colour is opaque.
QColor arenaColor(std::uint32_t rgb) { return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::shared_ptr<SceneGeometry> makeOctahedron(float r) {
  auto geometry = SceneGeometry::make();
  geometry->positions = {{0, r, 0}, {-r, 0, 0}, {0, 0, r}, {r, 0, 0}, {0, 0, -r}, {0, -r, 0}};
  // Index 0 is the top and 5 the bottom; 1 to 4 run round the middle. The first four triangles
  // share the top, the last four the bottom, so reordering positions means rewriting these
  // indices.
  geometry->elements.push_back(SceneGeometryElement::make(
      ScenePrimitiveType::triangles, {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 5, 1, 2, 5, 2, 3, 5, 3, 4, 5, 4, 1}));
  return geometry;
}

std::shared_ptr<SceneMaterial> makeSurfaceMaterial(std::uint32_t rgb, double emission) {
  auto material = std::make_shared<SceneMaterial>();
  material->diffuse = arenaColor(rgb);
  material->lightingModel = SceneLightingModel::blinn;
  material->specular = QColor::fromRgbF(0.25f, 0.25f, 0.25f);
  material->shininess = 0.65;
  // At zero or below, the emission fields keep the defaults of SceneMaterial.
  if (emission > 0) {
    material->emission = material->diffuse;
    material->emissionIntensity = emission;
  }
  return material;
}

std::shared_ptr<SceneMaterial> makeGlowMaterial(std::uint32_t rgb) {
  auto material = std::make_shared<SceneMaterial>();
  material->lightingModel = SceneLightingModel::constant;
  material->diffuse = arenaColor(rgb);
  material->doubleSided = true;
  // Additive light should pile up where glows overlap; writing depth would let a nearer glow cut
  // out one drawn later behind it.
  material->writesToDepthBuffer = false;
  material->blendMode = SceneBlendMode::add;
  return material;
}

QImage makeSkyGradient(DivaderaStage stage) {
  struct Colours {
    std::uint32_t top, bottom;
  };
  const Colours colours = [stage] {
    switch (stage) {
      case DivaderaStage::grove: return Colours{0x081729, 0x397D88};
      case DivaderaStage::foundry: return Colours{0x11172C, 0x994F6A};
      // Leaves the switch for the colours returned below it, which also serve any value not
      // listed.
      case DivaderaStage::shrine: break;
    }
    return Colours{0x172C57, 0xD6989D};
  }();
  const QColor top = arenaColor(colours.top);
  const QColor bottom = arenaColor(colours.bottom);
  QImage image(8, 256, QImage::Format_RGBA8888);
  for (int y = 0; y < 256; ++y) {
    // Dividing by 255 makes the last row exactly the bottom colour. In the grove, row 51 gives t =
    // 0.2, so red goes from 8 towards 57 and reaches about 18.
    const double t = y / 255.0;
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    const QColor row = QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                                        static_cast<float>(mix(top.greenF(), bottom.greenF())),
                                        static_cast<float>(mix(top.blueF(), bottom.blueF())));
    for (int x = 0; x < 8; ++x) image.setPixelColor(x, y, row);
  }
  return image;
}

}  // namespace Orvanta::Arena
