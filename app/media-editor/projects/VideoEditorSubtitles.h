#pragma once
// SRT subtitles in and out. Reading takes at most 2,000,000 bytes of UTF-8 or
// UTF-16, numbered or unnumbered cues with "start --> end" lines, drops
// <b>, <i>, <u> tags, and gives a non-empty list in start order without
// overlaps, else one failure for the whole file. Writing gives numbered cues
// with "\n" line ends, leaving out the blank lines of a cue's text. Pure; any
// thread. The file reads and writes block: call them on a worker.
#include <QByteArray>
#include <QString>

#include <expected>
#include <vector>

#include "app/media-editor/projects/VideoEditorClipValues.h"

namespace Orvanta {

inline constexpr qsizetype maximumSubtitleBytes = 2'000'000;

std::expected<std::vector<VideoEditorCaption>, VideoEditorCaptionFailure> parseSubtitles(const QByteArray& bytes);
std::expected<QString, VideoEditorCaptionFailure> formatSubtitles(const std::vector<VideoEditorCaption>& captions);
// At most one byte more than the parser takes; the error is the file
// system's own text.
std::expected<QByteArray, QString> readSubtitleFile(const QString& path);
// UTF-8 without a byte-order mark, replacing the file only once all of it is
// written.
std::expected<void, QString> writeSubtitleFile(const QString& path, const QString& text);

}  // namespace Orvanta
