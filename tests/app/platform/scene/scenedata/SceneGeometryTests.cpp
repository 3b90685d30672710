// Geometry as data: index widths, materials per element, the built-in
// shapes' segment counts and outward-facing triangles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/platform/scene/SceneShapes.h"

namespace {

using namespace Orvanta;

TEST(SceneGeometryElements, IndicesAre16BitUntilOneDoesNotFit) {
  // 65,535 is the largest value two bytes hold. A single 65,536 widens the whole element to four
  // bytes per index, small values included. The primitive count follows the type: three indices
  // make one triangle, four make two lines.
  const auto small = SceneGeometryElement::make(ScenePrimitiveType::triangles, {0, 1, 65'535});
  EXPECT_EQ(small.bytesPerIndex(), 2);
  EXPECT_EQ(small.index(2), 65'535U);
  EXPECT_EQ(small.primitiveCount(), 1U);
  const auto large = SceneGeometryElement::make(ScenePrimitiveType::lines, {0, 65'536, 70'000, 3});
  EXPECT_EQ(large.bytesPerIndex(), 4);
  EXPECT_EQ(large.index(1), 65'536U);
  EXPECT_EQ(large.primitiveCount(), 2U);
}

TEST(SceneGeometryElements, ElementKTakesMaterialKModN) {
  auto geometry = SceneShapes::box(1, 1, 1);
  // Without materials there is nothing to take k modulo, and the answer is null.
  EXPECT_EQ(geometry->materialForElement(4), nullptr);
  auto a = std::make_shared<SceneMaterial>();
  auto b = std::make_shared<SceneMaterial>();
  geometry->materials = {a, b};
  for (std::size_t k = 0; k < geometry->elements.size(); ++k) {
    EXPECT_EQ(geometry->materialForElement(k), k % 2 == 0 ? a : b) << "element " << k;
  }
  // A copy's materials change alone; its mesh is the same.
  auto copy = geometry->copy();
  // Replaces the copy's first material with b; the original must still answer a, so the two cannot
  // share one material list.
  copy->setFirstMaterial(b);
  EXPECT_EQ(geometry->firstMaterial(), a);
  EXPECT_EQ(copy->positions.size(), geometry->positions.size());
}

// One row of the shape table. The length of `trianglesPerElement` also fixes how many elements the
// shape must have.
struct ShapeCase {
  std::string name;
  std::function<std::shared_ptr<SceneGeometry>()> make;
  std::vector<std::size_t> trianglesPerElement;
  // The point a face's outward normal points away from: the nearest point
  // of the shape's core (the centre, or the torus's ring).
  std::function<QVector3D(const QVector3D&)> core = [](const QVector3D&) { return QVector3D(); };
};

std::size_t triangleCount(const SceneGeometryElement& element) { return element.primitiveCount(); }

TEST(SceneShapesTable, SegmentCountsAndEveryTriangleFacingOutward) {
  // The sphere has 12 segments around and 6 from pole to pole, two triangles a cell, less the 12
  // that collapse at each pole: 144 − 24 = 120. The cone's zero-radius end keeps its element but
  // has no triangles. The torus measures from its ring, because on the inner side outward points
  // towards the centre.
  const std::vector<ShapeCase> cases = {
      {"box", [] { return SceneShapes::box(1.5, 1, 2); }, {2, 2, 2, 2, 2, 2}},
      // Two steps of each face across each chamfer, one across the flat part.
      {"chamfered box", [] { return SceneShapes::box(1.5, 1.5, 1.5, 0.06, 4); }, {50, 50, 50, 50, 50, 50}},
      {"sphere of 12 segments", [] { return SceneShapes::sphere(3.6, 12); }, {12 * 6 * 2 - 2 * 12}},
      {"cylinder of 8 radial segments", [] { return SceneShapes::cylinder(0.14, 0.65, 8); }, {16, 8, 8}},
      {"cone of 3 radial segments", [] { return SceneShapes::cone(0, 0.075, 1, 3); }, {6, 0, 3}},
      {"plane", [] { return SceneShapes::plane(1, 0.7); }, {2}},
      {"pyramid", [] { return SceneShapes::pyramid(0.4, 0.5, 0.3); }, {6},
       [](const QVector3D&) { return QVector3D(0, 0.125F, 0); }},
      {"torus", [] { return SceneShapes::torus(3.8, 0.065, 32, 6); }, {32 * 6 * 2},
       [](const QVector3D& p) { return QVector3D(p.x(), 0, p.z()).normalized() * 3.8F; }},
  };
  for (const ShapeCase& shape : cases) {
    SCOPED_TRACE(shape.name);
    const auto geometry = shape.make();
    ASSERT_EQ(geometry->elements.size(), shape.trianglesPerElement.size());
    ASSERT_EQ(geometry->normals.size(), geometry->positions.size());
    ASSERT_EQ(geometry->textureCoordinates.size(), geometry->positions.size());
    for (std::size_t k = 0; k < geometry->elements.size(); ++k) {
      const SceneGeometryElement& element = geometry->elements[k];
      EXPECT_EQ(triangleCount(element), shape.trianglesPerElement[k]) << "element " << k;
      for (std::size_t t = 0; t < element.primitiveCount(); ++t) {
        const QVector3D a = geometry->positions[element.index(3 * t)];
        const QVector3D b = geometry->positions[element.index(3 * t + 1)];
        const QVector3D c = geometry->positions[element.index(3 * t + 2)];
        const QVector3D face = QVector3D::crossProduct(b - a, c - a);
        // A triangle without area has a zero cross product, so the dot products below would fail
        // although it faces nowhere.
        if (face.lengthSquared() < 1e-14F) continue;
        const QVector3D centroid = (a + b + c) / 3.0F;
        // The plane passes through its own core, so centroid minus core would lie within it and
        // give a dot product of zero. Its front is taken as +z instead.
        const QVector3D outward = shape.name == "plane" ? QVector3D(0, 0, 1) : centroid - shape.core(centroid);
        ASSERT_GT(QVector3D::dotProduct(face, outward), 0.0F) << "element " << k << " triangle " << t;
        // Lighting uses the stored normals, which could point inward even where the winding is
        // right, so the first corner's normal is compared with the face.
        const QVector3D normal = geometry->normals[element.index(3 * t)];
        ASSERT_GT(QVector3D::dotProduct(normal, face), 0.0F) << "element " << k << " triangle " << t;
      }
    }
    const auto [low, high] = geometry->boundingBox();
    EXPECT_GT((high - low).length(), 0.0F);
  }
}

TEST(SceneShapesTable, AChamferedBoxKeepsItsSizeAndRoundsOnlyItsEdges) {
  const auto geometry = SceneShapes::box(1.5, 1.5, 1.5, 0.06, 5);
  const auto [low, high] = geometry->boundingBox();
  for (int axis = 0; axis < 3; ++axis) {
    // Half of 1.5. The chamfer has to be cut out of the box, not added around it.
    EXPECT_NEAR(low[axis], -0.75F, 1e-6F);
    EXPECT_NEAR(high[axis], 0.75F, 1e-6F);
  }
  // A corner vertex sits on the corner's sphere of radius 0.06, not at the cube's corner.
  const QVector3D corner(0.69F, 0.69F, 0.69F);
  for (const QVector3D& p : geometry->positions) {
    const float distance = (p - corner).length();
    // Vertices past 0.69 = 0.75 − 0.06 on all three axes belong to the rounded corner. A sharp
    // corner at 0.75 would be 0.06 × √3, about 0.104, from the sphere's centre and fail.
    if (p.x() > 0.69F && p.y() > 0.69F && p.z() > 0.69F) EXPECT_NEAR(distance, 0.06F, 1e-5F);
  }
}

}  // namespace
