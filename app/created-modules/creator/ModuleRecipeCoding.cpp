/*
 * Converts a ModuleRecipe to ordered JSON and back. Reading starts in decodeModuleRecipe, which
 * sends the components through decodeList to decodeComponent; the first failure ends the read with
 * an error whose key is the path to the value. Writing goes through encodeJSON and
 * encodeComponent, and writeModuleRecipe prints the result. Reading judges presence and type,
 * while lengths, ranges and version limits are left to validate in ModuleRecipeValidation.cpp.
 */
#include "app/created-modules/creator/ModuleRecipeCoding.h"

#include <cmath>
#include <limits>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/created-modules/programs/ModuleWorld.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }


// The order of the checks lets the error tell a missing key from a null and a null from a wrong
// type. The result points into object, so object must outlive it.
std::expected<const Json*, DecodingError> requiredOf(const Json& object, const char* key, bool (Json::*is)() const noexcept,
                                                     std::string_view expected) {
  const auto found = object.find(key);
  if (found == object.end()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (found->is_null())
    return std::unexpected(DecodingError{DecodingError::Kind::valueNotFound, key, "Expected a value but found null."});
  if (!((*found).*is)()) return std::unexpected(KestrelwoodCore::typeMismatch(key, expected));
  return &*found;
}

// Accepts a JSON number first and then asks integralInt64 for a whole value, so 15.0 reads as 15
// while 15.5 reports dataCorrupted.
std::expected<std::int64_t, DecodingError> requiredInteger(const Json& object, const char* key) {
  auto value = requiredOf(object, key, &Json::is_number, "an integer");
  if (!value) return std::unexpected(value.error());
  if (auto number = integralInt64(**value)) return *number;
  return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Number does not fit in a 64-bit integer."));
}

// Stops at the first element that fails and returns no partial list. The index goes into the error
// key: a bad label in the third item becomes items[2].label, and the outer call puts components[1]
// or the like in front.
template <typename T, typename Decode>
std::expected<QList<T>, DecodingError> decodeList(const Json& object, const char* key, Decode decode) {
  auto array = requiredOf(object, key, &Json::is_array, "an array");
  if (!array) return std::unexpected(array.error());
  QList<T> list;
  list.reserve(static_cast<qsizetype>((*array)->size()));
  for (std::size_t i = 0; i < (*array)->size(); ++i) {
    auto element = decode((**array)[i]);
    if (!element) return std::unexpected(nestedDecodingError(element.error(), std::string(key) + "[" + std::to_string(i) + "]"));
    list.append(std::move(*element));
  }
  return list;
}

// A present, non-null optional section must be an object.
std::expected<std::optional<Json>, DecodingError> optionalObject(const Json& object, const char* key) {
  const auto found = object.find(key);
  // A null and a missing key both give an empty optional, so encodeComponent later leaves the key
  // out in either case.
  if (found == object.end() || found->is_null()) return std::optional<Json>{};
  if (!found->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "an object"));
  return std::optional<Json>(*found);
}

// Expands to a declaration followed by a separate if, so it needs braces when it depends on a
// condition, and a name can be used once per scope. After it, name can be dereferenced.
#define ORVANTA_TRY(name, expression)                     \
  auto name = (expression);                               \
  if (!name) return std::unexpected(std::move(name).error())

std::expected<ModuleRecipe::Item, DecodingError> decodeItem(const Json& value) {
  ORVANTA_TRY(keys, KeyedDecoder::make(value));
  ORVANTA_TRY(id, keys->requiredString("id"));
  ORVANTA_TRY(label, keys->requiredString("label"));
  ORVANTA_TRY(completed, keys->requiredBool("completed"));
  return ModuleRecipe::Item{qtext(*id), qtext(*label), *completed};
}

std::expected<ModuleRecipe::Point, DecodingError> decodePoint(const Json& value) {
  ORVANTA_TRY(keys, KeyedDecoder::make(value));
  ORVANTA_TRY(label, keys->requiredString("label"));
  ORVANTA_TRY(number, keys->requiredDouble("value"));
  return ModuleRecipe::Point{qtext(*label), *number};
}

std::expected<ModuleRecipe::Connection, DecodingError> decodeConnection(const Json& value) {
  ORVANTA_TRY(keys, KeyedDecoder::make(value));
  ORVANTA_TRY(url, keys->requiredString("url"));
  ORVANTA_TRY(path, keys->requiredString("path"));
  ORVANTA_TRY(body, keys->requiredString("body"));
  ORVANTA_TRY(requiresToken, keys->requiredBool("requiresToken"));
  return ModuleRecipe::Connection{qtext(*url), qtext(*path), qtext(*body), *requiresToken};
}

std::expected<ModuleTracker, DecodingError> decodeTracker(const Json& value) {
  ORVANTA_TRY(keys, KeyedDecoder::make(value));
  ORVANTA_TRY(query, keys->requiredString("query"));
  // The allowed interval depends on the component's connection, which is not known here, so the
  // tracker overload of validate checks it later.
  ORVANTA_TRY(minutes, requiredInteger(value, "refreshMinutes"));
  return ModuleTracker{qtext(*query), *minutes};
}

std::expected<ModuleRecipe::Component, DecodingError> decodeComponent(const Json& value) {
  ORVANTA_TRY(keys, KeyedDecoder::make(value));
  ModuleRecipe::Component component;
  ORVANTA_TRY(id, keys->requiredString("id"));
  component.id = qtext(*id);
  ORVANTA_TRY(kindText, keys->requiredString("kind"));
  const auto kind = fromRawValue<ModuleComponentKind>(*kindText);
  if (!kind) return std::unexpected(KestrelwoodCore::dataCorrupted("kind", "Cannot initialize Kind from invalid String value " + *kindText));
  component.kind = *kind;
  ORVANTA_TRY(title, keys->requiredString("title"));
  component.title = qtext(*title);
  ORVANTA_TRY(text, keys->requiredString("text"));
  component.text = qtext(*text);
  ORVANTA_TRY(number, keys->requiredDouble("value"));
  component.value = *number;
  ORVANTA_TRY(maximum, keys->requiredDouble("maximum"));
  component.maximum = *maximum;
  ORVANTA_TRY(items, decodeList<ModuleRecipe::Item>(value, "items", decodeItem));
  component.items = std::move(*items);
  ORVANTA_TRY(points, decodeList<ModuleRecipe::Point>(value, "points", decodePoint));
  component.points = std::move(*points);
  ORVANTA_TRY(date, keys->requiredString("date"));
  component.date = qtext(*date);
  // The const operator[] is undefined for a missing key, so this test has to come first.
  // decodeConnection sees just the section, so nestedDecodingError makes its key url into
  // connection.url.
  if (!keys->isNullOrAbsent("connection")) {
    auto connection = decodeConnection(value["connection"]);
    if (!connection) return std::unexpected(nestedDecodingError(connection.error(), "connection"));
    component.connection = std::move(*connection);
  }
  if (!keys->isNullOrAbsent("tracking")) {
    auto tracking = decodeTracker(value["tracking"]);
    if (!tracking) return std::unexpected(nestedDecodingError(tracking.error(), "tracking"));
    component.tracking = std::move(*tracking);
  }
  ORVANTA_TRY(program, optionalObject(value, "program"));
  component.program = std::move(*program);
  ORVANTA_TRY(world, optionalObject(value, "world"));
  // The parser sorted its keys.
  if (*world) component.world = worldInDeclarationOrder(**world);
  ORVANTA_TRY(explorer, optionalObject(value, "explorer"));
  component.explorer = std::move(*explorer);
  ORVANTA_TRY(native, optionalObject(value, "native"));
  component.native = std::move(*native);
  return component;
}

// OrderedJson keeps insertion order, so the order of these statements is the order of the keys in
// the text. The nine base fields are written even when empty, because rawComponent demands them on
// reading; a section that is not set gets no key.
OrderedJson encodeComponent(const ModuleRecipe::Component& component) {
  OrderedJson json = OrderedJson::object();
  json["id"] = utf8(component.id);
  json["kind"] = std::string(rawValue(component.kind));
  json["title"] = utf8(component.title);
  json["text"] = utf8(component.text);
  json["value"] = component.value;
  json["maximum"] = component.maximum;
  // Starting from an explicit array makes an empty list come out as [] and not as null, which
  // decodeList would refuse.
  json["items"] = OrderedJson::array();
  for (const auto& item : component.items)
    json["items"].push_back(OrderedJson{{"id", utf8(item.id)}, {"label", utf8(item.label)}, {"completed", item.completed}});
  json["points"] = OrderedJson::array();
  for (const auto& point : component.points)
    json["points"].push_back(OrderedJson{{"label", utf8(point.label)}, {"value", point.value}});
  json["date"] = utf8(component.date);
  if (const auto& c = component.connection)
    json["connection"] = OrderedJson{
        {"url", utf8(c->url)}, {"path", utf8(c->path)}, {"body", utf8(c->body)}, {"requiresToken", c->requiresToken}};
  if (component.program) json["program"] = *component.program;
  if (const auto& t = component.tracking)
    json["tracking"] = OrderedJson{{"query", utf8(t->query)}, {"refreshMinutes", t->refreshMinutes}};
  if (component.world) json["world"] = *component.world;
  if (component.explorer) json["explorer"] = *component.explorer;
  if (component.native) json["native"] = *component.native;
  return json;
}

}  // namespace

// With prefix items[0], the key label becomes items[0].label. An error without a key concerns the
// nested value itself and gets the bare prefix, with no trailing dot.
DecodingError nestedDecodingError(DecodingError error, const std::string& prefix) {
  error.key = error.key.empty() ? prefix : prefix + "." + error.key;
  return error;
}

std::optional<std::int64_t> integralInt64(const nlohmann::json& value) {
  // This test comes first because is_number_integer is also true for unsigned values, and reading
  // 9223372036854775808 as signed would not keep its value.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Numbers written as 3.0 or 1e3 arrive as floats and are accepted. The range is tested before
    // the cast because casting an out-of-range double is undefined. The upper bound is exclusive:
    // 2^63 is one more than the largest int64, while -2^63 fits exactly.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.223372036854775808e18 && d < 9.223372036854775808e18)
      return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

nlohmann::ordered_json encodeJSON(const ModuleRecipe& recipe) {
  OrderedJson json = OrderedJson::object();
  json["schemaVersion"] = recipe.schemaVersion;
  json["name"] = utf8(recipe.name);
  json["summary"] = utf8(recipe.summary);
  json["components"] = OrderedJson::array();
  for (const auto& component : recipe.components) json["components"].push_back(encodeComponent(component));
  return json;
}

// A version of 42 or an empty component list still decodes here; validate refuses both.
std::expected<ModuleRecipe, DecodingError> decodeModuleRecipe(const nlohmann::json& value) {
  ORVANTA_TRY(keys, KeyedDecoder::make(value));
  ModuleRecipe recipe;
  ORVANTA_TRY(version, requiredInteger(value, "schemaVersion"));
  recipe.schemaVersion = *version;
  ORVANTA_TRY(name, keys->requiredString("name"));
  recipe.name = qtext(*name);
  ORVANTA_TRY(summary, keys->requiredString("summary"));
  recipe.summary = qtext(*summary);
  ORVANTA_TRY(components, decodeList<ModuleRecipe::Component>(value, "components", decodeComponent));
  recipe.components = std::move(*components);
  return recipe;
}

// validate compares the length of this text with the byte budget, so a field added to
// encodeComponent makes existing recipes count as longer against the same limit.
std::expected<std::string, KestrelwoodCore::JSONWriteError> writeModuleRecipe(const ModuleRecipe& recipe) {
  return KestrelwoodCore::writeJSON(encodeJSON(recipe));
}

}  // namespace Orvanta

#undef ORVANTA_TRY
