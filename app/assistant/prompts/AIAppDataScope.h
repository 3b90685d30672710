#pragma once
// The 36 app-data scopes the assistant reads, their snake_case names, the
// tolerant name parser and the read tool's scope schema. Pure; any thread.
#include <QString>

#include <array>
#include <optional>

#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

// Declaration order is the order of the chat prompt's scope list and of the
// schema's enum lists.
enum class AIAppDataScope : int {
  starMap, documents, rorirEvizar, divaderaArena, radaRozev, overview, capabilities, settings, imageEditor,
  modelViewer, wallpaper, localTime, weather, radar, moon, lunarLander, tides, earthquakes, temperature, system,
  calculator, audioVisualizer, session, calendar, note, todos, clocks, vocabulary, modules, videoEditor,
  audioRecorder, synthesizer, djDeck, flightTracker, xFeed, podcasts
};

template <>
struct RawValues<AIAppDataScope> {
  static constexpr std::array<std::string_view, 36> values{
      "star_map",     "documents",   "rorir_evizar",   "divadera_arena", "rada_rozev",     "overview",
      "capabilities", "settings",    "image_editor",   "model_viewer",   "wallpaper",      "local_time",
      "weather",      "radar",       "moon",           "lunar_lander",   "tides",          "earthquakes",
      "temperature",  "system",      "calculator",     "audio_visualizer", "session",      "calendar",
      "note",         "todos",       "clocks",         "vocabulary",     "modules",        "video_editor",
      "audio_recorder", "synthesizer", "dj_deck",      "flight_tracker", "x_feed",         "podcasts"};
};

inline constexpr auto allAIAppDataScopes = declaredCases<AIAppDataScope>();

// Trimmed, lower-cased, hyphens and spaces as underscores; then the aliases,
// the raw names, and the raw names without underscores. None for an absent
// or unknown name.
std::optional<AIAppDataScope> appDataScopeFromName(const std::optional<QString>& name);

// The read tool's arguments: scope (one name) or scopes (1 to 6), both from
// the closed list of raw names. Built anew on every call.
AIJSONValue appDataScopeSchema();

}  // namespace Orvanta
