#pragma once
// Snapshots of the machine's load: processor use since the previous snapshot,
// memory use with a memory-pressure score, and the root volume's use.
//
// Linux sources. Processor ticks: the "cpu" line of /proc/stat (see
// readCPUTickCounters for what counts as busy). Memory, from /proc/meminfo:
//   physical    MemTotal
//   active      Active                 (anonymous and file pages in use)
//   inactive    Inactive               (reclaimable anonymous and file pages)
//   wired       Unevictable + SUnreclaim + KernelStack + PageTables
//               (pages that can neither be reclaimed nor swapped)
//   compressor  Zswap                  (the compressed pool; 0 without zswap)
// used = min(physical, active + inactive + wired + compressor) and
// working set = min(physical, active + wired + compressor). Disk: statvfs of
// the root volume; "available for important use" is what an unprivileged
// writer may still take (f_bavail), total is f_blocks, both times f_frsize.
// The pressure level comes from MemoryPressureWatcher (PSI).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/SystemMemoryPressure.h"

namespace KestrelwoodCore {

class MemoryPressureWatcher;

struct SystemMetrics {
  std::optional<double> cpuUsage;  // 0 ... 1; absent when it cannot be computed
  SystemMemoryPressure memoryPressure = SystemMemoryPressure::normal;
  double memoryPressureScore = 0;  // 0 ... 1
  double memoryUsage = 0;          // used / physical
  std::uint64_t usedMemoryBytes = 0;
  std::uint64_t totalMemoryBytes = 0;
  double diskUsage = 0;  // used / total of the root volume
  std::uint64_t availableDiskBytes = 0;
  std::uint64_t totalDiskBytes = 0;

  // The memberwise order; the score is clamped into 0 ... 1, the rest kept.
  static SystemMetrics make(std::optional<double> cpuUsage, SystemMemoryPressure memoryPressure,
                            double memoryPressureScore, double memoryUsage, std::uint64_t usedMemoryBytes,
                            std::uint64_t totalMemoryBytes, double diskUsage, std::uint64_t availableDiskBytes,
                            std::uint64_t totalDiskBytes);

  friend bool operator==(const SystemMetrics&, const SystemMetrics&) = default;
};

// A volume's capacity as the file system reports it.
struct VolumeCapacity {
  std::uint64_t totalBytes = 0;
  std::uint64_t availableBytes = 0;
};

struct DiskUse {
  double usage = 0;
  std::uint64_t availableBytes = 0;
  std::uint64_t totalBytes = 0;
  friend bool operator==(const DiskUse&, const DiskUse&) = default;
};

// All zero for an unknown or empty volume; more available than total gives
// usage 0, never a negative one.
DiskUse diskUse(const std::optional<VolumeCapacity>& capacity);

// Owned by whoever made it (the application model holds one); read() may be
// called from any thread at once. The first read() reads the pressure level
// itself and starts the memory-pressure thread, which destruction stops: a
// start makes no thread for it on the constructing thread (making one waits
// on the dynamic loader while another thread loads a library). Never fails:
// what cannot be read comes back absent or 0.
class SystemMetricsReader final {
 public:
  struct Environment {
    std::filesystem::path procRoot = "/proc";
    std::filesystem::path volumePath = "/";
    std::chrono::milliseconds pressureRefreshInterval{2000};
  };

  SystemMetricsReader() : SystemMetricsReader(Environment{}) {}
  explicit SystemMetricsReader(Environment environment);
  SystemMetricsReader(const SystemMetricsReader&) = delete;
  SystemMetricsReader& operator=(const SystemMetricsReader&) = delete;
  ~SystemMetricsReader();

  // The first snapshot after construction has no cpuUsage.
  SystemMetrics read();

 private:
  struct CPUTicks {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
  };
  std::optional<double> cpuUsage();
  void startMemoryPressureSource();

  Environment environment_;
  std::once_flag memoryPressureStarted_;
  std::mutex lock_;
  std::optional<CPUTicks> previousTicks_;                                // guarded by lock_
  SystemMemoryPressure currentMemoryPressure_ = SystemMemoryPressure::normal;  // guarded by lock_
  // Last, so that it stops before the fields its thread writes go away.
  std::unique_ptr<MemoryPressureWatcher> memoryPressureSource_;
};

}  // namespace KestrelwoodCore
