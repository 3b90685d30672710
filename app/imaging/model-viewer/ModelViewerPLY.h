#pragma once
// The PLY check that runs before assimp sees a file: assimp sizes its arrays
// from the header's element counts and each list's own count, so a small
// file could claim billions of records. The check reads the header (at most
// 65,536 bytes), refuses counts past the decoded budgets, then walks the
// records, binary or ASCII, and refuses any element or list that claims
// more than the rest of the file could hold.
//
// Plain C++ over a chunk source, so the fuzz target drives it from memory;
// safe on any thread, sharing nothing. The stop token is tested per chunk.
#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "app/imaging/model-viewer/ModelViewerSTL.h"

namespace Orvanta {

namespace ModelViewerPLYLimits {
inline constexpr std::size_t headerBytes = 65'536;
}  // namespace ModelViewerPLYLimits

// `tooLarge` where the counts pass the budgets or the file's `fileBytes`,
// `invalid` for a header this reader does not know.
ModelViewerResult<void> checkPLYFile(const ModelViewerChunkSource& source, std::uint64_t fileBytes,
                                     std::stop_token stop);

}  // namespace Orvanta
