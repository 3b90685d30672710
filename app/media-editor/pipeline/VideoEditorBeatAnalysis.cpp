/*
 * Finds beats in a clip's audio and places them on the timeline. The trimmed source window is read
 * in blocks, each reduced to an RMS level plus finer hop levels. Peaks in the rise of the smoothed
 * block levels become transients, the hop levels sharpen their times, and a line fitted through
 * them gives tempo and beat grid. Times come out of detection as if the source played at normal
 * speed from the clip's timeline start; the last step sends them through the time map. The
 * waveform is resampled there too.
 */
#include "app/media-editor/pipeline/VideoEditorBeatAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

constexpr std::size_t blockFrames = 1024;
constexpr double longestWindowSeconds = 600;
constexpr std::size_t transientLimit = 128;
constexpr std::size_t gridLimit = 512;

MediaError cancelled() { return MediaError{MediaErrorKind::cancelled, {}, 0}; }

}  // namespace

// Starts from the median gap and refines it by least squares. Fewer than three times, or no gap
// between 0.2 and 2 s, gives no fit. The times must be in ascending order, as the gaps come from
// neighbours.
std::optional<VideoEditorBeatFit> fitBeatGrid(const std::vector<double>& times) {
  if (times.size() < 3) return std::nullopt;
  std::vector<double> gaps;
  for (std::size_t index = 1; index < times.size(); ++index) {
    const double gap = times[index] - times[index - 1];
    if (gap >= 0.2 && gap <= 2.0) gaps.push_back(gap);
  }
  if (gaps.empty()) return std::nullopt;
  std::ranges::sort(gaps);
  // The median, the upper one for an even count, keeps a few missed or doubled beats from skewing
  // the first guess as a mean would.
  double period = gaps[gaps.size() / 2];
  double first = times.front();
  std::vector<bool> onGrid(times.size(), true);
  // Least squares of time against beat number; a transient more than a
  // quarter beat off the line (a fill, an echo) leaves the next round.
  for (int round = 0; round < 3; ++round) {
    // For times 0, 0.5, 1 and 1.5 the beat numbers are 0 to 3, so n = 4, sk = 6, st = 3, skk = 14
    // and skt = 7. The determinant is 20, the slope (28 − 18) / 20 = 0.5 and the intercept 0: a
    // beat every half second.
    double n = 0, sk = 0, st = 0, skk = 0, skt = 0;
    for (std::size_t index = 0; index < times.size(); ++index) {
      if (!onGrid[index]) continue;
      const double k = std::round((times[index] - first) / period);
      n += 1;
      sk += k;
      st += times[index];
      skk += k * k;
      skt += k * times[index];
    }
    const double determinant = n * skk - sk * sk;
    // With fewer than three times left, or all of them on one beat number, no line is defined; the
    // previous round's period and start then stand.
    if (n < 3 || determinant <= 0) break;
    const double slope = (n * skt - sk * st) / determinant;
    if (!(slope > 0)) break;
    first = (st - slope * sk) / n;
    period = slope;
    // Every time is tested again, including ones dropped earlier, so a transient can return once
    // the line has improved.
    for (std::size_t index = 0; index < times.size(); ++index) {
      const double k = std::round((times[index] - first) / period);
      onGrid[index] = std::abs(times[index] - (first + k * period)) <= period / 4;
    }
  }
  // The beat the first transient sits on.
  first += std::round((times.front() - first) / period) * period;
  // Doubling or halving brings the tempo into 70 to 180: a period of 1 s gives 60 and becomes 120,
  // one of 0.3 s gives 200 and becomes 100. Only the tempo is folded; the first beat stays where
  // it is.
  double bpm = 60 / period;
  while (bpm < 70) bpm *= 2;
  while (bpm > 180) bpm /= 2;
  return VideoEditorBeatFit{bpm, first};
}

std::vector<float> reduceBeatWaveform(const std::vector<float>& values, int count) {
  const std::size_t m = values.size();
  // The small floor avoids dividing by zero for silence or an empty list.
  const float reference = std::max(m == 0 ? 0.0f : *std::ranges::max_element(values), 0.0001f);
  std::vector<float> peaks;
  peaks.reserve(static_cast<std::size_t>(count));
  for (std::size_t bucket = 0; bucket < static_cast<std::size_t>(count); ++bucket) {
    const std::size_t from = bucket * m / static_cast<std::size_t>(count);
    // Each bucket takes at least one value when there are any, so a short list is repeated rather
    // than left with holes. With 5 values and 10 buckets, buckets 2 and 3 both read value 1. An
    // empty list gives all zeros.
    const std::size_t to = std::min(std::max((bucket + 1) * m / static_cast<std::size_t>(count), from + 1), m);
    float value = 0;
    for (std::size_t index = from; index < to; ++index) value = std::max(value, values[index]);
    // The square root lifts quiet parts: a quarter of the loudest level becomes 0.5.
    peaks.push_back(std::min(std::sqrt(value / reference), 1.0f));
  }
  return peaks;
}

std::vector<double> beatGrid(double bpm, double start, double end) {
  // The negated comparison also turns away a NaN start or end.
  if (!std::isfinite(bpm) || bpm < 20 || bpm > 300 || !(start <= end)) return {};
  std::vector<double> beats;
  // Multiples of the period, not a running sum: long grids keep their spacing.
  const double first = std::max(start, 0.0);
  // The end is inclusive: 120 bpm from 0 to 1 gives 0, 0.5 and 1. The size limit bounds the loop
  // however far away the end is.
  for (std::size_t index = 0; beats.size() < gridLimit; ++index) {
    const double time = first + static_cast<double>(index) * 60 / bpm;
    if (time > end) break;
    beats.push_back(time);
  }
  return beats;
}

VideoEditorBeatAnalysis detectBeats(const std::vector<float>& envelope, double frameDuration, double windowLength,
                                    double offset, const std::vector<float>& onsets) {
  const std::size_t n = envelope.size();
  if (n == 0 || !(frameDuration > 0)) return {};
  std::vector<double> smooth(n);
  for (std::size_t index = 0; index < n; ++index) {
    // Each level is averaged with its neighbours, three blocks in the middle and two at the ends,
    // which keeps one-block jitter from looking like an onset.
    const std::size_t from = index == 0 ? 0 : index - 1;
    const std::size_t to = std::min(index + 1, n - 1);
    double sum = 0;
    for (std::size_t at = from; at <= to; ++at) sum += envelope[at];
    smooth[index] = sum / static_cast<double>(to - from + 1);
  }
  std::vector<double> rise(n, 0);
  // The first block has no predecessor, so its whole level counts as a rise; a sound present from
  // the very start can then be a transient.
  rise[0] = smooth[0];
  for (std::size_t index = 1; index < n; ++index) rise[index] = std::max(smooth[index] - smooth[index - 1], 0.0);
  const double mean = std::accumulate(rise.begin(), rise.end(), 0.0) / static_cast<double>(n);
  double spread = 0;
  for (const double value : rise) spread += (value - mean) * (value - mean);
  const double threshold = mean + 0.65 * std::sqrt(spread / static_cast<double>(n));
  // Transients must lie at least about 0.18 s apart. At 48000 Hz a block lasts 0.0213 s, so the
  // gap is floor(8.44) = 8 blocks. The minimum of 1 covers very long blocks.
  const auto gap = std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.18 / frameDuration)), 1);

  std::vector<std::size_t> transients;
  // The last block is left out because the peak test looks at the following one.
  for (std::size_t index = 0; index + 1 < n; ++index) {
    // A rise of nothing is no onset: silence would otherwise be all beats.
    if (rise[index] <= 0 || rise[index] < threshold || (index > 0 && rise[index - 1] > rise[index]) ||
        rise[index + 1] > rise[index]) {
      continue;
    }
    // The earlier of two close peaks wins, even if the later is stronger. This also drops the
    // second block of a flat peak, as equal neighbours both pass the test above.
    if (!transients.empty() && index - transients.back() < gap) continue;
    transients.push_back(index);
  }

  // Smoothing puts a block's rise one block early: the onset is the first
  // hop, from that block to the one after the next, at half the loudest.
  constexpr std::size_t hops = blockFrames / beatOnsetHopFrames;
  const double hopDuration = frameDuration / static_cast<double>(hops);
  std::vector<double> times;
  times.reserve(transients.size());
  for (const std::size_t block : transients) {
    // The block's start is the fallback when no hop levels were given or all of them in range are
    // zero.
    double time = frameDuration * static_cast<double>(block);
    if (!onsets.empty()) {
      const std::size_t from = block * hops;
      const std::size_t to = std::min((block + 3) * hops, onsets.size());
      float loudest = 0;
      for (std::size_t hop = from; hop < to; ++hop) loudest = std::max(loudest, onsets[hop]);
      for (std::size_t hop = from; hop < to && loudest > 0; ++hop) {
        if (onsets[hop] >= loudest / 2) {
          time = hopDuration * static_cast<double>(hop);
          break;
        }
      }
    }
    times.push_back(offset + time);
  }

  VideoEditorBeatAnalysis analysis;
  // Only the returned list is cut to the limit; the fit below still uses every transient.
  analysis.transientTimes.assign(times.begin(), times.begin() + std::ptrdiff_t(std::min(times.size(), transientLimit)));
  const auto fit = fitBeatGrid(times);
  if (fit) analysis.bpm = fit->bpm;
  if (fit && !transients.empty()) {
    // The fitted line may begin slightly before the window, so the grid is held to its start.
    const double first = std::max(fit->first, offset);
    for (std::size_t index = 0; analysis.beatTimes.size() < gridLimit; ++index) {
      // Spacing follows the folded tempo, not the fitted period, so the grid agrees with the
      // reported bpm.
      const double time = first + static_cast<double>(index) * 60 / *analysis.bpm;
      if (time > offset + windowLength) break;
      analysis.beatTimes.push_back(time);
    }
  } else {
    analysis.beatTimes = analysis.transientTimes;
  }
  std::vector<float> smoothed(smooth.begin(), smooth.end());
  analysis.waveformPeaks = reduceBeatWaveform(smoothed);
  // Confidence grows with the number of gaps between transients: 7 transients give 6/12 = 0.5, and
  // 13 or more give 1.
  analysis.confidence =
      std::min(static_cast<double>(std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(transients.size()) - 1, 0)) / 12,
               1.0);
  return analysis;
}

VideoEditorBeatAnalysis mapBeatsOntoClip(VideoEditorBeatAnalysis analysis, const VideoEditorTimeMap& timeMap,
                                         double windowStart, double windowEnd, double timelineStart) {
  const double length = timelineLength(timeMap);
  const double window = windowEnd - windowStart;
  std::vector<float> peaks(beatWaveformPointCount, 0);
  if (!analysis.waveformPeaks.empty() && window > 0) {
    const std::size_t last = analysis.waveformPeaks.size() - 1;
    for (int point = 0; point < beatWaveformPointCount; ++point) {
      // Points are spread evenly over the clip's timeline length and traced back to source time,
      // so the waveform stretches with speed changes. Points whose source lies outside the
      // analysed window stay at 0.
      const double local = length * point / (beatWaveformPointCount - 1);
      const double source = sourceTimeAt(timeMap.segments, local);
      if (source < windowStart || source > windowEnd) continue;
      const auto index = std::min(static_cast<std::size_t>(std::floor((source - windowStart) / window * 159)), last);
      peaks[static_cast<std::size_t>(point)] = analysis.waveformPeaks[index];
    }
  }
  analysis.waveformPeaks = std::move(peaks);
  // A tempo only holds for one steady speed.
  if (timeMap.segments.size() == 1 && analysis.bpm && timeMap.segments.front().duration > 0) {
    const auto& only = timeMap.segments.front();
    // Ten source seconds played in five double the tempo: 120 becomes 240. The result is not
    // folded again.
    analysis.bpm = *analysis.bpm * only.sourceDuration / only.duration;
  } else {
    analysis.bpm.reset();
  }
  const double offset = timelineStart;
  const auto place = [&](std::vector<double>& times) {
    for (double& time : times) {
      // Removes the offset detectBeats added, so both must have been given the same timeline
      // start. With a start of 30 and a window from 4, a time of 31.5 is source second 5.5.
      const double source = windowStart + (time - offset);
      time = timelineStart + timelineTimeAt(timeMap.fullSegments, source, timeMap.origin);
    }
  };
  place(analysis.transientTimes);
  place(analysis.beatTimes);
  return analysis;
}

std::expected<VideoEditorBeatAnalysis, MediaError> analyzeVideoEditorBeats(const QString& path,
                                                                           const VideoEditorTimeMap& timeMap,
                                                                           double trimStart, double trimEnd,
                                                                           double timelineStart, std::stop_token stop) {
  if (stop.stop_requested()) return std::unexpected(cancelled());
  auto opened = AudioSampleReader::open(path, {});
  if (!opened) return std::unexpected(opened.error());
  AudioSampleReader& reader = **opened;
  const int rate = reader.sampleRate();
  const int channels = std::max(reader.channels(), 1);
  if (rate <= 0) return VideoEditorBeatAnalysis{};
  const double duration = reader.track().timeRange.duration.seconds();
  const double start = std::clamp(trimStart, 0.0, std::max(duration, 0.0));
  // The window ends at the trim or after the longest allowed span, whichever comes first: a 100 s
  // file trimmed by 10 and 20 gives 10 to 80. Trims that leave nothing make start equal end, which
  // returns an empty analysis.
  const double end = std::clamp(std::min(start + longestWindowSeconds, duration - std::max(trimEnd, 0.0)), start,
                                std::max(duration, start));
  if (!(start < end)) return VideoEditorBeatAnalysis{};
  // The seek time is rounded down to a whole frame, matching the starting position counted below.
  if (auto sought = reader.seek(MediaTime::fromSeconds(std::floor(start * rate) / rate)); !sought) {
    return std::unexpected(sought.error());
  }
  const auto lastFrame = static_cast<std::int64_t>(std::floor(end * rate));
  auto position = static_cast<std::int64_t>(std::floor(start * rate));
  std::vector<float> block(blockFrames * static_cast<std::size_t>(channels));
  std::vector<float> envelope;
  std::vector<float> onsets;
  while (position < lastFrame) {
    if (stop.stop_requested()) return std::unexpected(cancelled());
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(lastFrame - position, blockFrames));
    auto read = reader.read(std::span<float>(block.data(), wanted * static_cast<std::size_t>(channels)));
    if (!read) return std::unexpected(read.error());
    // Audio that ends before its stated duration is no error; what was read so far is analysed.
    if (*read == 0) break;
    const std::size_t samples = *read * static_cast<std::size_t>(channels);
    double squares = 0;
    // Each block adds the same number of hops, even a short last one, whose missing hops are 0.
    // detectBeats depends on this when it turns a block number into a hop index.
    for (std::size_t hop = 0; hop < blockFrames / beatOnsetHopFrames; ++hop) {
      const std::size_t from = std::min(hop * beatOnsetHopFrames * std::size_t(channels), samples);
      const std::size_t to = std::min(from + beatOnsetHopFrames * std::size_t(channels), samples);
      double hopSquares = 0;
      for (std::size_t index = from; index < to; ++index) hopSquares += double(block[index]) * double(block[index]);
      squares += hopSquares;
      onsets.push_back(static_cast<float>(std::sqrt(hopSquares / static_cast<double>(std::max<std::size_t>(to - from, 1)))));
    }
    envelope.push_back(static_cast<float>(std::sqrt(squares / static_cast<double>(std::max<std::size_t>(samples, 1)))));
    position += static_cast<std::int64_t>(*read);
  }
  if (stop.stop_requested()) return std::unexpected(cancelled());
  auto detected = detectBeats(envelope, static_cast<double>(blockFrames) / rate, end - start, timelineStart, onsets);
  return mapBeatsOntoClip(std::move(detected), timeMap, start, end, timelineStart);
}

}  // namespace Orvanta
