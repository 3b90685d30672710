#pragma once
// The rally's sounds, computed: each effect by name (the event kinds' raw
// values, the bump surfaces "bump-gravel" ... "bump-ice", "boostRelease",
// "reverse", "skid", "skid-ice"; another name gives a plucked tone), and the
// motor and boost loops. Mono, 24 kHz, deterministic: one name and variant
// always give the same samples.
//
// Thread: any. Nothing fails.
#include <string_view>
#include <vector>

namespace Orvanta {

// The effect's duration in seconds.
double rallyEffectSeconds(std::string_view name);
std::vector<float> rallyEffectBuffer(std::string_view name, bool variant);
// 0.2 s, 4,800 frames, looping without a click.
std::vector<float> rallyMotorBuffer();
// 0.3 s, 7,200 frames.
std::vector<float> rallyBoostBuffer();

}  // namespace Orvanta
