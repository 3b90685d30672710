#pragma once
// One assembly module of a buggy as scene nodes: an engine block with ribs
// and an intake, a booster canister, a wing on struts, a splitter, a fin, a
// lift wing with end plates; the actuated kinds carry a separate flap the
// scene tilts while racing. Main thread only; every call makes new nodes.
#include <memory>

namespace Orvanta {
class SceneNode;
}

namespace Orvanta::Rally {

struct RallyModule;
struct RallySetup;

// Named "rallyMount<id>", one flattened node at the module's mount point in
// car coordinates; actuated kinds have a direct child "rallyAeroFlap".
std::shared_ptr<SceneNode> rallyModuleNode(const RallyModule& module, const RallySetup& setup);

}  // namespace Orvanta::Rally
