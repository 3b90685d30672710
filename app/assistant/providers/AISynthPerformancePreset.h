#pragma once
// The four simplified score presets the assistant may perform, and the
// tolerant parser of their names in tool arguments. Pure; any thread.
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace Orvanta {

enum class AISynthPerformancePreset { clairDeLuneOpening, varnelNocturneOpening, tolmPreludeCMajor, moonlightSonataOpening };

inline constexpr std::array<AISynthPerformancePreset, 4> allAISynthPerformancePresets{
    AISynthPerformancePreset::clairDeLuneOpening, AISynthPerformancePreset::varnelNocturneOpening,
    AISynthPerformancePreset::tolmPreludeCMajor, AISynthPerformancePreset::moonlightSonataOpening};

// The name used in tool arguments ("clair_de_lune_opening", ...).
std::string_view toolName(AISynthPerformancePreset preset);

// Lower-cased letters only, compared with each preset's names and aliases.
std::optional<AISynthPerformancePreset> synthPerformancePresetFromName(const QString& name);

}  // namespace Orvanta
