#pragma once
// The entries of one real folder, for the clean-ups that delete in it: the
// folder is opened without following a link (a link or a non-folder lists
// nothing), and entries are looked at and removed relative to that open
// folder, so a swap of the path meanwhile changes nothing. Not recursive.
// Thread: any; one listing per thread.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace Orvanta {

class VideoEditorFolderListing {
 public:
  explicit VideoEditorFolderListing(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    listing_ = ::fdopendir(fd);
    if (listing_ == nullptr) ::close(fd);
  }
  ~VideoEditorFolderListing() {
    if (listing_ != nullptr) ::closedir(listing_);
  }
  VideoEditorFolderListing(const VideoEditorFolderListing&) = delete;
  VideoEditorFolderListing& operator=(const VideoEditorFolderListing&) = delete;

  bool isOpen() const { return listing_ != nullptr; }
  // The folder's descriptor, for fstatat and unlinkat.
  int descriptor() const { return ::dirfd(listing_); }
  // The next entry's name; false at the end.
  bool next(std::string& name) {
    if (listing_ == nullptr) return false;
    dirent* entry = ::readdir(listing_);
    if (entry == nullptr) return false;
    name = entry->d_name;
    return true;
  }

 private:
  DIR* listing_ = nullptr;
};

}  // namespace Orvanta
