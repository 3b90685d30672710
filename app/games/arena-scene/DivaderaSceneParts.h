#pragma once
// The small pieces the arena's scenery, figures and effects are built
// from: a six-vertex octahedron, the lit surface and additive glow
// materials, and a stage's sky gradient. Each call makes a new object
// for its caller; nothing is cached. Called while a scene is built, never
// per frame.
//
// Thread: main thread (or any, for the image).
#include <QImage>

#include <cstdint>
#include <memory>

#include "app/games/arena-engine/DivaderaRecords.h"
#include "app/platform/scene/SceneGeometry.h"

namespace Orvanta::Arena {

// The arena's colours are 0xRRGGBB, alpha 1.
QColor arenaColor(std::uint32_t rgb);

// Six vertices and eight triangles in one element; positions only, no
// material (callers set the first).
std::shared_ptr<SceneGeometry> makeOctahedron(float radius);

// Blinn, a faint highlight; glows in its own colour only when emission > 0.
std::shared_ptr<SceneMaterial> makeSurfaceMaterial(std::uint32_t rgb, double emission);

// Unlit, double-sided, additive and not written to depth.
std::shared_ptr<SceneMaterial> makeGlowMaterial(std::uint32_t rgb);

// 8 × 256, row 0 the stage's top colour, row 255 its bottom colour.
QImage makeSkyGradient(DivaderaStage stage);

}  // namespace Orvanta::Arena
