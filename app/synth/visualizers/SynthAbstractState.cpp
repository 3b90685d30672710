/*
 * Turns a sound design and live sound levels into moving strands, with note rings and a short
 * flash on top. update builds a new profile when an input changes and keeps an outgoing one to
 * fade from; advance moves the clock, the smoothed levels and the impulses; draw reads all of this
 * without changing it. The inputs of the last update are remembered even when they gave no
 * profile, so the profile on show can be older than they are. Levels and impulse strengths stay
 * within 0 to 1, which the opacity and pen width formulas build on.
 */
#include "app/synth/visualizers/SynthAbstractState.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

// Expects k within 0 to 1, so callers clamp first. 0.25 gives 0.0625 * 2.5 = 0.156, and the curve
// is flat at both ends.
double abstractSmoothstep(double k) { return k * k * (3 - 2 * k); }

// The negated test also catches NaN, which std::clamp would pass on and which would then stick in
// the smoothed levels.
double unitOrZero(double value, double scale) {
  if (!(value > 0)) return 0;
  return std::clamp(value * scale, 0.0, 1.0);
}

// Clamped because QColor::fromHsvF returns an invalid colour for components outside 0 to 1.
QColor abstractColour(double hue, double saturation, double brightness, double opacity) {
  return QColor::fromHsvF(static_cast<float>(std::clamp(hue, 0.0, 1.0)),
                          static_cast<float>(std::clamp(saturation, 0.0, 1.0)),
                          static_cast<float>(std::clamp(brightness, 0.0, 1.0)),
                          static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

struct AbstractFrameValues {
  double t = 0, e = 0, b = 0, h = 0, impulse = 0;
};

void drawStrands(QPainter& painter, const SynthAbstractProfile& profile, const QSizeF& size, double fade, bool dark,
                 const AbstractFrameValues& values) {
  const double width = size.width(), height = size.height();
  const double aspect = width / height;
  const int n = static_cast<int>(profile.strands.size());
  const int m = profile.samplesPerStrand();
  // Depends on the time alone, so it is taken once here instead of again for each sample.
  const double mod = profile.modulation(values.t);
  const double brightness = dark ? 0.95 : 0.48;
  const double saturation = 0.85 * profile.spectral.saturation;
  const double g = profile.expression == SynthAbstractExpression::constellations ? 1.0 : 0.18;
  QPainterPath path;
  for (int i = 0; i < n; ++i) {
    const auto& strand = profile.strands[static_cast<std::size_t>(i)];
    // Strands fan out in hue from the sound's own, wrapping at 1: hue 0.9 with grain 0.5 is 0.9 +
    // 0.34 * 0.5 = 1.07 halfway through the strands, which becomes 0.07.
    const double hue = std::fmod(profile.spectral.hue + (0.22 + 0.24 * profile.grain) * i / n, 1.0);
    const double alpha = fade * (0.22 + 0.32 * strand.weight + 0.24 * values.e + 0.12 * values.impulse);
    path.clear();
    // Inclusive, because samplesPerStrand leaves out the first sample: 12 means 13 points.
    for (int j = 0; j <= m; ++j) {
      const QPointF p =
          profile.point(i, j, values.t, values.e, values.b, values.h, values.impulse, aspect, mod);
      const QPointF at(p.x() * width, p.y() * height);
      if (j == 0) path.moveTo(at);
      else path.lineTo(at);
    }
    if (profile.isClosed()) path.closeSubpath();
    if (profile.isFilled()) {
      QLinearGradient fill(0.2 * width, 0, 0.8 * width, height);
      fill.setColorAt(0, abstractColour(hue, saturation, brightness, alpha * g));
      fill.setColorAt(1, abstractColour(hue, saturation, brightness, alpha * 0.015));
      path.setFillRule(Qt::WindingFill);
      painter.fillPath(path, fill);
    }
    // The gradient spans the view and not the strand, so all strands dim towards the same two
    // corners.
    QLinearGradient stroke(0, 0.1 * height, width, 0.9 * height);
    stroke.setColorAt(0, abstractColour(hue, saturation, brightness, alpha * 0.3));
    stroke.setColorAt(0.5, abstractColour(hue, saturation, brightness, alpha));
    stroke.setColorAt(1, abstractColour(hue, saturation, brightness, alpha * 0.45));
    painter.strokePath(path, QPen(QBrush(stroke), 0.8 + 1.5 * strand.weight + 0.5 * values.e));
    if (profile.linksAnchors()) {
      const QPointF a = profile.anchor(i, values.t);
      // The partner is five strands on, wrapping round: of 16 strands, 14 pairs with 3. The
      // distance is measured in unit coordinates, so resizing the view does not change which pairs
      // are linked.
      const QPointF b = profile.anchor((i + 5) % n, values.t);
      if (std::hypot(a.x() - b.x(), a.y() - b.y()) < 0.36) {
        painter.setPen(QPen(abstractColour(hue, saturation, brightness, alpha * 0.23), 0.6));
        painter.drawLine(QPointF(a.x() * width, a.y() * height), QPointF(b.x() * width, b.y() * height));
      }
    }
  }
}

}  // namespace

void SynthAbstractState::update(const SynthSoundDesign& design, SynthAbstractExpression expression,
                                std::span<const float> peaks, SynthGenerationStamp generation, double brightness,
                                double motion) {
  // A missing stamp counts as unchanged, so only a new stamp can force work for otherwise equal
  // inputs.
  const bool sameGeneration = !generation || generation == lastGeneration;
  if (lastDesign && *lastDesign == design && brightness == lastBrightness && motion == lastMotion &&
      expression == lastExpression && std::ranges::equal(peaks, lastPeaks) && sameGeneration) {
    return;
  }
  lastDesign = design;
  lastBrightness = brightness;
  lastMotion = motion;
  lastExpression = expression;
  lastPeaks.assign(peaks.begin(), peaks.end());
  lastGeneration = generation;
  auto next = SynthAbstractProfile::make(design, expression, peaks, brightness, motion);
  // The shown profile stays when the new input cannot be drawn. As the input is already stored, an
  // equal one is not tried again each frame.
  if (!next) return;
  if (profile && *profile == *next) {
    if (sameGeneration) return;
    transitionAge = 0;
  } else {
    // When a change lands during a fade, whichever profile is more visible becomes the outgoing
    // one. Before the halfway point that is still the old one, so the half-shown profile is
    // dropped.
    const double s = abstractSmoothstep(std::clamp(transitionAge / transitionSeconds, 0.0, 1.0));
    if (s < 0.5) {
      if (!previous) previous = std::move(profile);
    } else {
      previous = std::move(profile);
    }
    profile = std::move(next);
    ++rebuilds;
    // With nothing to fade from, the first profile appears at full strength at once.
    transitionAge = previous ? 0 : transitionSeconds;
  }
  // Without a last event, the next advance just notes the newest id, so notes played before the
  // change raise no impulses.
  impulses.clear();
  lastEvent.reset();
  lastDate.reset();
}

void SynthAbstractState::advance(double now, const SynthVisualFrame& frame) {
  if (!profile) return;
  if (lastDate && !(now > *lastDate)) return;
  // A step is capped at 50 ms, so a stall slows the animation instead of making it jump.
  const double dt = lastDate ? std::clamp(now - *lastDate, 0.0, 0.05) : 0;
  lastDate = now;
  phase += dt;
  transitionAge = std::min(transitionAge + dt, transitionSeconds);
  if (transitionAge >= transitionSeconds) previous.reset();
  const double tail = profile->spectral.tail;
  const double target = unitOrZero(frame.energy, 3);
  // Energy rises at the speed of the sound's attack and falls with its tail. About 95% of the gap
  // closes within tau: a tail of 1 s gives tau 0.35, so a 33 ms frame closes about 25%.
  const double tau = energy < target ? std::clamp(profile->spectral.synthesis.attack, 0.025, 0.8)
                                     : std::max(0.35 * tail, 0.12);
  energy += (target - energy) * (1 - std::exp(-3 * dt / tau));
  const double k = 1 - std::exp(-8 * dt);
  bass += (unitOrZero(frame.bass, 2) - bass) * k;
  high += (unitOrZero(frame.high, 2) - high) * k;
  const double life = std::clamp(tail, 0.6, 4.0);
  for (auto& impulse : impulses) impulse.age += dt;
  std::erase_if(impulses, [life](const Impulse& impulse) { return impulse.age > life; });
  const auto& events = frame.noteEvents;
  // Skipped on the first call after an update or reset, when it is not known which events are new.
  // Later calls look at the newest 12 events at most.
  if (lastEvent) {
    const std::size_t first = events.size() > maximumImpulses ? events.size() - maximumImpulses : 0;
    for (std::size_t index = first; index < events.size(); ++index) {
      const auto& event = events[index];
      if (event.id <= *lastEvent) continue;
      impulses.push_back({0, std::clamp(event.note, 0, 127), unitOrZero(event.velocity, 1)});
    }
    // The oldest impulses sit at the front and go first.
    if (impulses.size() > maximumImpulses)
      impulses.erase(impulses.begin(), impulses.begin() + static_cast<std::ptrdiff_t>(impulses.size() - maximumImpulses));
  }
  if (!events.empty()) lastEvent = events.back().id;
  else if (!lastEvent) lastEvent = 0;
}

// Keeps the profile and phase but ends a running fade, so the current profile shows alone.
void SynthAbstractState::reset() {
  lastDate.reset();
  lastEvent.reset();
  impulses.clear();
  previous.reset();
  transitionAge = transitionSeconds;
  energy = bass = high = 0;
}

void SynthAbstractState::draw(QPainter& painter, const QSizeF& size, double intensity, bool dark, bool reduceMotion,
                              std::optional<double> generationAge) const {
  if (!profile || !(size.width() > 0) || !(size.height() > 0)) return;
  AbstractFrameValues values;
  double s = 1;
  if (!reduceMotion) {
    values = {phase, energy, bass, high, 0};
    // The strongest impulse counts, not the sum, so a chord cannot push the value past 1.
    for (const auto& impulse : impulses)
      values.impulse = std::max(values.impulse, impulse.velocity * std::exp(-3 * impulse.age));
    s = abstractSmoothstep(std::clamp(transitionAge / transitionSeconds, 0.0, 1.0));
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (previous && !reduceMotion && s < 1) {
    const double fade = intensity * (1 - s);
    if (fade > 0) drawStrands(painter, *previous, size, fade, dark, values);
  }
  const double fade = (previous && !reduceMotion) ? intensity * s : intensity;
  if (fade > 0) drawStrands(painter, *profile, size, fade, dark, values);
  const double width = size.width(), height = size.height();
  const auto& spectral = profile->spectral;
  if (!reduceMotion) {
    const double life = std::min(spectral.tail, 4.0);
    painter.setBrush(Qt::NoBrush);
    for (const auto& impulse : impulses) {
      const double f = std::max(1 - impulse.age / life, 0.0);
      const double r = std::min(width, height) * (0.006 + (0.05 + 0.04 * profile->bloom) * impulse.age);
      // Two octaves span the width and each further pair sits lower: note 60 has remainder 12 and
      // quotient 2, so it lands at 0.50 of the width and 0.44 of the height.
      const QPointF centre(width * (0.18 + 0.64 * (impulse.note % 24) / 24.0),
                           height * (0.35 + 0.045 * (impulse.note / 24)));
      painter.setPen(QPen(abstractColour(spectral.hue, 0.65, dark ? 0.95 : 0.45,
                                         intensity * impulse.velocity * f * f * 0.45),
                          1));
      painter.drawEllipse(centre, r, r);
    }
    // The squared sine is zero at both ends and peaks at 0.9 s with 0.08 of the intensity. A
    // negative age, as after the system clock is set back, draws nothing.
    if (generationAge && *generationAge > 0 && *generationAge < 1.8) {
      const double wave = std::sin(std::numbers::pi * *generationAge / 1.8);
      const double pulse = wave * wave * 0.32 * 0.25;
      QRadialGradient flash(QPointF(width / 2, height / 2), 0.65 * std::min(width, height));
      flash.setColorAt(0, abstractColour(spectral.hue, 0.6, dark ? 1.0 : 0.5, intensity * pulse));
      flash.setColorAt(1, Qt::transparent);
      painter.fillRect(QRectF(0, 0, width, height), flash);
    }
  }
  painter.restore();
}

}  // namespace Orvanta
