/*
 * Writes a backwards copy of a media file into the working folder and returns its URL.
 * reverseMedia probes the source, reserves an upper bound of bytes, then appends the pictures
 * window by window from the end, and after them the sound in chunks read from a temporary PCM
 * copy. Small guard objects own the partial movie, the PCM copy and the reservation, so a plain
 * return at any step cleans up. The movie survives only once its guard's keep flag is set as the
 * last step. makeReversedMedia runs the same call on the thread pool.
 */
#include "app/media-editor/pipeline/VideoEditorReversal.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

constexpr std::int64_t reversalWindowBytes = 67'108'864;
// Two more than the largest window of 24, which leaves a little slack when frames lie closer
// together than the average rate suggests.
constexpr std::size_t reversalMostFrames = 26;
constexpr std::size_t reversalAudioChunk = 4096;

MediaError reversalSpaceError(const VideoEditorArchiveError& error) { return {MediaErrorKind::fileSystem, error.description}; }

// Removes a scratch or partial file unless it was handed out.
struct ReversalFile {
  std::filesystem::path path;
  // Set for the finished movie alone; the PCM copy leaves it false and is removed on success too.
  bool keep = false;
  ~ReversalFile() {
    std::error_code ignored;
    if (!keep && !path.empty()) std::filesystem::remove(path, ignored);
  }
};

// Gives the reserved bytes back on whichever return ends the call, success included. It holds a
// reference, so the budget must outlive it.
struct ReversalReservation {
  VideoEditorWorkingAudio& budget;
  std::int64_t bytes;
  ~ReversalReservation() { budget.release(bytes); }
};

// At most every 0.1 s, counted from when the last value was handed on,
// and always the last value. One throttle serves both halves.
class ReversalProgress {
 public:
  // Keeps a reference to the caller's callback rather than a copy, so this object must not outlive
  // it.
  explicit ReversalProgress(const VideoEditorProgress& report) : report_(report) { clock_.start(); }
  void operator()(double value, bool force = false) {
    if (!report_) return;
    // started_ lets the first value through at once, although the clock has been running since
    // construction.
    if (!force && started_ && clock_.elapsed() < 100) return;
    clock_.restart();
    started_ = true;
    report_(std::clamp(value, 0.0, 1.0));
  }

 private:
  const VideoEditorProgress& report_;
  QElapsedTimer clock_;
  bool started_ = false;
};

}  // namespace

// A 1920x1080 picture has 2,073,600 pixels, or 8,294,400 bytes, so 67,108,864 / 8,294,400 gives 8
// frames; 3840x2160 gives 2. The first test also keeps a pixel count of zero away from the
// division.
int reversalWindowFrames(std::int64_t pixels) {
  if (pixels <= 699'050) return 24;
  if (pixels > 16'777'216) return 1;
  return int(std::clamp<std::int64_t>(reversalWindowBytes / (4 * pixels), 1, 24));
}

// At 30 fps, 1920x1080 gives 30 x 2,073,600 x 0.12 = 7,464,960 bit/s, and a source at 12,000,000
// raises it to that. 640x360 gives 829,440, which is lifted to the 1,000,000 floor.
std::int64_t reversalBitRate(double fps, std::int64_t pixels, std::int64_t sourceBitRate) {
  const double raw = fps * double(pixels) * 0.12;
  const double chosen = std::max(raw, double(sourceBitRate));
  if (chosen < 1'000'000) return 1'000'000;
  return std::int64_t(std::min(chosen, 200'000'000.0));
}

std::expected<QUrl, MediaError> reverseMedia(const VideoEditorReversalRequest& request,
                                             const VideoEditorProgress& progress, std::stop_token stop) {
  const MediaError cancelled{MediaErrorKind::cancelled, {}};
  if (stop.stop_requested()) return std::unexpected(cancelled);
  const QString source = request.source.toLocalFile();
  auto asset = MediaAsset::probe(source);
  if (!asset) return std::unexpected(asset.error());
  // Stays null when sound alone is asked for, and every later picture step tests this pointer. The
  // audio track is looked up in both cases, so a reversed movie carries its sound when there is
  // some.
  const MediaTrack* video = request.video ? asset->firstTrack(MediaTrackKind::video) : nullptr;
  const MediaTrack* audio = asset->firstTrack(MediaTrackKind::audio);
  // Reversing pictures needs pictures; reversing sound alone needs sound.
  if ((request.video && video == nullptr) || (!request.video && audio == nullptr)) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
  }
  // The clip's whole length (its source duration): a picture that ends before
  // its sound is held over the rest, and times count from the asset's 0.
  const double duration = asset->duration.seconds();
  if (!std::isfinite(duration) || duration <= 0) return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});

  auto folder = preparedWorkingFolder(request.folder);
  if (!folder) return std::unexpected(MediaError{MediaErrorKind::fileSystem, folder.error().description});
  VideoEditorWorkingAudio& budget = request.budget ? *request.budget : sharedWorkingAudio();

  MediaFileWriter::Options options;
  options.container = MediaContainer::mov;
  double fps = 30;
  int windowFrames = 24;
  // Starts from 1 MiB of headroom for the container; the picture and sound parts are added below.
  // The sum serves as the reservation and also as the limit the written file is checked against.
  double reservation = 1'048'576;
  if (video) {
    const int width = std::abs(video->naturalSize.width());
    const int height = std::abs(video->naturalSize.height());
    if (width < 1 || width > 8192 || height < 1 || height > 8192) {
      return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
    }
    // A missing, NaN or non-positive rate becomes 30. The clamp that follows keeps the window
    // length and the frame duration, both divided by fps, finite.
    fps = std::isfinite(video->nominalFrameRate) && video->nominalFrameRate > 0 ? video->nominalFrameRate : 30;
    fps = std::clamp(fps, 1.0, 240.0);
    const std::int64_t pixels = std::int64_t(width) * height;
    windowFrames = reversalWindowFrames(pixels);
    const std::int64_t bitRate = reversalBitRate(fps, pixels, video->bitRate);
    // Half as much again as the nominal bit rate needs, since an encoder can overshoot it: 10 s at
    // 7,464,960 bit/s reserves 13,996,800 bytes.
    reservation += duration * double(bitRate) / 8 * 1.5;
    MediaVideoEncoding encoding;
    encoding.encoder = QStringLiteral("libx265");
    // A working file at a generous bit rate: speed over compression.
    encoding.preset = QStringLiteral("veryfast");
    encoding.size = QSize(width, height);
    encoding.frameDuration = MediaTime::fromSeconds(1.0 / fps);
    encoding.bitRate = bitRate;
    encoding.codecTag = QStringLiteral("hvc1");
    encoding.preferredTransform = video->preferredTransform;
    encoding.allowsFrameReordering = false;
    // The source's own matrix: frames come out of the reader in it.
    encoding.bt709 = video->colorMatrix != MediaColorMatrix::bt601;
    options.video = encoding;
  }
  const int rate = audio ? audio->sampleRate : 0;
  const int channels = audio ? audio->channelCount : 0;
  // Counted from the whole movie's duration, not the audio track's, so the reversed sound covers
  // the same span as the pictures. A duration that rounds to no sample frame at all is refused on
  // the next line.
  const std::int64_t total = audio ? std::llround(duration * rate) : 0;
  if (audio && total < 1) return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
  if (audio) {
    // The reversed sound in the movie; the working copy it is read from
    // reserves its own bytes when it is made.
    reservation += double(total) * channels * 4 + 65'536;
    options.audio = MediaAudioEncoding{QStringLiteral("pcm_f32le"), rate, channels, 0};
  }
  const auto bytes = std::int64_t(std::ceil(reservation));
  // Reserved before any file exists. The guard is created only after success, so a refused
  // reservation is not released by mistake.
  if (auto reserved = budget.reserve(bytes, *folder); !reserved) return std::unexpected(reversalSpaceError(reserved.error()));
  ReversalReservation held{budget, bytes};
  ReversalProgress report(progress);
  // The pictures go in whole, then the sound: the file holds each track in
  // one run.
  options.interleaves = false;

  // The sound from a PCM copy, which seeks exactly at any frame; made once
  // the pictures are done.
  ReversalFile soundCopy;
  // Declared after soundCopy, so it is destroyed first and the reader lets go of the PCM file
  // before that file is removed. The writer and the movie guard below stand in the same order for
  // the same reason.
  std::unique_ptr<AudioSampleReader> sound;
  std::int64_t soundStart = 0;
  std::int64_t soundEnd = 0;
  std::int64_t soundFirstFrame = 0;

  // The call hands back an open descriptor as well as the path. The descriptor is closed straight
  // away because the writer is given the path.
  auto file = createWorkingFile(*folder, reverseWorkingPrefix, "mov");
  if (!file) return std::unexpected(MediaError{MediaErrorKind::fileSystem, file.error().description});
  ::close(file->descriptor);
  ReversalFile movie{file->path};
  auto writer = MediaFileWriter::create(QString::fromStdString(file->path.string()), options);
  if (!writer) return std::unexpected(writer.error());

  // Output sound frame j is timeline frame total - 1 - j.
  std::int64_t soundWritten = 0;
  // max keeps the buffer from having zero size when there is no audio track and channels is 0.
  std::vector<float> chunk(reversalAudioChunk * std::size_t(std::max(channels, 1)));
  std::vector<float> block;
  // Progress: the pictures take 0 to 0.8 when sound follows them, or all of
  // it without; the sound after them 0.8 to 0.95; sound alone 0 to 1.
  const double pictureShare = audio ? 0.8 : 1.0;
  // Captures by reference: sound, soundStart, soundEnd and soundFirstFrame still hold placeholders
  // here and must be set before the call.
  const auto writeSound = [&]() -> std::expected<void, MediaError> {
    while (soundWritten < total) {
      if (stop.stop_requested()) return std::unexpected(cancelled);
      const auto count = std::int64_t(std::min<std::int64_t>(total - soundWritten, std::int64_t(reversalAudioChunk)));
      // With a total of 10,000 the chunks cover timeline frames 9999 down to 5904, then 5903 to
      // 1808, then a last short one of 1807 to 0.
      const std::int64_t highest = total - 1 - soundWritten;
      const std::int64_t lowest = highest - count + 1;
      // Zeroed first, so frames outside soundStart..soundEnd stay silent. A chunk lying wholly
      // outside skips the read and is appended as silence.
      std::fill(chunk.begin(), chunk.begin() + count * channels, 0.0F);
      const std::int64_t from = std::max(lowest, soundStart);
      const std::int64_t to = std::min(highest + 1, soundEnd);
      if (from < to) {
        // Translates a timeline frame into the copy's own numbering: with soundStart 4800 and
        // soundFirstFrame 0, timeline frame 5904 is frame 1104 of the copy.
        if (auto sought = sound->seek(MediaTime{soundFirstFrame + from - soundStart, rate}); !sought) {
          return std::unexpected(sought.error());
        }
        block.assign(std::size_t(to - from) * std::size_t(channels), 0.0F);
        std::size_t filled = 0;
        // A read may deliver less than was asked, so it repeats until the block is full or the
        // copy ends. read counts frames while filled counts samples, hence the multiplication by
        // channels.
        while (filled < block.size()) {
          auto frames = sound->read(std::span<float>(block).subspan(filled));
          if (!frames) return std::unexpected(frames.error());
          if (*frames == 0) break;
          filled += *frames * std::size_t(channels);
        }
        // A copy shorter than its own track is damaged, not silent.
        if (filled != block.size()) return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
        for (std::int64_t frame = from; frame < to; ++frame) {
          // Mirrors the frame order while the samples within a frame keep their channel order:
          // frame highest goes to position 0, and frame lowest to count - 1.
          const std::int64_t out = highest - frame;
          std::copy_n(block.begin() + (frame - from) * channels, channels, chunk.begin() + out * channels);
        }
      }
      if (auto appended = (*writer)->appendAudio(std::span<const float>(chunk.data(), std::size_t(count * channels)));
          !appended) {
        return std::unexpected(appended.error());
      }
      soundWritten += count;
      const double written = double(soundWritten) / double(std::max<std::int64_t>(total, 1));
      report(video ? 0.8 + 0.15 * written : written);
    }
    return {};
  };

  if (video) {
    auto opened = VideoFrameReader::open(source, {video->streamIndex, {}, 0});
    if (!opened) return std::unexpected(opened.error());
    VideoFrameReader& frames = **opened;
    const double windowLength = double(windowFrames) / fps;
    // Normally 64 MiB, but raised to one whole picture plus 1 MiB when that is larger, so a
    // one-frame window of a very large picture still passes.
    const std::int64_t byteLimit = std::max<std::int64_t>(reversalWindowBytes,
                                                          4LL * options.video->size.width() * options.video->size.height() +
                                                              1'048'576);
    // end is the upper edge of the current window and moves towards 0. previous is the source time
    // of the frame written last, and it carries over from window to window so the output times
    // join up.
    double end = duration;
    double previous = duration;
    std::int64_t framesWritten = 0;
    std::vector<std::pair<double, QImage>> window;
    while (end > 0) {
      if (stop.stop_requested()) return std::unexpected(cancelled);
      const double start = std::max(end - windowLength, 0.0);
      if (auto sought = frames.seek(MediaTime::fromSeconds(start)); !sought) {
        return std::unexpected(sought.error());
      }
      window.clear();
      std::int64_t windowBytes = 0;
      for (;;) {
        if (stop.stop_requested()) return std::unexpected(cancelled);
        auto next = frames.next();
        if (!next) return std::unexpected(next.error());
        if (!*next) break;
        const double time = (*next)->time.seconds();
        // Both edges are shifted by the same microsecond, so a frame on a boundary falls into
        // exactly one window despite rounding. Frames from before start, decoded because a seek
        // can land earlier, are skipped here and belong to a later pass. A NaN time passes this
        // test and is dropped by the next.
        if (time >= end - 0.000001) break;
        if (!std::isfinite(time) || time < start - 0.000001) continue;
        windowBytes += std::int64_t((*next)->image.bytesPerLine()) * (*next)->image.height();
        // Checked before the frame is stored, so a 27th frame or one that crosses the byte limit
        // ends the call instead of growing the window.
        if (window.size() >= reversalMostFrames || windowBytes > byteLimit) {
          return std::unexpected(MediaError{
              MediaErrorKind::featureUnsupported,
              QCoreApplication::translate("VideoEditor", "This clip exceeds the reverse frame buffer limit.")});
        }
        window.emplace_back(time, std::move((*next)->image));
      }
      std::ranges::stable_sort(window, [](const auto& a, const auto& b) { return a.first > b.first; });
      for (auto& [time, image] : window) {
        // A frame is shown from where its successor began, mirrored. With a duration of 1 and
        // frames at 0, 0.25, 0.5 and 0.75, the frame from 0.75 goes to 0, 0.5 to 0.25, 0.25 to 0.5
        // and 0 to 0.75. The first one written lands on 0 and so also fills any stretch after the
        // last picture.
        const MediaTime at = MediaTime::fromSeconds(std::max(duration - previous, 0.0));
        if (auto appended = (*writer)->appendVideo(image, at); !appended) return std::unexpected(appended.error());
        previous = time;
      }
      framesWritten += std::int64_t(window.size());
      // Moves on even if the window held no frame; previous is then unchanged, and the frame
      // written last simply stays up longer.
      end = start;
      report(pictureShare * (1 - end / duration));
      std::error_code sizeError;
      const auto size = std::filesystem::file_size(movie.path, sizeError);
      // Stops an oversized movie early instead of after the whole encode. A failed size query is
      // tolerated here, but the final check treats it as an error.
      if (!sizeError && std::int64_t(size) > bytes) {
        return std::unexpected(reversalSpaceError(VideoEditorWorkingAudio::workingSpaceError()));
      }
    }
    // No window held a frame: a movie of no pictures is no reversed clip.
    if (framesWritten == 0) return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
  }
  if (audio) {
    // stereo is false so the copy keeps the source's channel count, which the writer's options and
    // the chunk arithmetic were set up with. It draws on the same budget, on top of the bytes held
    // here.
    VideoEditorWorkingCopyRequest copyRequest{request.source, false, *folder, &budget};
    auto copy = writeWorkingCopy(copyRequest, {}, stop);
    if (!copy) return std::unexpected(copy.error());
    // Handed to the guard before the copy is opened, so a failed open removes it as well.
    soundCopy.path = copy->toLocalFile().toStdString();
    auto opened = AudioSampleReader::open(copy->toLocalFile(), {});
    if (!opened) return std::unexpected(opened.error());
    sound = std::move(*opened);
    const double offset = audio->timeRange.start.seconds();
    soundStart = std::max<std::int64_t>(std::llround(offset * rate), 0);
    // Cut at total because the sound may run past the movie's duration: at 48,000 Hz, a copy of
    // 96,000 frames starting at 4800 ends at 100,800 or at total, whichever is lower.
    soundEnd = std::min(soundStart + sound->track().timeRange.duration.convertedTo(rate).value, total);
    soundFirstFrame = sound->track().timeRange.start.convertedTo(rate).value;
    if (auto written = writeSound(); !written) return std::unexpected(written.error());
  }
  if (stop.stop_requested()) return std::unexpected(cancelled);
  // The last picture has no follower to mark its end, so the movie's full duration is passed
  // along. Sound alone needs no such end.
  if (auto finished = (*writer)->finish(video ? std::optional<MediaTime>(MediaTime::fromSeconds(duration)) : std::nullopt);
      !finished) {
    return std::unexpected(finished.error());
  }
  if (stop.stop_requested()) return std::unexpected(cancelled);
  // The finished file, index included, still within what was reserved.
  std::error_code sizeError;
  const auto finalSize = std::filesystem::file_size(movie.path, sizeError);
  if (sizeError) return std::unexpected(MediaError{MediaErrorKind::fileSystem, QString::fromStdString(sizeError.message())});
  if (std::int64_t(finalSize) > bytes) return std::unexpected(reversalSpaceError(VideoEditorWorkingAudio::workingSpaceError()));
  // Forced, since the previous report may be less than 0.1 s old and the final 1 would otherwise
  // be dropped.
  report(1.0, true);
  if (auto kept = keepWorkingFilePrivate(movie.path); !kept) {
    return std::unexpected(MediaError{MediaErrorKind::fileSystem, kept.error().description});
  }
  // Set after the last step that can fail; any earlier return leaves it false and the file is
  // removed.
  movie.keep = true;
  return QUrl::fromLocalFile(QString::fromStdString(movie.path.string()));
}

QCoro::Task<std::expected<QUrl, MediaError>> makeReversedMedia(VideoEditorReversalRequest request,
                                                               VideoEditorProgress progress, std::stop_token stop) {
  // The lambda copies the request, the callback and the stop token, so the work doesn't depend on
  // this frame's parameters. request.budget is copied as a bare pointer, so a caller's own budget
  // must outlive the work.
  ThreadPoolWork<std::expected<QUrl, MediaError>> work{
      [request, progress, stop] { return reverseMedia(request, progress, stop); }};
  auto reversed = co_await work;
  co_return reversed;
}

}  // namespace Orvanta
