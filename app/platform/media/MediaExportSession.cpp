/*
 * Exports a composition to a file, one run per session. State::run claims the session, refuses an
 * output that is also a source, clamps the range, and then either remuxes the source's streams or
 * composes and encodes. While encoding, ExportFramePrefetch composes pictures on its own thread
 * and the running thread feeds the writer with pictures and sound in step. The session and a
 * worker share State: progress, status and cancellation are atomics, the error sits behind a
 * mutex, and each result of a claimed run passes through State::finish.
 */
#include "app/platform/media/MediaExportSession.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <cmath>
#include <vector>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaCompositionFrames.h"
#include "app/platform/media/MediaMixdownReader.h"

Q_LOGGING_CATEGORY(mediaExportLog, "orvanta.media")

namespace Orvanta {

namespace {

using ExportResult = std::expected<void, MediaError>;

constexpr int exportSampleRate = 48'000;
constexpr int exportChannels = 2;
constexpr std::size_t exportAudioBlock = 4'096;
// The sources' decoders: the encoder is the slower side by far, and each
// frame thread FFmpeg would add (one a core and one more) keeps pictures of
// its own.
constexpr int exportDecoderThreads = 4;

MediaError exportCancelled() { return MediaError{MediaErrorKind::cancelled, {}}; }

// Cuts the fraction, then drops to the even number below, with 2 as the least: 1079.7 becomes
// 1078, and 0 becomes 2.
int exportEvenSide(double side) { return std::max(2, static_cast<int>(side) / 2 * 2); }

// Inside the box (turned upright for an upright picture), never enlarged,
// both sides even.
QSize exportFittedSize(QSize size, QSize box) {
  if (size.isEmpty()) return box;
  // A 1440x2560 picture turns a 1280x720 box into 720x1280, gets the scale 0.5 and comes out as
  // 720x1280. A 640x360 picture keeps its size, as the scale stops at 1.
  if (size.height() > size.width()) box.transpose();
  const double scale = std::min({1.0, static_cast<double>(box.width()) / size.width(),
                                 static_cast<double>(box.height()) / size.height()});
  return QSize(exportEvenSide(size.width() * scale), exportEvenSide(size.height() * scale));
}

MediaVideoEncoding exportH264(QSize renderSize, QSize box, MediaTime frameDuration) {
  MediaVideoEncoding video;
  video.encoder = QStringLiteral("libx264");
  video.size = exportFittedSize(renderSize, box);
  video.frameDuration = frameDuration;
  video.crf = 20;
  video.preset = QStringLiteral("medium");
  video.bt709 = true;
  if (frameDuration.value > 0) {
    // One keyframe about every two seconds: 2 / (1001/30000) is 59.94, so 60 frames. The check
    // above keeps a zero duration out of the division.
    video.keyframeInterval = std::max(1, static_cast<int>(std::lround(2.0 / frameDuration.seconds())));
  }
  return video;
}

MediaAudioEncoding exportAAC(std::int64_t bitRate) {
  MediaAudioEncoding audio;
  audio.encoder = QStringLiteral("aac");
  audio.sampleRate = exportSampleRate;
  audio.channels = exportChannels;
  audio.bitRate = bitRate;
  return audio;
}

// Resolves links and relative parts so that two spellings of one file compare equal. Qt gives an
// empty canonical path for a file that does not exist, such as a new output, and the absolute path
// stands in.
QString exportCanonical(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The one source and range every track plays, when the composition is a
// plain copy of part of one file.
struct ExportPassthroughSource {
  QString path;
  MediaTimeRange sourceRange;
  // One entry for each track that has a segment, in track order.
  std::vector<int> streams;
};

// The first track with a segment sets the path and range, and each later one must match them. Any
// edit that copying streams cannot express ends in featureUnsupported with the reason.
std::expected<ExportPassthroughSource, MediaError> exportPassthroughSource(const MediaComposition& composition) {
  const auto unsupported = [](const char* why) {
    return std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QString::fromLatin1(why)});
  };
  ExportPassthroughSource source;
  for (const MediaCompositionTrack& track : composition.tracks()) {
    if (track.segments.empty()) continue;
    if (track.segments.size() != 1 || track.segments.front().isEmpty()) {
      return unsupported("passthrough needs one source range per track");
    }
    const MediaCompositionSegment& segment = track.segments.front();
    // The segment must start at zero and last as long as its source: 5 s of source played over 10
    // s is a speed change and is turned down.
    if (segment.targetRange.start.value != 0 || segment.targetRange.duration != segment.sourceRange.duration) {
      return unsupported("passthrough cannot move or scale a range");
    }
    if (source.path.isEmpty()) {
      source.path = segment.sourcePath;
      source.sourceRange = segment.sourceRange;
    } else if (exportCanonical(source.path) != exportCanonical(segment.sourcePath) ||
               source.sourceRange != segment.sourceRange) {
      return unsupported("passthrough needs every track from the same range of one file");
    }
    source.streams.push_back(segment.sourceStreamIndex);
  }
  if (source.path.isEmpty()) return unsupported("nothing to export");
  return source;
}

// Composes the next few frames on a thread of its own while the caller
// encodes, so decoding and drawing overlap with the encoder's feeding.
class ExportFramePrefetch {
 public:
  // The worker holds `frames` and `cancelled` by reference, so both must outlive this object. As
  // `frames` serves one thread at a time, the caller must not ask it for pictures meanwhile.
  ExportFramePrefetch(MediaCompositionFrames& frames, MediaTime start, MediaTime step, std::int64_t count,
                      const std::atomic<bool>& cancelled)
      : worker_([this, &frames, start, step, count, &cancelled] {
          for (std::int64_t index = 0; index < count; ++index) {
            {
              std::unique_lock lock(mutex_);
              changed_.wait(lock, [this] { return stopping_ || ready_.size() < depth; });
              if (stopping_) return;
            }
            // Composed without the lock, so next() can take finished pictures meanwhile. The time
            // is start plus index times step, not a running sum, so no rounding builds up over a
            // long export.
            auto frame = frames.frame(start + MediaTime{step.value * index, step.timescale}, &cancelled);
            const bool failed = !frame;
            {
              std::lock_guard lock(mutex_);
              // An error is queued like a picture, so the caller meets it in order, after the good
              // frames before it.
              ready_.push_back(std::move(frame));
            }
            changed_.notify_all();
            if (failed || cancelled.load()) return;
          }
        }) {}

  // The worker may be waiting for room in the queue, and the jthread's own stop request does not
  // wake that wait; the flag and the notification do. A picture already being composed is finished
  // before the join returns.
  ~ExportFramePrefetch() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }

  // Blocks until a result is queued. Call it at most `count` times and not again after an error,
  // since the worker adds nothing after that.
  std::expected<MediaVideoFrame, MediaError> next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty(); });
    auto frame = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    // The pop made room, so this wakes a worker that stopped at a full queue.
    changed_.notify_all();
    return frame;
  }

 private:
  // Limits the memory held in pictures. Room is checked before composing, so the three include the
  // one being made.
  static constexpr std::size_t depth = 3;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::expected<MediaVideoFrame, MediaError>> ready_;
  bool stopping_ = false;
  // Last, so it starts after the members it uses and is joined before they go.
  std::jthread worker_;
};

}  // namespace

// A track left unset is not written: the M4A preset sets sound only, and passthrough sets neither,
// because run() sends it to the remuxer instead.
MediaExportSettings MediaExportSettings::forPreset(MediaExportPreset preset, QSize renderSize, MediaTime frameDuration) {
  MediaExportSettings settings;
  switch (preset) {
    case MediaExportPreset::video720p:
      settings.video = exportH264(renderSize, {1280, 720}, frameDuration);
      settings.audio = exportAAC(192'000);
      break;
    case MediaExportPreset::video1080p:
      settings.video = exportH264(renderSize, {1920, 1080}, frameDuration);
      settings.audio = exportAAC(192'000);
      break;
    case MediaExportPreset::video4K:
      settings.video = exportH264(renderSize, {3840, 2160}, frameDuration);
      settings.audio = exportAAC(192'000);
      break;
    case MediaExportPreset::hevcHighestQuality: {
      MediaVideoEncoding video;
      // No box applies here, so a picture larger than 4K keeps its size.
      video.encoder = QStringLiteral("libx265");
      // The render size as it is, but even, which 4:2:0 needs.
      video.size = QSize(exportEvenSide(renderSize.width()), exportEvenSide(renderSize.height()));
      video.frameDuration = frameDuration;
      video.crf = 23;
      video.preset = QStringLiteral("medium");
      video.bt709 = true;
      // Apple's players expect this tag for HEVC in MP4 and MOV files.
      video.codecTag = QStringLiteral("hvc1");
      settings.video = video;
      settings.audio = exportAAC(192'000);
      break;
    }
    case MediaExportPreset::appleM4A:
      settings.audio = exportAAC(256'000);
      break;
    case MediaExportPreset::passthrough:
      break;
  }
  return settings;
}

struct MediaExportSession::State {
  MediaComposition composition;
  std::optional<MediaVideoComposition> videoComposition;
  MediaAudioMix audioMix;
  Options options;

  std::atomic<float> progress{0};
  std::atomic<Status> status{Status::waiting};
  // Goes from false to true and never back, so a check that sees it set stays right.
  std::atomic<bool> cancelled{false};
  mutable std::mutex errorMutex;
  std::optional<MediaError> error;

  // Records the outcome. A failure after a cancel counts as cancelled, because stopping can
  // surface as some other error; a run that still succeeded stays completed.
  ExportResult finish(ExportResult result) {
    if (!result && cancelled.load()) result = std::unexpected(exportCancelled());
    if (result) {
      progress.store(1);
      status.store(Status::completed);
      return result;
    }
    {
      std::lock_guard lock(errorMutex);
      // Stored before the status changes, so a thread that sees failed or cancelled also finds the
      // error.
      error = result.error();
    }
    status.store(result.error().isCancellation() ? Status::cancelled : Status::failed);
    return result;
  }

  MediaTimeRange exportRange() const {
    const MediaTime length = composition.duration();
    MediaTimeRange range{MediaTime{0, mediaTimescale}, length};
    if (options.timeRange) {
      const MediaTime start = std::clamp(options.timeRange->start, range.start, length);
      // Clamping the end to no less than the start keeps the duration from going negative. Of a 10
      // s composition, 8 to 15 s becomes 8 to 10 s, while 12 to 15 s becomes an empty range at 10
      // s, which run() refuses.
      const MediaTime end = std::clamp(options.timeRange->end(), start, length);
      range = MediaTimeRange{start, end - start};
    }
    return range;
  }

  // Writes the range as new streams. Pictures lead, and after each one the sound is brought up to
  // the next picture's start; without pictures the sound loop near the end does all the work.
  ExportResult exportEncoded(MediaTimeRange range) {
    std::optional<MediaCompositionFrames> frames;
    MediaExportSettings settings;
    const bool hasVideo = !composition.tracksOf(MediaTrackKind::video).empty();
    const bool hasAudio = !composition.tracksOf(MediaTrackKind::audio).empty();
    if (hasVideo && options.preset != MediaExportPreset::appleM4A) {
      frames.emplace(composition, videoComposition, exportDecoderThreads);
      settings = MediaExportSettings::forPreset(options.preset, frames->renderSize(), frames->frameDuration());
    } else {
      // The frame duration only fills the parameter here, as the video settings are dropped on the
      // next line.
      settings = MediaExportSettings::forPreset(options.preset, {}, MediaTime{20'000, mediaTimescale});
      settings.video.reset();
    }
    if (!hasAudio) settings.audio.reset();
    if (!settings.video && !settings.audio) {
      return std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("nothing to export")});
    }
    std::optional<MediaMixdownReader> sound;
    if (settings.audio) {
      sound.emplace(composition, audioMix,
                    MediaMixdownReader::Options{exportSampleRate, exportChannels, exportAudioBlock});
      if (auto sought = sound->seek(range.start); !sought) return sought;
    }
    // From here on, `frames` being set means that a picture track is written.
    if (!settings.video) frames.reset();

    MediaFileWriter::Options writing;
    writing.container = options.container;
    writing.video = settings.video;
    writing.audio = settings.audio;
    writing.fastStart = options.fastStart;
    auto created = MediaFileWriter::create(options.outputPath, writing);
    if (!created) return std::unexpected(created.error());
    MediaFileWriter& writer = **created;

    // Samples are counted per channel: 2 s gives 96000, whatever the number of channels.
    const std::int64_t totalSamples =
        static_cast<std::int64_t>(std::llround(range.duration.seconds() * exportSampleRate));
    std::int64_t samplesWritten = 0;
    std::vector<float> block(exportAudioBlock * exportChannels);
    // Sound up to `untilSample`, so both tracks move forward together.
    const auto writeSound = [&](std::int64_t untilSample) -> ExportResult {
      if (!sound) return {};
      // The last picture can reach past the end of the range; the sound must not follow it there.
      untilSample = std::min(untilSample, totalSamples);
      while (samplesWritten < untilSample) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(untilSample - samplesWritten,
                                                                            exportAudioBlock));
        std::span<float> buffer(block.data(), wanted * exportChannels);
        auto read = sound->read(buffer);
        if (!read) return std::unexpected(read.error());
        // Past the composition's end the sound is silence.
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(*read * exportChannels), buffer.end(), 0.0f);
        if (auto appended = writer.appendAudio(buffer); !appended) return appended;
        samplesWritten += static_cast<std::int64_t>(wanted);
      }
      return {};
    };
    const auto stopped = [&]() -> ExportResult {
      writer.cancel();
      return std::unexpected(exportCancelled());
    };

    if (frames) {
      const MediaTime step = frames->frameDuration();
      // A part of a frame at the end gets a whole picture: at 1/25 s, 2.01 s gives 50.25 and so 51
      // frames. The small subtraction keeps floating-point noise just above 50 from adding a
      // frame, and even the shortest range gets one.
      const std::int64_t frameCount = std::max<std::int64_t>(
          1, static_cast<std::int64_t>(std::ceil(range.duration.seconds() / step.seconds() - 1e-9)));
      // Declared inside this block, so its thread is joined before the file is finished and before
      // `frames` goes away.
      ExportFramePrefetch prefetch(*frames, range.start, step, frameCount, cancelled);
      for (std::int64_t index = 0; index < frameCount; ++index) {
        if (cancelled.load()) return stopped();
        auto frame = prefetch.next();
        if (!frame) return cancelled.load() ? stopped() : std::unexpected(frame.error());
        // Output times count from zero, while the prefetch adds range.start to find the picture in
        // the composition.
        const MediaTime offset{step.value * index, step.timescale};
        if (auto appended = writer.appendVideo(frame->image, offset); !appended) return appended;
        // The frames' freed buffers stay in the allocator's arenas, every
        // thread's its own; given back every few frames, the export holds
        // little more than the encoder does.
        if (index % 8 == 7) malloc_trim(0);
        // At 1/25 s the first picture is followed by sound up to sample 1920, the second by sound
        // up to 3840.
        const MediaTime next{step.value * (index + 1), step.timescale};
        if (auto written = writeSound(static_cast<std::int64_t>(std::llround(next.seconds() * exportSampleRate)));
            !written) {
          return written;
        }
        // The extra one in the divisor keeps progress below 1 until finish() has a success to
        // report.
        progress.store(static_cast<float>(index + 1) / static_cast<float>(frameCount + 1));
      }
    }
    // Without sound nothing is left to write once the frames are in.
    while (sound && samplesWritten < totalSamples) {
      if (cancelled.load()) return stopped();
      // Sixteen blocks are 65536 samples, about 1.4 s of sound, between two looks at the cancel
      // flag.
      if (auto written = writeSound(samplesWritten + static_cast<std::int64_t>(exportAudioBlock) * 16); !written) {
        return written;
      }
      if (!frames) progress.store(static_cast<float>(samplesWritten) / static_cast<float>(totalSamples + 1));
    }
    if (cancelled.load()) return stopped();
    std::optional<MediaTime> videoEnd;
    // The last picture's step may run past the range, so the writer is given the exact end.
    if (frames) videoEnd = range.duration;
    return writer.finish(videoEnd);
  }

  // Works from the composition alone; the video composition and the audio mix are not applied,
  // since nothing is decoded.
  ExportResult exportPassthrough(MediaTimeRange range) {
    auto source = exportPassthroughSource(composition);
    if (!source) return std::unexpected(source.error());
    MediaRemuxer::Options remuxing;
    remuxing.container = options.container;
    remuxing.streams = source->streams;
    remuxing.fastStart = options.fastStart;
    const MediaTimeRange whole{MediaTime{0, mediaTimescale}, composition.duration()};
    if (range != whole || source->sourceRange.start.value != 0) {
      // Moves the range from composition time to source time: with a source range starting at 30
      // s, exporting 2 to 5 s cuts 3 s from 32 s on.
      remuxing.cut = MediaTimeRange{source->sourceRange.start + range.start, range.duration};
    }
    return MediaRemuxer::remux(source->path, options.outputPath, remuxing, &cancelled);
  }

  ExportResult run() {
    Status expected = Status::waiting;
    // Only one caller can move the status from waiting to exporting. A second call returns
    // directly, not through finish(), which would overwrite the first run's status and error.
    if (!status.compare_exchange_strong(expected, Status::exporting)) {
      return std::unexpected(MediaError{MediaErrorKind::fileWriteUnknown, QStringLiteral("the export already ran")});
    }
    if (cancelled.load()) return finish(std::unexpected(exportCancelled()));
    const QString output = exportCanonical(options.outputPath);
    for (const MediaCompositionTrack& track : composition.tracks()) {
      for (const MediaCompositionSegment& segment : track.segments) {
        // Writing to a file that is still being read would destroy the source, so this comes
        // before anything opens the output.
        if (!segment.isEmpty() && exportCanonical(segment.sourcePath) == output) {
          return finish(std::unexpected(MediaError{MediaErrorKind::fileWriteInvalidFileName, options.outputPath}));
        }
      }
    }
    const MediaTimeRange range = exportRange();
    if (range.isEmpty()) {
      return finish(std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("empty range")}));
    }
    if (options.preset == MediaExportPreset::passthrough) return finish(exportPassthrough(range));
    return finish(exportEncoded(range));
  }
};

MediaExportSession::MediaExportSession(MediaComposition composition,
                                       std::optional<MediaVideoComposition> videoComposition, MediaAudioMix audioMix,
                                       Options options)
    : state_(std::make_shared<State>()) {
  state_->composition = std::move(composition);
  state_->videoComposition = std::move(videoComposition);
  state_->audioMix = std::move(audioMix);
  state_->options = std::move(options);
}

// A run still going on a worker holds the state; it stops and removes its file.
MediaExportSession::~MediaExportSession() { state_->cancelled.store(true); }

std::expected<void, MediaError> MediaExportSession::run() { return state_->run(); }

QCoro::Task<std::expected<void, MediaError>> MediaExportSession::exportAsynchronously() {
  // The lambda owns a share of the state, so the session may be destroyed while the work runs.
  // After the await no member is touched for the same reason.
  ThreadPoolWork<ExportResult> work{[state = state_] { return state->run(); }};
  ExportResult result = co_await work;
  co_return ExportResult(result);
}

float MediaExportSession::progress() const { return state_->progress.load(); }
MediaExportSession::Status MediaExportSession::status() const { return state_->status.load(); }

std::optional<MediaError> MediaExportSession::error() const {
  // The error is not atomic, and a worker may be storing it in finish(), so the copy is made under
  // the lock.
  std::lock_guard lock(state_->errorMutex);
  return state_->error;
}

// Only raises the flag and returns at once; the status changes when the run next checks it and
// finishes.
void MediaExportSession::cancel() { state_->cancelled.store(true); }

}  // namespace Orvanta
