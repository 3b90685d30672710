/*
 * Opens a local model file and turns it into a loaded model. loadModelFile checks the URL,
 * extension, file type and size first; STL then goes to a reader for its text or binary form,
 * while OBJ and PLY go through libassimp, PLY after a check of its own. The importer reads through
 * callbacks over the descriptor already open, and its scene is walked against the budgets before
 * post-processing and before nodes are built. makeNode relies on that walk for index ranges and
 * depth. The stop token is passed down and ends a load as cancelled.
 */
#include "app/imaging/model-viewer/ModelViewerLoader.h"

#include "app/imaging/model-viewer/ModelViewerPLY.h"
#include "app/platform/runtime/RuntimeLibrary.h"

#include <assimp/cfileio.h>
#include <assimp/cimport.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QMatrix4x4>

#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Orvanta {

// Counts the object before comparing, so exactly `objects` objects pass and the next one fails.
// Depth starts at 0 for a top-level object.
std::expected<void, ModelViewerFailure> ModelViewerImportBudget::visitObject(int depth, std::size_t childCount) {
  ++objects;
  if (objects > ModelViewerLimits::objects || depth > ModelViewerLimits::depth ||
      childCount > static_cast<std::size_t>(ModelViewerLimits::children)) {
    return std::unexpected(ModelViewerFailure::tooLarge);
  }
  return {};
}

std::expected<void, ModelViewerFailure> ModelViewerImportBudget::addVertices(std::int64_t count) {
  // Compared by subtraction, so a huge count cannot overflow the sum. `vertices` never passes its
  // limit, which keeps the difference from going negative, and a refused count changes nothing.
  if (count > ModelViewerLimits::vertices - vertices) return std::unexpected(ModelViewerFailure::tooLarge);
  vertices += count;
  bufferBytes += count * ModelViewerLimits::bytesPerVertex;
  return {};
}

// Checks the number of submeshes only. The index and byte totals may pass their limits here, so
// checkMeshTotals has to follow once a node's meshes are added.
std::expected<void, ModelViewerFailure> ModelViewerImportBudget::addSubmesh(std::int64_t indexCount) {
  if (++submeshes > ModelViewerLimits::submeshes) return std::unexpected(ModelViewerFailure::tooLarge);
  indices += indexCount;
  bufferBytes += indexCount * ModelViewerLimits::bytesPerIndex;
  return {};
}

std::expected<void, ModelViewerFailure> ModelViewerImportBudget::checkMeshTotals() const {
  // The bytes join vertices and indices, so a mesh can pass both single limits and still fail
  // here. While the vertex budget is deferred, the bytes hold indices alone.
  if (indices > ModelViewerLimits::indices || bufferBytes > ModelViewerLimits::bufferBytes) {
    return std::unexpected(ModelViewerFailure::tooLarge);
  }
  return {};
}

namespace {

using LoadResult = ModelViewerResult<std::shared_ptr<ModelViewerLoadedModel>>;

std::unexpected<ModelViewerLoadError> loadFailure(ModelViewerFailure failure) {
  return std::unexpected(ModelViewerLoadError::of(failure));
}

// Owns one descriptor and closes it on every way out of the scope. It cannot be copied, since two
// owners would close the same number twice; a negative one from a failed open is left alone.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// libassimp is opened on the first OBJ or PLY, so that a start maps neither
// it nor the libraries it pulls in. Only its C interface is used: its C++
// classes cannot be resolved by name.
#define ORVANTA_ASSIMP_FUNCTIONS(X) \
  X(aiApplyPostProcessing)          \
  X(aiCreatePropertyStore)          \
  X(aiImportFileExWithProperties)   \
  X(aiIsExtensionSupported)         \
  X(aiReleaseImport)                \
  X(aiReleasePropertyStore)         \
  X(aiSetImportPropertyFloat)
ORVANTA_RUNTIME_FUNCTIONS(AssimpFunctions, assimp, "libassimp.so.5", ORVANTA_ASSIMP_FUNCTIONS)

// One stream over the open file, with a position of its own.
struct OpenFileStream {
  int descriptor;
  std::size_t size;
  std::size_t position = 0;
};

// Valid only for files made by OneFileSystem::open, which puts an OpenFileStream in UserData.
OpenFileStream& streamOf(aiFile* file) { return *reinterpret_cast<OpenFileStream*>(file->UserData); }

// Follows fread: it returns whole items, though the position moves by the bytes read. With 30
// bytes left, 10 items of 4 bytes give 30 bytes, a result of 7 and a position 30 further on. An
// empty request, or one whose byte count would overflow, reads nothing.
std::size_t readStream(aiFile* file, char* buffer, std::size_t size, std::size_t count) {
  auto& stream = streamOf(file);
  if (size == 0 || count == 0 || count > std::numeric_limits<std::size_t>::max() / size) return 0;
  const std::size_t wanted = size * count;
  std::size_t done = 0;
  while (done < wanted) {
    // pread takes an explicit offset and leaves the descriptor's own alone, so several streams can
    // share one descriptor. A short read goes round again; the end of the file or an error stops
    // with what is there.
    const ssize_t read = ::pread(stream.descriptor, buffer + done, wanted - done,
                                 static_cast<off_t>(stream.position + done));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    done += static_cast<std::size_t>(read);
  }
  stream.position += done;
  return done / size;
}

// Keeps the position within 0 to size, which is why the subtractions on unsigned values cannot
// wrap. An offset from the end counts backwards: 10 in a file of 100 bytes gives 90. A refused
// seek leaves the position as it was.
aiReturn seekStream(aiFile* file, std::size_t offset, aiOrigin origin) {
  auto& stream = streamOf(file);
  std::size_t target = offset;
  if (origin == aiOrigin_CUR) {
    if (offset > stream.size - stream.position) return aiReturn_FAILURE;
    target = stream.position + offset;
  }
  if (origin == aiOrigin_END) {
    if (offset > stream.size) return aiReturn_FAILURE;
    target = stream.size - offset;
  }
  if (target > stream.size) return aiReturn_FAILURE;
  stream.position = target;
  return aiReturn_SUCCESS;
}

// Opens the one chosen file and nothing else: a material library, a
// texture or any other path an importer asks for does not exist for it.
struct OneFileSystem {
  std::string path;
  int descriptor;
  std::size_t size;

  aiFileIO io() {
    // The callbacks get a pointer to this object, so it must stay in place for as long as the
    // importer may open files.
    return {&OneFileSystem::open, &OneFileSystem::close, reinterpret_cast<aiUserData>(this)};
  }

  static aiFile* open(aiFileIO* io, const char* file, const char* mode) {
    const auto& system = *reinterpret_cast<OneFileSystem*>(io->UserData);
    // The path must match character for character, so the importer has to be given the same string
    // that is stored here. Modes that could write are refused.
    if (file == nullptr || system.path != file || mode == nullptr ||
        std::string_view(mode).find_first_of("wa+") != std::string_view::npos) {
      return nullptr;
    }
    // Each opening gets a stream starting at 0, so the importer can open the file again after
    // probing it. The write callback reports nothing written.
    auto* stream = new OpenFileStream{system.descriptor, system.size};
    return new aiFile{&readStream,
                      [](aiFile*, const char*, std::size_t, std::size_t) -> std::size_t { return 0; },
                      [](aiFile* f) { return streamOf(f).position; },
                      [](aiFile* f) { return streamOf(f).size; },
                      &seekStream,
                      [](aiFile*) {},
                      reinterpret_cast<aiUserData>(stream)};
  }

  static void close(aiFileIO*, aiFile* file) {
    if (file == nullptr) return;
    // Frees the stream and its callbacks but leaves the descriptor open; that belongs to
    // loadModelFile.
    delete &streamOf(file);
    delete file;
  }
};

QMatrix4x4 matrixOf(const aiMatrix4x4& m) {
  // Both types take their values row by row, so nothing is transposed.
  return QMatrix4x4(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4);
}

// The asset's top-level objects: the root itself when it holds meshes, else its children.
std::vector<const aiNode*> topLevelObjects(const aiScene& scene) {
  const aiNode* root = scene.mRootNode;
  if (root == nullptr) return {};
  if (root->mNumMeshes > 0) return {root};
  // The root's own transform is then left out of the bounds and the nodes alike, so the two stay
  // in the same space.
  return {root->mChildren, root->mChildren + root->mNumChildren};
}

// Starts inside out, with the minimum at plus infinity and the maximum at minus infinity, so the
// first point sets both. Without a point it stays infinite, which hasViewableExtent refuses.
struct Bounds {
  QVector3D minimum{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity()};
  QVector3D maximum = -minimum;
  void include(const QVector3D& point) {
    for (int axis = 0; axis < 3; ++axis) {
      minimum[axis] = std::min(minimum[axis], point[axis]);
      maximum[axis] = std::max(maximum[axis], point[axis]);
    }
  }
};

// The primitive type must be triangles and nothing else, so a mesh with quads, lines or points
// fails; no step here splits polygons. The index check is what lets makeNode copy indices without
// looking at them again.
bool isTriangleMesh(const aiMesh& mesh) {
  if (mesh.mPrimitiveTypes != aiPrimitiveType_TRIANGLE) return false;
  for (unsigned face = 0; face < mesh.mNumFaces; ++face) {
    if (mesh.mFaces[face].mNumIndices != 3) return false;
    for (unsigned corner = 0; corner < 3; ++corner) {
      if (mesh.mFaces[face].mIndices[corner] >= mesh.mNumVertices) return false;
    }
  }
  return true;
}

// OBJ stores a vertex per face corner: its vertex budget applies once
// identical corners are joined, which only the post-processing does.
enum class VertexBudget { counted, deferred };

// Walks the hierarchy depth-first, checking every budget as it grows and
// gathering the bounds of every position in the asset's space.
std::expected<Bounds, ModelViewerLoadError> checkHierarchy(const aiScene& scene,
                                                           const std::vector<const aiNode*>& objects,
                                                           VertexBudget vertexBudget, std::stop_token stop) {
  struct Visit {
    const aiNode* node;
    int depth;
    QMatrix4x4 transform;
  };
  std::vector<Visit> stack;
  // The stack is kept by hand, so a deep hierarchy cannot exhaust the call stack before its depth
  // is checked.
  for (const aiNode* object : objects) stack.push_back({object, 0, matrixOf(object->mTransformation)});
  ModelViewerImportBudget budget;
  Bounds bounds;
  while (!stack.empty()) {
    if (stop.stop_requested()) return std::unexpected(ModelViewerLoadError::cancelled());
    const Visit visit = std::move(stack.back());
    stack.pop_back();
    const aiNode& node = *visit.node;
    // Checked before the children are pushed, so a node with too many of them adds none to the
    // stack.
    if (auto visited = budget.visitObject(visit.depth, node.mNumChildren); !visited) {
      return loadFailure(visited.error());
    }
    for (unsigned child = 0; child < node.mNumChildren; ++child) {
      const aiNode* next = node.mChildren[child];
      // The parent's transform stands on the left and so applies last. If the parent moves x by 10
      // and the child doubles it, x = 1 becomes 2 and then 12.
      stack.push_back({next, visit.depth + 1, visit.transform * matrixOf(next->mTransformation)});
    }
    if (node.mNumMeshes == 0) continue;
    std::int64_t vertexCount = 0;
    for (unsigned at = 0; at < node.mNumMeshes; ++at) {
      if (node.mMeshes[at] >= scene.mNumMeshes) return loadFailure(ModelViewerFailure::invalid);
      // A mesh used by two nodes counts twice, because makeNode copies it for each.
      vertexCount += scene.mMeshes[node.mMeshes[at]]->mNumVertices;
    }
    if (vertexBudget == VertexBudget::counted) {
      // The count is settled before the loop below touches the positions, so an oversized mesh is
      // not walked.
      if (auto added = budget.addVertices(vertexCount); !added) return loadFailure(added.error());
    }
    for (unsigned at = 0; at < node.mNumMeshes; ++at) {
      const aiMesh& mesh = *scene.mMeshes[node.mMeshes[at]];
      if (mesh.mNumVertices > 0 && mesh.mVertices == nullptr) return loadFailure(ModelViewerFailure::invalid);
      for (unsigned vertex = 0; vertex < mesh.mNumVertices; ++vertex) {
        const aiVector3D& p = mesh.mVertices[vertex];
        // A NaN would lose each comparison in Bounds::include and vanish from the bounds, so it
        // has to be caught here.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
          return loadFailure(ModelViewerFailure::invalid);
        }
        bounds.include(visit.transform.map(QVector3D(p.x, p.y, p.z)));
      }
    }
    for (unsigned at = 0; at < node.mNumMeshes; ++at) {
      const aiMesh& mesh = *scene.mMeshes[node.mMeshes[at]];
      if (!isTriangleMesh(mesh)) return loadFailure(ModelViewerFailure::invalid);
      // One submesh for each use of a mesh, matching the one element makeNode makes for it.
      if (auto added = budget.addSubmesh(std::int64_t{mesh.mNumFaces} * 3); !added) return loadFailure(added.error());
    }
    if (auto totals = budget.checkMeshTotals(); !totals) return loadFailure(totals.error());
  }
  // Fewer than three indices make no triangle. In the deferred walk `vertices` is still 0, so it
  // is tested only when counted.
  if (budget.indices < 3 || (vertexBudget == VertexBudget::counted && budget.vertices < 1)) {
    return loadFailure(ModelViewerFailure::empty);
  }
  return bounds;
}

// One node per object; its meshes become one geometry, one element each.
std::expected<std::shared_ptr<SceneNode>, ModelViewerLoadError> makeNode(
    const aiScene& scene, const aiNode& object, const std::shared_ptr<SceneMaterial>& material, std::stop_token stop) {
  // The recursion goes no deeper than the depth checkHierarchy has already accepted.
  if (stop.stop_requested()) return std::unexpected(ModelViewerLoadError::cancelled());
  auto node = SceneNode::make();
  if (!object.mTransformation.IsIdentity()) node->setTransform(matrixOf(object.mTransformation));
  if (object.mNumMeshes > 0) {
    auto geometry = SceneGeometry::make();
    for (unsigned at = 0; at < object.mNumMeshes; ++at) {
      const aiMesh& mesh = *scene.mMeshes[object.mMeshes[at]];
      // Indices are local to their mesh, while the geometry holds the vertices of several in a
      // row. After a first mesh of 4 vertices, index 0 of the second becomes 4.
      const auto base = static_cast<std::uint32_t>(geometry->positions.size());
      for (unsigned vertex = 0; vertex < mesh.mNumVertices; ++vertex) {
        const aiVector3D& p = mesh.mVertices[vertex];
        geometry->positions.emplace_back(p.x, p.y, p.z);
        // Without normals a zero vector is stored, so that normals and positions keep the same
        // length and order.
        const aiVector3D n = mesh.mNormals != nullptr ? mesh.mNormals[vertex] : aiVector3D();
        geometry->normals.emplace_back(n.x, n.y, n.z);
      }
      std::vector<std::uint32_t> indices;
      indices.reserve(std::size_t{mesh.mNumFaces} * 3);
      for (unsigned face = 0; face < mesh.mNumFaces; ++face) {
        for (unsigned corner = 0; corner < 3; ++corner) indices.push_back(base + mesh.mFaces[face].mIndices[corner]);
      }
      geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
    }
    geometry->materials = {material};
    node->geometry = std::move(geometry);
  }
  for (unsigned child = 0; child < object.mNumChildren; ++child) {
    auto made = makeNode(scene, *object.mChildren[child], material, stop);
    if (!made) return made;
    node->addChild(*made);
  }
  return node;
}

// The scene as the importer gave it, released with it.
class ImportedScene {
 public:
  ImportedScene(const AssimpFunctions& functions, const aiScene* scene) : functions_(functions), scene_(scene) {}
  ImportedScene(const ImportedScene&) = delete;
  ImportedScene& operator=(const ImportedScene&) = delete;
  ~ImportedScene() {
    // Null when the import or the post-processing failed; there is nothing left to release then.
    if (scene_ != nullptr) functions_.aiReleaseImport(scene_);
  }
  const aiScene* get() const { return scene_; }
  // Post-processing releases the scene itself when it fails.
  const aiScene* postProcess(unsigned flags) {
    // The result replaces the pointer even when it is null, so the destructor does not release the
    // scene a second time.
    scene_ = functions_.aiApplyPostProcessing(scene_, flags);
    return scene_;
  }

 private:
  const AssimpFunctions& functions_;
  const aiScene* scene_;
};

// Whether equal corners are merged after import: OBJ joins them, PLY keeps its vertices as stored.
enum class CornerSharing { asStored, joinIdentical };

LoadResult importWithAssimp(const AssimpFunctions& functions, const std::string& path, int descriptor,
                            std::size_t size, const QString& name, CornerSharing corners, std::stop_token stop) {
  // Declared before the scene, so it outlives it; `io` points back into it.
  OneFileSystem files{path, descriptor, size};
  aiFileIO io = files.io();
  aiPropertyStore* properties = functions.aiCreatePropertyStore();
  if (properties == nullptr) return loadFailure(ModelViewerFailure::invalid);
  // Normals are made only where a mesh has none, smooth across edges whose
  // face normals' dot product is at least 0.5 (60 degrees).
  functions.aiSetImportPropertyFloat(properties, AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 60.0F);
  // Imported with no post-processing flags, so the budgets are checked before any of that work is
  // spent.
  ImportedScene imported(functions, functions.aiImportFileExWithProperties(path.c_str(), 0, &io, properties));
  functions.aiReleasePropertyStore(properties);
  const aiScene* scene = imported.get();
  if (scene == nullptr) return loadFailure(ModelViewerFailure::invalid);
  const auto objects = topLevelObjects(*scene);
  // Tested before the walk, which would put all of these on its stack at once.
  if (objects.size() > static_cast<std::size_t>(ModelViewerLimits::objects)) {
    return loadFailure(ModelViewerFailure::tooLarge);
  }
  if (objects.empty()) return loadFailure(ModelViewerFailure::empty);
  const bool joining = corners == CornerSharing::joinIdentical;
  // An OBJ cube of 12 triangles without texture coordinates arrives as 36 corners and joins to 24,
  // four for each face, as its edges of 90 degrees stay sharp. Counting before the join would
  // charge it for 36.
  auto bounds = checkHierarchy(*scene, objects, joining ? VertexBudget::deferred : VertexBudget::counted, stop);
  if (!bounds) return std::unexpected(bounds.error());
  // Also rules out a zero or infinite extent before makeFittedRoot divides by it.
  if (!hasViewableExtent(bounds->minimum, bounds->maximum)) return loadFailure(ModelViewerFailure::invalid);
  // Normals come before the join, so that corners on a sharp edge keep
  // their own; the triangles already passed their budget, which bounds
  // the corners the post-processing walks.
  scene = imported.postProcess(joining ? aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices
                                       : aiProcess_GenSmoothNormals);
  if (scene == nullptr) return loadFailure(ModelViewerFailure::invalid);
  if (joining) {
    // The objects are looked up again, since post-processing may have changed the scene. The
    // second walk starts a new budget, now with vertices counted, and checks the joined indices
    // afresh.
    const auto joined = topLevelObjects(*scene);
    if (joined.empty()) return loadFailure(ModelViewerFailure::empty);
    bounds = checkHierarchy(*scene, joined, VertexBudget::counted, stop);
    if (!bounds) return std::unexpected(bounds.error());
  }

  auto material = makeNeutralMaterial();
  auto container = SceneNode::make();
  for (const aiNode* object : topLevelObjects(*scene)) {
    auto node = makeNode(*scene, *object, material, stop);
    if (!node) return std::unexpected(node.error());
    container->addChild(*node);
  }
  auto model = std::make_shared<ModelViewerLoadedModel>();
  model->node = makeFittedRoot(container, bounds->minimum, bounds->maximum);
  model->material = std::move(material);
  model->name = name;
  // Counted from the nodes just built, so a mesh used by two nodes counts in both. The budgets
  // passed above bound the totals before they are narrowed to int.
  std::int64_t vertices = 0;
  std::int64_t indices = 0;
  std::vector<const SceneNode*> pending{container.get()};
  while (!pending.empty()) {
    const SceneNode* node = pending.back();
    pending.pop_back();
    if (node->geometry) {
      vertices += static_cast<std::int64_t>(node->geometry->positions.size());
      for (const auto& element : node->geometry->elements) indices += static_cast<std::int64_t>(element.indexCount());
    }
    for (const auto& child : node->children()) pending.push_back(child.get());
  }
  model->vertices = static_cast<int>(vertices);
  model->triangles = static_cast<int>(indices / 3);
  return model;
}

// Expects lower case, which loadModelFile provides.
bool isSupportedExtension(const QString& extension) {
  return extension == QLatin1String("obj") || extension == QLatin1String("stl") || extension == QLatin1String("ply");
}

// The open file from its start, at a position of its own.
ModelViewerChunkSource fileSource(int descriptor) {
  // Each source keeps its own offset, so making another starts again at byte 0. It returns 0 at
  // the end of the file and the error number when a read fails; an interrupted read is tried
  // again.
  return [descriptor, at = std::uint64_t{0}](char* buffer, std::size_t capacity) mutable
             -> std::expected<std::size_t, int> {
    while (true) {
      const ssize_t read = ::pread(descriptor, buffer, capacity, static_cast<off_t>(at));
      if (read >= 0) {
        at += static_cast<std::uint64_t>(read);
        return static_cast<std::size_t>(read);
      }
      if (errno != EINTR) return std::unexpected(errno);
    }
  };
}

LoadResult readSTL(int descriptor, std::uint64_t size, const QString& name, std::stop_token stop) {
  std::array<char, ModelViewerSTLLimits::headerBytes> head{};
  // Read at offset 0 without moving `source`, so the chosen reader still gets the file from its
  // first byte.
  const ssize_t headRead = ::pread(descriptor, head.data(), head.size(), 0);
  if (headRead < 0) return std::unexpected(ModelViewerLoadError::fileSystem(errno));
  const ModelViewerChunkSource source = fileSource(descriptor);
  // A file shorter than the header gives a shorter view, so the unread zeros in `head` are not
  // taken for content.
  const bool ascii = isASCIISTL({head.data(), static_cast<std::size_t>(headRead)}, size);
  auto facets = ascii ? readASCIISTL(source, stop) : readBinarySTL(source, size, stop);
  if (!facets) return std::unexpected(facets.error());
  return std::move(*facets).model(name);
}

}  // namespace

LoadResult loadModelFile(const QUrl& url, std::stop_token stop) {
  // The steps run from cheap to costly: a stopped load, a remote URL or an unknown extension ends
  // before the library or the file is opened.
  if (stop.stop_requested()) return std::unexpected(ModelViewerLoadError::cancelled());
  if (!url.isLocalFile()) return loadFailure(ModelViewerFailure::unsupported);
  const QString path = url.toLocalFile();
  const QString name = url.fileName();
  // Takes what follows the last dot, in lower case: "Part.v2.STL" gives "stl".
  const QString extension = QFileInfo(name).suffix().toLower();
  if (!isSupportedExtension(extension)) return loadFailure(ModelViewerFailure::unsupported);
  const AssimpFunctions* functions = nullptr;
  // STL has readers of its own and works without the library, so `functions` stays null for it.
  if (extension != QLatin1String("stl")) {
    // Without libassimp this machine imports no OBJ or PLY file at all.
    functions = assimp();
    if (functions == nullptr) return loadFailure(ModelViewerFailure::unsupported);
    if (functions->aiIsExtensionSupported(("." + extension).toStdString().c_str()) == AI_FALSE) {
      return loadFailure(ModelViewerFailure::unsupported);
    }
  }
  const std::string nativePath = path.toStdString();
  // Non-blocking, so that a FIFO in the file's place cannot hold the worker.
  FileDescriptor file(::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(ModelViewerLoadError::fileSystem(errno));
  struct stat status {};
  // Asks the open descriptor rather than the path, so type and size belong to the very file that
  // is read.
  if (::fstat(file.get(), &status) != 0) return std::unexpected(ModelViewerLoadError::fileSystem(errno));
  // Refuses directories, devices and FIFOs, and an empty file. A size of at least 1 also makes the
  // unsigned cast below exact.
  if (!S_ISREG(status.st_mode) || status.st_size < 1) return loadFailure(ModelViewerFailure::invalid);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > ModelViewerLimits::fileBytes) return loadFailure(ModelViewerFailure::tooLarge);
  try {
    if (extension == QLatin1String("stl")) return readSTL(file.get(), size, name, stop);
    if (extension == QLatin1String("ply")) {
      // Runs before libassimp sees the file. The check reads through its own offset, so the import
      // still starts at byte 0.
      if (auto checked = checkPLYFile(fileSource(file.get()), size, stop); !checked) {
        return std::unexpected(checked.error());
      }
    }
    const auto corners = extension == QLatin1String("obj") ? CornerSharing::joinIdentical : CornerSharing::asStored;
    // `functions` is not null here, since STL has already returned.
    return importWithAssimp(*functions, nativePath, file.get(), static_cast<std::size_t>(size), name, corners, stop);
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise report a lack of
    // memory as an unreadable model.
    return loadFailure(ModelViewerFailure::tooLarge);
  } catch (const std::exception&) {
    return loadFailure(ModelViewerFailure::invalid);
  }
}

}  // namespace Orvanta
