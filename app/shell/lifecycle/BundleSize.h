#pragma once
// The disk space the installed application takes: the sum of the logical
// sizes of the program's own regular files, for the first-run setup's
// "App size on this computer" line.
//
// Every failure gives none: an entry that cannot be read, a walk that
// reports an error, more than maxBundleSizeEntries entries, a sum that
// overflows, cancellation, or no bytes at all. Nothing is logged or thrown.
#include <QFuture>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace Orvanta {

inline constexpr int maxBundleSizeEntries = 10000;

// Where the program's own files may be, for the executable at
// `applicationFilePath`: the executable, its helpers beside it (a build
// folder, which also holds tests and benchmarks) and, in an install
// (…/bin/<program>), the program's folders in ../libexec and ../share. A
// shared bin folder is never walked. The paths are not checked here.
std::vector<std::filesystem::path> applicationFiles(const QString& applicationFilePath);

// The walk itself: a regular file counts its size, a folder is walked,
// anything missing counts nothing. Symbolic links are neither followed nor
// counted, hidden entries are. `isCancelled` is asked before each entry and
// at the end.
// Thread: any; it blocks on the file system, so not the main thread.
std::optional<std::int64_t> measureBundleSize(const std::vector<std::filesystem::path>& files,
                                              const std::function<bool()>& isCancelled = {});

// Runs measureBundleSize on a pool thread. Cancelling the future stops the
// walk at its next entry; a cancelled future holds no result, which counts
// as none.
// Thread: any caller; the result is read through the future.
QFuture<std::optional<std::int64_t>> applicationBundleSize(std::vector<std::filesystem::path> files);

}  // namespace Orvanta
