/*
 * Builds the sample data that the archive tests encode, decode, damage and validate. The full
 * archive is put together from numbered ids, fixed times and a neutral clip, so that two builds
 * compare equal and encode to the same bytes. Its values also appear as text in the golden file,
 * where the tests look for exact fragments to replace; a changed value therefore needs the golden
 * file and those fragments changed with it. The file helpers report no errors: an unreadable
 * golden file gives an empty string, and a failed change of a file's time goes unnoticed.
 */
#pragma once
// Archives for the projects suite: one with every optional key present and
// settings away from neutral, built from fixed ids and dates; helpers to read
// the suite's golden files and to date files back.
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>

#include <filesystem>

#include <string>

#include "TestPaths.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "core/Date.h"

namespace OrvantaTest {

inline std::string projectsGolden(const char* name) {
  QFile file(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/media-editor/projects/videoeditorprojects/goldens/") +
             QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// Sets the file's (or link's) modification `ageSeconds` before `now`.
inline void setFileAge(const std::filesystem::path& path, double ageSeconds,
                       KestrelwoodCore::Date now = KestrelwoodCore::dateNow()) {
  // The cast below drops the fraction, so ages are exact only to the second. Access and
  // modification time are both set, and a symbolic link is dated itself rather than its target.
  const double when = KestrelwoodCore::unixSeconds(now) - ageSeconds;
  timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Pads n with zeros to the 12 digits of the last group, so 10 ends in 000000000010. Needs n of
// zero or more: a minus sign would make the text no valid UUID.
inline QUuid fixedID(int n) {
  return QUuid(QStringLiteral("a1b2c3d4-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Leaves the optional settings absent; the full archive places such a clip next to one that has
// them set.
inline Orvanta::VideoEditorSavedClip neutralSavedClip(int n) {
  Orvanta::VideoEditorSavedClip clip;
  clip.id = fixedID(n);
  clip.sourcePath = QStringLiteral("/media/clip-%1.mov").arg(n);
  clip.title = QStringLiteral("Clip %1").arg(n);
  clip.sourceDuration = 10;
  clip.hasAudio = true;
  clip.includesAudio = true;
  return clip;
}

inline Orvanta::VideoEditorProjectArchive fullArchive() {
  using namespace Orvanta;
  VideoEditorSavedProject project;
  project.id = fixedID(1);
  project.name = QStringLiteral("Trip / Day 1");
  // Whole seconds only, because the reader refuses a date with a fraction.
  project.createdAt = QDateTime::fromSecsSinceEpoch(1769860800, Qt::UTC);
  project.updatedAt = QDateTime::fromSecsSinceEpoch(1769864400, Qt::UTC);
  project.previewScale = 1.5;
  project.previewOffset = {0.25, -0.125};
  project.cropAspect = VideoEditorCropAspect::vertical;
  project.timelineExtent = 12.5;
  // Each of the last three flags is set in one track and absent in the other, so both forms are
  // written for each.
  project.tracks = std::vector<VideoEditorTrack>{
      {fixedID(2), VideoEditorMediaKind::video, QStringLiteral("VIDEO 1"), std::nullopt, std::nullopt, true},
      {fixedID(3), VideoEditorMediaKind::audio, QStringLiteral("AUDIO 1"), false, true, std::nullopt},
  };

  VideoEditorSavedClip clip = neutralSavedClip(10);
  clip.bookmarkData = QByteArray("book");
  clip.renderedPath = QStringLiteral("/data/Stills-v2/still.mov");
  clip.volume = 0.8;
  clip.trimStart = 1;
  clip.trimEnd = 2;
  clip.fadeIn = 0.5;
  clip.fadeOut = 0.25;
  clip.opacity = 0.9;
  clip.brightness = 0.1;
  clip.exposure = -0.3;
  clip.saturation = 1.2;
  clip.cropScale = 2;
  clip.cropOffset = VideoEditorPoint{0.1, 0.2};
  clip.orientation = VideoEditorOrientation{1, true};
  VideoEditorClipAnimation animation;
  animation.pan = {{fixedID(11), 1.5, 0.2, -0.1, {true, 0.33, 0, 0.67, 1}}};
  animation.speed = {{fixedID(12), 2, 1.5, 0, {false, 0.33, 0, 0.67, 1}}};
  animation.rate = 1.25;
  animation.preservesPitch = false;
  clip.animation = animation;
  clip.timelineDuration = 5.5;
  clip.waveformPeaks = std::vector<float>{0.1f, 0.5f, 1.0f};
  // Already in the padded form of 31 gains. The reader normalises what it loads, so a bare pair of
  // gains would not compare equal after a round trip.
  clip.equalizer = normalizedEqualizer({3, -1.5});
  clip.compression = VideoEditorCompression::gentle;
  VideoEditorSound sound = defaultSound();
  sound.pan = -0.5;
  sound.volumePoints = {{fixedID(13), 1, 0.5}};
  clip.sound = sound;
  VideoEditorColor color = neutralColor();
  color.temperature = 350;
  clip.color = color;
  clip.trackID = fixedID(2);
  clip.timelineStart = 0.5;
  clip.linkedGroupID = fixedID(14);
  clip.isReversed = true;
  project.clips = {clip, neutralSavedClip(15)};

  // The first text carries quotes, a line break, a slash and a non-ASCII letter, to exercise the
  // escaping of strings.
  project.textClips = std::vector<VideoEditorTextClip>{
      {fixedID(20), QStringLiteral("Hello \"there\"\nA/B \u00e9"), 2, 3, 0.5, 0.5, QStringLiteral("System"), 48, 1.5,
       QStringLiteral("#FFCC00"), true, {0.5, 0.8}, fixedID(10), 0.75},
      {fixedID(21), QStringLiteral("Plain"), 6, 1, 0, 0, QStringLiteral("Futura"), 32, 0, QStringLiteral("#FFFFFF"),
       false, {0.5, 0.5}, std::nullopt, std::nullopt},
  };
  project.frameRate = VideoEditorFrameRate::fps2997;
  // The first caption ends at 2.5, exactly where the second starts: validation must accept
  // touching captions, and the overlap case moves the second start back to 2.
  project.captions = std::vector<VideoEditorCaption>{{fixedID(30), 1, 2.5, QStringLiteral("First")},
                                                     {fixedID(31), 2.5, 4, QStringLiteral("Second")}};
  project.burnsCaptions = false;
  project.markers = std::vector<VideoEditorMarker>{{fixedID(40), 3.25, QStringLiteral("Beat")}};
  project.loopRange = VideoEditorLoopRange{1, 4, true};

  // Has no clips or tracks of its own. The validation cases need a second project to repeat an id
  // or a track list in.
  VideoEditorSavedProject second;
  second.id = fixedID(50);
  second.name = QStringLiteral("Second");
  second.createdAt = QDateTime::fromSecsSinceEpoch(1769860800, Qt::UTC);
  second.updatedAt = QDateTime::fromSecsSinceEpoch(1769860800, Qt::UTC);

  return {1, fixedID(1), {project, second}};
}

}  // namespace OrvantaTest
