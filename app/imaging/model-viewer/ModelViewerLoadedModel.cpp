/*
 * Builds loaded models from a generated box or from loose facets, each with a new neutral
 * material, and holds the fitting step that imported trees use too. Fitting divides by the largest
 * extent, so bounds have to pass hasViewableExtent before they reach makeFittedRoot or
 * makeFacetModel. The example skips the fitting and keeps its own size.
 */
#include "app/imaging/model-viewer/ModelViewerLoadedModel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/platform/scene/SceneShapes.h"

namespace Orvanta {

std::shared_ptr<SceneMaterial> makeNeutralMaterial() {
  auto material = std::make_shared<SceneMaterial>();
  material->lightingModel = SceneLightingModel::blinn;
  material->diffuse = QColor::fromRgbF(0.78F, 0.78F, 0.78F, 1.0F);
  material->specular = QColor::fromRgbF(0.18F, 0.18F, 0.18F, 1.0F);
  material->doubleSided = true;
  return material;
}

std::shared_ptr<ModelViewerLoadedModel> makeExampleModel() {
  auto material = makeNeutralMaterial();
  auto box = SceneShapes::box(1.5, 1.5, 1.5, 0.06);
  box->materials = {material};
  auto model = std::make_shared<ModelViewerLoadedModel>();
  model->node = SceneNode::make(box);
  model->material = material;
  model->name = QCoreApplication::translate("ModelViewer", "Example cube");
  model->vertices = static_cast<int>(box->positions.size());
  model->triangles = std::accumulate(box->elements.begin(), box->elements.end(), 0,
                                     [](int sum, const SceneGeometryElement& element) {
                                       return sum + static_cast<int>(element.primitiveCount());
                                     });
  return model;
}

namespace {

float largestExtent(const QVector3D& minimum, const QVector3D& maximum) {
  const QVector3D extent = maximum - minimum;
  return std::max({extent.x(), extent.y(), extent.z()});
}

}  // namespace

bool hasViewableExtent(const QVector3D& minimum, const QVector3D& maximum) {
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(minimum[axis]) || !std::isfinite(maximum[axis])) return false;
  }
  // Two finite corners can still lie so far apart that their difference overflows, so the extent
  // is tested again. Only the largest axis counts: a flat 2 x 3 x 0 mesh passes.
  const float largest = largestExtent(minimum, maximum);
  return std::isfinite(largest) && largest > 1e-10F && largest < 1e12F;
}

std::shared_ptr<SceneNode> makeFittedRoot(const std::shared_ptr<SceneNode>& container, const QVector3D& minimum,
                                          const QVector3D& maximum) {
  // The move sits on the child and the scale on the parent, so points are centred first and scaled
  // after. With x from 10 to 14 as the largest extent, the container moves by -12 and the scale is
  // 0.5, which takes 14 to 1 and 10 to -1.
  container->position = -(minimum + (maximum - minimum) / 2.0F);
  auto root = SceneNode::make();
  const float scale = 2.0F / largestExtent(minimum, maximum);
  root->scale = {scale, scale, scale};
  root->addChild(container);
  return root;
}

std::shared_ptr<ModelViewerLoadedModel> makeFacetModel(std::vector<QVector3D> positions,
                                                       std::vector<QVector3D> normals, const QVector3D& minimum,
                                                       const QVector3D& maximum, const QString& name) {
  auto geometry = SceneGeometry::make();
  // Sized before `positions` is moved from below; the counts further down read the geometry's
  // vector for the same reason.
  std::vector<std::uint32_t> indices(positions.size());
  std::iota(indices.begin(), indices.end(), 0U);
  geometry->positions = std::move(positions);
  geometry->normals = std::move(normals);
  geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
  auto material = makeNeutralMaterial();
  geometry->materials = {material};
  auto model = std::make_shared<ModelViewerLoadedModel>();
  model->vertices = static_cast<int>(geometry->positions.size());
  model->triangles = model->vertices / 3;
  model->node = makeFittedRoot(SceneNode::make(geometry), minimum, maximum);
  model->material = material;
  model->name = name;
  return model;
}

}  // namespace Orvanta
