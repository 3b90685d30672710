#pragma once
// The small builders every rally model shares: the one material recipe,
// boxes, cylinders and rods between two points. Main thread only.
#include <QColor>
#include <QVector3D>

#include <memory>

namespace Orvanta {
class SceneNode;
struct SceneGeometry;
struct SceneMaterial;
}  // namespace Orvanta

namespace Orvanta::Rally {

// Diffuse `color`, Blinn (or constant), a faint white highlight.
std::shared_ptr<SceneMaterial> rallyMaterial(const QColor& color, bool constant = false);
// A white level (alpha 1).
QColor rallyWhite(double level);

// Every element of `geometry` takes `material`.
std::shared_ptr<SceneNode> rallyShapeNode(std::shared_ptr<SceneGeometry> geometry,
                                          std::shared_ptr<SceneMaterial> material, QVector3D position = {});
std::shared_ptr<SceneNode> rallyBox(QVector3D size, QVector3D position, std::shared_ptr<SceneMaterial> material);
// A cylinder of `radius` from `from` to `to`, turned by the shortest arc from +y.
std::shared_ptr<SceneNode> rallyRod(double radius, QVector3D from, QVector3D to,
                                    std::shared_ptr<SceneMaterial> material, int segments = 6);
// Stretches a unit-height cylinder between two points.
void placeRallyRod(SceneNode& node, QVector3D from, QVector3D to);

}  // namespace Orvanta::Rally
