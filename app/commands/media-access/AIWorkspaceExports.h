#pragma once
// Where the assistant's exports land: AI Workspace/Exports, a real folder
// inside the canonical workspace (a link there is refused), each file's
// name made from a title and reserved as an empty owner-only file that only
// the export's own commit may replace. The names never carry a path.
//
// Thread: any (plain file-system calls on small folders). Failures: the
// text the assistant is shown.
#include <QString>

#include <expected>
#include <filesystem>

#include <sys/types.h>

namespace Orvanta {

// Letters A-Z and a-z, digits, blank, "_" and "-" kept, every other code
// point one "-"; trimmed, at most 80; "Export" when nothing is left.
QString exportBaseName(const QString& title);

struct AIReservedExport {
  std::filesystem::path path;
  // "Trip 2.mp3": what the replies name.
  QString fileName;
  dev_t device = 0;
  ino_t inode = 0;
};

// The Exports folder inside `workspaceRoot`, made owner-only when missing,
// checked to be a real folder inside the canonical workspace before and
// after.
std::expected<std::filesystem::path, QString> exportsFolder(const std::filesystem::path& workspaceRoot);
// The first free "<base>.<ext>", "<base> 2.<ext>", … reserved with
// O_CREAT|O_EXCL|O_NOFOLLOW, 0600: a name taken meanwhile moves to the next.
std::expected<AIReservedExport, QString> reserveExportFile(const std::filesystem::path& workspaceRoot,
                                                           const QString& title, const QString& extension);
// Removes the reservation while it is still the same empty file.
void releaseExportReservation(const AIReservedExport& reservation);

}  // namespace Orvanta
