#pragma once
// SRT subtitles in and out. Reading takes at most 2,000,000 bytes of UTF-8 or
// UTF-16, numbered or unnumbered cues with "start --> end" lines, drops
// <b>, <i>, <u> tags, and gives a non-empty list in start order without
// overlaps, else one failure for the whole file. Writing gives numbered cues
// with "\n" line ends. Pure; any thread.
#include <QByteArray>
#include <QString>

#include <expected>
#include <vector>

#include "app/media-editor/projects/VideoEditorClipValues.h"

namespace Orvanta {

inline constexpr qsizetype maximumSubtitleBytes = 2'000'000;

std::expected<std::vector<VideoEditorCaption>, VideoEditorCaptionFailure> parseSubtitles(const QByteArray& bytes);
std::expected<QString, VideoEditorCaptionFailure> formatSubtitles(const std::vector<VideoEditorCaption>& captions);

}  // namespace Orvanta
