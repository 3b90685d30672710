#pragma once
// One file of a session package, opened for reading as a regular file and
// never through a link: a link, FIFO or device in its place is refused at
// once with the file's name, so a package cannot make a read reach a file
// outside it or hang on a pipe.
//
// Thread: the caller's (a session's open, on a worker). Move-only; closes
// its descriptor when destroyed.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace Orvanta {

class SynthPackageFile {
 public:
  static std::expected<SynthPackageFile, QString> open(const std::filesystem::path& file);
  SynthPackageFile(SynthPackageFile&& other) noexcept;
  SynthPackageFile& operator=(SynthPackageFile&& other) noexcept;
  SynthPackageFile(const SynthPackageFile&) = delete;
  SynthPackageFile& operator=(const SynthPackageFile&) = delete;
  ~SynthPackageFile();

  std::uint64_t size() const { return size_; }
  // Exactly `bytes` from the current position; false at an early end or an
  // error.
  bool read(char* into, std::size_t bytes);
  // The whole file; none past `limit` bytes.
  std::expected<std::string, QString> readAll(std::uint64_t limit);
  // A path that opens this very file, for readers that take a path.
  QString descriptorPath() const;

 private:
  SynthPackageFile(int fd, std::uint64_t size, QString name) : fd_(fd), size_(size), name_(std::move(name)) {}

  int fd_ = -1;
  std::uint64_t size_ = 0;
  QString name_;
};

}  // namespace Orvanta
