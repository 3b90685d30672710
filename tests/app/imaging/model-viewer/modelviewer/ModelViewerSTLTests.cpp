// The viewer's own STL readers through the loader: the ASCII grammar and its
// bounds, the binary layout and its counts, the choice between the two for a
// "solid" header, and the meshes checked against admesh's reading.
#include <gtest/gtest.h>

#include <cmath>

#include "app/imaging/model-viewer/ModelViewerLoader.h"
#include "tests/app/imaging/model-viewer/modelviewer/ModelViewerFixtures.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest::Failures;
using OrvantaTest::LoadOutcome;


// A right triangle in the z = 0 plane, so it is never refused as collinear. The cases below reuse
// it wherever the facet itself is not what is being tested.
const std::string oneFacet = OrvantaTest::asciiFacet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});

// The body must end with a line feed, or "endsolid" would run on from its last line.
std::string solid(const std::string& body) { return "solid one\n" + body + "endsolid one\n"; }

// `line` padded with trailing spaces to `bytes`.
std::string paddedTo(std::string line, std::size_t bytes) {
  // The padding leaves out the line feed, which the callers append, so `bytes` is the length of
  // the line's content alone. A longer line would be cut here, not refused.
  line.resize(bytes, ' ');
  return line;
}

// The expected outcome lists failure, vertices and triangles in that order. A refused case gives
// only the failure and leaves both counts at their defaults, which the test still compares.
struct TextCase {
  const char* name;
  std::string text;
  LoadOutcome expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failing case would be printed as raw object bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class ASCIISTLCases : public ::testing::TestWithParam<TextCase> {};

// Each text is written to a real file and read through the loader, so the choice between ASCII and
// binary is exercised along with the grammar.
TEST_P(ASCIISTLCases, ReadOrRefused) {
  OrvantaTest::ModelFiles files;
  const LoadOutcome got = OrvantaTest::outcomeOf(files.write(QStringLiteral("case.stl"), GetParam().text));
  EXPECT_EQ(got.failure, GetParam().expected.failure);
  EXPECT_EQ(got.vertices, GetParam().expected.vertices);
  EXPECT_EQ(got.triangles, GetParam().expected.triangles);
}

// Facets share no vertices, so two triangles with common corners still count 6. A line may hold
// 1,024 bytes without its line feed; a carriage return counts, so 1,024 and "\r" make 1,025 and
// are refused. The component 1e39 is refused because a float ends near 3.4e38. Read as binary, the
// indented text has its count in bytes 80 to 83: even a line feed as the top byte gives at least
// 167,772,160 facets. A file that ends before "endsolid" is empty, not invalid. Case names become
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ASCIISTLCases,
    ::testing::Values(
        TextCase{"oneFacetStatedNormalIgnored", solid(oneFacet), {std::nullopt, 3, 1}},
        TextCase{"tabsBlankLinesAndCRLF",
                 "solid  x\r\n\r\n" + OrvantaTest::asciiFacet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "\r\n") +
                     "\n   \t\nendsolid\r\n",
                 {std::nullopt, 3, 1}},
        TextCase{"lastLineWithoutLineFeed", "solid\n" + oneFacet + "endsolid", {std::nullopt, 3, 1}},
        TextCase{"twoSolidsMakeOneMesh", solid(oneFacet) + solid(oneFacet), {std::nullopt, 6, 2}},
        TextCase{"flatModel", solid(oneFacet + OrvantaTest::asciiFacet({{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}})),
                 {std::nullopt, 6, 2}},
        TextCase{"numbersWithSignsAndExponents",
                 solid("facet normal -0 +0 1e0\nouter loop\nvertex -1.5e-3 0 0\nvertex 2E+2 0 0\n"
                       "vertex 0 .5 0\nendloop\nendfacet\n"),
                 {std::nullopt, 3, 1}},
        TextCase{"capitalKeyword", "solid x\n" + oneFacet + "Endsolid\n", {invalid}},
        // Without "solid" as its first five bytes a file is binary: text makes a huge count.
        TextCase{"indentedSolidIsNotASCII", "\tsolid x\n" + oneFacet + "endsolid\n", {tooLarge}},
        TextCase{"capitalFacet", solid("FACET normal 0 0 0\nouter loop\n"), {invalid}},
        TextCase{"vertexWithTwoNumbers",
                 solid("facet normal 0 0 0\nouter loop\nvertex 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"),
                 {invalid}},
        TextCase{"vertexWithFourNumbers",
                 solid("facet normal 0 0 0\nouter loop\nvertex 0 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                       "endfacet\n"),
                 {invalid}},
        TextCase{"outerLoopWithThirdToken", solid("facet normal 0 0 0\nouter loop now\n"), {invalid}},
        TextCase{"componentBeyondSinglePrecision",
                 solid("facet normal 0 0 0\nouter loop\nvertex 1e39 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                       "endfacet\n"),
                 {invalid}},
        TextCase{"notANumber",
                 solid("facet normal 0 0 0\nouter loop\nvertex nan 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                       "endfacet\n"),
                 {invalid}},
        TextCase{"trailingJunkInNumber", solid("facet normal 0 0 0x\n"), {invalid}},
        TextCase{"collinearFacet", solid(OrvantaTest::asciiFacet({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}})), {invalid}},
        TextCase{"notASCII", solid("facet normal 0 0 0 \xC3\xA9\n"), {invalid}},
        TextCase{"stopsAfterEndfacet", "solid\n" + oneFacet, {empty}},
        TextCase{"endsInsideFacet", "solid\nfacet normal 0 0 0\nouter loop\n", {empty}},
        TextCase{"onlySolidAndEndsolid", "solid x\nendsolid x\n", {empty}},
        TextCase{"lineOf1024Bytes", paddedTo("solid", 1024) + "\n" + oneFacet + "endsolid\n", {std::nullopt, 3, 1}},
        TextCase{"lineOf1025Bytes", paddedTo("solid", 1025) + "\n" + oneFacet + "endsolid\n", {invalid}},
        TextCase{"unterminatedRestOf1025Bytes", solid(oneFacet) + paddedTo("solid", 1025), {invalid}},
        TextCase{"carriageReturnCountsInTheLine", paddedTo("solid", 1024) + "\r\n" + oneFacet + "endsolid\n",
                 {invalid}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ASCIISTLReader, LinesSplitAcrossChunksAreJoined) {
  // A facet line straddles the 65,536-byte chunk boundary.
  std::string text = "solid " + std::string(1000, 'n') + "\n";
  while (text.size() < ModelViewerSTLLimits::chunkBytes - 10) text += "\n";
  // The first line takes 1,007 bytes and the line feeds fill up to exactly 65,526, so the facet's
  // first ten bytes end one chunk and the rest opens the next. Blank lines can serve as filler
  // because the reader skips them.
  OrvantaTest::ModelFiles files;
  const LoadOutcome got = OrvantaTest::outcomeOf(files.write(QStringLiteral("split.stl"), text + oneFacet + "endsolid\n"));
  EXPECT_EQ(got.failure, std::nullopt);
  EXPECT_EQ(got.vertices, 3);
}

// At three vertices a facet, 83,333 facets make 249,999 vertices and one more would make 250,002.
// Both formats are tried on each side, because each has to keep the same limit.
TEST(STLFacetLimit, At83333FacetsReadAndOneMoreTooLarge) {
  OrvantaTest::ModelFiles files;
  EXPECT_EQ(OrvantaTest::outcomeOf(files.write(QStringLiteral("a.stl"), OrvantaTest::asciiSTL(83'333))).vertices, 249'999);
  EXPECT_EQ(OrvantaTest::outcomeOf(files.write(QStringLiteral("b.stl"), OrvantaTest::asciiSTL(83'334))).failure, tooLarge);
  const auto binary = OrvantaTest::outcomeOf(files.write(QStringLiteral("c.stl"), OrvantaTest::binarySTL("bin", 83'333, 83'333)));
  EXPECT_EQ(binary.failure, std::nullopt);
  EXPECT_EQ(binary.triangles, 83'333);
  // All 83,334 declared facets are really in this file, so the refusal comes from the limit and
  // not from missing data.
  EXPECT_EQ(OrvantaTest::outcomeOf(files.write(QStringLiteral("d.stl"), OrvantaTest::binarySTL("bin", 83'334, 83'334))).failure,
            tooLarge);
}

// The fixture takes the header text, the declared count and the number of facets actually written,
// so the last two can disagree. A file needs 84 bytes and 50 more for each facet: 13 declared
// facets need 734 bytes, but the 12 written give 684, hence invalid. The huge count is also past
// the end of its file yet must report tooLarge, so the limit is checked before the length. A count
// of zero is empty even with a facet's bytes behind it.
TEST(BinarySTL, CountsDecideBeforeAnythingIsRead) {
  struct Case {
    const char* name;
    std::string bytes;
    LoadOutcome expected;
  };
  const std::vector<Case> cases{
      {"twelveFacets", OrvantaTest::binarySTL("bin", 12, 12), {std::nullopt, 36, 12}},
      {"countZero", OrvantaTest::binarySTL("bin", 0, 1), {empty}},
      // Only the header is there: the count is refused before any allocation.
      {"hugeCountOnTinyFile", OrvantaTest::binarySTL("bin", 0xFFFFFFFFU, 0), {tooLarge}},
      {"countPastTheFile", OrvantaTest::binarySTL("bin", 13, 12), {invalid}},
      {"shortHeader", std::string(40, 'b'), {invalid}},
      // A "solid" header with the exact binary layout stays binary: 684 bytes.
      {"solidHeaderBinary684Bytes", OrvantaTest::binarySTL("solid binary", 12, 12), {std::nullopt, 36, 12}},
      // Cut by one byte, it is no longer that layout and goes to the ASCII reader.
      {"solidHeaderCutTo683Bytes", OrvantaTest::binarySTL("solid binary", 12, 12).substr(0, 683), {invalid}},
  };
  OrvantaTest::ModelFiles files;
  for (const auto& c : cases) {
    const LoadOutcome got = OrvantaTest::outcomeOf(files.write(QStringLiteral("case.stl"), c.bytes));
    EXPECT_EQ(got.failure, c.expected.failure) << c.name;
    EXPECT_EQ(got.vertices, c.expected.vertices) << c.name;
  }
  // Pins the fixture's size, 84 + 12 * 50, on which the case cut to 683 bytes depends: were the
  // fixture longer, that cut would no longer be the one-byte cut it stands for.
  EXPECT_EQ(OrvantaTest::binarySTL("solid binary", 12, 12).size(), 684U);
}

TEST(BinarySTL, NonFiniteVertexIsInvalid) {
  std::string bytes = OrvantaTest::binarySTL("bin", 2, 2);
  const float nan = std::nanf("");
  // Skips the 84 bytes of header and count, the first facet's 50 and the second facet's 12-byte
  // normal, landing at byte 146 on the x of that facet's first vertex. A bad value in the normal
  // would not test the vertex check. The copy goes through memcpy because the offset is not
  // aligned for a float.
  std::memcpy(bytes.data() + 84 + 50 + 12, &nan, 4);
  OrvantaTest::ModelFiles files;
  EXPECT_EQ(OrvantaTest::outcomeOf(files.write(QStringLiteral("nan.stl"), bytes)).failure, invalid);
}

// Our facets and bounds against admesh's reading of the same files.
TEST(STLAgainstAdmesh, FacetsAndBoundsAgree) {
  OrvantaTest::ModelFiles files;
  // The fixtures cover both formats and both line endings. The binary one, at 125,084 bytes, is
  // longer than one 65,536-byte chunk, and the largest sits exactly on the facet limit.
  const std::vector<std::pair<QString, std::string>> fixtures{
      {QStringLiteral("ascii.stl"), OrvantaTest::asciiSTL(1'500)},
      {QStringLiteral("crlf.stl"), OrvantaTest::asciiSTL(40, "\r\n")},
      {QStringLiteral("binary.stl"), OrvantaTest::binarySTL("bin", 2'500, 2'500)},
      {QStringLiteral("largest.stl"), OrvantaTest::binarySTL("bin", 83'333, 83'333)},
  };
  for (const auto& [name, bytes] : fixtures) {
    const QUrl url = files.write(name, bytes);
    // Both readers get the same file on disk. The assertions stop the test before an absent
    // reading or model would be dereferenced.
    const auto reading = OrvantaTest::admeshReading(files.path(name));
    ASSERT_TRUE(reading.has_value()) << name.toStdString();
    const auto loaded = loadModelFile(url, {});
    ASSERT_TRUE(loaded.has_value()) << name.toStdString();
    EXPECT_EQ((*loaded)->triangles, reading->facets) << name.toStdString();
    EXPECT_EQ((*loaded)->vertices, 3 * reading->facets) << name.toStdString();
    // This box is in the geometry's own coordinates, which are still those of the file; the
    // fitting is done by the node transforms. A box taken in world space could not be compared
    // with admesh's.
    const auto [minimum, maximum] = (*loaded)->node->children().front()->geometry->boundingBox();
    for (int axis = 0; axis < 3; ++axis) {
      // The bounds alternate minimum and maximum by axis, so y is at indices 2 and 3.
      EXPECT_NEAR(minimum[axis], reading->bounds[2 * axis], 1e-4) << name.toStdString() << " axis " << axis;
      EXPECT_NEAR(maximum[axis], reading->bounds[2 * axis + 1], 1e-4) << name.toStdString() << " axis " << axis;
    }
  }
}

TEST(STLModel, FittedIntoACubeOfEdgeTwoWithFlatNormals) {
  OrvantaTest::ModelFiles files;
  const auto loaded = loadModelFile(files.write(QStringLiteral("strip.stl"), OrvantaTest::asciiSTL(10)), {});
  ASSERT_TRUE(loaded.has_value());
  const auto& root = (*loaded)->node;
  const auto& geometry = root->children().front()->geometry;
  // Has to stop the test on a mismatch, since the loop below indexes the normals by position.
  ASSERT_EQ(geometry->normals.size(), geometry->positions.size());
  float largest = 0;
  // Starts inverted, low at 1e9 and high at -1e9, so the first vertex replaces both on every axis.
  QVector3D low(1e9F, 1e9F, 1e9F);
  QVector3D high = -low;
  for (std::size_t i = 0; i < geometry->positions.size(); ++i) {
    // The fit exists only in the transforms, so the positions have to be mapped to world space
    // before they are measured.
    const QVector3D world = root->children().front()->worldTransform().map(geometry->positions[i]);
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], world[axis]);
      high[axis] = std::max(high[axis], world[axis]);
    }
    EXPECT_NEAR(geometry->normals[i].length(), 1.0F, 1e-5F);
  }
  for (int axis = 0; axis < 3; ++axis) {
    // Every axis must be centred on the origin, but only the longest has to reach 2. A 10 by 4 by
    // 0 model, for example, would be scaled by 0.2 and span ±1, ±0.4 and 0.
    EXPECT_NEAR(low[axis], -high[axis], 1e-5F);
    largest = std::max(largest, high[axis] - low[axis]);
  }
  EXPECT_NEAR(largest, 2.0F, 1e-5F);
  // The material handed out with the model must be the very one its geometry draws with, so that a
  // change to it reaches the mesh.
  EXPECT_EQ(geometry->firstMaterial(), (*loaded)->material);
}

}  // namespace
