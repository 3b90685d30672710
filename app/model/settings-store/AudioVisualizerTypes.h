#pragma once
// The audio visualizer's setting enumerations, stored by their raw values
// (the case names). Pure; any thread.
#include <QString>

#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class AudioVisualizerPreset {
  columns, equalizer, mirror, wave, oscilloscope, spectrumCurve, dots, pulse, twinMeter, vuMeters, levelMeter,
  radialSpectrum, halo, julia, wireframe, sphere, cube, crystal, wormhole, starfield, fractalTerrain
};

template <>
struct RawValues<AudioVisualizerPreset> {
  static constexpr std::array<std::string_view, 21> values{
      "columns",   "equalizer",  "mirror",         "wave", "oscilloscope", "spectrumCurve", "dots",
      "pulse",     "twinMeter",  "vuMeters",       "levelMeter", "radialSpectrum", "halo", "julia",
      "wireframe", "sphere",     "cube",           "crystal", "wormhole", "starfield", "fractalTerrain"};
};

enum class AudioVisualizerColorMode { grayscale, colors, monochrome };

template <>
struct RawValues<AudioVisualizerColorMode> {
  static constexpr std::array<std::string_view, 3> values{"grayscale", "colors", "monochrome"};
};

// The pickers' titles, localised on each call.
QString title(AudioVisualizerPreset preset);
QString title(AudioVisualizerColorMode mode);
// How the canvas redraws a preset: the first twelve when their levels
// change, the rest (from `halo` on) on a 30 Hz timeline.
enum class AudioVisualizerRedraw { onLevelChange, timeline };
constexpr AudioVisualizerRedraw redraw(AudioVisualizerPreset preset) {
  return preset >= AudioVisualizerPreset::halo ? AudioVisualizerRedraw::timeline : AudioVisualizerRedraw::onLevelChange;
}

}  // namespace Orvanta
