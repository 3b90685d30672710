#pragma once
// One fuzz input through the model viewer's PLY check, fed from memory in
// uneven chunks and in one piece. Aborts when the two answers differ or a
// refusal is anything but one of the viewer's failures. Used by the
// libFuzzer target and by the replay test that runs under the sanitizers.
#include <cstdlib>
#include <string_view>

#include "app/imaging/model-viewer/ModelViewerPLY.h"
#include "fuzz/STLReaderFuzz.h"

namespace OrvantaFuzz {

inline void fuzzPLYCheck(std::string_view bytes) {
  const std::size_t step = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes.back()) * 5;
  const auto chunked = Orvanta::checkPLYFile(memorySource(bytes, step), bytes.size(), {});
  const auto whole = Orvanta::checkPLYFile(memorySource(bytes, bytes.size() + 1), bytes.size(), {});
  // Chunk edges never change the answer.
  requireSTL(chunked.has_value() == whole.has_value());
  if (!chunked) requireSTL(chunked.error() == whole.error() && chunked.error().kind == Orvanta::ModelViewerLoadError::Kind::failure);
}

}  // namespace OrvantaFuzz
