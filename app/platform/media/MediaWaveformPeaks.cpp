#include "app/platform/media/MediaWaveformPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/platform/ThreadPoolWork.h"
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
  if (length < 1 || count < 1 || channels < 1) return std::vector<float>{};
  const std::int64_t firstFrame = range.start.convertedTo(rate).value;

  const std::size_t points = times ? times->size() : std::size_t(count);
  std::vector<float> peaks(points, 0.0F);
  // Allocated once; every point reuses it.
  std::vector<float> window(std::size_t(waveformWindowFrames) * std::size_t(channels));
  for (std::size_t index = 0; index < points; ++index) {
    if (stop.stop_requested()) return waveformCancelled();
    double position = times ? (*times)[index] * rate : (double(index) + 0.5) / double(points) * double(length);
    if (std::isnan(position)) position = 0;
    position = std::clamp(position, 0.0, double(length - 1));
    const std::int64_t start = std::clamp<std::int64_t>(std::int64_t(position) - waveformWindowFrames / 2, 0, length - 1);
    if (auto sought = reader.seek(MediaTime{firstFrame + start, rate}); !sought) return std::unexpected(sought.error());
    // The reader may hand out fewer frames than asked; the window is what a
    // single read of up to 512 frames from the start would give.
    std::size_t filled = 0;
    while (filled < window.size()) {
      auto frames = reader.read(std::span<float>(window).subspan(filled));
      if (!frames) return std::unexpected(frames.error());
      if (*frames == 0) break;
      filled += *frames * std::size_t(channels);
    }
    float peak = 0;
    for (std::size_t sample = 0; sample < filled; ++sample) peak = std::max(peak, std::fabs(window[sample]));
    peaks[index] = peak;
  }

  float loudest = peaks.empty() ? 0.0F : *std::ranges::max_element(peaks);
  if (!(loudest > 0.0001F)) loudest = 0.0001F;
  for (float& peak : peaks) peak = std::min(std::sqrt(peak / loudest), 1.0F);
  return peaks;
}

QCoro::Task<std::expected<std::vector<float>, MediaError>> loadAudioWaveformPeaks(
    QString path, int count, std::optional<std::vector<double>> times, std::stop_token stop) {
  if (stop.stop_requested()) co_return waveformCancelled();
  ThreadPoolWork<std::expected<std::vector<float>, MediaError>> work{
      [path, count, times, stop] { return audioWaveformPeaks(path, count, times, stop); }};
  auto peaks = co_await work;
  // A value that arrives after the caller gave up is not the caller's.
  if (stop.stop_requested()) co_return waveformCancelled();
  co_return peaks;
}

}  // namespace Orvanta
