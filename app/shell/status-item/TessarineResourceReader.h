#pragma once
// The application's own footprint for the system metrics rows: the share of
// all online processors the process used since the previous reading, its
// memory without file pages (RssAnon + RssShmem + VmSwap), and the bytes of
// its install folder and its data and cache folders, measured at most once
// per 300 s of uptime within a 5 s budget.
//
// Owner: the application model (installed into its services at start).
// Thread: one reading at a time, on a pool thread; the model awaits each
// before starting the next. Never fails: a figure that cannot be had is none.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/model/MonitoringTasks.h"

namespace Orvanta {

struct TessarineResourceSources {
  // Seconds on a clock that does not count sleep (CLOCK_MONOTONIC).
  std::function<double()> uptime;
  // The process's user plus system CPU time in nanoseconds; none on failure.
  std::function<std::optional<std::uint64_t>()> processCPUNanos;
  // Bytes; none on failure.
  std::function<std::optional<std::uint64_t>()> memoryFootprint;
  std::function<int()> activeProcessorCount;
  // The folders whose regular files are counted; a missing one is skipped.
  std::function<std::vector<std::filesystem::path>()> storageRoots;

  // The process's own clocks, /proc/self/status and the install, data and
  // cache folders.
  static TessarineResourceSources system();
};

// RssAnon + RssShmem + VmSwap of a /proc/PID/status text, in bytes; none
// when RssAnon is missing or a number does not parse.
std::optional<std::uint64_t> footprintFromProcStatus(const std::string& status);

class TessarineResourceReader final : public TessarineResourceReading {
 public:
  static constexpr double storageCacheSeconds = 300;
  static constexpr double storageBudgetSeconds = 5;
  // Folders nested deeper than this below a root make the figure none.
  static constexpr int storageDepthLimit = 64;

  explicit TessarineResourceReader(TessarineResourceSources sources = TessarineResourceSources::system());

  TessarineResourceUsage read(bool cpu, bool memory, bool storage, std::stop_token cancellation) override;
  // The walk: none when cancelled, over budget, too deep, or an entry cannot be read.
  std::optional<std::uint64_t> measureStorage(std::stop_token cancellation) const;

 private:
  struct CPUSample {
    double time;
    std::uint64_t nanos;
  };
  TessarineResourceSources sources_;
  std::optional<CPUSample> previousCPU_;
  std::optional<std::uint64_t> storage_;
  double storageDate_ = -std::numeric_limits<double>::infinity();
};

}  // namespace Orvanta
