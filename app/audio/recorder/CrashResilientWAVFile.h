#pragma once
// One WAV part of one source: a 44-byte PCM header and 16-bit samples. The
// file is a valid WAV from its creation; its header is rewritten after the
// samples it counts and the file synced once per second of audio, so a crash
// costs at most the last second. Also the inspection that checks a part's
// header against its length and, on request, rewrites a stale one.
//
// Owner: the track writer; used by one thread at a time (its session's
// writer thread).
// Failures: file errors pass through as std::error_code; a bad format, a
// misaligned block or a part past 256 MiB is invalidPCMFormat.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace Orvanta {

enum class RecorderFormatError { invalidPCMFormat = 1 };
std::error_code make_error_code(RecorderFormatError error);

struct WAVPartInspection {
  std::uint32_t sampleRate = 0;
  std::uint16_t channelCount = 0;
  // Whole frames present in the file.
  std::uint64_t dataBytes = 0;
  bool needsRepair = false;

  friend bool operator==(const WAVPartInspection&, const WAVPartInspection&) = default;
};

enum class WAVInspectionMode { readOnly, repair };

class CrashResilientWAVFile {
 public:
  static constexpr std::size_t headerSize = 44;
  static constexpr std::uint64_t maximumDataBytes = 268'435'456;

  // Creates (or empties) the file and writes the header for no samples.
  static std::expected<CrashResilientWAVFile, std::error_code> create(const std::filesystem::path& path,
                                                                      std::uint32_t sampleRate,
                                                                      std::uint16_t channelCount);
  CrashResilientWAVFile(CrashResilientWAVFile&& other) noexcept;
  CrashResilientWAVFile& operator=(CrashResilientWAVFile&& other) noexcept;
  CrashResilientWAVFile(const CrashResilientWAVFile&) = delete;
  CrashResilientWAVFile& operator=(const CrashResilientWAVFile&) = delete;
  // Without close() the file keeps the header of its last checkpoint.
  ~CrashResilientWAVFile();

  // Appends whole frames; checkpoints once a second of audio has gathered.
  std::expected<void, std::error_code> append(std::string_view pcm);
  std::expected<void, std::error_code> checkpoint();
  // Checkpoints and closes; the file is closed even when the checkpoint fails.
  std::expected<void, std::error_code> close();

  const std::filesystem::path& path() const { return path_; }
  std::uint32_t sampleRate() const { return sampleRate_; }
  std::uint16_t channelCount() const { return channelCount_; }
  std::uint64_t dataBytes() const { return dataBytes_; }
  std::uint64_t bytesSinceCheckpoint() const { return bytesSinceCheckpoint_; }

  static bool isValidFormat(std::uint32_t sampleRate, std::uint32_t channelCount);
  static std::array<char, headerSize> header(std::uint64_t dataBytes, std::uint32_t sampleRate,
                                             std::uint16_t channelCount);
  // No value for a link, a foreign or malformed file; an error only when the
  // file cannot be opened, read or (with repair) written. Never shortens it.
  static std::expected<std::optional<WAVPartInspection>, std::error_code> inspect(const std::filesystem::path& path,
                                                                                  WAVInspectionMode mode);

 private:
  CrashResilientWAVFile(std::filesystem::path path, std::uint32_t sampleRate, std::uint16_t channelCount, int fd);
  std::uint64_t byteRate() const { return std::uint64_t{sampleRate_} * channelCount_ * 2; }

  std::filesystem::path path_;
  std::uint32_t sampleRate_ = 0;
  std::uint16_t channelCount_ = 0;
  int fd_ = -1;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t bytesSinceCheckpoint_ = 0;
};

}  // namespace Orvanta

template <>
struct std::is_error_code_enum<Orvanta::RecorderFormatError> : std::true_type {};
