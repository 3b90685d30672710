#pragma once
// A view's claim on the effects' live readouts: while the view is shown and
// motion is not reduced it is registered with the service as an owner of
// live effect drawings, and each new readout runs the view's update, only
// while the view is shown. Hidden or destroyed, it leaves (the last owner's
// leaving empties the readouts).
//
// Owner: the view it watches (a child of it). Thread: main thread.
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

#include "app/synth/dsp/SynthPedalDSP.h"

class QWidget;

namespace Orvanta {

class SynthesizerService;

class SynthEffectReadoutWatch final : public QObject {
 public:
  SynthEffectReadoutWatch(SynthesizerService& synthesizer, QWidget& view, std::function<void()> update);
  ~SynthEffectReadoutWatch() override;

  // The desktop's reduced motion: the drawings stand still.
  void setReducesMotion(bool reduces);
  bool reducesMotion() const { return reduces_; }
  // What a unit's drawing shows: none with reduced motion or no readout.
  std::optional<SynthEffectReadout> readout(const QUuid& unit) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void claim();

  QPointer<SynthesizerService> synthesizer_;
  QWidget& view_;
  std::function<void()> update_;
  const QUuid id_ = QUuid::createUuid();
  bool shown_ = false;
  bool reduces_ = false;
};

}  // namespace Orvanta
