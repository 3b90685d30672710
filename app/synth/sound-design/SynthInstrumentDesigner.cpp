/*
 * Edits a synth sound that is owned by a host: each change reads the host's parameters, alters a
 * copy, validates it and writes it back through commit, which also keeps the undo history. Small
 * setters share applyDesign, while generate builds a whole sound and merges in the parts the user
 * has locked. Package, sample and recording work runs as coroutines that set busy, hand the slow
 * part to a thread pool and then continue here. After each wait they check that the designer still
 * exists, and sample work also checks that request_ still holds its own token. Observers learn of
 * new state through changed().
 */
#include "app/synth/sound-design/SynthInstrumentDesigner.h"

#include <QDateTime>
#include <QPointer>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "app/platform/text/GraphemeText.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/synth/sound-design/SynthRandomEffects.h"
#include "app/synth/sound-design/SynthSampleImport.h"
#include "app/synth/sound-design/SynthSampleRecorder.h"
#include "app/synth/sound-design/SynthSoundPackage.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"

namespace Orvanta {

SynthInstrumentDesigner::SynthInstrumentDesigner(QObject* parent) : QObject(parent) {}

SynthInstrumentDesigner::~SynthInstrumentDesigner() = default;

// A null host is allowed: edits then do nothing and the getters return default values.
void SynthInstrumentDesigner::setHost(SynthDesignerHost* host) { host_ = host; }

bool SynthInstrumentDesigner::expandedFeaturesActive() const { return host_ && host_->expandedFeaturesActive(); }

bool SynthInstrumentDesigner::showsTracks() const { return host_ && host_->showsTracks(); }

// The signed seed is reinterpreted, not range checked, so -1 becomes the largest 64-bit value.
void SynthInstrumentDesigner::generateSound(std::int64_t seed) {
  generate(false, static_cast<std::uint64_t>(seed));
}

void SynthInstrumentDesigner::setSeed(std::uint64_t seed) {
  if (seed == seed_) return;
  seed_ = seed;
  emit changed();
}

// Stays silent when the text is already shown. Callers that changed other state as well therefore
// emit changed() themselves instead of relying on this signal.
void SynthInstrumentDesigner::setMessage(const QString& text) {
  if (message_ == text) return;
  message_ = text;
  emit changed();
}

// True while file or sample work runs, while recording, or while the host holds the sound. Code
// that finishes its own work has to clear busy before it calls anything that tests this lock.
bool SynthInstrumentDesigner::isLocked() const {
  return busy || recording || (host_ && host_->studioLocksSound());
}

SynthParameters SynthInstrumentDesigner::currentParameters() const {
  return host_ ? host_->designerParameters() : SynthParameters{};
}

SynthGenerationChoices SynthInstrumentDesigner::generationChoices() const {
  return {family, seed_, character, movement, attackCharacter, roughness, randomizeEffects};
}

// Stores a whole set of choices and reports at most one change, or none if every value was already
// in place.
void SynthInstrumentDesigner::setGenerationChoices(const SynthGenerationChoices& choices) {
  bool changedAny = false;
  {
    // One notification for all the choices.
    const QSignalBlocker once(this);
    // Generic so that it serves fields of different types; it records in changedAny whether
    // anything really differed.
    const auto store = [&changedAny](auto& field, const auto& value) {
      if (field == value) return;
      field = value;
      changedAny = true;
    };
    store(attackCharacter, choices.attackCharacter);
    store(roughness, choices.roughness);
    // Handled apart from the other fields because the host has to remember this choice too, and
    // only when it changes.
    if (randomizeEffects != choices.randomizeEffects) {
      randomizeEffects = choices.randomizeEffects;
      changedAny = true;
      if (host_) host_->rememberRandomizeEffects(randomizeEffects);
    }
    store(family, choices.family);
    if (seed_ != choices.seed) {
      seed_ = choices.seed;
      changedAny = true;
    }
    store(character, choices.character);
    store(movement, choices.movement);
  }
  // Must stay outside the block above: while the signal blocker lives, this emission would be
  // swallowed.
  if (changedAny) emit changed();
}

// Wraps generate for callers that need a reason on failure. Host and lock are tested first because
// generate returns false for them without setting a message, and message_ could then still hold an
// unrelated older text.
std::expected<void, QString> SynthInstrumentDesigner::generateFromChoices(std::optional<std::uint64_t> explicitSeed) {
  if (!host_) return std::unexpected(QStringLiteral("Synth unavailable"));
  if (isLocked()) return std::unexpected(QStringLiteral("Finish recording or importing before editing the sound"));
  if (generate(false, explicitSeed)) return {};
  return std::unexpected(message_.value_or(QStringLiteral("Sound generation failed.")));
}

SynthGeneratedVisualizer SynthInstrumentDesigner::generatedVisualizer() const {
  return host_ ? host_->designerVisualizer() : SynthGeneratedVisualizer::terrain;
}

SynthAbstractExpression SynthInstrumentDesigner::abstractExpression() const {
  return host_ ? host_->designerExpression() : SynthAbstractExpression::soundDriven;
}

void SynthInstrumentDesigner::setVisualizer(SynthGeneratedVisualizer mode, SynthAbstractExpression expression) {
  if (host_) host_->setDesignerVisualizer(mode, expression);
}

// A sound without a design yields a default one, so callers can read fields without testing for
// it.
SynthSoundDesign SynthInstrumentDesigner::currentDesign() const {
  if (!host_) return {};
  const auto parameters = host_->designerParameters();
  return parameters.design.value_or(SynthSoundDesign{});
}

std::vector<SynthPedalSettings> SynthInstrumentDesigner::liveEffects() const {
  return host_ ? host_->liveEffects() : std::vector<SynthPedalSettings>{};
}

// The entry point for ordinary edits: dropped without a message while the sound is locked.
void SynthInstrumentDesigner::applyDesign(const std::function<void(SynthSoundDesign&)>& edit) {
  if (isLocked()) return;
  applyEffectEdit(edit);
}

// Does the same work as applyDesign but without the lock test, so it also goes through while the
// sound is locked. An edit that makes the design invalid is thrown away whole, with a message, and
// the host keeps its old sound.
void SynthInstrumentDesigner::applyEffectEdit(const std::function<void(SynthSoundDesign&)>& edit) {
  if (!host_) return;
  SynthParameters parameters = host_->designerParameters();
  SynthSoundDesign design = parameters.design.value_or(SynthSoundDesign{});
  // The edit starts from the effects now live in the host, not from those stored in the design, so
  // changing an unrelated field does not bring back an older chain.
  design.effects = liveEffects();
  edit(design);
  if (!isValid(design)) {
    setMessage(invalidMessage);
    return;
  }
  parameters.design = std::move(design);
  commit(parameters, true);
}

// The single place where parameters reach the host. Parameters without a design pass; an invalid
// design is refused. Undo and compare pass false for recordUndo because they manage the history
// themselves.
void SynthInstrumentDesigner::commit(const SynthParameters& parameters, bool recordUndo) {
  if (!host_) return;
  if (parameters.design && !isValid(*parameters.design)) return;
  if (recordUndo) {
    const SynthParameters before = host_->designerParameters();
    undo_.push_back(before);
    // Drops the oldest entries and keeps the newest undoLimit. With one entry too many, exactly
    // the first is erased.
    if (undo_.size() > undoLimit) undo_.erase(undo_.begin(), undo_.end() - undoLimit);
    // The sound before the latest recorded edit is also the one that compareAlternate switches to.
    alternate_ = before;
    emit changed();
  }
  host_->applyDesignerParameters(parameters);
}

// Restores the newest entry of the history. The undone sound is not kept, so there is no redo, and
// alternate_ stays as it was.
void SynthInstrumentDesigner::undoLastChange() {
  if (isLocked() || undo_.empty() || !host_) return;
  // Copied, because pop_back destroys the element.
  const SynthParameters previous = undo_.back();
  undo_.pop_back();
  commit(previous, false);
  emit changed();
  // The restored sound may use another sample, so its peaks and length are loaded again. The task
  // runs on by itself; nothing here waits for it.
  [[maybe_unused]] auto previewing = refreshSamplePreview();
}

// Swaps the host's sound with the alternate, so calling it twice returns to the start. The
// alternate is copied out first because the next assignment overwrites it.
void SynthInstrumentDesigner::compareAlternate() {
  if (isLocked() || !alternate_ || !host_) return;
  const SynthParameters kept = *alternate_;
  alternate_ = host_->designerParameters();
  commit(kept, false);
  emit changed();
  [[maybe_unused]] auto previewing = refreshSamplePreview();
}

void SynthInstrumentDesigner::clearHistory() {
  undo_.clear();
  alternate_.reset();
  emit changed();
}

// Makes a new sound from the current choices, then puts back whatever the locks protect. With
// variation set, the current sound is passed to the generator as a base. Returns false if the
// sound is locked, there is no host or the result is invalid, and in those cases the host's sound
// is untouched.
bool SynthInstrumentDesigner::generate(bool variation, std::optional<std::uint64_t> explicitSeed) {
  if (isLocked() || !host_) return false;
  // Taken before anything changes; the locked parts are restored from this copy.
  const SynthSoundDesign inForce = currentDesign();
  if (explicitSeed) {
    // An explicit seed always wins. Otherwise the seed moves on for a variation, or when the
    // current design was already made with it: a design with seed 7 and seed_ at 7 gives 8, while
    // a seed just set to 12 is used as it is.
    setSeed(*explicitSeed);
  } else if (variation || (inForce.source && inForce.seed == seed_)) {
    setSeed(seed_ + 1);  // wraps to 0
  }
  const SynthParameters current = host_->designerParameters();
  std::optional<SynthParameters> base;
  if (variation) base = current;
  SynthParameters sound = SynthSoundGenerator::generate(family, seed_, base, character, movement);
  // Replaces the generator's own effects. A locked effect chain still wins, since it is put back
  // further down.
  if (randomizeEffects && sound.design) {
    sound.design->effects = randomEffectChain(seed_, family, character, movement);
  }
  if (!lockSound) {
    const double r = roughness;
    sound.texture = std::min(sound.texture + 0.45 * r, 1.0);
    if (sound.design) {
      auto& synthesis = sound.design->synthesis;
      // An attackCharacter of 0.35 leaves the attack unchanged. At 0 it is stretched by 2^0.7,
      // about 1.62 times, and at 1 it is cut to 2^-1.3, about 0.41 times; the clamp keeps the
      // result between 0.001 and 8.
      synthesis.attack = std::clamp(synthesis.attack * std::exp2(2 * (0.35 - attackCharacter)), 0.001, 8.0);
      // These three families keep their generated fm and add to it. For the others fm depends on
      // roughness alone, so at 0.5 it becomes 0.35 * 0.25 = 0.0875 whatever the generator chose.
      const bool free = family == QLatin1String("Unrestricted") || family == QLatin1String("Soundscapes") ||
                        family == QLatin1String("Atmospheres");
      synthesis.fm = free ? std::min(synthesis.fm + 0.2 * (r * r), 1.0) : 0.35 * (r * r);
      // The cube keeps noise low until roughness is high: 0.5 adds 0.015 and 1 adds the full 0.12.
      synthesis.noise = std::min(synthesis.noise + 0.12 * (r * r * r), 1.0);
    }
  } else {
    // With the sound locked, the current sound stays and only unlocked effects and performance
    // come from the generated one. That design is copied first because the next line overwrites
    // it.
    const std::optional<SynthSoundDesign> generated = sound.design;
    sound = current;
    sound.design = inForce;
    if (!lockEffects) sound.design->effects = generated ? generated->effects : std::vector<SynthPedalSettings>{};
    if (!lockPerformance) sound.design->performance = generated ? generated->performance : SynthNoteSettings{};
  }
  if (!sound.design) sound.design = SynthSoundDesign{};
  // Tuning belongs to the player's setup here, so generation never changes it.
  sound.tuningCents = current.tuningCents;
  auto& design = *sound.design;
  // The sample itself is always kept. lockSample only decides whether its blend follows character,
  // from 0.2 at 0 through 0.5 at 0.5 to 0.8 at 1.
  design.sample = inForce.sample;
  if (!lockSample) design.sample.blend = 0.2 + 0.6 * character;
  if (lockPerformance) design.performance = inForce.performance;
  if (lockEffects) design.effects = liveEffects();
  // Stored so that the next call can see that this seed has been used and move on.
  design.seed = seed_;
  // Validated here so that a sound that cannot play is reported, not
  // dropped without a word.
  if (!isValid(design)) {
    setMessage(QStringLiteral("Sound generation failed: the generated sound is not valid."));
    return false;
  }
  commit(sound, true);
  // A time is kept only while the expanded features are active without tracks; any other state
  // clears an earlier one.
  if (host_->expandedFeaturesActive() && !host_->showsTracks()) {
    generationTime_ = QDateTime::currentMSecsSinceEpoch();
  } else {
    generationTime_.reset();
  }
  if (design.source && didGenerate) didGenerate(seed_);
  setMessage(generatedMessage);
  // Needed even after setMessage, which emits nothing when the same message is already showing
  // from the previous generation.
  emit changed();
  return true;
}

// The field is a callable that returns a reference into the design, so one method serves every
// numeric control.
void SynthInstrumentDesigner::editDesign(const SynthDesignField<double>& field, double value) {
  applyDesign([&](SynthSoundDesign& design) { field(design) = value; });
}

// Takes a member pointer because the source is optional: the value is written only if the design
// has one. The articulation and journey editors below follow the same pattern one level deeper.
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

// Raises the design to version 4 even if it has no source. Structures that cannot do without an
// articulation get a default one, and an existing one is kept.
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

// Resets the synthesis settings and removes all routes, since those modulate them. Source, LFOs,
// sample, effects and performance stay.
void SynthInstrumentDesigner::resetSynthesis() {
  applyDesign([](SynthSoundDesign& design) {
    design.synthesis = SynthSynthesisSettings{};
    design.routes.clear();
  });
}

void SynthInstrumentDesigner::setLFOShape(SynthModulationShape shape, bool first) {
  applyDesign([&](SynthSoundDesign& design) { (first ? design.lfo1 : design.lfo2).shape = shape; });
}

// Zero beats is stored as no value, so the two are the same thing to callers.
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

// Resets all sample settings to their defaults, which also drops the asset id. The stored asset is
// not touched here.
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
    // Filters and the equalizer start fully wet, since any dry signal mixed in would pass around
    // them. Other pedals start at 0.35.
    effect.mix = filter || kind == Kind::equalizer ? 1.0 : 0.35;
    effect.amount = kind == Kind::equalizer ? 0.5 : 0.4;
    effect.character = effect.amount;
    design.effects.push_back(effect);
  });
}

// Writes the same flag to every pedal, so bypass states set one by one are lost.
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
    // Steps go 1.0, 0.5, 0.0 and back to 1.0; any other value also goes to 1.0. Exact comparison
    // works because all three values are exact in binary.
    step = step == 1.0 ? 0.5 : step == 0.5 ? 0.0 : 1.0;
  });
}

// Saves the sound as it was when the call was made, because the parameters are copied before the
// panel opens. Busy is set only for the writing, so the sound can still be edited while the panel
// is up.
QCoro::Task<void> SynthInstrumentDesigner::saveSoundPackage() {
  if (isLocked() || !host_ || !savePanel_) co_return;
  const SynthParameters parameters = host_->designerParameters();
  QPointer<SynthInstrumentDesigner> self(this);
  auto choosing = savePanel_();
  const auto destination = co_await choosing;
  // Anything may have happened while the panel was open, so every condition is tested again. self
  // comes first because no member may be read once the designer is gone.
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

// Reads a package off the main flow and applies it as one undoable change. Cancelling the panel
// leaves everything as it was.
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
  // Cleared before the lock test below, which would otherwise be true because of this very
  // operation.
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
  if (read) co_await self->refreshSamplePreview();
}

namespace {

// The sample layer's name: the file's name without its extension, 80 characters at most.
QString sampleName(const std::filesystem::path& path) {
  return graphemePrefix(QString::fromStdString(path.stem().string()), 80);
}

}  // namespace

// The start position and stereo choice are read after the panel closes, so changes made while it
// was open count.
QCoro::Task<void> SynthInstrumentDesigner::chooseSampleFile() {
  if (isLocked() || !sampleFilePanel_) co_return;
  QPointer<SynthInstrumentDesigner> self(this);
  auto choosing = sampleFilePanel_();
  const auto file = co_await choosing;
  if (!self || !file || file->empty() || self->isLocked()) co_return;
  co_await self->importSample(*file, self->importStart, self->preserveStereo, false);
}

// Decodes a file, stores it as an asset and points the design at it. The path is taken by value
// because the coroutine outlives the caller's argument. With removingSource set the call owns the
// file and deletes it on every way out, including the early one.
QCoro::Task<void> SynthInstrumentDesigner::importSample(std::filesystem::path path, double start, bool stereo,
                                                        bool removingSource) {
  const auto removeSource = [&] {
    std::error_code ignored;
    if (removingSource) std::filesystem::remove(path, ignored);
  };
  if (isLocked()) {
    removeSource();
    co_return;
  }
  busy = true;
  const QUuid token = QUuid::createUuid();
  // Marks this import as the current one. Newer work or a cancel replaces request_, and the import
  // then leaves shared state alone when it wakes up.
  request_ = token;
  // Shared with the worker, so the flag stays alive even if the designer drops its copy or is
  // destroyed during decoding.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  cancelled_ = cancelled;
  emit changed();
  QPointer<SynthInstrumentDesigner> self(this);
  using Stored = std::pair<QUuid, std::shared_ptr<const SynthSampleAsset>>;
  ThreadPoolWork<std::expected<Stored, SynthSampleError>> decoding{
      [path, start, stereo, cancelled]() -> std::expected<Stored, SynthSampleError> {
        auto asset = decodeSynthSample(QString::fromStdString(path.string()), start, stereo, cancelled.get());
        if (!asset) return std::unexpected(asset.error());
        // Checked again between decoding and saving, so an import cancelled by then stores no
        // asset.
        if (cancelled->load()) return std::unexpected(SynthSampleError{SynthSampleError::Kind::fileSystem, {}});
        auto id = SynthSampleStore::save(*asset);
        if (!id) return std::unexpected(id.error());
        return Stored{*id, *asset};
      }};
  const auto stored = co_await decoding;
  // Runs before the check on self, so the file goes even if the designer does not exist any more.
  // The lambda uses only the coroutine's own parameters.
  removeSource();
  if (!self || self->request_ != token) co_return;
  // Has to come before applyDesign, which ignores edits while busy is set.
  self->busy = false;
  if (!stored) {
    self->setMessage(stored.error().message());
  } else {
    const QString name = removingSource ? QStringLiteral("Recorded sample") : sampleName(path);
    const QUuid id = stored->first;
    self->applyDesign([&](SynthSoundDesign& design) {
      design.sample.assetID = id;
      design.sample.name = name;
      // A new sample always starts with its full range, 0 to 1, whatever range the previous one
      // had.
      design.sample.start = 0;
      design.sample.end = 1;
    });
    // A refused edit shows what stayed applied, not the refused sample.
    if (self->currentDesign().sample.assetID == id) {
      self->samplePeaks_ = stored->second->peaks();
      // Length in seconds at 48000 frames per second: 96000 frames give 2.0.
      self->sampleDuration_ = static_cast<double>(stored->second->frames()) / 48'000.0;
      self->setMessage(sampleReadyMessage);
    }
  }
  // An empty cancelled_ means that no sample work is running, and cancelSampleWork relies on this.
  self->cancelled_.reset();
  emit self->changed();
}

void SynthInstrumentDesigner::cancelSampleWork() {
  // A package's file work is not sample work: it runs to its end.
  if (!cancelled_) return;
  // The new token makes the waiting coroutine give up when it resumes, and the flag lets the
  // worker stop earlier. Busy can therefore be cleared at once, without waiting for the worker.
  request_ = QUuid::createUuid();
  if (cancelled_) cancelled_->store(true);
  cancelled_.reset();
  busy = false;
  emit changed();
}

// Loads peaks and length for the sample in the current design. It does not set busy, so editing
// goes on meanwhile.
QCoro::Task<void> SynthInstrumentDesigner::refreshSamplePreview() {
  const std::optional<QUuid> id = currentDesign().sample.assetID;
  const QUuid token = QUuid::createUuid();
  // Has its own token, apart from request_, so a preview neither cancels an import nor is
  // cancelled by one. Setting it before the empty case also makes an older load that is still
  // running drop its result.
  previewRequest_ = token;
  if (!id) {
    samplePeaks_.clear();
    sampleDuration_ = 0;
    emit changed();
    co_return;
  }
  QPointer<SynthInstrumentDesigner> self(this);
  ThreadPoolWork<std::expected<std::shared_ptr<const SynthSampleAsset>, SynthSampleError>> loading{
      [id = *id] { return SynthSampleStore::load(id); }};
  const auto loaded = co_await loading;
  if (!self || self->previewRequest_ != token) co_return;
  if (loaded) {
    self->samplePeaks_ = (*loaded)->peaks();
    self->sampleDuration_ = static_cast<double>((*loaded)->frames()) / 48'000.0;
  } else {
    self->samplePeaks_.clear();
    self->sampleDuration_ = 0;
    self->setMessage(loaded.error().message());
  }
  emit self->changed();
}

// Looks for the pitch of the current sample and sets it as the root note. The result is one of
// three: an error, no pitch found, or a note to apply.
QCoro::Task<void> SynthInstrumentDesigner::estimateSampleRoot() {
  if (isLocked()) co_return;
  const std::optional<QUuid> id = currentDesign().sample.assetID;
  if (!id) co_return;
  const QUuid token = QUuid::createUuid();
  request_ = token;
  // The worker does not read this flag. It is set so that cancelSampleWork sees running work and
  // can replace the token.
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  busy = true;
  emit changed();
  QPointer<SynthInstrumentDesigner> self(this);
  ThreadPoolWork<std::expected<std::optional<std::int64_t>, SynthSampleError>> estimating{
      [id = *id]() -> std::expected<std::optional<std::int64_t>, SynthSampleError> {
        auto asset = SynthSampleStore::load(id);
        if (!asset) return std::unexpected(asset.error());
        return synthSampleRootNote(**asset);
      }};
  const auto note = co_await estimating;
  if (!self || self->request_ != token) co_return;
  // Cleared first so that setSampleRoot below is not refused by the lock.
  self->busy = false;
  if (!note) {
    self->setMessage(note.error().message());
  } else if (self->currentDesign().sample.assetID != id) {
    // The sample was replaced meanwhile: its estimate says nothing.
  } else if (!*note) {
    self->setMessage(noPitchMessage);
  } else {
    self->setSampleRoot(**note);
    self->setMessage(rootAppliedMessage);
  }
  self->cancelled_.reset();
  emit self->changed();
}

void SynthInstrumentDesigner::startSampleRecording() {
  if (isLocked() || !host_ || !host_->acceptsRecording()) return;
  // Any sample result still on its way now holds an old token and is ignored.
  request_ = QUuid::createUuid();
  host_->stopMicrophone();
  auto recorder = std::make_unique<SynthSampleRecorder>();
  // The recorder stays local until it has started, so a failed start leaves recording false and
  // recorder_ unchanged.
  if (auto started = recorder->start(); !started) {
    setMessage(started.error());
    return;
  }
  recorder_ = std::move(recorder);
  recording = true;
  recordingSeconds_ = 0;
  recordingLevel_ = 0;
  setMessage(recordingMessage);
  emit changed();
}

// Meant to be called repeatedly while recording. If the recorder has ended by itself, this call
// starts the normal stop, so the take is kept. Unchanged readings emit nothing.
void SynthInstrumentDesigner::updateRecordingMeter() {
  if (!recording || !recorder_) return;
  if (!recorder_->isRecording()) {
    [[maybe_unused]] auto stopping = stopSampleRecording();
    return;
  }
  const double seconds = recorder_->currentTime();
  const double level = recorder_->averageLevel();
  if (seconds == recordingSeconds_ && level == recordingLevel_) return;
  recordingSeconds_ = seconds;
  recordingLevel_ = level;
  emit changed();
}

// Ends the recording, writes the take to a temporary file and imports that file like any other
// sample.
QCoro::Task<void> SynthInstrumentDesigner::stopSampleRecording() {
  if (!recording || !recorder_) co_return;
  recorder_->stop();
  // Taken out before the recorder is destroyed, then moved into the worker.
  SynthRecordedTake take = recorder_->take();
  recorder_.reset();
  recording = false;
  recordingLevel_ = 0;
  // Written and read in a private folder, never under a guessable name.
  busy = true;
  const QUuid token = QUuid::createUuid();
  request_ = token;
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  emit changed();
  QPointer<SynthInstrumentDesigner> self(this);
  using Written = std::expected<std::pair<std::shared_ptr<QTemporaryDir>, QString>, QString>;
  ThreadPoolWork<Written> writing{[take = std::move(take)]() -> Written {
    // A QTemporaryDir deletes its folder when destroyed. Shared ownership carries it from the
    // worker back to this coroutine, and if the result is dropped as outdated, the folder goes
    // with it.
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid()) return std::unexpected(folder->errorString());
    const QString path = folder->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".caf"));
    if (auto written = writeSynthTake(take, path); !written) return std::unexpected(written.error());
    return std::pair{folder, path};
  }};
  const auto written = co_await writing;
  if (!self || self->request_ != token) co_return;
  // importSample refuses to start while the lock is on, so busy is released here and set again
  // there.
  self->busy = false;
  if (!written) {
    self->cancelled_.reset();
    self->setMessage(written.error());
    emit self->changed();
    co_return;
  }
  // The folder goes once the import has read (and removed) the file.
  const auto folder = written->first;
  co_await self->importSample(written->second.toStdString(), 0, self->preserveStereo, true);
}

// Throws away both pending sample work and a running recording; the take is never read.
// cancelSampleWork returns early when no such work exists, so the recorder is handled separately
// here, with a fresh token of its own.
void SynthInstrumentDesigner::abortSampleCapture() {
  cancelSampleWork();
  if (recorder_) {
    recorder_->stop();
    recorder_.reset();
    request_ = QUuid::createUuid();
    busy = false;
  }
  recording = false;
  recordingLevel_ = 0;
  emit changed();
}

}  // namespace Orvanta
