#pragma once
// Thread: main thread. Failures are silent, as the file manager's are.
#include <filesystem>

namespace Orvanta {

// Makes the AI Workspace's "Projects" and "Conversations" folders (and the
// workspace itself) when missing, then shows the workspace; a folder that
// cannot be made does not stop the showing.
void revealAIWorkspace(const std::filesystem::path& root);

}  // namespace Orvanta
