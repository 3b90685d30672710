/*
 * Runs one capability step for the runtime and answers with JSON or an error. The executor enters
 * runAndStoreCapability, which passes the step to runBridgedCapability and, after a success, waits
 * for the settings to be saved. The inner coroutine checks the owner's grant and the stop request,
 * then picks a handler by capability id, from the app snapshot and the workspace tools down to the
 * native handler that takes whatever is left. The model can go away while a step is suspended, so
 * it is tested again where it is still needed after a wait.
 */
#include "app/agent-access/capabilities/OrvanCapabilityBridge.h"

#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIControlArguments.h"
#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/agent-access/capabilities/OrvanArtifactStore.h"
#include "app/agent-access/capabilities/OrvanImageCapabilities.h"
#include "app/agent-access/capabilities/OrvanVideoCapabilities.h"
#include "app/agent-access/capabilities/OrvanNativeCapabilityReads.h"
#include "app/agent-access/capabilities/OrvanProgramCapabilities.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The function-local static is made on first use and returned by reference, so
// installMCPOwnerCheck assigns into the same object that mcpOwnerHoldsGrant reads. Until then it
// is empty.
std::function<bool(const std::string&)>& mcpOwnerCheck() {
  static std::function<bool(const std::string&)> check;
  return check;
}

std::unexpected<OrvanCapabilityError> revoked() {
  return capabilityFailure("permission_denied", "Agent access was revoked.");
}

// An absent key gives nullopt, while an empty string stays a present, empty value. The value under
// the key must be a string, which holds because callers pass inputs already filtered by
// stringInputs.
std::optional<QString> text(const AIJSONValue& inputs, const char* key) {
  if (!inputs.contains(key)) return std::nullopt;
  return qtext(inputs[key].get<std::string>());
}

// Copies whichever of the three inputs exist into the call; whether an action has all it needs is
// left to the service.
QCoro::Task<OrvanCapabilityReply> runWorkspaceTool(std::shared_ptr<AIWorkspaceService> service,
                                                   AIWorkspaceToolCall::Action action, AIJSONValue inputs) {
  AIWorkspaceToolCall call;
  call.action = action;
  call.project = text(inputs, "project");
  call.path = text(inputs, "path");
  call.content = text(inputs, "text");
  auto performing = service->performAsync(std::move(call));
  auto result = co_await performing;
  // The service's message travels as a system error, a kind whose text agentFailureReply replaces
  // with a general sentence.
  if (!result) co_return std::unexpected<OrvanCapabilityError>(OrvanSystemError{utf8(message(result.error()))});
  AIJSONValue output = AIJSONValue::object();
  output["text"] = utf8(*result);
  if (inputs.contains("project")) output["project"] = inputs["project"];
  if (inputs.contains("path")) output["path"] = inputs["path"];
  co_return OrvanCapabilityValue{std::move(output)};
}

QCoro::Task<OrvanCapabilityReply> runBridgedCapability(OrvanCapabilityBridgeEnvironment environment,
                                                       OrvanCapabilityInvocation invocation, std::stop_token stop) {
  // The local owner skips the check. For the rest the "mcp-" prefix decides which grant counts; an
  // agent owner also needs a living model, and with no grant in force the empty optional equals no
  // owner.
  if (invocation.owner != localCapabilityOwner) {
    const bool mcp = invocation.owner.starts_with("mcp-");
    // An MCP job is checked against the MCP grant, so it can run at all.
    const bool holds =
        mcp ? mcpOwnerHoldsGrant(invocation.owner)
            : (environment.model && environment.agentGrantOwner && environment.agentGrantOwner() == invocation.owner);
    if (!holds) co_return revoked();
  }
  // Tested after the grant, so a revoked owner is told of the revocation even if a stop was
  // requested too.
  if (stop.stop_requested()) co_return std::unexpected<OrvanCapabilityError>(OrvanCancellation{});
  const AIJSONValue inputs = stringInputs(invocation.inputs);
  using Action = AIWorkspaceToolCall::Action;
  // This reference points into invocation, so it must not be read once a branch has moved
  // invocation away. Each branch that does so returns straight after.
  const std::string& id = invocation.capability;
  if (id == "app.snapshot.v1") {
    const auto scope = appDataScopeFromName(text(inputs, "scope"));
    if (!scope) co_return capabilityFailure("invalid_scope", "Use a documented read_tessarine_data scope.");
    if (!environment.model) co_return capabilityFailure("app_closed", "The app model is no longer available.");
    AIWorkspaceToolCall call;
    call.action = Action::readAppData;
    call.scope = rawValueString(*scope);
    auto reading = performAppToolCall(std::move(call), *environment.model, [](const QString&) {});
    auto read = co_await reading;
    if (!read) co_return std::unexpected<OrvanCapabilityError>(read.error());
    AIJSONValue output = AIJSONValue::object();
    output["scope"] = utf8(rawValueString(*scope));
    output["text"] = utf8(*read);
    co_return OrvanCapabilityValue{std::move(output)};
  }
  // An id outside these four falls through to the handlers below.
  const std::map<std::string, Action> workspaceActions{{"workspace.list.v1", Action::listWorkspace},
                                                       {"workspace.read.v1", Action::readFile},
                                                       {"workspace.create_project.v1", Action::createProject},
                                                       {"workspace.write.v1", Action::writeFile}};
  if (const auto action = workspaceActions.find(id); action != workspaceActions.end()) {
    if (!environment.workspace) co_return capabilityFailure("app_closed", "The app model closed.");
    auto running = runWorkspaceTool(environment.workspace, action->second, inputs);
    OrvanCapabilityReply reply = co_await running;
    co_return reply;
  }
  // The workspace actions above need only the shared service; everything from here on needs the
  // model.
  if (!environment.model) co_return capabilityFailure("app_closed", "The app model closed.");
  if (id == "artifact.inspect.v1") {
    const auto path = requiredStringArgument("path", inputs);
    if (!path) co_return refused(path);
    // Hashing may read up to 4 GiB: off the main thread, stopping with the step.
    ThreadPoolWork<OrvanCapabilityResult<AIJSONValue>> inspecting{
        [root = environment.workspaceRoot, path = utf8(*path), stop] {
          return OrvanArtifactStore(root).inspect(path, stop);
        }};
    auto receipt = co_await inspecting;
    if (!receipt) co_return std::unexpected(receipt.error());
    co_return OrvanCapabilityValue{std::move(*receipt)};
  }
  if (OrvanVideoCapabilities::handles(id)) {
    auto performing = OrvanVideoCapabilities::perform(std::move(invocation), *environment.model,
                                                      environment.workspaceRoot, stop);
    OrvanCapabilityReply performed = co_await performing;
    co_return performed;
  }
  // Every image capability first brings back the editor's saved session.
  if (id.find("image.") != std::string::npos) {
    auto* editor = environment.model->imageEditor() ? environment.model->imageEditor()->capabilityControls() : nullptr;
    if (editor) {
      auto restoring = OrvanImageCapabilities::restoreStep(*editor);
      auto restored = co_await restoring;
      if (!restored) co_return std::unexpected(restored.error());
      // The wait for the restored session may have outlasted the model, and both the image
      // handlers and the later branches dereference it.
      if (!environment.model) co_return capabilityFailure("app_closed", "The app model closed.");
      if (id == "image.configure.v1") {
        auto configuring = OrvanImageCapabilities::configure(std::move(invocation), *environment.model, *editor);
        OrvanCapabilityReply configured = co_await configuring;
        co_return configured;
      }
      if (OrvanImageCapabilities::handles(id)) {
        auto performing = OrvanImageCapabilities::perform(std::move(invocation), *editor, environment.workspaceRoot, stop);
        OrvanCapabilityReply performed = co_await performing;
        co_return performed;
      }
    }
  }
  if (id == "state.modules.v1") {
    auto reading = OrvanNativeCapabilities::modulesState(*environment.model);
    OrvanCapabilityReply modules = co_await reading;
    co_return modules;
  }
  if (OrvanProgramCapabilities::handles(id)) {
    // A creator given by the environment wins. Otherwise the model's own is used, and a null or
    // differently typed object makes the cast null, which is answered as unavailable.
    ModuleCreatorModel* creator = environment.creator
                                      ? environment.creator.data()
                                      : dynamic_cast<ModuleCreatorModel*>(environment.model->moduleCreator());
    if (!creator) co_return capabilityFailure("unavailable", "This capability is not available in this build of Orvanta.");
    auto performing = OrvanProgramCapabilities::perform(std::move(invocation), *creator, stop);
    OrvanCapabilityReply performed = co_await performing;
    co_return performed;
  }
  // Last resort for ids no branch above took. It runs without suspending, and invocation is still
  // whole here.
  auto output = OrvanNativeCapabilities::perform(invocation, *environment.model);
  if (!output) co_return std::unexpected(output.error());
  co_return OrvanCapabilityValue{std::move(*output)};
}

// A step is recorded as succeeded (and reported so) only once the settings
// it changed are on disk.
QCoro::Task<OrvanCapabilityReply> runAndStoreCapability(OrvanCapabilityBridgeEnvironment environment,
                                                        OrvanCapabilityInvocation invocation, std::stop_token stop) {
  // The count must be read before the step starts, so that the mark given to allSynchronized
  // precedes whatever the step changes.
  const auto changes = UserDefaults::changeCount();
  auto running = runBridgedCapability(std::move(environment), std::move(invocation), stop);
  OrvanCapabilityReply reply = co_await running;
  // A failed step returns its own error at once, without waiting for the settings.
  if (!reply) co_return reply;
  // A failed save turns a successful reply into a failure, but what the step did is not undone
  // here.
  if (const auto saved = co_await UserDefaults::allSynchronized(changes); !saved) {
    co_return capabilityFailure("unavailable", utf8(unsavedChangeMessage(saved.error())));
  }
  co_return reply;
}

}  // namespace

void installMCPOwnerCheck(std::function<bool(const std::string& owner)> check) { mcpOwnerCheck() = std::move(check); }

// The first test matters: calling an empty std::function throws, whereas this answers false.
bool mcpOwnerHoldsGrant(const std::string& owner) { return mcpOwnerCheck() && mcpOwnerCheck()(owner); }

// For example, {"path":"a.txt","limit":5} becomes {"path":"a.txt"}. A number under "path"
// therefore looks absent to text() instead of failing there.
AIJSONValue stringInputs(const AIJSONValue& inputs) {
  AIJSONValue strings = AIJSONValue::object();
  for (const auto& [key, value] : inputs.items()) {
    if (value.is_string()) strings[key] = value;
  }
  return strings;
}

OrvanCapabilityRuntime::Executor makeCapabilityExecutor(OrvanCapabilityBridgeEnvironment environment) {
  // Each call copies the captured environment into the coroutine, which then owns it across
  // suspensions: the workspace service stays alive for the step, while the QPointer copies still
  // turn null when their objects die.
  return [environment](OrvanCapabilityInvocation invocation, std::stop_token stop) {
    return runAndStoreCapability(environment, std::move(invocation), stop);
  };
}

}  // namespace Orvanta
