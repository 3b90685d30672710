#pragma once
// The bridge from the runtime to the application: the executor the runtime
// calls once for every step. It re-checks, when the step runs, that a
// non-local owner still holds access; runs the five bridged capabilities
// through the assistant's own tools (one app-data scope read, four AI
// Workspace file operations); and hands the rest to the built-in handler.
// Main thread; the model is held weakly, the workspace service strongly.
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/agent-access/capabilities/OrvanCapabilityRuntime.h"

namespace Orvanta {

class AppModel;
class AIWorkspaceService;
class ModuleCreatorModel;

struct OrvanCapabilityBridgeEnvironment {
  QPointer<AppModel> model;
  std::shared_ptr<AIWorkspaceService> workspace;  // the chat session's service
  std::filesystem::path workspaceRoot;
  // The owner of the agent grant in force, if any.
  std::function<std::optional<std::string>()> agentGrantOwner;
  // The created-module library the program and tracker capabilities use;
  // none: the model's own, made on the first such capability.
  QPointer<ModuleCreatorModel> creator;
};

// Whether an MCP owner ("mcp-" + UUID) still holds the MCP grant; installed
// by the MCP server. Without one every MCP owner counts as revoked.
void installMCPOwnerCheck(std::function<bool(const std::string& owner)> check);
bool mcpOwnerHoldsGrant(const std::string& owner);

// The string-valued entries of the inputs; every other value is dropped.
AIJSONValue stringInputs(const AIJSONValue& inputs);

// A step that succeeds has written the settings' pending changes before it
// answers.
OrvanCapabilityRuntime::Executor makeCapabilityExecutor(OrvanCapabilityBridgeEnvironment environment);

}  // namespace Orvanta
