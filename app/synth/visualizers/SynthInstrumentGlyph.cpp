/*
 * Draws an instrument as a set of strokes, each standing for a MIDI pitch. The instrument picks a
 * style family, a stroke count and a set of motion constants; the loop in drawInstrumentGlyph then
 * gives every stroke its lit state, colour and path in turn and paints it before the next, so
 * later strokes lie over earlier ones. Nothing is kept between calls: movement comes only from the
 * `time` passed in, and the same arguments give the same picture. Positions are mostly fractions
 * of the size, with a few offsets in fixed points.
 */
#include "app/synth/visualizers/SynthInstrumentGlyph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/synth/service/SynthesizerService.h"
#include "app/synth/visualizers/SynthFluidStyle.h"

namespace Orvanta {

namespace {

using I = SynthInstrument;
constexpr double glyphPi = std::numbers::pi;

enum class GlyphStyle { rings, waves, strings, keys, orbits, reeds, pipes, rain };

GlyphStyle glyphStyle(SynthInstrument instrument) {
  switch (instrument) {
    case I::aetherGlass:
    case I::porcelainKeys: return GlyphStyle::rings;
    case I::velvetCurrent:
    case I::lunarChoir:
    case I::solarStrings:
    case I::warmCello: return GlyphStyle::waves;
    case I::auroraPluck:
    case I::nylonGuitar:
    case I::concertHarp:
    case I::uprightBass: return GlyphStyle::strings;
    case I::concertPiano:
    case I::electricPiano:
    case I::vibraphone:
    case I::marimba: return GlyphStyle::keys;
    case I::deepOrbit:
    case I::cometDust: return GlyphStyle::orbits;
    case I::nebulaReed:
    case I::breathFlute:
    case I::chamberClarinet: return GlyphStyle::reeds;
    case I::tidalOrgan:
    case I::brassEnsemble: return GlyphStyle::pipes;
    case I::rainAlloy: return GlyphStyle::rain;
  }
  // Reached only by a value that matches none of the cases, which then draws as rings.
  return GlyphStyle::rings;
}

// Floor keeps the result in 0..<1 for negative input too: -0.25 gives 0.75, where a plain
// remainder would give -0.25.
double glyphFraction(double value) { return value - std::floor(value); }

}  // namespace

// Every count must stay at 2 or more, because the pitch and the position of a stroke both divide
// by count - 1. Instruments not listed share the default of 16.
int instrumentGlyphStrokeCount(SynthInstrument instrument) {
  switch (instrument) {
    case I::velvetCurrent:
    case I::lunarChoir:
    case I::solarStrings: return 12;
    case I::warmCello: return 8;
    case I::auroraPluck:
    case I::concertHarp: return 18;
    case I::nylonGuitar: return 6;
    case I::uprightBass: return 4;
    case I::concertPiano: return 28;
    case I::nebulaReed:
    case I::breathFlute:
    case I::chamberClarinet: return 10;
    case I::rainAlloy: return 40;
    default: return 16;
  }
}

// Spreads the strokes evenly with both ends included: 4 strokes stand for 36, 56, 76 and 96.
int instrumentGlyphStrokePitch(int index, int count) {
  const double t = static_cast<double>(index) / (count - 1);
  return 36 + static_cast<int>(std::floor(60 * t));
}

void drawInstrumentGlyph(QPainter& painter, const QSizeF& size, SynthInstrument instrument,
                         const SynthVisualFrame& frame, double time, double opacity, const QColor& primary,
                         const QColor& secondary) {
  const double w = size.width(), h = size.height();
  // Written as negated comparisons so that a NaN side is turned away along with zero and negative
  // ones.
  if (!(w > 0) || !(h > 0)) return;
  const SynthFluidStyle& visual = SynthFluidStyle::forInstrument(instrument);
  const GlyphStyle style = glyphStyle(instrument);
  const int count = instrumentGlyphStrokeCount(instrument);
  const double e = std::clamp(frame.energy, 0.0, 1.0);
  const double m = std::min(w, h);
  // The one moving phase that all the styles read; a larger `wave` makes the whole figure run
  // faster, and a constant `time` freezes it.
  const double p = time * (0.12 + 0.09 * visual.wave);
  const QPointF centre(0.5 * w, 0.48 * h);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  QPainterPath path;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / (count - 1);
    const int pitch = instrumentGlyphStrokePitch(i, count);
    // A note lights strokes up to two semitones away. With 28 strokes the pitches lie closer than
    // that, so note 60 lights 58, 60 and 62; with 4 strokes, note 46 lights none.
    const bool lit = std::ranges::any_of(frame.activeNotes, [pitch](int note) { return std::abs(note - pitch) < 3; });
    const double l = lit ? 1 : 0;
    // Shifts each stroke's phase by its index so that neighbours do not sway in step.
    const double phi = i + visual.tracerSeedA;
    // Wobble size as a fraction, from 0.008 at rest to 0.059 for a lit stroke at full energy.
    const double a = 0.008 + 0.026 * e + 0.025 * l;
    QColor colour = i % 3 == 0 ? primary : secondary;
    // Runs from 0.08 to 0.38 of `opacity`, and is then multiplied into the colour's own alpha, so
    // a translucent theme colour stays translucent.
    const double alpha = opacity * (0.08 + 0.13 * e + 0.17 * l);
    colour.setAlphaF(static_cast<float>(std::clamp(alpha * colour.alphaF(), 0.0, 1.0)));
    // The path object is reused; without clearing it, each stroke would paint all the earlier ones
    // again.
    path.clear();
    switch (style) {
      case GlyphStyle::rings:
      case GlyphStyle::orbits: {
        const bool rings = style == GlyphStyle::rings;
        const double lobes = instrument == I::porcelainKeys ? 6 : 3;
        const double flat = rings ? 0.85 : (instrument == I::deepOrbit ? 0.38 : 0.7);
        const double theta = p * (rings ? 0.08 : 0.32) + (rings ? 0.3 : 1.3) * t;
        // Stroke radii grow from a tenth of the shorter side to 0.58 of it, plus a little with
        // energy.
        const double radius = m * (0.1 + 0.48 * t + 0.025 * e);
        // A point on the wobbling ellipse: squashed vertically by `flat` first, then turned by
        // `theta`. `lobes` has to be whole, otherwise the curve would not meet itself after a full
        // turn.
        auto at = [&](double angle) {
          const double r = radius * (1 + a * std::sin(lobes * angle + p + phi));
          const double x = r * std::cos(angle), y = flat * r * std::sin(angle);
          return QPointF(centre.x() + x * std::cos(theta) - y * std::sin(theta),
                         centre.y() + x * std::sin(theta) + y * std::cos(theta));
        };
        for (int j = 0; j <= 80; ++j) {
          const QPointF point = at(2 * glyphPi * j / 80);
          if (j == 0) path.moveTo(point);
          else path.lineTo(point);
        }
        path.closeSubpath();
        // Orbits carry a dot that uses the same `at`, so it stays on its wobbling track. Its speed
        // factor is t + 0.5, which makes the outermost dot three times as fast as the innermost.
        if (!rings) {
          const double diameter = 2 * (2 + 3 * e);
          QColor dot = secondary;
          dot.setAlphaF(static_cast<float>(std::clamp(1.8 * alpha * secondary.alphaF(), 0.0, 1.0)));
          painter.setPen(Qt::NoPen);
          painter.setBrush(dot);
          painter.drawEllipse(at(p * (t + 0.5) + phi), diameter / 2, diameter / 2);
          // The brush has to be taken off again, or the closed orbit drawn below would be filled.
          painter.setBrush(Qt::NoBrush);
        }
        break;
      }
      case GlyphStyle::waves:
        if (instrument == I::lunarChoir) {
          const double rx = 0.12 + 0.35 * t;
          // Nested ellipses whose heights breathe by 4 to 11 percent, each slightly out of phase
          // with the next, while their widths hold still.
          const double ry = (0.08 + 0.28 * t) * (1 + (0.04 + 0.07 * e) * std::sin(2 * t + p));
          for (int j = 0; j <= 64; ++j) {
            const double angle = 2 * glyphPi * j / 64;
            const QPointF point(w * (0.5 + rx * std::cos(angle)), h * (0.5 + ry * std::sin(angle)));
            if (j == 0) path.moveTo(point);
            else path.lineTo(point);
          }
          path.closeSubpath();
        } else {
          for (int j = 0; j <= 64; ++j) {
            const double u = j / 64.0;
            // Position across the figure: an even spread from 0.17 to 0.83, a slow swell shared by
            // all strokes and a finer ripple of their own. Swapping the axes below turns the same
            // curve from lying waves into upright ones.
            const double v = 0.17 + 0.66 * t + (0.045 + 0.035 * e) * std::sin(p + 3 * t + 7 * u) +
                             a * std::sin(13 * u - 0.7 * p + phi);
            const QPointF point = instrument == I::velvetCurrent ? QPointF(w * u, h * v) : QPointF(w * v, h * u);
            if (j == 0) path.moveTo(point);
            else path.lineTo(point);
          }
        }
        break;
      case GlyphStyle::strings: {
        double x0 = 0, x1 = 0;
        // Harp strings draw together, from 56 percent of the width at the top to 12 percent at the
        // bottom. The other strings stay parallel and only lean, to the right for auroraPluck and
        // to the left otherwise.
        if (instrument == I::concertHarp) {
          x0 = 0.22 + 0.56 * t;
          x1 = 0.49 + 0.12 * t;
        } else {
          x0 = 0.12 + 0.76 * t;
          x1 = instrument == I::auroraPluck ? x0 + 0.18 : x0 - 0.08;
        }
        for (int j = 0; j <= 48; ++j) {
          const double u = j / 48.0;
          // The factor sin(pi * u) is zero at both ends, so a string swings between fixed points.
          const double x = x0 + (x1 - x0) * u +
                           a * std::sin(glyphPi * u) * std::sin((3 * t + 2) * glyphPi * u - 8 * p + phi);
          const QPointF point(w * x, h * (0.08 + 0.84 * u));
          if (j == 0) path.moveTo(point);
          else path.lineTo(point);
        }
        break;
      }
      case GlyphStyle::keys: {
        // Bars must stay narrower than their spacing: with 16 keys a bar is 0.03 of the width and
        // the step about 0.053.
        const double b = 0.48 * w / count;
        const double x = w * (0.1 + 0.8 * t);
        double bottom = 0.68;
        if (instrument == I::electricPiano) bottom = 0.52 + 0.08 * std::sin(5 * t + p);
        if (instrument == I::marimba) bottom = i % 2 == 0 ? 0.58 : 0.76;
        // Low keys are longer, 0.35 of the height against 0.1 for the highest, and a lit key grows
        // by 0.13. Growth goes upwards because the bottom edge is fixed separately.
        double tall = 0.1 + 0.25 * (1 - t) + 0.13 * l;
        if (instrument == I::vibraphone) tall += 0.035 * std::sin(2 * t + p * (e + 0.45));
        path.addRoundedRect(QRectF(x, h * (bottom - tall), b, h * tall), 0.4 * b, 0.4 * b);
        const double under = bottom * h + 12 + 5 * std::sin(2 * p + phi);
        path.moveTo(x - 0.2 * b, under);
        path.lineTo(x + 1.2 * b, under);
        break;
      }
      case GlyphStyle::reeds: {
        const double k = instrument == I::chamberClarinet ? 19 : 9;
        for (int j = 0; j <= 64; ++j) {
          const double u = j / 64.0;
          const double base = 0.25 * (t - 0.5) + (instrument == I::breathFlute ? 0.73 - 0.46 * u : 0.5);
          // Adding 0.45 to the energy keeps the reeds moving in silence, and sin(pi * u) holds
          // their ends still.
          const double y = base + (e + 0.45) * (0.12 + 0.14 * t) * std::sin(glyphPi * u) *
                                      std::sin(k * u - 2 * p + 1.8 * t);
          const QPointF point(w * (0.06 + 0.88 * u), h * y);
          if (j == 0) path.moveTo(point);
          else path.lineTo(point);
        }
        break;
      }
      case GlyphStyle::pipes:
        for (int j = 0; j <= 48; ++j) {
          const double u = j / 48.0;
          const double sway = a * std::sin(5 * t + 2 * p) * std::sin(glyphPi * u);
          // tidalOrgan gets upright pipes from bottom to top. Otherwise the strokes fan out from
          // one point at the left, since both the spread and the sway are zero where u is 0.
          const QPointF point = instrument == I::tidalOrgan
                                    ? QPointF(w * (0.12 + 0.76 * t + sway), h * (0.92 - 0.84 * u))
                                    : QPointF(w * (0.08 + 0.84 * u), h * (0.52 + 0.95 * (t - 0.5) * u + sway));
          if (j == 0) path.moveTo(point);
          else path.lineTo(point);
        }
        break;
      case GlyphStyle::rain: {
        // Since 101 is prime, the strokes land in scattered columns without repeats: 0, 37, 74, 10
        // and so on.
        const double x = ((37 * i) % 101) / 100.0 * w;
        // Taking the fraction brings a drop that leaves the bottom back in at the top; later
        // strokes fall faster.
        const double y = h * glyphFraction(t + p * (0.18 + 0.12 * t));
        path.moveTo(x, y);
        path.lineTo(x - 6, y - (0.02 + 0.03 * e) * m);
        break;
      }
    }
    painter.setPen(QPen(colour, lit ? 1.6 : 0.8));
    painter.drawPath(path);
  }
  painter.restore();
}

}  // namespace Orvanta
