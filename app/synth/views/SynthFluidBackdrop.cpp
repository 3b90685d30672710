/*
 * Runs a small fluid simulation stirred by the sound and paints it as a colour wash, drifting
 * tracers, an instrument glyph and note ripples. The widget owns a field only while the sound has
 * no design source, and a timer only while that field is visible, the environment is active and
 * motion is not reduced. A tick steps the field with the service's current frame and asks for a
 * repaint; painting reads the field and does not advance it. Within a step the order matters: push
 * in flow, move it along itself, remove its divergence, then damp it.
 */
#include "app/synth/views/SynthFluidBackdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/synth/visualizers/SynthInstrumentGlyph.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/synth/visualizers/SynthVisualizerVisibilityProbe.h"

namespace Orvanta {

namespace {

constexpr double fluidPi = std::numbers::pi;
// Seconds a ripple lives at normal ageing; when many notes sound, step() ages ripples faster.
constexpr double rippleLife = 4.4;

// Row by row; sample() treats column 41 and row 25 as the last ones.
std::size_t cellIndex(int row, int column) { return static_cast<std::size_t>(row * SynthFluidField::columns + column); }

// Maps 0...1 to a cell and keeps it off the border, which the flow loops do not write: 0.5 gives
// column 20, while 0 gives column 1.
int emitterColumn(double x) { return std::clamp(static_cast<int>(x * 41), 1, 40); }
int emitterRow(double y) { return std::clamp(static_cast<int>(y * 25), 1, 24); }

// The opacity multiplies the colour's own alpha, so a translucent ink stays proportionally
// fainter.
QColor fluidColour(QColor colour, double opacity) {
  colour.setAlphaF(static_cast<float>(std::clamp(opacity * colour.alphaF(), 0.0, 1.0)));
  return colour;
}

enum class RippleShape { ellipse, wave, splash, string, bar };

// An instrument not listed here falls to the wave, including one added later.
RippleShape rippleShape(SynthInstrument instrument) {
  using I = SynthInstrument;
  switch (instrument) {
    case I::aetherGlass:
    case I::deepOrbit:
    case I::porcelainKeys:
    case I::cometDust: return RippleShape::ellipse;
    case I::rainAlloy: return RippleShape::splash;
    case I::auroraPluck:
    case I::nylonGuitar:
    case I::concertHarp:
    case I::uprightBass: return RippleShape::string;
    case I::concertPiano:
    case I::electricPiano:
    case I::vibraphone:
    case I::marimba: return RippleShape::bar;
    default: return RippleShape::wave;
  }
}

bool isPlainSound(const SynthesizerService& synthesizer) {
  const auto& design = synthesizer.soundDesign();
  return !design || !design->source;
}

}  // namespace

// Places the ripple by pitch relative to note 60: note 72 lies 12 / 84 = 0.143 to the right of the
// anchor and 0.045 × 0.25 = 0.011 above it. The event id adds up to 0.0105 of jitter either way,
// so repeats of one note do not all coincide. Both centres stay within 0.04...0.96.
SynthFluidRipple::SynthFluidRipple(const SynthNoteVisualEvent& event, const SynthFluidStyle& style, double transient)
    : eventID(event.id) {
  const double d = event.note - 60;
  const double jitter = (static_cast<double>(event.id % 7) - 3) * 0.0035;
  centerX = std::clamp(style.anchorX + std::clamp(d / 84, -0.36, 0.36) + jitter, 0.04, 0.96);
  centerY = std::clamp(style.anchorY - 0.045 * std::clamp(d / 48, -1.0, 1.0) - jitter, 0.04, 0.96);
  // The id varies the shape from 0.94 to 1.06 of the style's aspect. The floor matters because
  // render() divides by this value.
  aspect = std::max((0.94 + 0.03 * static_cast<double>(event.id % 5)) * style.rippleAspect, 0.14);
  strength = std::clamp(0.74 * event.velocity + 0.36 * transient, 0.28, 1.0);
}

// Expects ids to rise with the newest event last. The first call only remembers the latest id, so
// notes already listed when a field starts make no ripples. With 7 remembered, a list of 6, 7, 8,
// 9 yields 8 and 9 and remembers 9.
std::vector<SynthNoteVisualEvent> SynthFluidField::takeNewNoteEvents(const std::vector<SynthNoteVisualEvent>& events) {
  std::vector<SynthNoteVisualEvent> fresh;
  if (!lastNoteEventID) {
    lastNoteEventID = events.empty() ? 0 : events.back().id;
    return fresh;
  }
  for (const auto& event : events)
    if (event.id > *lastNoteEventID) fresh.push_back(event);
  if (!events.empty()) lastNoteEventID = std::max(*lastNoteEventID, events.back().id);
  return fresh;
}

void SynthFluidField::step(double now, const SynthVisualFrame& frame, SynthInstrument instrument) {
  // A repeated or backward time changes nothing; written as a negation, the test also rejects NaN.
  if (lastDate && !(now > *lastDate)) return;
  // Flow and ripples shaped by the former instrument's style are dropped. The running time and the
  // last event id stay, so old notes do not ripple again.
  if (lastInstrument != instrument) {
    velocityX.fill(0);
    velocityY.fill(0);
    rippleEvents.clear();
    lastInstrument = instrument;
  }
  // The first step counts as 1/30 s. Longer gaps are cut to 0.05 s, so a stall of 2 s moves the
  // flow by only one short step.
  const double dt = std::clamp(lastDate ? now - *lastDate : 1.0 / 30, 0.0, 0.05);
  lastDate = now;
  time += dt;
  const SynthFluidStyle& style = SynthFluidStyle::forInstrument(instrument);
  const int cx = emitterColumn(style.anchorX), cy = emitterRow(style.anchorY);
  // The emitter stirs at most 11 × 11 cells around the anchor, trimmed so that it does not touch
  // the border.
  for (int row = std::max(cy - 5, 1); row <= std::min(cy + 5, rows - 2); ++row) {
    for (int column = std::max(cx - 5, 1); column <= std::min(cx + 5, columns - 2); ++column) {
      const double dx = (column - cx) / 5.0, dy = (row - cy) / 5.0;
      // Falls off from 1 at the anchor to exp(-3.1), about 0.045, at the patch's corners.
      const double g = std::exp(-1.55 * (dx * dx + dy * dy));
      // The constant 0.008 keeps the flow fed when the energy is zero.
      const double k = (frame.energy * 0.12 + 0.008) * g;
      const double s = std::sin((style.wave + 1.4) * time - 2.1 * style.wave * (dx + dy));
      const std::size_t at = cellIndex(row, column);
      // The swirl pushes along (-dy, dx), at right angles to the line from the anchor, which turns
      // the flow around it. The travelling wave s adds shimmer: high frequencies act across, mid
      // ones up and down.
      velocityX[at] += style.flowX * k - style.swirl * dy * k + frame.high * s * 0.018;
      velocityY[at] += style.flowY * k + style.swirl * dx * k + frame.mid * s * 0.02;
    }
  }
  // New notes push the grid before advection, so their impulse already moves in this step.
  const auto fresh = takeNewNoteEvents(frame.noteEvents);
  for (const auto& event : fresh) {
    rippleEvents.emplace_back(event, style, frame.transient);
    inject(rippleEvents.back(), style);
  }
  // Ripples are appended at the back, so cutting from the front drops the oldest.
  if (rippleEvents.size() > maximumRipples)
    rippleEvents.erase(rippleEvents.begin(),
                       rippleEvents.begin() + static_cast<std::ptrdiff_t>(rippleEvents.size() - maximumRipples));
  const std::size_t busy = std::max(frame.activeNotes.size() + fresh.size(), rippleEvents.size());
  const double extra = busy >= 4 ? static_cast<double>(busy - 4) : 0;
  // Crowding shortens lives: 6 busy notes age ripples 1.3 times as fast, so 4.4 s becomes about
  // 3.4 s. The cap of 2.8 is reached at 16.
  const double ageing = dt * std::min(1 + 0.15 * extra, 2.8);
  for (auto& ripple : rippleEvents) ripple.age += ageing;
  std::erase_if(rippleEvents, [](const SynthFluidRipple& ripple) { return ripple.age >= rippleLife; });
  // Advection reads these copies while writing the live grids; reading the live ones would mix
  // moved and unmoved cells.
  previousX = velocityX;
  previousY = velocityY;
  advect(dt);
  project();
  // Keeps 98.7% of the speed per 1/30 s. The exponent scales with dt, so the decay does not depend
  // on the tick rate.
  const double damping = std::pow(0.987, 30 * dt);
  for (double& value : velocityX) value *= damping;
  for (double& value : velocityY) value *= damping;
}

// Pushes the cells away from the ripple's centre, plus a share of the style's flow. The distance
// is held at 1 or more, which avoids dividing by zero in the centre cell, where only the flow
// share acts. At distance 10 the push is down to about 11% of the undamped weight.
void SynthFluidField::inject(const SynthFluidRipple& ripple, const SynthFluidStyle& style) {
  const int cx = emitterColumn(ripple.centerX), cy = emitterRow(ripple.centerY);
  for (int row = 1; row <= rows - 2; ++row) {
    for (int column = 1; column <= columns - 2; ++column) {
      const double dx = column - cx, dy = ripple.aspect * (row - cy);
      const double d = std::max(std::sqrt(dx * dx + dy * dy), 1.0);
      const double w = ripple.strength * std::exp(-0.22 * d) * 0.12;
      const std::size_t at = cellIndex(row, column);
      velocityX[at] += (style.flowX * 0.35 + dx / d) * w;
      velocityY[at] += (style.flowY * 0.35 + dy / d) * w;
    }
  }
}

// Blends the four surrounding cells: x = 2.25 takes 75% of column 2 and 25% of column 3. Positions
// outside are clamped to the edge, and at x = 41 both columns are 41, so nothing is read past the
// row.
double SynthFluidField::sample(const Grid& grid, double x, double y) {
  x = std::clamp(x, 0.0, 41.0);
  y = std::clamp(y, 0.0, 25.0);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const int x1 = std::min(x0 + 1, 41), y1 = std::min(y0 + 1, 25);
  const double fx = x - x0, fy = y - y0;
  return (1 - fy) * ((1 - fx) * grid[cellIndex(y0, x0)] + fx * grid[cellIndex(y0, x1)]) +
         fy * ((1 - fx) * grid[cellIndex(y1, x0)] + fx * grid[cellIndex(y1, x1)]);
}

std::pair<double, double> SynthFluidField::velocity(double x, double y) const {
  return {sample(velocityX, x, y), sample(velocityY, x, y)};
}

// Looks backwards: each cell takes the velocity found where its content came from. At dt = 1/30 a
// speed of 1 reaches back about 1.27 cells. Since values are only interpolated, a long step cannot
// amplify them.
void SynthFluidField::advect(double dt) {
  for (int row = 1; row <= rows - 2; ++row) {
    for (int column = 1; column <= columns - 2; ++column) {
      const std::size_t at = cellIndex(row, column);
      const double x = column - 38 * dt * previousX[at];
      const double y = row - 38 * dt * previousY[at];
      velocityX[at] = sample(previousX, x, y);
      velocityY[at] = sample(previousY, x, y);
    }
  }
}

// Makes the flow nearly free of sources and sinks: measure the divergence, solve for a pressure,
// then subtract the pressure's gradient. It must follow advect(), because it uses previousX as
// scratch space and destroys the copy advection reads.
void SynthFluidField::project() {
  for (int row = 1; row <= rows - 2; ++row) {
    for (int column = 1; column <= columns - 2; ++column) {
      divergence[cellIndex(row, column)] =
          -0.5 * (velocityX[cellIndex(row, column + 1)] - velocityX[cellIndex(row, column - 1)] +
                  velocityY[cellIndex(row + 1, column)] - velocityY[cellIndex(row - 1, column)]);
      pressure[cellIndex(row, column)] = 0;
    }
  }
  // Each pass averages the four neighbours from the previous pass. Five passes only approach the
  // solution, so a little divergence remains.
  for (int iteration = 0; iteration < 5; ++iteration) {
    previousX = pressure;
    for (int row = 1; row <= rows - 2; ++row) {
      for (int column = 1; column <= columns - 2; ++column) {
        pressure[cellIndex(row, column)] =
            (divergence[cellIndex(row, column)] + previousX[cellIndex(row, column - 1)] +
             previousX[cellIndex(row, column + 1)] + previousX[cellIndex(row - 1, column)] +
             previousX[cellIndex(row + 1, column)]) *
            0.25;
      }
    }
  }
  for (int row = 1; row <= rows - 2; ++row) {
    for (int column = 1; column <= columns - 2; ++column) {
      velocityX[cellIndex(row, column)] -=
          0.5 * (pressure[cellIndex(row, column + 1)] - pressure[cellIndex(row, column - 1)]);
      velocityY[cellIndex(row, column)] -=
          0.5 * (pressure[cellIndex(row + 1, column)] - pressure[cellIndex(row - 1, column)]);
    }
  }
}

SynthFluidBackdrop::SynthFluidBackdrop(SynthesizerService& synthesizer, const QColor& ink, const QColor& accent,
                                       double intensity, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer), ink_(ink), accent_(accent), intensity_(intensity) {
  setObjectName(QStringLiteral("synthFluidBackdrop"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hideNewWidgetFromAccessibility(*this);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // The probe's reports set visible_, which decides together with the environment whether the
  // timer exists.
  new SynthVisualizerVisibilityProbe(*this, [this](bool visible) {
    visible_ = visible;
    refreshTimer();
  });
  auto& environment = SynthVisualizerEnvironment::shared();
  // The repaint is needed besides the timer check: with reduced motion render() draws a different,
  // still picture, and no tick will come to show it.
  for (auto signal : {&SynthVisualizerEnvironment::activityChanged, &SynthVisualizerEnvironment::reducesMotionChanged})
    connect(&environment, signal, this, [this] {
      refreshTimer();
      update();
    });
  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &SynthFluidBackdrop::refreshSound);
  // A new frame only rechecks the timer; repainting is left to the ticks, so frames arriving
  // faster than that cost no extra paints.
  connect(&synthesizer_, &SynthesizerService::visualFrameChanged, this, &SynthFluidBackdrop::refreshTimer);
  refreshSound();
}

SynthFluidBackdrop::~SynthFluidBackdrop() = default;

void SynthFluidBackdrop::setColours(const QColor& ink, const QColor& accent) {
  if (ink == ink_ && accent == accent_) return;
  ink_ = ink;
  accent_ = accent;
  update();
}

bool SynthFluidBackdrop::hasRunningTimer() const { return timer_ && timer_->isActive(); }

void SynthFluidBackdrop::refreshSound() {
  const bool plain = isPlainSound(synthesizer_);
  // The field exists exactly while the sound is plain. If that has not changed, the flow is kept
  // and only repainted, since the instrument may differ.
  if (plain == static_cast<bool>(field_)) {
    update();
    return;
  }
  // A designed sound removes the field; the next plain one starts afresh.
  field_ = plain ? std::make_unique<SynthFluidField>() : nullptr;
  refreshTimer();
  update();
}

bool SynthFluidBackdrop::shouldRun() const {
  const auto& environment = SynthVisualizerEnvironment::shared();
  // Silent and without ripples too: the emitter's flow and the tracers
  // keep drifting while the backdrop shows.
  return field_ && visible_ && environment.isAwake() && environment.isSessionActive() && !environment.reducesMotion();
}

// The timer's existence is the running state, so repeated calls with an unchanged answer do
// nothing and do not restart the interval.
void SynthFluidBackdrop::refreshTimer() {
  const bool run = shouldRun();
  if (run == static_cast<bool>(timer_)) return;
  if (!run) {
    timer_.reset();
    // The next start steps 1/30 s, not the whole pause.
    if (field_) field_->lastDate.reset();
    return;
  }
  timer_ = std::make_unique<QTimer>();
  // Integer division: 33 ms. The field measures the real time passed, so the rounding does not
  // change its speed.
  timer_->setInterval(1000 / 30);
  connect(timer_.get(), &QTimer::timeout, this, [this] {
    stepAt(SynthVisualizerEnvironment::shared().clock().uptime());
    update();
    refreshTimer();
  });
  timer_->start();
}

// Takes the time from the caller and does not paint; without a field it does nothing.
void SynthFluidBackdrop::stepAt(double now) {
  if (field_) field_->step(now, synthesizer_.visualFrame(), synthesizer_.instrument());
}

// Stops the timer at once on hiding; it starts again only when the probe reports the widget
// visible.
void SynthFluidBackdrop::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  visible_ = false;
  refreshTimer();
}

void SynthFluidBackdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  render(painter, size());
}

// Paints back to front: wash, tracers, glyph, ripples. With reduced motion only the wash and glyph
// remain, drawn from a silent frame at time 0, so the picture holds still whatever sounds.
void SynthFluidBackdrop::render(QPainter& painter, const QSizeF& size) const {
  if (!field_) return;
  const double width = size.width(), height = size.height();
  // The negated comparisons turn away NaN as well as empty sizes.
  if (!(width > 0) || !(height > 0)) return;
  const bool still = SynthVisualizerEnvironment::shared().reducesMotion();
  const SynthInstrument instrument = synthesizer_.instrument();
  const SynthFluidStyle& style = SynthFluidStyle::forInstrument(instrument);
  static const SynthVisualFrame silent;
  const SynthVisualFrame& frame = still ? silent : synthesizer_.visualFrame();
  const double intensity = intensity_;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);

  // Runs from the anchor to its mirror point through the centre: an anchor at 0.3, 0.2 ends at
  // 0.7, 0.8.
  QLinearGradient wash(width * style.anchorX, height * style.anchorY, width * (1 - style.anchorX),
                       height * (1 - style.anchorY));
  wash.setColorAt(0, fluidColour(ink_, 0.018 * intensity));
  wash.setColorAt(0.5, fluidColour(accent_, (still ? 0.025 : frame.bass * 0.045 + 0.025) * intensity));
  wash.setColorAt(1, fluidColour(ink_, 0.008 * intensity));
  painter.fillRect(QRectF(0, 0, width, height), wash);

  const double t = still ? 0 : field_->time;
  // Grid to canvas, with column 41 and row 25 on the far edges: at a width of 820, column 20 lies
  // at 400.
  auto toCanvas = [&](double x, double y) { return QPointF(width * x / 41, height * y / 25); };
  if (!still) {
    const double alpha = (frame.energy * 0.065 + 0.02) * intensity;
    const double a = frame.energy * 0.12 + 0.025;
    const double b = frame.mid * 0.5 + 0.4;
    QPainterPath path;
    for (int i = 0; i < style.tracerCount; ++i) {
      // The start comes from the index by remainder, not from a random source, so a tracer keeps
      // its place from frame to frame. A remainder of 39 gives 39 / 78 × 41 = 20.5, the middle.
      // The sine then sways it by up to 0.7 cells.
      double x = ((i * style.tracerSeedA + style.tracerSeedB) % 79) / 78.0 * 41 + 0.7 * std::sin(style.wave * t * 0.08 + i);
      double y = ((i * style.tracerSeedB + style.tracerSeedA) % 83) / 82.0 * 25;
      const double phase = 0.17 * i;
      path.clear();
      path.moveTo(toCanvas(x, y));
      // Each of the ten segments adds the style's drift, 14 times the local velocity and a wiggle
      // along (-flowY, flowX), at right angles to the drift. A tracer may leave the grid;
      // velocity() then answers with the edge value.
      for (int stepIndex = 0; stepIndex < 10; ++stepIndex) {
        const auto [u, v] = field_->velocity(x, y);
        const double s = std::sin(phase + (frame.high + style.wave) * t - b * (style.flowY * x - style.flowX * y));
        x += style.flowX * 0.42 + 14 * u - a * style.flowY * s;
        y += style.flowY * 0.42 + 14 * v + a * style.flowX * s;
        path.lineTo(toCanvas(x, y));
      }
      const QColor colour = i % 4 == 0 ? fluidColour(accent_, 1.25 * alpha) : fluidColour(ink_, alpha);
      painter.strokePath(path, QPen(colour, i % 7 == 0 ? 1.25 : 0.65));
    }
  }

  drawInstrumentGlyph(painter, size, instrument, frame, t, intensity, ink_, accent_);

  if (!still) {
    const double m = std::min(width, height);
    const RippleShape shape = rippleShape(instrument);
    painter.setBrush(Qt::NoBrush);
    for (const auto& ripple : field_->rippleEvents) {
      // Growth is slightly faster at the start: the size runs from 0.06 of the shorter side
      // through about 0.82 at half life to 1.46.
      const double p = std::min(ripple.age / rippleLife, 1.0);
      const double grown = 1 - std::pow(1 - p, 1.12);
      const double r = m * (0.06 + 1.4 * grown);
      const double x = width * ripple.centerX, y = height * ripple.centerY;
      // The opacity reaches zero at the end of life, so a ripple's removal is not seen.
      painter.setPen(QPen(fluidColour(accent_, (0.08 + 0.11 * ripple.strength) * std::pow(1 - p, 1.35) * intensity),
                          0.7 + 1.35 * ripple.strength));
      QPainterPath outline;
      switch (shape) {
        case RippleShape::ellipse:
          // The aspect multiplies one radius and divides the other, which keeps the area: an
          // aspect of 2 gives radii of r and r / 4.
          outline.addEllipse(QPointF(x, y), ripple.aspect * r / 2, r / ripple.aspect / 2);
          break;
        case RippleShape::splash: outline.addEllipse(QRectF(x - 0.5 * r, y - 0.1 * r, r, 0.2 * r)); break;
        case RippleShape::bar:
          outline.addRoundedRect(QRectF(x - 0.5 * r, y - 0.12 * r, r, 0.24 * r), 10, 10);
          break;
        case RippleShape::wave:
        case RippleShape::string:
          // The wave is centred on the ripple and spans 1.8 r. The string runs from 6% to 94% of
          // the canvas height whatever the ripple's centerY; its ends stay fixed and its swing
          // dies away with age.
          for (int q = 0; q <= 48; ++q) {
            const double s = q / 48.0;
            const QPointF point =
                shape == RippleShape::wave
                    ? QPointF(x + 1.8 * r * (s - 0.5), y + 0.13 * r * std::sin(7 * p + 2 * fluidPi * s))
                    : QPointF(x + 0.12 * r * (1 - p) * std::sin(fluidPi * s) * std::sin(6 * fluidPi * s - 20 * p),
                              height * (0.06 + 0.88 * s));
            if (q == 0) outline.moveTo(point);
            else outline.lineTo(point);
          }
          break;
      }
      painter.drawPath(outline);
    }
  }
  painter.restore();
}

}  // namespace Orvanta
