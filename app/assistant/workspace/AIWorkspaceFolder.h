#pragma once
// An open folder of the AI Workspace, and the calls the file tools make
// relative to it. Every name is one path component, opened without
// following a symbolic link (O_NOFOLLOW), so a path walked folder by folder
// from the root cannot be led outside it by a link, even one made between a
// check and its use. Move-only owner of the descriptor; any thread.
// Failures: the system's error code (ELOOP or ENOTDIR for a link or a
// non-folder where a folder was asked for, EINVAL for a non-regular file).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Orvanta {

class AIWorkspaceFolder {
 public:
  // The root itself: the folders above it may be links (the user's own
  // layout of the disk), the root may not: a link in its place fails with
  // ELOOP, as everything below it does.
  static std::expected<AIWorkspaceFolder, std::error_code> openRoot(const std::filesystem::path& path);

  AIWorkspaceFolder(AIWorkspaceFolder&& other) noexcept;
  AIWorkspaceFolder& operator=(AIWorkspaceFolder&& other) noexcept;
  AIWorkspaceFolder(const AIWorkspaceFolder&) = delete;
  AIWorkspaceFolder& operator=(const AIWorkspaceFolder&) = delete;
  ~AIWorkspaceFolder();

  // A folder inside this one; a link or a file in its place fails.
  std::expected<AIWorkspaceFolder, std::error_code> openFolder(const std::string& name) const;
  // Makes the folder; EEXIST is passed on for the caller to judge.
  std::expected<void, std::error_code> makeFolder(const std::string& name, mode_t mode = 0777) const;
  // lstat of an entry; nothing when it does not exist.
  std::expected<std::optional<struct stat>, std::error_code> status(const std::string& name) const;

  struct FileRead {
    struct stat info {};
    std::string bytes;
    bool read = false;  // false when over `limit` or linked elsewhere: nothing was loaded
  };
  // A regular file, refused by its size (over `limit`) or link count (more
  // than one) before it is loaded; EINVAL for anything but a regular file.
  std::expected<FileRead, std::error_code> readFile(const std::string& name, std::size_t limit) const;

  enum class Replacing { allowed, refused };
  // Writes a hidden temporary file, syncs it and renames it over `name`, so
  // a reader sees the old or the new file. With Replacing::refused an
  // existing entry gives EEXIST and nothing changes.
  std::expected<void, std::error_code> writeFile(const std::string& name, std::string_view bytes,
                                                 Replacing replacing = Replacing::allowed, mode_t mode = 0666) const;
  // Renames `name` to `target`/`targetName`; never replaces (EEXIST).
  std::expected<void, std::error_code> move(const std::string& name, const AIWorkspaceFolder& target,
                                            const std::string& targetName) const;
  // The entries, "." and ".." left out, in byte order of their names.
  std::expected<std::vector<std::string>, std::error_code> entryNames() const;

 private:
  explicit AIWorkspaceFolder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace Orvanta
