#pragma once
// The media editor's records as the rest of the application reads them: the
// open project's tracks, clips with their whole editing state, text clips,
// captions, markers and loop, the saved projects' summaries, and the model's
// published state. Times are seconds: "timeline" on the project timeline,
// "source" in the clip's media. Plain values; any thread.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class VideoEditorFrameRate { fps23976, fps24, fps25, fps2997, fps30, fps50, fps5994, fps60, fps120 };

template <>
struct RawValues<VideoEditorFrameRate> {
  static constexpr std::array<std::string_view, 9> values{"23.976", "24",    "25", "29.97", "30",
                                                          "50",     "59.94", "60", "120"};
};

enum class VideoEditorMediaKind { video, audio };

template <>
struct RawValues<VideoEditorMediaKind> {
  static constexpr std::array<std::string_view, 2> values{"video", "audio"};
};

enum class VideoEditorCompression { off, gentle, balanced, strong };

template <>
struct RawValues<VideoEditorCompression> {
  static constexpr std::array<std::string_view, 4> values{"off", "gentle", "balanced", "strong"};
};

struct VideoEditorProjectSummary {
  QUuid id;
  QString name;
  QDateTime updatedAt;
  // Media clips and text clips.
  int clipCount = 0;
  double duration = 0;

  friend bool operator==(const VideoEditorProjectSummary&, const VideoEditorProjectSummary&) = default;
};

struct VideoEditorTrack {
  QUuid id;
  VideoEditorMediaKind kind = VideoEditorMediaKind::video;
  QString name;
  // Absent means false.
  std::optional<bool> muted;
  std::optional<bool> solo;
  std::optional<bool> locked;

  friend bool operator==(const VideoEditorTrack&, const VideoEditorTrack&) = default;
};

// Normalised viewer coordinates from the top left, or a crop pan.
struct VideoEditorPoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const VideoEditorPoint&, const VideoEditorPoint&) = default;
};

struct VideoEditorTextClip {
  QUuid id;
  QString text;
  double timelineStart = 0;
  double duration = 0;
  double fadeIn = 0;
  double fadeOut = 0;
  QString fontName;
  double fontSize = 0;
  double characterSpacing = 0;
  // "#RRGGBB".
  QString colorHex;
  bool dropShadow = false;
  VideoEditorPoint position;
  // The interlinked video clip.
  std::optional<QUuid> linkedClipID;
  // 0...1, set by the text-opacity edit; absent until then.
  std::optional<double> baseOpacity;

  friend bool operator==(const VideoEditorTextClip&, const VideoEditorTextClip&) = default;
};

struct VideoEditorCaption {
  QUuid id;
  double start = 0;
  double end = 0;
  QString text;

  friend bool operator==(const VideoEditorCaption&, const VideoEditorCaption&) = default;
};

struct VideoEditorMarker {
  QUuid id;
  double time = 0;
  QString name;

  friend bool operator==(const VideoEditorMarker&, const VideoEditorMarker&) = default;
};

struct VideoEditorLoopRange {
  double start = 0;
  double end = 0;
  bool enabled = false;

  friend bool operator==(const VideoEditorLoopRange&, const VideoEditorLoopRange&) = default;
};

struct VideoEditorTimelineIndex {
  // Each clip's start on the project timeline.
  QHash<QUuid, double> positions;
};

// The outgoing segment's easing handles.
struct VideoEditorKeyframeCurve {
  bool eased = false;
  double x1 = 0;
  double y1 = 0;
  double x2 = 1;
  double y2 = 1;

  friend bool operator==(const VideoEditorKeyframeCurve&, const VideoEditorKeyframeCurve&) = default;
};

// Anchored to source time; `value` is a crop pan's x, `y` its second value.
struct VideoEditorKeyframe {
  QUuid id;
  double time = 0;
  double value = 0;
  double y = 0;
  VideoEditorKeyframeCurve curve;

  friend bool operator==(const VideoEditorKeyframe&, const VideoEditorKeyframe&) = default;
};

struct VideoEditorClipAnimation {
  std::vector<VideoEditorKeyframe> pan;
  std::vector<VideoEditorKeyframe> speed;
  // The base playback rate.
  double rate = 1;
  bool preservesPitch = true;

  friend bool operator==(const VideoEditorClipAnimation&, const VideoEditorClipAnimation&) = default;
};

struct VideoEditorOrientation {
  // Clockwise, applied before the mirroring.
  int quarterTurns = 0;
  bool flippedHorizontally = false;

  friend bool operator==(const VideoEditorOrientation&, const VideoEditorOrientation&) = default;
};

struct VideoEditorTimeMapSegment {
  double sourceStart = 0;
  double sourceDuration = 0;
  double start = 0;
  double duration = 0;

  friend bool operator==(const VideoEditorTimeMapSegment&, const VideoEditorTimeMapSegment&) = default;
};

// A clip's retiming: `segments` serve the playhead and the clip's length,
// `fullSegments` less `origin` the keyframe times.
struct VideoEditorTimeMap {
  std::vector<VideoEditorTimeMapSegment> segments;
  std::vector<VideoEditorTimeMapSegment> fullSegments;
  double origin = 0;

  friend bool operator==(const VideoEditorTimeMap&, const VideoEditorTimeMap&) = default;
};

struct VideoEditorColor {
  double contrast = 0;
  double vibrance = 0;
  double shadows = 0;
  double highlights = 0;
  double temperature = 0;
  double tint = 0;
  double neutralRed = 0;
  double neutralGreen = 0;
  double neutralBlue = 0;
  std::vector<std::vector<double>> curves;

  friend bool operator==(const VideoEditorColor&, const VideoEditorColor&) = default;
};

struct VideoEditorVolumePoint {
  QUuid id;
  double sourceTime = 0;
  double gain = 0;

  friend bool operator==(const VideoEditorVolumePoint&, const VideoEditorVolumePoint&) = default;
};

struct VideoEditorSound {
  double pan = 0;
  double highPass = 0;
  int humHz = 0;
  bool gateEnabled = false;
  double gateThreshold = 0;
  double gateAttack = 0;
  double gateRelease = 0;
  double gateReduction = 0;
  std::vector<VideoEditorVolumePoint> volumePoints;

  friend bool operator==(const VideoEditorSound&, const VideoEditorSound&) = default;
};

struct VideoEditorEqualizer {
  // Band gains, decibels, index for index with `bandFrequencies`.
  std::vector<double> gains;

  // The band centres in Hz: ISO 266's third-octave series from 20 Hz.
  static constexpr std::array<double, 31> bandFrequencies{
      20,   25,   31.5, 40,   50,   63,   80,   100,  125,  160,   200,   250,   315,   400,   500,  630,
      800,  1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
  // The bands the five positions of the simple equaliser set: 63 Hz, 250 Hz,
  // 1 kHz, 4 kHz and 16 kHz.
  static constexpr std::array<int, 5> positionBands{5, 11, 17, 23, 29};

  friend bool operator==(const VideoEditorEqualizer&, const VideoEditorEqualizer&) = default;
};

// A file made from a clip's media (a sound copy, a reversed copy) and shared
// by the clips that use it: the object behind it is the media pipeline's and
// owns the file, and a clip holding it keeps the file. The same object is
// the same media; a second object for the same file is another. Never saved.
class VideoEditorSharedMedia {
 public:
  VideoEditorSharedMedia() = default;
  VideoEditorSharedMedia(std::shared_ptr<const void> owner, QUrl url) : owner_(std::move(owner)), url_(std::move(url)) {}

  explicit operator bool() const { return owner_ != nullptr; }
  const std::shared_ptr<const void>& owner() const { return owner_; }
  const QUrl& url() const { return url_; }

  friend bool operator==(const VideoEditorSharedMedia& a, const VideoEditorSharedMedia& b) { return a.owner_ == b.owner_; }

 private:
  std::shared_ptr<const void> owner_;
  QUrl url_;
};

// A still's movie, shared likewise: one file is one media, whichever object
// owns it and whether or not it goes with the object.
class VideoEditorSharedStill : public VideoEditorSharedMedia {
 public:
  using VideoEditorSharedMedia::VideoEditorSharedMedia;

  friend bool operator==(const VideoEditorSharedStill& a, const VideoEditorSharedStill& b) {
    return bool(a) == bool(b) && a.url() == b.url();
  }
};

struct VideoEditorClip {
  QUuid id;
  std::optional<QUuid> trackID;
  VideoEditorMediaKind kind = VideoEditorMediaKind::video;
  QString title;
  double sourceDuration = 0;
  // Source seconds removed at the start and at the end.
  double trimStart = 0;
  double trimEnd = 0;
  bool hasAudio = false;
  // False once the sound was detached from the clip.
  bool includesAudio = false;
  // 0 (muted) to 3.
  double volume = 1;
  double fadeIn = 0;
  double fadeOut = 0;
  VideoEditorEqualizer equalizer;
  VideoEditorCompression compression = VideoEditorCompression::off;
  double opacity = 1;
  double brightness = 0;
  double exposure = 0;
  double saturation = 1;
  // 1: no crop.
  double cropScale = 1;
  VideoEditorPoint cropOffset;
  VideoEditorOrientation orientation;
  VideoEditorClipAnimation animation;
  VideoEditorTimeMap timeMap;
  // The source file is missing.
  bool isOffline = false;
  std::optional<QUuid> linkedGroupID;
  VideoEditorColor color;
  VideoEditorSound sound;
  // The source file, and the rendered stand-in for it (a still's movie).
  QUrl url;
  std::optional<QUrl> renderedURL;
  // Made from the source by the model: the still's movie, the sound copy
  // (its own channels, or stereo) and the reversed copy.
  VideoEditorSharedStill derivedMedia;
  VideoEditorSharedMedia preparedAudio;
  VideoEditorSharedMedia stereoAudio;
  VideoEditorSharedMedia reversedMedia;
  bool isReversed = false;
  // Where the clip starts, never before the previous clip of its track ends;
  // absent: right after it.
  std::optional<double> timelineStart;
  // 0...1 each, for drawing.
  std::vector<float> waveformPeaks;

  // Field by field.
  friend bool operator==(const VideoEditorClip&, const VideoEditorClip&) = default;
};

// What the media editor model publishes beyond VideoEditorControlling's own
// reads (transport, tool, aspect, undo, the busy flags). Lists are in the
// model's order.
struct VideoEditorStatus {
  QString projectName;
  QUuid currentProjectID;
  VideoEditorFrameRate frameRate = VideoEditorFrameRate::fps30;
  bool snappingEnabled = false;
  double timelineZoom = 1;
  bool rebuildFailed = false;
  std::optional<QString> preparationStatus;
  std::optional<QString> saveStatus;
  std::optional<QString> feedback;
  std::vector<QUuid> selectedClipIDs;
  std::vector<QUuid> selectedTextClipIDs;
  std::optional<QUuid> selectedClipID;
  std::optional<QUuid> selectedTextClipID;
  std::optional<QUuid> selectedTrackID;
  std::optional<QUuid> selectedCaptionID;
  std::optional<VideoEditorLoopRange> loopRange;
  std::vector<VideoEditorCaption> captions;
  bool burnsCaptions = false;
  std::vector<VideoEditorMarker> markers;
  double timelineExtent = 0;
  // 0...1 while exporting.
  double exportProgress = 0;
  std::vector<VideoEditorTrack> tracks;
  std::vector<VideoEditorClip> clips;
  std::vector<VideoEditorTextClip> textClips;
};

}  // namespace Orvanta
