/*
 * Holds the value rules of clips, sound, colour, captions, tracks and timing that the editor's
 * other code leans on. Numbers that are not finite are mostly replaced by a neutral value, and the
 * rest are pulled into range. Several functions depend on another having run: gain lookup needs
 * the volume points sorted by the sound repair, fades are measured on a current time map, and the
 * nearest start is sought in ranges computed beforehand. No state is kept between calls.
 */
#include "app/media-editor/projects/VideoEditorClipValues.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// A NaN passes through unchanged, so callers rule it out first, as finiteWithin does.
double within(double value, double low, double high) { return std::min(std::max(value, low), high); }

double finiteWithin(double value, double low, double high, double fallback) {
  return std::isfinite(value) ? within(value, low, high) : fallback;
}

std::vector<std::vector<double>> identityCurves() {
  return std::vector<std::vector<double>>(4, std::vector<double>{0, 0.25, 0.5, 0.75, 1});
}

}  // namespace

VideoEditorEqualizer normalizedEqualizer(std::vector<double> gains) {
  if (gains.size() > equalizerBandCount) gains.resize(equalizerBandCount);
  // Cut before the loop and padded after it, so only supplied gains are checked and missing bands
  // become 0.
  for (auto& gain : gains) gain = finiteWithin(gain, -12, 12, 0);
  gains.resize(equalizerBandCount, 0.0);
  return {gains};
}

// Rebuilds the whole curve from five anchor bands. The anchors' present gains are read first, one
// is replaced, and then each band is written from them, so any finer shape between anchors gives
// way to straight lines.
void setEqualizerBand(VideoEditorEqualizer& equalizer, int band, double gain) {
  if (band < 0 || band > 4) return;
  std::array<double, 5> anchors{};
  for (std::size_t k = 0; k < anchors.size(); ++k) {
    const auto at = static_cast<std::size_t>(VideoEditorEqualizer::positionBands[k]);
    anchors[k] = at < equalizer.gains.size() ? equalizer.gains[at] : 0;
  }
  anchors[static_cast<std::size_t>(band)] = finiteWithin(gain, -12, 12, 0);
  auto& gains = equalizer.gains;
  for (std::size_t i = 0; i < gains.size(); ++i) {
    const int index = static_cast<int>(i);
    if (index <= VideoEditorEqualizer::positionBands.front()) {
      gains[i] = anchors.front();
    } else if (index >= VideoEditorEqualizer::positionBands.back()) {
      gains[i] = anchors.back();
    } else {
      // Finds the first anchor at or past this band. The search ends because the band lies below
      // the last anchor.
      std::size_t q = 1;
      while (VideoEditorEqualizer::positionBands[q] < index) ++q;
      const std::size_t p = q - 1;
      const double from = VideoEditorEqualizer::positionBands[p];
      const double to = VideoEditorEqualizer::positionBands[q];
      // With anchors at bands 6 and 10 holding 0 and 4 dB, band 7 would get 0 + 1/4 * 4 = 1 dB.
      gains[i] = anchors[p] + (index - from) / (to - from) * (anchors[q] - anchors[p]);
    }
  }
}

// Uses the same 0.001 dB limit below which the equaliser runs no section, so a curve called flat
// here is one that would filter nothing.
bool isShaped(const VideoEditorEqualizer& equalizer) {
  return std::any_of(equalizer.gains.begin(), equalizer.gains.end(),
                     [](double gain) { return std::abs(gain) >= 0.001; });
}

// The gate numbers equal the fallbacks in normalize; change them together, or a repaired sound
// will differ from a new one.
VideoEditorSound defaultSound() {
  VideoEditorSound sound;
  sound.gateThreshold = -45;
  sound.gateAttack = 5;
  sound.gateRelease = 120;
  sound.gateReduction = 24;
  return sound;
}

void normalize(VideoEditorSound& sound) {
  sound.pan = finiteWithin(sound.pan, -1, 1, 0);
  sound.highPass = finiteWithin(sound.highPass, 0, 400, 0);
  if (sound.humHz != 50 && sound.humHz != 60) sound.humHz = 0;
  sound.gateThreshold = finiteWithin(sound.gateThreshold, -80, -10, -45);
  sound.gateAttack = finiteWithin(sound.gateAttack, 0.5, 50, 5);
  sound.gateRelease = finiteWithin(sound.gateRelease, 20, 1000, 120);
  sound.gateReduction = finiteWithin(sound.gateReduction, 0, 80, 24);
  auto& points = sound.volumePoints;
  // Must come before the sort: a NaN time would break the ordering that std::stable_sort requires.
  std::erase_if(points, [](const VideoEditorVolumePoint& point) {
    return !std::isfinite(point.sourceTime) || !std::isfinite(point.gain);
  });
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.sourceTime < b.sourceTime; });
  // Cut after sorting, so the 64 earliest points stay, whatever order they came in.
  if (points.size() > 64) points.resize(64);
  for (auto& point : points) {
    // Raising negative times to 0 cannot upset the order, though it can leave several points at 0.
    point.sourceTime = std::max(point.sourceTime, 0.0);
    point.gain = within(point.gain, 0, 3);
  }
}

// The gate counts by its switch alone; its threshold and times do not make a sound audible while
// it is off.
bool isAudible(const VideoEditorSound& sound) {
  return sound.pan != 0 || sound.highPass > 0 || sound.humHz != 0 || sound.gateEnabled || !sound.volumePoints.empty();
}

VideoEditorColor neutralColor() {
  VideoEditorColor color;
  color.contrast = 1;
  color.highlights = 1;
  color.neutralRed = 1;
  color.neutralGreen = 1;
  color.neutralBlue = 1;
  color.curves = identityCurves();
  return color;
}

// Takes a sample that should be grey and scales the three channel gains so that it becomes so. The
// factors multiply the present gains, so a second sample builds on the first. A refused sample
// leaves the colour untouched.
bool applyNeutralSample(VideoEditorColor& color, double red, double green, double blue) {
  const double encoded[] = {red, green, blue};
  // Samples near black or full scale say little about a cast, and the lower bound also keeps the
  // divisions below away from zero.
  if (std::ranges::any_of(encoded, [](double c) { return !std::isfinite(c) || c <= 0.02 || c >= 0.98; })) return false;
  double linear[3];
  for (int i = 0; i < 3; ++i) {
    const double c = encoded[i];
    // The sRGB decoding curve: the gains are worked out on linear light, not on encoded values.
    linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  const double mean = (linear[0] + linear[1] + linear[2]) / 3;
  // Each channel is brought to the mean. Encoded 0.5, 0.4, 0.5 is about 0.214, 0.133, 0.214 in
  // linear light with mean 0.187, giving factors near 0.87, 1.41 and 0.87.
  color.neutralRed *= mean / linear[0];
  color.neutralGreen *= mean / linear[1];
  color.neutralBlue *= mean / linear[2];
  normalize(color);
  return true;
}

void normalize(VideoEditorColor& color) {
  color.contrast = finiteWithin(color.contrast, 0, 2, 1);
  color.vibrance = finiteWithin(color.vibrance, -1, 1, 0);
  color.shadows = finiteWithin(color.shadows, -1, 1, 0);
  color.highlights = finiteWithin(color.highlights, 0, 1, 1);
  color.temperature = finiteWithin(color.temperature, -4000, 4000, 0);
  color.tint = finiteWithin(color.tint, -150, 150, 0);
  color.neutralRed = finiteWithin(color.neutralRed, 0.25, 4, 1);
  color.neutralGreen = finiteWithin(color.neutralGreen, 0.25, 4, 1);
  color.neutralBlue = finiteWithin(color.neutralBlue, 0.25, 4, 1);
  const bool wellFormed = color.curves.size() == 4 &&
                          std::all_of(color.curves.begin(), color.curves.end(),
                                      [](const auto& curve) { return curve.size() == 5; });
  // One curve of the wrong length resets all four, so the loop below can count on five points in
  // each.
  if (!wellFormed) color.curves = identityCurves();
  for (auto& curve : color.curves) {
    // A point that is not finite falls back to its place on the straight line: index 3 becomes
    // 0.75.
    for (std::size_t k = 0; k < curve.size(); ++k) curve[k] = finiteWithin(curve[k], 0, 1, static_cast<double>(k) * 0.25);
  }
}

// Start and end are compared in whole milliseconds, so a cue from 1.0001 to 1.0004 s is refused
// because both round to 1000.
bool isValid(const VideoEditorCaption& caption) {
  return std::isfinite(caption.start) && caption.start >= 0 && std::isfinite(caption.end) &&
         caption.end <= latestCaptionEnd && std::round(caption.start * 1000) < std::round(caption.end * 1000);
}

// Size limits are checked over the whole list first, so tooLarge wins over an invalid cue that
// stands earlier.
std::optional<VideoEditorCaptionFailure> captionFailure(const std::vector<VideoEditorCaption>& captions) {
  if (captions.size() > maximumCaptionCount) return VideoEditorCaptionFailure::tooLarge;
  for (const auto& caption : captions) {
    if (graphemeCount(caption.text) > maximumCaptionCharacters) return VideoEditorCaptionFailure::tooLarge;
  }
  const VideoEditorCaption* previous = nullptr;
  for (const auto& caption : captions) {
    if (!isValid(caption)) return VideoEditorCaptionFailure::invalid;
    // Cues may touch, since a start equal to the previous end passes. The list is not sorted here,
    // so cues out of time order are reported as overlapping too.
    if (previous != nullptr && caption.start < previous->end) return VideoEditorCaptionFailure::overlap;
    previous = &caption;
  }
  return std::nullopt;
}

QString message(VideoEditorCaptionFailure failure) {
  switch (failure) {
    case VideoEditorCaptionFailure::tooLarge:
      return QCoreApplication::translate("VideoEditor",
                                         "Subtitles are limited to 2 MB, 5,000 cues, and 2,000 characters per cue.");
    case VideoEditorCaptionFailure::invalid:
      return QCoreApplication::translate("VideoEditor",
                                         "Invalid SRT. Use numbered cues with start --> end timestamps and text.");
    case VideoEditorCaptionFailure::overlap:
      return QCoreApplication::translate(
          "VideoEditor", "Overlapping subtitle cues are not supported. Adjust their timing before importing.");
  }
  return {};
}

// Expects a valid source length. The start trim has priority: with length 10, a start of 8 and an
// end of 5, the end becomes 1.95. Fades are not touched, so capFades has to follow where the clip
// may have become shorter.
void clampTrims(VideoEditorClip& clip) {
  const double D = clip.sourceDuration;
  const double start = std::isfinite(clip.trimStart) ? clip.trimStart : 0;
  const double end = std::isfinite(clip.trimEnd) ? clip.trimEnd : 0;
  const double newStart = std::min(std::max(D - shortestClipSpan, 0.0), std::max(start, 0.0));
  const double newEnd = std::min(std::max(D - newStart - shortestClipSpan, 0.0), std::max(end, 0.0));
  // A NaN trim differs from its replacement in this test, so the map is rebuilt for it as well.
  const bool changed = newStart != clip.trimStart || newEnd != clip.trimEnd;
  clip.trimStart = newStart;
  clip.trimEnd = newEnd;
  if (changed) clip.timeMap = buildTimeMap(newStart, D - newEnd, clip.animation);
}

void capFades(VideoEditorClip& clip) {
  const double length = timelineLength(clip.timeMap);
  const double fadeIn = std::isfinite(clip.fadeIn) ? std::max(clip.fadeIn, 0.0) : 0;
  const double fadeOut = std::isfinite(clip.fadeOut) ? std::max(clip.fadeOut, 0.0) : 0;
  // The fade-in is served first: on a 4 s clip, 3 s in and 2 s out become 3 and 1, so the two
  // never cross.
  clip.fadeIn = std::min(length, fadeIn);
  clip.fadeOut = std::min(std::max(length - clip.fadeIn, 0.0), fadeOut);
}

std::vector<VideoEditorTrack> defaultTracks() {
  return {
      {QUuid::createUuid(), VideoEditorMediaKind::video, QCoreApplication::translate("VideoEditor", "VIDEO 1"), {}, {}, {}},
      {QUuid::createUuid(), VideoEditorMediaKind::audio, QCoreApplication::translate("VideoEditor", "AUDIO 1"), {}, {}, {}},
  };
}

std::vector<VideoEditorTrack> restoredTracks(const std::optional<std::vector<VideoEditorTrack>>& tracks) {
  if (!tracks || tracks->empty()) return defaultTracks();
  // Keeps the first four tracks in their saved order.
  if (tracks->size() > 4) return {tracks->begin(), tracks->begin() + 4};
  return *tracks;
}

double gainAt(const VideoEditorSound& sound, double t) {
  const auto& points = sound.volumePoints;
  if (points.empty()) return 1.0;
  if (t <= points.front().sourceTime) return points.front().gain;
  // Written as a negation so that a NaN time also ends here, with the last gain, and does not
  // reach the search.
  if (!(t < points.back().sourceTime)) return points.back().gain;
  const std::size_t hi = laterNeighbour(points, t, [](const auto& point) { return point.sourceTime; });
  const auto& a = points[hi - 1];
  const auto& b = points[hi];
  // Points of gain 1 at 2 s and gain 0 at 6 s give 0.75 at 3 s. The floor on the divisor prevents
  // a division by zero for points at the same time.
  return a.gain + (t - a.sourceTime) / std::max(b.sourceTime - a.sourceTime, 0.000001) * (b.gain - a.gain);
}

// The same limit as in sanitizeClip: scale 2 gives 0.5, and 4 or more gives 1.5. A NaN scale fails
// the comparison and gives 0.
double cropOffsetLimit(double scale) { return scale > 1 ? (std::min(scale, 4.0) - 1) * 0.5 : 0; }

VideoEditorPoint cropOffsetWithin(VideoEditorPoint offset, double scale) {
  const double limit = cropOffsetLimit(scale);
  return {std::clamp(offset.x, -limit, limit), std::clamp(offset.y, -limit, limit)};
}

// Seconds per frame as value over timescale; the 1001 fractions hold the NTSC rates exactly, where
// a decimal would drift.
VideoEditorFrameDuration frameDuration(VideoEditorFrameRate rate) {
  switch (rate) {
    case VideoEditorFrameRate::fps23976: return {1001, 24000};
    case VideoEditorFrameRate::fps24: return {1, 24};
    case VideoEditorFrameRate::fps25: return {1, 25};
    case VideoEditorFrameRate::fps2997: return {1001, 30000};
    case VideoEditorFrameRate::fps30: return {1, 30};
    case VideoEditorFrameRate::fps50: return {1, 50};
    case VideoEditorFrameRate::fps5994: return {1001, 60000};
    case VideoEditorFrameRate::fps60: return {1, 60};
    case VideoEditorFrameRate::fps120: return {1, 120};
  }
  return {1, 30};
}

QString timecode(VideoEditorFrameRate rate, double seconds) {
  const auto duration = frameDuration(rate);
  const double frameSeconds = static_cast<double>(duration.value) / static_cast<double>(duration.timescale);
  // Frames are counted against the rounded rate and no numbers are dropped, so at 29.97 the label
  // runs behind the clock: 3600 s is frame 107892, shown as 00:59:56:12.
  const auto fps = static_cast<long long>(std::llround(1 / frameSeconds));
  const QString zero = QStringLiteral("00:00:00:00");
  if (!std::isfinite(seconds)) return zero;
  const double frames = std::round(std::max(seconds, 0.0) / frameSeconds);
  // Keeps the cast below within the range of long long.
  if (!(frames < 9.2e18)) return zero;
  const auto count = static_cast<long long>(frames);
  return QString::asprintf("%02lld:%02lld:%02lld:%02lld", count / (fps * 3600), count / (fps * 60) % 60,
                           count / fps % 60, count % fps);
}

// Finds where an item of `duration` may start without covering an occupied span, given as start
// and length. With spans (2, 3) and (8, 1) and duration 2, the ranges are 0 to 0, 5 to 6, and 9
// onwards. The open last range is always added, so the result is never empty.
std::vector<VideoEditorStartRange> allowedStartRanges(std::vector<std::pair<double, double>> occupied, double duration) {
  std::stable_sort(occupied.begin(), occupied.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<VideoEditorStartRange> ranges;
  double cursor = 0;
  for (const auto& [start, length] : occupied) {
    if (cursor <= start - duration) ranges.push_back({cursor, start - duration});
    // The maximum keeps the cursor from moving back when a span lies inside an earlier, longer
    // one.
    cursor = std::max(cursor, start + length);
  }
  ranges.push_back({cursor, std::numeric_limits<double>::infinity()});
  return ranges;
}

double nearestAllowedStart(const std::vector<VideoEditorStartRange>& ranges, double requested) {
  if (ranges.empty()) return std::max(requested, 0.0);
  double best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& range : ranges) {
    const double candidate = std::min(std::max(requested, range.lower), range.upper);
    const double distance = std::abs(candidate - requested);
    // The strict comparison gives a tie to the earlier range: for 0 to 0 and 5 to 6, a request of
    // 2.5 answers 0.
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

VideoEditorPoint fittedPreviewSize(double width, double height, double aspect, double scale) {
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 || !std::isfinite(aspect) ||
      aspect <= 0) {
    return {0, 0};
  }
  const double s = std::isfinite(scale) ? within(scale, 0.4, 1) : 1;
  // The tighter side decides the height: 1600 by 1000 at aspect 16:9 allows 900, and scale 0.5
  // makes the result 800 by 450.
  const double h = std::min(width / aspect, height) * s;
  return {aspect * h, h};
}

QString untitledProjectName() { return QCoreApplication::translate("VideoEditor", "Untitled Project"); }

QString displayProjectName(const QString& name) {
  const QString trimmed = name.trimmed();
  return trimmed.isEmpty() ? untitledProjectName() : trimmed;
}

}  // namespace Orvanta
