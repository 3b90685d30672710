/*
 * Measures this process's CPU share, memory footprint and storage through a set of replaceable
 * source functions. read() is the entry point and keeps state between calls: the last CPU sample,
 * since a share needs two readings, and the last storage result with its time, since walking the
 * folders is slow. It takes no lock around that state, so calls on one reader must not overlap. A
 * value that could not be measured is left empty, not reported as zero.
 */
#include "app/shell/status-item/TessarineResourceReader.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/shell/updates/AppUpdateController.h"

namespace Orvanta {

namespace {

double clockSeconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU time of all threads together, so it can grow faster than the clock on the wall.
std::optional<std::uint64_t> ownCPUNanos() {
  timespec used{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(used.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(used.tv_nsec);
}

std::optional<std::uint64_t> ownFootprint() {
  std::ifstream file("/proc/self/status");
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  return footprintFromProcStatus(text.str());
}

// Caps values beyond the signed range, which a plain cast would turn negative, and keeps "unknown"
// apart from 0.
std::optional<std::int64_t> signedBytes(std::optional<std::uint64_t> bytes) {
  if (!bytes) return std::nullopt;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(*bytes, std::numeric_limits<std::int64_t>::max()));
}

// Walks one folder through its descriptor, which it closes. False on any
// entry that cannot be read, on cancellation, past the deadline and below
// the depth bound (each level holds a descriptor and a frame).
bool addFolder(int folder, int depth, std::uint64_t& total, const std::function<bool()>& mustStop) {
  // On success the stream owns the descriptor and closedir() closes it; only a failure leaves it
  // to be closed by hand.
  DIR* listing = ::fdopendir(folder);
  if (!listing) {
    ::close(folder);
    return false;
  }
  bool ok = true;
  // readdir() returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared here and after each entry, since the calls in the loop may set it.
  errno = 0;
  while (dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (mustStop()) {
      ok = false;
      break;
    }
    struct stat info {};
    // Links are looked at, not followed: they add nothing, cannot lead the walk in circles and
    // cannot pull in files from outside the root.
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    if (S_ISREG(info.st_mode)) {
      total += static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    } else if (S_ISDIR(info.st_mode)) {
      // A root is depth 1. A folder at the limit may hold files, but a subfolder in it fails the
      // whole walk, as a partial total would pass for the real one.
      if (depth >= TessarineResourceReader::storageDepthLimit) {
        ok = false;
        break;
      }
      // O_NOFOLLOW makes the open fail if the entry was replaced by a link since the check above.
      const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !addFolder(child, depth + 1, total, mustStop)) {
        ok = false;
        break;
      }
    }
    errno = 0;
  }
  if (ok && errno != 0) ok = false;
  ::closedir(listing);
  return ok;
}

}  // namespace

// Adds anonymous, shared and swapped memory; pages backed by files stay out. With RssAnon 100 kB,
// RssShmem 20 kB and VmSwap 4 kB the result is 102400 + 24576 = 126976 bytes. RssAnon must be
// present, the other two count as 0 when missing, and a counted line without a readable number
// voids the result.
std::optional<std::uint64_t> footprintFromProcStatus(const std::string& status) {
  std::optional<std::uint64_t> anon;
  std::uint64_t rest = 0;
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto key = line.substr(0, colon);
    if (key != "RssAnon" && key != "RssShmem" && key != "VmSwap") continue;
    auto start = line.find_first_not_of(" \t", colon + 1);
    if (start == std::string::npos) return std::nullopt;
    std::uint64_t kilobytes = 0;
    const auto* first = line.data() + start;
    // Parsing stops at the first character that is not a digit, so the unit after the number does
    // no harm.
    const auto parsed = std::from_chars(first, line.data() + line.size(), kilobytes);
    if (parsed.ec != std::errc{}) return std::nullopt;
    if (key == "RssAnon") {
      anon = kilobytes * 1024;
    } else {
      rest += kilobytes * 1024;
    }
  }
  if (!anon) return std::nullopt;
  return *anon + rest;
}

TessarineResourceSources TessarineResourceSources::system() {
  TessarineResourceSources sources;
  // Monotonic, so setting the system clock cannot distort the intervals measured with it.
  sources.uptime = [] { return clockSeconds(CLOCK_MONOTONIC); };
  sources.processCPUNanos = ownCPUNanos;
  sources.memoryFootprint = ownFootprint;
  // sysconf() gives -1 on failure, which becomes 1.
  sources.activeProcessorCount = [] { return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN))); };
  // Asked on the main thread, once: QStandardPaths is not for pool threads.
  std::vector<std::filesystem::path> roots;
  const auto executable = QCoreApplication::applicationFilePath().toStdString();
  if (!executable.empty()) {
    // A self-contained install counts with its whole folder, any other with the executable file
    // alone.
    roots.push_back(selfContainedInstallFolder(executable).value_or(std::filesystem::path(executable)));
  }
  for (auto location : {QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation}) {
    const auto folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty()) roots.push_back(std::filesystem::path(folder.toStdString()) / "com.kestrelwood.Tessarine");
  }
  sources.storageRoots = [roots] { return roots; };
  return sources;
}

TessarineResourceReader::TessarineResourceReader(TessarineResourceSources sources) : sources_(std::move(sources)) {}

TessarineResourceUsage TessarineResourceReader::read(bool cpu, bool memory, bool storage,
                                                     std::stop_token cancellation) {
  const double now = sources_.uptime();
  TessarineResourceUsage usage;
  if (cpu || memory) {
    if (memory) usage.memoryBytes = signedBytes(sources_.memoryFootprint());
    if (cpu) {
      if (const auto total = sources_.processCPUNanos()) {
        // Needs an earlier sample, a clock that has advanced (or the division would be by zero)
        // and a counter that has not gone back. The first reading therefore gives no share.
        if (previousCPU_ && previousCPU_->time < now && *total >= previousCPU_->nanos) {
          const double seconds = static_cast<double>(*total - previousCPU_->nanos) / 1e9;
          const int processors = std::max(1, sources_.activeProcessorCount());
          // The share is of all processors: 2 s of CPU time in 4 s on 4 processors is 2 / 4 / 4 =
          // 0.125.
          usage.cpu = std::min(seconds / (now - previousCPU_->time) / processors, 1.0);
        }
        previousCPU_ = CPUSample{now, *total};
      }
      // A failed counter keeps the baseline for the next reading.
    } else {
      // Without the CPU the baseline is dropped, so that a later share does not average over the
      // pause.
      previousCPU_.reset();
    }
  } else {
    previousCPU_.reset();
  }
  if (storage) {
    // An empty result is kept for the same time as a total, so a tree that failed is not walked
    // again on each reading.
    if (now - storageDate_ >= storageCacheSeconds) {
      storage_ = measureStorage(cancellation);
      storageDate_ = now;
    }
    usage.storageBytes = signedBytes(storage_);
  }
  return usage;
}

std::optional<std::uint64_t> TessarineResourceReader::measureStorage(std::stop_token cancellation) const {
  const double start = sources_.uptime();
  // One deadline covers all roots together, counted from the start of the measurement.
  const std::function<bool()> mustStop = [&] {
    return cancellation.stop_requested() || sources_.uptime() >= start + storageBudgetSeconds;
  };
  std::uint64_t total = 0;
  for (const auto& root : sources_.storageRoots()) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) {
      // A root that does not exist adds nothing; any other error gives up the total.
      if (errno == ENOENT) continue;
      return std::nullopt;
    }
    if (mustStop()) return std::nullopt;
    if (S_ISREG(info.st_mode)) {
      total += static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    } else if (S_ISDIR(info.st_mode)) {
      const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // addFolder() closes the descriptor in every case, so none is left open on this return.
      if (folder < 0 || !addFolder(folder, 1, total, mustStop)) return std::nullopt;
    }
  }
  return total;
}

}  // namespace Orvanta
