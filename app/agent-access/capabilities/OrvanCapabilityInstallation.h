#pragma once
// The capability runtime in the running application: one runtime and its
// agent access for the AI Workspace, the user's confirmation as a modal
// alert, and the assistant's module "runtime" wired to the in-app entry.
// Main thread; the caller keeps the result for the life of the process and
// destroys it before the defaults.
#include <filesystem>
#include <memory>

#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/agent-access/capabilities/OrvanCapabilityBridge.h"

namespace Orvanta {

// The alert: "Allow a local agent to use Orvanta?", the ids one a line,
// "Allow Selected Operations" (default) and "Cancel".
bool askAgentAccessConsent(const std::vector<std::string>& capabilities);

// Makes the runtime (its journal in "Capability Jobs" under the AI
// Workspace, its executor over the model and the chat session's workspace
// service) and its access, installs the in-app entry for module control and
// restores access as the launch does.
std::shared_ptr<OrvanCapabilityAccess> installCapabilityRuntime(AppModel& model, UserDefaults& defaults,
                                                                const std::filesystem::path& workspaceRoot,
                                                                std::shared_ptr<AIWorkspaceService> workspace);

}  // namespace Orvanta
