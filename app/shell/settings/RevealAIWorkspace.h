#pragma once
// Thread: main thread; the folders are made on the workspace's own worker.
// Failures are silent, as the file manager's are.
#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>

namespace Orvanta {

class AIWorkspaceService;

// Awaits the workspace's preparation (the workspace itself, "Projects" and
// "Conversations"; a linked workspace is refused and gets nothing made),
// then shows `root` whether or not that succeeded.
QCoro::Task<void> revealAIWorkspace(
    std::shared_ptr<AIWorkspaceService> workspace, std::filesystem::path root,
    std::function<void(const std::filesystem::path&)> show = {});

}  // namespace Orvanta
