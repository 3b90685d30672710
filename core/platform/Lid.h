#pragma once
// Whether the notebook's lid is closed, from ACPI's lid button:
// <procRoot>/acpi/button/lid/<first by name>/state ("state:      closed").
// Safe from any thread; anything unreadable counts as open.
#include <filesystem>

namespace KestrelwoodCore {

bool isLidClosed(const std::filesystem::path& procRoot = "/proc");

}  // namespace KestrelwoodCore
