/*
 * Pairs the enumerators of the visualizer's look with the strings they are stored under, matched
 * by position.
 */
#pragma once
// The audio visualizer's setting enumerations, stored by their raw values
// (the case names). Pure; any thread.
#include "app/platform/RawValueEnum.h"

namespace Orvanta {

enum class AudioVisualizerPreset {
  columns, equalizer, mirror, wave, oscilloscope, spectrumCurve, dots, pulse, twinMeter, vuMeters, levelMeter,
  radialSpectrum, halo, julia, wireframe, sphere, cube, crystal, wormhole, starfield, fractalTerrain
};

template <>
struct RawValues<AudioVisualizerPreset> {
  // The strings follow the enumerators' order, so an insertion belongs at the same place in both
  // lists. The size is written out: too few strings still compile and leave empty entries at the
  // end.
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

}  // namespace Orvanta
