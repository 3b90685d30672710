#pragma once
// The samples behind a design's sample layer: the immutable in-memory asset,
// its container file ("QSF1", frame count, channel count, float32 samples,
// little-endian, always 48 kHz), and the content-addressed store folder
// under the application's data folder with a process-wide weak cache.
//
// Owner: assets are shared (std::shared_ptr) and never change once made.
// Thread: any; the store serialises its cache with one mutex and reads a
// file while holding it. Failures: the three file error kinds below, or the
// file system's own error passed on.
#include <QString>
#include <QUuid>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

struct SynthSampleError {
  enum class Kind { fileReadCorruptFile, fileReadTooLarge, fileWriteOutOfSpace, fileSystem };
  Kind kind = Kind::fileReadCorruptFile;
  // The file system's reason, for `fileSystem`.
  QString detail;

  QString message() const;
};

class SynthSampleAsset {
 public:
  static constexpr std::size_t minimumFrames = 48;
  static constexpr std::size_t maximumFrames = 384'000;

  // 1 or 2 channels, 48...384,000 frames, every value finite within +-4.
  static std::expected<std::shared_ptr<const SynthSampleAsset>, SynthSampleError> make(std::vector<float> samples,
                                                                                       int channels);

  const std::vector<float>& samples() const { return samples_; }
  int channels() const { return channels_; }
  std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  // min(frames, 1024) magnitude peaks over the interleaved values.
  const std::vector<float>& peaks() const { return peaks_; }

  // Linear interpolation; the position clamped into the asset, the channel
  // to the last one it has.
  double value(int channel, double position) const;
  // The sample layer's signal: the region between start and end, reversed,
  // looped with its crossfade, with short edge fades; 0 past a region that
  // does not loop.
  double playbackValue(const SynthFusionSettings& settings, int channel, double position) const;

 private:
  SynthSampleAsset(std::vector<float> samples, int channels);
  std::vector<float> samples_;
  int channels_;
  std::vector<float> peaks_;
};

class SynthSampleStore {
 public:
  static constexpr std::uint64_t maximumFileBytes = 3'072'012;
  static constexpr std::uint64_t liveBudgetBytes = 16'777'216;
  static constexpr std::size_t maximumStoredFiles = 512;
  static constexpr std::uint64_t storedBudgetBytes = 268'435'456;

  // The store's own folder: the application data folder's SynthSamples.
  static std::filesystem::path storeFolder();
  // "<UUID>.orvanpcm" in `folder`, or in the store folder. Creates nothing.
  static std::filesystem::path fileURL(const QUuid& id, const std::optional<std::filesystem::path>& folder = {});
  // From the store folder (through the cache), or from a package folder.
  static std::expected<std::shared_ptr<const SynthSampleAsset>, SynthSampleError> load(
      const QUuid& id, const std::optional<std::filesystem::path>& folder = {});
  // Writes the file unless it is there, and caches the asset; fails with
  // fileReadTooLarge (the file kept) when the live samples would pass the
  // budget.
  static std::expected<QUuid, SynthSampleError> save(const std::shared_ptr<const SynthSampleAsset>& asset);
  // Copies the store's file into a package folder, made when missing (an
  // existing copy stays).
  static std::expected<void, SynthSampleError> copy(const QUuid& id, const std::filesystem::path& folder);
  // Saves a package's file into the store under its content identifier;
  // fileReadCorruptFile when that is not its name (the file stays stored).
  static std::expected<void, SynthSampleError> importPackaged(const QUuid& id, const std::filesystem::path& folder);
  // The first 16 bytes of the SHA-256 of the header and the samples.
  static QUuid contentID(std::span<const std::uint8_t> header, std::span<const float> samples);
};

}  // namespace Orvanta
