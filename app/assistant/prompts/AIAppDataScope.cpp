/*
 * Maps loosely written scope names to scopes and builds the schema that offers the canonical ones.
 * The parser normalizes the name once, then tries three matches from most to least specific: the
 * alias table, the exact raw names, and the raw names with underscores removed. The schema lists
 * raw names only, so aliases work when a call uses them but are not advertised. Both sides take
 * the raw names from the enum's own table, so a new scope reaches them without a change here.
 */
#include "app/assistant/prompts/AIAppDataScope.h"

#include <string>
#include <string_view>
#include <utility>

namespace Orvanta {

namespace {

using Scope = AIAppDataScope;

// In the order the parser compares them; no alias is a raw name.
constexpr std::pair<std::string_view, Scope> aliases[] = {
    {"animated_wallpaper", Scope::wallpaper},
    {"animatedwallpaper", Scope::wallpaper},
    {"forecast", Scope::weather},
    {"weather_forecast", Scope::weather},
    {"precipitation", Scope::radar},
    {"precipitation_radar", Scope::radar},
    {"moon_phase", Scope::moon},
    {"lunar", Scope::moon},
    {"moonlander", Scope::lunarLander},
    {"moon_lander", Scope::lunarLander},
    {"lander", Scope::lunarLander},
    {"tide", Scope::tides},
    {"tide_forecast", Scope::tides},
    {"earthquake", Scope::earthquakes},
    {"quakes", Scope::earthquakes},
    {"seismic", Scope::earthquakes},
    {"battery", Scope::temperature},
    {"battery_temperature", Scope::temperature},
    {"temperature_history", Scope::temperature},
    {"metrics", Scope::system},
    {"cpu", Scope::system},
    {"ram", Scope::system},
    {"disk", Scope::system},
    {"calc", Scope::calculator},
    {"visualizer", Scope::audioVisualizer},
    {"system_audio_visualizer", Scope::audioVisualizer},
    {"keep_awake", Scope::session},
    {"keep_awake_session", Scope::session},
    {"notepad", Scope::note},
    {"todo", Scope::todos},
    {"todo_list", Scope::todos},
    {"clock", Scope::clocks},
    {"timezones", Scope::clocks},
    {"time_zones", Scope::clocks},
    {"vocab", Scope::vocabulary},
    {"vocabulary_study", Scope::vocabulary},
    {"module", Scope::modules},
    {"module_state", Scope::modules},
    {"dashboard", Scope::modules},
    {"video", Scope::videoEditor},
    {"media_editor", Scope::videoEditor},
    {"videoeditor", Scope::videoEditor},
    {"audio_editor", Scope::videoEditor},
    {"audio_clip_editor", Scope::videoEditor},
    {"audioclipeditor", Scope::videoEditor},
    {"recorder", Scope::audioRecorder},
    {"recording", Scope::audioRecorder},
    {"synth", Scope::synthesizer},
    {"midi", Scope::synthesizer},
    {"dj", Scope::djDeck},
    {"decks", Scope::djDeck},
    {"flight", Scope::flightTracker},
    {"flights", Scope::flightTracker},
    {"x", Scope::xFeed},
    {"twitter", Scope::xFeed},
    {"x_posts", Scope::xFeed},
    {"podcast", Scope::podcasts},
};

// Applied to both sides of the last comparison, so underscores in either spelling stop mattering.
std::string withoutUnderscores(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c != '_') result.push_back(c);
  }
  return result;
}

AIJSONValue scopeNames() {
  AIJSONValue names = AIJSONValue::array();
  for (const auto scope : allAIAppDataScopes) names.push_back(std::string(rawValue(scope)));
  return names;
}

}  // namespace

// Example: " Moon-Phase " becomes "moon_phase" and matches an alias for moon. "LunarLander"
// becomes "lunarlander", which is neither an alias nor a raw name, but equals "lunar_lander" once
// its underscores are removed. An empty or blank name matches nothing and gives nullopt.
std::optional<AIAppDataScope> appDataScopeFromName(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  QString normalized = name->trimmed().toLower();
  normalized.replace(u'-', u'_');
  normalized.replace(u' ', u'_');
  // `key` only views these bytes, so they must stay alive and unchanged until the parser returns.
  const QByteArray bytes = normalized.toUtf8();
  const std::string_view key(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // Aliases are compared with their underscores in place: "moonphase" is not found although
  // "moon_phase" is. An alias that should also work without them needs a second entry, as
  // "audio_clip_editor" and "audioclipeditor" have.
  for (const auto& [alias, scope] : aliases) {
    if (alias == key) return scope;
  }
  if (const auto exact = fromRawValue<AIAppDataScope>(key)) return exact;
  // Also absorbs doubled separators: "star  map" becomes "star__map", then "starmap", and matches
  // star_map.
  const std::string compact = withoutUnderscores(key);
  for (const auto scope : allAIAppDataScopes) {
    if (withoutUnderscores(rawValue(scope)) == compact) return scope;
  }
  return std::nullopt;
}

AIJSONValue appDataScopeSchema() {
  AIJSONValue scope = AIJSONValue::object();
  scope["type"] = "string";
  scope["enum"] = scopeNames();
  AIJSONValue items = AIJSONValue::object();
  items["type"] = "string";
  items["enum"] = scopeNames();
  AIJSONValue scopes = AIJSONValue::object();
  scopes["type"] = "array";
  scopes["minItems"] = 1;
  // The same bounds as in appDataBatchText(), which refuses other sizes; change both together.
  scopes["maxItems"] = 6;
  scopes["items"] = std::move(items);
  AIJSONValue properties = AIJSONValue::object();
  properties["scope"] = std::move(scope);
  properties["scopes"] = std::move(scopes);
  AIJSONValue schema = AIJSONValue::object();
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  // Other keys are ruled out, but neither property is listed as required, so the schema by itself
  // also admits an empty object.
  schema["additionalProperties"] = false;
  return schema;
}

}  // namespace Orvanta
