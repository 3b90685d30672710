#pragma once
// How a surface is shaded: the lighting model, colours, fill mode, blending
// and depth use. Shared by every geometry (and clone) that lists it, so a
// change (a fill mode, a tint) shows wherever it is used; main thread only.
#include <QColor>
#include <QImage>

namespace Orvanta {

enum class SceneLightingModel {
  blinn,     // ambient + diffuse + Blinn-Phong specular from the scene's lights
  constant,  // unlit: the diffuse colour as it is
};

enum class SceneFillMode { fill, lines };

// How a fragment is combined with what is already drawn.
enum class SceneBlendMode { alpha, add, subtract, multiply, screen, replace };

struct SceneMaterial {
  SceneLightingModel lightingModel = SceneLightingModel::blinn;
  QColor diffuse = Qt::white;
  // Scales the diffuse colour (not its alpha); above 1 brightens.
  double diffuseIntensity = 1.0;
  // When set, multiplies `diffuse`; texture coordinates start at the top left.
  QImage diffuseImage;
  bool repeatsDiffuseHorizontally = false;
  // When set, its alpha multiplies the surface's (a glow sprite's mask),
  // over the same texture coordinates.
  QImage transparentImage;
  QColor specular = Qt::black;
  // Specular exponent is 128 × shininess.
  double shininess = 1.0;
  QColor emission = Qt::black;
  double emissionIntensity = 1.0;
  // Tints the final colour.
  QColor multiply = Qt::white;
  // Multiplies the alpha, as the node's opacity does.
  double transparency = 1.0;
  SceneFillMode fillMode = SceneFillMode::fill;
  SceneBlendMode blendMode = SceneBlendMode::alpha;
  bool doubleSided = false;
  bool writesToDepthBuffer = true;
  bool readsFromDepthBuffer = true;

  // Drawn in the transparent pass (after every opaque surface, back to
  // front) whatever the node's opacity.
  bool needsBlending() const {
    return transparency < 1.0 || diffuse.alphaF() < 1.0 || blendMode == SceneBlendMode::add ||
           blendMode == SceneBlendMode::subtract || blendMode == SceneBlendMode::multiply ||
           blendMode == SceneBlendMode::screen || (!diffuseImage.isNull() && diffuseImage.hasAlphaChannel()) ||
           !transparentImage.isNull();
  }
};

}  // namespace Orvanta
