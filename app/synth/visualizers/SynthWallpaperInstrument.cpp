/*
 * Chooses which synthesizer drawing a wallpaper layer shows and runs it. The form is picked from
 * the synthesizer's state and the configuration, then draw feeds the same design, peaks and
 * generation stamp to the abstract or the terrain state. The state not in use has its clock reset,
 * so it does not resume with a stale time. A missing uptime means a still frame.
 */
#include "app/synth/visualizers/SynthWallpaperInstrument.h"

#include <QDateTime>

#include <algorithm>

#include "app/synth/service/SynthesizerService.h"

namespace Orvanta {

SynthWallpaperInstrument::SynthWallpaperInstrument(SynthesizerService& synthesizer) : synthesizer_(synthesizer) {}

WallpaperInstrumentForm SynthWallpaperInstrument::form(const DesktopAnimatedWallpaperConfiguration& configuration) const {
  const auto& design = synthesizer_.soundDesign();
  const auto mode = synthesizer_.generatedVisualizer();
  const bool takesOver = synthesizer_.isActive() && synthesizer_.expandedFeaturesActive() &&
                         !synthesizer_.showsTracks() && !synthesizer_.fullDesktopVisualizerActive() &&
                         mode != SynthGeneratedVisualizer::off && design && design->source;
  if (!takesOver) return WallpaperInstrumentForm::none;
  if (mode == SynthGeneratedVisualizer::abstract) return WallpaperInstrumentForm::abstract;
  if (configuration.animation == DesktopWallpaperAnimation::fractalTerrain) return WallpaperInstrumentForm::terrain;
  return WallpaperInstrumentForm::none;
}

bool SynthWallpaperInstrument::holdsWallpaperStill() const { return synthesizer_.fullDesktopVisualizerActive(); }

const FractalTerrainHeightMap& SynthWallpaperInstrument::baseTerrain(
    const DesktopAnimatedWallpaperConfiguration& configuration) {
  const std::pair key(configuration.terrainSeed, configuration.terrainSmoothness);
  // Rebuilt only when seed or smoothness changes, since draw asks for it on each terrain frame.
  // The reference holds until the next rebuild; the terrain state copies the map if it needs it.
  if (!base_ || baseKey_ != key) {
    base_ = std::make_unique<FractalTerrainHeightMap>(key.first, key.second);
    baseKey_ = key;
  }
  return *base_;
}

void SynthWallpaperInstrument::draw(QPainter& painter, const QSizeF& size, WallpaperInstrumentForm form,
                                    const DesktopAnimatedWallpaperConfiguration& configuration, double t,
                                    std::optional<double> uptime, bool dark) {
  const auto& design = synthesizer_.soundDesign();
  // The design is tested again because it is dereferenced below, whatever form the caller passes.
  if (form == WallpaperInstrumentForm::none || !design) return;
  static const SynthVisualFrame silent;
  const SynthVisualFrame& frame = uptime ? synthesizer_.visualFrame() : silent;
  const auto& designer = synthesizer_.soundDesigner();
  const std::span<const float> peaks(designer.samplePeaks());
  const SynthGenerationStamp generation = designer.generationTime();
  if (form == WallpaperInstrumentForm::abstract) {
    terrain_.resetClock();
    abstract_.update(*design, synthesizer_.abstractExpression(), peaks, generation, synthesizer_.brightness(),
                     synthesizer_.motion());
    if (uptime) abstract_.advance(*uptime, frame);
    else abstract_.reset();
    std::optional<double> age;
    // The stamp is in milliseconds since the epoch, so the age comes from the wall clock, not from
    // uptime.
    if (generation) age = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - *generation) / 1000;
    // Opacity is raised 2.5 times and capped: 0.3 becomes 0.75, and 0.4 or more becomes 1.
    abstract_.draw(painter, size, std::min(configuration.opacity * 2.5, 1.0), dark, !uptime, age);
    return;
  }
  abstract_.reset();
  terrain_.update(*design, peaks, generation, baseTerrain(configuration), &configuration, t, synthesizer_.brightness());
  if (uptime) terrain_.advance(*uptime, frame);
  else terrain_.resetClock();
  terrain_.draw(painter, size, !uptime, &configuration, std::nullopt, 1);
}

void SynthWallpaperInstrument::reset() {
  terrain_.resetClock();
  abstract_.reset();
}

}  // namespace Orvanta
