/*
 * Writes and checks WAV parts of 16-bit PCM whose header is brought up to date while samples are
 * still arriving. create lays down a header for zero bytes, append puts samples behind it and
 * counts them, and once a second of audio has gathered it calls checkpoint, which rewrites the
 * header from that count and syncs. close makes a last checkpoint and gives up the descriptor.
 * inspect works from a path alone: it builds the header that the file's length calls for, with the
 * same function the writer uses, and compares it with the one on disk.
 */
#include "app/audio/recorder/CrashResilientWAVFile.h"

#include "core/AtomicFile.h"

#include "app/audio/recorder/AudioRecordingStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace Orvanta {

namespace {

class RecorderFormatCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "orvanta.recorder"; }
  // The format error carries no text of its own: the generic one shows.
  std::string message(int) const override { return "The operation couldn't be completed."; }
};

// 4,294,967,259 + 36 = 4,294,967,295, the largest value the 32-bit RIFF size field can hold.
constexpr std::uint64_t largestWAVDataBytes = 4'294'967'259;  // RIFF size stays within 32 bits

// Must run right after the failed call, since a later library call may overwrite errno.
std::error_code wavErrno() { return {errno, std::generic_category()}; }

void putLE32(char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void putLE16(char* at, std::uint16_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}
// Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
// others: 80 BB 00 00 reads as 0xBB80, which is 48000.
std::uint32_t readLE32(const char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}
std::uint16_t readLE16(const char* at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) | (static_cast<unsigned char>(at[1]) << 8));
}

// A short write goes on from the first unwritten byte. On false, errno is that of the failed
// pwrite, and part of the bytes may already be in the file.
bool pwriteAll(int fd, const char* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, bytes, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

// Closes the descriptor on each way out of inspect; not copyable, since two owners would close the
// same number twice.
class WAVDescriptor {
 public:
  explicit WAVDescriptor(int fd) : fd_(fd) {}
  WAVDescriptor(const WAVDescriptor&) = delete;
  WAVDescriptor& operator=(const WAVDescriptor&) = delete;
  ~WAVDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::error_code make_error_code(RecorderFormatError error) {
  // An error_code points to its category and categories compare by address, so one lasting
  // instance has to serve all these errors.
  static const RecorderFormatCategory category;
  return {static_cast<int>(error), category};
}

// The limits keep the arithmetic in header within its fields: 32767 channels give 65534 bytes per
// frame, which fits 16 bits, and channels times rate below 2^31 keeps the byte rate below 2^32.
bool CrashResilientWAVFile::isValidFormat(std::uint32_t sampleRate, std::uint32_t channelCount) {
  return sampleRate != 0 && channelCount >= 1 && channelCount <= 32767 &&
         std::uint64_t{channelCount} * sampleRate < 2'147'483'648ULL;
}

std::array<char, CrashResilientWAVFile::headerSize> CrashResilientWAVFile::header(std::uint64_t dataBytes,
                                                                                  std::uint32_t sampleRate,
                                                                                  std::uint16_t channelCount) {
  const auto size = static_cast<std::uint32_t>(std::min(dataBytes, largestWAVDataBytes));
  std::array<char, headerSize> bytes{};
  std::memcpy(bytes.data(), "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file, so an empty part of 44 bytes states
  // 36.
  putLE32(bytes.data() + 4, size + 36);
  std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
  putLE32(bytes.data() + 16, 16);
  putLE16(bytes.data() + 20, 1);
  putLE16(bytes.data() + 22, channelCount);
  putLE32(bytes.data() + 24, sampleRate);
  // Bytes per second, then bytes per frame: 48000 Hz in stereo gives 192000 and 4.
  putLE32(bytes.data() + 28, sampleRate * channelCount * 2U);
  putLE16(bytes.data() + 32, static_cast<std::uint16_t>(channelCount * 2));
  putLE16(bytes.data() + 34, 16);
  std::memcpy(bytes.data() + 36, "data", 4);
  putLE32(bytes.data() + 40, size);
  return bytes;
}

CrashResilientWAVFile::CrashResilientWAVFile(std::filesystem::path path, std::uint32_t sampleRate,
                                             std::uint16_t channelCount, int fd)
    : path_(std::move(path)), sampleRate_(sampleRate), channelCount_(channelCount), fd_(fd) {}

CrashResilientWAVFile::CrashResilientWAVFile(CrashResilientWAVFile&& other) noexcept
    : path_(std::move(other.path_)),
      sampleRate_(other.sampleRate_),
      channelCount_(other.channelCount_),
      fd_(std::exchange(other.fd_, -1)),
      dataBytes_(other.dataBytes_),
      bytesSinceCheckpoint_(other.bytesSinceCheckpoint_) {}

CrashResilientWAVFile& CrashResilientWAVFile::operator=(CrashResilientWAVFile&& other) noexcept {
  if (this != &other) {
    // The file held until now is closed without a checkpoint, so samples appended since its last
    // one stay uncounted in its header.
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    sampleRate_ = other.sampleRate_;
    channelCount_ = other.channelCount_;
    fd_ = std::exchange(other.fd_, -1);
    dataBytes_ = other.dataBytes_;
    bytesSinceCheckpoint_ = other.bytesSinceCheckpoint_;
  }
  return *this;
}

CrashResilientWAVFile::~CrashResilientWAVFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<CrashResilientWAVFile, std::error_code> CrashResilientWAVFile::create(const std::filesystem::path& path,
                                                                                    std::uint32_t sampleRate,
                                                                                    std::uint16_t channelCount) {
  if (!isValidFormat(sampleRate, channelCount)) return std::unexpected(RecorderFormatError::invalidPCMFormat);
  // O_NOFOLLOW fails the open when the last path component is a symbolic link, so O_TRUNC cannot
  // empty a link's target.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(wavErrno());
  // The object owns fd from here, so the error return below closes it, after errno has been read.
  CrashResilientWAVFile file(path, sampleRate, channelCount, fd);
  const auto bytes = header(0, sampleRate, channelCount);
  if (!pwriteAll(fd, bytes.data(), bytes.size(), 0) || ::fsync(fd) != 0) return std::unexpected(wavErrno());
  return file;
}

std::expected<void, std::error_code> CrashResilientWAVFile::append(std::string_view pcm) {
  if (pcm.empty()) return {};
  const std::uint64_t frame = std::uint64_t{channelCount_} * 2;
  // Refused before anything is written, so the part stays usable. In stereo a frame is 4 bytes: a
  // block of 4096 passes, one of 4098 does not.
  if (pcm.size() % frame != 0 || dataBytes_ + pcm.size() > maximumDataBytes) {
    return std::unexpected(RecorderFormatError::invalidPCMFormat);
  }
  if (fd_ < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  if (!pwriteAll(fd_, pcm.data(), pcm.size(), static_cast<off_t>(headerSize + dataBytes_))) {
    return std::unexpected(wavErrno());
  }
  // Counted only after the whole block is written: after a failed write the next append starts at
  // the same offset and overwrites the remains.
  dataBytes_ += pcm.size();
  bytesSinceCheckpoint_ += pcm.size();
  // An error from here comes after the block was counted, so appending the same block again would
  // store it twice.
  if (bytesSinceCheckpoint_ >= byteRate()) return checkpoint();
  return {};
}

std::expected<void, std::error_code> CrashResilientWAVFile::checkpoint() {
  if (fd_ < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  const auto bytes = header(dataBytes_, sampleRate_, channelCount_);
  // The header follows the samples it counts, and the sync makes both durable.
  if (!pwriteAll(fd_, bytes.data(), bytes.size(), 0) || ::fsync(fd_) != 0) return std::unexpected(wavErrno());
  // Reset only on success; after a failure the next non-empty append that writes its block tries
  // the checkpoint again.
  bytesSinceCheckpoint_ = 0;
  return {};
}

std::expected<void, std::error_code> CrashResilientWAVFile::close() {
  auto checkpointed = checkpoint();
  // Clearing fd_ keeps the destructor from closing it again; a second close() returns the bad
  // descriptor error from checkpoint.
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return checkpointed;
  const int closed = ::close(fd);
  // The checkpoint's error wins over one from ::close, as it tells that the header may not cover
  // all samples.
  if (!checkpointed) return checkpointed;
  if (closed != 0) return std::unexpected(wavErrno());
  return {};
}

std::expected<std::optional<WAVPartInspection>, std::error_code> CrashResilientWAVFile::inspect(
    const std::filesystem::path& path, WAVInspectionMode mode) {
  if (!AudioRecordingStorage::isRegularFile(path)) return std::optional<WAVPartInspection>{};
  const bool repair = mode == WAVInspectionMode::repair;
  // Regular files only, opened without waiting: a FIFO put in a part's
  // place since the check above never holds the scan.
  const auto opened = KestrelwoodCore::openRegularFile(path, repair ? O_RDWR : O_RDONLY);
  if (!opened) return std::unexpected(opened.error());
  const WAVDescriptor file(*opened);
  std::array<char, headerSize> read{};
  std::size_t have = 0;
  while (have < headerSize) {
    const ssize_t n = ::pread(file.get(), read.data() + have, headerSize - have, static_cast<off_t>(have));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(wavErrno());
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have < headerSize) return std::optional<WAVPartInspection>{};
  if (std::memcmp(read.data(), "RIFF", 4) != 0 || std::memcmp(read.data() + 8, "WAVE", 4) != 0) {
    return std::optional<WAVPartInspection>{};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(wavErrno());
  const std::uint16_t channels = readLE16(read.data() + 22);
  const std::uint32_t rate = readLE32(read.data() + 24);
  // isValidFormat comes first, so the byte rate product cannot wrap and the frame size used below
  // is not zero.
  if (!isValidFormat(rate, channels) || std::memcmp(read.data() + 12, "fmt ", 4) != 0 ||
      readLE32(read.data() + 16) != 16 || readLE16(read.data() + 20) != 1 ||
      readLE16(read.data() + 32) != channels * 2 || readLE16(read.data() + 34) != 16 ||
      readLE32(read.data() + 28) != rate * channels * 2U || std::memcmp(read.data() + 36, "data", 4) != 0) {
    return std::optional<WAVPartInspection>{};
  }
  const auto length = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t payload = length > headerSize ? length - headerSize : 0;
  if (payload > largestWAVDataBytes) return std::optional<WAVPartInspection>{};
  const std::uint64_t frame = std::uint64_t{channels} * 2;
  // Rounds down to whole frames: a stereo file of 1051 bytes has 1007 after the header, of which
  // 1004 count.
  const std::uint64_t dataBytes = payload / frame * frame;
  const auto expected = header(dataBytes, rate, channels);
  // The format fields were checked above, so only the two size fields can differ here.
  const bool differs = expected != read;
  if (repair && differs) {
    // Only the header changes: a trailing partial frame stays behind the data.
    if (!pwriteAll(file.get(), expected.data(), expected.size(), 0) || ::fsync(file.get()) != 0) {
      return std::unexpected(wavErrno());
    }
  }
  // After a repair the header matches, so needsRepair is set only in read-only mode.
  return std::optional<WAVPartInspection>{WAVPartInspection{rate, channels, dataBytes, !repair && differs}};
}

}  // namespace Orvanta
