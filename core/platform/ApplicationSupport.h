#pragma once
// The Application Support folder of the user's domain: $XDG_DATA_HOME, else
// ~/.local/share; the temporary folder when neither can be found.
#include <filesystem>
#include <string_view>

namespace KestrelwoodCore {

inline constexpr std::string_view applicationFolderName = "com.kestrelwood.Tessarine";

std::filesystem::path applicationSupportBaseFolder();
// applicationSupportBaseFolder() / applicationFolderName
std::filesystem::path applicationSupportFolder();

}  // namespace KestrelwoodCore
