/*
 * Turns one battery attribute into degrees through the ProcFS readers; the first step without a
 * usable result ends in an absent value.
 */
#include "core/platform/PowerSupply.h"

#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

std::optional<double> batteryCelsius(const std::filesystem::path& sysRoot) {
  const auto batteries = sortedFolderEntries(sysRoot / "class" / "power_supply", "BAT");
  if (batteries.empty()) return std::nullopt;
  const auto tenths = readKernelInteger(batteries.front() / "temp");
  if (!tenths) return std::nullopt;
  const double celsius = static_cast<double>(*tenths) / 10.0;
  // Both ends count: 0 and 1000 tenths pass, -1 and 1001 do not.
  if (!(celsius >= 0 && celsius <= 100)) return std::nullopt;
  return celsius;
}

}  // namespace KestrelwoodCore
