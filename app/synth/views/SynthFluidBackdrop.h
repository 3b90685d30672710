#pragma once
// The animated fluid behind the expanded and full-desktop synthesizer for
// plain instrument sounds: a coarse velocity grid stirred by the
// instrument's emitter and by a ripple from each new note, drawn as a wash,
// flowing tracers, the instrument's glyph and expanding ripple outlines.
// While the sound is a designed one with a procedural source it draws
// nothing. It steps at most 30 times a second, only while seen, awake and
// sounding or rippling; under reduced motion it is a still picture.
//
// Owner: the view that places it. Thread: main thread only.
#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/synth/service/SynthesizerService.h"
#include "app/synth/visualizers/SynthFluidStyle.h"

class QTimer;

namespace Orvanta {

struct SynthFluidRipple {
  std::uint64_t eventID = 0;
  double centerX = 0.5;
  double centerY = 0.5;
  double aspect = 1;
  double strength = 0.28;
  double age = 0;

  SynthFluidRipple(const SynthNoteVisualEvent& event, const SynthFluidStyle& style, double transient);
};

// The simulation: 42 × 26 cells, the interior (columns 1...40, rows 1...24)
// simulated, the border always zero.
class SynthFluidField {
 public:
  static constexpr int columns = 42;
  static constexpr int rows = 26;
  static constexpr std::size_t cells = columns * rows;
  static constexpr std::size_t maximumRipples = 32;
  using Grid = std::array<double, cells>;

  Grid velocityX{}, velocityY{}, previousX{}, previousY{}, pressure{}, divergence{};
  std::optional<double> lastDate;  // seconds
  double time = 0;
  std::vector<SynthFluidRipple> rippleEvents;
  std::optional<std::uint64_t> lastNoteEventID;
  std::optional<SynthInstrument> lastInstrument;

  void step(double now, const SynthVisualFrame& frame, SynthInstrument instrument);
  std::vector<SynthNoteVisualEvent> takeNewNoteEvents(const std::vector<SynthNoteVisualEvent>& events);
  void inject(const SynthFluidRipple& ripple, const SynthFluidStyle& style);
  void advect(double dt);
  void project();
  static double sample(const Grid& grid, double x, double y);
  std::pair<double, double> velocity(double x, double y) const;
};

class SynthFluidBackdrop final : public QWidget {
  Q_OBJECT

 public:
  SynthFluidBackdrop(SynthesizerService& synthesizer, const QColor& ink, const QColor& accent, double intensity,
                     QWidget* parent = nullptr);
  ~SynthFluidBackdrop() override;

  void setColours(const QColor& ink, const QColor& accent);
  // Whether the plain-sound drawing (and its field) is there.
  bool drawsFluid() const { return field_ != nullptr; }
  const SynthFluidField* field() const { return field_.get(); }
  bool hasRunningTimer() const;

  // One frame as the view draws it (tests and the paint event).
  void render(QPainter& painter, const QSizeF& size) const;
  // One step at `now` seconds on the environment's clock.
  void stepAt(double now);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshSound();
  void refreshTimer();
  bool shouldRun() const;

  SynthesizerService& synthesizer_;
  QColor ink_;
  QColor accent_;
  const double intensity_;
  std::unique_ptr<SynthFluidField> field_;
  std::unique_ptr<QTimer> timer_;
  bool visible_ = false;
};

}  // namespace Orvanta
