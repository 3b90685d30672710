#pragma once
// One fuzz input as projects.json: decoding never crashes, and whatever
// decodes encodes (unless a number overflowed to infinity) to bytes that
// decode to the same archive and encode to the same bytes again. Used by the
// libFuzzer target and by the replay test that runs under the sanitizers.
#include <cstdlib>
#include <string_view>

#include "app/media-editor/projects/VideoEditorProjectArchive.h"

namespace OrvantaFuzz {

inline void requireArchive(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzProjectArchive(std::string_view bytes) {
  const auto decoded = Orvanta::decodeArchive(bytes);
  if (!decoded) return;
  (void)Orvanta::validate(*decoded);
  const auto encoded = Orvanta::encodeArchive(*decoded);
  if (!encoded) {
    requireArchive(encoded.error().code == Orvanta::VideoEditorArchiveError::Code::nonFiniteNumber);
    return;
  }
  const auto again = Orvanta::decodeArchive(*encoded);
  requireArchive(again.has_value() && *again == *decoded);
  const auto reencoded = Orvanta::encodeArchive(*again);
  requireArchive(reencoded.has_value() && *reencoded == *encoded);
}

}  // namespace OrvantaFuzz
