// The clock handler: style, format, face, font, the world-clock list and the
// time-zone converter, all checked before the first setting changes.
#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/assistant/prompts/AIAppDataReading.h"
#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

AIAppControlError invalidClockRequest(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

// What a configure call asks for, with an empty field meaning "leave as it is". readRequest fills
// it completely before apply touches the model, so an invalid field late in the request cannot
// leave earlier settings changed.
struct ClockRequest {
  std::optional<DesktopClockFormat> format;
  std::optional<DesktopClockStyle> style;
  std::optional<DesktopAnalogClockFace> face;
  std::optional<DesktopClockFontDesign> fontDesign;
  std::optional<DesktopClockFontWeight> fontWeight;
  std::optional<bool> converterEnabled;
  std::optional<bool> converterVisible;
  std::optional<double> converterOffset;
  // The full list to store, not a change to the stored one; both timezone and timezones end up
  // here.
  std::optional<QStringList> zones;
};

// Moves a parsed argument into its field and passes on just the failure, so arguments of different
// types give the same result type and fit in one list. An absent argument leaves the field empty.
template <typename T>
AIAppControlResult<void> read(std::optional<T>& target, AIOptionalArgument<T> value) {
  if (!value) return std::unexpected(value.error());
  target = *value;
  return {};
}

// Works on a const model and changes nothing. Besides the single fields it checks combinations of
// them, partly against the model's current state.
AIAppControlResult<ClockRequest> readRequest(const AppModel& model, const AIControlArguments& arguments) {
  if (auto known = rejectUnknownFields(arguments, {"format", "style", "analog_face", "font_design", "font_weight",
                                                   "converter_enabled", "converter_visible",
                                                   "converter_offset_minutes", "timezone", "timezones"});
      !known) {
    return std::unexpected(known.error());
  }
  ClockRequest request;
  // All reads run, in the order written, while the list is built; the loop then returns the first
  // failure in that order. The offset may reach a week either way: 7 * 24 * 60 = 10080 minutes.
  for (const auto& step : {
           read(request.format, optionalEnumArgument<DesktopClockFormat>("format", arguments)),
           read(request.style, optionalEnumArgument<DesktopClockStyle>("style", arguments)),
           read(request.face, optionalEnumArgument<DesktopAnalogClockFace>("analog_face", arguments)),
           read(request.fontDesign, optionalEnumArgument<DesktopClockFontDesign>("font_design", arguments)),
           read(request.fontWeight, optionalEnumArgument<DesktopClockFontWeight>("font_weight", arguments)),
           read(request.converterEnabled, optionalBoolArgument("converter_enabled", arguments)),
           read(request.converterVisible, optionalBoolArgument("converter_visible", arguments)),
           read(request.converterOffset,
                boundedNumberArgument("converter_offset_minutes", arguments, -10080, 10080)),
       }) {
    if (!step) return std::unexpected(step.error());
  }
  const auto zone = optionalStringArgument("timezone", arguments);
  if (!zone) return std::unexpected(zone.error());
  // A single timezone replaces the first clock and keeps the others. With Asia/Tokyo and
  // Europe/Paris stored, America/New_York gives America/New_York and Europe/Paris.
  if (*zone) {
    if (!DesktopClockTimeZones::isValidIdentifier(**zone))
      return std::unexpected(invalidClockRequest("Unknown IANA time zone"));
    QStringList zones = model.clockTimeZoneIdentifiers();
    if (zones.isEmpty()) {
      zones.append(**zone);
    } else {
      zones.front() = **zone;
    }
    request.zones = zones;
  }
  // Read after timezone, so when both are given this list wins. An invalid timezone still fails
  // the request.
  const auto list = optionalArrayArgument("timezones", arguments);
  if (!list) return std::unexpected(list.error());
  if (*list) {
    QStringList zones;
    for (const AIJSONValue& element : **list) {
      const auto identifier = validatedTimeZoneIdentifier(element);
      if (!identifier) return std::unexpected(identifier.error());
      zones.append(*identifier);
    }
    // The message spells the range out while the test uses the constant, so the two have to be
    // changed together.
    if (zones.isEmpty() || zones.size() > DesktopClockTimeZones::maximumClockCount) {
      return std::unexpected(invalidClockRequest("timezones requires 1...4 entries"));
    }
    request.zones = zones;
  }
  // Whether the two flags, with the current state standing in for an absent converter_enabled,
  // leave the converter on. An absent converter_visible is not equal to false and so does not
  // count as hiding. For an active converter, an offset sent with converter_visible false is
  // refused.
  const bool enabledAfter =
      request.converterVisible != false && request.converterEnabled.value_or(model.isTimeZoneConverterActive());
  if (request.converterOffset && !enabledAfter) {
    return std::unexpected(invalidClockRequest("Enable the converter before setting its offset"));
  }
  if (request.converterVisible == false && request.converterEnabled == true) {
    return std::unexpected(invalidClockRequest("An active converter must be visible"));
  }
  return request;
}

// The order matters: the clock list comes before the converter flags because shortening it can
// switch the converter off, and the offset comes last, once the converter has its final state.
void apply(AppModel& model, const ClockRequest& request) {
  if (request.format) model.setClockFormat(*request.format);
  if (request.style) model.setClockStyle(*request.style);
  if (request.face) model.setAnalogClockFace(*request.face);
  if (request.fontDesign) model.setClockFontDesign(*request.fontDesign);
  if (request.fontWeight) model.setClockFontWeight(*request.fontWeight);
  if (request.zones && *request.zones != model.clockTimeZoneIdentifiers()) {
    // Taken before the setter, which replaces the list it is compared with. Going from three
    // clocks to one sets it; going from three to two does not.
    const bool reducedToOne = request.zones->size() < 2 && model.clockTimeZoneIdentifiers().size() >= 2;
    model.setClockTimeZoneIdentifiers(*request.zones);
    // Cut down to one clock: the converter goes off, as when the user
    // removes a clock.
    if (reducedToOne && model.isTimeZoneConverterActive()) model.toggleTimeZoneConverter();
  }
  if (request.converterVisible) model.setShowsTimeZoneConverter(*request.converterVisible);
  if (request.converterEnabled) {
    // Enabling also shows the converter, even when converter_visible was not given.
    if (*request.converterEnabled) model.setShowsTimeZoneConverter(true);
    // The model offers a toggle here, so it is called only if the state differs; otherwise a
    // request to enable an active converter would switch it off. The state is read now, after the
    // steps above may have changed it.
    if (model.isTimeZoneConverterActive() != *request.converterEnabled) model.toggleTimeZoneConverter();
  }
  if (request.converterOffset) model.setTimeZoneConverterOffsetMinutes(*request.converterOffset);
}

// The clocks section of a fresh snapshot, so the assistant reads the same
// words here as through read_app_data.
AIAppControlResult<QString> clocksStatusText(const AppModel& model) {
  return appDataScopeText(model, AIAppDataScope::clocks, QStringLiteral("clocks"));
}

}  // namespace

// Needs no waiting, so it is a plain function. Both commands answer with the same status text,
// which for configure is read after the changes and so shows the new settings.
AIAppControlResult<QString> controlClock(AppModel& model, const QString& command, const AIControlArguments& arguments) {
  if (command == QLatin1String("configure")) {
    const auto request = readRequest(model, arguments);
    if (!request) return std::unexpected(request.error());
    apply(model, *request);
    return clocksStatusText(model);
  }
  if (command == QLatin1String("status")) return clocksStatusText(model);
  return std::unexpected(invalidClockRequest("Unsupported clock command. Use help."));
}

}  // namespace Orvanta
