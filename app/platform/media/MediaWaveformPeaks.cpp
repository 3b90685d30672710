/*
 * Each point becomes a frame number, its window is cut from a sliding buffer of decoded frames,
 * and the raw peaks are scaled together once the last one is known. The buffer, its start, the
 * reader's position and the end flag describe one state and have to change together.
 * loadAudioWaveformPeaks() runs the same blocking function as a pool task and looks at the stop
 * token on both sides of the wait.
 */
#include "app/platform/media/MediaWaveformPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

constexpr std::int64_t waveformWindowFrames = 512;

std::unexpected<MediaError> waveformCancelled() { return std::unexpected(MediaError{MediaErrorKind::cancelled, {}}); }

}  // namespace

std::expected<std::vector<float>, MediaError> audioWaveformPeaks(const QString& path, int count,
                                                                 const std::optional<std::vector<double>>& times,
                                                                 std::stop_token stop) {
  if (stop.stop_requested()) return waveformCancelled();
  auto opened = AudioSampleReader::open(path, {});
  if (!opened) return std::unexpected(opened.error());
  AudioSampleReader& reader = **opened;
  const int rate = reader.sampleRate();
  const int channels = reader.channels();
  const MediaTimeRange range = reader.track().timeRange;
  const std::int64_t length = rate > 0 ? range.duration.convertedTo(rate).value : 0;
  // The count is checked even when times are given, so a caller passing times still needs a count
  // of at least 1.
  if (length < 1 || count < 1 || channels < 1) return std::vector<float>{};
  // Positions below count from the start of the track; this offset is added only when seeking.
  const std::int64_t firstFrame = range.start.convertedTo(rate).value;

  const std::size_t points = times ? times->size() : std::size_t(count);
  std::vector<float> peaks(points, 0.0F);
  // Points close together (a detail window has one every 10 ms) are read by
  // decoding forward from the previous window; only a point behind it or
  // further ahead than a seek's preroll costs a seek.
  const std::int64_t forwardLimit = std::max<std::int64_t>(rate / 2, waveformWindowFrames);
  const std::size_t width = std::size_t(channels);
  // Decoded frames from `bufferStart` up to `position`, the reader's next frame.
  std::vector<float> buffer;
  std::vector<float> chunk(std::size_t(waveformWindowFrames) * width);
  std::int64_t bufferStart = 0;
  // Negative until the first seek, which it forces for the first point.
  std::int64_t position = -1;
  bool atEnd = false;
  auto readChunk = [&](std::int64_t frames) -> std::expected<std::size_t, MediaError> {
    const std::size_t asked = std::size_t(std::min<std::int64_t>(frames, waveformWindowFrames));
    auto read = reader.read(std::span<float>(chunk).first(asked * width));
    if (!read) return std::unexpected(read.error());
    // A read of nothing is the end of the track; without this flag the loops below would not stop
    // there.
    if (*read == 0) atEnd = true;
    position += std::int64_t(*read);
    return *read;
  };
  for (std::size_t index = 0; index < points; ++index) {
    if (stop.stop_requested()) return waveformCancelled();
    // Points sit in the middle of equal slices: 4 points over 48000 frames have their centres at
    // 6000, 18000, 30000 and 42000.
    double centre = times ? (*times)[index] * rate : (double(index) + 0.5) / double(points) * double(length);
    // A NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(centre)) centre = 0;
    centre = std::clamp(centre, 0.0, double(length - 1));
    // A centre of 6000 starts its window at 5744, and one of 100 starts at 0. Near the end the
    // window is not moved back, it just holds fewer frames.
    const std::int64_t start = std::clamp<std::int64_t>(std::int64_t(centre) - waveformWindowFrames / 2, 0, length - 1);
    if (position < 0 || start < bufferStart || start > position + forwardLimit) {
      if (auto sought = reader.seek(MediaTime{firstFrame + start, rate}); !sought) return std::unexpected(sought.error());
      buffer.clear();
      bufferStart = position = start;
      atEnd = false;
    }
    // Frames before the window are passed over.
    while (position < start && !atEnd) {
      auto read = readChunk(start - position);
      if (!read) return std::unexpected(read.error());
    }
    const std::int64_t kept = std::max<std::int64_t>(position - start, 0);
    // Keeps only the overlap with the previous window: with frames 5744 to 6256 decoded and a new
    // start of 6000, the last 256 frames stay and 256 more are read. After a skip nothing is kept.
    buffer.erase(buffer.begin(), buffer.end() - std::ptrdiff_t(std::size_t(kept) * width));
    bufferStart = position - kept;
    // The window is what reads of up to 512 frames from its start give.
    while (position - bufferStart < waveformWindowFrames && !atEnd) {
      auto read = readChunk(bufferStart + waveformWindowFrames - position);
      if (!read) return std::unexpected(read.error());
      buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(*read * width));
    }
    const std::size_t filled = std::min(buffer.size(), std::size_t(waveformWindowFrames) * width);
    float peak = 0;
    for (std::size_t sample = 0; sample < filled; ++sample) peak = std::max(peak, std::fabs(buffer[sample]));
    peaks[index] = peak;
  }

  float loudest = peaks.empty() ? 0.0F : *std::ranges::max_element(peaks);
  // Silence would otherwise divide by zero, and noise fainter than this would be stretched to full
  // height.
  if (!(loudest > 0.0001F)) loudest = 0.0001F;
  // With a loudest window of 0.8, a peak of 0.2 becomes the root of 0.25, which is 0.5.
  for (float& peak : peaks) peak = std::min(std::sqrt(peak / loudest), 1.0F);
  return peaks;
}

QCoro::Task<std::expected<std::vector<float>, MediaError>> loadAudioWaveformPeaks(
    QString path, int count, std::optional<std::vector<double>> times, std::stop_token stop) {
  if (stop.stop_requested()) co_return waveformCancelled();
  // The task holds its own copies and so refers to nothing in the coroutine's frame; the copied
  // token still sees a stop requested during decoding.
  ThreadPoolWork<std::expected<std::vector<float>, MediaError>> work{
      [path, count, times, stop] { return audioWaveformPeaks(path, count, times, stop); }};
  auto peaks = co_await work;
  // A value that arrives after the caller gave up is not the caller's.
  if (stop.stop_requested()) co_return waveformCancelled();
  co_return peaks;
}

}  // namespace Orvanta
