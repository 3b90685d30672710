/*
 * Supplies the cycle shapes of a modulation, brings effect settings into range and holds the texts
 * shown for effects and structures. The texts come from tables indexed by the enum's numeric
 * value. SynthPedalDSP normalizes settings when it takes them in, so its per-sample code can use
 * the knobs without checking them again. The nested modulation goes through the same clamping as
 * the knobs.
 */
#include "app/synth/dsp/SynthModulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/synth/dsp/SynthFilterCoefficients.h"

namespace Orvanta {

namespace {

double clampedUnit(double value, double nonFinite) {
  // Must come before the clamp, which would let NaN through. Infinity also takes the fallback
  // instead of becoming 1.
  if (!std::isfinite(value)) return nonFinite;
  return std::clamp(value, 0.0, 1.0);
}

struct PedalTexts {
  const char* name;
  const char* amount;
  const char* character;
};

// The row order must follow the values of SynthPedalKind, because the lookups cast the kind
// straight to an index. Only the names carry the translation marker, which leaves the literal
// itself unchanged.
constexpr std::array<PedalTexts, 20> pedalTexts{{
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Analog Delay"), "Time", "Feedback"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Tape Echo"), "Time", "Feedback"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Classic Phaser"), "Rate", "Depth"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Stage Phaser"), "Rate", "Depth"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Distortion"), "Drive", "Tone"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Live Granulator"), "Grain size", "Motion"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Resonant Low-pass"), "Cutoff", "Resonance"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Resonant High-pass"), "Cutoff", "Resonance"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Resonant Band-pass"), "Cutoff", "Resonance"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Comb Resonator"), "Frequency", "Feedback"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Wavefolder"), "Fold", "Bias"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Ring Modulator"), "Frequency", "Harmonics"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Tremolo"), "Rate", "Depth"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Sidechain Compressor"), "Threshold", "Release"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Three-band EQ"), "Low gain", "Mid gain"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Chorus"), "Rate", "Depth"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Flanger"), "Rate", "Depth"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Auto-pan"), "Rate", "Depth"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Bitcrusher"), "Bit depth", "Downsample"},
    {QT_TRANSLATE_NOOP("SynthPedalKind", "Reverb"), "Decay", "Damping"},
}};

// Indexed by the value of Structure, so a new structure needs its name at the matching place.
constexpr std::array<const char*, 11> structureNames{
    "Evolving spectrum",  "Spectral FM",          "Spectral ring",   "Phase-warp spectrum",
    "Analog pulse / saw", "Struck resonant body", "Moving formants", "Morphing harmonics",
    "Spectral cloud",     "Harmonic cascade",     "Resonant swarm"};

}  // namespace

QString displayName(SynthPedalKind kind) { return QString::fromUtf8(pedalTexts[static_cast<std::size_t>(kind)].name); }
QString amountLabel(SynthPedalKind kind) {
  return QString::fromUtf8(pedalTexts[static_cast<std::size_t>(kind)].amount);
}
QString characterLabel(SynthPedalKind kind) {
  return QString::fromUtf8(pedalTexts[static_cast<std::size_t>(kind)].character);
}
QString displayName(SynthProceduralSource::Structure structure) {
  return QString::fromUtf8(structureNames[static_cast<std::size_t>(structure)]);
}

double shapeValue(SynthModulationShape shape, double phase) {
  // Subtracting the floor wraps negative phases too: -0.25 becomes 0.75.
  const double p = phase - std::floor(phase);
  switch (shape) {
    case SynthModulationShape::sine: return std::sin(2 * std::numbers::pi * p);
    // Starts at -1, crosses 0 at a quarter cycle, peaks at 1 halfway and falls back.
    case SynthModulationShape::triangle: return 1 - 4 * std::abs(p - 0.5);
    case SynthModulationShape::ramp: return 2 * p - 1;
    case SynthModulationShape::steps:
      if (p < 0.25) return -1;
      if (p < 0.5) return 0.5;
      if (p < 0.75) return -0.5;
      return 1;
    // This shape has no curve over phase; SynthPedalDSP::process takes its value from the level
    // follower instead.
    case SynthModulationShape::envelope: return 0;
  }
  return 0;
}

SynthEffectModulation normalized(const SynthEffectModulation& modulation) {
  SynthEffectModulation result = modulation;
  // The two fallbacks differ: a broken rate still gives a moving cycle, while a broken depth
  // switches the modulation's effect off.
  result.rate = clampedUnit(modulation.rate, 0.4);
  result.depth = clampedUnit(modulation.depth, 0);
  if (modulation.beats) {
    constexpr double allowed[] = {0.25, 0.5, 1, 2, 4, 8};
    // Exact comparison works because these values are all exact in binary. Dropping others, zero
    // and NaN included, protects the division by beats in SynthPedalDSP::process, which then falls
    // back to the free rate.
    if (std::find(std::begin(allowed), std::end(allowed), *modulation.beats) == std::end(allowed)) {
      result.beats.reset();
    }
  }
  return result;
}

SynthPedalSettings normalized(const SynthPedalSettings& settings) {
  SynthPedalSettings result = settings;
  result.mix = clampedUnit(settings.mix, 0);
  result.amount = clampedUnit(settings.amount, 0);
  result.character = clampedUnit(settings.character, 0);
  if (settings.modulation) result.modulation = normalized(*settings.modulation);
  if (settings.extra) result.extra = clampedUnit(*settings.extra, 0);
  // An absent track stays absent, and one outside the range is cleared rather than moved to the
  // nearest track.
  if (settings.sidechainTrack && (*settings.sidechainTrack < 0 || *settings.sidechainTrack > 3)) {
    result.sidechainTrack.reset();
  }
  return result;
}

SynthPedalSettings makePedalSettings(SynthPedalKind kind) {
  SynthPedalSettings settings;
  settings.kind = kind;
  settings.id = QUuid::createUuid();
  // At mix 1 none of the unprocessed signal is blended back over what a filter or the compressor
  // takes away. Amount and character keep the defaults of the settings type.
  settings.mix = (isFilter(kind) || kind == SynthPedalKind::sidechainCompressor) ? 1.0 : 0.35;
  return settings;
}

}  // namespace Orvanta
