#pragma once
// The rules the media editor's values keep wherever they are made or read:
// the 31-band equaliser, the sound settings, the colour grade, the caption
// limits, the trim clamp, the default and restored tracks and the project's
// display name. Pure; any thread.
#include <QString>

#include <optional>
#include <vector>

#include "app/media-editor/VideoEditorRecords.h"

namespace Orvanta {

inline constexpr int equalizerBandCount = 31;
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

enum class VideoEditorCaptionFailure { tooLarge, invalid, overlap };
bool isValid(const VideoEditorCaption& caption);
// Count and text length first, then each cue's range, then the order.
std::optional<VideoEditorCaptionFailure> captionFailure(const std::vector<VideoEditorCaption>& captions);
QString message(VideoEditorCaptionFailure failure);

// Brings the trims inside the source, keeping 0.05 s between them; rebuilds
// the time map when a trim changed. Idempotent.
void clampTrims(VideoEditorClip& clip);
// fadeIn within the clip's length, fadeOut within what is left after it.
void capFades(VideoEditorClip& clip);

// "VIDEO 1" and "AUDIO 1", fresh ids, no flags.
std::vector<VideoEditorTrack> defaultTracks();
// Absent or empty: the default tracks; more than four: the first four.
std::vector<VideoEditorTrack> restoredTracks(const std::optional<std::vector<VideoEditorTrack>>& tracks);

QString untitledProjectName();
// Trimmed of white space, "Untitled Project" when nothing is left.
QString displayProjectName(const QString& name);

}  // namespace Orvanta
