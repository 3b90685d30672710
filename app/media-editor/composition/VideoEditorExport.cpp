/*
 * Provides the pieces around a video export: frame size and preset, a staged output file, file
 * names for separate tracks, silence and tails for the audio, and the progress value. make()
 * checks the destination, notes what lies there and creates an empty staging file beside it; once
 * that has been written, commit() repeats the check and renames it into place. For silence,
 * trailingSilentRange() finds a stretch without sound, writeSilence() makes a file of zeros, and
 * fillWithSilence() lays copies of such a file over a range. Failures come back as MediaError
 * values.
 */
#include "app/media-editor/composition/VideoEditorExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <qcoro/qcorotimer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/media-editor/composition/VideoEditorTimelineComposer.h"
#include "app/media-editor/composition/VideoEditorVisualComposition.h"
#include "app/media-editor/pipeline/VideoEditorPreparedAudio.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorWorkingFiles.h"
#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaFileWriter.h"

namespace Orvanta {

namespace {

// An error number of 0 would read as success, so it is reported as a general input/output error.
MediaError exportSystemError(int code) {
  return MediaError{MediaErrorKind::fileSystem, QString::fromLocal8Bit(std::strerror(code != 0 ? code : EIO))};
}

// Follows links in the part of the path that exists and tidies the rest as text, so a destination
// not yet created can be compared too. If that fails, the path is only normalised as text.
std::filesystem::path exportResolved(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path.lexically_normal() : resolved;
}

// Both exist and are one file, also through a hard link.
bool exportSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  // stat() follows links; if either file is missing the answer is false.
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Rounds down to an even number, with 2 as the least: 607.5 becomes 606.
int exportEven(double side) { return std::max(2, static_cast<int>(side / 2) * 2); }

// Works for a file or, with O_DIRECTORY, for a folder; commit() needs both.
bool exportFlush(const std::filesystem::path& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}

// Changes the mode through an open descriptor, which ties it to the file that was opened; a
// symbolic link at the path makes the open fail instead of being followed.
bool exportRestrict(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool restricted = ::fchmod(descriptor, 0600) == 0;
  ::close(descriptor);
  return restricted;
}

}  // namespace

QSize exportRenderSize(VideoEditorCropAspect aspect, VideoEditorExportResolution resolution) {
  QSize frame(1920, 1080);
  switch (resolution) {
    case VideoEditorExportResolution::uhd8K: frame = QSize(7680, 4320); break;
    case VideoEditorExportResolution::uhd4K: frame = QSize(3840, 2160); break;
    case VideoEditorExportResolution::fullHD: frame = QSize(1920, 1080); break;
    case VideoEditorExportResolution::hd: frame = QSize(1280, 720); break;
  }
  const double ratio = cropAspectRatio(aspect);
  const double width = frame.width();
  const double height = frame.height();
  // The side is the picture's height. At 1920 by 1080, a ratio of 16:9 gives min(1080, 1080) and
  // so 1920 by 1080, while 9:16 gives min(1920, 1920) and so 1080 by 1920: upright pictures use
  // the frame turned on its side. A square gets 1080 by 1080.
  const double side = ratio >= 1 ? std::min(width / ratio, height) : std::min(height / ratio, width);
  return QSize(exportEven(ratio * side), exportEven(side));
}

MediaExportPreset exportPreset(VideoEditorExportResolution resolution, VideoEditorFrameRate frameRate) {
  const auto frame = frameDuration(frameRate);
  const double seconds = static_cast<double>(frame.value) / static_cast<double>(frame.timescale);
  switch (resolution) {
    case VideoEditorExportResolution::uhd8K: return MediaExportPreset::hevcHighestQuality;
    case VideoEditorExportResolution::uhd4K:
      // Compares the length of one frame, so less means a higher rate: 60 frames a second (1/60)
      // takes the HEVC preset, while exactly 30 is not below 1/30 and keeps the 4K one.
      return seconds < 1.0 / 30.0 ? MediaExportPreset::hevcHighestQuality : MediaExportPreset::video4K;
    case VideoEditorExportResolution::fullHD: return MediaExportPreset::video1080p;
    case VideoEditorExportResolution::hd: return MediaExportPreset::video720p;
  }
  return MediaExportPreset::video1080p;
}

MediaError exportDestinationError() {
  return MediaError{MediaErrorKind::fileSystem,
                    QCoreApplication::translate("VideoEditor",
                                                "Choose an export destination different from the source media files.")};
}

// Refuses a destination that is one of the sources, and otherwise returns it resolved, the form
// the later steps work with.
std::expected<std::filesystem::path, MediaError> VideoEditorExportFile::validatedDestination(
    const std::filesystem::path& destination, const std::vector<std::filesystem::path>& sources) {
  const auto resolved = exportResolved(destination);
  for (const auto& source : sources) {
    const auto candidate = exportResolved(source);
    // Equal paths are caught even if nothing exists there yet; the file comparison adds hard
    // links, whose paths differ.
    if (candidate == resolved || exportSameFile(candidate, resolved)) return std::unexpected(exportDestinationError());
  }
  return resolved;
}

std::expected<VideoEditorExportFile, MediaError> VideoEditorExportFile::make(
    const std::filesystem::path& destination, const std::vector<std::filesystem::path>& sources) {
  auto resolved = validatedDestination(destination, sources);
  if (!resolved) return std::unexpected(resolved.error());
  VideoEditorExportFile file;
  file.destination_ = *resolved;
  // Remembers the file now at the destination, or that there is none, for commit() to compare. The
  // path is already resolved, and lstat() looks at the entry itself.
  if (struct stat existing {}; ::lstat(resolved->c_str(), &existing) == 0) {
    file.found_ = Found{existing.st_dev, existing.st_ino, existing.st_size};
  }
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  // The extension without its dot, after a dot of its own: "" gives a name ending in ".".
  std::string extension = destination.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // In the destination's own folder, because rename() cannot move a file to another file system.
  file.staging_ = resolved->parent_path() / (".Orvanta-" + uuid.toStdString() + "." + extension);
  // O_EXCL makes the call fail rather than reuse an existing file, and the mode lets only the
  // owner read and write. The descriptor is closed at once; the empty file holds the name for the
  // writer.
  const int descriptor = ::open(file.staging_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return std::unexpected(exportSystemError(errno));
  ::close(descriptor);
  return file;
}

// The order matters: check the paths, check and flush the staged file, compare the destination,
// rename, then flush the folder. An error before the rename leaves the destination as it was.
std::expected<void, MediaError> VideoEditorExportFile::commit(const std::vector<std::filesystem::path>& sources) const {
  // Repeated because links and files may have changed since make(), and the list of sources is
  // passed anew.
  if (auto checked = validatedDestination(destination_, sources); !checked) return std::unexpected(checked.error());
  struct stat staged {};
  if (::lstat(staging_.c_str(), &staged) != 0) return std::unexpected(exportSystemError(errno));
  // A size of 0 means the file is still as make() left it, with nothing written.
  if (!S_ISREG(staged.st_mode) || staged.st_size < 1) {
    return std::unexpected(MediaError{MediaErrorKind::fileWriteUnknown, {}});
  }
  // The engine may have made the file afresh under the umask; every export
  // ends owner-only, as the staging file began.
  if (!exportRestrict(staging_)) return std::unexpected(exportSystemError(errno));
  // The contents must be on disk before the rename; otherwise a crash could leave the final name
  // on a file with missing data.
  if (!exportFlush(staging_, O_RDONLY | O_NOFOLLOW)) return std::unexpected(exportSystemError(errno));
  struct stat present {};
  const bool exists = ::lstat(destination_.c_str(), &present) == 0;
  // Both must agree: a file that has appeared where none was, or has gone, stops the export, as
  // does one with another device, inode or size. So a file put there during a long export is not
  // replaced unasked.
  if (exists != found_.has_value() ||
      (found_ && (present.st_dev != found_->device || present.st_ino != found_->inode ||
                  present.st_size != found_->size))) {
    return std::unexpected(MediaError{MediaErrorKind::fileSystem,
                                      QCoreApplication::translate("VideoEditorExport",
                                                                  "The export destination changed meanwhile.")});
  }
  // Replaces the destination in one step, so a reader finds the old file or the new one, not a
  // half-written one.
  if (::rename(staging_.c_str(), destination_.c_str()) != 0) return std::unexpected(exportSystemError(errno));
  // Makes the rename itself durable. If this fails an error is returned although the new file is
  // already in place.
  if (!exportFlush(destination_.parent_path(), O_RDONLY | O_DIRECTORY)) {
    return std::unexpected(exportSystemError(errno));
  }
  return {};
}

QString separateTrackFileName(const QString& trackName, qint64 index, const QString& fileExtension) {
  QString cleaned;
  cleaned.reserve(trackName.size());
  // Per code point, so a format character beyond the BMP is one unsafe character, not two units.
  for (const char32_t point : trackName.toUcs4()) {
    // Control and format characters, slashes, backslashes and colons each become a hyphen:
    // "Voice/Left" turns into "Voice-Left".
    const auto category = QChar::category(point);
    const bool unsafe = category == QChar::Other_Control || category == QChar::Other_Format || point == U'/' ||
                        point == U':' || point == U'\\';
    if (unsafe) {
      cleaned.append(QChar(u'-'));
    } else {
      cleaned.append(QString::fromUcs4(&point, 1));
    }
  }
  const auto isBlank = [](QChar character) {
    const auto category = character.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || (character >= QChar(0x0A) && character <= QChar(0x0D)) ||
           character == QChar(0x85);
  };
  // Trimming comes after the replacement, so a leading tab is by now a hyphen and stays, while
  // leading spaces go.
  qsizetype first = 0;
  qsizetype last = cleaned.size();
  while (first < last && isBlank(cleaned[first])) ++first;
  while (last > first && isBlank(cleaned[last - 1])) --last;
  QString name = cleaned.mid(first, last - first);
  if (name.isEmpty()) {
    name = QStringLiteral("Track");
  } else {
    // Counts characters as the reader sees them, so the cut at 80 does not split an emoji or a
    // letter from its accent. A shorter name runs out of boundaries first and is left whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    while (count < 80 && graphemes.toNextBoundary() >= 0) ++count;
    if (graphemes.position() >= 0 && count == 80) name.truncate(graphemes.position());
  }
  // The index counts from 0 and the name from 1: index 0, "Voice" and "wav" give "01-Voice.wav",
  // and index 99 starts with "100". Name and extension are filled in by one call, so a "%3" inside
  // a track name is not taken for a placeholder.
  return QStringLiteral("%1-%2.%3").arg(index + 1, 2, 10, QChar(u'0')).arg(name, fileExtension);
}

// Finds the silence after the last sound, not gaps between sounds. With a range of 0 to 10 seconds
// and audio up to 7, the result is 7 to 10; with no audio it is the whole range, and with audio up
// to the end there is none.
std::optional<MediaTimeRange> trailingSilentRange(const MediaComposition& composition, MediaTimeRange range) {
  MediaTime latest = range.start;
  for (const MediaCompositionTrack* track : composition.tracksOf(MediaTrackKind::audio)) {
    for (const auto& segment : track->segments) {
      if (segment.isEmpty()) continue;
      const MediaTime start = std::max(segment.targetRange.start, range.start);
      const MediaTime end = std::min(segment.targetRange.end(), range.end());
      // Segments are first cut to the range; one lying outside it ends up with no length and does
      // not count.
      if (start < end) latest = std::max(latest, end);
    }
  }
  if (latest >= range.end()) return std::nullopt;
  return MediaTimeRange{latest, range.end() - latest};
}

std::expected<std::filesystem::path, MediaError> writeSilence(const std::filesystem::path& folder, double seconds,
                                                              const std::atomic<bool>* cancelled) {
  // std::min would pass NaN through, so NaN is set to the limit here. Positive infinity also
  // becomes the limit; zero, negative values and negative infinity are refused below.
  const double length = std::isnan(seconds) ? exportSilenceLimitSeconds : std::min(seconds, exportSilenceLimitSeconds);
  if (!std::isfinite(length) || length <= 0) return std::unexpected(MediaError{MediaErrorKind::fileWriteUnknown, {}});
  constexpr int rate = 48'000;
  const auto frames = static_cast<std::int64_t>(std::ceil(length * rate));
  // Four bytes for each mono float sample, plus 65,536 bytes on top: one second reserves 192,000 +
  // 65,536 = 257,536.
  const std::int64_t bytes = frames * 4 + 65'536;
  auto prepared = preparedWorkingFolder(folder);
  if (!prepared) return std::unexpected(MediaError{MediaErrorKind::fileSystem, prepared.error().description});
  VideoEditorWorkingAudio& budget = sharedWorkingAudio();
  if (auto reserved = budget.reserve(bytes, *prepared); !reserved) {
    return std::unexpected(MediaError{MediaErrorKind::fileWriteOutOfSpace, reserved.error().description});
  }
  // Gives the reservation back on each return from here on, success included, so it covers only
  // the time of writing.
  struct Release {
    VideoEditorWorkingAudio& budget;
    std::int64_t bytes;
    ~Release() { budget.release(bytes); }
  } release{budget, bytes};
  auto created = createWorkingFile(*prepared, pcmWorkingPrefix, "caf");
  if (!created) return std::unexpected(MediaError{MediaErrorKind::fileSystem, created.error().description});
  ::close(created->descriptor);
  const QString path = QString::fromStdString(created->path.string());
  // For errors once the working file exists: removes it so that no partial file is left behind.
  const auto fail = [&](MediaError error) {
    QFile::remove(path);
    return std::unexpected(std::move(error));
  };
  MediaFileWriter::Options options;
  options.container = MediaContainer::caf;
  options.audio = MediaAudioEncoding{QStringLiteral("pcm_f32le"), rate, 1, 0};
  options.fastStart = false;
  auto writer = MediaFileWriter::create(path, options);
  if (!writer) return fail(writer.error());
  const std::vector<float> zeros(4'096, 0.0f);
  // Writes the same block of zeros again and again, with a shorter last one: 48,000 samples take
  // 11 full blocks and one of 2,944. Cancelling is noticed between blocks.
  for (std::int64_t left = frames; left > 0;) {
    if (cancelled && cancelled->load()) {
      (*writer)->cancel();
      return fail(MediaError{MediaErrorKind::cancelled, {}});
    }
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, 4'096));
    if (auto appended = (*writer)->appendAudio(std::span<const float>(zeros.data(), count)); !appended) {
      return fail(appended.error());
    }
    left -= static_cast<std::int64_t>(count);
  }
  // Catches a cancel that came during the last block, before finish() completes the file.
  if (cancelled && cancelled->load()) {
    (*writer)->cancel();
    return fail(MediaError{MediaErrorKind::cancelled, {}});
  }
  if (auto finished = (*writer)->finish(); !finished) return fail(finished.error());
  return created->path;
}

// The composition is held by reference across the waits and must outlive the task. Stopping or
// failing midway leaves the new track and the copies placed so far in it.
QCoro::Task<std::expected<void, MediaError>> fillWithSilence(MediaComposition& composition,
                                                             std::filesystem::path silence, MediaTimeRange range,
                                                             std::function<bool()> stopped) {
  const auto corrupt = [] { return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}}); };
  const QString silencePath = QString::fromStdString(silence.string());
  auto loading = MediaAsset::load(silencePath);
  auto asset = co_await loading;
  if (!asset) co_return std::unexpected(asset.error());
  const MediaTrack* source = asset->firstTrack(MediaTrackKind::audio);
  if (!source) co_return corrupt();
  const MediaTimeRange piece = source->timeRange;
  // A piece without length would not move the cursor, and the loop below would not end.
  if (piece.duration.value <= 0) co_return corrupt();
  int trackID = 1;
  // One above the highest number in use, or 1 for a composition without tracks numbered from 1 up.
  for (const auto& track : composition.tracks()) trackID = std::max(trackID, track.trackID + 1);
  composition.addTrack(MediaTrackKind::audio, trackID);
  int placed = 0;
  for (MediaTime cursor = range.start; cursor < range.end();) {
    if (stopped && stopped()) co_return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
    // Whole copies, then a shortened one: a 10-second piece over 25 seconds is laid as 10, 10 and
    // 5.
    const MediaTime length = std::min(piece.duration, range.end() - cursor);
    auto inserted = composition.insertTimeRange(trackID, *asset, source->streamIndex,
                                                MediaTimeRange{piece.start, length}, cursor);
    if (!inserted) co_return std::unexpected(inserted.error());
    cursor = cursor + length;
    // Hours of silence are thousands of copies: input is handled between them.
    if (++placed % videoEditorSegmentsPerYield == 0) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  }
  co_return std::expected<void, MediaError>{};
}

QCoro::Task<std::expected<void, MediaError>> appendExportAudioTails(MediaComposition& composition,
                                                                    std::set<int> trackIDs) {
  // Read once, before anything is added: a tail lengthens the composition, and a fresh reading
  // would start the next track's tail later than the first.
  const MediaTime end = composition.duration();
  // 150/600, a quarter of a second.
  const MediaTime tailLength{150, 600};
  for (const int trackID : trackIDs) {
    const MediaCompositionTrack* track = composition.track(trackID);
    if (!track) continue;
    // Searches from the back for the last segment with a source; a track that has none gets no
    // tail.
    const auto last = std::find_if(track->segments.rbegin(), track->segments.rend(),
                                   [](const MediaCompositionSegment& segment) { return !segment.isEmpty(); });
    if (last == track->segments.rend()) continue;
    // Copied out because the segments may change during the wait or the insertion.
    const QString path = last->sourcePath;
    const int stream = last->sourceStreamIndex;
    auto loading = MediaAsset::load(path);
    auto asset = co_await loading;
    if (!asset) co_return std::unexpected(asset.error());
    const auto found = std::find_if(asset->tracks.begin(), asset->tracks.end(), [stream](const MediaTrack& candidate) {
      return candidate.kind == MediaTrackKind::audio && candidate.streamIndex == stream;
    });
    if (found == asset->tracks.end()) continue;
    // Taken from the start of the source track, not from where the segment stopped, and shorter if
    // the source is: 0.1 seconds of audio gives a tail of 0.1.
    const MediaTimeRange tail{found->timeRange.start, std::min(found->timeRange.duration, tailLength)};
    auto inserted = composition.insertTimeRange(trackID, *asset, stream, tail, end);
    if (!inserted) co_return std::unexpected(inserted.error());
  }
  co_return std::expected<void, MediaError>{};
}

double exportProgressValue(double progress, bool onFirstPass, bool twoPass, int fileIndex, int fileCount) {
  // With two passes the first fills 0 to 0.95 and the second the remaining 0.05. Halfway through
  // the first pass of the second of two files: (0.475 + 1) / 2 = 0.7375.
  const double fraction = onFirstPass ? progress * (twoPass ? 0.95 : 1.0) : 0.95 + 0.05 * progress;
  return (fraction + fileIndex) / std::max(1, fileCount);
}

}  // namespace Orvanta
