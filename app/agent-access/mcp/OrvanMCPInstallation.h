#pragma once
// The MCP endpoint in the running application: the control made before the
// model (which owns it and tears it down at termination), the user's
// confirmation as a modal alert, and the launch-time restart once the model
// and the capability runtime exist. Main thread.
#include <filesystem>
#include <memory>

#include "app/agent-access/mcp/OrvanMCPControl.h"

namespace Orvanta {

// "Allow external assistants to control Orvanta?", "Enable MCP access" and "Cancel".
bool askMCPConsent();

std::unique_ptr<OrvanMCPControl> makeMCPControl(const std::filesystem::path& workspaceRoot, UserDefaults& defaults,
                                               std::shared_ptr<KeychainStore> keychain);

// Connects the control to the model and the runtime, then serves again when
// the user left access on.
void installMCPServer(OrvanMCPControl& control, AppModel& model, std::weak_ptr<OrvanCapabilityAccess> access);
// The installed control for the settings window, or null (none installed,
// or already gone with the model).
OrvanMCPControl* installedMCPControl();

}  // namespace Orvanta
