/*
 * Turns a title into an empty, newly created file in the Exports folder and returns its path
 * together with the device and inode numbers that identify it. reserveExportFile runs the chain:
 * exportsFolder makes and checks the folder, exportBaseName cleans the title, then numbered names
 * are tried until one can be created. releaseExportReservation later takes the same struct and
 * compares those numbers before it deletes. No state is kept in memory between calls; the file on
 * disk is the reservation.
 */
#include "app/commands/media-access/AIWorkspaceExports.h"
#include "core/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvanta {

namespace {

QString systemError(const char* what, int code) {
  return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(code)));
}

// Compares whole path components, not characters, so /a/bc does not count as inside /a/b. The
// folder itself does count.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// A real folder (no link) directly inside the canonical workspace.
bool isRealExportsFolder(const std::filesystem::path& folder, const std::filesystem::path& canonicalRoot) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  std::error_code error;
  const auto canonical = std::filesystem::canonical(folder, error);
  // lstat judged only the last component. Equality with the canonical path also rules out a link
  // higher up.
  return !error && canonical == folder && isInside(canonical, canonicalRoot);
}

}  // namespace

QString exportBaseName(const QString& title) {
  QString base;
  base.reserve(title.size());
  // One hyphen per code point, so a surrogate pair is one.
  for (qsizetype index = 0; index < title.size(); ++index) {
    const char16_t code = title.at(index).unicode();
    const bool kept = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') || (code >= u'0' && code <= u'9') ||
                      code == u' ' || code == u'_' || code == u'-';
    base.append(kept ? QChar(code) : QChar(u'-'));
    if (QChar::isHighSurrogate(code) && index + 1 < title.size() && title.at(index + 1).isLowSurrogate()) ++index;
  }
  // Only ASCII is left by now, so the cut cannot split a surrogate pair and 80 characters are 80
  // bytes.
  base = base.trimmed().left(80);
  return base.isEmpty() ? QStringLiteral("Export") : base;
}

std::expected<std::filesystem::path, QString> exportsFolder(const std::filesystem::path& workspaceRoot) {
  std::error_code error;
  (void)KestrelwoodCore::createDirectories(workspaceRoot);
  const auto root = std::filesystem::canonical(workspaceRoot, error);
  if (error) return std::unexpected(QStringLiteral("The AI Workspace folder is not available."));
  const auto folder = root / "Exports";
  const auto refused = [] {
    return QStringLiteral("AI Workspace/Exports must be a folder inside the AI Workspace, not a link.");
  };
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    if (errno != ENOENT) return std::unexpected(systemError("AI Workspace/Exports", errno));
    // EEXIST is accepted because someone else may create the entry after the lstat above; the
    // check below judges whatever is there.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(systemError("AI Workspace/Exports", errno));
    }
  }
  if (!isRealExportsFolder(folder, root)) return std::unexpected(refused());
  return folder;
}

std::expected<AIReservedExport, QString> reserveExportFile(const std::filesystem::path& workspaceRoot,
                                                           const QString& title, const QString& extension) {
  const auto folder = exportsFolder(workspaceRoot);
  if (!folder) return std::unexpected(folder.error());
  // Names are created relative to this descriptor, so swapping the folder's path afterwards cannot
  // redirect the new file.
  const int directory = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return std::unexpected(systemError("AI Workspace/Exports", errno));
  const QString base = exportBaseName(title);
  for (int number = 1; number < 100'000; ++number) {
    // For "Trip" and "mp3" the tries are "Trip.mp3", "Trip 2.mp3" and so on up to 99999.
    const QString name = (number == 1 ? base : QStringLiteral("%1 %2").arg(base).arg(number)) + u'.' + extension;
    const QByteArray bytes = name.toUtf8();
    const int file = ::openat(directory, bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
      if (errno == EEXIST) continue;
      // Saved first, since close may overwrite errno.
      const int code = errno;
      ::close(directory);
      return std::unexpected(systemError("AI Workspace/Exports", code));
    }
    struct stat status {};
    ::fstat(file, &status);
    ::close(file);
    ::close(directory);
    return AIReservedExport{*folder / bytes.toStdString(), name, status.st_dev, status.st_ino};
  }
  ::close(directory);
  return std::unexpected(QStringLiteral("AI Workspace/Exports has no free name for this export."));
}

void releaseExportReservation(const AIReservedExport& reservation) {
  struct stat status {};
  if (::lstat(reservation.path.c_str(), &status) != 0) return;
  // A file that has been written to, or replaced by one with another inode, fails this test and
  // stays.
  if (S_ISREG(status.st_mode) && status.st_size == 0 && status.st_dev == reservation.device &&
      status.st_ino == reservation.inode) {
    ::unlink(reservation.path.c_str());
  }
}

}  // namespace Orvanta
