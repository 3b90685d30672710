#pragma once
// An effect unit's drawing: what the effect does to a signal (a frequency
// response, a transfer curve, repeats, one cycle) on a grid, its one-line
// readout and, with a modulation, one cycle of its source with the phase
// marker. Drawn from the unit's settings and, while it runs, its readout.
//
// Owner: the unit's editor. Thread: main thread. The curve and caption are
// pure functions of their inputs.
#include <QString>
#include <QWidget>

#include <optional>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/dsp/SynthPedalDSP.h"

class QLabel;

namespace Orvanta {

// The kinds the instrument editor draws.
bool synthEffectHasDrawing(SynthPedalKind kind);
// The curve's height (0 bottom, 1 top, unclamped) at x in 0...1.
double synthEffectResponseValue(const SynthPedalSettings& settings, const std::optional<SynthEffectReadout>& readout,
                                double x, const SynthFilterCoefficients& coefficients);
QString synthEffectCaption(const SynthPedalSettings& settings, const std::optional<SynthEffectReadout>& readout);

class SynthEffectVisualization : public QWidget {
  Q_OBJECT
 public:
  explicit SynthEffectVisualization(QWidget* parent = nullptr);
  // Repaints only when something drawn changed.
  void setEffect(const SynthPedalSettings& settings, const std::optional<SynthEffectReadout>& readout);
  // The same settings with a new live readout (none: the still curve).
  void setReadout(const std::optional<SynthEffectReadout>& readout) { setEffect(settings_, readout); }
  const std::optional<SynthEffectReadout>& readout() const { return readout_; }
  // Reduced motion hides the moving phase marker; the curves stay.
  void setReducesMotion(bool reduces);
  bool reducesMotion() const { return reducesMotion_; }
  QLabel* caption() const { return caption_; }
  QWidget* response() const { return response_; }
  QWidget* modulation() const { return modulation_; }

 private:
  class Canvas;
  SynthPedalSettings settings_;
  std::optional<SynthEffectReadout> readout_;
  bool reducesMotion_ = false;
  QWidget* response_;
  QLabel* caption_;
  QWidget* modulation_;
};

}  // namespace Orvanta
