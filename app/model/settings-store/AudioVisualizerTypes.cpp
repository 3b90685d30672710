/*
 * Turns visualizer presets and color modes into picker titles, each looked up in Qt's translations
 * under a context of its own. Both functions switch without a default case, so a compiler that
 * warns about unhandled enumerators can point out a new one that has no title yet. The titles are
 * for display only; the stored values come from RawValues in the header.
 */
#include "app/model/settings-store/AudioVisualizerTypes.h"

#include <QCoreApplication>

namespace Orvanta {

QString title(AudioVisualizerPreset preset) {
  // Qt finds a translation by this context together with the English text. Changing either one
  // detaches the existing entries, and the English text is shown instead.
  constexpr const char* context = "Orvanta::AudioVisualizerPreset";
  switch (preset) {
    case AudioVisualizerPreset::columns: return QCoreApplication::translate(context, "Columns");
    case AudioVisualizerPreset::equalizer: return QCoreApplication::translate(context, "Equalizer");
    case AudioVisualizerPreset::mirror: return QCoreApplication::translate(context, "Mirror");
    case AudioVisualizerPreset::wave: return QCoreApplication::translate(context, "Wave");
    case AudioVisualizerPreset::oscilloscope: return QCoreApplication::translate(context, "Oscilloscope");
    case AudioVisualizerPreset::spectrumCurve: return QCoreApplication::translate(context, "Spectrum Curve");
    case AudioVisualizerPreset::dots: return QCoreApplication::translate(context, "Dots");
    case AudioVisualizerPreset::pulse: return QCoreApplication::translate(context, "Pulse");
    case AudioVisualizerPreset::twinMeter: return QCoreApplication::translate(context, "Twin Meter");
    case AudioVisualizerPreset::vuMeters: return QCoreApplication::translate(context, "VU Meters");
    case AudioVisualizerPreset::levelMeter: return QCoreApplication::translate(context, "Level Meter");
    case AudioVisualizerPreset::radialSpectrum: return QCoreApplication::translate(context, "Radial Spectrum");
    case AudioVisualizerPreset::halo: return QCoreApplication::translate(context, "Halo");
    case AudioVisualizerPreset::julia: return QCoreApplication::translate(context, "Julia Set");
    // A title need not follow the case name that the settings store, so it can be reworded without
    // touching saved values.
    case AudioVisualizerPreset::wireframe: return QCoreApplication::translate(context, "3D Torus");
    case AudioVisualizerPreset::sphere: return QCoreApplication::translate(context, "3D Sphere");
    case AudioVisualizerPreset::cube: return QCoreApplication::translate(context, "3D Cube");
    case AudioVisualizerPreset::crystal: return QCoreApplication::translate(context, "3D Crystal");
    case AudioVisualizerPreset::wormhole: return QCoreApplication::translate(context, "3D Wormhole");
    case AudioVisualizerPreset::starfield: return QCoreApplication::translate(context, "3D Star Field");
    case AudioVisualizerPreset::fractalTerrain: return QCoreApplication::translate(context, "Fractal Terrain");
  }
  // Reached only by a value that is no enumerator, such as one from an unchecked cast.
  return {};
}

QString title(AudioVisualizerColorMode mode) {
  constexpr const char* context = "Orvanta::AudioVisualizerColorMode";
  switch (mode) {
    case AudioVisualizerColorMode::grayscale: return QCoreApplication::translate(context, "Grayscale");
    case AudioVisualizerColorMode::colors: return QCoreApplication::translate(context, "Frequency colors");
    // The stored name stays "monochrome" whatever the picker shows.
    case AudioVisualizerColorMode::monochrome: return QCoreApplication::translate(context, "Theme color");
  }
  return {};
}

}  // namespace Orvanta
