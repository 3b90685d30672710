#pragma once
// The procedural art of the arena's stages: the faceted rock under every
// platform and floating island, the two far ridge bands, the star field
// and the soft round glow the glow sprites mask with. The same arguments
// always give the same result: the irregular look comes from fixed sine
// formulas of an index and a seed.
//
// Thread: main thread (or any, for the image).
#include <QImage>

#include <cstdint>
#include <memory>

#include "app/platform/scene/SceneGeometry.h"

namespace Orvanta::Arena {

// Flat-shaded: 216 vertices with normals, one 18-index element per wedge
// (12) and three materials dark, middle and bright that the wedges take
// in turn. Its top face lies at y = -0.45, its tip at y = -height.
std::shared_ptr<SceneGeometry> makeRockGeometry(std::uint32_t rgb, int seed, double width, double depth,
                                                double height);

// One band across x = -96 … 96 at z = -65 - 20·layer, vertex-coloured
// from `top` at its crest to `base` at y = -140; 66 vertices.
std::shared_ptr<SceneGeometry> makeRidgeGeometry(std::uint32_t top, std::uint32_t base, int layer);

// 90 diamonds facing +z in a slab behind the arena; 360 vertices.
std::shared_ptr<SceneGeometry> makeStarFieldGeometry(std::uint32_t rgb);

// 64 × 64 premultiplied white whose opacity falls off from the centre.
QImage makeGlowImage();

}  // namespace Orvanta::Arena
