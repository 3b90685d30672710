/*
 * Checks, converts and tries out the definition of a racing or instrument module. Raw JSON goes
 * through checkFields, then decodeModuleNativeEngine builds the struct and validate judges its
 * ranges and cross-references. The two parameter tables tie the parts together: validate takes its
 * limits from them, and value falls back to their initials when rallySetup and soundParameters
 * build the input for an engine. checkNativeEngineLocally then runs the result briefly, as a short
 * race or a generated sound, and sends events to the behavior program.
 */
#include "app/native-engines/ModuleNativeEngine.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "app/native-engines/ModuleNativeState.h"
#include "app/created-modules/programs/ModuleFieldReader.h"
#include "app/created-modules/programs/ModuleProgramMachine.h"
// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-engine/RallyEngine.h"
#pragma pop_macro("emit")
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"

#include <QUuid>

namespace Orvanta {

using Json = nlohmann::json;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

namespace {

// The size is passed along because a string_view need not end in a zero byte.
ModuleCreatorError invalidWith(std::string_view text) {
  return ModuleCreatorError::invalid(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::unexpected<ModuleCreatorError> fail(std::string_view text) { return std::unexpected(invalidWith(text)); }

// Both ends belong to the range; NaN and infinities are refused.
bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }
bool isWhole(double value) { return std::isfinite(value) && value == std::round(value); }

// The limit of 80 counts UTF-8 bytes, not characters: 40 two-byte letters fill it. A label of
// white space alone is refused as well.
bool isLabel(std::string_view label) {
  return label.size() <= 80 && !ModuleProgram::containsControlCharacter(label) &&
         !QString::fromUtf8(label.data(), qsizetype(label.size())).trimmed().isEmpty();
}

// The set holds views into the items' own strings, so nothing is copied, but the items must not
// change while it runs. The first repeated value ends the search.
template <typename T>
bool uniqueBy(const std::vector<T>& items, std::string T::*field) {
  std::unordered_set<std::string_view> seen;
  for (const auto& item : items)
    if (!seen.insert(item.*field).second) return false;
  return true;
}

using EngineReader = ModuleFieldReader;

// Sweeps over the starts and ends of the notes in time order: a start adds one, an end takes one
// away, and the running sum is the number of notes sounding. With 24 notes starting on beat 0 the
// sum stops at 24 and passes; one more makes it 25 and returns true.
bool hasPolyphonyAbove24(const std::vector<ModuleNativeEngine::Note>& sequence) {
  std::vector<std::pair<double, int>> events;
  events.reserve(sequence.size() * 2);
  for (const auto& note : sequence) {
    events.emplace_back(note.beat, +1);
    events.emplace_back(note.beat + note.duration, -1);
  }
  // An end sorts before a start at the same time: touching notes never overlap.
  std::sort(events.begin(), events.end());
  int sounding = 0;
  for (const auto& [time, change] : events)
    if ((sounding += change) >= 25) return true;
  return false;
}

}  // namespace

// Each entry reads minimum, maximum, initial. "outcome" is listed only so that a binding can name
// it: validate refuses it as a parameter and as the target of a control.
const ModuleNativeEngine::ParameterTable& ModuleNativeEngine::racingTable() {
  static const ParameterTable table{
      {"outcome", {-1, 1, 0}},
      {"players", {1, 2, 1}},
      {"opponents", {0, 4, 1}},
      {"distance", {500, 10000, 2000}},
      {"checkpointDistance", {20, 2000, 100}},
      {"rideHeight", {0.45, 1.5, 0.85}},
      {"trackWidth", {0, 3.4, 2.1}},
      {"wheelbase", {2.0, 4.8, 3.0}},
      {"wheelRadius", {0.3, 0.8, 0.48}},
      {"wheelWidth", {0.18, 0.65, 0.32}},
      {"mass", {450, 1800, 850}},
      {"stiffness", {12000, 60000, 24000}},
      {"bodyWidth", {0.35, 3.0, 1.65}},
      {"bodyLength", {2.0, 5.5, 3.4}},
      {"bodyHeight", {0.35, 1.25, 0.65}},
      // 0.43 radian in degrees, as the rally's own default.
      {"maximumSteeringAngle", {10, 55, 24.637185190625402}},
      {"steeringSensitivity", {0.25, 2.5, 1.0}},
  };
  return table;
}

// Each entry reads minimum, maximum, initial. For the ids in the synthesis map of soundParameters,
// such as "attack", the initial does not reach the sound: an unlisted one keeps what the generator
// chose.
const ModuleNativeEngine::ParameterTable& ModuleNativeEngine::instrumentTable() {
  static const ParameterTable table{
      {"brightness", {0, 1, 0.48}}, {"texture", {0, 1, 0.28}},     {"motion", {0, 1, 0.2}},
      {"space", {0, 1, 0.28}},      {"gain", {0, 1, 0.72}},        {"character", {0, 1, 0.5}},
      {"movement", {0, 1, 0.55}},   {"fm", {0, 1, 0.2}},           {"noise", {0, 1, 0.05}},
      {"detune", {0, 1, 0.15}},     {"cutoff", {0, 1, 0.7}},       {"resonance", {0, 1, 0.1}},
      {"glide", {0, 1, 0}},         {"sustain", {0, 1, 0.7}},      {"tuning", {-100, 100, 0}},
      {"attack", {0.001, 8, 0.01}}, {"decay", {0.001, 8, 0.3}},    {"release", {0.001, 8, 1.0}},
      {"bpm", {60, 180, 120}},      {"octave", {1, 7, 4}},
  };
  return table;
}

// A behavior may not declare these as input variables, and neither its rules nor the bindings may
// name them as target or source; validate enforces all three.
const std::set<std::string, std::less<>>& ModuleNativeEngine::reservedVariables() {
  static const std::set<std::string, std::less<>> names{"engine_distance", "engine_time", "engine_winner",
                                                        "engine_note"};
  return names;
}

const std::set<std::string, std::less<>>& ModuleNativeEngine::engineEvents() {
  static const std::set<std::string, std::less<>> names{"engine:start", "engine:finish", "engine:checkpoint",
                                                        "engine:tick", "engine:note"};
  return names;
}

// The member pointers let rallySetup fill the vehicle in one loop. An id added here needs an entry
// in racingTable too, or value gives 0 for it when the definition does not list it.
const std::map<std::string, double Rally::RallySetup::*, std::less<>>& ModuleNativeEngine::vehicleFields() {
  static const std::map<std::string, double Rally::RallySetup::*, std::less<>> fields{
      {"rideHeight", &Rally::RallySetup::rideHeight},
      {"trackWidth", &Rally::RallySetup::trackWidth},
      {"wheelbase", &Rally::RallySetup::wheelbase},
      {"wheelRadius", &Rally::RallySetup::wheelRadius},
      {"wheelWidth", &Rally::RallySetup::wheelWidth},
      {"mass", &Rally::RallySetup::mass},
      {"stiffness", &Rally::RallySetup::stiffness},
      {"bodyWidth", &Rally::RallySetup::bodyWidth},
      {"bodyLength", &Rally::RallySetup::bodyLength},
      {"bodyHeight", &Rally::RallySetup::bodyHeight},
      {"maximumSteeringAngle", &Rally::RallySetup::maximumSteeringAngle},
      {"steeringSensitivity", &Rally::RallySetup::steeringSensitivity},
  };
  return fields;
}

// The exact-key test has to come first: the lookups by key below are on a const JSON value, where
// nlohmann requires the key to exist.
std::expected<void, ModuleCreatorError> ModuleNativeEngine::checkFields(const Json& raw) {
  if (!hasExactKeys(raw, {"kind", "preset", "seed", "parameters", "controls", "buttons", "bindings", "effects",
                          "sequence", "behavior"}))
    return fail(unsupportedNativeFieldsMessage);
  struct Collection {
    std::string_view key;
    std::size_t budget;
    std::initializer_list<std::string_view> keys;
  };
  const Collection collections[] = {
      {"parameters", 32, {"id", "value"}},
      {"controls", 32, {"id", "label", "parameter"}},
      {"buttons", 32, {"id", "label", "action", "value"}},
      {"bindings", 32, {"variable", "parameter"}},
      {"effects", 4, {"kind", "mix", "amount", "character"}},
      {"sequence", 1024, {"beat", "duration", "note", "velocity"}},
  };
  for (const auto& collection : collections) {
    const Json& array = raw[collection.key];
    // The size is tested before the elements are visited, so an oversized array costs no walk. An
    // array of 33 parameters gets the budget message even when its elements have wrong keys.
    if (!array.is_array() || array.size() > collection.budget) return fail(nativeBudgetMessage);
    for (const auto& element : array)
      if (!hasExactKeys(element, collection.keys)) return fail(unsupportedNativeFieldsMessage);
  }
  const Json& behavior = raw["behavior"];
  // A null behavior is a complete answer; anything else is left to the program's own field check.
  if (behavior.is_null()) return {};
  return ModuleProgram::decodeFields(behavior, 9);
}

// The first match wins, which is unambiguous only because validate refuses duplicate ids. A listed
// value comes back as it stands, so it is sure to be in range only after validate.
double ModuleNativeEngine::value(std::string_view parameter) const {
  for (const auto& entry : parameters)
    if (entry.id == parameter) return entry.value;
  const auto& ranges = table();
  const auto found = ranges.find(parameter);
  return found == ranges.end() ? 0 : found->second.initial;
}

// Meant for the racing kind: an instrument's table has none of these ids, so an unlisted one would
// come out as 0. In a race that does not list "mass", the vehicle gets 850.
Rally::RallySetup ModuleNativeEngine::rallySetup() const {
  Rally::RallySetup setup;
  for (const auto& [id, field] : vehicleFields()) setup.*field = value(id);
  return setup;
}

SynthParameters ModuleNativeEngine::soundParameters() const {
  auto sound = SynthSoundGenerator::generate(QString::fromStdString(preset), std::uint64_t(seed), std::nullopt,
                                             value("character"), value("movement"));
  // These six replace the generator's values even when the definition does not list them: without
  // a "brightness" entry the sound gets 0.48, whatever the preset and seed produced.
  sound.brightness = value("brightness");
  sound.texture = value("texture");
  sound.motion = value("motion");
  sound.space = value("space");
  sound.masterGain = value("gain");
  sound.tuningCents = value("tuning");
  // The envelope, filter and effect settings live in the design, so without one there is nowhere
  // to put them.
  if (!sound.design) return sound;
  static const std::map<std::string, double SynthSynthesisSettings::*, std::less<>> synthesis{
      {"attack", &SynthSynthesisSettings::attack}, {"decay", &SynthSynthesisSettings::decay},
      {"release", &SynthSynthesisSettings::release}, {"sustain", &SynthSynthesisSettings::sustain},
      {"fm", &SynthSynthesisSettings::fm},         {"noise", &SynthSynthesisSettings::noise},
      {"detune", &SynthSynthesisSettings::detune}, {"cutoff", &SynthSynthesisSettings::cutoff},
      {"resonance", &SynthSynthesisSettings::resonance}, {"glide", &SynthSynthesisSettings::glide}};
  // Only listed ones: the generator's envelope stays where the definition says nothing.
  for (const auto& parameter : parameters)
    if (const auto field = synthesis.find(parameter.id); field != synthesis.end())
      sound.design->synthesis.*(field->second) = parameter.value;
  // The definition's effects replace the generator's rather than add to them; an empty list leaves
  // the sound without any.
  sound.design->effects.clear();
  for (const auto& effect : effects) {
    SynthPedalSettings pedal;
    // validate accepts only known kinds, so the reverb fallback applies only to a definition that
    // has not been through it.
    pedal.kind = fromRawValue<SynthPedalKind>(effect.kind).value_or(SynthPedalKind::reverb);
    pedal.id = QUuid::createUuid();
    pedal.mix = effect.mix;
    pedal.amount = effect.amount;
    pedal.character = effect.character;
    sound.design->effects.push_back(normalized(pedal));
  }
  return sound;
}

// The order matters: kind and parameter ranges are settled before the later tests call value, so
// those can rely on its results. The behavior program is checked before its variables, rules and
// buttons are searched.
std::expected<void, ModuleCreatorError> ModuleNativeEngine::validate() const {
  const auto invalid = [] { return fail(invalidNativeMessage); };
  // For an unknown kind this is the instrument table, but the kind test below returns before it is
  // used.
  const auto& ranges = table();
  const bool racing = kind == "racing";
  if (!racing && kind != "instrument") return invalid();
  if (seed < 1 || seed > 2'000'000'000) return invalid();

  if (parameters.size() > 32 || !uniqueBy(parameters, &Parameter::id)) return invalid();
  for (const auto& parameter : parameters) {
    const auto range = ranges.find(parameter.id);
    if (parameter.id == "outcome" || range == ranges.end() ||
        !within(parameter.value, range->second.minimum, range->second.maximum))
      return invalid();
  }
  if (controls.size() > 32 || !uniqueBy(controls, &Control::id)) return invalid();
  if (buttons.size() > 32 || !uniqueBy(buttons, &Button::id)) return invalid();
  // A control may name any parameter of the table except "outcome", listed in the definition or
  // not, and two controls may share one.
  for (const auto& control : controls)
    if (!ModuleProgram::isIdentifier(control.id) || !isLabel(control.label) || control.parameter == "outcome" ||
        !ranges.contains(control.parameter))
      return invalid();
  static const std::set<std::string, std::less<>> actions{"play", "pause", "reset", "event", "note"};
  for (const auto& button : buttons) {
    if (!ModuleProgram::isIdentifier(button.id) || !isLabel(button.label) || !actions.contains(button.action) ||
        !std::isfinite(button.value))
      return invalid();
    // A note button belongs to instruments and needs a whole note from 21 to 108, so 60.5 is
    // refused. Buttons with another action must carry exactly 0.
    if (button.action == "note") {
      if (racing || !isWhole(button.value) || button.value < 21 || button.value > 108) return invalid();
    } else if (button.value != 0) {
      return invalid();
    }
  }

  if (racing) {
    if (!Rally::rallyStageFromRawValue(preset)) return invalid();
    if (!effects.empty() || !sequence.empty()) return invalid();
    // Unlisted counts take the initials, one player and one opponent. A single player needs an
    // opponent, while two players may race alone; the table's maxima, 2 and 4, just reach the
    // limit of six.
    const double players = value("players"), opponents = value("opponents");
    if (!isWhole(players) || !isWhole(opponents) || players + opponents > 6 || (players != 2 && opponents < 1))
      return invalid();
    // The ranges above judge each parameter by itself; this judges the assembled vehicle.
    if (!rallySetup().isValid()) return invalid();
  } else {
    static const std::set<std::string, std::less<>> categories{
        "Unrestricted", "Keys", "Plucks", "Bass", "Pads", "Poly & Leads", "Acoustic", "Atmospheres", "Soundscapes"};
    if (!categories.contains(preset)) return invalid();
    // The table's ranges admit fractions, so wholeness is tested separately: a bpm of 120.5 is
    // within 60 to 180 but refused here.
    if (!isWhole(value("octave")) || !isWhole(value("bpm"))) return invalid();
    if (effects.size() > 4) return invalid();
    const auto& pedals = RawValues<SynthPedalKind>::values;
    for (const auto& effect : effects)
      if (std::find(pedals.begin(), pedals.end(), effect.kind) == pedals.end() || !within(effect.mix, 0, 1) ||
          !within(effect.amount, 0, 1) || !within(effect.character, 0, 1))
        return invalid();
    if (sequence.size() > 1024) return invalid();
    const double bpm = value("bpm");
    for (const auto& note : sequence) {
      // A sequence must end by beat 4096 and within 3600 seconds. At 60 bpm the time limit bites
      // first, at beat 3600; at 120 bpm beat 4096 is only 2048 seconds in, so the beat limit
      // decides. The division is sound because bpm is at least 60 by now.
      const double end = note.beat + note.duration;
      if (!within(note.beat, 0, 4096) || !within(note.duration, 0.01, 64) || end > 4096 || end * 60 / bpm > 3600 ||
          note.note < 0 || note.note > 127 || note.velocity < 1 || note.velocity > 127)
        return invalid();
    }
    // Comes after the loop because the sort inside needs comparable times, and the loop has
    // already refused NaN.
    if (hasPolyphonyAbove24(sequence)) return invalid();
  }

  // Uniqueness is by parameter: one variable may drive several parameters, but a parameter takes
  // only one variable.
  if (bindings.size() > 32 || !uniqueBy(bindings, &Binding::parameter)) return invalid();
  const auto& reserved = reservedVariables();
  // Without a behavior there are no variables to bind and no program to receive an event, so both
  // are refused and the check ends here.
  if (!behavior) {
    if (!bindings.empty()) return invalid();
    for (const auto& button : buttons)
      if (button.action == "event") return invalid();
    return {};
  }
  if (auto checked = behavior->validate(9, true); !checked) return checked;
  if (behavior->mode != "app" || !behavior->entities.empty()) return invalid();
  for (const auto& variable : behavior->variables)
    if (variable.input && reserved.contains(variable.id)) return invalid();
  for (const auto& rule : behavior->rules)
    if (reserved.contains(rule.target)) return invalid();
  // An event button is tied to the behavior by id: one with id "boost" needs a behavior button
  // "boost" as well.
  for (const auto& button : buttons)
    if (button.action == "event" &&
        std::none_of(behavior->buttons.begin(), behavior->buttons.end(),
                     [&](const ModuleProgram::Button& own) { return own.id == button.id; }))
      return invalid();
  // These settings passed the whole-number tests above as fixed values, which the range of a
  // variable alone cannot promise.
  static const std::set<std::string, std::less<>> undriven{"players", "opponents", "octave", "bpm"};
  for (const auto& binding : bindings) {
    if (reserved.contains(binding.variable)) return invalid();
    const auto variable =
        std::find_if(behavior->variables.begin(), behavior->variables.end(),
                     [&](const ModuleProgram::Variable& own) { return own.id == binding.variable; });
    const auto range = ranges.find(binding.parameter);
    // A name unknown on either side gets its own message, and both iterators are tested here
    // before the next condition reads through them.
    if (variable == behavior->variables.end() || range == ranges.end()) return fail(unknownBindingMessage);
    // The variable's whole range must fit inside the parameter's, not just its present value: a
    // variable from 0 to 1 can drive "brightness" but not "attack", whose minimum is 0.001.
    if (!(range->second.minimum <= variable->minimum && variable->maximum <= range->second.maximum) ||
        undriven.contains(binding.parameter))
      return invalid();
  }
  return {};
}

Json encodeJSON(const ModuleNativeEngine& engine) {
  Json parameters = Json::array(), controls = Json::array(), buttons = Json::array(), bindings = Json::array(),
       effects = Json::array(), sequence = Json::array();
  // nlohmann turns a brace list into an object only when each item is a pair that starts with a
  // string; an item of another shape would make it an array.
  for (const auto& p : engine.parameters) parameters.push_back({{"id", p.id}, {"value", p.value}});
  for (const auto& c : engine.controls)
    controls.push_back({{"id", c.id}, {"label", c.label}, {"parameter", c.parameter}});
  for (const auto& b : engine.buttons)
    buttons.push_back({{"id", b.id}, {"label", b.label}, {"action", b.action}, {"value", b.value}});
  for (const auto& b : engine.bindings) bindings.push_back({{"variable", b.variable}, {"parameter", b.parameter}});
  for (const auto& e : engine.effects)
    effects.push_back({{"kind", e.kind}, {"mix", e.mix}, {"amount", e.amount}, {"character", e.character}});
  for (const auto& n : engine.sequence)
    sequence.push_back({{"beat", n.beat}, {"duration", n.duration}, {"note", n.note}, {"velocity", n.velocity}});
  // The keys must stay the same set that checkFields demands, so a field added here has to be
  // added there and in the decoder.
  return {{"kind", engine.kind},
          {"preset", engine.preset},
          {"seed", engine.seed},
          {"parameters", std::move(parameters)},
          {"controls", std::move(controls)},
          {"buttons", std::move(buttons)},
          {"bindings", std::move(bindings)},
          {"effects", std::move(effects)},
          {"sequence", std::move(sequence)},
          {"behavior", engine.behavior ? encodeJSON(*engine.behavior) : Json(nullptr)}};
}

// Settles structure and types only; ranges, known names and cross-references are left to validate.
// The behavior is read last, after the plain fields and the six arrays.
std::expected<ModuleNativeEngine, DecodingError> decodeModuleNativeEngine(const Json& value) {
  auto keyed = KeyedDecoder::make(value);
  if (!keyed) return std::unexpected(keyed.error());
  ModuleNativeEngine engine;
  EngineReader top{*keyed, std::nullopt};
  top.string("kind", engine.kind);
  top.string("preset", engine.preset);
  top.integer("seed", engine.seed);
  // The reader keeps its error in a field instead of returning it, so one test after the three
  // reads covers them all.
  if (top.error) return std::unexpected(*top.error);
  std::optional<DecodingError> error;
  // Once an array has failed, the later calls return at once, so the error reported is that of the
  // first failing key in the order below. The element type comes from the destination vector,
  // which is assigned only on success.
  const auto read = [&](std::string_view key, auto& out, auto readOne) {
    if (error) return;
    auto items = decodeFieldArray<typename std::decay_t<decltype(out)>::value_type>(*keyed, key, readOne);
    if (items) out = std::move(*items);
    else error = items.error();
  };
  read("parameters", engine.parameters, [](EngineReader& r, auto& x) {
    r.string("id", x.id);
    r.number("value", x.value);
  });
  read("controls", engine.controls, [](EngineReader& r, auto& x) {
    r.string("id", x.id);
    r.string("label", x.label);
    r.string("parameter", x.parameter);
  });
  read("buttons", engine.buttons, [](EngineReader& r, auto& x) {
    r.string("id", x.id);
    r.string("label", x.label);
    r.string("action", x.action);
    r.number("value", x.value);
  });
  read("bindings", engine.bindings, [](EngineReader& r, auto& x) {
    r.string("variable", x.variable);
    r.string("parameter", x.parameter);
  });
  read("effects", engine.effects, [](EngineReader& r, auto& x) {
    r.string("kind", x.kind);
    r.number("mix", x.mix);
    r.number("amount", x.amount);
    r.number("character", x.character);
  });
  read("sequence", engine.sequence, [](EngineReader& r, auto& x) {
    r.number("beat", x.beat);
    r.number("duration", x.duration);
    r.integer("note", x.note);
    r.integer("velocity", x.velocity);
  });
  if (error) return std::unexpected(*error);
  // A missing key and a null both leave the behavior unset here; it is checkFields that insists on
  // the key.
  if (const Json* behavior = keyed->find("behavior"); behavior && !behavior->is_null()) {
    auto program = decodeModuleProgram(*behavior);
    if (!program) return std::unexpected(program.error());
    engine.behavior = std::move(*program);
  }
  return engine;
}

// The first callback looks at the raw keys and budgets, the second decodes and validates. Neither
// uses its unnamed arguments, and both report success as an empty optional.
ModuleRecipeSectionCheck moduleNativeEngineSectionCheck() {
  return {
      [](const Json& section, std::int64_t) -> std::optional<ModuleCreatorError> {
        if (auto checked = ModuleNativeEngine::checkFields(section); !checked) return checked.error();
        return std::nullopt;
      },
      [](const Json& section, std::int64_t, bool) -> std::optional<ModuleCreatorError> {
        const auto engine = decodeModuleNativeEngine(section);
        // A value of the wrong type is refused with the decoder's own words.
        if (!engine) return ModuleCreatorError::invalid(QString::fromStdString(engine.error().message()));
        if (auto valid = engine->validate(); !valid) return valid.error();
        return std::nullopt;
      },
  };
}

// Decodes the definition afresh and does not call validate, so a pass here does not replace the
// section check.
std::optional<ModuleCreatorError> checkNativeEngineLocally(const Json& definition) {
  const auto engine = decodeModuleNativeEngine(definition);
  if (!engine) return invalidWith(invalidNativeMessage);
  if (engine->kind == "racing") {
    // The lower bound matters because a negative count would become a huge vector size when cast
    // to size_t. The initials give 1 + 1 = 2 racers, all with the same vehicle; the upper bound is
    // six.
    const auto racers = std::max<std::int64_t>(0, std::int64_t(engine->value("players")) + std::int64_t(engine->value("opponents")));
    Rally::RallyEngine race(engine->seed, std::vector<Rally::RallySetup>(std::size_t(std::min<std::int64_t>(racers, 6)), engine->rallySetup()),
                            Rally::rallyStageFromRawValue(engine->preset).value_or(Rally::RallyStage::desert),
                            engine->value("distance"));
    // The inputs are sized by the bodies the race really holds, one for each. The bodies are
    // tested once, after the last step.
    for (int step = 0; step < 120; ++step)
      race.step(std::vector<Rally::RallyInput>(race.bodies.size(), Rally::RallyInput{1.0, 0.0, false, 0, 0, {}, {}}));
    for (const auto& body : race.bodies)
      if (!body.isValid()) return invalidWith("Native racing numeric check failed.");
  } else {
    // A sound without a design fails here too, although soundParameters returns it without
    // complaint.
    const auto sound = engine->soundParameters();
    if (!sound.design || !isValid(*sound.design)) return invalidWith("Native instrument check failed.");
  }
  if (engine->behavior) {
    ModuleProgramMachine machine(*engine->behavior);
    // One machine takes all the events, so what one leaves behind is there for the next. The set
    // is sorted, so they arrive as checkpoint, finish, note, start, tick, not in the order of a
    // race.
    for (const auto& event : ModuleNativeEngine::engineEvents()) machine.dispatchEvent(event, {});
    // These are the behavior's own buttons, whether or not an engine button with the same id
    // exists.
    for (const auto& button : engine->behavior->buttons) machine.dispatchEvent("button:" + button.id, {});
    if (machine.fault)
      return ModuleCreatorError::invalid(QStringLiteral("Native behavior check: ") + QString::fromStdString(*machine.fault));
  }
  return std::nullopt;
}

// Sets the two native entries and leaves the other checks in the struct as they were.
void installModuleEngineChecks(ModuleRecipeSectionChecks& checks) {
  checks.native = moduleNativeEngineSectionCheck();
  checks.nativeSavedState = checkNativeSavedState;
}

}  // namespace Orvanta
