#include "app/shell/settings/RevealAIWorkspace.h"

#include <system_error>

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/platform/desktop/ShowInFiles.h"
#include "core/AtomicFile.h"

namespace Orvanta {

void revealAIWorkspace(const std::filesystem::path& root) {
  (void)KestrelwoodCore::createDirectories(AIWorkspaceService::projectsURL(root));
  (void)KestrelwoodCore::createDirectories(AIWorkspaceService::conversationsURL(root));
  showInFiles(root);
}

}  // namespace Orvanta
