#pragma once
// The disk space the installed application takes: the sum of the logical
// sizes of the regular files under its install folder, for the first-run
// setup's "App size on this computer" line.
//
// Every failure gives none: a folder that is missing or not a directory, an
// entry that cannot be read, a walk that reports an error, more than
// maxBundleSizeEntries entries, a sum that overflows, cancellation, or no
// bytes at all. Nothing is logged or thrown.
#include <QFuture>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace Orvanta {

inline constexpr int maxBundleSizeEntries = 10000;

// The install folder of an executable living in `applicationDirPath`: the
// folder above "bin" for an installed program, else the folder itself.
std::filesystem::path applicationBundleURL(const QString& applicationDirPath);

// The walk itself; symbolic links are neither followed nor counted, hidden
// entries are. `isCancelled` is asked before each entry and at the end.
// Thread: any; it blocks on the file system, so not the main thread.
std::optional<std::int64_t> measureBundleSize(const std::filesystem::path& url,
                                              const std::function<bool()>& isCancelled = {});

// Runs measureBundleSize on a pool thread. Cancelling the future stops the
// walk at its next entry; a cancelled future holds no result, which counts
// as none.
// Thread: any caller; the result is read through the future.
QFuture<std::optional<std::int64_t>> applicationBundleSize(const std::filesystem::path& url);

}  // namespace Orvanta
