// The configure check of every built-in module, and the calculator, audio
// visualizer and notepad handlers.
#include <QPointer>

#include <algorithm>
#include <map>
#include <vector>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/platform/text/GraphemeText.h"
#include "app/interfaces/audio/AudioRecorderControlling.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Module = DesktopModule;

// The setting names one module accepts, sorted by the type each must have. All four lists together
// form the set of allowed names.
struct ConfigureKeys {
  std::vector<const char*> text, number, integer, boolean;
};

// Built once, on the first call. A listed module refuses names that are not here, so a new setting
// must be added to its row; a module without a row gets no check of its names or values in
// validateConfigureArguments.
const std::map<DesktopModule, ConfigureKeys>& configureKeys() {
  static const std::map<DesktopModule, ConfigureKeys> keys{
      {Module::temperature,
       {{}, {"temperature_cutoff_celsius"}, {}, {"closed_lid", "allow_display_sleep", "stop_at_high_temperature"}}},
      {Module::aiChat, {{}, {}, {}, {"detached"}}},
      {Module::weather, {{"location"}, {}, {"days"}, {}}},
      {Module::moon, {{"date", "rate", "speed", "planet", "body"}, {"zoom", "yaw", "tilt"}, {}, {"playing"}}},
      {Module::synthesizer,
       {{"instrument"}, {"tuning_cents", "brightness", "texture", "motion", "space", "gain"}, {"octave"}, {}}},
      {Module::audioRecorder, {{"input_id", "second_input_id"}, {}, {}, {"system_audio", "audio_input"}}},
      {Module::audioVisualizer, {{"preset", "color_mode"}, {}, {}, {"detached"}}},
      {Module::earthquakes, {{}, {}, {"display_count"}, {}}},
      {Module::flightTracker, {{"identifier"}, {}, {"refresh_minutes"}, {}}},
      {Module::calendar, {{"apple_calendar_id"}, {}, {}, {"apple_sync"}}},
      {Module::xFeed, {{"hashtag", "mention"}, {}, {"display_count", "refresh_minutes"}, {}}},
  };
  return keys;
}

// Tests for an object first, so arguments of another shape simply count as not having the key.
bool has(const AIControlArguments& arguments, const char* key) {
  return arguments.is_object() && arguments.contains(key);
}

// Drops the value and keeps only the error, so that reads of different types can share one return
// type.
template <typename T>
AIAppControlResult<void> check(const AIAppControlResult<T>& read) {
  if (!read) return std::unexpected(read.error());
  return {};
}

// The orbital atlas's rate and planet words, by match key.
AIAppControlResult<void> checkMoonWords(const AppModel& model, const AIControlArguments& arguments) {
  if (has(arguments, "date")) {
    if (const auto date = planetaryDateArgument(model, arguments); !date) return std::unexpected(date.error());
  }
  // Either name triggers the same reader, which gets the whole argument object and not the one
  // key. Planet and body below work alike.
  if (has(arguments, "rate") || has(arguments, "speed")) {
    if (const auto rate = astronomyRateArgument(arguments); !rate) return std::unexpected(rate.error());
  }
  if (has(arguments, "planet") || has(arguments, "body")) {
    if (const auto planet = astronomyBodyArgument(arguments); !planet) return std::unexpected(planet.error());
  }
  return {};
}

// The chosen inputs against the list read just before; an empty second
// input turns it off.
AIAppControlResult<void> checkRecorderInputs(const AppModel& model, const AIControlArguments& arguments) {
  const auto* recorder = model.audioRecorder();
  // With no recorder there is no list to compare with, so the ids pass unchecked here.
  if (recorder == nullptr) return {};
  // Read once, so both ids are checked against the same device list and the same current
  // selection.
  const auto status = recorder->status();
  // The trimmed id of `key`, when given, known to the list.
  const auto chosen = [&](const char* key, bool emptyTurnsOff) -> AIAppControlResult<std::optional<QString>> {
    const auto read = optionalStringArgument(key, arguments);
    if (!read) return std::unexpected(read.error());
    // A missing key is no error; the current selection stands in for it below.
    if (!*read) return std::nullopt;
    const QString id = (*read)->trimmed();
    // Comes before the listing failure, so the second input can be turned off even when the
    // devices could not be listed. A blank input_id has no such exit and must be found in the list
    // like any other id.
    if (emptyTurnsOff && id.isEmpty()) return id;
    // A list the server did not give says nothing of the id.
    if (status.inputListingFailure) return std::unexpected(AIAppControlError::unavailable(*status.inputListingFailure));
    if (std::ranges::none_of(status.availableAudioInputs, [&](const auto& device) { return device.id == id; })) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("unknown audio input id")));
    }
    return id;
  };
  const auto first = chosen("input_id", false);
  if (!first) return std::unexpected(first.error());
  const auto second = chosen("second_input_id", true);
  if (!second) return std::unexpected(second.error());
  // A key that was not given falls back to the input in use, so changing one input is still
  // compared with the other. With A first and B second, input_id "B" alone gives B twice and is
  // refused; adding an empty second_input_id leaves the second empty and passes.
  const QString firstID = first->value_or(status.selectedAudioInputUID);
  const QString secondID = second->value_or(status.selectedSecondAudioInputUID);
  if (!secondID.isEmpty() && secondID == firstID) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("First and second inputs must be different devices")));
  }
  return {};
}

// Checks values that have a limit, a fixed set or a device list behind them. Modules under default
// have no such rule, and their settings are checked for name and type only, if they have a row in
// configureKeys.
AIAppControlResult<void> checkValues(const AppModel& model, DesktopModule module,
                                     const AIControlArguments& arguments) {
  switch (module) {
    case Module::audioRecorder: return checkRecorderInputs(model, arguments);
    case Module::temperature: {
      const auto cutoff = optionalNumberArgument("temperature_cutoff_celsius", arguments);
      if (!cutoff) return std::unexpected(cutoff.error());
      // Both ends are allowed: 35 and 50 pass, 34.9 does not. A cutoff that was not given passes
      // too.
      if (*cutoff && (**cutoff < 35 || **cutoff > 50)) {
        return std::unexpected(
            AIAppControlError::invalid(QStringLiteral("temperature_cutoff_celsius must be between 35 and 50")));
      }
      return {};
    }
    case Module::moon: return checkMoonWords(model, arguments);
    case Module::audioVisualizer: {
      // The preset is checked first, so its error is the one reported when both words are wrong.
      if (auto preset = check(optionalEnumArgument<AudioVisualizerPreset>("preset", arguments)); !preset) {
        return preset;
      }
      return check(optionalEnumArgument<AudioVisualizerColorMode>("color_mode", arguments));
    }
    case Module::flightTracker:
    case Module::xFeed: {
      const auto minutes = optionalIntegerArgument("refresh_minutes", arguments);
      if (!minutes) return std::unexpected(minutes.error());
      // Only these four values pass; 20 is refused although it lies between two of them.
      if (*minutes && **minutes != 0 && **minutes != 15 && **minutes != 30 && **minutes != 60) {
        return std::unexpected(AIAppControlError::invalid(QStringLiteral("refresh_minutes must be 0, 15, 30, or 60")));
      }
      return {};
    }
    default: return {};
  }
}

QString visualizerStatus(const AppModel& model) {
  return QStringLiteral("Audio Visualizer: %1, %2, %3.")
      .arg(rawValueString(model.audioVisualizerPreset()), rawValueString(model.audioVisualizerColorMode()),
           model.audioVisualizerIsDetached() ? QStringLiteral("detached") : QStringLiteral("in dashboard"));
}

// Why the user's start left no capture running; none when it ran.
std::optional<QString> captureFailure(const std::optional<SystemAudioVisualizerState>& started) {
  using Phase = SystemAudioVisualizerState::Phase;
  // Nothing returned at all means there was no capture to start, which is told apart from one that
  // started and failed.
  if (!started) return QStringLiteral("System audio capture is not available.");
  switch (started->phase) {
    case Phase::capturing: return std::nullopt;
    case Phase::failed:
      if (!started->message.isEmpty()) return started->message;
      break;
    case Phase::permissionDenied: return QStringLiteral("System audio recording permission was not granted.");
    // Neither phase is a running capture, so both end at the general message below, as does a
    // failure that came without a message of its own.
    case Phase::idle:
    case Phase::requestingPermission: break;
  }
  return QStringLiteral("System audio capture did not start.");
}

QString calculatorReply(const AppModel& model) {
  const auto& state = model.calculator();
  // Blanks at the ends go, line breaks stay; an empty expression leaves two
  // blanks in the middle.
  QString text = QStringLiteral("Calculator: ") + state.expression + QLatin1Char(' ') + state.display;
  while (!text.isEmpty() && text.front().isSpace() && text.front() != QLatin1Char('\n')) text.remove(0, 1);
  while (!text.isEmpty() && text.back().isSpace() && text.back() != QLatin1Char('\n')) text.chop(1);
  return text;
}

// Accepts words and signs in any case; "Times", "X" and "*" all mean multiply.
AIAppControlResult<CalculatorOperation> calculatorOperation(const AIControlArguments& arguments) {
  const auto value = requiredStringArgument("value", arguments);
  if (!value) return std::unexpected(value.error());
  // Must be handled before the replacement below, which would turn the sign into "_", a key the
  // table does not have.
  if (*value == QLatin1String("-")) return CalculatorOperation::subtract;
  QString key = *value;
  // Blanks and hyphens become underscores, and no key in the table contains one, so "divide by"
  // becomes "divide_by" and is refused.
  key.replace(QLatin1Char('-'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
  key = key.toLower();
  static const std::map<QString, CalculatorOperation> names{
      {"add", CalculatorOperation::add},           {"+", CalculatorOperation::add},
      {"subtract", CalculatorOperation::subtract}, {"minus", CalculatorOperation::subtract},
      {"multiply", CalculatorOperation::multiply}, {"times", CalculatorOperation::multiply},
      {"*", CalculatorOperation::multiply},        {"x", CalculatorOperation::multiply},
      {"divide", CalculatorOperation::divide},     {"/", CalculatorOperation::divide}};
  if (const auto found = names.find(key); found != names.end()) return found->second;
  return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("calculator operation must be add, subtract, multiply, or divide")));
}

}  // namespace

// Checks a configure request without changing anything. The order decides which error is reported:
// an empty request first, then a wrong value, then an unknown name, then a wrong type.
AIAppControlResult<void> validateConfigureArguments(AppModel& model, DesktopModule module,
                                                    const AIControlArguments& arguments) {
  // An empty configure of the synthesizer or the rally reads its status.
  if ((module == Module::synthesizer || module == Module::radaRozev) && arguments.is_object() && arguments.empty()) {
    return {};
  }
  // The media editor's own configure names what it needs.
  if (module == Module::videoEditor && (!arguments.is_object() || arguments.empty())) return {};
  if (!arguments.is_object() || arguments.empty()) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("configure requires settings; use status to read the current state")));
  }
  const auto keys = configureKeys().find(module);
  // A module without a row passes with whatever settings it was given; nothing about them has been
  // checked at this point.
  if (keys == configureKeys().end()) return {};
  // Runs before the name check, so refresh_minutes 20 together with an unknown name reports the
  // minutes and not the name.
  if (const auto values = checkValues(model, module, arguments); !values) return values;
  std::set<std::string> allowed;
  for (const auto* list : {&keys->second.text, &keys->second.number, &keys->second.integer, &keys->second.boolean}) {
    allowed.insert(list->begin(), list->end());
  }
  if (const auto known = rejectUnknownFields(arguments, allowed); !known) return known;
  // These loops catch wrong types in settings that checkValues has no rule for, such as the
  // weather days or the synthesizer octave. Some settings are read a second time here, which
  // changes nothing.
  for (const char* key : keys->second.text) {
    if (auto read = check(optionalStringArgument(key, arguments)); !read) return read;
  }
  for (const char* key : keys->second.number) {
    if (auto read = check(optionalNumberArgument(key, arguments)); !read) return read;
  }
  for (const char* key : keys->second.integer) {
    if (auto read = check(optionalIntegerArgument(key, arguments)); !read) return read;
  }
  for (const char* key : keys->second.boolean) {
    if (auto read = check(optionalBoolArgument(key, arguments)); !read) return read;
  }
  return {};
}

// Each branch only chooses a change; it is applied in one place at the end. An error therefore
// returns before the calculator is touched.
AIAppControlResult<QString> controlCalculator(AppModel& model, const QString& command,
                                              const AIControlArguments& arguments) {
  std::function<void(CalculatorState&)> change;
  // Left empty on purpose: status sets no change but must not reach the refusal at the end of the
  // chain.
  if (command == QLatin1String("status")) {
  } else if (command == QLatin1String("digit")) {
    const auto digit = requiredIntegerArgument("value", arguments);
    if (!digit) return std::unexpected(digit.error());
    // The state would ignore any other value, which is no digit pressed.
    if (*digit < 0 || *digit > 9) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("value must be a digit 0...9")));
    }
    // The range check above makes this narrowing exact.
    const int value = static_cast<int>(*digit);
    // The digit is captured by value because change runs after this block has ended and its locals
    // are gone.
    change = [value](CalculatorState& state) { state.inputDigit(value); };
  } else if (command == QLatin1String("decimal")) {
    change = [](CalculatorState& state) { state.inputDecimalPoint(); };
  } else if (command == QLatin1String("toggle_sign")) {
    change = [](CalculatorState& state) { state.toggleSign(); };
  } else if (command == QLatin1String("percent")) {
    change = [](CalculatorState& state) { state.applyPercent(); };
  } else if (command == QLatin1String("operation")) {
    const auto operation = calculatorOperation(arguments);
    if (!operation) return std::unexpected(operation.error());
    change = [operation = *operation](CalculatorState& state) { state.applyOperation(operation); };
  } else if (command == QLatin1String("equals")) {
    change = [](CalculatorState& state) { state.evaluate(); };
  } else if (command == QLatin1String("clear")) {
    change = [](CalculatorState& state) { state.clearAll(); };
  } else {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported calculator command '%1'").arg(command)));
  }
  // An empty function would throw std::bad_function_call if called, so status skips this step and
  // only reads the state.
  if (change) model.modifyCalculator(change);
  return calculatorReply(model);
}

QCoro::Task<AIAppControlResult<QString>> controlAudioVisualizer(AppModel& model, QString command,
                                                                AIControlArguments arguments) {
  if (command == QLatin1String("status")) co_return visualizerStatus(model);
  if (command == QLatin1String("configure")) {
    const auto preset = optionalStringArgument("preset", arguments);
    if (!preset) co_return std::unexpected(preset.error());
    std::optional<AudioVisualizerPreset> presetValue;
    // The assignment sits inside the condition: a preset that was given is looked up, and an empty
    // result means the word is unknown. One that was not given leaves presetValue empty. The color
    // mode below follows the same pattern.
    if (*preset && !(presetValue = fromRawValue<AudioVisualizerPreset>(**preset))) {
      co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("unknown visualizer preset")));
    }
    const auto colorMode = optionalStringArgument("color_mode", arguments);
    if (!colorMode) co_return std::unexpected(colorMode.error());
    std::optional<AudioVisualizerColorMode> colorModeValue;
    if (*colorMode && !(colorModeValue = fromRawValue<AudioVisualizerColorMode>(**colorMode))) {
      co_return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("color_mode must be grayscale, colors, or monochrome")));
    }
    const auto detached = optionalBoolArgument("detached", arguments);
    if (!detached) co_return std::unexpected(detached.error());
    // The setters start only after all three settings have been read, so a valid preset beside a
    // bad detached value changes nothing.
    if (presetValue) model.setAudioVisualizerPreset(*presetValue);
    if (colorModeValue) model.setAudioVisualizerColorMode(*colorModeValue);
    if (*detached) model.setAudioVisualizerIsDetached(**detached);
    co_return visualizerStatus(model);
  }
  if (command == QLatin1String("request_audio_access")) {
    // The model may be destroyed while the access request is pending, so from the wait onward it
    // is reached only through this pointer, once checked.
    QPointer<AppModel> held(&model);
    auto requesting = model.requestSystemAudioAccess();
    const auto started = co_await requesting;
    if (!held) co_return std::unexpected(applicationGone());
    if (const auto failure = captureFailure(started)) {
      co_return std::unexpected(AIAppControlError::unavailable(*failure));
    }
    co_return visualizerStatus(*held);
  }
  co_return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("unsupported audio visualizer command '%1'").arg(command)));
}

AIAppControlResult<QString> controlNotepad(AppModel& model, const QString& command,
                                           const AIControlArguments& arguments) {
  if (command == QLatin1String("set") || command == QLatin1String("append")) {
    const auto text = requiredTextArgument("text", arguments);
    if (!text) return std::unexpected(text.error());
    // Appending to an empty note acts like set, so the note does not begin with a line break. With
    // "a" stored, appending "b" gives "a", a line break and "b".
    if (command == QLatin1String("set") || model.desktopNote().isEmpty()) {
      model.setDesktopNote(*text);
    } else {
      model.setDesktopNote(model.desktopNote() + QLatin1Char('\n') + *text);
    }
  } else if (command == QLatin1String("clear")) {
    model.setDesktopNote(QString());
  } else if (command != QLatin1String("status")) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported notepad command '%1'").arg(command)));
  }
  // Counted from the model after the change, in graphemes and with line breaks included, so that
  // example reports 3 characters.
  return QStringLiteral("Notepad updated (%1 characters).").arg(graphemeCount(model.desktopNote()));
}

}  // namespace Orvanta
