/*
 * Surrounds the machine's operations with bookkeeping for observers: the values are copied out, a
 * revision signal follows, and a fault ends play. Input changes and sent events publish at once
 * through afterOperation, while ticks go through publishIfChanged, which compares against the last
 * published copy. Slow ticks and slow frames are counted apart but end in the same pause, and
 * reset clears both counts together with the notice and the fault.
 */
#include "app/created-modules/programs/ModuleProgramRuntime.h"

#include <cmath>

namespace Orvanta {

namespace {

quint64 madeProgramRuntimes = 0;

}  // namespace

// programJSON_ must stay declared ahead of machine_: members initialise in declaration order, and
// encodeJSON has to read the program before it is moved into the machine.
ModuleProgramRuntime::ModuleProgramRuntime(ModuleProgram program, std::optional<std::vector<double>> savedValues,
                                           std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : std::make_shared<const SystemClock>()),
      serial_(++madeProgramRuntimes),
      programJSON_(encodeJSON(program)),
      machine_(std::move(program)) {
  // Saved values are taken whole or not at all: one number out of range leaves every variable at
  // its starting value.
  if (savedValues && fits(*savedValues)) machine_.values = std::move(*savedValues);
  publishedValues_ = machine_.values;
}

bool ModuleProgramRuntime::fits(const std::vector<double>& candidate) const {
  const auto& variables = machine_.program.variables;
  if (candidate.size() != machine_.values.size() || candidate.size() != variables.size()) return false;
  for (std::size_t i = 0; i < candidate.size(); ++i) {
    const double v = candidate[i];
    // The finite test is needed because a NaN compares false against both bounds and would pass
    // them.
    if (!std::isfinite(v) || v < variables[i].minimum || v > variables[i].maximum) return false;
  }
  return true;
}

void ModuleProgramRuntime::setRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  Q_EMIT runningChanged();
}

void ModuleProgramRuntime::setNotice(const QString& notice) {
  if (notice_ == notice) return;
  notice_ = notice;
  Q_EMIT noticeChanged();
}

void ModuleProgramRuntime::setPerformancePaused(bool paused) {
  if (performancePaused_ == paused) return;
  performancePaused_ = paused;
  Q_EMIT performancePausedChanged();
}

void ModuleProgramRuntime::reset(bool keepingInputs) {
  const std::vector<double> remembered = machine_.values;
  setNotice({});
  setRunning(false);
  setPerformancePaused(false);
  slowTicks_ = slowFrames_ = tickCount_ = 0;
  // Building a new machine from the old one's program is what clears a fault, so the values to
  // keep are copied out beforehand.
  machine_ = ModuleProgramMachine(machine_.program);
  if (keepingInputs && remembered.size() == machine_.values.size()) {
    std::vector<double> candidate = machine_.values;
    const auto& variables = machine_.program.variables;
    for (std::size_t i = 0; i < candidate.size(); ++i)
      if (variables[i].input) candidate[i] = remembered[i];
    if (fits(candidate)) machine_.values = std::move(candidate);
  }
  publish();
}

void ModuleProgramRuntime::afterOperation() {
  publish();
  // The callback runs after publishing but before a fault stops play, so it can still see
  // running() as true.
  if (onChange) onChange();
  if (machine_.fault) stopPlay();
}

void ModuleProgramRuntime::setInput(std::string_view variable, double value) {
  machine_.setInput(variable, value);
  afterOperation();
}

void ModuleProgramRuntime::send(std::string_view event) {
  machine_.dispatchEvent(event, {});
  afterOperation();
}

void ModuleProgramRuntime::publishIfChanged() {
  const auto& variables = machine_.program.variables;
  for (std::size_t i = 0; i < variables.size() && i < machine_.values.size(); ++i) {
    // Unlabelled variables, such as a sprite's position, do not raise the revision by themselves.
    if (variables[i].label.empty()) continue;
    // A NaN never equals itself, so it always counts as a change.
    if (i >= publishedValues_.size() || !(machine_.values[i] == publishedValues_[i])) {
      publish();
      return;
    }
  }
}

void ModuleProgramRuntime::publish() {
  publishedValues_ = machine_.values;
  ++revision_;
  Q_EMIT revisionChanged();
}

void ModuleProgramRuntime::tick(const ModuleProgramKeys& keys) {
  if (!running_) return;
  const double started = clock_->uptime();
  machine_.dispatchEvent("tick", keys);
  ++tickCount_;
  // Ticks 3, 6, 9 and so on may publish; a fault does so on its own tick.
  if (tickCount_ % 3 == 0 || machine_.fault) publishIfChanged();
  if (clock_->uptime() - started > tickBudgetSeconds) {
    // Only an unbroken streak counts: slow, slow, fast, slow leaves the count at 1.
    if (++slowTicks_ >= 3) {
      setPerformancePaused(true);
      stopPlay();
    }
  } else {
    slowTicks_ = 0;
  }
  if (machine_.fault) stopPlay();
}

void ModuleProgramRuntime::recordFrame(double durationSeconds) {
  if (running_ && durationSeconds > frameBudgetSeconds) {
    if (++slowFrames_ >= 3) {
      setPerformancePaused(true);
      stopPlay();
    }
  } else {
    slowFrames_ = 0;
  }
}

std::shared_ptr<ModuleProgramRunning> makeModuleProgramRuntime(const nlohmann::json& program) {
  auto decoded = decodeModuleProgram(program);
  if (!decoded) return nullptr;
  auto runtime = std::make_shared<ModuleProgramRuntime>(*std::move(decoded), std::nullopt);
  // Replaces the constructor's re-encoding with the JSON as given, so program() compares equal to
  // what the caller passed.
  runtime->programJSON_ = program;
  return runtime;
}

}  // namespace Orvanta
