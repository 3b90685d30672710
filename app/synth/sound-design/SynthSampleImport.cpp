/*
 * Turns an audio file into a 48 kHz sample asset and estimates the note a sample sounds. The
 * decoder has the reader deliver the target rate and channel count, gathers blocks up to the frame
 * limit and leaves the last check to SynthSampleAsset::make. The estimate works on a finished
 * asset, comparing its start with delayed copies of itself.
 */
#include "app/synth/sound-design/SynthSampleImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

constexpr int targetRate = 48'000;
constexpr std::size_t blockFrames = 4'096;

SynthSampleError corrupt() { return SynthSampleError{SynthSampleError::Kind::fileReadCorruptFile, {}}; }

}  // namespace

std::expected<std::shared_ptr<const SynthSampleAsset>, SynthSampleError> decodeSynthSample(
    const QString& path, double startSeconds, bool preserveStereo, const std::atomic<bool>* cancelled) {
  // -0 passes: it is not below zero.
  if (!std::isfinite(startSeconds) || startSeconds < 0) return std::unexpected(corrupt());
  const int channels = preserveStereo ? 2 : 1;
  AudioSampleReader::Options options;
  options.sampleRate = targetRate;
  options.channels = channels;
  auto opened = AudioSampleReader::open(path, options);
  if (!opened) return std::unexpected(SynthSampleError{SynthSampleError::Kind::fileSystem, opened.error().description()});
  auto& reader = **opened;
  const int sourceRate = reader.track().sampleRate;
  if (sourceRate < 8'000 || sourceRate > 384'000 || reader.track().channelCount < 1)
    return std::unexpected(corrupt());
  // The start counts from the beginning of the track's own time range, which need not be zero.
  if (startSeconds > 0) {
    if (auto sought = reader.seek(reader.track().timeRange.start + MediaTime::fromSeconds(startSeconds)); !sought)
      return std::unexpected(corrupt());
  }
  std::vector<float> samples;
  samples.reserve(std::min<std::size_t>(SynthSampleAsset::maximumFrames, targetRate * 8) * channels);
  std::vector<float> block(blockFrames * channels);
  std::size_t frames = 0;
  while (frames < SynthSampleAsset::maximumFrames) {
    if (cancelled && cancelled->load()) {
      return std::unexpected(SynthSampleError{SynthSampleError::Kind::fileSystem, QStringLiteral("Cancelled.")});
    }
    const auto read = reader.read(block);
    if (!read) return std::unexpected(SynthSampleError{SynthSampleError::Kind::fileSystem, read.error().description()});
    if (*read == 0) break;
    // Cuts the last block so that the total never passes the maximum. Counts here are frames,
    // hence the factor of channels when copying.
    const std::size_t taken = std::min(*read, SynthSampleAsset::maximumFrames - frames);
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(taken * channels));
    frames += taken;
  }
  return SynthSampleAsset::make(std::move(samples), channels);
}

std::optional<std::int64_t> synthSampleRootNote(const SynthSampleAsset& asset) {
  const std::size_t frames = asset.frames();
  if (frames < 4'096) return std::nullopt;
  // The full 2,048 points need 8,192 frames; a shorter sample uses a quarter of its frames, which
  // keeps position 4 * k inside it.
  const std::size_t n = std::min<std::size_t>(frames / 4, 2'048);
  // Every fourth frame: 12 kHz, unfiltered; a mono asset reads its channel twice.
  std::vector<double> x(n);
  double energy = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double position = static_cast<double>(4 * k);
    x[k] = (asset.value(0, position) + asset.value(1, position)) / 2;
    energy += x[k] * x[k];
  }
  // Written as a negated comparison so that a NaN energy is turned away as well.
  if (!(energy > 0.01)) return std::nullopt;
  std::array<double, 220> r{};
  // At 12 kHz, lags 12 to 218 stand for 1,000 Hz down to about 55 Hz. The peak search below stays
  // one lag inside, because it reads both neighbours.
  for (std::size_t lag = 12; lag <= 218 && lag < n; ++lag) {
    double cross = 0, head = 0, tail = 0;
    for (std::size_t k = 0; k + lag < n; ++k) {
      cross += x[k] * x[k + lag];
      head += x[k] * x[k];
      tail += x[k + lag] * x[k + lag];
    }
    // Dividing by the energy of both stretches keeps a decaying sound from scoring lower at long
    // lags; the floor prevents a division by zero.
    r[lag] = cross / std::max(1e-12, std::sqrt(head * tail));
  }
  const double threshold = std::max(0.95 * *std::max_element(r.begin(), r.end()), 0.85);
  // Takes the shortest lag near the best score, since multiples of the period score about as well
  // and would give a note too low. Lag 27 is 444.4 Hz, which comes to 69.17 and so note 69.
  for (std::size_t lag = 13; lag <= 217; ++lag) {
    if (r[lag] >= threshold && r[lag - 1] <= r[lag] && r[lag + 1] < r[lag]) {
      const double note = std::round(std::log2(12'000.0 / static_cast<double>(lag) / 440.0) * 12 + 69);
      return std::clamp<std::int64_t>(static_cast<std::int64_t>(note), 0, 127);
    }
  }
  return std::nullopt;
}

}  // namespace Orvanta
