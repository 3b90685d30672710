#pragma once
// The viewer's own STL readers. Binary STL: an 80-byte header, a
// little-endian facet count, 50 bytes a facet. ASCII STL: a strict line
// grammar read in 65,536-byte chunks, lines of at most 1,024 bytes, numbers
// parsed whole and locale-free. Both keep three vertices a facet with the
// facet's flat normal and stop at 83,333 facets (250,000 vertices).
//
// Plain C++ over a chunk source, so the fuzz targets drive them from memory;
// safe on any thread, sharing nothing. The stop token is tested per chunk.
#include <QString>
#include <QVector3D>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/imaging/model-viewer/ModelViewerFailure.h"
#include "app/imaging/model-viewer/ModelViewerLoadedModel.h"

namespace Orvanta {

namespace ModelViewerSTLLimits {
inline constexpr std::size_t chunkBytes = 65'536;
inline constexpr std::size_t lineBytes = 1'024;
inline constexpr std::size_t facets = 83'333;
inline constexpr std::size_t headerBytes = 84;
inline constexpr std::size_t facetBytes = 50;
// Counts a "solid" header may hold and still be taken for binary.
inline constexpr std::uint32_t binaryCountLimit = 500'000;
}  // namespace ModelViewerSTLLimits

// Fills up to `capacity` bytes of `buffer`: how many (0 at the end), or an errno.
using ModelViewerChunkSource = std::function<std::expected<std::size_t, int>(char* buffer, std::size_t capacity)>;

template <typename T>
using ModelViewerResult = std::expected<T, ModelViewerLoadError>;

// Facets read so far: three positions and three copies of the unit normal each.
struct ModelViewerFacets {
  std::vector<QVector3D> positions;
  std::vector<QVector3D> normals;
  QVector3D minimum;
  QVector3D maximum;

  ModelViewerFacets();
  // Grows the bounds to the three vertices and appends them with `normal`.
  void add(const QVector3D& first, const QVector3D& second, const QVector3D& third, const QVector3D& normal);
  // The fitted model; `invalid` where the bounds have no viewable extent.
  ModelViewerResult<std::shared_ptr<ModelViewerLoadedModel>> model(const QString& name) &&;
};

// A file the loader opened as STL is ASCII when it starts with "solid",
// unless the first 84 bytes are the layout of a binary file (a count of
// 1...500,000 whose facets fit in `fileBytes`).
bool isASCIISTL(std::string_view firstBytes, std::uint64_t fileBytes);

// Reads the binary STL in `source` (`fileBytes` long): count 0 `empty`, past
// 83,333 facets `tooLarge` (before anything is allocated), facets beyond the
// file `invalid`, as are a non-finite vertex and a short read.
ModelViewerResult<ModelViewerFacets> readBinarySTL(const ModelViewerChunkSource& source, std::uint64_t fileBytes,
                                                   std::stop_token stop);

// The ASCII grammar's state as it consumes lines.
class ModelViewerASCIISTLReader {
 public:
  // Applies one line (no line feed); a carriage return counts as whitespace.
  std::expected<void, ModelViewerFailure> consumeLine(std::string_view line);
  // Applies a chunk: complete lines now, the unterminated rest kept.
  std::expected<void, ModelViewerFailure> consumeChunk(std::string_view chunk);
  // Applies the rest as a last line; `empty` unless every solid was closed
  // and some facet read.
  ModelViewerResult<ModelViewerFacets> finish() &&;

 private:
  enum class State { expectSolid, expectFacet, expectOuterLoop, expectVertex, expectEndLoop, expectEndFacet };
  State state_ = State::expectSolid;
  bool ended_ = false;
  QVector3D facet_[3];
  int facetVertices_ = 0;
  ModelViewerFacets facets_;
  std::string pending_;
};

// Streams `source` through the ASCII reader, testing `stop` per chunk.
ModelViewerResult<ModelViewerFacets> readASCIISTL(const ModelViewerChunkSource& source, std::stop_token stop);

}  // namespace Orvanta
