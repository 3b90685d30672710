/*
 * Answers one program or tracker invocation from the installed module library. perform waits for
 * the library, address resolves the two ids to a component in it, and the capability's prefix
 * picks performProgram or performTracker. A program write checks the revision, then whether the
 * program is busy, evaluates, saves and finally resolves the component again to build its reply.
 * The library document can change during any co_await, so what was looked up before a wait is used
 * as a copy afterwards or looked up anew.
 */
#include "app/agent-access/capabilities/OrvanProgramCapabilities.h"

#include <QPointer>
#include <algorithm>

#include "app/commands/control/AIControlArguments.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanNativeCapabilityReads.h"

namespace Orvanta::OrvanProgramCapabilities {

namespace {

// The ids are copies, but component points into the creator's installed list. It holds only until
// that list changes, so it must not be followed after a co_await that may change the library.
struct Address {
  QUuid moduleID;
  QString componentID;
  const ModuleRecipe::Component* component = nullptr;
};

// The installed module and, in its recipe, the component the inputs name.
OrvanCapabilityResult<Address> address(const AIJSONValue& inputs, const ModuleCreatorModel& creator) {
  // Argument errors come first: a missing or malformed id is refused with the argument reader's
  // own error before the library is searched.
  const auto moduleID = requiredUUIDArgument("module_id", inputs);
  if (!moduleID) return refused(moduleID);
  const auto componentID = requiredStringArgument("component_id", inputs);
  if (!componentID) return refused(componentID);
  const auto& installed = creator.document().installed;
  const auto module = std::find_if(installed.begin(), installed.end(), [&](const auto& m) { return m.id == *moduleID; });
  if (module != installed.end()) {
    const auto& components = module->recipe.components;
    const auto component =
        std::find_if(components.begin(), components.end(), [&](const auto& c) { return c.id == *componentID; });
    if (component != components.end()) return Address{*moduleID, *componentID, &*component};
  }
  // A module that is not installed and a component missing from an installed module end here
  // alike, with the same failure code.
  return capabilityFailure("unknown_component", "Use an installed module and component ID.");
}

// Precondition: at.component->program is set, since it is dereferenced for the revision.
// performProgram calls this only after programRuntime has checked it.
AIJSONValue programObject(const Address& at, const ModuleProgramMachine& machine) {
  AIJSONValue values = AIJSONValue::object();
  AIJSONValue inputs = AIJSONValue::array();
  const auto& variables = machine.program.variables;
  for (std::size_t index = 0; index < variables.size(); ++index) {
    const auto& variable = variables[index];
    // machine.values runs parallel to the declared variables. Where it is shorter, the declared
    // value stands in: with three variables and two values, the third reports its declaration's
    // value.
    values[variable.id] = index < machine.values.size() ? machine.values[index] : variable.value;
    if (variable.input) {
      inputs.push_back(AIJSONValue{{"id", variable.id}, {"minimum", variable.minimum}, {"maximum", variable.maximum}});
    }
  }
  AIJSONValue actions = AIJSONValue::array();
  for (const auto& button : machine.program.buttons) actions.push_back(button.id);
  AIJSONValue object = AIJSONValue::object();
  object["module_id"] = OrvanNativeCapabilities::uuidText(at.moduleID);
  object["component_id"] = utf8(at.componentID);
  // The revision covers the program and its values, so a changed program makes an earlier read
  // stale even when the values are equal. The fault is not part of it. values is copied here and
  // moved only on the next statement; the other order would compute the revision without them.
  object["revision"] = capabilityRevision(AIJSONValue{{"program", *at.component->program}, {"values", values}})
                           .value_or(std::string{});
  object["values"] = std::move(values);
  object["inputs"] = std::move(inputs);
  object["actions"] = std::move(actions);
  object["fault"] = machine.fault ? AIJSONValue(*machine.fault) : AIJSONValue(nullptr);
  return object;
}

// The component must carry a program and the creator must return a runtime of the expected type; a
// null pointer or another runtime type fails the cast and gives the same refusal.
OrvanCapabilityResult<std::shared_ptr<ModuleProgramRuntime>> programRuntime(const Address& at,
                                                                           ModuleCreatorModel& creator) {
  if (at.component->program) {
    auto runtime = std::dynamic_pointer_cast<ModuleProgramRuntime>(
        creator.programRuntime(at.moduleID, *at.component->program));
    if (runtime) return runtime;
  }
  return capabilityFailure("program_unavailable", "The created program is unavailable or recovery mode is active.");
}

// The copy's change for one write, or why it is refused.
OrvanCapabilityResult<void> applyWrite(const std::string& capability, const AIJSONValue& inputs,
                                       ModuleProgramMachine& machine) {
  if (capability == "program.input.v1") {
    const auto name = requiredStringArgument("input", inputs);
    if (!name) return refused(name);
    const auto value = requiredNumberArgument("value", inputs);
    if (!value) return refused(value);
    const auto& variables = machine.program.variables;
    // Only variables marked as input match, so naming an internal variable is refused like an
    // unknown name. The range includes both ends and nothing is clamped: with 0 to 10, 10 is set
    // and 10.5 is refused.
    const auto variable = std::find_if(variables.begin(), variables.end(),
                                       [&](const auto& v) { return v.input && v.id == utf8(*name); });
    if (variable == variables.end() || *value < variable->minimum || *value > variable->maximum) {
      return capabilityFailure("invalid_input", "Use a declared input and its allowed range.");
    }
    machine.setInput(variable->id, *value);
    return {};
  }
  if (capability == "program.action.v1") {
    const auto action = requiredStringArgument("action", inputs);
    if (!action) return refused(action);
    const auto& buttons = machine.program.buttons;
    const auto button =
        std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.id == utf8(*action); });
    if (button == buttons.end()) return capabilityFailure("invalid_action", "Use a declared button action.");
    // Button events carry a "button:" prefix, so pressing the button "start" dispatches
    // "button:start" with no further data.
    machine.dispatchEvent("button:" + button->id, {});
    return {};
  }
  // handles accepts anything that begins with "program.", so an unregistered id can get this far
  // and is refused here, before anything is saved.
  return capabilityFailure("unknown_capability", "Capability is not registered.");
}

QCoro::Task<OrvanCapabilityReply> performProgram(OrvanCapabilityInvocation invocation, Address at,
                                                 QPointer<ModuleCreatorModel> creator) {
  auto runtime = programRuntime(at, *creator);
  if (!runtime) co_return std::unexpected(runtime.error());
  // A read ends here, before the revision and busy checks, so it also works while the program is
  // running.
  if (invocation.capability == "program.read.v1") co_return OrvanCapabilityValue{programObject(at, (*runtime)->machine())};
  // From here to the copy below there is no co_await, so on the main thread the revision checked
  // and the machine copied belong to the same state. A wait inserted between them would break
  // that.
  const auto current = programObject(at, (*runtime)->machine());
  if (auto checked = OrvanNativeCapabilities::checkExpectedRevision(invocation.inputs, current); !checked) {
    co_return std::unexpected(checked.error());
  }
  if (!creator->isAvailable() || (*runtime)->running()) {
    co_return capabilityFailure("program_busy", "Pause the program and wait for the library before writing.");
  }
  // setInput and dispatchEvent change only this copy. An early return from here on therefore
  // leaves the running machine as it was.
  ModuleProgramMachine copy = (*runtime)->machine();
  if (auto applied = applyWrite(invocation.capability, invocation.inputs, copy); !applied) {
    co_return std::unexpected(applied.error());
  }
  if (copy.fault) co_return capabilityFailure("program_fault", "Program evaluation failed; no state was saved.");
  // A copy in the coroutine's own frame, which stays valid during the save even if the document
  // behind at.component is replaced.
  const nlohmann::json program = *at.component->program;
  auto saving = creator->saveModuleValues(at.moduleID, at.componentID, program, copy.values);
  co_await saving;
  // The QPointer turns null if the model was destroyed during the save, so it is tested before
  // error() is called on it.
  if (!creator) co_return capabilityFailure("app_closed", "The app model closed.");
  if (const auto& error = creator->error()) co_return capabilityFailure("program_save_failed", capabilityErrorMessage(*error));
  // What the library now holds, read as program.read.v1 would.
  auto reread = address(invocation.inputs, *creator);
  if (!reread) co_return std::unexpected(reread.error());
  // As a read, the nested call returns before the revision check. The inputs still hold the
  // expected_revision from before the save, which would no longer match once a value has changed.
  invocation.capability = "program.read.v1";
  auto reading = performProgram(std::move(invocation), *reread, creator);
  OrvanCapabilityReply read = co_await reading;
  co_return read;
}

AIJSONValue trackerObject(const Address& at, const ModuleTrackerRuntime& runtime) {
  const ModuleTrackerCache cache = runtime.cache();
  AIJSONValue object = AIJSONValue::object();
  object["module_id"] = OrvanNativeCapabilities::uuidText(at.moduleID);
  object["component_id"] = utf8(at.componentID);
  object["value"] = cache.resultValue ? utf8(*cache.resultValue) : std::string{};
  object["status"] = utf8(runtime.status());
  object["paused"] = cache.paused;
  object["updated_at"] = cache.updatedAt ? AIJSONValue(OrvanNativeCapabilities::timestampText(*cache.updatedAt))
                                         : AIJSONValue(nullptr);
  return object;
}

QCoro::Task<OrvanCapabilityReply> performTracker(OrvanCapabilityInvocation invocation, Address at,
                                                 ModuleCreatorModel& creator, std::stop_token stop) {
  // The creator and at.component are used only here, ahead of the first co_await. Later steps need
  // just the runtime and the copied ids; keep it so when adding code below.
  const auto runtime = creator.trackerRuntime(at.moduleID, *at.component);
  if (!runtime) {
    co_return capabilityFailure("tracker_unavailable", "The tracker is unavailable or recovery mode is active.");
  }
  auto loading = runtime->ensureLoaded();
  co_await loading;
  // Any tracker capability other than the refresh is answered as a read, after the load has
  // finished.
  if (invocation.capability != "tracker.refresh.v1") co_return OrvanCapabilityValue{trackerObject(at, *runtime)};
  if (runtime->busy()) co_return capabilityFailure("tracker_busy", "The tracker is already refreshing.");
  auto refreshing = runtime->refreshForCapability(stop);
  const std::optional<QString> heldBack = co_await refreshing;
  const ModuleTrackerCache cache = runtime->cache();
  // A recorded failure or a pause also leaves a status text; only a refresh
  // the tracker's own limits held back answers with that text.
  const bool needsAttention = cache.failure || cache.paused;
  // The order decides the answer. A refresh held back with no failure or pause returns its text;
  // next a requested stop is reported as cancellation, even if a failure was recorded; only then
  // does a failure or pause give "tracker_failed".
  if (heldBack && !needsAttention) co_return std::unexpected(OrvanSystemError{utf8(*heldBack)});
  if (stop.stop_requested()) co_return std::unexpected(OrvanCancellation{});
  if (needsAttention) {
    co_return capabilityFailure("tracker_failed", "Tracker refresh requires attention. Read its status before retrying.");
  }
  co_return OrvanCapabilityValue{trackerObject(at, *runtime)};
}

}  // namespace

bool handles(const std::string& capability) {
  return capability.starts_with("program.") || capability.starts_with("tracker.");
}

QCoro::Task<OrvanCapabilityReply> perform(OrvanCapabilityInvocation invocation, ModuleCreatorModel& creator,
                                          std::stop_token stop) {
  // creator is a plain reference and the load may outlast the model, so held must be tested before
  // creator is touched again.
  QPointer<ModuleCreatorModel> held(&creator);
  auto loading = creator.loadLibraryIfNeeded(true);
  co_await loading;
  if (!held) co_return capabilityFailure("app_closed", "The app model closed.");
  if (!creator.loaded()) {
    co_return capabilityFailure("module_loading", "The module library is loading; wait before reading it.");
  }
  auto at = address(invocation.inputs, creator);
  if (!at) co_return std::unexpected(at.error());
  if (invocation.capability.starts_with("tracker.")) {
    auto tracking = performTracker(std::move(invocation), *at, creator, stop);
    OrvanCapabilityReply tracked = co_await tracking;
    co_return tracked;
  }
  // Programs get the guarded pointer instead of the reference because they need the model again
  // after their save. The stop token goes to trackers only.
  auto running = performProgram(std::move(invocation), *at, held);
  OrvanCapabilityReply ran = co_await running;
  co_return ran;
}

}  // namespace Orvanta::OrvanProgramCapabilities
