#include "app/shell/settings/RevealAIWorkspace.h"

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/platform/desktop/ShowInFiles.h"

namespace Orvanta {

QCoro::Task<void> revealAIWorkspace(std::shared_ptr<AIWorkspaceService> workspace, std::filesystem::path root,
                                    std::function<void(const std::filesystem::path&)> show) {
  // The service refuses a link in place of the workspace, so nothing is
  // written into the link's target; its failure only skips the folders.
  if (workspace) (void)co_await workspace->prepareWorkspaceAsync();
  if (show) {
    show(root);
  } else {
    showInFiles(root);
  }
}

}  // namespace Orvanta
