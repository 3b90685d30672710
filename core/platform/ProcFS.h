#pragma once
// Reading the kernel's small text files in procfs and sysfs, and the few
// figures the core takes from /proc. Every call takes the root it reads under
// ("/proc", "/sys") so that tests can point it at a tree of their own.
// Pure functions of the files; safe from any thread. A file that is missing,
// unreadable or not in the expected form gives no value, never an error.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KestrelwoodCore {

// The whole file (a regular file; the last path component is never followed
// as a link), with trailing white space removed.
std::optional<std::string> readKernelText(const std::filesystem::path& path);

// A file that holds one decimal integer ("45000\n").
std::optional<std::int64_t> readKernelInteger(const std::filesystem::path& path);

// The entries of `folder` whose names start with `prefix`, sorted by name;
// empty when the folder cannot be listed.
std::vector<std::filesystem::path> sortedFolderEntries(const std::filesystem::path& folder,
                                                       std::string_view prefix = {});

// The processor's brand: the first "model name" of <procRoot>/cpuinfo, cut at
// the first zero byte, invalid UTF-8 replaced by U+FFFD. No brand when the
// line is missing or its value is not 1 to 255 bytes long.
std::optional<std::string> cpuBrandString(const std::filesystem::path& procRoot = "/proc");

// Tick counters of the "cpu" line of <procRoot>/stat, summed over all
// processors. Busy time is user + nice + system + irq + softirq + steal; idle
// time is idle + iowait (a processor waiting on I/O could run other work).
// Guest time is already inside user and nice, so it is not added again.
struct CPUTickCounters {
  std::uint64_t busy = 0;
  std::uint64_t idle = 0;
};
std::optional<CPUTickCounters> readCPUTickCounters(const std::filesystem::path& procRoot = "/proc");

// The fields of <procRoot>/meminfo that the metrics use, in bytes; a field the
// kernel does not report is absent.
struct MemInfo {
  std::optional<std::uint64_t> memTotal;
  std::optional<std::uint64_t> active;
  std::optional<std::uint64_t> inactive;
  std::optional<std::uint64_t> unevictable;
  std::optional<std::uint64_t> sUnreclaim;
  std::optional<std::uint64_t> kernelStack;
  std::optional<std::uint64_t> pageTables;
  std::optional<std::uint64_t> zswap;
};
std::optional<MemInfo> readMemInfo(const std::filesystem::path& procRoot = "/proc");
// The same from the file's text ("MemTotal:  24680700 kB" lines).
MemInfo parseMemInfo(std::string_view text);

}  // namespace KestrelwoodCore
