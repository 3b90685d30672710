#include "app/shell/settings/RevealAIWorkspace.h"

#include <system_error>

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/platform/ShowInFiles.h"

namespace Orvanta {

void revealAIWorkspace(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::create_directories(AIWorkspaceService::projectsURL(root), error);
  std::filesystem::create_directories(AIWorkspaceService::conversationsURL(root), error);
  showInFiles(root);
}

}  // namespace Orvanta
