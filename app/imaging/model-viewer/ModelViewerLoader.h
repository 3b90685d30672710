#pragma once
// Reads one model file into a prepared model: the checks before reading
// (file URL, extension, a regular file of 1...25,000,000 bytes), the viewer's
// own STL readers, assimp for OBJ and PLY (through an IO system that opens
// only the chosen file; a PLY only after its counts passed the PLY check,
// an OBJ's identical corners joined), the decoded limits and the fitted
// node tree.
//
// Runs on the viewer's loader worker, never on the main thread; shares
// nothing while it runs. `stop` is tested at the start, per object of the
// walk, per node made and per chunk of an STL file.
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <stop_token>

#include "app/imaging/model-viewer/ModelViewerFailure.h"
#include "app/imaging/model-viewer/ModelViewerLoadedModel.h"
#include "app/imaging/model-viewer/ModelViewerSTL.h"

namespace Orvanta {

namespace ModelViewerLimits {
inline constexpr std::uint64_t fileBytes = 25'000'000;
inline constexpr int objects = 512;
inline constexpr int depth = 32;
inline constexpr int children = 512;
inline constexpr std::int64_t vertices = 250'000;
inline constexpr int submeshes = 256;
inline constexpr std::int64_t indices = 1'500'000;
inline constexpr std::int64_t bufferBytes = 48'000'000;
// What a vertex (position and normal) and an index count against `bufferBytes`.
inline constexpr std::int64_t bytesPerVertex = 24;
inline constexpr std::int64_t bytesPerIndex = 4;
}  // namespace ModelViewerLimits

// The decoded budgets of one import, each checked as it grows.
struct ModelViewerImportBudget {
  int objects = 0;
  std::int64_t vertices = 0;
  int submeshes = 0;
  std::int64_t indices = 0;
  std::int64_t bufferBytes = 0;

  // An object reached at `depth` with `children` children.
  std::expected<void, ModelViewerFailure> visitObject(int depth, std::size_t children);
  std::expected<void, ModelViewerFailure> addVertices(std::int64_t count);
  std::expected<void, ModelViewerFailure> addSubmesh(std::int64_t indexCount);
  // After each mesh: the index and byte totals.
  std::expected<void, ModelViewerFailure> checkMeshTotals() const;
};

ModelViewerResult<std::shared_ptr<ModelViewerLoadedModel>> loadModelFile(const QUrl& url, std::stop_token stop);

}  // namespace Orvanta
