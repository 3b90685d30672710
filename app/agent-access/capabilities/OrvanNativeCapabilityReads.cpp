#include "app/agent-access/capabilities/OrvanNativeCapabilityReads.h"

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/model/AppModel.h"

#include <QPointer>

namespace Orvanta::OrvanNativeCapabilities {

namespace {

AIJSONValue optionalNumber(const std::optional<double>& value) {
  return value ? AIJSONValue(*value) : AIJSONValue(nullptr);
}

// CPU, memory and disk come from the metrics and the battery from a separate sample, so
// battery_celsius can hold a number while available is false. A metrics record may also lack CPU
// use, which gives null although available is true.
AIJSONValue systemState(const AppModel& model) {
  const auto& metrics = model.systemMetrics();
  const auto& sample = model.latestSample();
  AIJSONValue state = AIJSONValue::object();
  state["available"] = metrics.has_value();
  state["cpu_usage"] = metrics ? optionalNumber(metrics->cpuUsage) : AIJSONValue(nullptr);
  state["memory_pressure"] = metrics ? AIJSONValue(metrics->memoryPressureScore) : AIJSONValue(nullptr);
  // A double holds whole byte counts exactly up to 2 to the power 53, about 9 petabytes.
  state["available_disk_bytes"] =
      metrics ? AIJSONValue(static_cast<double>(metrics->availableDiskBytes)) : AIJSONValue(nullptr);
  state["battery_celsius"] = sample ? optionalNumber(sample->batteryCelsius) : AIJSONValue(nullptr);
  return state;
}

// The revision covers the zones in their listed order together with the converter's switch and
// offset, so moving the offset alone is enough to outdate an earlier read.
OrvanCapabilityResult<AIJSONValue> clocksState(const AppModel& model) {
  AIJSONValue zones = AIJSONValue::array();
  for (const auto& zone : model.clockTimeZoneIdentifiers()) zones.push_back(utf8(zone));
  AIJSONValue state = AIJSONValue::object();
  state["zones"] = std::move(zones);
  state["style"] = utf8(rawValueString(model.clockStyle()));
  state["format"] = utf8(rawValueString(model.clockFormat()));
  state["converter_enabled"] = model.isTimeZoneConverterActive();
  state["offset_minutes"] = model.timeZoneConverterOffsetMinutes();
  return stateWithRevision(std::move(state));
}

OrvanCapabilityResult<AIJSONValue> noteState(const AppModel& model) {
  return stateWithRevision(AIJSONValue{{"text", utf8(model.desktopNote())}});
}

}  // namespace

// Passes when both sides have equal revisions or when neither has one. A revision on one side only
// is a conflict, so a write that omits expected_revision is refused for a state made by
// stateWithRevision().
OrvanCapabilityResult<void> checkExpectedRevision(const AIJSONValue& inputs, const AIJSONValue& current) {
  const bool bothAbsent = !inputs.contains("expected_revision") && !current.contains("revision");
  if (bothAbsent || (inputs.contains("expected_revision") && current.contains("revision") &&
                     equalJSONValues(inputs["expected_revision"], current["revision"]))) {
    return {};
  }
  return capabilityFailure("revision_conflict",
                           "The native state changed. Read it again and reconsider the requested edit.");
}

namespace {

// The current state checked against the revision the agent read.
OrvanCapabilityResult<void> checkAgainst(const AIJSONValue& inputs, const OrvanCapabilityResult<AIJSONValue>& current) {
  // Lets a failure to build the state through unchanged, so it is not mistaken for a revision
  // conflict.
  if (!current) return std::unexpected(current.error());
  return checkExpectedRevision(inputs, *current);
}

// Whether the state a write would leave can be answered.
OrvanCapabilityResult<void> fits(const OrvanCapabilityResult<AIJSONValue>& proposed, std::string_view capability) {
  // Run on a trial state before the model is touched: a result that could not be answered is
  // refused while nothing has changed yet, instead of after the write.
  if (!proposed) return std::unexpected(proposed.error());
  return OrvanCapabilities::validateResult(*proposed, capability);
}

// The text is stored as sent, without trimming, and an empty string is not refused here, unlike in
// addTodo().
OrvanCapabilityResult<AIJSONValue> setNote(const AIJSONValue& inputs, AppModel& model) {
  if (auto checked = checkAgainst(inputs, noteState(model)); !checked) return std::unexpected(checked.error());
  const auto text = requiredStringArgument("text", inputs);
  if (!text) return refused(text);
  if (auto fitting = fits(stateWithRevision(AIJSONValue{{"text", utf8(*text)}}), "note.set.v1"); !fitting)
    return std::unexpected(fitting.error());
  model.setDesktopNote(*text);
  return noteState(model);
}

OrvanCapabilityResult<AIJSONValue> addTodo(const AIJSONValue& inputs, AppModel& model) {
  if (auto checked = checkAgainst(inputs, todoListState(model.todoItems())); !checked) {
    return std::unexpected(checked.error());
  }
  const auto text = requiredStringArgument("text", inputs);
  if (!text) return refused(text);
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty() || model.todoItems().size() >= 100) {
    return capabilityFailure("invalid_todo", "Use nonempty text; at most 100 todos are supported.");
  }
  auto proposed = model.todoItems();
  // This copy and its new id serve only the trial below. The answer comes from the model's own
  // list afterwards.
  proposed.append(DesktopTodoItem{QUuid::createUuid(), trimmed, false, std::nullopt});
  if (auto fitting = fits(todoListState(proposed), "todo.add.v1"); !fitting) return std::unexpected(fitting.error());
  model.addTodoItem(trimmed);
  return todoListState(model.todoItems());
}

OrvanCapabilityResult<AIJSONValue> completeTodo(const AIJSONValue& inputs, AppModel& model) {
  if (auto checked = checkAgainst(inputs, todoListState(model.todoItems())); !checked) {
    return std::unexpected(checked.error());
  }
  const auto id = requiredUUIDArgument("id", inputs);
  if (!id) return refused(id);
  const bool completed = inputs.value("completed", false);
  auto proposed = model.todoItems();
  const auto item = std::find_if(proposed.begin(), proposed.end(), [&](const auto& todo) { return todo.id == *id; });
  if (item == proposed.end()) return capabilityFailure("unknown_todo", "Read the todo list for an existing ID.");
  // Noted before the copy is changed on the next line, because afterwards the two would always be
  // equal.
  const bool differs = item->isCompleted != completed;
  item->isCompleted = completed;
  if (auto fitting = fits(todoListState(proposed), "todo.complete.v1"); !fitting) {
    return std::unexpected(fitting.error());
  }
  if (differs) model.toggleTodoItemCompletion(*id);
  return todoListState(model.todoItems());
}

OrvanCapabilityResult<AIJSONValue> configureSettings(const AIJSONValue& inputs, AppModel& model) {
  if (auto checked = checkAgainst(inputs, settingsState(model)); !checked) {
    return std::unexpected(checked.error());
  }
  // The patch goes over whole, and a refusal from the settings command becomes this capability's
  // answer.
  const auto applied = controlAppSettings(model, QStringLiteral("configure"), inputs["patch"]);
  if (!applied) return refused(applied);
  return settingsState(model);
}

}  // namespace

// The revision is computed before it is added, so it covers the other fields and not itself.
// Fields a caller adds later stay outside it. An unchanged state has to give the same revision on
// each read, or the comparison in checkExpectedRevision() would refuse valid writes.
OrvanCapabilityResult<AIJSONValue> stateWithRevision(AIJSONValue state) {
  auto revision = capabilityRevision(state);
  if (!revision) return std::unexpected(capabilityEncodingError(revision.error()));
  state["revision"] = std::move(*revision);
  return state;
}

// One fixed form, without braces and in capitals: an id starting {67c8 becomes one starting 67C8.
// Ids are part of the revised state, so changing the form would change revisions too.
std::string uuidText(const QUuid& id) { return utf8(id.toString(QUuid::WithoutBraces).toUpper()); }

// Converted to UTC first, which is what makes the literal Z true: 14:30:05 at two hours ahead of
// UTC is written as 12:30:05Z. Fractions of a second are dropped.
std::string timestampText(const QDateTime& date) {
  return utf8(date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
}

AIJSONValue todoItemValue(const DesktopTodoItem& item) {
  AIJSONValue value = AIJSONValue::object();
  value["id"] = uuidText(item.id);
  value["text"] = utf8(item.text);
  value["completed"] = item.isCompleted;
  value["reminder_at"] = item.reminderDate ? AIJSONValue(timestampText(*item.reminderDate)) : AIJSONValue(nullptr);
  return value;
}

// The order of the items is part of the state, and an empty list still gives an items array and a
// revision.
OrvanCapabilityResult<AIJSONValue> todoListState(const DesktopTodoItems& items) {
  AIJSONValue list = AIJSONValue::array();
  for (const auto& item : items) list.push_back(todoItemValue(item));
  AIJSONValue state = AIJSONValue::object();
  state["items"] = std::move(list);
  return stateWithRevision(std::move(state));
}

OrvanCapabilityResult<AIJSONValue> settingsState(const AppModel& model) {
  AIJSONValue state = AIJSONValue::object();
  state["desktop_visible"] = model.showsDesktopTemperaturePanel();
  state["dark_appearance"] = model.usesDarkDesktopAppearance();
  state["snap_to_grid"] = model.snapsDesktopColumnsToGrid();
  state["font_size"] = utf8(rawValueString(model.appFontSize()));
  state["display_mode"] = utf8(rawValueString(model.desktopDisplayMode()));
  return stateWithRevision(std::move(state));
}

AIJSONValue createdModuleValue(const CreatedModule& module) {
  AIJSONValue components = AIJSONValue::array();
  for (const auto& component : module.recipe.components) {
    components.push_back(AIJSONValue{{"id", utf8(component.id)},
                                     {"kind", std::string(rawValue(component.kind))},
                                     {"title", utf8(component.title)}});
  }
  return AIJSONValue{{"id", uuidText(module.id)},
                     {"name", utf8(module.recipe.name)},
                     {"components", std::move(components)}};
}

// Lists built-in modules first, then the installed ones. If the library is absent or not loaded
// the whole request fails, so a caller never takes the built-in modules for the complete list.
QCoro::Task<OrvanCapabilityReply> modulesState(AppModel& model) {
  AIJSONValue modules = AIJSONValue::array();
  for (const DesktopModule kind : desktopModuleAllCases()) {
    modules.push_back(AIJSONValue{
        {"id", utf8(rawValueString(kind))}, {"name", utf8(title(kind))}, {"components", AIJSONValue::array()}});
  }
  // The model may be destroyed while the load is awaited; the QPointer then turns null. After the
  // wait only this pointer may be used, not the model reference, and the library is fetched again
  // because the earlier pointer may be out of date.
  QPointer<AppModel> held(&model);
  auto* library = model.moduleCreator();
  if (library) {
    auto loading = library->loadLibraryIfNeeded(true);
    co_await loading;
    if (!held) co_return capabilityFailure("app_closed", "The app model closed.");
    library = held->moduleCreator();
  }
  if (!library || !library->loaded()) co_return capabilityFailure("module_loading", "The module library is loading.");
  for (const auto& module : library->document().installed) modules.push_back(createdModuleValue(module));
  co_return OrvanCapabilityValue{AIJSONValue{{"modules", std::move(modules)}}};
}

// Matches exact ids and answers without suspending. state.modules.v1 is not among them, since it
// has to go through modulesState(); passed here, it is answered as unavailable.
OrvanCapabilityResult<AIJSONValue> perform(const OrvanCapabilityInvocation& invocation, AppModel& model) {
  const std::string& id = invocation.capability;
  const AIJSONValue& inputs = invocation.inputs;
  if (id == "state.note.v1") return noteState(model);
  if (id == "note.set.v1") return setNote(inputs, model);
  if (id == "state.todos.v1") return todoListState(model.todoItems());
  if (id == "todo.add.v1") return addTodo(inputs, model);
  if (id == "todo.complete.v1") return completeTodo(inputs, model);
  if (id == "state.settings.v1") return settingsState(model);
  if (id == "settings.configure.v1") return configureSettings(inputs, model);
  if (id == "state.clocks.v1") return clocksState(model);
  if (id == "state.system.v1") return systemState(model);
  // The image and video capabilities come with their modules' commands.
  return capabilityFailure("unavailable", "This capability is not available in this build of Orvanta.");
}

}  // namespace Orvanta::OrvanNativeCapabilities
