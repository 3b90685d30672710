/*
 * Answers read requests by turning the app model's current values into JSON objects. The
 * capability name in the invocation selects one builder, and a name that matches none gets a
 * failure result. The note, to-do, settings and clock states pass through a shared last step that
 * stamps them with a revision; the system state goes out without one. Nothing is kept between
 * calls.
 */
#include "app/created-modules/runtime/OrvanNativeCapabilityReads.h"

#include "app/created-modules/runtime/OrvanCapabilityJSON.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta::OrvanNativeCapabilities {

namespace {

AIJSONValue optionalNumber(const std::optional<double>& value) {
  // An empty optional becomes JSON null, so the key stays in the object. Zero is a present value
  // and is written as a number.
  return value ? AIJSONValue(*value) : AIJSONValue(nullptr);
}

AIJSONValue systemState(const AppModel& model) {
  const auto& metrics = model.systemMetrics();
  const auto& sample = model.latestSample();
  AIJSONValue state = AIJSONValue::object();
  // Follows the metrics alone. The battery figure comes from the separate latest sample, so it can
  // hold a number while this is false, and the CPU figure can be null while this is true.
  state["available"] = metrics.has_value();
  state["cpu_usage"] = metrics ? optionalNumber(metrics->cpuUsage) : AIJSONValue(nullptr);
  state["memory_pressure"] = metrics ? AIJSONValue(metrics->memoryPressureScore) : AIJSONValue(nullptr);
  // Written as a double, which keeps byte counts exact up to 2^53.
  state["available_disk_bytes"] =
      metrics ? AIJSONValue(static_cast<double>(metrics->availableDiskBytes)) : AIJSONValue(nullptr);
  state["battery_celsius"] = sample ? optionalNumber(sample->batteryCelsius) : AIJSONValue(nullptr);
  return state;
}

AIJSONValue clocksState(const AppModel& model) {
  AIJSONValue zones = AIJSONValue::array();
  for (const auto& zone : model.clockTimeZoneIdentifiers()) zones.push_back(utf8(zone));
  AIJSONValue state = AIJSONValue::object();
  state["zones"] = std::move(zones);
  state["style"] = utf8(rawValueString(model.clockStyle()));
  state["format"] = utf8(rawValueString(model.clockFormat()));
  state["converter_enabled"] = model.isTimeZoneConverterActive();
  state["offset_minutes"] = model.timeZoneConverterOffsetMinutes();
  return withRevision(std::move(state));
}

}  // namespace

AIJSONValue withRevision(AIJSONValue state) {
  // The right side is evaluated first, so the revision is computed before its own key is added.
  // Callers must pass a finished state, because a key added afterwards is not covered. When no
  // revision can be computed the key holds an empty string.
  state["revision"] = capabilityRevision(state).value_or(std::string{});
  return state;
}

std::string timestampText(const QDateTime& date) {
  // Converting to UTC first is what makes the literal Z true: 14:30 at +02:00 comes out as
  // 12:30:00Z. Fractions of a second are dropped.
  return utf8(date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
}

AIJSONValue todoItemValue(const DesktopTodoItem& item) {
  AIJSONValue value = AIJSONValue::object();
  value["id"] = utf8(item.id.toString(QUuid::WithoutBraces).toUpper());
  value["text"] = utf8(item.text);
  value["completed"] = item.isCompleted;
  value["reminder_at"] = item.reminderDate ? AIJSONValue(timestampText(*item.reminderDate)) : AIJSONValue(nullptr);
  return value;
}

AIJSONValue todoListState(const DesktopTodoItems& items) {
  AIJSONValue list = AIJSONValue::array();
  for (const auto& item : items) list.push_back(todoItemValue(item));
  AIJSONValue state = AIJSONValue::object();
  state["items"] = std::move(list);
  return withRevision(std::move(state));
}

AIJSONValue settingsState(const AppModel& model) {
  AIJSONValue state = AIJSONValue::object();
  state["desktop_visible"] = model.showsDesktopTemperaturePanel();
  state["dark_appearance"] = model.usesDarkDesktopAppearance();
  state["snap_to_grid"] = model.snapsDesktopColumnsToGrid();
  state["font_size"] = utf8(rawValueString(model.appFontSize()));
  state["display_mode"] = utf8(rawValueString(model.desktopDisplayMode()));
  return withRevision(std::move(state));
}

OrvanCapabilityResult<AIJSONValue> perform(const OrvanCapabilityInvocation& invocation, AppModel& model) {
  const std::string& id = invocation.capability;
  // Names are compared whole, version suffix included, so "state.note" alone matches nothing and
  // reaches the failure below.
  if (id == "state.note.v1") return withRevision(AIJSONValue{{"text", utf8(model.desktopNote())}});
  if (id == "state.todos.v1") return todoListState(model.todoItems());
  if (id == "state.settings.v1") return settingsState(model);
  if (id == "state.clocks.v1") return clocksState(model);
  if (id == "state.system.v1") return systemState(model);
  // The writes and the image, video, module, program and tracker capabilities come with their modules' commands.
  return capabilityFailure("unavailable", "This capability is not available in this build of Orvanta.");
}

}  // namespace Orvanta::OrvanNativeCapabilities
