/*
 * Builds each snapshot from processor tick counters, memory counters and the volume's block
 * counts, reducing each to fractions that fall back to absent or zero when a source gives nothing.
 * The first read also seeds the pressure level and starts a watcher, whose callback then keeps
 * that level current. The level and the previous ticks are shared between threads under one lock.
 * Since all callers share those ticks, a processor figure covers the time since the last
 * successful counter reading by any of them, not by the same caller.
 */
#include "core/SystemMetrics.h"

#include <sys/statvfs.h>

#include <algorithm>

#include "core/platform/MemoryPressure.h"
#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

namespace {

struct MemoryUse {
  double usage = 0;
  double workingSetFraction = 0;
  std::uint64_t usedBytes = 0;
  std::uint64_t totalBytes = 0;
};

// With 16 GB physical, 6 active, 4 inactive, 1 wired and 1 compressed, used is 12 GB (0.75) and
// the working set 8 GB (0.5).
MemoryUse memoryUse(const std::optional<MemInfo>& info) {
  MemoryUse use;
  if (!info) return use;
  const std::uint64_t physical = info->memTotal.value_or(0);
  use.totalBytes = physical;
  // The total is already set here, so a missing Active or Inactive still reports the machine's
  // size, with zero use. The other counters merely count as 0 when absent.
  if (physical == 0 || !info->active || !info->inactive) return use;
  const std::uint64_t wired = info->unevictable.value_or(0) + info->sUnreclaim.value_or(0) +
                              info->kernelStack.value_or(0) + info->pageTables.value_or(0);
  const std::uint64_t compressor = info->zswap.value_or(0);
  use.usedBytes = std::min(physical, *info->active + *info->inactive + wired + compressor);
  const std::uint64_t workingSet = std::min(physical, *info->active + wired + compressor);
  use.usage = static_cast<double>(use.usedBytes) / static_cast<double>(physical);
  use.workingSetFraction = static_cast<double>(workingSet) / static_cast<double>(physical);
  return use;
}

std::optional<VolumeCapacity> volumeCapacity(const std::filesystem::path& path) {
  struct statvfs volume {};
  if (::statvfs(path.c_str(), &volume) != 0) return std::nullopt;
  // Block counts are in units of f_frsize; widening before the multiplication keeps the product in
  // 64 bits.
  return VolumeCapacity{.totalBytes = static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize,
                        .availableBytes = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize};
}

}  // namespace

SystemMetrics SystemMetrics::make(std::optional<double> cpuUsage, SystemMemoryPressure memoryPressure,
                                  double memoryPressureScore, double memoryUsage, std::uint64_t usedMemoryBytes,
                                  std::uint64_t totalMemoryBytes, double diskUsage, std::uint64_t availableDiskBytes,
                                  std::uint64_t totalDiskBytes) {
  return SystemMetrics{.cpuUsage = cpuUsage,
                       .memoryPressure = memoryPressure,
                       .memoryPressureScore = std::clamp(memoryPressureScore, 0.0, 1.0),
                       .memoryUsage = memoryUsage,
                       .usedMemoryBytes = usedMemoryBytes,
                       .totalMemoryBytes = totalMemoryBytes,
                       .diskUsage = diskUsage,
                       .availableDiskBytes = availableDiskBytes,
                       .totalDiskBytes = totalDiskBytes};
}

DiskUse diskUse(const std::optional<VolumeCapacity>& capacity) {
  if (!capacity || capacity->totalBytes < 1) return {};
  const std::uint64_t total = capacity->totalBytes;
  const std::uint64_t available = capacity->availableBytes;
  // The subtraction is unsigned and would wrap to a huge number if more were available than the
  // total.
  const std::uint64_t used = available > total ? 0 : total - available;
  return DiskUse{.usage = static_cast<double>(used) / static_cast<double>(total),
                 .availableBytes = available,
                 .totalBytes = total};
}

SystemMetricsReader::SystemMetricsReader(Environment environment) : environment_(std::move(environment)) {}

void SystemMetricsReader::startMemoryPressureSource() {
  // Read here at once, so the first snapshot need not wait for the watcher to report. The lock is
  // released before the watcher is made, because its callback takes the same non-recursive mutex.
  const SystemMemoryPressure level = readMemoryPressure(environment_.procRoot);
  {
    std::lock_guard guard(lock_);
    currentMemoryPressure_ = level;
  }
  memoryPressureSource_ = std::make_unique<MemoryPressureWatcher>(
      environment_.procRoot, environment_.pressureRefreshInterval, [this](SystemMemoryPressure level) {
        std::lock_guard guard(lock_);
        currentMemoryPressure_ = level;
      });
}

// Defined here because the header only forward-declares the watcher, and unique_ptr needs the
// complete type to delete it.
SystemMetricsReader::~SystemMetricsReader() { memoryPressureSource_.reset(); }

std::optional<double> SystemMetricsReader::cpuUsage() {
  const auto counters = readCPUTickCounters(environment_.procRoot);
  if (!counters) return std::nullopt;
  const CPUTicks current{.busy = counters->busy, .total = counters->busy + counters->idle};
  std::optional<CPUTicks> previous;
  {
    std::lock_guard guard(lock_);
    // Exchanged in one locked step and stored even when no figure results, so this reading is the
    // base for the next call.
    previous = previousTicks_;
    previousTicks_ = current;
  }
  // The counters are read outside the lock, so a concurrent caller may have stored a later total
  // first; the unsigned difference would then wrap.
  if (!previous || current.total < previous->total) return std::nullopt;
  // Busy going from 100 to 130 while the total goes from 1000 to 1200 gives 30 / 200 = 0.15. A
  // busy count that fell counts as 0.
  const std::uint64_t busyDelta = current.busy >= previous->busy ? current.busy - previous->busy : 0;
  const std::uint64_t totalDelta = current.total - previous->total;
  if (totalDelta == 0) return std::nullopt;
  return std::clamp(static_cast<double>(busyDelta) / static_cast<double>(totalDelta), 0.0, 1.0);
}

SystemMetrics SystemMetricsReader::read() {
  // Concurrent first callers wait here until the start has finished, so none of them sees an
  // unseeded level.
  std::call_once(memoryPressureStarted_, [this] { startMemoryPressureSource(); });
  const auto usage = cpuUsage();
  const MemoryUse memory = memoryUse(readMemInfo(environment_.procRoot));
  const DiskUse disk = diskUse(volumeCapacity(environment_.volumePath));
  SystemMemoryPressure level;
  {
    std::lock_guard guard(lock_);
    // Copied once, so the level and the score in a snapshot agree even if the watcher changes it
    // meanwhile.
    level = currentMemoryPressure_;
  }
  return SystemMetrics::make(usage, level, score(level, memory.workingSetFraction), memory.usage, memory.usedBytes,
                             memory.totalBytes, disk.usage, disk.availableBytes, disk.totalBytes);
}

}  // namespace KestrelwoodCore
