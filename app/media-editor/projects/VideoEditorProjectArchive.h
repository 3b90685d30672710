#pragma once
// projects.json: every saved project in full, which one was open, and the
// format version. The records as they are stored, their one byte form (keys
// sorted at every level, compact, "\/", shortest round-trip numbers, whole-second
// UTC dates, upper-case UUIDs, padded Base64, absent optionals left out), the
// check every archive passes before it is written or opened, and a saved
// project's line in the project list. Pure; any thread.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

struct VideoEditorSavedClip {
  QUuid id;
  std::optional<QByteArray> bookmarkData;
  QString sourcePath;
  std::optional<QString> renderedPath;
  QString title;
  VideoEditorMediaKind kind = VideoEditorMediaKind::video;
  double sourceDuration = 0;
  bool hasAudio = false;
  double volume = 1;
  double trimStart = 0;
  double trimEnd = 0;
  double fadeIn = 0;
  double fadeOut = 0;
  double opacity = 1;
  double brightness = 0;
  double exposure = 0;
  double saturation = 1;
  // Absent: the project's stored preview scale and offset.
  std::optional<double> cropScale;
  std::optional<VideoEditorPoint> cropOffset;
  std::optional<VideoEditorOrientation> orientation;
  std::optional<VideoEditorClipAnimation> animation;
  // Read only by the project summary; opening rebuilds the time map.
  std::optional<double> timelineDuration;
  std::optional<std::vector<float>> waveformPeaks;
  std::optional<VideoEditorEqualizer> equalizer;
  std::optional<VideoEditorCompression> compression;
  std::optional<VideoEditorSound> sound;
  std::optional<VideoEditorColor> color;
  bool includesAudio = true;
  std::optional<QUuid> trackID;
  std::optional<double> timelineStart;
  std::optional<QUuid> linkedGroupID;
  std::optional<bool> isReversed;

  friend bool operator==(const VideoEditorSavedClip&, const VideoEditorSavedClip&) = default;
};

struct VideoEditorSavedProject {
  QUuid id;
  QString name;
  // UTC, whole seconds once read back.
  QDateTime createdAt;
  QDateTime updatedAt;
  double previewScale = 1;
  VideoEditorPoint previewOffset;
  std::optional<VideoEditorCropAspect> cropAspect;
  std::optional<double> timelineExtent;
  std::optional<std::vector<VideoEditorTrack>> tracks;
  std::vector<VideoEditorSavedClip> clips;
  std::optional<std::vector<VideoEditorTextClip>> textClips;
  std::optional<VideoEditorFrameRate> frameRate;
  std::optional<std::vector<VideoEditorCaption>> captions;
  std::optional<bool> burnsCaptions;
  std::optional<std::vector<VideoEditorMarker>> markers;
  std::optional<VideoEditorLoopRange> loopRange;

  friend bool operator==(const VideoEditorSavedProject&, const VideoEditorSavedProject&) = default;
};

struct VideoEditorProjectArchive {
  static constexpr int currentVersion = 1;
  int version = currentVersion;
  QUuid activeProjectID;
  std::vector<VideoEditorSavedProject> projects;

  friend bool operator==(const VideoEditorProjectArchive&, const VideoEditorProjectArchive&) = default;
};

// A project as the editor holds it: replaced whole, never changed in place.
using VideoEditorSharedProject = std::shared_ptr<const VideoEditorSavedProject>;

// The archive as the editor holds it: a copy for the save worker copies
// pointers only, and a project freed by whichever holder lets go last.
struct VideoEditorSharedArchive {
  int version = VideoEditorProjectArchive::currentVersion;
  QUuid activeProjectID;
  std::vector<VideoEditorSharedProject> projects;

  // The same records, not equal ones.
  friend bool operator==(const VideoEditorSharedArchive&, const VideoEditorSharedArchive&) = default;
};

// A project made into the record the editor holds.
inline VideoEditorSharedProject sharedProject(VideoEditorSavedProject project) {
  return std::make_shared<const VideoEditorSavedProject>(std::move(project));
}

// The record of `id` among `projects`, or their end.
template <typename Projects>
auto findProject(Projects& projects, const QUuid& id) {
  return std::ranges::find(projects, id, [](const VideoEditorSharedProject& project) { return project->id; });
}

// One project of either form, for code written once for both.
inline const VideoEditorSavedProject& projectOf(const VideoEditorSavedProject& project) { return project; }
inline const VideoEditorSavedProject& projectOf(const VideoEditorSharedProject& project) { return *project; }

// Moves each project into its own shared record (done where it was decoded).
VideoEditorSharedArchive sharedArchive(VideoEditorProjectArchive archive);

// Why an archive could not be read, written or kept; `description` is the
// text the editor shows after "Could not save project: " and in the
// load-failure message.
struct VideoEditorArchiveError {
  enum class Code {
    // A rule of the check broken (repeated ids, another version, captions).
    corruptFile,
    // Not JSON, too deep, a required key missing or a value of another type.
    unreadable,
    // A number that is not finite.
    nonFiniteNumber,
    // A file-system failure, or a projects.json that is a link or no file.
    fileSystem,
    // A projects.json past the size the editor reads.
    tooLarge,
  };
  Code code = Code::corruptFile;
  QString description;
};

// The bytes of the archive; fails only on a non-finite number.
std::expected<std::string, VideoEditorArchiveError> encodeArchive(const VideoEditorProjectArchive& archive);
std::expected<std::string, VideoEditorArchiveError> encodeArchive(const VideoEditorSharedArchive& archive);
// Strict: the form above, read leniently only in UUID case, "/" escapes and
// nulls for absent optionals.
std::expected<VideoEditorProjectArchive, VideoEditorArchiveError> decodeArchive(std::string_view bytes);
// A project a lenient read left out: the name it goes by (else "Project 3"
// by its place) and why.
struct VideoEditorUnreadableProject {
  QString name;
  QString reason;
};
struct VideoEditorReadArchive {
  VideoEditorProjectArchive archive;
  std::vector<VideoEditorUnreadableProject> setAside;
};
// As decodeArchive, but a project that cannot be read, or breaks the check's
// rules, is left out and named, and the others are kept (a number past a
// double's range fails only its project). Fails when the file's frame cannot
// be read, or when no project could be.
std::expected<VideoEditorReadArchive, VideoEditorArchiveError> decodeArchiveSettingAside(std::string_view bytes);
// The version, unique ids (projects; per project clips, tracks, text clips,
// captions) and each project's captions; the first broken rule ends it.
std::expected<void, VideoEditorArchiveError> validate(const VideoEditorProjectArchive& archive);
std::expected<void, VideoEditorArchiveError> validate(const VideoEditorSharedArchive& archive);

// The project list's line, from the stored values as they are.
VideoEditorProjectSummary summary(const VideoEditorSavedProject& project);

// The 36-character hexadecimal form with hyphens, in any case.
bool isUUIDText(const QString& text);

// The upper-case 36-character form of every id the editor writes or keys by.
QString videoEditorUUIDText(const QUuid& id);

}  // namespace Orvanta
