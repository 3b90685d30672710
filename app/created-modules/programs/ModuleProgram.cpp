/*
 * Takes a program's JSON through three stages that each leave work to the next. The raw check
 * refuses unknown keys and wrong containers, the typed decoder refuses missing or mistyped values
 * but passes over extra keys, and the semantic check compares ids, ranges, names and limits. The
 * decoder alone would therefore drop extra keys silently, and the raw check alone would accept an
 * empty button object. The schema version steers the first and last stage; the decoder does not
 * know it and reads the later fields as optional. The encoder writes the key names the decoder
 * reads, so the two change together.
 */
#include "app/created-modules/programs/ModuleProgram.h"

#include "app/created-modules/programs/ModuleFieldReader.h"

#include <QString>

#include <cmath>
#include <initializer_list>
#include <unordered_map>

namespace Orvanta {

using Json = nlohmann::json;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

namespace {

// Refuses unknown keys only; a missing key passes, so `{}` is accepted. Names in `fromVersion6`
// count as known only when `version6` is set: an entity with "z" fails at version 5 and passes at
// 6.
bool keysWithin(const Json& value, std::initializer_list<std::string_view> allowed,
                std::initializer_list<std::string_view> fromVersion6, bool version6) {
  if (!value.is_object()) return false;
  for (const auto& [key, _] : value.items()) {
    bool known = false;
    for (auto name : allowed) known = known || key == name;
    if (version6)
      for (auto name : fromVersion6) known = known || key == name;
    if (!known) return false;
  }
  return true;
}

// The key must be present and hold an object with no keys besides these two. `{"value": 1}` still
// passes here; the typed decoder is what misses "variable".
bool isOperandObject(const Json& element, std::string_view key) {
  const auto found = element.find(key);
  return found != element.end() && keysWithin(*found, {"variable", "value"}, {}, false);
}

// The camera before version 6 is not allowed at all; from 6 it is required.
bool cameraFieldsOK(const Json& raw) {
  const auto camera = raw.find("camera");
  if (camera == raw.end() || !keysWithin(*camera, {"yaw", "elevation"}, {}, false)) return false;
  return isOperandObject(*camera, "yaw") && isOperandObject(*camera, "elevation");
}

// Typed decoding.

template <typename T>
using Decoded = std::expected<T, DecodingError>;

// Both keys are required even though one of them decides: a literal is written with an empty
// "variable", and an operand that names a variable still carries a number.
Decoded<ModuleProgram::Operand> decodeOperand(const Json& value) {
  auto keyed = KeyedDecoder::make(value);
  if (!keyed) return std::unexpected(keyed.error());
  auto variable = keyed->requiredString("variable");
  if (!variable) return std::unexpected(variable.error());
  auto number = keyed->requiredDouble("value");
  if (!number) return std::unexpected(number.error());
  return ModuleProgram::Operand{std::move(*variable), *number};
}

// A null counts as a missing key, so the error names the operand's key instead of a type mismatch
// inside it.
Decoded<ModuleProgram::Operand> operandAt(const KeyedDecoder& keyed, std::string_view key) {
  const Json* value = keyed.find(key);
  if (!value || value->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  return decodeOperand(*value);
}

// Absent and null both give an empty optional, while an operand that is there but malformed is
// still an error. The early return is also what makes dereferencing find() below valid.
Decoded<std::optional<ModuleProgram::Operand>> optionalOperandAt(const KeyedDecoder& keyed, std::string_view key) {
  if (keyed.isNullOrAbsent(key)) return std::nullopt;
  auto operand = decodeOperand(*keyed.find(key));
  if (!operand) return std::unexpected(operand.error());
  return std::optional(std::move(*operand));
}

// Reads the fields into `out` in order; the first failure wins.
struct Reader : ModuleFieldReader {
  void operand(std::string_view key, ModuleProgram::Operand& out) {
    take(out, [&](const KeyedDecoder& k) { return operandAt(k, key); });
  }
  void optionalOperand(std::string_view key, std::optional<ModuleProgram::Operand>& out) {
    take(out, [&](const KeyedDecoder& k) { return optionalOperandAt(k, key); });
  }
};

// Fixes the element reader to the local Reader, so that the `read` callbacks can call operand()
// and optionalOperand() beside the plain field reads.
template <typename T, typename Read>
Decoded<std::vector<T>> decodeArray(const KeyedDecoder& keyed, std::string_view key, Read read) {
  return decodeFieldArray<T, Reader>(keyed, key, read);
}

Json encodeOperand(const ModuleProgram::Operand& operand) {
  return Json{{"variable", operand.variable}, {"value", operand.value}};
}

// Validation helpers.

bool isLabel(std::string_view label) {
  // The limit counts UTF-8 bytes, not characters: 40 two-byte letters fit, 41 do not. An empty
  // label passes, so callers that need visible text also ask isBlank().
  return label.size() <= 80 && !ModuleProgram::containsControlCharacter(label);
}

// An empty label is blank, and so is one made only of tabs and Unicode space separators such as
// the no-break space. The text is converted to QString because those spaces take several bytes in
// UTF-8.
bool isBlank(std::string_view label) {
  const QString text = QString::fromUtf8(label.data(), qsizetype(label.size()));
  for (const QChar c : text)
    if (c != u'\t' && c.category() != QChar::Separator_Space) return false;
  return true;
}

// The bound is inclusive on both sides: -1,000,000 passes and 1,000,000.5 does not. NaN and
// infinities are refused.
bool isBoundedNumber(double value) { return std::isfinite(value) && std::abs(value) <= 1'000'000; }

bool inSizeRange(double value) { return std::isfinite(value) && value >= 1 && value <= 1000; }

// The set holds views into the items' ids, which is valid because the items do not change during
// the call.
template <typename T>
bool hasUniqueIDs(const std::vector<T>& items) {
  std::unordered_set<std::string_view> ids;
  for (const auto& item : items)
    if (!ids.insert(item.id).second) return false;
  return true;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> names) {
  for (auto name : names)
    if (value == name) return true;
  return false;
}

// Empty parts are kept so that a stray colon changes the part count or leaves an empty name:
// "button:" gives "button" and "", and "key::left" gives three parts. The event check relies on
// this to refuse both.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return parts;
    start = colon + 1;
  }
}

}  // namespace

// The ranges are plain ASCII, so accented letters and other multi-byte characters fail. A colon
// cannot occur either, which lets ids stand inside event names such as "collision:a:b" and be
// split out again.
bool ModuleProgram::isIdentifier(std::string_view id) {
  if (id.empty() || id.size() > 40 || id[0] < 'a' || id[0] > 'z') return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// The loop variable must be unsigned: with a signed char the bytes of multi-byte characters would
// be negative and count as below 0x20.
bool ModuleProgram::containsControlCharacter(std::string_view text) {
  // In UTF-8 every byte below 0x20 is that scalar and no other.
  for (unsigned char c : text)
    if (c < 0x20) return true;
  return false;
}

// The number is checked even when a variable is named, so an operand never carries an unbounded
// value that goes unnoticed. An empty name needs no declaration.
bool ModuleProgram::isValidOperand(std::string_view variable, double value,
                                   const std::unordered_set<std::string>& declaredVariables) {
  return isBoundedNumber(value) && (variable.empty() || declaredVariables.contains(std::string(variable)));
}

// Works on the raw JSON because typed decoding does not look at extra keys. It judges keys and
// containers, not values: a "label" holding a number passes here and fails in the decoder.
std::expected<void, ModuleCreatorError> ModuleProgram::decodeFields(const Json& raw, std::int64_t schemaVersion) {
  const bool v6 = schemaVersion >= 6;
  if (!keysWithin(raw, {"mode", "variables", "buttons", "entities", "rules"}, {"camera"}, v6))
    return refuseInvalid(unsupportedProgramFieldsMessage);
  if (v6 && !cameraFieldsOK(raw)) return refuseInvalid(unsupportedProgramFieldsMessage);

  // One row per collection: the keys an element may have, then those that must hold an operand
  // object, each with its additions from version 6. A new operand key belongs in both a fields
  // list and an operands list; otherwise it is refused as unknown or its inner keys go unchecked.
  struct Collection {
    const char* key;
    std::initializer_list<std::string_view> fields;
    std::initializer_list<std::string_view> fieldsFrom6;
    std::initializer_list<std::string_view> operands;
    std::initializer_list<std::string_view> operandsFrom6;
  };
  const Collection collections[] = {
      {"variables", {"id", "label", "value", "minimum", "maximum", "input"}, {}, {}, {}},
      {"buttons", {"id", "label"}, {}, {}, {}},
      {"entities",
       {"id", "label", "shape", "x", "y", "width", "height", "visible"},
       {"z", "depth", "rotation"},
       {"x", "y", "visible"},
       {"z", "rotation"}},
      {"rules", {"event", "lhs", "comparison", "rhs", "target", "operation", "operand"}, {}, {"lhs", "rhs", "operand"}, {}},
  };
  // Each of the four collections must be there as an array, though an empty array passes at this
  // stage.
  for (const auto& collection : collections) {
    const auto array = raw.find(collection.key);
    if (array == raw.end() || !array->is_array()) return refuseInvalid(invalidProgramCollectionMessage);
    for (const auto& element : *array) {
      if (!keysWithin(element, collection.fields, collection.fieldsFrom6, v6))
        return refuseInvalid(unsupportedProgramFieldsMessage);
      for (auto key : collection.operands)
        if (!isOperandObject(element, key)) return refuseInvalid(unsupportedProgramFieldsMessage);
      // From version 6 "z" and "rotation" must be operand objects on every entity, flat shapes
      // included. "depth" is a plain number and not in this list, so its absence is left to
      // validate().
      if (v6)
        for (auto key : collection.operandsFrom6)
          if (!isOperandObject(element, key)) return refuseInvalid(unsupportedProgramFieldsMessage);
    }
  }
  return {};
}

// The checks build on each other: ids are known to be unique before they are gathered into
// lookups, and entities and buttons are gathered before rule events are matched against them.
std::expected<void, ModuleCreatorError> ModuleProgram::validate(std::int64_t schemaVersion, bool engineEvents) const {
  const auto invalid = [] { return refuseInvalid(invalidProgramMessage); };
  const bool v6 = schemaVersion >= 6;
  const bool large = schemaVersion > 8;

  // 1-2: mode and sizes.
  if (mode != "app" && mode != "game") return invalid();
  // Labelled variables have their own cap besides the total: at version 9 a program may declare
  // 256 variables, but only 32 of them with a label.
  std::size_t labelled = 0;
  for (const auto& v : variables) labelled += v.label.empty() ? 0 : 1;
  // Counts distinct collision events, not rules: 100 rules on "collision:a:b" count once, while
  // "collision:a:b" and "collision:b:a" count as two. The set holds views into the rules' events.
  std::unordered_set<std::string_view> collisionEvents;
  for (const auto& rule : rules)
    if (rule.event.starts_with("collision:")) collisionEvents.insert(rule.event);
  // At least one variable is required; buttons, entities and rules may be empty. The limits of 32
  // entities and 128 collision events are the same at every version.
  if (variables.empty() || variables.size() > (large ? 256u : 64u) || buttons.size() > (large ? 32u : 12u) ||
      labelled > (large ? 32u : 12u) || entities.size() > 32 || rules.size() > (large ? 1024u : 128u) ||
      collisionEvents.size() > 128)
    return invalid();

  // 3: unique ids.
  if (!hasUniqueIDs(variables) || !hasUniqueIDs(entities) || !hasUniqueIDs(buttons)) return invalid();

  // Every operand of the camera, entities and rules is checked against this set, so it is filled
  // before the first of them.
  std::unordered_set<std::string> declared;
  for (const auto& v : variables) declared.insert(v.id);
  const auto operandOK = [&](const Operand& o) { return isValidOperand(o.variable, o.value, declared); };

  // 4: camera.
  if (v6 != camera.has_value()) return invalid();
  if (camera && (!operandOK(camera->yaw) || !operandOK(camera->elevation))) return invalid();

  // 5-6: variables and buttons.
  for (const auto& v : variables) {
    // A variable without a label is allowed unless it takes input; then the label must hold
    // something other than spaces.
    if (!ModuleProgram::isIdentifier(v.id) || !isLabel(v.label) || (v.input && isBlank(v.label))) return invalid();
    if (!isBoundedNumber(v.value) || !isBoundedNumber(v.minimum) || !isBoundedNumber(v.maximum)) return invalid();
    // The range must not be empty, and the start value must lie inside it: minimum 0, maximum 10
    // and value 10 pass, while 5 to 5 fails. The machine starts from this value without clamping
    // it and clamps later writes to the same bounds.
    if (!(v.minimum < v.maximum) || v.value < v.minimum || v.value > v.maximum) return invalid();
  }
  for (const auto& b : buttons)
    if (!ModuleProgram::isIdentifier(b.id) || !isLabel(b.label) || isBlank(b.label)) return invalid();

  // 7: entities.
  std::unordered_map<std::string_view, const Entity*> entityByID;
  // The map points into `entities`, which cannot move during this const call. It is filled
  // completely before the rules need it to look up collision partners.
  for (const auto& e : entities) {
    entityByID.try_emplace(e.id, &e);
    if (!ModuleProgram::isIdentifier(e.id) || !isLabel(e.label)) return invalid();
    const bool flat = isOneOf(e.shape, {"rectangle", "ellipse", "triangle"});
    const bool wire = v6 && isOneOf(e.shape, {"wireCube", "wirePyramid", "wireSphere", "wireCylinder"});
    if (!flat && !wire) return invalid();
    if (!operandOK(e.x) || !operandOK(e.y) || !operandOK(e.visible)) return invalid();
    if (!inSizeRange(e.width) || !inSizeRange(e.height)) return invalid();
    // Before version 6 none of the three depth fields may be set. From 6 all three are required
    // whatever the shape, so a rectangle needs them as much as a wire cube.
    if (!v6) {
      if (e.z || e.depth || e.rotation) return invalid();
    } else if (!e.z || !e.depth || !e.rotation || !operandOK(*e.z) || !operandOK(*e.rotation) ||
               !inSizeRange(*e.depth)) {
      return invalid();
    }
  }

  // 8: rules.
  std::unordered_set<std::string_view> buttonIDs;
  for (const auto& b : buttons) buttonIDs.insert(b.id);
  // Decides by event name, from what both modes allow to what only a game may use. Button ids are
  // matched as declared, so "button:go" needs a button with the id "go".
  const auto accepted = [&](const std::string& event) {
    const auto parts = splitKeepingEmpty(event);
    if (parts.size() == 2 && parts[0] == "button" && buttonIDs.contains(parts[1])) return true;
    // Engine events need the caller's flag and version 9 together; neither is enough alone.
    if (engineEvents && schemaVersion >= 9 &&
        isOneOf(event, {"engine:start", "engine:finish", "engine:checkpoint", "engine:tick", "engine:note"}))
      return true;
    if (event == "input" && v6) return true;
    // Ticks, keys and collisions exist only in game mode, so the order matters: events that an app
    // may use have to be accepted above this line.
    if (mode != "game") return false;
    if (event == "tick") return true;
    if (parts.size() == 2 && parts[0] == "key") return isOneOf(parts[1], {"left", "right", "up", "down", "space"});
    // A collision names two different, declared entities of the same kind. A flat shape with a
    // wire solid is refused, which matches the machine, where such a pair never meets.
    if (parts.size() == 3 && parts[0] == "collision" && parts[1] != parts[2]) {
      const auto a = entityByID.find(parts[1]);
      const auto b = entityByID.find(parts[2]);
      return a != entityByID.end() && b != entityByID.end() && a->second->isWireSolid() == b->second->isWireSolid();
    }
    return false;
  };
  // The lists are split by the version that brought the names: "notEqual" or "sine" in a version 5
  // program is refused, not ignored. A name added here also needs a branch in the machine's run().
  const std::initializer_list<std::string_view> comparisons4{"always", "equal", "less", "greater"};
  const std::initializer_list<std::string_view> comparisons6{"notEqual", "lessOrEqual", "greaterOrEqual"};
  const std::initializer_list<std::string_view> operations4{"set", "add", "subtract", "multiply", "divide"};
  const std::initializer_list<std::string_view> operations6{"min",    "max",    "modulo",    "absolute",
                                                             "sine",   "cosine", "squareRoot"};
  for (const auto& rule : rules) {
    if (!accepted(rule.event)) return invalid();
    if (!operandOK(rule.lhs) || !operandOK(rule.rhs) || !operandOK(rule.operand)) return invalid();
    // Unlike an operand, a target cannot be a literal. An empty target fails because no declared
    // id is empty.
    if (!declared.contains(rule.target)) return invalid();
    if (!isOneOf(rule.comparison, comparisons4) && !(v6 && isOneOf(rule.comparison, comparisons6))) return invalid();
    if (!isOneOf(rule.operation, operations4) && !(v6 && isOneOf(rule.operation, operations6))) return invalid();
  }
  return {};
}

// Does not validate; it writes whatever the program holds. Numbers and operands are always written
// with both operand keys, as the decoder requires.
Json encodeJSON(const ModuleProgram& program) {
  Json variables = Json::array();
  for (const auto& v : program.variables)
    variables.push_back({{"id", v.id},
                         {"label", v.label},
                         {"value", v.value},
                         {"minimum", v.minimum},
                         {"maximum", v.maximum},
                         {"input", v.input}});
  Json buttons = Json::array();
  for (const auto& b : program.buttons) buttons.push_back({{"id", b.id}, {"label", b.label}});
  Json entities = Json::array();
  for (const auto& e : program.entities) {
    Json entity{{"id", e.id},
                {"label", e.label},
                {"shape", e.shape},
                {"x", encodeOperand(e.x)},
                {"y", encodeOperand(e.y)},
                {"width", e.width},
                {"height", e.height},
                {"visible", encodeOperand(e.visible)}};
    // The version 6 fields are written only when set, never as null. A version 5 entity thus
    // encodes without keys that decodeFields() would refuse at that version.
    if (e.z) entity["z"] = encodeOperand(*e.z);
    if (e.depth) entity["depth"] = *e.depth;
    if (e.rotation) entity["rotation"] = encodeOperand(*e.rotation);
    entities.push_back(std::move(entity));
  }
  Json rules = Json::array();
  for (const auto& r : program.rules)
    rules.push_back({{"event", r.event},
                     {"lhs", encodeOperand(r.lhs)},
                     {"comparison", r.comparison},
                     {"rhs", encodeOperand(r.rhs)},
                     {"target", r.target},
                     {"operation", r.operation},
                     {"operand", encodeOperand(r.operand)}});
  Json out{{"mode", program.mode},
           {"variables", std::move(variables)},
           {"buttons", std::move(buttons)},
           {"entities", std::move(entities)},
           {"rules", std::move(rules)}};
  if (program.camera)
    out["camera"] = {{"yaw", encodeOperand(program.camera->yaw)},
                     {"elevation", encodeOperand(program.camera->elevation)}};
  return out;
}

// Reads types and required keys only, and stops at the first error without returning a partial
// program. Limits, names and references are still unchecked in the result.
std::expected<ModuleProgram, DecodingError> decodeModuleProgram(const Json& value) {
  auto keyed = KeyedDecoder::make(value);
  if (!keyed) return std::unexpected(keyed.error());
  ModuleProgram program;
  if (auto mode = keyed->requiredString("mode")) program.mode = std::move(*mode);
  else return std::unexpected(mode.error());

  auto variables = decodeArray<ModuleProgram::Variable>(*keyed, "variables", [](Reader& r, auto& v) {
    r.string("id", v.id);
    r.string("label", v.label);
    r.number("value", v.value);
    r.number("minimum", v.minimum);
    r.number("maximum", v.maximum);
    r.boolean("input", v.input);
  });
  if (!variables) return std::unexpected(variables.error());
  program.variables = std::move(*variables);

  auto buttons = decodeArray<ModuleProgram::Button>(*keyed, "buttons", [](Reader& r, auto& b) {
    r.string("id", b.id);
    r.string("label", b.label);
  });
  if (!buttons) return std::unexpected(buttons.error());
  program.buttons = std::move(*buttons);

  // "z", "depth" and "rotation" are optional here because the schema version is not known;
  // validate() decides whether they must be present or absent.
  auto entities = decodeArray<ModuleProgram::Entity>(*keyed, "entities", [](Reader& r, auto& e) {
    r.string("id", e.id);
    r.string("label", e.label);
    r.string("shape", e.shape);
    r.operand("x", e.x);
    r.operand("y", e.y);
    r.number("width", e.width);
    r.number("height", e.height);
    r.operand("visible", e.visible);
    r.optionalOperand("z", e.z);
    r.optionalNumber("depth", e.depth);
    r.optionalOperand("rotation", e.rotation);
  });
  if (!entities) return std::unexpected(entities.error());
  program.entities = std::move(*entities);

  // Event, comparison and operation stay strings, so an unknown name decodes without error and is
  // first refused by validate().
  auto rules = decodeArray<ModuleProgram::Rule>(*keyed, "rules", [](Reader& r, auto& rule) {
    r.string("event", rule.event);
    r.operand("lhs", rule.lhs);
    r.string("comparison", rule.comparison);
    r.operand("rhs", rule.rhs);
    r.string("target", rule.target);
    r.string("operation", rule.operation);
    r.operand("operand", rule.operand);
  });
  if (!rules) return std::unexpected(rules.error());
  program.rules = std::move(*rules);

  // A null camera reads as none. Once a camera object is there, both of its operands are required.
  if (!keyed->isNullOrAbsent("camera")) {
    auto cameraKeyed = KeyedDecoder::make(*keyed->find("camera"));
    if (!cameraKeyed) return std::unexpected(cameraKeyed.error());
    auto yaw = operandAt(*cameraKeyed, "yaw");
    if (!yaw) return std::unexpected(yaw.error());
    auto elevation = operandAt(*cameraKeyed, "elevation");
    if (!elevation) return std::unexpected(elevation.error());
    program.camera = ModuleProgram::Camera{std::move(*yaw), std::move(*elevation)};
  }
  return program;
}

}  // namespace Orvanta
