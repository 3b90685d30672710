/*
 * Reads the state file of the first ACPI lid button and reports closed only when "closed" is all
 * that follows the label and its blanks; "state:      closed" qualifies.
 */
#include "core/platform/Lid.h"

#include <string_view>

#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

bool isLidClosed(const std::filesystem::path& procRoot) {
  const auto lids = sortedFolderEntries(procRoot / "acpi" / "button" / "lid");
  if (lids.empty()) return false;
  const auto text = readKernelText(lids.front() / "state");
  if (!text) return false;
  std::string_view state = *text;
  if (!state.starts_with("state:")) return false;
  state.remove_prefix(6);
  const auto start = state.find_first_not_of(" \t");
  return start != std::string_view::npos && state.substr(start) == "closed";
}

}  // namespace KestrelwoodCore
