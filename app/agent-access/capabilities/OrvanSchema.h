#pragma once
// The closed schema language of capability inputs and outputs: eight kinds,
// a value either matches exactly or is refused (the caller picks the text).
// Schemas are built only by the catalogue's code, never read from outside.
// Also the path selection of step references. Pure values; any thread.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

class OrvanSchema {
 public:
  enum class Kind { choice, number, nullable, array, object, text, boolean, boundedObject };
  using Fields = std::map<std::string, OrvanSchema>;

  static OrvanSchema choice(std::vector<std::string> texts);
  static OrvanSchema number(double minimum, double maximum);
  static OrvanSchema nullable(OrvanSchema inner);
  static OrvanSchema array(OrvanSchema items, std::size_t maximumCount);
  static OrvanSchema object(Fields properties, std::set<std::string> optional = {});
  static OrvanSchema text();
  static OrvanSchema boolean();
  static OrvanSchema boundedObject();

  Kind kind() const { return kind_; }
  bool accepts(const AIJSONValue& value) const;
  // The JSON-Schema-style rendering discovery shows.
  AIJSONValue jsonSchema() const;

 private:
  Kind kind_ = Kind::text;
  std::vector<std::string> choices_;
  double minimum_ = 0;
  double maximum_ = 0;
  std::shared_ptr<const OrvanSchema> inner_;  // nullable's inner, array's items
  std::size_t maximumCount_ = 0;
  std::shared_ptr<const Fields> properties_;
  std::set<std::string> optional_;
};

// Strings 32,768 bytes, arrays 512 elements, objects 256 members with keys of
// 200 bytes, depth 11 below the checked object, finite numbers.
bool isBoundedJSON(const AIJSONValue& value, int depth);

// Segments split at every "." (empty ones kept: an empty segment selects the
// empty key), at most 12; object keys and decimal array positions. Nothing
// when the path selects nothing.
std::optional<AIJSONValue> valueAtPath(std::string_view path, const AIJSONValue& value);

// The path's non-empty segments, as a plan's reference is checked when it is
// submitted, or nothing for more than 12.
std::optional<std::vector<std::string>> capabilityPathSegments(std::string_view path);

}  // namespace Orvanta
