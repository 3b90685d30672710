#pragma once
// One fuzz input through each of the model viewer's STL readers, fed from
// memory in uneven chunks so that lines and facets straddle chunk edges.
// Aborts when an invariant breaks: a read that succeeds with a number of
// positions that is not three per facet, more than the facet limit, normals
// not one per position, or a fitted model whose counts disagree. Used by the
// libFuzzer targets and by the replay test that runs under the sanitizers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/imaging/model-viewer/ModelViewerSTL.h"

namespace OrvantaFuzz {

inline void requireSTL(bool condition) {
  if (!condition) std::abort();
}

// Hands out `bytes` at most `step` bytes a read.
inline Orvanta::ModelViewerChunkSource memorySource(std::string_view bytes, std::size_t step) {
  return [bytes, step, at = std::size_t{0}](char* buffer, std::size_t capacity) mutable
             -> std::expected<std::size_t, int> {
    const std::size_t count = std::min({capacity, step, bytes.size() - at});
    std::memcpy(buffer, bytes.data() + at, count);
    at += count;
    return count;
  };
}

inline void checkFacets(const Orvanta::ModelViewerResult<Orvanta::ModelViewerFacets>& facets) {
  if (!facets) {
    requireSTL(facets.error().kind == Orvanta::ModelViewerLoadError::Kind::failure);
    return;
  }
  const std::size_t positions = facets->positions.size();
  requireSTL(positions > 0 && positions % 3 == 0 && positions <= Orvanta::ModelViewerSTLLimits::facets * 3);
  requireSTL(facets->normals.size() == positions);
  auto copy = *facets;
  const auto model = std::move(copy).model(QStringLiteral("fuzz.stl"));
  if (model) requireSTL((*model)->vertices == static_cast<int>(positions) && (*model)->triangles * 3 == (*model)->vertices);
}

inline void fuzzBinarySTL(std::string_view bytes) {
  const std::size_t step = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes.back()) * 7;
  checkFacets(Orvanta::readBinarySTL(memorySource(bytes, step), bytes.size(), {}));
}

inline void fuzzASCIISTL(std::string_view bytes) {
  const std::size_t step = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes.back()) * 3;
  checkFacets(Orvanta::readASCIISTL(memorySource(bytes, step), {}));
}

}  // namespace OrvantaFuzz
