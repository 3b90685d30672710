#pragma once
// The rules the media editor's values keep wherever they are made or read:
// the 31-band equaliser, the sound settings, the colour grade, the caption
// limits, the trim clamp, the default and restored tracks and the project's
// display name. Pure; any thread.
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

inline constexpr int equalizerBandCount = static_cast<int>(VideoEditorEqualizer::bandFrequencies.size());
inline constexpr double shortestClipSpan = 0.05;
inline constexpr std::size_t maximumCaptionCount = 5000;
inline constexpr qsizetype maximumCaptionCharacters = 2000;
inline constexpr double latestCaptionEnd = 3599999.999;

// The first 31 gains, non-finite ones as 0, each within -12...12, padded
// with zeros to 31.
VideoEditorEqualizer normalizedEqualizer(std::vector<double> gains);
// Sets one of the five coarse bands (63 Hz ... 16 kHz) and spreads the
// anchors over the 31 bands; a band outside 0...4 changes nothing.
void setEqualizerBand(VideoEditorEqualizer& equalizer, int band, double gain);
// Some band of magnitude 0.001 or more.
bool isShaped(const VideoEditorEqualizer& equalizer);

VideoEditorSound defaultSound();
void normalize(VideoEditorSound& sound);
// Panned, filtered, gated or automated: what makes a saved clip keep it.
bool isAudible(const VideoEditorSound& sound);

VideoEditorColor neutralColor();
void normalize(VideoEditorColor& color);
// Balances the grade on a sampled grey (gamma-encoded sRGB): each channel's
// gain multiplied by the linear mean over its linear value, then normalised.
// A channel not strictly within 0.02...0.98 changes nothing: false.
bool applyNeutralSample(VideoEditorColor& color, double red, double green, double blue);

enum class VideoEditorCaptionFailure { tooLarge, invalid, overlap };
bool isValid(const VideoEditorCaption& caption);
// Count and text length first, then each cue's range, then the order.
std::optional<VideoEditorCaptionFailure> captionFailure(const std::vector<VideoEditorCaption>& captions);
QString message(VideoEditorCaptionFailure failure);

// How far a crop of `scale` may pan each way: (min(scale, 4) - 1) / 2 above
// 1, else 0; and an offset brought within it.
double cropOffsetLimit(double scale);
VideoEditorPoint cropOffsetWithin(VideoEditorPoint offset, double scale);

// Brings the trims inside the source, keeping 0.05 s between them; rebuilds
// the time map when a trim changed. Idempotent.
void clampTrims(VideoEditorClip& clip);
// fadeIn within the clip's length, fadeOut within what is left after it.
void capFades(VideoEditorClip& clip);

// "VIDEO 1" and "AUDIO 1", fresh ids, no flags.
std::vector<VideoEditorTrack> defaultTracks();
// Absent or empty: the default tracks; more than four: the first four.
std::vector<VideoEditorTrack> restoredTracks(const std::optional<std::vector<VideoEditorTrack>>& tracks);

// The automation level at a source time: 1 without points, held before the
// first and after the last, linear between.
double gainAt(const VideoEditorSound& sound, double sourceTime);

// One frame as value / timescale seconds (1001/30000 for 29.97).
struct VideoEditorFrameDuration {
  long long value = 1;
  long long timescale = 30;
};
VideoEditorFrameDuration frameDuration(VideoEditorFrameRate rate);
// Non-drop-frame "HH:MM:SS:FF", frames counted exactly, labelled by the
// whole rate; "00:00:00:00" for a negative or non-finite time.
QString timecode(VideoEditorFrameRate rate, double seconds);

// Where a clip of `duration` may start on a track without overlapping the
// occupied (start, length) spans: closed ranges, the last open-ended.
struct VideoEditorStartRange {
  double lower = 0;
  double upper = 0;
};
std::vector<VideoEditorStartRange> allowedStartRanges(std::vector<std::pair<double, double>> occupied, double duration);
// The allowed start nearest to `requested`; on a tie the earlier range.
double nearestAllowedStart(const std::vector<VideoEditorStartRange>& ranges, double requested);
// The preview frame fitted into width x height for the aspect, scaled by
// 0.4...1; (0, 0) for sizes or aspects that cannot be drawn.
VideoEditorPoint fittedPreviewSize(double width, double height, double aspect, double scale);

QString untitledProjectName();
// Trimmed of white space, "Untitled Project" when nothing is left.
QString displayProjectName(const QString& name);

}  // namespace Orvanta
