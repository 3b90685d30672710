#include "app/synth/sound-design/SynthInstrumentDesigner.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "app/platform/ThreadPoolWork.h"
#include "app/synth/sound-design/SynthRandomEffects.h"
#include "app/synth/sound-design/SynthSoundPackage.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"

namespace Orvanta {

SynthInstrumentDesigner::SynthInstrumentDesigner(QObject* parent) : QObject(parent) {}

void SynthInstrumentDesigner::setHost(SynthDesignerHost* host) { host_ = host; }

bool SynthInstrumentDesigner::expandedFeaturesActive() const { return host_ && host_->expandedFeaturesActive(); }

bool SynthInstrumentDesigner::showsTracks() const { return host_ && host_->showsTracks(); }

void SynthInstrumentDesigner::generateSound(std::int64_t seed) {
  generate(false, static_cast<std::uint64_t>(seed));
}

void SynthInstrumentDesigner::setSeed(std::uint64_t seed) {
  if (seed == seed_) return;
  seed_ = seed;
  emit changed();
}

void SynthInstrumentDesigner::setMessage(const QString& text) {
  if (message_ == text) return;
  message_ = text;
  emit changed();
}

bool SynthInstrumentDesigner::isLocked() const {
  return busy || recording || (host_ && host_->studioLocksSound());
}

SynthSoundDesign SynthInstrumentDesigner::currentDesign() const {
  if (!host_) return {};
  const auto parameters = host_->designerParameters();
  return parameters.design.value_or(SynthSoundDesign{});
}

std::vector<SynthPedalSettings> SynthInstrumentDesigner::liveEffects() const {
  return host_ ? host_->liveEffects() : std::vector<SynthPedalSettings>{};
}

void SynthInstrumentDesigner::applyDesign(const std::function<void(SynthSoundDesign&)>& edit) {
  if (isLocked() || !host_) return;
  SynthParameters parameters = host_->designerParameters();
  SynthSoundDesign design = parameters.design.value_or(SynthSoundDesign{});
  design.effects = liveEffects();
  edit(design);
  if (!isValid(design)) {
    setMessage(invalidMessage);
    return;
  }
  parameters.design = std::move(design);
  commit(parameters, true);
}

void SynthInstrumentDesigner::commit(const SynthParameters& parameters, bool recordUndo) {
  if (!host_) return;
  if (parameters.design && !isValid(*parameters.design)) return;
  if (recordUndo) {
    const SynthParameters before = host_->designerParameters();
    undo_.push_back(before);
    if (undo_.size() > undoLimit) undo_.erase(undo_.begin(), undo_.end() - undoLimit);
    alternate_ = before;
    emit changed();
  }
  host_->applyDesignerParameters(parameters);
}

void SynthInstrumentDesigner::undoLastChange() {
  if (isLocked() || undo_.empty() || !host_) return;
  const SynthParameters previous = undo_.back();
  undo_.pop_back();
  commit(previous, false);
  emit changed();
}

void SynthInstrumentDesigner::compareAlternate() {
  if (isLocked() || !alternate_ || !host_) return;
  const SynthParameters kept = *alternate_;
  alternate_ = host_->designerParameters();
  commit(kept, false);
  emit changed();
}

void SynthInstrumentDesigner::clearHistory() {
  undo_.clear();
  alternate_.reset();
  emit changed();
}

void SynthInstrumentDesigner::generate(bool variation, std::optional<std::uint64_t> explicitSeed) {
  if (isLocked() || !host_) return;
  const SynthSoundDesign inForce = currentDesign();
  if (explicitSeed) {
    setSeed(*explicitSeed);
  } else if (variation || (inForce.source && inForce.seed == seed_)) {
    setSeed(seed_ + 1);  // wraps to 0
  }
  const SynthParameters current = host_->designerParameters();
  std::optional<SynthParameters> base;
  if (variation) base = current;
  SynthParameters sound = SynthSoundGenerator::generate(family, seed_, base, character, movement);
  if (randomizeEffects && sound.design) {
    sound.design->effects = randomEffectChain(seed_, family, character, movement);
  }
  if (!lockSound) {
    const double r = roughness;
    sound.texture = std::min(sound.texture + 0.45 * r, 1.0);
    if (sound.design) {
      auto& synthesis = sound.design->synthesis;
      synthesis.attack = std::clamp(synthesis.attack * std::exp2(2 * (0.35 - attackCharacter)), 0.001, 8.0);
      const bool free = family == QLatin1String("Unrestricted") || family == QLatin1String("Soundscapes") ||
                        family == QLatin1String("Atmospheres");
      synthesis.fm = free ? std::min(synthesis.fm + 0.2 * (r * r), 1.0) : 0.35 * (r * r);
      synthesis.noise = std::min(synthesis.noise + 0.12 * (r * r * r), 1.0);
    }
  } else {
    const std::optional<SynthSoundDesign> generated = sound.design;
    sound = current;
    sound.design = inForce;
    if (!lockEffects) sound.design->effects = generated ? generated->effects : std::vector<SynthPedalSettings>{};
    if (!lockPerformance) sound.design->performance = generated ? generated->performance : SynthNoteSettings{};
  }
  if (!sound.design) sound.design = SynthSoundDesign{};
  sound.tuningCents = current.tuningCents;
  auto& design = *sound.design;
  design.sample = inForce.sample;
  if (!lockSample) design.sample.blend = 0.2 + 0.6 * character;
  if (lockPerformance) design.performance = inForce.performance;
  if (lockEffects) design.effects = liveEffects();
  design.seed = seed_;
  // Validated here so that a sound that cannot play is reported, not
  // dropped without a word.
  if (!isValid(design)) {
    setMessage(QStringLiteral("Sound generation failed: the generated sound is not valid."));
    return;
  }
  commit(sound, true);
  if (host_->expandedFeaturesActive() && !host_->showsTracks()) {
    generationTime_ = QDateTime::currentMSecsSinceEpoch();
  } else {
    generationTime_.reset();
  }
  if (design.source && didGenerate) didGenerate(seed_);
  setMessage(generatedMessage);
  emit changed();
}

void SynthInstrumentDesigner::editDesign(const SynthDesignField<double>& field, double value) {
  applyDesign([&](SynthSoundDesign& design) { field(design) = value; });
}

void SynthInstrumentDesigner::editSource(double SynthProceduralSource::*field, double value) {
  applyDesign([&](SynthSoundDesign& design) {
    if (design.source) (*design.source).*field = value;
  });
}

void SynthInstrumentDesigner::editArticulation(double SynthProceduralSource::Articulation::*field, double value) {
  applyDesign([&](SynthSoundDesign& design) {
    if (design.source && design.source->articulation) (*design.source->articulation).*field = value;
  });
}

void SynthInstrumentDesigner::editJourney(double SynthProceduralSource::Journey::*field, double value) {
  applyDesign([&](SynthSoundDesign& design) {
    if (design.source && design.source->journey) (*design.source->journey).*field = value;
  });
}

void SynthInstrumentDesigner::editDesignFlag(const SynthDesignField<bool>& field, bool value) {
  applyDesign([&](SynthSoundDesign& design) { field(design) = value; });
}

void SynthInstrumentDesigner::editChordIntervals(std::vector<std::int64_t> intervals) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.intervals = intervals; });
}

void SynthInstrumentDesigner::setSourceStructure(SynthProceduralSource::Structure structure) {
  applyDesign([&](SynthSoundDesign& design) {
    design.version = 4;
    if (!design.source) return;
    design.source->structure = structure;
    if (!isArticulationOptional(structure) && !design.source->articulation) {
      design.source->articulation = SynthProceduralSource::Articulation{0, 2, 0.1, 0, 0.4};
    }
  });
}

void SynthInstrumentDesigner::addModulationRoute() {
  applyDesign([](SynthSoundDesign& design) {
    design.routes.push_back({QUuid::createUuid(), SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.2});
  });
}

void SynthInstrumentDesigner::resetSynthesis() {
  applyDesign([](SynthSoundDesign& design) {
    design.synthesis = SynthSynthesisSettings{};
    design.routes.clear();
  });
}

void SynthInstrumentDesigner::setLFOShape(SynthModulationShape shape, bool first) {
  applyDesign([&](SynthSoundDesign& design) { (first ? design.lfo1 : design.lfo2).shape = shape; });
}

void SynthInstrumentDesigner::setLFOBeats(double beats, bool first) {
  applyDesign([&](SynthSoundDesign& design) {
    (first ? design.lfo1 : design.lfo2).beats = beats == 0 ? std::nullopt : std::optional<double>(beats);
  });
}

void SynthInstrumentDesigner::setSampleMode(SynthFusionMode mode) {
  applyDesign([&](SynthSoundDesign& design) { design.sample.mode = mode; });
}

void SynthInstrumentDesigner::setSampleRoot(std::int64_t root) {
  applyDesign([&](SynthSoundDesign& design) { design.sample.root = root; });
}

void SynthInstrumentDesigner::removeSample() {
  applyDesign([](SynthSoundDesign& design) { design.sample = SynthFusionSettings{}; });
}

void SynthInstrumentDesigner::addEffect(SynthPedalKind kind) {
  applyDesign([&](SynthSoundDesign& design) {
    using Kind = SynthPedalKind;
    SynthPedalSettings effect;
    effect.kind = kind;
    effect.id = QUuid::createUuid();
    const bool filter = kind == Kind::lowpass || kind == Kind::highpass || kind == Kind::bandpass;
    effect.mix = filter || kind == Kind::equalizer ? 1.0 : 0.35;
    effect.amount = kind == Kind::equalizer ? 0.5 : 0.4;
    effect.character = effect.amount;
    design.effects.push_back(effect);
  });
}

void SynthInstrumentDesigner::setChainBypassed(bool bypassed) {
  applyDesign([&](SynthSoundDesign& design) {
    for (auto& effect : design.effects) effect.bypassed = bypassed;
  });
}

void SynthInstrumentDesigner::setChord(SynthChordKind chord) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.chord = chord; });
}

void SynthInstrumentDesigner::setChordInversion(std::int64_t inversion) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.inversion = inversion; });
}

void SynthInstrumentDesigner::setChordSpread(std::int64_t spread) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.spread = spread; });
}

void SynthInstrumentDesigner::setScaleRoot(std::int64_t root) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.root = root; });
}

void SynthInstrumentDesigner::setArpPattern(SynthArpPattern pattern) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.pattern = pattern; });
}

void SynthInstrumentDesigner::setArpBeats(double beats) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.beats = beats; });
}

void SynthInstrumentDesigner::setArpOctaves(std::int64_t octaves) {
  applyDesign([&](SynthSoundDesign& design) { design.performance.octaves = octaves; });
}

void SynthInstrumentDesigner::setArpStepCount(std::int64_t count) {
  applyDesign([&](SynthSoundDesign& design) {
    // A negative count cannot size the list; validation refuses the empty one.
    design.performance.steps.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 1.0);
  });
}

void SynthInstrumentDesigner::cycleArpStep(std::int64_t index) {
  applyDesign([&](SynthSoundDesign& design) {
    auto& steps = design.performance.steps;
    if (index < 0 || static_cast<std::size_t>(index) >= steps.size()) return;
    double& step = steps[static_cast<std::size_t>(index)];
    step = step == 1.0 ? 0.5 : step == 0.5 ? 0.0 : 1.0;
  });
}

QCoro::Task<void> SynthInstrumentDesigner::saveSoundPackage() {
  if (isLocked() || !host_ || !savePanel_) co_return;
  const SynthParameters parameters = host_->designerParameters();
  QPointer<SynthInstrumentDesigner> self(this);
  auto choosing = savePanel_();
  const auto destination = co_await choosing;
  if (!self || !destination || destination->empty() || self->isLocked() || !self->host_) co_return;
  self->busy = true;
  emit self->changed();
  // Named, not a temporary: GCC 12 destroys a temporary awaitable twice.
  ThreadPoolWork<std::expected<void, SynthSoundPackageError>> writing{
      [parameters, path = *destination] { return writeSynthSoundPackage(parameters, path); }};
  const auto written = co_await writing;
  if (!self) co_return;
  self->busy = false;
  self->setMessage(written ? savedMessage : written.error().message());
  emit self->changed();
}

QCoro::Task<void> SynthInstrumentDesigner::openSoundPackage() {
  if (isLocked() || !host_ || !openPanel_) co_return;
  QPointer<SynthInstrumentDesigner> self(this);
  auto choosing = openPanel_();
  const auto folder = co_await choosing;
  if (!self || !folder || folder->empty() || self->isLocked() || !self->host_) co_return;
  self->busy = true;
  emit self->changed();
  ThreadPoolWork<std::expected<SynthParameters, SynthSoundPackageError>> reading{
      [path = *folder] { return readSynthSoundPackage(path); }};
  const auto read = co_await reading;
  if (!self) co_return;
  self->busy = false;
  if (!read) {
    self->setMessage(read.error().message());
  } else if (self->isLocked() || !self->host_) {
    // The studio took the sound meanwhile: nothing is applied.
  } else {
    self->commit(*read, true);
    self->setMessage(openedMessage);
  }
  emit self->changed();
}

}  // namespace Orvanta
