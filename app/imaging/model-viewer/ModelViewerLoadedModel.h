#pragma once
// One prepared model: the root of its node tree (a file's already centred and
// scaled into a cube of edge 2 around the origin; the example's the box node
// itself), the one neutral material every geometry of it uses, its name and
// its counts. Fixed once made: presentations show clones of `node`, which
// share its geometry and material, so the material's fill mode (set by the
// model) changes every presentation at once.
//
// Made on the loader's worker and then handed to the main thread, the only
// place that changes it afterwards; the surfaces' frame threads read its
// nodes and geometry (never its material) to clone them.
#include <QString>
#include <QVector3D>

#include <memory>
#include <vector>

#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta {

struct ModelViewerLoadedModel {
  std::shared_ptr<SceneNode> node;
  std::shared_ptr<SceneMaterial> material;
  QString name;
  int vertices = 0;
  int triangles = 0;
};

// A new material: diffuse white 0.78, specular white 0.18, Blinn, double-sided.
std::shared_ptr<SceneMaterial> makeNeutralMaterial();

// The generated example: a 1.5 box chamfered by 0.06 named "Example cube".
std::shared_ptr<ModelViewerLoadedModel> makeExampleModel();

// The root that fits `container` (bounds `minimum`...`maximum`) into a cube
// of edge 2 around the origin: the container moved by minus the centre, the
// root scaled by 2 / the largest extent.
std::shared_ptr<SceneNode> makeFittedRoot(const std::shared_ptr<SceneNode>& container, const QVector3D& minimum,
                                          const QVector3D& maximum);

// Finite, above 1e-10 and below 1e12 (single precision): the largest extent.
bool hasViewableExtent(const QVector3D& minimum, const QVector3D& maximum);

// A mesh of separate facets (three positions each, one flat normal per
// position) as a fitted model with one 0, 1, 2, ... triangle element.
std::shared_ptr<ModelViewerLoadedModel> makeFacetModel(std::vector<QVector3D> positions,
                                                       std::vector<QVector3D> normals, const QVector3D& minimum,
                                                       const QVector3D& maximum, const QString& name);

}  // namespace Orvanta
