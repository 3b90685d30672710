/*
 * Turns float samples into immutable assets and keeps them as files named by a hash of their
 * content. Samples from memory and from files alike pass through SynthSampleAsset::make, so an
 * asset holds to its limits. load and save share one process-wide cache of weak pointers under a
 * mutex; it finds assets still in use and also measures their memory against the live budget. save
 * writes the file first and enters the asset in the cache afterwards. copy works on files alone,
 * and importPackaged is a load from a folder followed by a save.
 */
#include "app/synth/sound-design/SynthSampleStore.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

namespace {

using SampleResult = std::expected<std::shared_ptr<const SynthSampleAsset>, SynthSampleError>;

SynthSampleError sampleError(SynthSampleError::Kind kind) { return SynthSampleError{kind, {}}; }
SynthSampleError fileSystemError(const std::error_code& error) {
  return SynthSampleError{SynthSampleError::Kind::fileSystem, QString::fromStdString(error.message())};
}

constexpr char sampleMagic[4] = {'Q', 'S', 'F', '1'};

// The same 12 bytes open the file and go into the content hash, so a change here changes the
// identifiers too. 48,000 frames (0xBB80) become the bytes 80 BB 00 00 at offset 4.
std::array<std::uint8_t, 12> sampleHeader(std::uint32_t frames, std::uint32_t channels) {
  std::array<std::uint8_t, 12> header{};
  std::memcpy(header.data(), sampleMagic, 4);
  for (int i = 0; i < 4; ++i) {
    header[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(frames >> (8 * i));
    header[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(channels >> (8 * i));
  }
  return header;
}

std::uint32_t littleEndian32(const char* bytes) {
  std::uint32_t value = 0;
  // The cast to an unsigned byte matters: a plain char of 0x80 or more may be negative and would
  // set all the higher bits.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

// Holds no sample alive: an entry expires with the asset's last owner. Neither method takes the
// lock, so the caller must hold it.
struct SampleCache {
  std::mutex lock;
  std::map<QUuid, std::weak_ptr<const SynthSampleAsset>> assets;

  void prune() {
    std::erase_if(assets, [](const auto& entry) { return entry.second.expired(); });
  }
  // What the live assets hold, leaving out `except`.
  std::uint64_t liveBytes(const std::optional<QUuid>& except = std::nullopt) {
    std::uint64_t bytes = 0;
    for (const auto& [id, weak] : assets) {
      if (id == except) continue;
      // An expired entry counts for nothing. A live stereo asset of 48,000 frames counts 96,000
      // floats, 384,000 bytes.
      if (const auto asset = weak.lock()) bytes += 4 * asset->samples().size();
    }
    return bytes;
  }
};

SampleCache& sampleCache() {
  static SampleCache cache;
  return cache;
}

// Reads and checks one container file; the budget check uses `liveBytes`.
SampleResult readSampleFile(const std::filesystem::path& path, std::uint64_t liveBytes) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // The size is checked before the file is read, so an oversized one never reaches memory. The
  // limit is the largest valid file: 12 + 384,000 * 2 * 4 bytes. A missing file is reported as
  // corrupt here too.
  if (error || size < 12 || size > SynthSampleStore::maximumFileBytes) {
    return std::unexpected(sampleError(SynthSampleError::Kind::fileReadCorruptFile));
  }
  auto contents = KestrelwoodCore::readRegularFile(path);
  if (!contents) return std::unexpected(fileSystemError(contents.error()));
  const std::string& bytes = *contents;
  // The file may have changed since its size was taken; the header reads below rely on at least 12
  // bytes being there.
  if (bytes.size() != size) return std::unexpected(sampleError(SynthSampleError::Kind::fileReadCorruptFile));
  const std::uint32_t frames = littleEndian32(bytes.data() + 4);
  const std::uint32_t channels = littleEndian32(bytes.data() + 8);
  // The header must account for every byte: 48 mono frames need exactly 12 + 192 = 204. The
  // product is 64-bit, and is reached only once frames and channels are within range.
  if (std::memcmp(bytes.data(), sampleMagic, 4) != 0 || frames < SynthSampleAsset::minimumFrames ||
      frames > SynthSampleAsset::maximumFrames || channels < 1 || channels > 2 ||
      size != 12 + static_cast<std::uint64_t>(frames) * channels * 4) {
    return std::unexpected(sampleError(SynthSampleError::Kind::fileReadCorruptFile));
  }
  // Checked before the vector is allocated, so a refused sample takes no further memory.
  if (liveBytes + static_cast<std::uint64_t>(frames) * channels * 4 > SynthSampleStore::liveBudgetBytes) {
    return std::unexpected(sampleError(SynthSampleError::Kind::fileReadTooLarge));
  }
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
  // The floats are taken byte for byte, which relies on a little-endian machine.
  std::memcpy(samples.data(), bytes.data() + 12, samples.size() * 4);
  return SynthSampleAsset::make(std::move(samples), static_cast<int>(channels));
}

}  // namespace

QString SynthSampleError::message() const {
  switch (kind) {
    case Kind::fileReadCorruptFile: return QStringLiteral("The sample file is damaged or not a sample.");
    case Kind::fileReadTooLarge: return QStringLiteral("The samples in use would take too much memory.");
    case Kind::fileWriteOutOfSpace: return QStringLiteral("The sample store is full.");
    case Kind::fileSystem: return detail;
  }
  return detail;
}

// Relies on make's checks: frames() divides by channels_, and at least 48 frames keep n above
// zero.
SynthSampleAsset::SynthSampleAsset(std::vector<float> samples, int channels)
    : samples_(std::move(samples)), channels_(channels) {
  const std::size_t count = samples_.size();
  const std::size_t n = std::min<std::size_t>(frames(), 1024);
  peaks_.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    float peak = 0;
    // Integer bounds split the values without gap or overlap, even when they do not divide evenly:
    // with 1,500 mono values in 1,024 buckets, bucket 1 covers value 1 and bucket 2 covers values
    // 2 and 3.
    for (std::size_t i = k * count / n; i < (k + 1) * count / n; ++i) peak = std::max(peak, std::abs(samples_[i]));
    peaks_.push_back(peak);
  }
}

std::expected<std::shared_ptr<const SynthSampleAsset>, SynthSampleError> SynthSampleAsset::make(
    std::vector<float> samples, int channels) {
  const auto corrupt = std::unexpected(sampleError(SynthSampleError::Kind::fileReadCorruptFile));
  // Comes first because the next two lines divide by the channel count.
  if (channels != 1 && channels != 2) return corrupt;
  if (samples.size() % static_cast<std::size_t>(channels) != 0) return corrupt;
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  if (frames < minimumFrames || frames > maximumFrames) return corrupt;
  for (float value : samples) {
    if (!std::isfinite(value) || std::abs(value) > 4.0f) return corrupt;
  }
  // The constructor is private, out of std::make_shared's reach, hence the plain new.
  return std::shared_ptr<const SynthSampleAsset>(new SynthSampleAsset(std::move(samples), channels));
}

double SynthSampleAsset::value(int channel, double position) const {
  const std::size_t last = frames() - 1;
  double p = position;
  // Written as a negation so that NaN also becomes 0; converting NaN to an index would be
  // undefined.
  if (!(p > 0)) p = 0;
  if (p > static_cast<double>(last)) p = static_cast<double>(last);
  const auto i = static_cast<std::size_t>(p);
  const double f = p - static_cast<double>(i);
  const auto c = static_cast<std::size_t>(std::clamp(channel, 0, channels_ - 1));
  const auto stride = static_cast<std::size_t>(channels_);
  // For channel 1 of a stereo asset at position 2.25 this is 0.75 * samples_[5] + 0.25 *
  // samples_[7]. At the last frame the min keeps the second read inside the vector.
  return (1 - f) * samples_[i * stride + c] + f * samples_[std::min(i + 1, last) * stride + c];
}

double SynthSampleAsset::playbackValue(const SynthFusionSettings& settings, int channel, double x) const {
  const auto total = static_cast<double>(frames());
  const auto s0 = static_cast<std::int64_t>(settings.start * (total - 1));
  // e is exclusive and at least one past s0, so the length is never zero. With 48,000 frames,
  // start 0.25 and end 0.5 give s0 = 11,999, e = 24,000 and a length of 12,001.
  const std::int64_t e = std::max(s0 + 1, static_cast<std::int64_t>(settings.end * total));
  const auto length = static_cast<double>(e - s0);
  double p = 0;
  if (x < length) {
    p = settings.loop ? std::fmod(x, length) : x;
  } else {
    if (!settings.loop) return 0;
    p = std::fmod(x, length);
  }
  const auto at = [&](double offset) {
    // Reversed, offset 0 is the region's last frame, e - 1, and growing offsets run down towards
    // s0.
    return settings.reverse ? value(channel, static_cast<double>(e) - 1 - offset)
                            : value(channel, static_cast<double>(s0) + offset);
  };
  double v = at(p);
  // Seconds become frames at 48 kHz, at most a quarter of the region: 0.1 s asks for 4,800 frames,
  // but a region of 9,600 allows 2,400.
  const double crossfade = std::min(settings.crossfade * 48'000, 0.25 * length);
  if (settings.loop && crossfade > 0 && p > length - crossfade) {
    const double t = p - length + crossfade;
    const double w = t / crossfade;
    v = v * (1 - w) + w * at(t);
  }
  double fade = 1;
  // The edge fade is a tenth of the region up to 96 frames (2 ms): 960 frames or more give 96, 480
  // give 48. Below 10 frames it stays 1, so the divisions below never meet zero.
  if (0.1 * length >= 96) {
    fade = 96;
  } else if (0.1 * length >= 1) {
    fade = 0.1 * length;
  }
  if (p / fade < 1) v *= p / fade;
  if (!settings.loop) v *= std::min((length - x) / fade, 1.0);
  return v;
}

std::filesystem::path SynthSampleStore::storeFolder() {
  return KestrelwoodCore::applicationSupportFolder() / "SynthSamples";
}

std::filesystem::path SynthSampleStore::fileURL(const QUuid& id, const std::optional<std::filesystem::path>& folder) {
  // The upper case is part of the name; where file names are case-sensitive, another spelling
  // would miss the file.
  const auto name = id.toString(QUuid::WithoutBraces).toUpper().toStdString() + ".orvanpcm";
  return (folder ? *folder : storeFolder()) / name;
}

// Hashing the header too keeps apart samples whose floats agree but whose shape differs, such as
// 96 mono frames and 48 stereo ones.
QUuid SynthSampleStore::contentID(std::span<const std::uint8_t> header, std::span<const float> samples) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size())));
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(samples.data()),
                              static_cast<qsizetype>(samples.size() * sizeof(float))));
  const QByteArray digest = hash.result();
  return QUuid::fromRfc4122(QByteArrayView(digest.constData(), 16));
}

SampleResult SynthSampleStore::load(const QUuid& id, const std::optional<std::filesystem::path>& folder) {
  auto& cache = sampleCache();
  // Held through the read, so that no other load or save can add live samples between the budget
  // check and the cache entry.
  std::lock_guard guard(cache.lock);
  if (!folder) {
    if (const auto found = cache.assets.find(id); found != cache.assets.end()) {
      if (auto asset = found->second.lock()) return asset;
    }
  }
  cache.prune();
  auto asset = readSampleFile(fileURL(id, folder), cache.liveBytes());
  // A folder's file is not cached, since its content need not match the identifier in its name. A
  // failed load leaves no entry.
  if (asset && !folder) cache.assets[id] = *asset;
  return asset;
}

std::expected<QUuid, SynthSampleError> SynthSampleStore::save(const std::shared_ptr<const SynthSampleAsset>& asset) {
  const auto header =
      sampleHeader(static_cast<std::uint32_t>(asset->frames()), static_cast<std::uint32_t>(asset->channels()));
  const QUuid id = contentID(header, asset->samples());
  const auto folder = storeFolder();
  std::error_code error;
  if (auto made = KestrelwoodCore::createDirectories(folder); !made) return std::unexpected(fileSystemError(made.error()));
  const auto path = fileURL(id);
  // The name comes from the content, so an existing file is taken to hold this sample and the
  // store's limits are not consulted.
  if (!std::filesystem::exists(path, error)) {
    const std::uint64_t newBytes = 12 + 4 * asset->samples().size();
    std::size_t files = 0;
    std::uint64_t storedBytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() != ".orvanpcm") continue;
      ++files;
      std::error_code sizeError;
      const auto size = entry.file_size(sizeError);
      // A file whose size cannot be read still counts towards the number of files, but adds no
      // bytes.
      if (!sizeError) storedBytes += size;
    }
    // A folder that cannot be opened yields an empty loop with the reason left in error, so it
    // must be checked before the totals are used.
    if (error) return std::unexpected(fileSystemError(error));
    if (files >= maximumStoredFiles || storedBytes + newBytes > storedBudgetBytes) {
      return std::unexpected(sampleError(SynthSampleError::Kind::fileWriteOutOfSpace));
    }
    std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
    bytes.append(reinterpret_cast<const char*>(asset->samples().data()), asset->samples().size() * sizeof(float));
    if (auto written = KestrelwoodCore::writeFileAtomically(path, bytes); !written) {
      return std::unexpected(
          SynthSampleError{SynthSampleError::Kind::fileSystem, QString::fromStdString(written.error().message())});
    }
  }
  auto& cache = sampleCache();
  std::lock_guard guard(cache.lock);
  cache.prune();
  // The file stays written; only the memory of live samples is bounded.
  if (cache.liveBytes(id) + 4 * asset->samples().size() > liveBudgetBytes) {
    return std::unexpected(sampleError(SynthSampleError::Kind::fileReadTooLarge));
  }
  // A live entry stays, so later loads go on sharing the asset already in use.
  if (const auto found = cache.assets.find(id); found == cache.assets.end() || found->second.expired()) {
    cache.assets[id] = asset;
  }
  return id;
}

std::expected<void, SynthSampleError> SynthSampleStore::copy(const QUuid& id, const std::filesystem::path& folder) {
  std::error_code error;
  if (auto made = KestrelwoodCore::createDirectories(folder); !made) return std::unexpected(fileSystemError(made.error()));
  const auto target = fileURL(id, folder);
  if (std::filesystem::exists(target, error)) return {};
  // Without an overwrite option copy_file fails if the target has appeared since the check above.
  std::filesystem::copy_file(fileURL(id), target, error);
  if (error) return std::unexpected(fileSystemError(error));
  return {};
}

// load and save each take the cache's lock for themselves, one after the other; holding it across
// them would deadlock, as the mutex is not recursive.
std::expected<void, SynthSampleError> SynthSampleStore::importPackaged(const QUuid& id,
                                                                       const std::filesystem::path& folder) {
  // Read under the store's lock like any load, so that the budget counts
  // what is live while the file is decoded; the cache is left alone.
  auto asset = load(id, folder);
  if (!asset) return std::unexpected(asset.error());
  // Saved under its own content identifier first: a file whose content is
  // another sample than its name says is kept as that sample, and the
  // import still fails.
  auto saved = save(*asset);
  if (!saved) return std::unexpected(saved.error());
  if (*saved != id) return std::unexpected(sampleError(SynthSampleError::Kind::fileReadCorruptFile));
  return {};
}

}  // namespace Orvanta
