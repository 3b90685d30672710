/*
 * Builds schema values, checks JSON against them and renders them for discovery, and also resolves
 * dotted paths into JSON. Each factory sets a kind and the fields that kind uses; accepts and
 * jsonSchema then switch on the kind and recurse through the nested schemas. The two must stay in
 * step, since one enforces what the other announces. boundedObject has no declared members and
 * leaves its contents to isBoundedJSON. The path functions share only the segment limit with the
 * rest, and they treat empty segments differently.
 */
#include "app/agent-access/capabilities/OrvanSchema.h"

#include <charconv>
#include <cmath>

namespace Orvanta {

namespace {

// Text and key limits compare std::string sizes, which are bytes and not characters: 16,384
// two-byte characters already fill a text.
constexpr std::size_t textByteLimit = 32768;
constexpr std::size_t boundedArrayLimit = 512;
constexpr std::size_t boundedMemberLimit = 256;
constexpr std::size_t boundedKeyLimit = 200;
constexpr int boundedDepthLimit = 11;
constexpr std::size_t pathSegmentLimit = 12;

// The type test comes first because reading a string as a double would throw.
bool isFiniteNumber(const AIJSONValue& value) { return value.is_number() && std::isfinite(value.get<double>()); }

}  // namespace

OrvanSchema OrvanSchema::choice(std::vector<std::string> texts) {
  OrvanSchema schema;
  schema.kind_ = Kind::choice;
  schema.choices_ = std::move(texts);
  return schema;
}

OrvanSchema OrvanSchema::number(double minimum, double maximum) {
  OrvanSchema schema;
  schema.kind_ = Kind::number;
  schema.minimum_ = minimum;
  schema.maximum_ = maximum;
  return schema;
}

OrvanSchema OrvanSchema::nullable(OrvanSchema inner) {
  OrvanSchema schema;
  schema.kind_ = Kind::nullable;
  // A class cannot hold itself by value, so nested schemas sit behind a pointer. They are const,
  // so copies of a schema can share them.
  schema.inner_ = std::make_shared<const OrvanSchema>(std::move(inner));
  return schema;
}

OrvanSchema OrvanSchema::array(OrvanSchema items, std::size_t maximumCount) {
  OrvanSchema schema;
  schema.kind_ = Kind::array;
  schema.inner_ = std::make_shared<const OrvanSchema>(std::move(items));
  schema.maximumCount_ = maximumCount;
  return schema;
}

// A name in optional that properties lacks has no effect: accepts still refuses such a key as
// undeclared, and jsonSchema never lists it.
OrvanSchema OrvanSchema::object(Fields properties, std::set<std::string> optional) {
  OrvanSchema schema;
  schema.kind_ = Kind::object;
  schema.properties_ = std::make_shared<const Fields>(std::move(properties));
  schema.optional_ = std::move(optional);
  return schema;
}

// Relies on kind_ defaulting to text; changing that default would change this factory.
OrvanSchema OrvanSchema::text() { return OrvanSchema{}; }

OrvanSchema OrvanSchema::boolean() {
  OrvanSchema schema;
  schema.kind_ = Kind::boolean;
  return schema;
}

OrvanSchema OrvanSchema::boundedObject() {
  OrvanSchema schema;
  schema.kind_ = Kind::boundedObject;
  return schema;
}

bool OrvanSchema::accepts(const AIJSONValue& value) const {
  const OrvanSchema* schema = this;
  // Peels off any number of nested nullables. For nullable(number(0, 5)), null is accepted at once
  // and 3 goes on to the number check.
  while (schema->kind_ == Kind::nullable) {
    if (value.is_null()) return true;
    schema = schema->inner_.get();
  }
  switch (schema->kind_) {
    case Kind::number:
      return isFiniteNumber(value) && schema->minimum_ <= value.get<double>() &&
             value.get<double>() <= schema->maximum_;
    case Kind::choice:
      return value.is_string() && std::find(schema->choices_.begin(), schema->choices_.end(),
                                            value.get<std::string>()) != schema->choices_.end();
    case Kind::array:
      if (!value.is_array() || value.size() > schema->maximumCount_) return false;
      return std::all_of(value.begin(), value.end(),
                         [&](const auto& element) { return schema->inner_->accepts(element); });
    case Kind::object: {
      if (!value.is_object()) return false;
      const Fields& properties = *schema->properties_;
      // Three passes: undeclared keys, missing required names, then the members' values. The first
      // pass must stay ahead of the third, where at() would throw for an undeclared key. With a
      // required and b optional, {"a": …} goes on to the value check, {"b": …} fails the second
      // pass and {"a": …, "c": …} the first. An optional member that is present must still match,
      // and null passes only if its schema takes null.
      for (const auto& [key, member] : value.items()) {
        if (!properties.contains(key)) return false;
      }
      for (const auto& [name, property] : properties) {
        if (!schema->optional_.contains(name) && !value.contains(name)) return false;
      }
      for (const auto& [key, member] : value.items()) {
        if (!properties.at(key).accepts(member)) return false;
      }
      return true;
    }
    case Kind::text:
      return value.is_string() && value.get_ref<const std::string&>().size() <= textByteLimit;
    case Kind::boolean:
      return value.is_boolean();
    case Kind::boundedObject:
      // isBoundedJSON by itself also takes scalars and arrays, hence the object test. The object
      // counts as depth 0.
      return value.is_object() && isBoundedJSON(value, 0);
    // Not reached, as the loop above has removed every nullable; the case keeps the switch
    // complete.
    case Kind::nullable:
      break;
  }
  return false;
}

AIJSONValue OrvanSchema::jsonSchema() const {
  AIJSONValue json = AIJSONValue::object();
  switch (kind_) {
    case Kind::choice:
      json["type"] = "string";
      json["enum"] = choices_;
      break;
    case Kind::number:
      json["type"] = "number";
      json["minimum"] = minimum_;
      json["maximum"] = maximum_;
      break;
    case Kind::nullable: {
      AIJSONValue null = AIJSONValue::object();
      null["type"] = "null";
      // nullable(boolean()) becomes anyOf of {"type": "boolean"} and {"type": "null"}, a form that
      // works for every inner kind.
      json["anyOf"] = AIJSONValue::array({inner_->jsonSchema(), null});
      break;
    }
    case Kind::array:
      json["type"] = "array";
      json["items"] = inner_->jsonSchema();
      json["maxItems"] = maximumCount_;
      break;
    case Kind::object: {
      json["type"] = "object";
      AIJSONValue properties = AIJSONValue::object();
      AIJSONValue required = AIJSONValue::array();
      for (const auto& [name, property] : *properties_) {  // std::map: ascending names
        properties[name] = property.jsonSchema();
        if (!optional_.contains(name)) required.push_back(name);
      }
      json["properties"] = std::move(properties);
      json["required"] = std::move(required);
      // Matches the first pass of accepts, which refuses undeclared keys.
      json["additionalProperties"] = false;
      break;
    }
    case Kind::text:
      json["type"] = "string";
      json["maxLength"] = textByteLimit;
      break;
    case Kind::boolean:
      json["type"] = "boolean";
      break;
    case Kind::boundedObject:
      json["type"] = "object";
      json["description"] = "Bounded native JSON; no executable values. See the operation's native contract.";
      break;
  }
  return json;
}

bool isBoundedJSON(const AIJSONValue& value, int depth) {
  // Tested before descending, which also bounds the recursion. Each array or object adds one
  // level: a number inside 11 nested arrays is at depth 11 and passes, inside 12 it is refused.
  if (depth > boundedDepthLimit) return false;
  if (value.is_string()) return value.get_ref<const std::string&>().size() <= textByteLimit;
  if (value.is_number()) return isFiniteNumber(value);
  if (value.is_boolean() || value.is_null()) return true;
  if (value.is_array()) {
    if (value.size() > boundedArrayLimit) return false;
    return std::all_of(value.begin(), value.end(),
                       [&](const auto& element) { return isBoundedJSON(element, depth + 1); });
  }
  if (value.is_object()) {
    if (value.size() > boundedMemberLimit) return false;
    for (const auto& [key, member] : value.items()) {
      if (key.size() > boundedKeyLimit || !isBoundedJSON(member, depth + 1)) return false;
    }
    return true;
  }
  // Reached by values of the JSON library that are none of the JSON types, such as binary data.
  return false;
}

std::optional<std::vector<std::string>> capabilityPathSegments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    // Without a further dot, find returns npos and min turns it into the path's end, so the last
    // piece is cut like the others. "a..b" gives "a" and "b"; an empty path gives an empty list,
    // not nullopt.
    const std::size_t dot = std::min(path.find('.', start), path.size());
    if (dot > start) {
      // Checked only when another non-empty piece is about to be added, so empty pieces do not
      // count towards the limit.
      if (segments.size() == pathSegmentLimit) return std::nullopt;
      segments.emplace_back(path.substr(start, dot - start));
    }
    start = dot + 1;
  }
  return segments;
}

std::optional<AIJSONValue> valueAtPath(std::string_view path, const AIJSONValue& value) {
  // Every "." splits, empty pieces included: "a..b" is three segments, the
  // middle one naming the empty key, and "" is one empty segment.
  std::vector<std::string_view> segments;
  for (std::size_t start = 0;;) {
    const std::size_t dot = path.find('.', start);
    segments.push_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    // Comes after the break, so twelve segments pass; a dot after the twelfth means a thirteenth
    // and is refused.
    if (segments.size() == pathSegmentLimit) return std::nullopt;
    start = dot + 1;
  }
  const AIJSONValue* current = &value;
  for (const std::string_view segment : segments) {
    if (current->is_object()) {
      // find is used because operator[] on a const object requires the key to exist.
      const auto found = current->find(std::string(segment));
      if (found == current->end()) return std::nullopt;
      current = &*found;
    } else if (current->is_array()) {
      // An optional sign, then digits only, as the platform's integer parser reads it.
      std::string_view digits = segment;
      bool negative = false;
      if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
      }
      if (digits.empty()) return std::nullopt;
      std::uint64_t position = 0;
      // The whole segment must be digits that fit 64 bits: "12x" stops early and a longer number
      // overflows, and both select nothing. "+2" and "007" are positions 2 and 7, "-0" is 0 and
      // "-1" is refused.
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
      if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
      if (negative && position != 0) return std::nullopt;
      // Positions start at zero: in an array of three, 2 is the last element and 3 selects
      // nothing.
      if (position >= current->size()) return std::nullopt;
      current = &(*current)[static_cast<std::size_t>(position)];
    } else {
      return std::nullopt;
    }
  }
  // Returns a copy, independent of the input. A null found at the path comes back as a held null
  // value, distinct from nullopt.
  return *current;
}

}  // namespace Orvanta
