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

// True when no symbolic link leads to the path inside the program's own
// folders: below the data folder or the runtime folder each existing
// component is checked, while those folders and what is above them may be
// links (a linked home). Elsewhere the whole path must resolve to itself.
// The part that does not exist yet is taken as written. Every store of the
// program's own folders asks this before it makes, opens or lists anything.
bool isCleanOfSymbolicLinks(const std::filesystem::path& path);

// The check above for a path below the data folder or the runtime folder
// only: true when an existing component below them is a link. Elsewhere
// (a recordings folder in the user's music, say) it answers false, the
// user's own links being theirs.
bool leadsThroughLinkBelowOwnFolders(const std::filesystem::path& path);

}  // namespace KestrelwoodCore
