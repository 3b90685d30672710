/*
 * Relates a clip's source time to its timeline time when its speed changes, and evaluates its
 * keyframes. buildTimeMap cuts the source at the speed keys and splits each ramp into short pieces
 * of constant rate; the lookup functions then find a piece by binary search and interpolate inside
 * it. Keyframes are expected to have passed sanitizedKeyframes first, since the searches need time
 * order and the easing needs its curve limits. interpolatedValue serves both sides: it gives
 * buildTimeMap its rates and, handed a finished map, eases in timeline time.
 */
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QSet>

namespace Orvanta {

namespace {

double clampTo(double value, double low, double high) { return std::min(std::max(value, low), high); }

double sanitizedRate(double rate) {
  if (!std::isfinite(rate)) return 1.0;
  if (rate <= 0.1) return 0.1;
  return std::min(rate, 4.0);
}

// Lower bound of `x` over the keys of a segment list; the last index for
// times past the end.
template <typename Key>
std::size_t segmentIndex(const std::vector<VideoEditorTimeMapSegment>& segments, double x, Key key) {
  std::size_t lo = 0;
  std::size_t hi = segments.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (key(segments[mid]) < x) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The list must not be empty, or size() - 1 wraps around; the callers return early for that
  // case.
  return std::min(segments.size() - 1, lo);
}

double unitFraction(double value) {
  // Written as a negation so that NaN gives 0 too.
  if (!(value > 0)) return 0;
  return std::min(value, 1.0);
}

}  // namespace

VideoEditorKeyframeCurve defaultKeyframeCurve() { return {false, 0.33, 0, 0.67, 1}; }

// For an eased curve, finds the Bézier parameter whose x equals the fraction, then returns y
// there. Halving works because x never falls while x1 and x2 lie within 0 to 1. After 16 rounds
// the interval is 1/65536 wide, so eased ends come out very close to 0 and 1 rather than exact.
double easedValue(const VideoEditorKeyframeCurve& curve, double fraction) {
  const double f = fraction <= 0 ? 0 : (fraction > 1 ? 1 : fraction);
  if (!curve.eased) return f;
  auto bezier = [](double t, double p1, double p2) {
    const double u = 1 - t;
    return t * t * t + 3 * t * u * u * p1 + 3 * t * t * u * p2;
  };
  double lo = 0;
  double hi = 1;
  for (int round = 0; round < 16; ++round) {
    const double mid = (lo + hi) / 2;
    if (bezier(mid, curve.x1, curve.x2) < f) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return bezier((lo + hi) / 2, curve.y1, curve.y2);
}

std::vector<VideoEditorKeyframe> sanitizedKeyframes(std::vector<VideoEditorKeyframe> keyframes,
                                                    VideoEditorKeyframeProperty property) {
  std::erase_if(keyframes, [](const VideoEditorKeyframe& keyframe) {
    return !std::isfinite(keyframe.time) || !std::isfinite(keyframe.value) || !std::isfinite(keyframe.y);
  });
  std::stable_sort(keyframes.begin(), keyframes.end(),
                   [](const VideoEditorKeyframe& a, const VideoEditorKeyframe& b) { return a.time < b.time; });
  QSet<QUuid> seen;
  std::vector<VideoEditorKeyframe> kept;
  for (auto& keyframe : keyframes) {
    // Of keyframes sharing an id the earliest in time stays. The cap of 64 counts only those kept,
    // so the latest ones are what it cuts off.
    if (seen.contains(keyframe.id)) continue;
    seen.insert(keyframe.id);
    kept.push_back(keyframe);
    if (kept.size() == 64) break;
  }
  for (auto& keyframe : kept) {
    // Raising negative times to 0 after the sort cannot break the order, though several keys may
    // then share time 0.
    keyframe.time = std::max(keyframe.time, 0.0);
    keyframe.value = property == VideoEditorKeyframeProperty::speed ? sanitizedRate(keyframe.value)
                                                                    : clampTo(keyframe.value, -1.5, 1.5);
    keyframe.y = clampTo(keyframe.y, -1.5, 1.5);
    auto& curve = keyframe.curve;
    curve.x1 = clampTo(std::isfinite(curve.x1) ? curve.x1 : 0.33, 0, 1);
    curve.y1 = clampTo(std::isfinite(curve.y1) ? curve.y1 : 0, 0, 1);
    // Held at or above x1, as y2 is at or above y1: x1 0.8 with x2 0.3 gives x2 0.8.
    curve.x2 = std::min(std::max(std::isfinite(curve.x2) ? curve.x2 : 0.67, curve.x1), 1.0);
    curve.y2 = std::min(std::max(std::isfinite(curve.y2) ? curve.y2 : 1.0, curve.y1), 1.0);
  }
  return kept;
}

std::optional<VideoEditorPoint> interpolatedValue(const std::vector<VideoEditorKeyframe>& keys, double s,
                                                  const VideoEditorTimeMap* timeMap) {
  if (keys.empty()) return std::nullopt;
  if (s <= keys.front().time) return VideoEditorPoint{keys.front().value, keys.front().y};
  if (keys.back().time <= s) return VideoEditorPoint{keys.back().value, keys.back().y};
  // The returns above leave s strictly between the first and last key times, so there is a key on
  // both sides and hi - 1 is valid.
  const std::size_t hi = laterNeighbour(keys, s, [](const auto& keyframe) { return keyframe.time; });
  const auto& a = keys[hi - 1];
  const auto& b = keys[hi];
  double ta = a.time;
  double tb = b.time;
  double tc = s;
  // With a map the fraction is measured in timeline time, so easing follows playback and not
  // source position. If the first source second plays in 0.5 s and the next in 1 s, the midpoint
  // between keys at 0 and 2 has fraction 0.5 / 1.5, a third instead of a half.
  if (timeMap != nullptr) {
    ta = timelineTimeAt(timeMap->fullSegments, ta, timeMap->origin);
    tb = timelineTimeAt(timeMap->fullSegments, tb, timeMap->origin);
    tc = timelineTimeAt(timeMap->fullSegments, tc, timeMap->origin);
  }
  const double f = (tc - ta) / std::max(tb - ta, 0.000001);
  const double e = easedValue(a.curve, f);
  return VideoEditorPoint{a.value + e * (b.value - a.value), a.y + e * (b.y - a.y)};
}

// The full map starts at source time 0 and runs to the trim end or the last speed or pan key,
// whichever is later, so keys outside the trim can be mapped too. The trimmed segments are cut
// from it afterwards and shifted to start at timeline 0.
VideoEditorTimeMap buildTimeMap(double s0, double s1, const VideoEditorClipAnimation& animation) {
  const auto& speed = animation.speed;
  const auto& pan = animation.pan;
  const double S = std::max(s1, s0 + 0.000001);
  double E = S;
  if (!speed.empty()) E = std::max(E, speed.back().time);
  if (!pan.empty()) E = std::max(E, pan.back().time);

  std::set<double> boundarySet{0.0, E};
  for (const auto& keyframe : speed) boundarySet.insert(keyframe.time);
  const std::vector<double> boundaries(boundarySet.begin(), boundarySet.end());
  // Shares about 4096 pieces among the intervals: five boundaries make four intervals of at most
  // 1024 pieces each.
  const int maxSteps = std::max(1, 4096 / (std::max(static_cast<int>(boundaries.size()), 2) - 1));

  auto rateAtBoundary = [&](double t) {
    if (speed.empty()) return sanitizedRate(animation.rate);
    // No map is passed because it is still being built; the rate is wanted at the boundaries,
    // where keys and ends lie.
    return sanitizedRate(interpolatedValue(speed, t, nullptr)->x);
  };

  VideoEditorTimeMap map;
  double P = 0;
  for (std::size_t index = 0; index + 1 < boundaries.size(); ++index) {
    const double t0 = boundaries[index];
    const double t1 = boundaries[index + 1];
    if (!(t0 < t1)) continue;
    const double ra = rateAtBoundary(t0);
    const double rb = rateAtBoundary(t1);
    const double d = rb - ra;
    VideoEditorKeyframeCurve curve = defaultKeyframeCurve();
    // The ramp uses the curve of the last key at or before its start. Ahead of the first key the
    // default stays, which has no effect because the rate is constant there.
    for (auto it = speed.rbegin(); it != speed.rend(); ++it) {
      if (it->time <= t0) {
        curve = it->curve;
        break;
      }
    }
    // Keeps the rate change per piece near 0.015 unless the cap steps in: a change of 1 takes 67
    // pieces, a constant rate takes one.
    const int n = std::clamp(static_cast<int>(std::ceil(std::abs(d) / 0.015)), 1, maxSteps);
    std::vector<double> weights(static_cast<std::size_t>(n));
    double W = 0;
    for (int i = 0; i < n; ++i) {
      const double a = static_cast<double>(i) / n;
      const double b = static_cast<double>(i + 1) / n;
      const double m = (a + b) / 2;
      const double ea = easedValue(curve, a);
      const double em = easedValue(curve, m);
      const double eb = easedValue(curve, b);
      // Simpson's rule for the rate over this piece. Pieces have equal timeline time, so the
      // weight sets how much source each covers, and W becomes the interval's mean rate.
      const double w = (b - a) / 6 * ((ra + d * ea) + 4 * (ra + d * em) + (ra + d * eb));
      weights[static_cast<std::size_t>(i)] = w;
      W += w;
    }
    double c = t0;
    for (int i = 0; i < n; ++i) {
      const double sigma = (t1 - t0) * weights[static_cast<std::size_t>(i)] / W;
      const double next = c + sigma;
      // A span too small to move c is dropped; a piece of zero length would later be divided by.
      if (next > c) {
        // Divided first: two spans multiplied overflow past about 1.3e154 s.
        const double duration = ((t1 - t0) / (W * n)) * ((next - c) / sigma);
        map.fullSegments.push_back({c, next - c, P, duration});
        P += duration;
      }
      c = next;
    }
  }

  map.origin = 0;
  for (const auto& segment : map.fullSegments) {
    if (segment.sourceStart + segment.sourceDuration >= s0) {
      // The timeline time at which the trim start falls in the full map; at a constant rate of 2,
      // s0 = 2 gives 1.
      map.origin = segment.start + (s0 - segment.sourceStart) / segment.sourceDuration * segment.duration;
      break;
    }
  }
  if (map.fullSegments.empty()) {
    map.origin = 0;
    return map;
  }
  if (s0 == 0 && S == E) {
    map.segments = map.fullSegments;
    return map;
  }
  for (const auto& segment : map.fullSegments) {
    const double lo = std::max(s0, segment.sourceStart);
    const double hi = std::min(segment.sourceStart + segment.sourceDuration, S);
    if (lo < hi) {
      const double q = segment.sourceDuration / segment.duration;
      // q is the piece's rate. With one piece of source 0 to 10 at rate 2, trimmed to 2 to 6, the
      // origin is 1 and the result starts at 2 / 2 - 1 = 0 and lasts 2.
      map.segments.push_back({lo, hi - lo, segment.start + (lo - segment.sourceStart) / q - map.origin, (hi - lo) / q});
    }
  }
  return map;
}

double sourceTimeAt(const std::vector<VideoEditorTimeMapSegment>& segments, double x) {
  if (segments.empty()) return 0;
  const auto& segment = segments[segmentIndex(segments, x, [](const auto& s) { return s.start + s.duration; })];
  // Times before the first or past the last piece stay at its edge, as the fraction is held within
  // 0 to 1.
  return segment.sourceStart + segment.sourceDuration * unitFraction((x - segment.start) / segment.duration);
}

double timelineTimeAt(const std::vector<VideoEditorTimeMapSegment>& fullSegments, double x, double origin) {
  if (fullSegments.empty()) return 0;
  const auto& segment =
      fullSegments[segmentIndex(fullSegments, x, [](const auto& s) { return s.sourceStart + s.sourceDuration; })];
  // Subtracting the origin makes source times ahead of the trim start negative: at rate 2 with
  // origin 1, source time 1 gives -0.5.
  return segment.start + segment.duration * unitFraction((x - segment.sourceStart) / segment.sourceDuration) - origin;
}

double rateAt(const std::vector<VideoEditorTimeMapSegment>& segments, double x) {
  if (segments.empty()) return 1.0;
  const auto& segment = segments[segmentIndex(segments, x, [](const auto& s) { return s.start + s.duration; })];
  return segment.sourceDuration / segment.duration;
}

double timelineLength(const VideoEditorTimeMap& timeMap) {
  if (timeMap.segments.empty()) return 0;
  // The end of the last piece is the whole length, because the trimmed pieces follow one another
  // from timeline 0.
  return timeMap.segments.back().start + timeMap.segments.back().duration;
}

}  // namespace Orvanta
