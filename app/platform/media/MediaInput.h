#pragma once
// Opening outside media safely, and the conversions between FFmpeg's values
// and the room's. Internal to this room.
//
// An input is a local file (FFmpeg's `file` protocol) or a streamed sound
// file at an http(s) address: never a playlist (HLS, M3U, PLS), a list of
// other files (ffconcat) or a manifest (DASH, SDP), which would make FFmpeg
// open what the file names; or bytes in memory through callbacks (below).
#include <QByteArray>
#include <QString>
#include <QTransform>

#include <expected>

#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaHandles.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta::media {

// An http or https address instead of a path: a streamed sound file only,
// read through FFmpeg's http, https, tls and tcp protocols and its audio
// demuxers (mp3, aac, the MP4 family, ogg, flac, wav, matroska), never a
// playlist or a manifest.
bool isRemoteAddress(const QString& path);

// Blocking; call off the main thread. Stream information is read.
std::expected<InputContext, MediaError> openInput(const QString& path);
// Bytes in memory read (and sought) through callbacks, no protocol at all, by the one
// demuxer named ("mp3"); the input keeps its own copy of the bytes.
std::expected<InputContext, MediaError> openMemoryInput(QByteArray bytes, const char* demuxer);

// A decoder for one stream of an open input. Pictures above 64 megapixels
// are refused, so a hostile header cannot make a reader allocate gigabytes.
// `threads` 0 lets FFmpeg choose (one a core and one more, at most 16);
// every frame thread keeps pictures of its own.
std::expected<CodecContext, MediaError> openDecoder(const AVStream* stream, int threads = 0);

inline constexpr std::int64_t maximumDecodedPixels = 8192LL * 8192LL;

MediaTime mediaTime(std::int64_t timestamp, AVRational timeBase);
// Rounded down, so that a seek lands at or before the time.
std::int64_t streamTimestamp(MediaTime time, AVRational timeBase);

// The stream's display matrix as the transform that turns its coded picture
// upright, moved so that the turned picture starts at (0, 0); identity when
// the stream has none.
QTransform displayTransform(const AVStream* stream);

}  // namespace Orvanta::media
