/*
 * Copies the audio of a media file into a working file of 32-bit float PCM and keeps track of who
 * still uses such files. `writeWorkingCopy` probes the source, reserves the estimated space and
 * then copies in chunks, while `makeWorkingCopy` runs the same work on a thread pool.
 * `VideoEditorPreparedAudio` holds a count on a local file for as long as it lives, and
 * `VideoEditorMediaTable` finds living holders by key without keeping them alive.
 */
#include "app/media-editor/pipeline/VideoEditorPreparedAudio.h"

#include <unistd.h>

#include <QElapsedTimer>

#include <cmath>
#include <vector>

#include "app/media-editor/projects/VideoEditorLiveFiles.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

// For stereo this makes a buffer of 8192 floats, or 32 KiB.
constexpr std::size_t workingCopyChunkFrames = 4096;

MediaError workingSpaceMediaError(const VideoEditorArchiveError& error) {
  return {MediaErrorKind::fileSystem, error.description};
}

// Gives the reservation back on every path.
struct WorkingReservation {
  VideoEditorWorkingAudio& budget;
  std::int64_t bytes;
  ~WorkingReservation() { budget.release(bytes); }
};

}  // namespace

VideoEditorPreparedAudio::VideoEditorPreparedAudio(QUrl url, bool temporary)
    : url_(std::move(url)), temporary_(temporary) {
  if (!url_.isLocalFile()) return;
  // The resolved path is stored so that the destructor releases exactly the name that was
  // acquired. For a URL that isn't local it stays empty, and the destructor then does nothing.
  counted_ = VideoEditorLiveFiles::resolved(url_.toLocalFile().toStdString());
  VideoEditorLiveFiles::shared().acquire(counted_);
}

VideoEditorPreparedAudio::~VideoEditorPreparedAudio() {
  if (counted_.empty()) return;
  // Deletion is passed to the count as a callback, not done outright, because other objects may
  // hold the same file. The callback captures `this`, so it is valid only while this call runs.
  VideoEditorLiveFiles::shared().release(counted_, [this] {
    if (!temporary_) return;
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove(url_.toLocalFile().toStdString(), ignored);
  });
}

VideoEditorMediaTable& VideoEditorMediaTable::shared() {
  static VideoEditorMediaTable table;
  return table;
}

VideoEditorPreparedAudioHandle VideoEditorMediaTable::find(const QString& key) {
  std::lock_guard guard(lock_);
  const auto found = entries_.find(key.toStdString());
  if (found == entries_.end()) return nullptr;
  // Turns the weak entry into an owning handle in one step, so the object can't vanish between the
  // check and the return. A dead entry is erased on the way and reads as not found.
  auto media = found->second.lock();
  if (!media) entries_.erase(found);
  return media;
}

void VideoEditorMediaTable::store(const QString& key, const VideoEditorPreparedAudioHandle& media) {
  std::lock_guard guard(lock_);
  // Entries whose file went are dropped as the table is written.
  std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
  // An existing entry under the same key is replaced.
  entries_[key.toStdString()] = media;
}

VideoEditorWorkingAudio& sharedWorkingAudio() {
  static VideoEditorWorkingAudio budget;
  return budget;
}

double workingCopyEstimate(int channels, int sampleRate, double seconds) {
  // Four bytes per float sample plus a fixed allowance of 65536: 10 s of stereo at 48000 Hz gives
  // 3,840,000 + 65,536 = 3,905,536 bytes.
  return std::ceil(double(channels) * double(sampleRate) * seconds * 4.0) + 65536.0;
}

std::expected<QUrl, MediaError> writeWorkingCopy(const VideoEditorWorkingCopyRequest& request,
                                                 const VideoEditorProgress& progress, std::stop_token stop) {
  const MediaError cancelled{MediaErrorKind::cancelled, {}};
  if (stop.stop_requested()) return std::unexpected(cancelled);
  const QString source = request.source.toLocalFile();
  auto asset = MediaAsset::probe(source);
  if (!asset) return std::unexpected(asset.error());
  const MediaTrack* track = asset->firstTrack(MediaTrackKind::audio);
  if (track == nullptr || track->sampleRate <= 0 || track->channelCount <= 0) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
  }
  const int channels = request.stereo ? 2 : track->channelCount;
  const int rate = track->sampleRate;
  const double estimate = workingCopyEstimate(channels, rate, asset->duration.seconds());
  // Checked while still a double, because converting a NaN or an out-of-range value to an integer
  // below would be undefined.
  if (!std::isfinite(estimate) || estimate <= 0 || estimate > double(VideoEditorWorkingAudio::largestFile)) {
    return std::unexpected(workingSpaceMediaError(VideoEditorWorkingAudio::workingSpaceError()));
  }
  auto folder = preparedWorkingFolder(request.folder);
  if (!folder) return std::unexpected(MediaError{MediaErrorKind::fileSystem, folder.error().description});
  VideoEditorWorkingAudio& budget = request.budget ? *request.budget : sharedWorkingAudio();
  const auto bytes = std::int64_t(estimate);
  if (auto reserved = budget.reserve(bytes, *folder); !reserved) {
    return std::unexpected(workingSpaceMediaError(reserved.error()));
  }
  // Declared before the file's guard, so on failure the file is removed first and its bytes are
  // given back afterwards. Success gives them back too: the reservation covers only the time of
  // writing.
  WorkingReservation reservation{budget, bytes};

  // Reader and writer get the same rate and channel count, so a reduction to stereo happens while
  // reading and the samples are passed on as they come.
  auto reader = AudioSampleReader::open(source, {track->streamIndex, rate, channels, 0});
  if (!reader) return std::unexpected(reader.error());
  // Creating the file claims its name. The writer opens it by path, so the descriptor returned
  // here is closed at once.
  auto file = createWorkingFile(*folder, pcmWorkingPrefix, "caf");
  if (!file) return std::unexpected(MediaError{MediaErrorKind::fileSystem, file.error().description});
  ::close(file->descriptor);
  const QString destination = QString::fromStdString(file->path.string());
  // The named file is ours until the copy is handed out.
  struct Removal {
    std::filesystem::path path;
    bool keep = false;
    ~Removal() {
      std::error_code ignored;
      if (!keep) std::filesystem::remove(path, ignored);
    }
  } removal{file->path};

  MediaFileWriter::Options options;
  options.container = MediaContainer::caf;
  options.audio = MediaAudioEncoding{QStringLiteral("pcm_f32le"), rate, channels, 0};
  auto writer = MediaFileWriter::create(destination, options);
  if (!writer) return std::unexpected(writer.error());

  std::vector<float> chunk(workingCopyChunkFrames * std::size_t(channels));
  double written = 0;
  QElapsedTimer sinceReport;
  sinceReport.start();
  bool reportedOnce = false;
  for (;;) {
    if (stop.stop_requested()) return std::unexpected(cancelled);
    auto frames = (*reader)->read(chunk);
    if (!frames) return std::unexpected(frames.error());
    // Zero frames marks the end of the stream, not an error.
    if (*frames == 0) break;
    const std::size_t samples = *frames * std::size_t(channels);
    written += double(samples * sizeof(float));
    // The estimate is the most this copy may take, also where the
    // container's length was short of its stream's.
    if (written > estimate) {
      return std::unexpected(workingSpaceMediaError(VideoEditorWorkingAudio::workingSpaceError()));
    }
    if (auto appended = (*writer)->appendAudio(std::span<const float>(chunk.data(), samples)); !appended) {
      return std::unexpected(appended.error());
    }
    // The first chunk reports at once, later ones at least 100 ms apart. The cap of 0.99 reserves
    // 1.0 for a copy that is finished and kept.
    if (progress && (!reportedOnce || sinceReport.elapsed() >= 100)) {
      progress(std::min(written / estimate, 0.99));
      sinceReport.restart();
      reportedOnce = true;
    }
  }
  if (auto finished = (*writer)->finish(); !finished) return std::unexpected(finished.error());
  if (auto kept = keepWorkingFilePrivate(file->path); !kept) {
    return std::unexpected(MediaError{MediaErrorKind::fileSystem, kept.error().description});
  }
  // The last point at which a stop discards the copy. After `keep` is set, the file belongs to the
  // caller.
  if (stop.stop_requested()) return std::unexpected(cancelled);
  if (progress) progress(1.0);
  removal.keep = true;
  return QUrl::fromLocalFile(destination);
}

// The parameters are taken by value because a coroutine may resume after the caller's own objects
// are gone. The lambda holds copies for the pool thread for the same reason.
QCoro::Task<std::expected<QUrl, MediaError>> makeWorkingCopy(VideoEditorWorkingCopyRequest request,
                                                             VideoEditorProgress progress, std::stop_token stop) {
  ThreadPoolWork<std::expected<QUrl, MediaError>> work{
      [request, progress, stop] { return writeWorkingCopy(request, progress, stop); }};
  auto copy = co_await work;
  co_return copy;
}

}  // namespace Orvanta
