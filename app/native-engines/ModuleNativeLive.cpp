/*
 * Runs one engine definition as a race or an instrument and keeps the stored parameters, the live
 * rally or synthesizer and the behaviour program in step. A change comes in through setValue or
 * apply, is checked as a whole, then stored and passed on. In the other direction, race progress
 * and played notes become program variables and events, and syncBindings turns the program's
 * answers back into parameter changes. makeState gathers the live values, from which the
 * constructor can later restore a runtime.
 */
#include "app/native-engines/ModuleNativeLive.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/commands/scores/AISynthStudioCommand.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-engine/RallyEngine.h"
#pragma pop_macro("emit")
#include "app/games/rally-session/RallySession.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "core/JSONWriter.h"

namespace Orvanta {

using Parameters = std::vector<ModuleNativeEngine::Parameter>;

namespace {

constexpr int lowestNote = 21;
constexpr int highestNote = 108;
constexpr int noteVelocity = 104;
constexpr double tapSeconds = 0.25;
constexpr double telemetrySeconds = 0.1;

bool isWhole(std::string_view id) { return id == "players" || id == "opponents" || id == "bpm" || id == "octave"; }

// A missing id goes to the end, so the order depends on what was set before. Parameter lists are
// compared element by element, so order counts; refreshedFromRace sorts afterwards.
void setEntry(Parameters& parameters, std::string_view id, double value) {
  const auto found = std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) { return p.id == id; });
  if (found != parameters.end()) found->value = value;
  else parameters.push_back({std::string(id), value});
}

std::optional<QByteArray> encodedSound(const SynthParameters& sound) {
  const auto text = KestrelwoodCore::writeJSON(encodeJSON(sound));
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

std::optional<SynthParameters> decodedSound(const QByteArray& bytes) {
  const auto json = KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  if (!json) return std::nullopt;
  auto sound = decodeSynthParameters(*json);
  if (!sound) return std::nullopt;
  return std::move(*sound);
}

// The synthesizer ignores a sound whose design fails its check and keeps
// whatever it had, so such a sound must never reach it.
bool isPlayable(const SynthParameters& sound) { return !sound.design || isValid(*sound.design); }

// The pointer leads into the sound passed in and is good only as long as that object. Null means
// the id is no top-level field; callers then try the design.
double* soundField(SynthParameters& sound, std::string_view id) {
  if (id == "brightness") return &sound.brightness;
  if (id == "texture") return &sound.texture;
  if (id == "motion") return &sound.motion;
  if (id == "space") return &sound.space;
  if (id == "gain") return &sound.masterGain;
  if (id == "tuning") return &sound.tuningCents;
  return nullptr;
}

double* designField(SynthSynthesisSettings& synthesis, std::string_view id) {
  if (id == "attack") return &synthesis.attack;
  if (id == "decay") return &synthesis.decay;
  if (id == "sustain") return &synthesis.sustain;
  if (id == "release") return &synthesis.release;
  if (id == "fm") return &synthesis.fm;
  if (id == "noise") return &synthesis.noise;
  if (id == "detune") return &synthesis.detune;
  if (id == "cutoff") return &synthesis.cutoff;
  if (id == "resonance") return &synthesis.resonance;
  if (id == "glide") return &synthesis.glide;
  return nullptr;
}

Rally::RallyStage stageOf(const std::string& preset) {
  return Rally::rallyStageFromRawValue(preset).value_or(Rally::RallyStage::desert);
}

QCoro::Task<std::expected<QString, QString>> studioWriteTrack(SynthesizerService& synthesizer,
                                                              nlohmann::ordered_json arguments) {
  auto reply = co_await performStudioCommand(&synthesizer, &synthesizer.soundDesigner(), QStringLiteral("write_track"),
                                             std::move(arguments));
  if (!reply) co_return std::unexpected(reply.error().text);
  co_return *reply;
}

}  // namespace

// definition_ is declared before definitionJSON_, so the fallback encoding reads the filled
// member, not the moved-from argument. The callbacks are installed last, so nothing done while
// restoring calls back into a half-built object.
ModuleNativeLive::ModuleNativeLive(ModuleNativeEngine definition, std::optional<ModuleNativeState> state,
                                   ModuleNativeLiveOptions options, std::optional<nlohmann::json> section)
    : definition_(std::move(definition)),
      definitionJSON_(section ? std::move(*section) : encodeJSON(definition_)),
      options_(std::move(options)) {
  if (!options_.clock) options_.clock = std::make_shared<SystemClock>();
  if (!options_.writeTrack) options_.writeTrack = studioWriteTrack;
  const QString suite = QStringLiteral("io.orvanta.creator.transient.") + identity_.toString(QUuid::WithoutBraces).toUpper();
  auto opened = UserDefaults::open(suite, folder_.isValid() ? std::filesystem::path(folder_.path().toStdString())
                                                            : std::filesystem::temp_directory_path());
  // The name is fixed and valid and nothing is read from an empty folder.
  defaults_ = std::move(*opened);

  // A state that does not fit is dropped whole: none of its parameters, sound, values or vehicles
  // is used.
  if (state && !state->validate(definition_)) state.reset();
  parameters_ = state ? state->parameters : definition_.parameters;
  if (state && state->sound) {
    // Kept as saved even when it cannot be played, so that a save before
    // the next start loses nothing; the instrument then plays its own.
    cachedSound_ = state->sound;
    // The state's check leaves the design inside the sound unexamined.
    if (auto sound = decodedSound(*state->sound); sound && isPlayable(*sound)) pausedSound_ = std::move(sound);
  }
  if (definition_.behavior) {
    std::optional<std::vector<double>> values;
    if (state) values = state->values;
    behavior_ = std::make_unique<ModuleProgramRuntime>(*definition_.behavior, std::move(values));
  }
  if (definition_.kind == "racing") {
    rally_ = std::make_unique<RallySession>(*defaults_, RallySessionOptions{false, false}, options_.clock, nullptr);
    configureRace(std::nullopt);
    if (state && state->vehicle) {
      const auto json = KestrelwoodCore::parseJSON(
          std::string_view(state->vehicle->constData(), std::size_t(state->vehicle->size())));
      Setups setups;
      if (json && json->is_array()) {
        for (const auto& element : *json)
          if (auto setup = Rally::decode<Rally::RallySetup>(element)) setups.push_back(std::move(*setup));
      }
      // Elements that fail to decode were skipped, so a saved pair with one bad vehicle arrives
      // here with size 1. Then neither vehicle nor the saved stage is used, and the race keeps
      // what configureRace set.
      if (setups.size() == 2) {
        if (state->preset) {
          const auto stage = Rally::rallyStageFromRawValue(*state->preset);
          if (stage && *stage != rally_->stage()) rally_->setLandscape(*stage);
        }
        rally_->setSetup(setups[0], false);
        rally_->setSetup(setups[1], true);
        rally_->refreshLobby();
      }
    }
    QPointer<ModuleNativeLive> self(this);
    rally_->beforeStart = [self] { return self && self->allowRaceStart(); };
    rally_->onStart = [self] {
      if (self) self->raceDidStart();
    };
    rally_->onProgress = [self] {
      if (self) self->raceDidProgress();
    };
    rally_->onReset = [self] {
      if (self) self->raceDidReset();
    };
    connect(rally_.get(), &RallySession::changed, this, &ModuleNativeLive::changed);
  }
  if (behavior_) {
    QPointer<ModuleNativeLive> self(this);
    behavior_->onChange = [self] {
      if (self) self->syncBindings();
    };
  }
}

// QPointers to this object are cleared only in QObject's destructor, after the members here are
// gone, so until then they would still let a callback through. The callbacks are therefore emptied
// first. The synthesizer is owned through a raw pointer and was built on *defaults_, so it has to
// go before that store.
ModuleNativeLive::~ModuleNativeLive() {
  noteReleases_.clear();
  if (rally_) {
    rally_->beforeStart = {};
    rally_->onStart = {};
    rally_->onProgress = {};
    rally_->onReset = {};
  }
  if (behavior_) behavior_->onChange = {};
  delete synthesizer_;
}

ModuleNativeEngine ModuleNativeLive::withParameters(const Parameters& parameters) const {
  ModuleNativeEngine changed = definition_;
  changed.parameters = parameters;
  return changed;
}

void ModuleNativeLive::setParameters(Parameters parameters) {
  if (parameters == parameters_) return;
  parameters_ = std::move(parameters);
  Q_EMIT changed();
}

void ModuleNativeLive::setNotice(const QString& notice) {
  if (notice == notice_) return;
  notice_ = notice;
  Q_EMIT changed();
}

void ModuleNativeLive::setPreparing(bool preparing) {
  if (preparing == preparing_) return;
  preparing_ = preparing;
  Q_EMIT changed();
}

// False while an instrument is still preparing, since prepare switches the synthesizer on only at
// its end; activate therefore tests preparing_ as well.
bool ModuleNativeLive::isActive() const {
  return (rally_ && rally_->running()) || (synthesizer_ && synthesizer_->isActive());
}

// Activation and deactivation.

void ModuleNativeLive::activate() {
  if (isActive() || preparing_) return;
  if (options_.thermalState) {
    const auto thermal = options_.thermalState();
    if (thermal == KestrelwoodCore::SystemThermalState::serious || thermal == KestrelwoodCore::SystemThermalState::critical)
      return;
  }
  if (activate_ && !activate_()) return;
  if (rally_) {
    rally_->startCountdown();
    return;
  }
  // A synthesizer left by a failed preparation is used again; after a deactivation there is none.
  if (!synthesizer_) {
    synthesizer_ = new SynthesizerService(*defaults_, false, false);
    connect(synthesizer_, &SynthesizerService::isActiveChanged, this, &ModuleNativeLive::changed);
    connect(synthesizer_, &SynthesizerService::keyboardOctaveChanged, this, &ModuleNativeLive::changed);
    Q_EMIT changed();
  }
  configureInstrument();
  setPreparing(true);
  preparationID_ = QUuid::createUuid();
  // The task starts at once, and dropping it does not cancel it. The id has to be set before the
  // call, because prepare compares its own with preparationID_ and, with no sequence to write,
  // finishes before this line is done.
  [](QCoro::Task<void>) {}(prepare(synthesizer_, preparationID_));
}

// The new id comes first and turns a running preparation into an overtaken one. Tempo, octave and
// sound must be read before the synthesizer is dropped. pausedSound_ serves the next activation,
// cachedSound_ the next save.
void ModuleNativeLive::deactivate() {
  preparationID_ = QUuid::createUuid();
  setPreparing(false);
  noteReleases_.clear();
  if (rally_) rally_->stop();
  if (!synthesizer_) return;
  setParameters(currentParameters());
  pausedSound_ = synthesizer_->parameters();
  cachedSound_ = encodedSound(*pausedSound_);
  dropSynthesizer();
}

// Needs a synthesizer. The member is emptied first, so code that asks during the wind-down already
// finds none, and its signals are cut before the calls that would set them off.
void ModuleNativeLive::dropSynthesizer() {
  auto* synthesizer = std::exchange(synthesizer_, nullptr);
  synthesizer->disconnect(this);
  synthesizer->clearPressedPreviewNotes();
  synthesizer->stopPerformance();
  synthesizer->setExpandedSurface(QStringLiteral("workspace"), false);
  synthesizer->setActive(false);
  // A preparation may still await its studio command on it.
  synthesizer->deleteLater();
  Q_EMIT changed();
}

Parameters ModuleNativeLive::currentParameters() const {
  Parameters parameters = parameters_;
  if (synthesizer_) {
    setEntry(parameters, "bpm", double(synthesizer_->studioStatus().bpm));
    setEntry(parameters, "octave", double(synthesizer_->keyboardOctave()));
  }
  return parameters;
}

std::expected<ModuleNativeState, ModuleCreatorError> ModuleNativeLive::makeState() const {
  ModuleNativeState state;
  // The rally's own values replace the stored ones, and the map leaves one entry per id, sorted.
  // If 2 players are stored but the rally is in computer mode, 1 is saved.
  if (rally_) {
    std::map<std::string, double, std::less<>> merged;
    for (const auto& p : parameters_) merged[p.id] = p.value;
    for (const auto* id : {"players", "opponents", "distance"}) merged[id] = *raceValue(id);
    for (const auto& [id, field] : ModuleNativeEngine::vehicleFields()) merged[id] = rally_->setup().*field;
    for (auto& [id, value] : merged) state.parameters.push_back({id, value});
  } else {
    state.parameters = currentParameters();
  }
  auto digest = ModuleNativeState::digest(definition_);
  if (!digest) return std::unexpected(digest.error());
  state.sourceDigest = std::move(*digest);
  if (behavior_) state.values = behavior_->machine().values;
  if (synthesizer_) {
    state.sound = encodedSound(synthesizer_->parameters());
    if (!state.sound) return refuseInvalid("The instrument's sound cannot be written.");
  } else {
    // Without a synthesizer the cached bytes go out as they are, even for a sound that could not
    // be played.
    state.sound = cachedSound_;
  }
  if (rally_) {
    nlohmann::ordered_json setups = nlohmann::ordered_json::array();
    setups.push_back(Rally::encodeJSON(rally_->setup()));
    setups.push_back(Rally::encodeJSON(rally_->secondSetup()));
    const auto text = KestrelwoodCore::writeJSON(setups);
    if (!text) return refuseInvalid("The vehicles cannot be written.");
    state.vehicle = QByteArray::fromStdString(*text);
    state.preset = std::string(Rally::rawValue(rally_->stage()));
  }
  if (auto valid = state.validate(definition_); !valid) return std::unexpected(valid.error());
  return state;
}

std::expected<nlohmann::json, QString> ModuleNativeLive::savedState() const {
  auto state = makeState();
  if (!state) return std::unexpected(state.error().message);
  return encodeJSON(*state);
}

// Parameters, buttons, events.

double ModuleNativeLive::value(std::string_view id) const {
  // Live values win over stored ones: first the rally, then the synthesizer or paused sound, then
  // parameters_, then the table's initial value. An id found nowhere gives 0.
  if (auto race = raceValue(id)) return *race;
  if (auto sound = soundValue(id)) return *sound;
  for (const auto& p : parameters_)
    if (p.id == id) return p.value;
  const auto& table = definition_.table();
  if (const auto spec = table.find(id); spec != table.end()) return spec->second.initial;
  return 0;
}

void ModuleNativeLive::setValue(double value, std::string_view id) {
  const auto binding = std::find_if(definition_.bindings.cbegin(), definition_.bindings.cend(),
                                    [&](const auto& b) { return b.parameter == id; });
  if (binding != definition_.bindings.cend() && behavior_) {
    const auto& variables = behavior_->machine().program.variables;
    const bool input = std::any_of(variables.cbegin(), variables.cend(),
                                   [&](const auto& v) { return v.id == binding->variable && v.input; });
    // A parameter bound to an input variable has to go through the program. If cutoff were set
    // straight to 0.5 while its variable stayed at 0.7, the next syncBindings would see the
    // difference and put 0.7 back. A bound variable that is no input falls through to apply.
    if (input) {
      behavior_->setInput(binding->variable, value);
      return;
    }
  }
  apply({{std::string(id), value}});
}

// The tests come first, and a refusal leaves parameters, rally and sound as they were. "outcome"
// is not stored here, only acted on at the end. While a race runs, the other ids are checked but
// have no effect.
void ModuleNativeLive::apply(const std::map<std::string, double, std::less<>>& changes) {
  if (changes.empty()) return;
  Parameters candidate = parameters_;
  const bool running = rally_ && rally_->running();
  // The rally can hold newer values than parameters_. Taking them in first keeps configureRace
  // from putting the older ones back.
  if (rally_ && !running && std::any_of(changes.cbegin(), changes.cend(), [](const auto& c) { return c.first != "outcome"; }))
    candidate = refreshedFromRace(std::move(candidate));
  const auto& table = definition_.table();
  for (const auto& [id, given] : changes) {
    const auto spec = table.find(id);
    if (spec == table.end()) return;
    // The finite test is needed for NaN, which makes both range comparisons false. One bad value
    // or unknown id refuses the whole set, without a notice.
    if (!std::isfinite(given) || given < spec->second.minimum || given > spec->second.maximum) return;
  }
  for (const auto& [id, given] : changes) {
    if (id == "outcome" || running) continue;
    setEntry(candidate, id, isWhole(id) ? std::trunc(given) : given);
  }
  if (!withParameters(candidate).validate()) {
    setNotice(nativeCombinationNotice);
    return;
  }
  Setups vehicles;
  if (rally_) {
    vehicles = {rally_->setup(), rally_->secondSetup()};
    if (!running) {
      for (const auto& [id, given] : changes) {
        const auto& fields = ModuleNativeEngine::vehicleFields();
        // A vehicle parameter sets the same field on both vehicles; other fields keep what each
        // vehicle had.
        if (const auto field = fields.find(id); field != fields.end())
          for (auto& vehicle : vehicles) vehicle.*(field->second) = given;
      }
    }
    if (!vehicles[0].isValid() || !vehicles[1].isValid()) {
      setNotice(nativeCombinationNotice);
      return;
    }
  }
  const auto stored = [this](const std::string& id, double given) {
    const auto entry = std::find_if(parameters_.cbegin(), parameters_.cend(), [&](const auto& p) { return p.id == id; });
    return entry != parameters_.cend() ? entry->value : given;
  };
  // During a race the candidate and both vehicles are unchanged, so neither branch reaches
  // configureRace, which would stop the race.
  if (candidate != parameters_) {
    setParameters(std::move(candidate));
    if (rally_) configureRace(vehicles);
    else
      for (const auto& [id, given] : changes) applySound(id, stored(id, given));
  } else if (rally_) {
    // The parameters mirror only the first vehicle. Setting a field to the value the first already
    // has leaves the candidate equal, yet the second may differ and must still be brought in line.
    if (vehicles[0] != rally_->setup() || vehicles[1] != rally_->secondSetup()) configureRace(vehicles);
  } else if (std::any_of(changes.cbegin(), changes.cend(), [&](const auto& c) { return value(c.first) != c.second; })) {
    for (const auto& [id, given] : changes) applySound(id, stored(id, given));
  }
  if (rally_) {
    // The sign carries the result: 1 passes true, -1 passes false, and 0 calls nothing.
    if (const auto outcome = changes.find("outcome"); outcome != changes.end() && outcome->second != 0)
      rally_->completeObjective(outcome->second > 0);
  }
  setNotice({});
}

// Compares with value, hence with the live rally or sound, and collects the differences so that
// apply takes or refuses them together. When nothing differs apply returns at once, which ends the
// round trip between program and parameters.
void ModuleNativeLive::syncBindings() {
  if (!behavior_) return;
  std::map<std::string, double, std::less<>> changes;
  for (const auto& binding : definition_.bindings) {
    const double current = behavior_->machine().value(binding.variable).value_or(0);
    if (current != value(binding.parameter)) changes[binding.parameter] = current;
  }
  apply(changes);
}

void ModuleNativeLive::perform(const ModuleNativeEngine::Button& button) {
  if (button.action == "play") activate();
  else if (button.action == "pause") deactivate();
  else if (button.action == "reset") reset();
  else if (button.action == "event") deliver("button:" + button.id);
}

// deactivate has to come first, because it stores the synthesizer's parameters and sound, which
// the next lines then overwrite or clear. In the other order the old sound would return at the
// next start.
void ModuleNativeLive::reset() {
  deactivate();
  setParameters(definition_.parameters);
  cachedSound_.reset();
  pausedSound_.reset();
  if (behavior_) behavior_->reset(false);
  configureRace(std::nullopt);
  setNotice({});
}

// A fault in the program stops the engine. The text is copied first, because stopping a race can
// reset the program through raceDidReset; the notice is set last, so nothing that deactivate sets
// off can clear it.
void ModuleNativeLive::deliver(std::string_view event) {
  if (!behavior_) return;
  behavior_->send(event);
  if (const auto& fault = behavior_->machine().fault) {
    const QString text = QString::fromStdString(*fault);
    deactivate();
    setNotice(text);
  }
}

// Writes straight to the machine, past its runtime, so callers follow up with deliver or
// publishIfChanged.
void ModuleNativeLive::writeVariable(std::string_view variable, double value) {
  if (behavior_) behavior_->machine().setValue(variable, value);
}

// Racing.

std::optional<double> ModuleNativeLive::raceValue(std::string_view id) const {
  if (!rally_) return std::nullopt;
  const auto& fields = ModuleNativeEngine::vehicleFields();
  if (const auto field = fields.find(id); field != fields.end()) return rally_->setup().*(field->second);
  if (id == "players") return rally_->mode() == RallyMode::local ? 2.0 : 1.0;
  if (id == "opponents") return double(rally_->npcCount());
  if (id == "distance") return rally_->distance();
  return std::nullopt;
}

Parameters ModuleNativeLive::refreshedFromRace(Parameters parameters) const {
  for (const auto* id : {"players", "opponents", "distance"}) setEntry(parameters, id, *raceValue(id));
  for (const auto& [id, field] : ModuleNativeEngine::vehicleFields()) setEntry(parameters, id, rally_->setup().*field);
  std::stable_sort(parameters.begin(), parameters.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return parameters;
}

// Stops a running race and sets up the lobby from the stored parameters. Given vehicles are used
// as they are and the current stage stays; without them both players get the derived setup and the
// definition's stage returns.
void ModuleNativeLive::configureRace(const std::optional<Setups>& vehicles) {
  if (!rally_) return;
  const ModuleNativeEngine current = withParameters(parameters_);
  // Tells raceDidReset that a reset set off by the calls below comes from a settings change, so
  // the program keeps its variables. Otherwise a binding that changes a parameter could reset the
  // very program that caused the change.
  applyingConfiguration_ = true;
  rally_->stop();
  rally_->setWorldSeed(definition_.seed);
  // The mode rebuilds the race first: the lobby takes a stage and opponents
  // only before a race has run.
  rally_->setMode(current.value("players") == 2 ? RallyMode::local : RallyMode::computer);
  if (!vehicles) {
    const auto stage = stageOf(definition_.preset);
    if (stage != rally_->stage()) rally_->setLandscape(stage);
  }
  rally_->setNPCCount(int(current.value("opponents")));
  rally_->setDistance(current.value("distance"));
  const auto derived = current.rallySetup();
  rally_->setSetup(vehicles && !vehicles->empty() ? vehicles->front() : derived, false);
  rally_->setSetup(vehicles && !vehicles->empty() ? vehicles->back() : derived, true);
  rally_->setProfileName(QStringLiteral("Player 1"));
  rally_->refreshLobby();
  applyingConfiguration_ = false;
  nextCheckpoint_ = value("checkpointDistance");
  reportedFinish_ = false;
}

bool ModuleNativeLive::allowRaceStart() {
  if (activate_ && !activate_()) return false;
  const auto& engine = rally_->engine();
  // The program is reset only for a race that has not begun: no time elapsed and the countdown
  // still at 3. A race started again midway keeps its variables.
  if (engine.elapsed == 0 && engine.countdown == 3 && behavior_) behavior_->reset(true);
  return true;
}

void ModuleNativeLive::raceDidStart() { deliver("engine:start"); }

void ModuleNativeLive::raceDidProgress() {
  if (!rally_ || rally_->engine().bodies.empty()) return;
  const auto& engine = rally_->engine();
  const double distance = engine.bodies.front().position.z;
  const double winner = engine.winner ? double(*engine.winner) : -1.0;
  writeVariable("engine_distance", distance);
  writeVariable("engine_time", engine.elapsed);
  writeVariable("engine_winner", winner);
  // The next mark is counted from where the vehicle was seen, not from the last mark. With an
  // interval of 100 and a report at 204, the mark moves from 200 to 304. A jump over several marks
  // sends a single event.
  if (nextCheckpoint_ <= distance) {
    nextCheckpoint_ = distance + value("checkpointDistance");
    deliver("engine:checkpoint");
    if (!rally_) return;
  }
  const double now = options_.clock->uptime();
  // However often the rally reports progress, ticks and publications go out at most about ten
  // times a second. A tick is sent only during a running race and only if the program has rules
  // for it.
  if (now - lastTelemetryPublication_ >= telemetrySeconds) {
    lastTelemetryPublication_ = now;
    if (behavior_) {
      if (rally_->running() && behavior_->machine().hasRules("engine:tick")) deliver("engine:tick");
      else behavior_->publishIfChanged();
    }
  }
  // Asks the rally again, because the events above can have ended the race through "outcome"
  // within this same call; the winner is written anew for the same reason. reportedFinish_ then
  // holds back further finish events until a reset.
  if (rally_->engine().finished && !reportedFinish_) {
    reportedFinish_ = true;
    if (behavior_) {
      const auto& finished = rally_->engine();
      writeVariable("engine_winner", finished.winner ? double(*finished.winner) : -1.0);
      deliver("engine:finish");
    }
  }
}

void ModuleNativeLive::raceDidReset() {
  if (!applyingConfiguration_ && behavior_) behavior_->reset(true);
  nextCheckpoint_ = value("checkpointDistance");
  reportedFinish_ = false;
}

// Instruments.

void ModuleNativeLive::configureInstrument() {
  const ModuleNativeEngine current = withParameters(parameters_);
  // Needs synthesizer_. A paused sound goes before the one derived from the parameters, since it
  // can hold edits that no parameter records.
  SynthParameters sound = pausedSound_ ? *pausedSound_ : current.soundParameters();
  if (!isPlayable(sound)) {
    // The definition's own sound passed the install check.
    sound = definition_.soundParameters();
    setNotice(nativeUnusableSoundNotice);
  }
  synthesizer_->apply(sound);
  synthesizer_->setKeyboardOctave(int(current.value("octave")));
  synthesizer_->setStudioTempo(std::trunc(current.value("bpm")), 4);
  auto& designer = synthesizer_->soundDesigner();
  const QString family = QString::fromStdString(definition_.preset);
  if (designer.family != family) designer.family = family;
  // A seed of 0 or below becomes 1, while 7319 stays. Without the limit the cast would turn -1
  // into a huge unsigned number.
  const auto seed = std::uint64_t(std::max<std::int64_t>(definition_.seed, 1));
  if (designer.seed() != seed) designer.setSeed(seed);
}

// The runtime and the synthesizer can both be gone after the await. The two QPointers live in the
// coroutine's own frame and are tested there before any member is touched.
QCoro::Task<void> ModuleNativeLive::prepare(QPointer<SynthesizerService> synthesizer, QUuid id) {
  QPointer<ModuleNativeLive> self(this);
  std::optional<QString> failure;
  if (!definition_.sequence.empty()) {
    synthesizer->pushParametersToRenderer();
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const auto& note : definition_.sequence)
      notes.push_back({{"beat", note.beat}, {"duration", note.duration}, {"note", double(note.note)},
                       {"velocity", double(note.velocity)}});
    nlohmann::ordered_json arguments{{"track", 1}, {"mode", "replace"}, {"notes", std::move(notes)}};
    auto writing = options_.writeTrack(*synthesizer, std::move(arguments));
    auto written = co_await writing;
    if (!self || !synthesizer) co_return;
    if (!written) failure = written.error();
  }
  // False once deactivate or a later activate has changed the id, or another synthesizer has taken
  // this one's place.
  const bool current = self->preparationID_ == id && self->synthesizer_ == synthesizer.data();
  if (failure) {
    // An overtaken preparation says nothing.
    if (current) self->setNotice(*failure);
    synthesizer->setActive(false);
  } else if (current) {
    synthesizer->setExpandedSurface(QStringLiteral("workspace"), true);
    synthesizer->setActive(true);
    // The call is a toggle, so on a track that already plays it would stop it.
    if (!definition_.sequence.empty() && !synthesizer->studioStatus().playing) synthesizer->toggleStudioPlayback();
    // Preparation is closed before the start event, because a fault in the program can deactivate
    // the engine from inside deliver; nothing more is done after it.
    self->finishPreparation(id);
    self->deliver("engine:start");
    co_return;
  }
  self->finishPreparation(id);
}

void ModuleNativeLive::finishPreparation(const QUuid& id) {
  // An overtaken preparation must not clear a flag that now belongs to a newer one.
  if (preparationID_ != id) return;
  setPreparing(false);
}

// Empty when there is no sound to read, so value falls back to the stored parameter. Octave and
// tempo are not part of the sound and are answered only while a synthesizer exists.
std::optional<double> ModuleNativeLive::soundValue(std::string_view id) const {
  std::optional<SynthParameters> sound = synthesizer_ ? std::optional(synthesizer_->parameters()) : pausedSound_;
  if (!sound) return std::nullopt;
  if (const double* field = soundField(*sound, id)) return *field;
  if (sound->design) {
    if (const double* field = designField(sound->design->synthesis, id)) return *field;
  }
  if (synthesizer_ && id == "octave") return double(synthesizer_->keyboardOctave());
  if (synthesizer_ && id == "bpm") return double(synthesizer_->studioStatus().bpm);
  return std::nullopt;
}

void ModuleNativeLive::applySound(std::string_view id, double value) {
  // Without a synthesizer, tempo and octave need nothing more here: apply has stored them, and
  // configureInstrument reads them at the next start.
  if (id == "bpm") {
    if (synthesizer_) synthesizer_->setStudioTempo(std::trunc(value), 4);
    return;
  }
  if (id == "octave") {
    if (synthesizer_) synthesizer_->setKeyboardOctave(int(value));
    return;
  }
  SynthParameters sound = synthesizer_ ? synthesizer_->parameters()
                          : pausedSound_ ? *pausedSound_
                                         : definition_.soundParameters();
  if (double* field = soundField(sound, id)) {
    *field = value;
  } else if (id == "character" || id == "movement") {
    // These two rebuild the whole sound from the parameters, which must already hold the new
    // value; apply stores them first. Edits that exist only in the current sound are replaced.
    sound = withParameters(parameters_).soundParameters();
  } else if (sound.design) {
    if (double* field = designField(sound.design->synthesis, id)) *field = value;
  }
  if (synthesizer_) {
    synthesizer_->apply(sound);
  } else {
    // Both copies change together: the first is what the next activation plays, the second what
    // makeState saves.
    pausedSound_ = sound;
    cachedSound_ = encodedSound(sound);
  }
}

// The number is written before the event so that a rule on "engine:note" can read it. Nothing
// follows deliver, as a fault there drops the synthesizer.
void ModuleNativeLive::setNote(int note, bool down) {
  if (!synthesizer_ || !synthesizer_->isActive() || note < lowestNote || note > highestNote) return;
  if (down) {
    synthesizer_->pressPreviewNote(note, noteVelocity);
    writeVariable("engine_note", note);
    deliver("engine:note");
  } else {
    synthesizer_->removePressedPreviewNote(note);
    synthesizer_->sendNoteOff(0, note, 0);
  }
}

void ModuleNativeLive::tapNote(int note) {
  if (!isActive() || note < lowestNote || note > highestNote) return;
  // Left in place, the earlier timer would cut the new note short. Taps at 0 s and 0.1 s give one
  // release, at 0.35 s.
  noteReleases_.erase(note);
  setNote(note, true);
  QPointer<ModuleNativeLive> self(this);
  noteReleases_[note] = options_.clock->startTimer(tapSeconds, [self, note] {
    if (!self) return;
    ModuleNativeLive* live = self.data();
    live->setNote(note, false);
    // Ends this timer, and with it this function: nothing after it.
    live->noteReleases_.erase(note);
  });
}

// Gives nullptr for a definition that fails its field check, decoding or validation. A saved state
// that does not decode is left out, and the runtime starts without it. The JSON is passed on as
// given, so definition() returns the same document, not a new encoding.
std::shared_ptr<ModuleNativeRuntime> makeModuleNativeRuntime(const nlohmann::json& definition,
                                                             const std::optional<nlohmann::json>& savedState,
                                                             ModuleNativeLiveOptions options) {
  if (!ModuleNativeEngine::checkFields(definition)) return nullptr;
  auto engine = decodeModuleNativeEngine(definition);
  if (!engine || !engine->validate()) return nullptr;
  std::optional<ModuleNativeState> state;
  if (savedState) {
    if (auto decoded = decodeModuleNativeState(*savedState)) state = std::move(*decoded);
  }
  return std::make_shared<ModuleNativeLive>(std::move(*engine), std::move(state), std::move(options), definition);
}

}  // namespace Orvanta
