/*
 * Holds the process-wide conditions visualizers depend on and signals when they change. Suspension
 * reasons are kept as a set, so sleep, screens and session can overlap and end in whatever order
 * they come.
 */
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"

#include "app/platform/desktop/SessionActivityEvents.h"

namespace Orvanta {

SynthVisualizerEnvironment& SynthVisualizerEnvironment::shared() {
  // Allocated once and not deleted, so it stays usable while other static objects are destroyed at
  // exit.
  static auto* environment = new SynthVisualizerEnvironment;
  return *environment;
}

SynthVisualizerEnvironment::SynthVisualizerEnvironment() : clock_(std::make_shared<SystemClock>()) {}

QString SynthVisualizerEnvironment::sleepKey() { return SessionActivityEvents::sleepReason; }
QString SynthVisualizerEnvironment::screensKey() { return SessionActivityEvents::screensReason; }
QString SynthVisualizerEnvironment::sessionKey() { return SessionActivityEvents::sessionReason; }

void SynthVisualizerEnvironment::sessionActivityChanged(const QString& reason, bool suspended) {
  const bool was = suspensions_.contains(reason);
  // A repeated report changes nothing and emits nothing.
  if (was == suspended) return;
  if (suspended) suspensions_.insert(reason);
  else suspensions_.remove(reason);
  emit activityChanged();
}

void SynthVisualizerEnvironment::setReducesMotion(bool reduces) {
  if (reducesMotion_ == reduces) return;
  reducesMotion_ = reduces;
  emit reducesMotionChanged();
}

void SynthVisualizerEnvironment::setCoverage(CoverageAnswer answer) {
  // Functions cannot be compared, so each call signals, even with an equal answer.
  coverage_ = std::move(answer);
  emit coverageChanged();
}

void SynthVisualizerEnvironment::setClock(std::shared_ptr<Clock> clock) {
  // A null clock is ignored, because clock() dereferences the pointer.
  if (clock) clock_ = std::move(clock);
}

void followSynthReducedMotion(QObject& receiver, const std::function<void(bool)>& set) {
  auto& environment = SynthVisualizerEnvironment::shared();
  set(environment.reducesMotion());
  // With receiver as the context, Qt drops the connection when it is destroyed.
  QObject::connect(&environment, &SynthVisualizerEnvironment::reducesMotionChanged, &receiver,
                   [set, &environment] { set(environment.reducesMotion()); });
}

}  // namespace Orvanta
