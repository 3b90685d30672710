#pragma once
// A microphone texture: up to one second of captured sound at 24 kHz,
// centred and normalised, that a track's keys play pitched from C4 and
// looped with a crossfade into its start; and its file, a four-byte magic
// ("VKT1" written, "KST1" read too), the count, the root note and the
// samples, little-endian.
//
// Immutable once made; any thread. Failures: unusable samples or a damaged
// file come back as text and nothing is made.
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace Orvanta {

class SynthMicTexture {
 public:
  static constexpr double sampleRate = 24'000;
  static constexpr std::size_t minimumSamples = 240;
  static constexpr std::size_t maximumSamples = 24'000;

  // 240...24,000 finite samples, not silent.
  static std::expected<std::shared_ptr<const SynthMicTexture>, QString> make(std::span<const float> captured);
  // The file must hold exactly `count` samples.
  static std::expected<std::shared_ptr<const SynthMicTexture>, QString> read(const std::filesystem::path& file,
                                                                            std::int64_t count);
  std::expected<void, QString> write(const std::filesystem::path& file) const;

  std::span<const float> samples() const { return samples_; }
  int rootNote() const { return rootNote_; }
  // 24,000 over the root note's frequency.
  double playbackRatio() const { return playbackRatio_; }

  // Linear between neighbours, the index held within the texture.
  double sample(double position) const;
  // Near the end the texture fades into its start.
  double crossfadedSample(double position) const;
  // Past the end, back to the loop start where the crossfade ended.
  double advance(double position, double step) const;

 private:
  SynthMicTexture(std::vector<float> samples, int rootNote);
  std::size_t fade() const;

  std::vector<float> samples_;
  int rootNote_ = 60;
  double playbackRatio_ = 0;
};

}  // namespace Orvanta
