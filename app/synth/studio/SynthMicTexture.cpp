/*
 * Turns a captured sound into a looping, pitched texture and keeps it on disk. make() checks the
 * capture, removes its offset, scales it and roots it at note 60; read() rebuilds such an object
 * from the layout that write() produces. Both hand out a shared pointer to const, so the samples
 * stay fixed after construction. In playback the caller holds the position: crossfadedSample()
 * gives the value there and advance() the next position, and both take the loop's overlap from
 * fade(), so the end runs into the start without a jump.
 */
#include "app/synth/studio/SynthMicTexture.h"

#include "app/synth/studio/SynthPackageFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

namespace Orvanta {

namespace {

static_assert(std::endian::native == std::endian::little, "the texture file is little-endian");

constexpr std::array<char, 4> textureMagic{'V', 'K', 'T', '1'};
constexpr std::array<char, 4> textureOtherMagic{'K', 'S', 'T', '1'};
constexpr std::size_t textureHeaderBytes = 12;

QString unusableSound() { return QStringLiteral("The microphone sound is not usable."); }

QString damagedTexture(const std::filesystem::path& file) {
  return QStringLiteral("The texture file \"%1\" is damaged.").arg(QString::fromStdString(file.filename().string()));
}

// Samples in one cycle of the root note. Note 69 is 440 Hz and 12 notes double the frequency, so
// root 60 is about 261.63 Hz and gives about 91.73.
double textureRatio(int rootNote) { return SynthMicTexture::sampleRate / (440.0 * std::pow(2.0, (rootNote - 69) / 12.0)); }

}  // namespace

SynthMicTexture::SynthMicTexture(std::vector<float> samples, int rootNote)
    : samples_(std::move(samples)), rootNote_(rootNote), playbackRatio_(textureRatio(rootNote)) {}

std::expected<std::shared_ptr<const SynthMicTexture>, QString> SynthMicTexture::make(std::span<const float> captured) {
  if (captured.size() < minimumSamples || captured.size() > maximumSamples) return std::unexpected(unusableSound());
  if (!std::ranges::all_of(captured, [](float x) { return std::isfinite(x); })) return std::unexpected(unusableSound());
  double mean = 0;
  for (const float x : captured) mean += x;
  mean /= static_cast<double>(captured.size());
  double peak = 0;
  // Measured from the mean, so a constant offset does not count as loudness: a flat capture at 0.5
  // has peak 0 and is refused.
  for (const float x : captured) peak = std::max(peak, std::abs(x - mean));
  if (!(peak > 0.0002)) return std::unexpected(unusableSound());
  // Brings the peak to 0.8 but amplifies at most fourfold: a peak of 0.5 takes gain 1.6, while 0.1
  // takes 4 and ends at 0.4.
  const double gain = std::min(0.8 / peak, 4.0);
  std::vector<float> samples;
  samples.reserve(captured.size());
  for (const float x : captured) samples.push_back(static_cast<float>(std::clamp(gain * (x - mean), -1.0, 1.0)));
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<const SynthMicTexture>(new SynthMicTexture(std::move(samples), 60));
}

// At least 60, since make() and read() both require 240 samples, so crossfadedSample() has no
// division by zero; from 960 samples on it stays at 240, which is 10 ms.
std::size_t SynthMicTexture::fade() const { return std::min<std::size_t>(samples_.size() / 4, 240); }

double SynthMicTexture::sample(double position) const {
  const auto n = static_cast<std::ptrdiff_t>(samples_.size());
  const auto index = std::clamp(static_cast<std::ptrdiff_t>(position), std::ptrdiff_t{0}, n - 1);
  const double fraction = position - std::floor(position);
  const auto next = std::min(index + 1, n - 1);
  return samples_[static_cast<std::size_t>(index)] * (1 - fraction) + samples_[static_cast<std::size_t>(next)] * fraction;
}

double SynthMicTexture::crossfadedSample(double position) const {
  const double n = static_cast<double>(samples_.size());
  const double length = static_cast<double>(fade());
  if (position < n - length) return sample(position);
  // With 24,000 samples the fade is 240: position 23,880 gives t = 0.5, half of sample 23,880 and
  // half of sample 120. At t = 1 the value is that of sample 240, where advance() resumes.
  const double t = std::min((position - (n - length)) / length, 1.0);
  return (1 - t) * sample(position) + t * sample(position - (n - length));
}

double SynthMicTexture::advance(double position, double step) const {
  const double n = static_cast<double>(samples_.size());
  const double p = position + step;
  if (p < n) return p;
  const double start = static_cast<double>(fade());
  // Skips the opening already heard in the fade: 23,999.5 plus a step of 1 overshoots by 0.5 and
  // lands on 240.5. The remainder keeps a step longer than the loop inside it.
  return start + std::fmod(p - n, n - start);
}

std::expected<void, QString> SynthMicTexture::write(const std::filesystem::path& file) const {
  std::vector<char> buffer(textureHeaderBytes + 4 * samples_.size());
  std::memcpy(buffer.data(), textureMagic.data(), 4);
  const auto count = static_cast<std::uint32_t>(samples_.size());
  const auto root = static_cast<std::uint32_t>(rootNote_);
  std::memcpy(buffer.data() + 4, &count, 4);
  std::memcpy(buffer.data() + 8, &root, 4);
  std::memcpy(buffer.data() + textureHeaderBytes, samples_.data(), 4 * samples_.size());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Flushed here because an error met while the destructor empties the stream's buffer would go
  // unreported.
  if (!out || !out.write(buffer.data(), static_cast<std::streamsize>(buffer.size())) || !out.flush())
    return std::unexpected(QStringLiteral("Could not write \"%1\".").arg(QString::fromStdString(file.string())));
  return {};
}

std::expected<std::shared_ptr<const SynthMicTexture>, QString> SynthMicTexture::read(const std::filesystem::path& file,
                                                                                     std::int64_t count) {
  // Bounded before use, so the size sum below cannot overflow or ask for a large buffer.
  if (count < static_cast<std::int64_t>(minimumSamples) || count > static_cast<std::int64_t>(maximumSamples))
    return std::unexpected(damagedTexture(file));
  auto in = SynthPackageFile::open(file);
  if (!in) return std::unexpected(in.error());
  if (in->size() != textureHeaderBytes + 4 * static_cast<std::uint64_t>(count)) return std::unexpected(damagedTexture(file));
  std::vector<char> buffer(static_cast<std::size_t>(in->size()));
  if (!in->read(buffer.data(), buffer.size())) return std::unexpected(damagedTexture(file));
  const bool known = std::equal(textureMagic.begin(), textureMagic.end(), buffer.begin()) ||
                     std::equal(textureOtherMagic.begin(), textureOtherMagic.end(), buffer.begin());
  std::uint32_t stored = 0;
  std::uint32_t root = 0;
  std::memcpy(&stored, buffer.data() + 4, 4);
  std::memcpy(&root, buffer.data() + 8, 4);
  // The root is compared unsigned, so a negative one stored as 32 bits is refused as well.
  if (!known || stored != count || root > 127) return std::unexpected(damagedTexture(file));
  std::vector<float> samples(static_cast<std::size_t>(count));
  std::memcpy(samples.data(), buffer.data() + textureHeaderBytes, 4 * samples.size());
  if (!std::ranges::all_of(samples, [](float x) { return std::isfinite(x) && std::abs(x) <= 1; }))
    return std::unexpected(damagedTexture(file));
  return std::shared_ptr<const SynthMicTexture>(new SynthMicTexture(std::move(samples), static_cast<int>(root)));
}

}  // namespace Orvanta
