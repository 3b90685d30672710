/*
 * Finds the instruction for a time by scanning in list order, so the first of overlapping ranges
 * wins.
 */
#include "app/platform/media/MediaVideoComposition.h"

namespace Orvanta {

const MediaVideoCompositionInstruction* MediaVideoComposition::instructionAt(MediaTime time) const {
  for (const MediaVideoCompositionInstruction& instruction : instructions) {
    if (instruction.timeRange.contains(time)) return &instruction;
  }
  return nullptr;
}

}  // namespace Orvanta
