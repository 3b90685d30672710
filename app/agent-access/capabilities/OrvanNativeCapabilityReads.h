#pragma once
// The native capabilities' entry on the application model: the state reads
// the model already holds (note, todos, appearance settings, clocks, system
// samples), each a pure snapshot with a revision over its content where the
// catalogue declares one, and the note, todo and settings writes, which
// first compare the agent's expected_revision with the state now and change
// it only through the model's own commands. The image editor's read and
// export are OrvanImageCapabilities'; the image edit and the video
// capabilities fail with "unavailable" until their modules give the runtime
// their commands. Main thread; a write's check and change see the same state.
#include <QDateTime>
#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"
#include "app/interfaces/info/DesktopTodoItem.h"

namespace Orvanta {

class AppModel;

namespace OrvanNativeCapabilities {

OrvanCapabilityResult<AIJSONValue> perform(const OrvanCapabilityInvocation& invocation, AppModel& model);

// Every write compares the revision an agent read with the state now; a
// conflict changes nothing.
OrvanCapabilityResult<void> checkExpectedRevision(const AIJSONValue& inputs, const AIJSONValue& current);
// The state object with "revision" added over everything else in it; the
// encoder's error where the state cannot be encoded for it.
OrvanCapabilityResult<AIJSONValue> stateWithRevision(AIJSONValue state);
// The upper-case canonical form agents see: 6F0C1A52-8E43-….
std::string uuidText(const QUuid& id);
// ISO 8601 in UTC, whole seconds, "Z": 2026-01-02T03:04:05Z.
std::string timestampText(const QDateTime& date);
AIJSONValue todoItemValue(const DesktopTodoItem& item);
OrvanCapabilityResult<AIJSONValue> todoListState(const DesktopTodoItems& items);
OrvanCapabilityResult<AIJSONValue> settingsState(const AppModel& model);
// id, name and the components (id, kind, title) in recipe order.
AIJSONValue createdModuleValue(const CreatedModule& module);
// The built-in kinds, then the installed created modules once the library
// has loaded (the load is awaited); "module_loading" while it has not.
QCoro::Task<OrvanCapabilityReply> modulesState(AppModel& model);

}  // namespace OrvanNativeCapabilities

}  // namespace Orvanta
