#pragma once
// Shows a file or folder selected in the desktop's file manager, through
// the freedesktop FileManager1 interface; without one, opens the folder (or
// the file's folder) with xdg-open.
// Thread: main thread. Failures are silent: nothing more can be done.
#include <filesystem>
#include <vector>

namespace Orvanta {

void showInFiles(const std::filesystem::path& path);
// Several items of one folder, selected together.
void showItemsInFiles(const std::vector<std::filesystem::path>& items);
// Opens the folder itself in the file manager (FileManager1 `ShowFolders`,
// else xdg-open).
void openInFiles(const std::filesystem::path& folder);
// Opens a file in the desktop's default application for its kind (xdg-open).
void openWithDefaultApplication(const std::filesystem::path& file);

}  // namespace Orvanta
