/*
 * Opens one session file, remembers its size and name, and reads it through an owned descriptor.
 * open() is the way in, and its size is the one later reads are checked against. Moving hands the
 * descriptor on and leaves -1 behind, so it is closed once.
 */
#include "app/synth/studio/SynthPackageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/AtomicFile.h"

namespace Orvanta {

std::expected<SynthPackageFile, QString> SynthPackageFile::open(const std::filesystem::path& file) {
  const QString name = QString::fromStdString(file.filename().string());
  const auto fd = KestrelwoodCore::openRegularFile(file, O_RDONLY);
  if (!fd) {
    const auto& error = fd.error();
    if (error == std::errc::too_many_symbolic_link_levels || error == std::errc::invalid_argument)
      return std::unexpected(QStringLiteral("The session file \"%1\" is a link or not a regular file.").arg(name));
    return std::unexpected(QStringLiteral("Could not read \"%1\": %2").arg(name, QString::fromStdString(error.message())));
  }
  struct stat status {};
  if (::fstat(*fd, &status) != 0) {
    // Saved first, because close() may overwrite errno.
    const int error = errno;
    ::close(*fd);
    return std::unexpected(QStringLiteral("Could not read \"%1\": %2")
                               .arg(name, QString::fromStdString(std::generic_category().message(error))));
  }
  return SynthPackageFile(*fd, static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)), name);
}

SynthPackageFile::SynthPackageFile(SynthPackageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), name_(std::move(other.name_)) {}

SynthPackageFile& SynthPackageFile::operator=(SynthPackageFile&& other) noexcept {
  // Without this test a self-move would close the descriptor it is about to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    name_ = std::move(other.name_);
  }
  return *this;
}

SynthPackageFile::~SynthPackageFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool SynthPackageFile::read(char* into, std::size_t bytes) {
  std::size_t filled = 0;
  while (filled < bytes) {
    const ssize_t count = ::read(fd_, into + filled, bytes - filled);
    // A signal interrupted the call before data arrived, so it is tried again. A short read also
    // loops on, while 0 means the file ended early.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    filled += static_cast<std::size_t>(count);
  }
  return true;
}

// Reads from the current position, so it must come before any read() on this object. The limit is
// checked before memory is taken for the contents.
std::expected<std::string, QString> SynthPackageFile::readAll(std::uint64_t limit) {
  const QString damaged = QStringLiteral("The session file \"%1\" is damaged.").arg(name_);
  if (size_ > limit) return std::unexpected(damaged);
  std::string bytes(static_cast<std::size_t>(size_), '\0');
  if (!read(bytes.data(), bytes.size())) return std::unexpected(damaged);
  // A file that grew since it was sized is not read on.
  char more = 0;
  if (::read(fd_, &more, 1) > 0) return std::unexpected(damaged);
  return bytes;
}

// Valid only within this process and while this object keeps the descriptor open.
QString SynthPackageFile::descriptorPath() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

}  // namespace Orvanta
