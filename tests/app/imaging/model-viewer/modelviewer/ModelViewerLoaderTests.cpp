// The loader's checks before reading, assimp's OBJ and PLY through the
// one-file IO system, and the decoded limits at their bounds and one over.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string_view>

#include "app/imaging/model-viewer/ModelViewerLoader.h"
#include "tests/app/imaging/model-viewer/modelviewer/ModelViewerFixtures.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest::Failures;
using OrvantaTest::outcomeOf;


// Negative indices count back from the latest vertex, so a face always takes the three vertices
// just above it and pieces of text can be joined without renumbering. Triangle 1 is (1,0,0),
// (2,0,0), (1,1,0). `prefix` is written once, ahead of the first triangle.
std::string objTriangles(std::size_t count, const std::string& prefix = {}) {
  std::string text = prefix;
  for (std::size_t i = 0; i < count; ++i) {
    text += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i + 1) + " 0 0\nv " + std::to_string(i) + " 1 0\n";
    text += "f -3 -2 -1\n";
  }
  return text;
}

TEST(ModelViewerLoaderChecks, FilesRefusedBeforeReading) {
  OrvantaTest::ModelFiles files;
  const std::string triangle = objTriangles(1);
  EXPECT_EQ(outcomeOf(QUrl(QStringLiteral("https://example.com/model.obj"))).failure, unsupported);
  // The content is a valid OBJ triangle, here and in the file without an extension, so only the
  // name can be the cause of the refusal.
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("model.glb"), triangle)).failure, unsupported);
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("model"), triangle)).failure, unsupported);
  // This file is also needed below, where a path runs through it as if it were a folder.
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("empty.obj"), {})).failure, invalid);
  // A file that is not there (or a folder on its path) is the file system's error, said as the system says it.
  for (const char* absent : {"missing.obj", "empty.obj/inside.stl"}) {
    const auto missing = loadModelFile(files.url(QString::fromLatin1(absent)), {});
    ASSERT_FALSE(missing) << absent;
    // missing.obj has no entry at all, which is ENOENT. empty.obj/inside.stl passes through a
    // regular file, which is ENOTDIR.
    EXPECT_EQ(missing.error(), ModelViewerLoadError::fileSystem(std::string_view(absent).ends_with(".obj") ? ENOENT : ENOTDIR))
        << absent << " " << missing.error().text().toStdString();
  }
  // A folder with an accepted extension exists and can be opened, so neither the name check nor a
  // missing-file error would stop it.
  ASSERT_TRUE(QDir(files.path({})).mkdir(QStringLiteral("folder.obj")));
  EXPECT_EQ(outcomeOf(files.url(QStringLiteral("folder.obj"))).failure, invalid);
  // Upper-case extensions are the same files.
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("MODEL.STL"), OrvantaTest::binarySTL("bin", 1, 1))).triangles, 1);
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("MODEL.OBJ"), triangle)).triangles, 1);
}

TEST(ModelViewerLoaderChecks, FIFONeverBlocks) {
  OrvantaTest::ModelFiles files;
  const QString path = files.path(QStringLiteral("pipe.stl"));
  // Nothing ever opens the pipe for writing, so a plain blocking open for reading would wait here
  // without end.
  ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(outcomeOf(QUrl::fromLocalFile(path)).failure, invalid);
  EXPECT_LT(timer.elapsed(), 5000);
}

TEST(ModelViewerLoaderChecks, SizeBoundIsAcceptedAndOneByteMoreIsTooLarge) {
  OrvantaTest::ModelFiles files;
  // Both sizes fail to load; the kind of failure tells which check was reached. `invalid` at
  // 25,000,000 bytes means the size was accepted and the content was looked at.
  for (const auto& [size, tooBig] : {std::pair<qint64, bool>{25'000'000, false}, {25'000'001, true}}) {
    // A binary file with one facet at the origin, padded: past the size
    // check it fails on its flat bounds instead.
    const QUrl url = files.write(QStringLiteral("padded.stl"), OrvantaTest::binarySTL("bin", 1, 0) + std::string(50, '\0'));
    QFile file(url.toLocalFile());
    // The file written above has 84 + 50 = 134 bytes; resizing extends it without building 25 MB
    // in memory. Each round starts again from 134 bytes, as write() truncates.
    ASSERT_TRUE(file.resize(size));
    EXPECT_EQ(outcomeOf(url).failure, tooBig ? tooLarge : invalid) << size;
  }
}

struct MeshCase {
  const char* name;
  std::string text;
  // A case that fails lists only its failure; the counts then default to 0 and are still compared.
  OrvantaTest::LoadOutcome expected;
};

void expectOutcomes(const OrvantaTest::ModelFiles& files, const QString& fileName, const std::vector<MeshCase>& cases) {
  for (const auto& c : cases) {
    // The cases share one file name, each overwriting the last, and the extension of that name
    // decides the format for all of them. The checks do not abort, so one bad case does not hide
    // the rest.
    const auto got = outcomeOf(files.write(fileName, c.text));
    EXPECT_EQ(got.failure, c.expected.failure) << c.name;
    EXPECT_EQ(got.vertices, c.expected.vertices) << c.name;
    EXPECT_EQ(got.triangles, c.expected.triangles) << c.name;
  }
}

// Triangles are the only faces accepted: a quad is refused, not split. The two objects have
// corners at the same places yet count 6 vertices, so joining does not reach across objects. 1e39
// is past the largest float, about 3.4e38, and so becomes infinite. Three coincident vertices span
// no extent on any axis.
TEST(ModelViewerAssimp, OBJAndPLYMeshes) {
  const std::vector<MeshCase> objCases{
      {"triangle", objTriangles(1), {std::nullopt, 3, 1}},
      {"twoObjects", objTriangles(1, "o first\n") + objTriangles(1, "o second\n"), {std::nullopt, 6, 2}},
      {"quad", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", {invalid}},
      {"line", "v 0 0 0\nv 1 0 0\nl 1 2\n", {invalid}},
      {"point", "v 0 0 0\np 1\n", {invalid}},
      {"coincidentVertices", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n", {invalid}},
      {"infiniteVertex", "v 1e39 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {invalid}},
      // assimp refuses a file without a mesh before the walk could call it empty.
      {"onlyComments", "# nothing\n", {invalid}},
  };
  OrvantaTest::ModelFiles files;
  expectOutcomes(files, QStringLiteral("case.obj"), objCases);
  // Both faces use vertices 0 to 2, so the fourth belongs to no face and still has to be counted.
  const auto ply = outcomeOf(files.write(QStringLiteral("mesh.ply"), OrvantaTest::binaryPLY(4, 2)));
  EXPECT_EQ(ply.failure, std::nullopt);
  EXPECT_EQ(ply.vertices, 4);
  EXPECT_EQ(ply.triangles, 2);
}

// Normals are made where the file has none: shared across a shallow fold
// (face normals' dot product at least 0.5), kept apart at a right angle.
TEST(ModelViewerAssimp, MissingNormalsAreSmoothOnlyAcrossShallowFolds) {
  OrvantaTest::ModelFiles files;
  // Loads two triangles that share the edge from (0,0,0) to (1,0,0) and returns the normals of the
  // vertices left at the origin. One entry means the two corners were joined, two that they were
  // kept apart.
  auto sharedEdgeNormals = [&](const char* fourthVertex) {
    // The second face runs along the shared edge in the opposite direction (2 1, not 1 2), which
    // keeps both faces turned the same way. With the same direction its normal would flip and the
    // dot product change sign.
    const std::string text = std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv ") + fourthVertex + "\nf 1 2 3\nf 2 1 4\n";
    const auto loaded = loadModelFile(files.write(QStringLiteral("fold.obj"), text), {});
    EXPECT_TRUE(loaded.has_value());
    std::vector<QVector3D> atOrigin;
    // Walks the tree with a stack of plain pointers, which stay valid because `loaded` owns the
    // nodes until the lambda returns.
    std::vector<const SceneNode*> pending{(*loaded)->node.get()};
    while (!pending.empty()) {
      const SceneNode* node = pending.back();
      pending.pop_back();
      // Children are queued before the geometry test, as a node without geometry can still have
      // children that hold some.
      for (const auto& child : node->children()) pending.push_back(child.get());
      if (!node->geometry) continue;
      for (std::size_t i = 0; i < node->geometry->positions.size(); ++i) {
        if (node->geometry->positions[i] == QVector3D(0, 0, 0)) atOrigin.push_back(node->geometry->normals[i]);
      }
    }
    return atOrigin;
  };
  // Folded by about 27 degrees: one smooth normal, so the corners join.
  const auto shallow = sharedEdgeNormals("0.5 -1 0.5");
  ASSERT_EQ(shallow.size(), 1U);
  EXPECT_GT(shallow[0].length(), 0.99F);
  // Folded by 90 degrees: each face keeps its own.
  const auto sharp = sharedEdgeNormals("0 0 1");
  ASSERT_EQ(sharp.size(), 2U);
  EXPECT_GT((sharp[0] - sharp[1]).length(), 0.5F);
}

// A smooth grid of 84,050 triangles: 252,150 corners as OBJ stores them,
// 42,436 vertices once identical corners are joined.
TEST(ModelViewerAssimp, OBJCornersAreJoinedBeforeTheVertexBudget) {
  // The size is chosen so that 2 * 205 * 205 * 3 = 252,150 corners exceed the 250,000 vertex
  // bound, while 206 * 206 = 42,436 joined vertices are well under it. The load can only succeed
  // if the budget counts after joining. A smaller grid would pass either way.
  constexpr int cells = 205;
  std::string text;
  for (int row = 0; row <= cells; ++row) {
    for (int column = 0; column <= cells; ++column) {
      text += "v " + std::to_string(column) + " " + std::to_string(row) + " " +
              std::to_string(std::sin(column * 0.05) * std::cos(row * 0.05) * 10) + "\n";
    }
  }
  // OBJ indices start at 1 and a row has 206 points: at(0, 0) is 1 and at(1, 0) is 207.
  const auto at = [](int row, int column) { return std::to_string(row * (cells + 1) + column + 1); };
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      text += "f " + at(row, column) + " " + at(row, column + 1) + " " + at(row + 1, column + 1) + "\n";
      text += "f " + at(row, column) + " " + at(row + 1, column + 1) + " " + at(row + 1, column) + "\n";
    }
  }
  OrvantaTest::ModelFiles files;
  const auto got = outcomeOf(files.write(QStringLiteral("grid.obj"), text));
  EXPECT_EQ(got.failure, std::nullopt);
  EXPECT_EQ(got.vertices, (cells + 1) * (cells + 1));
  EXPECT_EQ(got.triangles, 2 * cells * cells);
}

// `elements` has to end with a newline, or end_header would run into the last property.
std::string plyHeader(const std::string& format, const std::string& elements) {
  return "ply\nformat " + format + " 1.0\n" + elements + "end_header\n";
}

// The count is text, so a case can state a number that no integer type holds.
std::string plyVertices(const std::string& count) {
  return "element vertex " + count + "\nproperty float x\nproperty float y\nproperty float z\n";
}

std::string plyFaces(const char* countType) {
  return std::string("element face 1\nproperty list ") + countType + " int vertex_indices\n";
}

std::string floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float value : values) OrvantaTest::appendFloat(bytes, value);
  return bytes;
}

// Corners (0,0,0), (1,0,0), (0,1,1): 36 bytes, matching a header that states three float vertices.
const std::string plyTriangle = floats({0, 0, 0, 1, 0, 0, 0, 1, 1});
constexpr auto asciiTriangle = "0 0 0\n1 0 0\n0 1 1\n";

// A binary triangle whose one face claims `count` (as stored) indices.
std::string plyFaceClaiming(const char* countType, std::uint32_t count) {
  std::string bytes = plyHeader("binary_little_endian", plyVertices("3") + plyFaces(countType)) + plyTriangle;
  // No indices follow the count. The same four bytes FF FF FF FF read as 4294967295 for `uint` and
  // as -1 for `int`, which lets one helper test both a huge and a negative count.
  OrvantaTest::appendCount(bytes, count);
  return bytes;
}

// The header's counts and each list's own count are checked against the
// budgets and the file's size before assimp sizes anything from them.
TEST(ModelViewerPLYCheck, CountsBeyondTheBudgetsOrTheFileAreRefused) {
  // A count too big for a budget or for the bytes present is tooLarge; a header or count that
  // makes no sense is invalid. 1000 vertices fit the budget but need 12,000 bytes where 36 follow.
  // A text list claiming 4,000,000,000 entries is followed by three. The last case is honest and
  // must load, which shows that the ASCII pieces the other cases are built from are acceptable in
  // themselves.
  const std::string binary = "binary_little_endian";
  const std::vector<MeshCase> cases{
      {"billionVertices", plyHeader(binary, plyVertices("1000000000") + plyFaces("uchar")) + plyTriangle, {tooLarge}},
      {"recordsPastTheFile", plyHeader(binary, plyVertices("1000")) + plyTriangle, {tooLarge}},
      {"otherElementPastTheBudget",
       plyHeader(binary, plyVertices("3") + "element edge 500001\nproperty int vertex1\n") + plyTriangle, {tooLarge}},
      {"countPastSixtyFourBits", plyHeader("ascii", plyVertices("99999999999999999999999")), {tooLarge}},
      {"listPastTheFile", plyFaceClaiming("uint", 0xFFFFFFFFU), {tooLarge}},
      {"negativeListCount", plyFaceClaiming("int", 0xFFFFFFFFU), {invalid}},
      {"asciiListPastTheFile",
       plyHeader("ascii", plyVertices("3") + plyFaces("uchar")) + asciiTriangle + "4000000000 0 1 2\n", {tooLarge}},
      {"asciiRecordsPastTheFile", plyHeader("ascii", plyVertices("100")) + "0 0 0\n", {tooLarge}},
      {"unknownKeyword", plyHeader("ascii", plyVertices("3") + "texture none\n") + asciiTriangle, {invalid}},
      {"noEndOfHeader", "ply\nformat ascii 1.0\n" + std::string(70'000, ' '), {invalid}},
      {"asciiTriangle",
       plyHeader("ascii", plyVertices("3") + plyFaces("uchar")) + asciiTriangle + "3 0 1 2\n", {std::nullopt, 3, 1}},
  };
  OrvantaTest::ModelFiles files;
  expectOutcomes(files, QStringLiteral("case.ply"), cases);
}

// Reads one figure from the kernel's status text, where a line looks like `VmRSS:   1234 kB`.
// `field` includes the colon so that it matches a whole name. Gives -1 if the file or the field is
// not there.
std::int64_t statusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(field)) continue;
    return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

TEST(ModelViewerPLYCheck, TheBillionVertexFileCostsNoMemory) {
  OrvantaTest::ModelFiles files;
  // The header promises 1,000,000,000 * 12 bytes, about 12 GB, over 36 bytes of data. Memory sized
  // from the header would show at once against the 50 MiB allowed below.
  const QUrl url = files.write(QStringLiteral("billion.ply"),
                               plyHeader("binary_little_endian", plyVertices("1000000000")) + plyTriangle);
  // The kernel's peak restarts from what is resident now.
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  ASSERT_TRUE(reset.open(QIODevice::WriteOnly));
  // Writing 5 resets the peak resident size (VmHWM). Without it the peak could come from an
  // earlier test in the same process.
  ASSERT_EQ(reset.write("5"), 1);
  // QFile buffers the write; closing delivers it to the kernel, so this has to happen before the
  // first measurement.
  reset.close();
  const std::int64_t before = statusKiB("VmRSS:");
  EXPECT_EQ(outcomeOf(url).failure, tooLarge);
  EXPECT_LT(statusKiB("VmHWM:") - before, 50 * 1024);
}

// The OBJ's material library and its texture lie in another folder: the
// loader reads the model and opens nothing there.
TEST(ModelViewerAssimp, MaterialLibraryElsewhereIsNeverOpened) {
  OrvantaTest::ModelFiles files;
  // A folder of its own, so that reading the model raises no event in the watched one.
  OrvantaTest::ModelFiles elsewhere;
  elsewhere.write(QStringLiteral("look.mtl"), "newmtl shiny\nKd 1 0 0\nmap_Kd texture.png\n");
  elsewhere.write(QStringLiteral("texture.png"), "not a picture");
  // Non-blocking, because the expected result is no event at all, and a blocking read would then
  // wait forever.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Added after both files are written, since writing them opens them and would itself be
  // recorded.
  ASSERT_GE(::inotify_add_watch(watch, elsewhere.path({}).toLocal8Bit().constData(), IN_OPEN | IN_ACCESS), 0);
  // The library is named by its full path, so it could be found if the loader followed it.
  const std::string text = "mtllib " + elsewhere.path(QStringLiteral("look.mtl")).toStdString() +
                           "\nusemtl shiny\n" + objTriangles(1);
  const auto got = outcomeOf(files.write(QStringLiteral("textured.obj"), text));
  EXPECT_EQ(got.failure, std::nullopt);
  EXPECT_EQ(got.triangles, 1);
  char events[4096];
  // With nothing queued, read fails and returns -1; a positive result is the size of recorded
  // events.
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "a file beside the material library was opened";
  ::close(watch);
}

// Every other object holds a triangle, so that 512 objects stay within 256 submeshes.
std::string objObjects(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "o part" + std::to_string(i) + "\n";
    // Parts 0, 2, 4 and so on get the triangle: 512 objects give 256 triangles.
    if (i % 2 == 0) text += objTriangles(1);
  }
  return text;
}

// One object whose material changes make a submesh per triangle.
std::string objSubmeshes(std::size_t count) {
  std::string text;
  // Each triangle has a material name of its own, so no two can share a submesh.
  for (std::size_t i = 0; i < count; ++i) text += objTriangles(1, "usemtl look" + std::to_string(i) + "\n");
  return text;
}

TEST(ModelViewerDecodedLimits, ObjectsAndSubmeshesAtTheirBoundsAndOneOver) {
  OrvantaTest::ModelFiles files;
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("objects.obj"), objObjects(512))).triangles, 256);
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("objects.obj"), objObjects(513))).failure, tooLarge);
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("submeshes.obj"), objSubmeshes(256))).triangles, 256);
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("submeshes.obj"), objSubmeshes(257))).failure, tooLarge);
}

TEST(ModelViewerDecodedLimits, VerticesAtTheirBoundAndOneOver) {
  OrvantaTest::ModelFiles files;
  // 250,000 vertices take 3,000,000 bytes, far below the file size bound, so the decoded count is
  // what decides.
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("vertices.ply"), OrvantaTest::binaryPLY(250'000, 1))).vertices,
            250'000);
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("vertices.ply"), OrvantaTest::binaryPLY(250'001, 1))).failure,
            tooLarge);
}

TEST(ModelViewerDecodedLimits, IndicesAtTheirBoundAndOneTriangleOver) {
  OrvantaTest::ModelFiles files;
  // 500,000 triangles are 1,500,000 indices in about 6.5 MB. The faces repeat the same three
  // vertices, which keeps the vertex count at 7.
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("indices.ply"), OrvantaTest::binaryPLY(7, 500'000))).triangles,
            500'000);
  EXPECT_EQ(outcomeOf(files.write(QStringLiteral("indices.ply"), OrvantaTest::binaryPLY(7, 500'001))).failure,
            tooLarge);
}

// Depth, children per object, submeshes and buffer bytes as the walk counts
// them (OBJ and PLY hold no hierarchy, and their vertex and index bounds
// keep the bytes under their own).
TEST(ModelViewerDecodedLimits, BudgetAtEachBoundAndOneOver) {
  using Budget = ModelViewerImportBudget;
  const auto fails = [](const std::expected<void, ModelViewerFailure>& step) { return !step.has_value(); };
  {
    Budget budget;
    EXPECT_FALSE(fails(budget.visitObject(32, 512)));
    // Only the second object visited, so the object count cannot be the cause; the depth of 33 is.
    EXPECT_TRUE(fails(budget.visitObject(33, 0)));
    // A fresh budget, so that the earlier refusal has no part in this one.
    EXPECT_TRUE(fails(Budget{}.visitObject(0, 513)));
  }
  {
    Budget budget;
    // 511 objects here and one below make 512; the 513th is refused.
    for (int i = 0; i < 511; ++i) ASSERT_FALSE(fails(budget.visitObject(1, 0)));
    EXPECT_FALSE(fails(budget.visitObject(1, 0)));
    EXPECT_TRUE(fails(budget.visitObject(1, 0)));
  }
  {
    Budget budget;
    // 256 submeshes of 3 indices add up to only 768 indices, so the 257th fails on the number of
    // submeshes.
    for (int i = 0; i < 256; ++i) ASSERT_FALSE(fails(budget.addSubmesh(3)));
    EXPECT_TRUE(fails(budget.addSubmesh(3)));
  }
  {
    Budget budget;
    EXPECT_FALSE(fails(budget.addVertices(250'000)));
    // The bound applies to the running total, not to a single call: 250,000 + 1.
    EXPECT_TRUE(fails(budget.addVertices(1)));
  }
  {
    Budget budget;
    // Set directly because the other bounds stop a count well short of it: 250,000 * 24 +
    // 1,500,000 * 4 is 12,000,000 bytes.
    budget.bufferBytes = 48'000'000;
    EXPECT_FALSE(fails(budget.checkMeshTotals()));
    budget.bufferBytes += 1;
    EXPECT_TRUE(fails(budget.checkMeshTotals()));
    Budget counted;
    ASSERT_FALSE(fails(counted.addVertices(10)));
    ASSERT_FALSE(fails(counted.addSubmesh(30)));
    // 24 bytes a vertex and 4 an index: 240 + 120 = 360.
    EXPECT_EQ(counted.bufferBytes, 10 * 24 + 30 * 4);
  }
}

TEST(ModelViewerLoaderStop, AStoppedLoadIsCancelled) {
  OrvantaTest::ModelFiles files;
  std::stop_source stop;
  // Requested before the load begins, so the result does not depend on timing. outcomeOf is not
  // used, as it passes no stop token and reports a cancelled load as a test failure.
  stop.request_stop();
  for (const char* name : {"model.obj", "model.stl"}) {
    const auto loaded = loadModelFile(files.write(QString::fromLatin1(name), OrvantaTest::asciiSTL(1)), stop.get_token());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().isCancelled()) << name;
  }
}

}  // namespace
