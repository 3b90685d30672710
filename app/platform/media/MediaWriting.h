#pragma once
// What the writer and the remuxer share: opening an output file under a
// hidden partial name beside the target, its header with the index moved
// to the front, closing it and publishing it with one rename. Internal to
// this room.
#include <QString>

#include <expected>

#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaHandles.h"

namespace Orvanta::media {

// FFmpeg's muxer name.
const char* containerFormatName(MediaContainer container);
// ".<name>.<random>.partial" in the target's folder, so the rename stays on one file system.
QString partialPathFor(const QString& path);
// Blocking: the muxer for `container` with its file open for writing.
std::expected<OutputContext, MediaError> openOutputFile(const QString& partialPath, MediaContainer container);
// With fastStart, mov, mp4 and ipod files get their index before the media.
std::expected<void, MediaError> writeOutputHeader(AVFormatContext* context, MediaContainer container, bool fastStart);
// The trailer, then the file's own close; a full disk shows here at the latest.
std::expected<void, MediaError> closeOutputFile(AVFormatContext* context);
// Renames the partial file over `path`; removes it when that fails.
std::expected<void, MediaError> publishPartialFile(const QString& partialPath, const QString& path);

}  // namespace Orvanta::media
