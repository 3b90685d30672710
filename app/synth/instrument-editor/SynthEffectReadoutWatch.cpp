/*
 * Ties a claim on the service's live effect readouts to whether a view is on screen. Show and Hide
 * events, together with the reduced motion setting, decide the claim, and the service's change
 * signal runs the view's update. The claim goes by an id of the watch's own, so several views can
 * hold theirs side by side.
 */
#include "app/synth/instrument-editor/SynthEffectReadoutWatch.h"

#include <QEvent>
#include <QWidget>

#include "app/synth/service/SynthesizerService.h"

namespace Orvanta {

SynthEffectReadoutWatch::SynthEffectReadoutWatch(SynthesizerService& synthesizer, QWidget& view,
                                                 std::function<void()> update)
    : QObject(&view), synthesizer_(&synthesizer), view_(view), update_(std::move(update)) {
  // Being shown is learned from events alone, so the watch has to exist before the view is shown.
  view_.installEventFilter(this);
  connect(&synthesizer, &SynthesizerService::effectReadoutsChanged, this, [this] {
    if (shown_) update_();
  });
}

SynthEffectReadoutWatch::~SynthEffectReadoutWatch() {
  // The view is going: the emptied readouts must not reach its update.
  shown_ = false;
  // The service may be gone first; the QPointer is then null.
  if (synthesizer_) synthesizer_->setEffectVisualization(id_, false);
}

void SynthEffectReadoutWatch::setReducesMotion(bool reduces) {
  if (reduces_ == reduces) return;
  reduces_ = reduces;
  if (shown_) {
    claim();
    update_();
  }
}

std::optional<SynthEffectReadout> SynthEffectReadoutWatch::readout(const QUuid& unit) const {
  if (reduces_ || !synthesizer_) return std::nullopt;
  const auto& readouts = synthesizer_->effectReadouts();
  const auto found = readouts.find(unit);
  if (found == readouts.end()) return std::nullopt;
  return found->second;
}

bool SynthEffectReadoutWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &view_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    const bool shown = event->type() == QEvent::Show;
    if (shown != shown_) {
      shown_ = shown;
      // Claims before the update, so that the update runs with the claim in place.
      claim();
      // Catches up with what changed while hidden.
      if (shown_) update_();
    }
  }
  return QObject::eventFilter(watched, event);
}

void SynthEffectReadoutWatch::claim() {
  if (synthesizer_) synthesizer_->setEffectVisualization(id_, shown_ && !reduces_);
}

}  // namespace Orvanta
