#pragma once
// Fewer draws for pieces that never move apart: on the software renderer a
// draw costs about as much to set up as a small piece costs to shade.
//
// Thread: the scene's.
#include <set>

#include "app/platform/scene/SceneNode.h"

namespace Orvanta {

// Moves the geometry of the opaque pieces under `parent` that look alike
// (by every material value the renderer reads) into one new child of
// `parent` a look, in its space, leaving their nodes empty. Untouched: the
// nodes in `own` and everything under them (what moves, fades or hides on
// its own), hidden, faded, billboarded, clipped or reordered nodes and what
// hangs from them, blended, textured and line materials, mirroring
// transforms. Once, when the pieces are built: their nodes draw nothing after.
void joinAlikePieces(SceneNode& parent, const std::set<const SceneNode*>& own);

}  // namespace Orvanta
